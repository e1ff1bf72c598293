#!/usr/bin/env python3
"""Writes a demo (format version 1) whose frames hold seeded keys for some
players, held for a few frames at a time, now and then an F1, and every 2,000
frames a pause of 40 frames (F2 pressed twice), at a moment that the seed
chooses so that machines with seeds apart by 1 pause at different times:
the keys that a machine of an online game takes with --input-from. Its hashes
are zero: such a file gives keys, it proves nothing. With a fifth argument,
Escape is held from that frame on."""
import random
import struct
import sys


def main():
    seed, frames, players, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    escape_from = int(sys.argv[5]) if len(sys.argv) > 5 else frames + 1
    chance = random.Random(seed)
    # Each pause ends within the frames: a machine whose keys stop in its
    # own pause would hold the game paused.
    pauses = range(300 + (seed % 10) * 150, frames - 42, 2000)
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
        if any(frame - start in (0, 1, 2, 40, 41, 42) for start in pauses):
            keys |= 1 << 21  # F2: the pause, and its end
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
