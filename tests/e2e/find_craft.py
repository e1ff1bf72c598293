"""A player's craft and shots in the game's F12 screenshots, by palette index.

  find_craft.py craft SHOT SHEET [P]   prints "X Y" of player P's (1 unless
                                       given) ship type 1 picture in SHOT;
                                       fails when it is not there
  find_craft.py shots SHOT X Y [P]     prints the columns of player P's shots
                                       on the two rows of the twin gun of a
                                       craft at X, Y, right of the craft, one
                                       per line

Each player draws in a palette index of its own (40, 50, 60, 30), which no
enemy, bonus or explosion uses; its craft carries a 15-pixel stripe of it,
which finds the candidates quickly. SHEET is "vq.pcx", where the picture is
cut from.
"""
import sys

from PIL import Image

WIDTH, HEIGHT = 320, 200
PLAYER_COLOURS = {1: 40, 2: 50, 3: 60, 4: 30}
# Ship type 1 in the sprite atlas, player 1's; the others' follow to the right.
SPRITE_X, SPRITE_Y, SPRITE_W, SPRITE_H = 96, 13, 35, 25
# The twin gun fires at a third and at two thirds of the craft's height.
GUN_ROWS = (SPRITE_H // 3, 2 * SPRITE_H // 3)


def indices(path):
    image = Image.open(path)
    if image.mode != "P" or image.size != (WIDTH, HEIGHT):
        sys.exit(f"{path}: {image.mode} {image.size}, not a 320x200 indexed picture")
    return image.tobytes()


def sprite(sheet, player):
    pixels = indices(sheet)
    left = SPRITE_X + SPRITE_W * (player - 1)
    return [(dx, dy, pixels[(SPRITE_Y + dy) * WIDTH + left + dx])
            for dy in range(SPRITE_H) for dx in range(SPRITE_W)
            if pixels[(SPRITE_Y + dy) * WIDTH + left + dx] != 0]


def locate(screen, opaque, player):
    """Where player's craft (the opaque pixels of its picture) is on the
    screen's indices, and how well it matches: (score, (x, y) or None)."""
    colour = PLAYER_COLOURS[player]
    opaque_set = set(opaque)
    # Where the stripe starts inside the picture.
    stripe = next(((dx, dy) for dx, dy, c in opaque if c == colour and
                   all((dx + k, dy, colour) in opaque_set for k in range(15))), None)
    if stripe is None:
        sys.exit(f"player {player}'s craft has no stripe of colour {colour}")
    best = (0.0, None)
    for y in range(HEIGHT):
        row = screen[y * WIDTH:(y + 1) * WIDTH]
        start = 0
        while True:
            x = row.find(bytes([colour]) * 15, start)
            if x < 0:
                break
            start = x + 1
            left, top = x - stripe[0], y - stripe[1]
            if not (0 <= left <= WIDTH - SPRITE_W and 0 <= top <= HEIGHT - SPRITE_H):
                continue
            matched = sum(screen[(top + dy) * WIDTH + left + dx] == c for dx, dy, c in opaque)
            score = matched / len(opaque_set)
            if score > best[0]:
                best = (score, (left, top))
    score, where = best
    # Shots, enemies and explosions may cover a little of it.
    return score, where if score >= 0.85 else None


def find_craft(shot, sheet, player="1"):
    player = int(player)
    score, where = locate(indices(shot), sprite(sheet, player), player)
    if where is None:
        sys.exit(f"{shot}: player {player}'s craft is not there (best match {score:.2f})")
    print(*where)


def shots(shot, x, y, player=1):
    colour = PLAYER_COLOURS[player]
    screen = indices(shot)
    columns = sorted({column for row in GUN_ROWS for column in range(x + SPRITE_W, WIDTH)
                      if screen[(y + row) * WIDTH + column] == colour})
    for column in columns:
        print(column)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "craft":
        find_craft(*args)
    elif command == "shots":
        shots(args[0], int(args[1]), int(args[2]), int(args[3]) if len(args) > 3 else 1)
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
