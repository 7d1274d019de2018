#!/usr/bin/env python3
"""A contactless card on a virtual PC/SC reader, for the smart-card tests.

Start:  virtual_card.py --port PORT [--atr HEX] [--uid HEX] [--status HEX]
It connects to the virtual reader driver of a pcscd (the reader slot that listens on PORT) and so
lies on that reader; it prints one line "READY <port>" on standard output once connected. Reading
standard input: "remove" takes the card away (the connection closes), "insert" puts it back; the
end of standard input ends the program, which takes the card away too.

The driver's messages are a 2-byte big-endian length and that many bytes. A single byte is a
control message: 0 power off, 1 power on, 2 reset (none is answered) and 4 the request for the
answer to reset. Anything longer is a command APDU, answered with the response APDU. The card
answers the get-data command FF CA 00 00 00 with its UID and the status (90 00 unless --status);
any other command gets 6D 00 (instruction not supported).
"""

import argparse
import os
import select
import socket
import struct
import sys
import time

CTRL_ATR = 4
CONTACTLESS_1K = "3B8F8001804F0CA000000306030001000000006A"


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


class Card:
    def __init__(self, args):
        self.port = args.port
        self.atr = bytes.fromhex(args.atr)
        self.uid = bytes.fromhex(args.uid)
        self.status = bytes.fromhex(args.status)
        self.sock = None
        self.buffer = b""

    def insert(self):
        deadline = time.monotonic() + 20
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=5)
                self.sock.settimeout(None)
                self.buffer = b""
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def remove(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def answer(self, message):
        if len(message) == 1:
            log("control", message[0])
            return self.atr if message[0] == CTRL_ATR else None
        log("apdu", message.hex())
        if message[:2] == b"\xff\xca":
            return self.uid + self.status
        return b"\x6d\x00"

    def serve(self):
        data = self.sock.recv(4096)
        if not data:
            log("the reader closed the connection")
            self.remove()
            return
        self.buffer += data
        while len(self.buffer) >= 2:
            (length,) = struct.unpack(">H", self.buffer[:2])
            if len(self.buffer) < 2 + length:
                break
            message, self.buffer = self.buffer[2:2 + length], self.buffer[2 + length:]
            reply = self.answer(message)
            if reply is not None:
                self.sock.sendall(struct.pack(">H", len(reply)) + reply)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--atr", default=CONTACTLESS_1K)
    parser.add_argument("--uid", default="04A1B2C3D4E5F6")
    parser.add_argument("--status", default="9000")
    card = Card(parser.parse_args())
    card.insert()
    print("READY", card.port, flush=True)
    # Standard input is read unbuffered: two commands that arrive together are both served.
    pending = b""
    while True:
        watched = [0] + ([card.sock] if card.sock is not None else [])
        ready, _, _ = select.select(watched, [], [])
        if 0 in ready:
            data = os.read(0, 1024)
            if not data:
                card.remove()
                return
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                command = line.strip()
                log("command", command.decode())
                if command == b"remove":
                    card.remove()
                elif command == b"insert" and card.sock is None:
                    card.insert()
        elif card.sock is not None and card.sock in ready:
            card.serve()


if __name__ == "__main__":
    main()
