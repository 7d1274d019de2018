#!/usr/bin/env python3
"""A stand-in converter with one door controller behind it, for the device tests.

It speaks the three converter frame families (Portan, Korvo and the Advanced text lines) over a
pseudo-terminal or a loopback TCP port, answers the converter information request and the
controller's information, version and memory read and write requests, and holds the controller's
memory (key banks, event ring, clock block) in a dictionary of areas.

This code shares nothing with the program's protocol code on purpose: the tests check each
against the other.

Firmware updates (a controller's boot mode, a converter's serial bootloader): see
emulator_firmware.py and its --fw-* and --boot-* switches.

Start:  device_emulator.py --family portan|korvo|advanced|deskreader [--tcp PORT | --pty] [fault switches]
It prints one line "READY <path or port>" on standard output when it listens, serves until
standard input closes or it receives SIGTERM, and logs what it receives to standard error.

Behind the program's TCP converter (a "Server" port) give --telnet: the program speaks Telnet
framing on a TCP port and doubles every 0xFF it sends, so without --telnet every frame arrives
malformed and no controller is found. A converter with two controllers for trying the program:
    device_emulator.py --family portan --tcp 4001 --telnet --ctr 5:9029

Faults: --no-answer (never reply to controller requests), --bad-checksum (spoil every reply's
check byte), --nack (refuse every controller command), --split (send each reply in pieces with a
pause between them), --stale (send a reply to an earlier request before each reply), --late-once MS
(hold back the first controller reply for MS milliseconds), --info-broken (the information text
lacks the carriage return after "Current mode"). --telnet speaks Telnet framing on the TCP port
(commands and option negotiations are stripped from what arrives, 0xFF is doubled in replies);
--keep-open leaves a TCP connection open after the program has shut its side down.

Desktop reader: --family deskreader plays a desktop card reader instead of a converter: every "i"
it receives is answered with its information text (serial number --rd-serial, model code --rd-code,
firmware version --rd-version); everything else is ignored. --mute (any family) receives and logs
but never answers anything, as a device that is switched off; the lines "mute" and "unmute" on
standard input switch it off and on again while it runs (its memory and event timer go on).

Network converter: --connect PORT makes the converter a client that connects to the program's
listening port on loopback (its READY line names its own local port); it connects again when the
program closes the connection (--reconnect) or when the line "reconnect" arrives on standard
input. --udp PORT answers the UDP search request "SEEK Q814IP" arriving on that port (0 picks one;
--udp-bind ADDR, default 127.0.0.1, may name a broadcast address to receive broadcasts) with the
converter's answer line (--udp-model, --udp-version, --cvt-serial, --udp-l1-port, --udp-l1-conn,
--udp-lock); the lines "udp-mute" and "udp-unmute" on standard input switch the answers off and
on. With --udp and no other endpoint the READY line names the UDP port.

The line "dump:BANK:AREA:OFFSET:LENGTH" on standard input (numbers decimal or 0x-prefixed) logs the
first controller's memory there as "memory BANK AREA OFFSET <hex>" (the area in hexadecimal), so a
test can compare what a write left in the memory; "poke:BANK:AREA:OFFSET:<hex>" stores the bytes
there (logged as "poked ..."), as the controller itself would change them (occupancy counts, for
example: area 0xD1 holds the eight 16-bit limits, 0 for none, then the eight current counts).

Controller data: --events N records N events in the ring from ring index --events-at on (both
event pointers start there, so all N are unread; they may run round the ring's end);
--event-period MS records one more every MS milliseconds, moving the write pointer (the line
"event" on standard input records one at once, logged as "event recorded at INDEX");
--cut-after-writes N stores the key-bank write after the Nth and then ends without answering it,
as a line cut in the middle of a write; --cut-after-event-reads N likewise ends at the read of the
event ring after the Nth, as a line cut in the middle of an event upload; --ignore-bank-writes answers key-bank writes without
storing them; --keys N starts with N keys in each key bank. When it ends it logs the bytes the line carried: "line bytes in N out M".

More controllers: --ctr ADDR:SERIAL[:MODEL] (repeatable) puts another controller on the bus. Each
answers requests by its bus address or its serial number; a serial-number range question (command
0xFC) is answered when any controller of the asked kind (e-lock or not) lies in the range, with
garbage when several do; when two controllers share a bus address, both execute what is sent to
that address and the first one's reply prevails on the line. A --ctr of model code 0x27 is a Vosk
concentrator: it lists the --vosk-ctr controllers, which answer requests by serial number but stay
silent to range questions (--vosk-busy: the concentrator reports itself busy).

Configuration block (command 13: without data it is read, with data it is stored): controllers of
model code 0x25, 0x28 and 0x29 hold a block of 45, 80 and 68 bytes (--cfg-size N another length)
whose byte 0 is its check byte, the 1-Wire CRC-8 over the other bytes from 0x55 on; other models
refuse the command. The line "config" on standard input logs the first controller's block as
"config <hex>". --apb-minutes N stores an anti-passback time of N minutes (-1: switched off) in the
8-byte record at offset 176 of bank 0 (minutes low byte first, check byte 7 the 1-Wire CRC-8 of
bytes 0-6; all 0xFF when off).

Besides memory, the controller keeps its mode, fire, security, alarm and power states, which the
controller commands set and read back (command 1 answers the extended status; command 17 the power
state, bit 0 on and bit 2 switched by command, with the options and delay of the electro-control
record; the extended status's state byte shows the door lock (the first door's open time 0), security,
mode, fire and the emergency opening, its sensor bytes are --sensors), and counts door openings; every executed controller command
is logged to standard error as "ctr-cmd <command> <data in hex>".
"""

import argparse
import os
import select
import signal
import socket
import sys
import time
import tty

import emulator_firmware

# Controller memory areas, as the controller lays them out.
AREA_BANK = 0xA0
AREA_CLOCK = 0xD0
AREA_LIMITS = 0xD1  # occupancy limits (8 x 16 bits, 0 = off), then the 8 current counts
# The emergency opening by the old command: this value at this offset of the clock block.
EMERG_OPEN_OFFSET = 21
EMERG_OPEN_ON = 0x73


def log(*parts):
    print("emulator:", *parts, file=sys.stderr, flush=True)


