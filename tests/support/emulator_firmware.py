"""Firmware updates in the device emulator: a controller's boot mode on the bus and a converter's
serial bootloader. Both keep what they received, which --fw-dump writes to a file at the end.

Controller (command 254, the body's first bytes say what): "PROG" starts boot mode (answer "BOOT");
"NEXT" asks what the controller wants; 01 + 24-bit offset + size + data is a block; 02 + line
number + text is the info line. Each answer says what comes next: 01 offset size (a block of the
payload, --fw-block bytes at most), 02 01 (the info line), 128 (busy, --fw-busy times first) or
255 result (--fw-result, 0 = success). While in boot mode the controller answers nothing else.
--fw-payload is the payload's size; --fw-bad-block asks once for a block past its end;
--fw-cut-after N ends the emulator after N blocks, as a line cut in the middle of an update.

Converter bootloader: the probe "PROG" C0 0D starts it; it asks "ASK<size in hex> <nnn>" for
blocks 0 to --boot-blocks - 1 of --boot-size bytes, then "ASK<--boot-final in hex> 999"; blocks come
escaped (DB DC for C0, DB DD for DB) and end with C0. --boot-bad-ask asks once for a block number
that is no number.

Network converter (--net-fw, advanced protocol, converter channel 29): 00 00 00 00 starts the
update; each answer asks for a 128-byte block by number (from 1, two bytes little-endian); a block
request carries the number and the block's bytes; after a block shorter than 128 bytes the next
number lies past the image, and FF FF 00 00 ends the update. --fw-cut-after N ends the emulator after
N blocks; --net-fw-ask-zero asks for block 0 once.
"""

import os

BOOT_PROBE = b"PROG\xc0\x0d"


def add_arguments(parser):
    parser.add_argument("--fw-payload", type=int, default=0)
    parser.add_argument("--fw-block", type=int, default=64)
    parser.add_argument("--fw-busy", type=int, default=0)
    parser.add_argument("--fw-result", type=int, default=0)
    parser.add_argument("--fw-new-version", type=lambda x: int(x, 0), default=0x0401)
    parser.add_argument("--fw-bad-block", action="store_true")
    parser.add_argument("--fw-cut-after", type=int, default=-1)
    parser.add_argument("--fw-dump", default="")
    parser.add_argument("--boot-blocks", type=int, default=0)
    parser.add_argument("--boot-size", type=int, default=64)
    parser.add_argument("--boot-final", type=int, default=16)
    parser.add_argument("--boot-bad-ask", action="store_true")
    parser.add_argument("--net-fw", action="store_true")
    parser.add_argument("--net-fw-ask-zero", action="store_true")


def dump(options, data, log):
    if options.fw_dump:
        with open(options.fw_dump, "wb") as f:
            f.write(bytes(data))
        log("firmware dump", len(data), "bytes")


class CtrFlasher:
    def __init__(self, options, log):
        self.options = options
        self.log = log
        self.active = False
        self.received = bytearray(options.fw_payload)
        self.offset = 0
        self.blocks = 0
        self.info = None
        self.busy = options.fw_busy
        self.bad_block = options.fw_bad_block

    def command(self, ctr, data):
        """The answer body to a programming command, or None for no answer."""
        data = bytes(data)
        if data == b"PROG":
            # Each boot mode is a transfer of its own.
            if not self.active:
                self.received = bytearray(self.options.fw_payload)
                self.offset = 0
                self.blocks = 0
                self.info = None
            self.active = True
            self.log("controller boot mode")
            return b"BOOT"
        if not self.active:
            return None
        if data == b"NEXT":
            return self.next_request(ctr)
        if data[:1] == b"\x01" and len(data) >= 5:
            offset = int.from_bytes(data[1:4], "little")
            size = data[4]
            self.received[offset:offset + size] = data[5:5 + size]
            self.offset = max(self.offset, offset + size)
            self.blocks += 1
            if 0 <= self.options.fw_cut_after <= self.blocks:
                self.log("line cut after firmware block", self.blocks)
                os._exit(0)
            return self.next_request(ctr)
        if data[:1] == b"\x02" and len(data) >= 2:
            self.info = data[2:]
            self.log("info line", self.info.decode("latin-1"))
            return self.next_request(ctr)
        return None

    def next_request(self, ctr):
        if self.busy > 0:
            self.busy -= 1
            return bytes([128])
        payload = self.options.fw_payload
        if self.bad_block:
            self.bad_block = False
            return bytes([1]) + payload.to_bytes(3, "little") + bytes([16])
        if self.offset < payload:
            size = min(self.options.fw_block, payload - self.offset)
            return bytes([1]) + self.offset.to_bytes(3, "little") + bytes([size])
        if self.info is None:
            return bytes([2, 1])
        self.active = False
        result = self.options.fw_result
        if result == 0:
            # Only an image the controller took is kept.
            ctr.fw_version = self.options.fw_new_version
            dump(self.options, self.received + b"|" + self.info, self.log)
        return bytes([255, result])


