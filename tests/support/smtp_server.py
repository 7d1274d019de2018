#!/usr/bin/python3
"""A small SMTP server on loopback for the e-mail tests (aiosmtpd).

Usage: smtp_server.py LOGFILE [--tls plain|starttls|implicit] [--cert PEM --key KEY] [--auth LOGIN:PASSWORD]

Prints "PORT <n>" once it listens (after the controller's own probe connection). Appends one JSON
object per line to LOGFILE: {"event": "connect", "peer": <client port>}, {"event": "auth", "login": ...}, {"event": "mail", "from": ...},
{"event": "data", "from", "rcpt", "subject", "body"}. A message whose subject is "hold" is not
accepted before the file LOGFILE + ".release" exists.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("log")
    ap.add_argument("--tls", default="plain", choices=["plain", "starttls", "implicit"])
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--auth")
    args = ap.parse_args()

    def log(obj):
        with open(args.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(obj, ensure_ascii=False) + "\n")

    class Handler:
        async def handle_MAIL(self, server, session, envelope, address, mail_options):
            log({"event": "mail", "from": address})
            envelope.mail_from = address
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
            subject = str(msg["subject"])
            if subject == "hold":
                for _ in range(400):
                    if os.path.exists(args.log + ".release"):
                        break
                    await asyncio.sleep(0.05)
            log({"event": "data", "from": envelope.mail_from, "rcpt": envelope.rcpt_tos, "subject": subject,
                 "body": msg.get_content()})
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and args.auth is not None and \
            f"{auth_data.login.decode()}:{auth_data.password.decode()}" == args.auth
        log({"event": "auth", "login": auth_data.login.decode() if isinstance(auth_data, LoginPassword) else "",
             "ok": ok})
        return AuthResult(success=ok)

    context = None
    if args.tls != "plain":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    class CountingSMTP(SMTP):
        def connection_made(self, transport):
            # STARTTLS calls this again for the same connection: the peer tells them apart.
            log({"event": "connect", "peer": transport.get_extra_info("peername")[1]})
            super().connection_made(transport)

    class CountingController(Controller):
        def factory(self):
            kw = dict(hostname="localhost", authenticator=authenticator,
                      auth_require_tls=args.tls != "plain", auth_required=args.auth is not None)
            if args.tls == "starttls":
                kw.update(tls_context=context, require_starttls=True)
            return CountingSMTP(self.handler, **kw)

    # aiosmtpd gives its server thread 5 s to start, which a loaded test machine can exceed.
    ctl_kw = {"ready_timeout": 120}
    if args.tls == "implicit":
        ctl_kw["ssl_context"] = context
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = CountingController(Handler(), hostname="127.0.0.1", port=port, **ctl_kw)
    controller.start()
    print(f"PORT {port}", flush=True)
    try:
        sys.stdin.read()  # runs until the test closes our input or ends us
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
