"""Holds keys until the craft they fly have moved far enough, as the game's
own F12 screenshots show, then releases them: a craft moves a pixel a frame,
so a key held for a fixed time moves it as far as the machine's load allows,
and a screenshot looked at by a new program each time comes late.

  move_craft.py SHOT_DIR SHEET SECONDS MOVE... -- KEY...
      MOVE is PLAYER:AXIS:PIXELS, e.g. 1:x:10 (player 1's craft at least
      10 pixels right of where it stood, or left for -10) or 2:y:10 (down).
      KEY is as xdotool takes it: for the keypad a numeric X keycode, whose
      name would press Num Lock. Fails after SECONDS.
"""
import glob
import os
import subprocess
import sys
import time

import find_craft

WHOLE_PNG_END = b"IEND"


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=10)


def screenshot(directory):
    """Taps F12 and waits for the game to write the next screenshot whole."""
    before = len(glob.glob(f"{directory}/escadrille-*.png"))
    xdotool("key", "F12")
    path = f"{directory}/escadrille-{before:04d}.png"
    deadline = time.monotonic() + 10
    while True:
        if os.path.exists(path):
            with open(path, "rb") as file:
                file.seek(0, os.SEEK_END)
                if file.tell() >= 12:
                    file.seek(-8, os.SEEK_END)
                    if file.read(4) == WHOLE_PNG_END:
                        return path
        if time.monotonic() > deadline:
            sys.exit("move_craft: F12 made no screenshot")
        time.sleep(0.01)


def main():
    directory, sheet, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    split = sys.argv.index("--")
    moves = [(int(p), axis, int(d)) for p, axis, d in (m.split(":") for m in sys.argv[4:split])]
    keys = sys.argv[split + 1:]
    sprites = {p: find_craft.sprite(sheet, p) for p, _, _ in moves}

    def where(path):
        screen = find_craft.indices(path)
        return {p: find_craft.locate(screen, sprites[p], p)[1] for p in sprites}

    start = where(screenshot(directory))
    if None in start.values():
        sys.exit(f"move_craft: a craft is not there before the keys: {start}")
    xdotool("keydown", "--delay", "0", *keys)
    deadline = time.monotonic() + seconds
    try:
        while True:
            now = where(screenshot(directory))
            if all(now[p] is not None and
                   (now[p][axis == "y"] - start[p][axis == "y"]) * (1 if d > 0 else -1) >= abs(d)
                   for p, axis, d in moves):
                print(f"moved from {start} to {now}")
                return
            if time.monotonic() > deadline:
                sys.exit(f"move_craft: from {start} only to {now} within {seconds} s")
    finally:
        xdotool("keyup", "--delay", "0", *keys)


if __name__ == "__main__":
    main()
