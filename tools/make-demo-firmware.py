#!/usr/bin/env python3
"""Writes the demo firmware image (Intel HEX) that development builds ship in place of a real one.

The image is deterministic: a marker text followed by pseudo-random bytes from a SHA-256 chain,
4 KiB in all, placed at byte address 0x200 just after the ATmega3208's 512-byte boot section and
well inside its 32 KiB flash. Records carry 16 data bytes each; the file ends with an EOF record.

Usage: make-demo-firmware.py [output]   (standard output when no path is given)
"""

import hashlib
import sys

START_ADDRESS = 0x200
DATA_SIZE = 4096
FLASH_SIZE = 32 * 1024
RECORD_SIZE = 16
MARKER = b"Pemora01 demo firmware V1.2.00\0"


def image_bytes():
    data = bytearray(MARKER)
    block = hashlib.sha256(MARKER).digest()
    while len(data) < DATA_SIZE:
        data += block
        block = hashlib.sha256(block).digest()
    return bytes(data[:DATA_SIZE])


def record(address, record_type, payload):
    body = bytes([len(payload), address >> 8, address & 0xFF, record_type]) + payload
    checksum = (-sum(body)) & 0xFF
    return ":" + body.hex().upper() + f"{checksum:02X}\n"


def intel_hex(start, data):
    assert start + len(data) <= min(FLASH_SIZE, 0x10000), "no extended address records needed"
    lines = [
        record(start + offset, 0x00, data[offset : offset + RECORD_SIZE])
        for offset in range(0, len(data), RECORD_SIZE)
    ]
    lines.append(record(0, 0x01, b""))
    return "".join(lines)


def main():
    text = intel_hex(START_ADDRESS, image_bytes())
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w", encoding="ascii", newline="\n") as output:
            output.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