def bcd(value):
    return (value // 10) * 16 + value % 10


def crc8_1wire(data, crc=0):
    """The 1-Wire CRC-8 (reflected polynomial 0x8C) of data, from crc on."""
    for byte in data:
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8C if (crc ^ byte) & 1 else crc >> 1
            byte >>= 1
    return crc


# Configuration block lengths by model code.
CONFIG_SIZES = {0x25: 45, 0x28: 80, 0x29: 68}


def default_config(size):
    """A configuration block of size bytes: pass point 1 (door), option word 0x0800 (one bank), the
    other bytes a pattern with zero runs, and byte 0 its check byte."""
    block = bytearray(size)
    if size > 3:
        block[1], block[2], block[3] = 0x01, 0x00, 0x08
    for i in range(8, size, 5):
        block[i] = (i * 7) & 0xFF
    if size:
        block[0] = crc8_1wire(block[1:], 0x55)
    return block


class Controller:
    """One controller's identity and memory."""

    def __init__(self, address, serial, model_code, fw_version, bank_size):
        self.address = address
        self.serial = serial
        self.model_code = model_code
        self.fw_version = fw_version
        self.bank_size = bank_size
        self.memory = {}
        for bank in (0, 1, 2):
            self.memory[(bank, AREA_BANK)] = bytearray(b"\x55" * bank_size)
        clock = bytearray(64)  # clock, event pointers, emergency-open flag, bus address at 0x20
        now = time.localtime()
        clock[0:7] = bytes([bcd(now.tm_sec), bcd(now.tm_min), bcd(now.tm_hour), now.tm_wday + 1,
                            bcd(now.tm_mday), bcd(now.tm_mon), bcd(now.tm_year % 100)])
        clock[12:18] = b"\x55" * 6
        self.memory[(0, AREA_CLOCK)] = clock
        self.memory[(0, AREA_LIMITS)] = bytearray(32)
        # Lock times: open time 3 s in tenths, then the two control times.
        self.memory[(0, AREA_BANK)][0:8] = bytes([30, 0, 0, 0, 0, 0, 0, 0])
        self.memory[(1, AREA_BANK)][0:8] = bytes([40, 7, 5, 0, 0, 0, 0, 0])
        self.mode = 0  # controller mode number: cmNormal - 1
        self.fire = 0
        self.security = 0
        self.alarm = 0
        self.power = 0
        self.door_opens = 0
        self.sensors = (120, 25, 30)  # 12 V, temperature, CR2032 (raw bytes of the extended status)
        self.features = 0  # join, x2, modes, dual zone, dual card, ext ask, APB, big time (bits 0-7)
        self.hidden = False  # behind a Vosk concentrator: silent to range questions
        self.two_banks = False
        self.bank_writes = 0  # memory writes into the key banks, for --cut-after-writes
        self.event_reads = 0  # reads of the event ring, for --cut-after-event-reads
        self.fire_params = bytes([0x03, 60])  # source flags, limit temperature
        self.security_params = bytes([0x01, 10])  # source flags, alarm time
        self.flasher = None  # boot mode and firmware received (emulator_firmware.CtrFlasher)
        size = CONFIG_SIZES.get(model_code)
        self.config = None if size is None else default_config(size)

    def lock_door(self):
        """The first door is locked: its open time is 0 (in the big-time record when it holds)."""
        rec = self.memory[(0, AREA_BANK)][0:8]
        big = rec[6] == 0x55 and crc8_1wire(rec[0:7]) == rec[7]
        return (rec[0] | (rec[1] << 8 if big else 0)) == 0

    def ext_state(self):
        """The extended status's state byte: door lock (bit 2), security (bit 3), mode (bits 4-5), fire
        (bit 6) and the emergency opening by the old command (bit 7, the clock block's flag)."""
        emergency = self.memory[(0, AREA_CLOCK)][EMERG_OPEN_OFFSET] == EMERG_OPEN_ON
        return ((0x04 if self.lock_door() else 0) | (0x08 if self.security else 0) | (self.mode & 3) << 4
                | (0x40 if self.fire else 0) | (0x80 if emergency else 0))

    def set_apb_minutes(self, minutes):
        if minutes < 0:
            record = b"\xFF" * 8
        else:
            record = bytes([minutes & 0xFF, minutes >> 8, 0, 0, 0, 0, 0])
            record += bytes([crc8_1wire(record)])
        self.memory[(0, AREA_BANK)][176:184] = record

    # The event ring (bank 2): 8-byte records; the write and read addresses are clock bytes 8-11.
    def event_pointers(self):
        clock = self.memory[(0, AREA_CLOCK)]
        return clock[8] * 256 + clock[9], clock[10] * 256 + clock[11]

    def set_event_pointers(self, write_addr, read_addr):
        clock = self.memory[(0, AREA_CLOCK)]
        clock[8:12] = bytes([write_addr >> 8, write_addr & 0xFF, read_addr >> 8, read_addr & 0xFF])

    def add_event(self, serial):
        """Records one event at the write address and moves it on (round the ring's end).

        Events alternate between a key opening (entry) by key 0 to 3 of bank 0 and a passage."""
        now = time.localtime()
        stamp = bytes([bcd(now.tm_mon), bcd(now.tm_mday), bcd(now.tm_hour), bcd(now.tm_min), bcd(now.tm_sec)])
        if serial % 2 == 0:
            key_addr = 192 + 8 * ((serial // 2) % 4)
            record = bytes([4, key_addr >> 8, key_addr & 0xFF]) + stamp
        else:
            record = bytes([16, 0, 0]) + stamp
        write_addr, read_addr = self.event_pointers()
        self.memory[(2, AREA_BANK)][write_addr:write_addr + 8] = record
        self.set_event_pointers((write_addr + 8) % self.bank_size, read_addr)

    def store_keys(self, count):
        """Key records 0 to count - 1 in bank 0 and, with two banks, in bank 1: the same keys in
        entry/exit mode, the next ones in joined mode (feature bit 0). Record k: a 6-byte number
        0x5A0000 + k (least significant byte first), flags 0, access 0xFF, but 0 (blocked) for every
        fifth key."""
        banks = (0, 1) if self.two_banks else (0,)
        for bank in banks:
            first = count if bank == 1 and self.features & 1 else 0
            for k in range(count):
                number = 0x5A0000 + first + k
                access = 0 if (first + k) % 5 == 4 else 0xFF
                record = number.to_bytes(6, "little") + bytes([0, access])
                offset = 192 + 8 * k
                self.memory[(bank, AREA_BANK)][offset:offset + 8] = record

    def area(self, bank, area):
        return self.memory.get((bank, area))

    def read(self, bank, area, offset, length):
        data = self.area(bank, area)
        if data is None or offset + length > len(data):
            return None
        return bytes(data[offset:offset + length])

    def write(self, bank, area, offset, payload):
        data = self.area(bank, area)
        if data is None or offset + len(payload) > len(data):
            return False
        data[offset:offset + len(payload)] = payload
        return True

    def version_body(self):
        # Byte 0: bank size / 8192 in the high nibble; byte 2: feature bits; byte 4: pass point.
        return bytes([(self.bank_size // 8192) << 4, 0x00, self.features, 0x00, 0x01])

    def info_body_by_tivrel(self):
        # Byte 1 model, bytes 2-3 firmware, byte 4 line count, byte 5 bus address, bytes 7-8 the
        # serial number's low 16 bits.
        boot = 0x80 if self.flasher is not None and self.flasher.active else 0x00
        return bytes([0x00, self.model_code, self.fw_version & 0xFF, self.fw_version >> 8, boot,
                      self.address, 0x00, self.serial & 0xFF, (self.serial >> 8) & 0xFF])

    def elock(self):
        return self.model_code in (0x30, 0x31)


class Converter:
    """Answers what a converter and its controller answer; framing is left to the subclasses."""

    def __init__(self, options, controller, others=()):
        self.options = options
        self.ctr = controller
        self.ctrs = [controller] + list(others)
        self.last_reply = None

    def info_text(self, mode):
        end = "" if self.options.info_broken else "\r\n"
        return ("%s S/N:%d\r\nVersion %s build 17 Jan 10 2024 12:00:00\r\nCurrent mode %s%s"
                % (self.options.model_name, self.options.cvt_serial, self.options.cvt_version, mode, end)).encode()

    # Commands that only acknowledge (the advanced family answers them with 0x55).
    ACK_ONLY = (3, 5, 7, 11, 16, 18, 20)

    # Executes a controller command; returns (reply body, refused).
    def execute(self, cmd, data):
        log("ctr-cmd", cmd, bytes(data).hex())
        if self.options.nack:
            return b"", True
        ctr = self.ctr
        if ctr.flasher is not None and (cmd == 254 or ctr.flasher.active):
            if cmd != 254:
                return None  # in boot mode a controller hears nothing but the programming commands
            body = ctr.flasher.command(ctr, data)
            return None if body is None else (body, False)
        if cmd == 1:
            # Extended status: count, clock second, state, then the sensors' raw bytes 12 V, temperature
            # and CR2032 (--sensors).
            return bytes([5, bcd(time.localtime().tm_sec), ctr.ext_state()] + list(ctr.sensors)), False
        if cmd == 7:
            ctr.door_opens += 1
            return b"", False
        if cmd == 11:
            return b"", False
        if cmd == 16 and data:
            # Switched by a remote command: power bit 0 with the remote-command cause, bit 2.
            ctr.power = 0x05 if data[0] & 1 else 0x00
            return b"", False
        if cmd == 17:
            # The power state, then the electro-control options and shutdown delay of the record at
            # offset 168 of bank 0 (time zone 7), as long as its check byte holds.
            rec = ctr.memory[(0, AREA_BANK)][168:176]
            valid = crc8_1wire(rec[0:7]) == rec[7]
            return bytes([ctr.power, rec[5] if valid else 0, rec[6] if valid else 0]), False
        if cmd == 18 and data:
            ctr.fire = data[0] & 1
            return b"", False
        if cmd == 19:
            if len(data) >= 2:
                ctr.fire_params = bytes(data[0:2])
            return bytes([ctr.fire, 25]) + ctr.fire_params, False
        if cmd == 20 and data:
            if data[0] in (2, 3):
                ctr.alarm = data[0] & 1
            else:
                ctr.security = data[0] & 1
            return b"", False
        if cmd == 21:
            if len(data) >= 2:
                ctr.security_params = bytes(data[0:2])
            return bytes([ctr.security | (ctr.alarm << 1)]) + ctr.security_params, False
        if cmd == 22:
            if data:
                if data[0] > 3:
                    return b"", True
                ctr.mode = data[0]
            return bytes([ctr.mode]), False
        if cmd in (2, 4):
            if len(data) < 5:
                return b"", True
            bank, area, length = data[0], data[1], data[2]
            offset = data[3] * 256 + data[4]
            if area == AREA_BANK and bank == 2:
                self.ctr.event_reads += 1
                cut = getattr(self.options, "cut_after_event_reads", -1)
                if 0 <= cut < self.ctr.event_reads:
                    # The line goes down before the answer.
                    log("line cut after event read", self.ctr.event_reads - 1)
                    os._exit(0)
            read = self.ctr.read(bank, area, offset, length)
            return (read, False) if read is not None else (b"", True)
        if cmd in (3, 5):
            if len(data) < 5:
                return b"", True
            bank, area, length = data[0], data[1], data[2]
            offset = data[3] * 256 + data[4]
            payload = data[5:5 + length]
            if getattr(self.options, "ignore_bank_writes", False) and area == AREA_BANK and bank in (0, 1):
                payload = self.ctr.read(bank, area, offset, length) or payload
            if len(payload) != length or not self.ctr.write(bank, area, offset, payload):
                return b"", True
            if area == AREA_BANK and bank in (0, 1):
                self.ctr.bank_writes += 1
                cut = getattr(self.options, "cut_after_writes", -1)
                if 0 <= cut < self.ctr.bank_writes:
                    # The write reached the memory; the line goes down before the answer.
                    log("line cut after bank write", self.ctr.bank_writes)
                    os._exit(0)
            return b"", False
        if cmd == 9:
            return self.ctr.version_body(), False
        if cmd == 13:
            if self.ctr.config is None:
                return b"", True
            if data:
                self.ctr.config = bytearray(data)
                return b"", False
            return bytes(self.ctr.config), False
        if cmd == 0xF0 and data and data[0] == 0x01:
            # Addressed by serial number: data 01 asks the bus address, 01 nn sets it.
            if len(data) >= 2:
                self.ctr.address = data[1]
            return bytes([0x01, self.ctr.address]), False
        if cmd == 0xFD:
            return self.ctr.info_body_by_tivrel(), False
        return b"", True


class PortanConverter(Converter):
    START, END, ESC = 0xFA, 0xF5, 0xFF

    def __init__(self, options, controller, others=()):
        super().__init__(options, controller, others)
        self.buffer = bytearray()

    def unstuff(self, content):
        out = bytearray()
        i = 0
        while i < len(content):
            b = content[i]
            if b == self.ESC:
                if i + 1 >= len(content) or content[i + 1] not in (1, 2, 3):
                    return None
                out.append({1: 0xFA, 2: 0xF5, 3: 0xFF}[content[i + 1]])
                i += 2
            else:
                out.append(b)
                i += 1
        return out

    def stuff(self, content):
        out = bytearray()
        for b in content:
            if b == 0xFA:
                out += b"\xFF\x01"
            elif b == 0xF5:
                out += b"\xFF\x02"
            elif b == 0xFF:
                out += b"\xFF\x03"
            else:
                out.append(b)
        return out

    def frames(self, data):
        """Splits input into complete requests; returns a list of (kind, payload)."""
        self.buffer += data
        found = []
        while True:
            info = self.buffer.find(b"\xC8\x0Di\x0D")
            if info >= 0:
                del self.buffer[:info + 4]
                found.append(("info", None))
                continue
            end = self.buffer.find(bytes([self.END]))
            if end < 0:
                return found
            start = self.buffer.rfind(bytes([self.START]), 0, end)
            content = self.buffer[start + 1:end] if start >= 0 else None
            del self.buffer[:end + 1]
            if content:
                found.append(("frame", bytes(content)))

    def handle(self, data):
        replies = []
        for kind, content in self.frames(data):
            if kind == "info":
                replies.append(self.info_text("Normal"))
                continue
            raw = self.unstuff(content)
            if raw is None or len(raw) < 4:
                log("portan: malformed frame", content.hex())
                continue
            ptype = raw[0]
            two = ptype >= 0x20
            address = raw[1] | (raw[2] << 8 if two else 0)
            header = 4 if two else 3
            checked = raw[2:] if two else raw[2:]
            x = 0
            for b in checked:
                x ^= b
            if x != 0:
                log("portan: bad check byte")
                continue
            cmd = raw[header - 1]
            body = bytes(raw[header:-1])
            reply = self.answer(ptype, address, cmd, body)
            if reply is not None:
                replies.append(reply)
        return replies

    def addressed_to(self, ctr, ptype, address):
        if ptype < 0x20:
            return address == ctr.address
        if address == 0xFF00 + ctr.address:
            return True
        return address == (ctr.serial & 0xFFFF)

    def answer(self, ptype, address, cmd, body):
        if self.options.no_answer:
            return None
        if cmd == 0xFC and ptype in (0x20, 0x30) and address == 0 and len(body) >= 4:
            # Who is in this serial-number range? Every controller in it answers at once.
            first = body[0] | (body[1] << 8)
            last = body[2] | (body[3] << 8)
            found = [c for c in self.ctrs if not c.hidden
                     and c.elock() == (ptype == 0x30) and first <= (c.serial & 0xFFFF) <= last]
            log("scan-range", "%04x-%04x" % (first, last), len(found))
            if not found:
                return None
            return self.encode(ptype, address, cmd, b"\x00") if len(found) == 1 else b"\xFA\x13\x37"
        if ptype == 0x27 and cmd == 0xFC and len(body) >= 4:
            # A Vosk concentrator: its list of the controllers behind it, or one serial number of it.
            hubs = [c for c in self.ctrs if c.model_code == 0x27 and (c.serial & 0xFFFF) == address]
            if not hubs:
                return None
            hidden = [c for c in self.ctrs if c.hidden]
            if body[1] == 1:
                idx = body[0]
                if not 1 <= idx <= len(hidden):
                    return self.encode(ptype, address, cmd, b"", True)
                sn = hidden[idx - 1].serial & 0xFFFF
                return self.encode(ptype, address, cmd, bytes([sn & 0xFF, sn >> 8]))
            return self.encode(ptype, address, cmd, bytes([0 if self.options.vosk_busy else 1, len(hidden)]))
        targets = [c for c in self.ctrs if self.addressed_to(c, ptype, address)]
        if not targets:
            return None
        if len(targets) > 1:
            # Two controllers answer together; the first one's reply prevails on the line.
            log("collision at", hex(address))
        replies = []
        try:
            for target in targets:
                self.ctr = target
                replies.append(self.execute(cmd, body))
        finally:
            self.ctr = self.ctrs[0]
        if replies[0] is None:
            return None
        result, refused = replies[0]
        return self.encode(ptype, address, cmd, result, refused)

    def encode(self, ptype, address, cmd, body, refused=False):
        content = bytearray([0x00, 0x00, ptype, address & 0xFF])
        if ptype >= 0x20:
            content.append(address >> 8)
        if refused:
            content += b"\x55\xAA"
        content.append(cmd)
        content += body
        x = 0
        for b in content[2:]:
            x ^= b
        content.append(x ^ (0x5A if self.options.bad_checksum else 0))
        return bytes([self.START]) + bytes(self.stuff(content)) + bytes([self.END])


class KorvoConverter(PortanConverter):
    END = 0xC0

    def unescape(self, content):
        out = bytearray()
        i = 0
        while i < len(content):
            b = content[i]
            if b == 0xDB:
                if i + 1 >= len(content) or content[i + 1] not in (0xDC, 0xDD):
                    return None
                out.append(0xC0 if content[i + 1] == 0xDC else 0xDB)
                i += 2
            else:
                out.append(b)
                i += 1
        return out

    def escape(self, content):
        out = bytearray()
        for b in content:
            if b == 0xC0:
                out += b"\xDB\xDC"
            elif b == 0xDB:
                out += b"\xDB\xDD"
            else:
                out.append(b)
        return out

    def handle(self, data):
        self.buffer += data
        replies = []
        while True:
            end = self.buffer.find(b"\xC0")
            if end < 0:
                return replies
            content = bytes(self.buffer[:end])
            del self.buffer[:end + 1]
            raw = self.unescape(content)
            if raw is None or len(raw) < 4 or (0x55 + sum(raw)) & 0xFF != 0:
                log("korvo: bad frame", content.hex())
                continue
            type_byte = raw[1]
            low = type_byte & 0x1F
            ptype = low + 0x10 if low >= 0x10 else low
            self.speed = type_byte >> 5
            two = ptype >= 0x20
            address = raw[2] | (raw[3] << 8 if two else 0)
            header = 5 if two else 4
            cmd = raw[header - 1]
            reply = self.answer(ptype, address, cmd, bytes(raw[header:]))
            if reply is not None:
                replies.append(reply)

    def encode(self, ptype, address, cmd, body, refused=False):
        type_byte = (self.speed << 5) | (ptype - 0x10 if ptype >= 0x20 else ptype)
        content = bytearray([0x00, type_byte & 0xFF, address & 0xFF])
        if ptype >= 0x20:
            content.append(address >> 8)
        if refused:
            content += b"\x55\xAA"
        content.append(cmd)
        content += body
        # The shortest frame a Korvo converter sends is six bytes; short replies carry padding.
        content += bytes(max(0, 6 - len(content)))
        content[0] = (-(0xAA + sum(content[1:]))) & 0xFF
        if self.options.bad_checksum:
            content[0] ^= 0x5A
        return bytes(self.escape(content)) + b"\xC0"


class AdvancedConverter(Converter):
    def __init__(self, options, controller, others=()):
        super().__init__(options, controller, others)
        self.buffer = bytearray()
        self.net_flasher = emulator_firmware.NetFlasher(options, log)

    @staticmethod
    def unpack_from_pc(chars):
        out = bytearray()
        for g in range(0, len(chars) - len(chars) % 5, 5):
            lead = chars[g] ^ 0xCA
            for i in range(4):
                c = chars[g + 1 + i]
                b = c ^ 0xCA if c > 0x7F else c
                if lead & (8 >> i):
                    b |= 0x80
                out.append(b)
        return out

    @staticmethod
    def pack_to_pc(data):
        data = bytearray(data)
        while len(data) % 4:
            data.append(0)
        out = bytearray()
        for g in range(0, len(data), 4):
            lead = 0
            for i in range(4):
                b = data[g + i]
                if b & 0x80:
                    lead |= 1 << i
                c = b & 0x7F
                out.append(c ^ 0xCA if c < 0x30 else c)
            out.append(lead ^ 0xCA)
        return out

    def line(self, channel, packet_id, cmd, params, body):
        header = 6 if channel == 29 else 8
        packet = bytearray(8)
        packet[1] = header + len(body)
        packet[2] = self.selector
        packet[3] = packet_id
        packet[4] = cmd
        packet[5:8] = params.to_bytes(3, "little")
        packet = packet[:header] + bytearray(body)
        packet += bytearray(max(0, 8 - len(packet)))
        packet[0] = (0xFF - sum(packet[1:packet[1]])) & 0xFF
        if self.options.bad_checksum:
            packet[0] ^= 0x5A
        return bytes([channel]) + bytes(self.pack_to_pc(packet)) + b"\r"

    def handle(self, data):
        self.buffer += data
        replies = []
        while True:
            end = self.buffer.find(b"\r")
            if end < 0:
                return replies
            line = bytes(self.buffer[:end])
            del self.buffer[:end + 1]
            if line.startswith(b"\n"):
                line = line[1:]
            if line == b"\xC8":
                continue  # the lead byte of the information request; "i" follows on its own line
            if line == b"i":
                replies.append(self.info_text("Advanced"))
                continue
            if not line:
                continue
            reply = self.packet(line[0], self.unpack_from_pc(line[1:]))
            if reply is not None:
                replies.append(reply)

    def packet(self, channel, packet):
        if len(packet) < 8 or sum(packet[:packet[1]]) & 0xFF != 0:
            log("advanced: bad packet", packet.hex())
            return None
        self.selector = packet[2]
        packet_id, cmd = packet[3], packet[4]
        params = int.from_bytes(packet[5:8], "little")
        header = 4 if channel == 29 else (6 if channel == 31 and cmd <= 7 else 8)
        data = bytes(packet[header:packet[1]])
        if self.options.no_answer:
            return None
        if channel == 32:
            if params == 0:
                bits = bytearray(13)
                bits[self.ctr.address // 8] |= 1 << (self.ctr.address % 8)
                return self.line(32, packet_id, 0, 0, bytes(bits))
            if params != self.ctr.address:
                return self.line(32, packet_id, 0, params | 0x80, b"")
            flags = (self.ctr.bank_size // 16384 - 1).bit_length() & 3
            if self.ctr.two_banks:
                flags |= 0x40
            ev = self.ctr.area(0, AREA_CLOCK)
            body = bytes([self.ctr.model_code, flags, self.ctr.fw_version & 0xFF, self.ctr.fw_version >> 8, 0,
                          ev[8], ev[9], ev[10], ev[11], 0, self.ctr.features, 0])
            return self.line(32, packet_id, 0, (self.ctr.serial & 0xFFFF) << 8 | self.ctr.address, body)
        if channel == 31:
            if cmd in (0xFD, 0xF0):
                target = params >> 8
                if target != (self.ctr.serial & 0xFFFF):
                    return b"\x02HC\r"
            elif (params & 0xFF) != self.ctr.address:
                return b"\x02HC\r"
            result, refused = self.execute(cmd, data)
            if cmd in self.ACK_ONLY or refused:
                result = b"\xAA" if refused else b"\x55"
            return self.line(31, packet_id, cmd, params & 0x7F7F7F, result)
        if channel == 29 and self.options.net_fw:
            answer = self.net_flasher.command(data)
            return None if answer is None else self.line(29, packet_id, 0, 0, answer)
        return b"\x02HJ\r"


class DeskReader:
    """A desktop card reader. Every "i" is answered with its information text. In the text protocol
    (--rd-proto ascii) lines "t..." are answered "OK" and "r" with the card line or "No card"; a card
    put on or taken off (the lines "card-on" and "card-off" on standard input) is also reported by
    itself. The STX protocol (mif) and the C0 protocol (rf73) answer their frames; a MIFARE card has
    --rd-uid, --rd-sak, --rd-atqa and answers RATS with --rd-rats-status, the authentication of a
    block with --rd-auth-status; an RF-7305 card has the Em-Marine number --rd-em."""

    def __init__(self, options):
        self.options = options
        self.buffer = bytearray()
        self.card = not options.rd_card_off

    def info_text(self):
        return ("S/N:%d [%X]\r\nFirmware version: %s\r\nBuild Dec 14 2026 08:39:05\r\n"
                % (self.options.rd_serial, self.options.rd_code, self.options.rd_version)).encode()

    def card_line(self):
        return (self.options.rd_card if self.card else "No card").encode() + b"\r\n"

    def set_card(self, present):
        """The card was put on or taken off: a text reader tells by itself."""
        self.card = present
        return [self.card_line()] if self.options.rd_proto == "ascii" else []

    def handle(self, data):
        self.buffer += data
        replies = []
        while self.buffer:
            b = self.buffer[0]
            if b == 0x69:
                del self.buffer[0]
                replies.append(self.info_text())
            elif self.options.rd_proto == "mif" and b == 0x02:
                if len(self.buffer) < 3 or len(self.buffer) < self.buffer[2]:
                    break
                frame = bytes(self.buffer[:self.buffer[2]])
                del self.buffer[:len(frame)]
                replies.append(self.mif(frame))
            elif self.options.rd_proto == "rf73" and b != 0x69:
                end = self.buffer.find(b"\xc0")
                if end < 0:
                    break
                frame = bytes(self.buffer[:end])
                del self.buffer[:end + 1]
                replies.append(self.rf73(frame))
            elif self.options.rd_proto == "ascii" and b in (ord("t"), ord("r")):
                end = self.buffer.find(b"\r")
                if end < 0:
                    break
                line = bytes(self.buffer[:end])
                del self.buffer[:end + 1]
                log("rd-line", line.decode("latin-1"))
                replies.append(b"OK\r\n" if line.startswith(b"t") else self.card_line())
            else:
                del self.buffer[0]
        return replies

    def mif(self, frame):
        pkid, cmd, data = frame[1], frame[3], frame[4:-2]
        log("mif-cmd 0x%02X %s" % (cmd, data.hex()))
        opts = self.options
        status, body = 0x55, b""
        if cmd == 0x45:
            if self.card:
                uid = bytes.fromhex(opts.rd_uid)
                body = bytes([opts.rd_atqa & 0xFF, opts.rd_atqa >> 8, opts.rd_sak]) + uid
            else:
                status = 9
        elif cmd == 0x48:
            status = opts.rd_rats_status
            body = bytes.fromhex(opts.rd_ats) if status == 0x55 else b""
        elif cmd == 0x50:
            status = opts.rd_auth_status
        elif cmd in (0x60, 0x6E):
            status = 1
        out = bytes([0x02, pkid, 0, cmd, status]) + body
        out = bytearray(out + b"\0\0")
        out[2] = len(out)
        total = sum(out[:-2]) & 0xFFFF
        out[-2], out[-1] = total & 0xFF, total >> 8
        return bytes(out)

    def rf73(self, frame):
        raw = frame.replace(b"\xdb\x01", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
        cmd = raw[0]
        log("rf73-cmd 0x%02X %s" % (cmd, raw[1:-1].hex()))
        body = b""
        if cmd == 0x61 and self.card:
            body = bytes([0x20]) + bytes(8) + bytes.fromhex(self.options.rd_em)
        elif cmd == 0x61:
            body = bytes([0x00])
        content = bytes([cmd, 0xAA]) + body
        content += bytes([(-sum(content)) & 0xFF])
        return content.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\x01") + b"\xc0"


class Telnet:
    """Telnet framing of a TCP connection: strips commands from input, doubles 0xFF in output."""

    IAC, SB, SE = 0xFF, 0xFA, 0xF0

    def __init__(self):
        self.state = "data"

    def strip(self, data):
        out = bytearray()
        for b in data:
            if self.state == "data":
                if b == self.IAC:
                    self.state = "iac"
                else:
                    out.append(b)
            elif self.state == "iac":
                if b == self.IAC:
                    out.append(b)
                    self.state = "data"
                elif b == self.SB:
                    self.state = "sb"
                elif b in (0xFB, 0xFC, 0xFD, 0xFE):
                    self.state = "option"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.state = "data"
            elif self.state == "sb":
                if b == self.IAC:
                    self.state = "sb-iac"
            elif self.state == "sb-iac":
                self.state = "data" if b == self.SE else "sb"
        return bytes(out)

    @staticmethod
    def escape(data):
        return data.replace(b"\xff", b"\xff\xff")


class Endpoint:
    """The converter's side of a pseudo-terminal or of one accepted TCP connection."""

    def __init__(self, args):
        self.listener = None
        self.connect_port = args.connect
        self.reconnect = args.reconnect
        self.conn = None
        self.telnet = None
        self.use_telnet = args.telnet
        self.keep_open = args.keep_open
        self.kept = []
        self.bytes_in = 0  # bytes exchanged on the line, logged when the emulator ends
        self.bytes_out = 0
        if args.connect is not None:
            self.fd = None
            self.open_connection()
            self.name = str(self.conn.getsockname()[1])
        elif args.tcp is not None:
            self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.listener.bind(("127.0.0.1", args.tcp))
            self.listener.listen(1)
            self.fd = None
            self.name = str(self.listener.getsockname()[1])
        else:
            master, slave = os.openpty()
            tty.setraw(master)
            tty.setraw(slave)
            self.fd = master
            self.slave = slave  # kept open so the terminal survives between the program's opens
            self.name = os.ttyname(slave)

    def open_connection(self, wait=10.0):
        """Connects to the program's listening port, trying again while it is not open yet."""
        if self.conn is not None:
            self.conn.close()
            self.conn = None
            self.fd = None
        deadline = time.monotonic() + wait
        while True:
            conn = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                conn.connect(("127.0.0.1", self.connect_port))
                break
            except OSError:
                conn.close()
                if time.monotonic() >= deadline:
                    log("cannot connect to port", self.connect_port)
                    return
                time.sleep(0.05)
        self.conn = conn
        self.fd = conn.fileno()
        self.telnet = Telnet() if self.use_telnet else None
        log("connected from port", conn.getsockname()[1])

    def inputs(self):
        fds = [sys.stdin.fileno()]
        if self.fd is not None:
            fds.append(self.fd)
        elif self.listener is not None:
            fds.append(self.listener.fileno())
        return fds

    def read(self, fd):
        if self.listener is not None and fd == self.listener.fileno():
            conn, _ = self.listener.accept()
            self.conn = conn
            self.fd = conn.fileno()
            self.telnet = Telnet() if self.use_telnet else None
            return b""
        try:
            data = os.read(fd, 4096)
        except OSError:
            data = b""
        self.bytes_in += len(data)
        if not data and self.connect_port is not None:
            log("connection closed by the program")
            if self.reconnect:
                self.open_connection()
            else:
                self.conn.close()
                self.conn = None
                self.fd = None
            return b""
        if not data and self.listener is not None:
            # The program shut its side down: close ours so that its close does not wait
            # (unless told to keep it open, as a peer that never answers the shutdown).
            if self.keep_open:
                self.kept.append(self.conn)
            else:
                self.conn.close()
            self.fd = None
        if self.telnet is not None:
            data = self.telnet.strip(data)
        return data

    def write(self, data):
        if self.fd is None:
            return
        if self.telnet is not None:
            data = Telnet.escape(data)
        try:
            os.write(self.fd, data)
            self.bytes_out += len(data)
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--family", choices=("portan", "korvo", "advanced", "deskreader"), required=True)
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--tcp", type=int, help="listen on this loopback TCP port (0 picks one)")
    where.add_argument("--pty", action="store_true", help="serve a pseudo-terminal (the default)")
    where.add_argument("--connect", type=int, metavar="PORT",
                       help="connect to the program's listening port on loopback as a client converter")
    parser.add_argument("--reconnect", action="store_true", help="connect again when the program closes")
    parser.add_argument("--udp", type=int, metavar="PORT", help="answer the UDP search on this port (0 picks one)")
    parser.add_argument("--udp-bind", default="127.0.0.1", help="the address the UDP socket is bound to")
    parser.add_argument("--udp-model", default="Q814IP")
    parser.add_argument("--udp-version", default="1.2.3")
    parser.add_argument("--udp-l1-port", type=int, default=25000)
    parser.add_argument("--udp-l1-conn", default="")
    parser.add_argument("--udp-lock", type=int, default=1)
    parser.add_argument("--address", type=int, default=3)
    parser.add_argument("--serial", type=int, default=0x1234)
    parser.add_argument("--model-code", type=int, default=0x24)
    parser.add_argument("--fw-version", type=int, default=0x0305)
    parser.add_argument("--bank-size", type=int, default=16384)
    parser.add_argument("--model-name", default="Q814-Vosk")
    parser.add_argument("--cvt-serial", type=int, default=12345)
    parser.add_argument("--cvt-version", default="1.2")
    parser.add_argument("--no-answer", action="store_true")
    parser.add_argument("--mute", action="store_true", help="never answer anything")
    parser.add_argument("--rd-serial", type=int, default=4321, help="the desktop reader's serial number")
    parser.add_argument("--rd-code", type=lambda x: int(x, 0), default=0x20498,
                        help="the desktop reader's model code")
    parser.add_argument("--rd-version", default="2.3", help="the desktop reader's firmware version")
    parser.add_argument("--rd-proto", choices=("ascii", "mif", "rf73"), default="ascii")
    parser.add_argument("--rd-card", default="Em-Marine[0102] 161,45763", help="the text reader's card line")
    parser.add_argument("--rd-card-off", action="store_true", help="start without a card on the reader")
    parser.add_argument("--rd-uid", default="04A1B2C3", help="the MIFARE card's UID in hexadecimal")
    parser.add_argument("--rd-sak", type=lambda x: int(x, 0), default=0x08)
    parser.add_argument("--rd-atqa", type=lambda x: int(x, 0), default=0x0004)
    parser.add_argument("--rd-rats-status", type=lambda x: int(x, 0), default=2)
    parser.add_argument("--rd-ats", default="", help="the ATS in hexadecimal when RATS succeeds")
    parser.add_argument("--rd-auth-status", type=lambda x: int(x, 0), default=0x55)
    parser.add_argument("--rd-em", default="0102A1B2C3", help="the RF-7305 card's Em-Marine number (5 bytes)")
    parser.add_argument("--bad-checksum", action="store_true")
    parser.add_argument("--nack", action="store_true")
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--stale", action="store_true")
    parser.add_argument("--late-once", type=int, default=0, metavar="MS")
    parser.add_argument("--info-broken", action="store_true")
    parser.add_argument("--telnet", action="store_true")
    parser.add_argument("--keep-open", action="store_true")
    parser.add_argument("--features", type=lambda x: int(x, 0), default=0,
                        help="feature bits the controllers report (version reply byte 2, advanced info byte 10)")
    parser.add_argument("--sensors", default="120,25,30", metavar="V12,TEMP,CR2032",
                        help="the raw sensor bytes of the extended status")
    parser.add_argument("--two-banks", action="store_true", help="the controllers report two key banks")
    parser.add_argument("--vosk-ctr", action="append", default=[], metavar="ADDR:SERIAL",
                        help="a controller behind a Vosk concentrator (a --ctr of model 0x27), repeatable")
    parser.add_argument("--vosk-busy", action="store_true", help="the Vosk concentrator reports itself busy")
    parser.add_argument("--ctr", action="append", default=[], metavar="ADDR:SERIAL[:MODEL]",
                        help="one more controller on the bus (repeatable; two on one address collide)")
    parser.add_argument("--events", type=int, default=0, metavar="N",
                        help="N events in the ring, unread, from --events-at on")
    parser.add_argument("--events-at", type=int, default=0, metavar="INDEX",
                        help="ring index of the first of them (the read and write pointers start there)")
    parser.add_argument("--event-period", type=int, default=0, metavar="MS",
                        help="record one more event every MS milliseconds")
    emulator_firmware.add_arguments(parser)
    parser.add_argument("--cut-after-writes", type=int, default=-1, metavar="N",
                        help="after N answered key-bank writes, take the next one and end without answering")
    parser.add_argument("--cut-after-event-reads", type=int, default=-1, metavar="N",
                        help="after N answered reads of the event ring, take the next one and end without answering")
    parser.add_argument("--ignore-bank-writes", action="store_true",
                        help="answer key-bank writes without storing them")
    parser.add_argument("--keys", type=int, default=0, metavar="N",
                        help="start with N keys in each key bank (see Controller.store_keys)")
    parser.add_argument("--cfg-size", type=int, default=-1, metavar="N",
                        help="the configuration block is N bytes long (with its check byte)")
    parser.add_argument("--apb-minutes", type=int, default=None, metavar="N",
                        help="anti-passback time in minutes (-1: switched off)")
    args = parser.parse_args()

    ctr = Controller(args.address, args.serial, args.model_code, args.fw_version, args.bank_size)
    ctr.features = args.features
    ctr.two_banks = args.two_banks
    ctr.sensors = tuple(int(x, 0) & 0xFF for x in args.sensors.split(","))[:3]
    ctr.store_keys(args.keys)
    if args.cfg_size >= 0:
        ctr.config = default_config(args.cfg_size)
    if args.apb_minutes is not None:
        ctr.set_apb_minutes(args.apb_minutes)
    if args.fw_payload > 0:
        ctr.flasher = emulator_firmware.CtrFlasher(args, log)
    bootloader = emulator_firmware.Bootloader(args, log)
    others = []
    for spec in args.ctr:
        parts = [int(x, 0) for x in spec.split(":")]
        others.append(Controller(parts[0], parts[1], parts[2] if len(parts) > 2 else args.model_code,
                                 args.fw_version, args.bank_size))
        others[-1].features = args.features
        others[-1].two_banks = args.two_banks
    for spec in args.vosk_ctr:
        parts = [int(x, 0) for x in spec.split(":")]
        others.append(Controller(parts[0], parts[1], args.model_code, args.fw_version, args.bank_size))
        others[-1].hidden = True
    if args.family == "deskreader":
        cvt = DeskReader(args)
    else:
        family = {"portan": PortanConverter, "korvo": KorvoConverter, "advanced": AdvancedConverter}[args.family]
        cvt = family(args, ctr, others)
    ctr.set_event_pointers(args.events_at * 8, args.events_at * 8)
    event_serial = 0
    for event_serial in range(args.events):
        ctr.add_event(event_serial)
    next_event = time.monotonic() + args.event_period / 1000.0 if args.event_period > 0 else None
    cvt.speed = 3
    cvt.selector = 0
    endpoint = Endpoint(args)
    udp = None
    udp_muted = False
    muted = args.mute
    if args.udp is not None:
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind((args.udp_bind, args.udp))
        udp_reply = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    only_udp = udp is not None and args.tcp is None and args.connect is None
    print("READY", udp.getsockname()[1] if only_udp else endpoint.name, flush=True)

    def udp_answer():
        text = "%s-SW:%s SN%d L1_Port:%d" % (args.udp_model, args.udp_version, args.cvt_serial, args.udp_l1_port)
        if args.udp_l1_conn:
            text += " L1_Conn:" + args.udp_l1_conn
        return (text + " Lock:%d" % args.udp_lock).encode()

    previous = None
    held = []  # (due time, reply) held back by --late-once
    late_once = args.late_once

    def send(reply):
        if args.split:
            for i in range(0, len(reply), 3):
                endpoint.write(reply[i:i + 3])
                time.sleep(0.02)
        else:
            endpoint.write(reply)

    while True:
        timeout = None
        if held:
            timeout = max(0.0, held[0][0] - time.monotonic())
        if next_event is not None:
            if next_event <= time.monotonic():
                event_serial += 1
                ctr.add_event(event_serial)
                next_event += args.event_period / 1000.0
            wait = max(0.0, next_event - time.monotonic())
            timeout = wait if timeout is None else min(timeout, wait)
        inputs = endpoint.inputs() + ([udp.fileno()] if udp is not None else [])
        ready, _, _ = select.select(inputs, [], [], timeout)
        while held and held[0][0] <= time.monotonic():
            send(held.pop(0)[1])
        for fd in ready:
            if fd == sys.stdin.fileno():
                commands = os.read(fd, 1024)
                if not commands:
                    log("line bytes in", endpoint.bytes_in, "out", endpoint.bytes_out)
                    return
                for command in commands.split():
                    if command == b"reconnect" and endpoint.connect_port is not None:
                        endpoint.open_connection()
                    elif command == b"event" and not isinstance(cvt, DeskReader):
                        event_serial += 1
                        ctr.add_event(event_serial)
                        log("event recorded at", (ctr.event_pointers()[0] - 8) % ctr.bank_size // 8)
                    elif command in (b"mute", b"unmute"):
                        muted = command == b"mute"
                        log("muted" if muted else "unmuted")
                    elif command == b"udp-mute":
                        udp_muted = True
                    elif command == b"udp-unmute":
                        udp_muted = False
                    elif command.startswith(b"dump:") and not isinstance(cvt, DeskReader):
                        bank, area, offset, length = (int(x, 0) for x in command[5:].split(b":"))
                        data = ctr.read(bank, area, offset, length)
                        log("memory", bank, "%02x" % area, offset, data.hex() if data is not None else "none")
                    elif command.startswith(b"poke:") and not isinstance(cvt, DeskReader):
                        bank, area, offset, data = command[5:].split(b":")
                        ok = ctr.write(int(bank, 0), int(area, 0), int(offset, 0), bytes.fromhex(data.decode()))
                        log("poked" if ok else "poke refused", bank.decode(), area.decode(), offset.decode())
                    elif command == b"config" and not isinstance(cvt, DeskReader):
                        log("config", ctr.config.hex() if ctr.config is not None else "none")
                    elif command in (b"card-on", b"card-off") and isinstance(cvt, DeskReader):
                        for reply in cvt.set_card(command == b"card-on"):
                            endpoint.write(reply)
                continue
            if udp is not None and fd == udp.fileno():
                data, sender = udp.recvfrom(2048)
                log("udp", data.decode("latin-1"), "from", sender[0], "muted" if udp_muted else "")
                if data == b"SEEK Q814IP" and not udp_muted:
                    udp_reply.sendto(udp_answer(), sender)
                continue
            data = endpoint.read(fd)
            replies = bootloader.handle(data) if bootloader.wants(data) else cvt.handle(data)
            if muted:
                if replies:
                    log("mute: left", len(replies), "replies unsent")
                continue
            for reply in replies:
                if args.stale and previous is not None:
                    endpoint.write(previous)
                previous = reply
                if late_once and b"S/N:" not in reply:
                    held.append((time.monotonic() + late_once / 1000.0, reply))
                    late_once = 0
                    continue
                send(reply)


if __name__ == "__main__":
    main()
