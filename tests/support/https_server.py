#!/usr/bin/python3
"""A small HTTPS server on loopback for the tests of the program's HTTP clients.

Usage: https_server.py LOGFILE --cert PEM --key KEY [--root DIR]

Prints "PORT <n>" once it listens and runs until its input closes. Appends one JSON object per
request to LOGFILE: {"method", "path", "body"}. POST to a path ending in "/sendMessage" answers as
the Telegram Bot API would: chat id "403" gets HTTP 403 with {"ok": false, "description":
"Forbidden: bot was blocked by the user"}, chat id "999" gets {"ok": false, "description":
"Bad Request: chat not found"}, chat id "garbage" a reply that is not JSON, any other
{"ok": true, "result": {}}.

GET serves the files of --root: "/NAME" the file NAME; "/slow/NAME" the same file in small pieces with
pauses (a download to cancel); a path ending in "/" the file "index"; "/redirect/NAME" redirects to "/NAME" on this server, and
"/redirect-http/NAME" to "/NAME" by plain http. A missing file gives 404.
"""
import argparse
import http.server
import json
import ssl
import sys
import os
import threading
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("log")
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--root", default="")
    args = ap.parse_args()
    lock = threading.Lock()

    def log(obj):
        with lock, open(args.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(obj, ensure_ascii=False) + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def reply(self, code, body, ctype="application/json"):
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            log({"method": "GET", "path": self.path})
            path = self.path.split("?")[0]
            for prefix, scheme in (("/redirect/", "https"), ("/redirect-http/", "http")):
                if path.startswith(prefix):
                    self.send_response(302)
                    port = self.server.server_address[1]
                    self.send_header("Location", f"{scheme}://127.0.0.1:{port}/{path[len(prefix):]}")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
            slow = path.startswith("/slow/")
            name = path[len("/slow/"):] if slow else path[1:]
            file = os.path.join(args.root, os.path.basename(name) or "index")
            if not args.root or not os.path.isfile(file):
                self.reply(404, b"not found", "text/plain")
                return
            with open(file, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if not slow:
                self.wfile.write(data)
                return
            try:
                for i in range(0, len(data), 1024):
                    self.wfile.write(data[i:i + 1024])
                    self.wfile.flush()
                    time.sleep(0.2)
            except OSError:
                pass  # the client broke off

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            log({"method": "POST", "path": self.path, "body": body.decode("utf-8", "replace"),
                 "type": self.headers.get("Content-Type", "")})
            chat = ""
            try:
                chat = json.loads(body).get("chat_id", "")
            except ValueError:
                pass
            if chat == "403":
                self.reply(403, json.dumps({"ok": False, "error_code": 403,
                                            "description": "Forbidden: bot was blocked by the user"}).encode())
            elif chat == "999":
                self.reply(200, json.dumps({"ok": False, "description": "Bad Request: chat not found"}).encode())
            elif chat == "garbage":
                self.reply(200, b"<html>not json</html>", "text/html")
            else:
                self.reply(200, json.dumps({"ok": True, "result": {}}).encode())

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