class Bootloader:
    def __init__(self, options, log):
        self.options = options
        self.log = log
        self.active = False
        self.block = 0
        self.buffer = bytearray()
        self.received = bytearray()
        self.bad_ask = options.boot_bad_ask

    def wants(self, data):
        return data is not None and self.options.boot_blocks > 0 and (self.active or BOOT_PROBE in bytes(data))

    def ask(self):
        if self.bad_ask:
            self.bad_ask = False
            return b"ASK%X 0x1" % self.options.boot_size
        if self.block < self.options.boot_blocks:
            return b"ASK%X %03d" % (self.options.boot_size, self.block)
        return b"ASK%X 999" % self.options.boot_final

    def handle(self, data):
        if not self.active:
            self.active = True
            self.block = 0
            self.received = bytearray()
            self.log("converter bootloader")
            data = bytes(data)
            self.buffer = bytearray(data[data.index(BOOT_PROBE) + len(BOOT_PROBE):])
            return [self.ask()]
        self.buffer += data
        replies = []
        while b"\xc0" in self.buffer:
            end = self.buffer.index(b"\xc0")
            raw, self.buffer = self.buffer[:end], self.buffer[end + 1:]
            block = raw.replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
            if raw.startswith(b"PROG"):
                # A probe repeated before the first answer came, with its line end.
                if self.buffer[:1] == b"\r":
                    del self.buffer[:1]
                continue
            self.received += block
            self.log("bootloader block", self.block, len(block), "bytes")
            if self.block >= self.options.boot_blocks:
                self.active = False
                self.log("bootloader done")
                dump(self.options, self.received, self.log)
                return replies
            self.block += 1
            replies.append(self.ask())
        return replies


class NetFlasher:
    START = b"\x00\x00\x00\x00"
    END = b"\xff\xff\x00\x00"
    BLOCK = 128

    def __init__(self, options, log):
        self.options = options
        self.log = log
        self.received = bytearray()
        self.blocks = 0
        self.ask_zero = options.net_fw_ask_zero

    def command(self, data):
        """The answer body to a converter-channel packet, or None for no answer."""
        data = bytes(data)
        if not self.options.net_fw:
            return None
        if data == self.START:
            self.log("network converter update")
            self.received = bytearray()
            self.blocks = 0
            return self.ask(1)
        if data == self.END:
            self.log("network converter update done")
            dump(self.options, self.received, self.log)
            return None
        number = int.from_bytes(data[:2], "little")
        block = data[2:]
        offset = (number - 1) * self.BLOCK
        if len(self.received) < offset:
            self.received += bytes(offset - len(self.received))
        self.received[offset:offset + len(block)] = block
        self.blocks += 1
        self.log("network converter block", number, len(block), "bytes")
        if 0 <= self.options.fw_cut_after <= self.blocks:
            self.log("cut off")
            os._exit(0)
        if self.ask_zero:
            self.ask_zero = False
            return self.ask(0)
        return self.ask(number + 1)

    @staticmethod
    def ask(number):
        return number.to_bytes(2, "little")
