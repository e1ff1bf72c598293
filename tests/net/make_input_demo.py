#!/usr/bin/env python3
"""Writes a demo (format version 1) whose frames hold seeded keys for some
players, held for a few frames at a time, and now and then an F1: the keys
that a machine of an online game takes with --input-from. Its hashes are
zero: such a file gives keys, it proves nothing. With a fifth argument, Escape
is held from that frame on."""
import random
import struct
import sys


def main():
    seed, frames, players, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    escape_from = int(sys.argv[5]) if len(sys.argv) > 5 else frames + 1
    chance = random.Random(seed)
    header = b"ESCDEMO\x1a" + struct.pack("<HHIH", 1, 0, seed, 0)
    for player in range(1, 5):
        name = ("P%d" % player).encode() if str(player) in players else b""
        header += struct.pack("<BB", chance.choice([1, 2, 3]), len(name)) + name.ljust(8, b"\0")
    mask = 0
    for player in players:
        mask |= sum(1 << (int(player) - 1 + 4 * key) for key in range(5))
    records = bytearray()
    held = 0
    for frame in range(1, frames + 1):
        if chance.randrange(6) == 0:
            held = chance.getrandbits(20) & mask
        keys = held
        if chance.randrange(1500) == 0:
            keys |= 1 << 20  # F1: a new game
        if frame > escape_from:
            keys |= 1 << 22  # Escape
        records += b"F" + struct.pack("<I", keys)
        if frame % 350 == 0:
            records += b"H" + struct.pack("<IQ", frame, 0)
    records += b"E" + struct.pack("<IQ", frames, 0)
    with open(path, "wb") as out:
        out.write(header + records)


if __name__ == "__main__":
    main()
