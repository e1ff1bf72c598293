"""Checks on the game's F12 screenshots and on what its window shows.

  check_screens.py format SHOT...          each is a 320x200 8-bit indexed PNG, 256-colour PLTE
  check_screens.py differ A B              A and B hold different pictures
  check_screens.py same A B                A and B hold the same picture
  check_screens.py ink SHOT INDEX X Y W H COUNT
      the rectangle holds exactly COUNT pixels of palette index INDEX, or at
      least one when COUNT is "some"
  check_screens.py window SHOT GRAB X Y W H [ASPECT]
      GRAB (a capture of the display) shows SHOT, scaled into the window's
      client area at X,Y of size WxH at its aspect (4:3, the default, or
      square), centred, in SHOT's colours.
      The game may have moved on by a few frames between the two, so the
      background is allowed to have scrolled by up to a few dozen pixels,
      with the texts over it standing still.
  check_screens.py picture SHOT PCX [FIRST LAST]
      SHOT shows the picture file PCX in its own colours, in rows FIRST..LAST
      (all rows when not given)
  check_screens.py colours SHOT PCX
      SHOT is in the colours of the picture file PCX
  check_screens.py flames SHOT
      the flame rows of the splash burn: many bright flame pixels, all in
      fire colours
  check_screens.py title SHOT BACKDROP TITLE
      the whole title stands over its backdrop, in the title's colours
  check_screens.py pause SHOT DIR
      one of the backdrops DIR/image1..3.pcx in its own colours, with the
      pause's texts in colour 100
  check_screens.py table SHOT
      the score table: its title and ten rows in one pulsing colour
  check_screens.py setup SHOT
      the setup screen: "NOM DU JOUEUR p : " for the four players, each in
      its colour
  check_screens.py player SHOT P LETTERS TYPE
      on the setup screen, player P's name has LETTERS letters and, when it
      has any, "SUR RED " below it shows ship type TYPE
"""
import struct
import sys
import zlib

from PIL import Image

WIDTH, HEIGHT = 320, 200


def chunks(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            sys.exit(f"{path}: bad CRC in {kind!r}")
        yield kind, body
        at += 12 + length


def check_format(path):
    found = dict(chunks(path))
    width, height, depth, colour_type = struct.unpack(">IIBB", found[b"IHDR"][:10])
    if (width, height, depth, colour_type) != (WIDTH, HEIGHT, 8, 3):
        sys.exit(f"{path}: {width}x{height}, depth {depth}, colour type {colour_type}")
    if len(found.get(b"PLTE", b"")) != 256 * 3:
        sys.exit(f"{path}: PLTE of {len(found.get(b'PLTE', b'')) // 3} colours")
    image = Image.open(path)
    image.load()
    if image.mode != "P" or image.size != (WIDTH, HEIGHT):
        sys.exit(f"{path}: PIL reads {image.mode} {image.size}")


def indices(path):
    return Image.open(path).tobytes()


def check_window(shot, grab, x, y, w, h, aspect="4:3"):
    image = Image.open(shot)
    palette = image.getpalette()
    screen = image.tobytes()
    colours = [tuple(palette[3 * i:3 * i + 3]) for i in range(256)]
    # Where the 320x200 picture sits inside the client area: scaled to fit at
    # its aspect (each pixel 1.2 times as tall as wide at 4:3), centred, the
    # rest black bars.
    shape_height = 240 if aspect == "4:3" else HEIGHT
    fit = min(w / WIDTH, h / shape_height)
    scale_x, scale_y = fit, fit * shape_height / HEIGHT
    left = x + (w - WIDTH * scale_x) / 2
    top = y + (h - HEIGHT * scale_y) / 2
    shown = Image.open(grab).convert("RGB").load()
    # The bars beside or above and below the picture are black.
    bars = []
    if top - y >= 2:
        bars += [(x + w // 2, y + int(top - y) // 2), (x + w // 2, y + h - 1 - int(top - y) // 2)]
    if left - x >= 2:
        bars += [(x + int(left - x) // 2, y + h // 2), (x + w - 1 - int(left - x) // 2, y + h // 2)]
    for point in bars:
        if shown[point] != (0, 0, 0):
            sys.exit(f"window: the bar at {point} is {shown[point]}, not black")
    window = [shown[int(left + (px + 0.5) * scale_x), int(top + (py + 0.5) * scale_y)]
              for py in range(HEIGHT) for px in range(WIDTH)]
    # Most of the picture is background colour 0; judge by the rest.
    background = colours[0]
    window_lit = {i for i, colour in enumerate(window) if colour != background}
    screen_lit = [j for j, index in enumerate(screen) if colours[index] != background]
    # Texts drawn over the background (the head-up display) stand still
    # while it scrolls: a pixel matches scrolled or in place.
    best = (0.0, None, 0)
    for shift in range(-8, 48):
        candidates = window_lit | {j - shift for j in screen_lit}
        lit = matched = 0
        for i in candidates:
            j = i + shift
            if not (0 <= i < len(window) and 0 <= j < len(screen)):
                continue
            lit += 1
            matched += window[i] in (colours[screen[j]], colours[screen[i]])
        if lit and matched / lit > best[0]:
            best = (matched / lit, shift, lit)
    score, shift, lit = best
    print(f"window: {score:.3f} of {lit} lit pixels match, background moved {shift} pixels")
    if lit < 200 or score < 0.9:
        sys.exit("window does not show the Screen")


def palette(path):
    colours = Image.open(path).getpalette()
    return [tuple(colours[3 * i:3 * i + 3]) for i in range(256)]


def as_shown(colour):
    """An 8-bit colour after the 6-bit colour table: how a screenshot holds it."""
    return tuple((c >> 2) << 2 | (c >> 2) >> 4 for c in colour)


def same_colours(shot, pcx):
    return palette(shot) == [as_shown(colour) for colour in palette(pcx)]


def check_colours(shot, pcx):
    if not same_colours(shot, pcx):
        sys.exit(f"{shot}: not in the colours of {pcx}")


def check_picture(shot, pcx, first=0, last=HEIGHT - 1):
    shown, wanted = indices(shot), indices(pcx)
    rows = slice(first * WIDTH, (last + 1) * WIDTH)
    if shown[rows] != wanted[rows]:
        at = next(i for i in range(first * WIDTH, (last + 1) * WIDTH) if shown[i] != wanted[i])
        sys.exit(f"{shot}: pixel {at % WIDTH},{at // WIDTH} is {shown[at]}, not {pcx}'s {wanted[at]}")
    check_colours(shot, pcx)


# The flames burn in rows 50..92 with the picture's indices 0..90, a fire ramp.
FLAME_ROWS = range(50, 93)
BRIGHT_FLAMES = range(30, 91)


def check_flames(shot):
    screen, colours = indices(shot), palette(shot)
    bright = [screen[y * WIDTH + x] for y in FLAME_ROWS for x in range(WIDTH)
              if screen[y * WIDTH + x] in BRIGHT_FLAMES]
    if len(bright) < 300:
        sys.exit(f"{shot}: only {len(bright)} bright flame pixels")
    for index in set(bright):
        red, green, blue = colours[index]
        if not (red > blue and red >= green):
            sys.exit(f"{shot}: flame colour {index} is {colours[index]}, not a fire colour")


def check_title(shot, backdrop, title):
    # Both halves in their own places, colour 0 transparent; the title's
    # bottom row is never copied.
    under, over = indices(backdrop), indices(title)
    wanted = bytes(over[i] if over[i] and i < 199 * WIDTH else under[i] for i in range(len(under)))
    if indices(shot) != wanted:
        sys.exit(f"{shot}: not the whole title over its backdrop")
    check_colours(shot, title)


def ink(screen, index, x, y, w, h):
    return sum(screen[row * WIDTH + column] == index
               for row in range(y, y + h) for column in range(x, x + w))


def check_pause(shot, directory):
    screen = indices(shot)
    shown = [n for n in (1, 2, 3)
             if indices(f"{directory}/image{n}.pcx")[:175 * WIDTH] == screen[:175 * WIDTH]
             and same_colours(shot, f"{directory}/image{n}.pcx")]
    if not shown:
        sys.exit(f"{shot}: none of the pause's backdrops")
    # "PAUSE" at (132, 175) and the line below it at (70, 185).
    if ink(screen, 100, 133, 176, 29, 5) < 20 or ink(screen, 100, 71, 186, 161, 5) < 100:
        sys.exit(f"{shot}: the pause's texts are missing")


# The score table: "TABLEAU DES SCORES" at (100, 40), then ranks 1..10 at
# y = 60, 70, ..., 150, each with " : " and a score at x = 80 and "SUR RED "
# and a ship type at x = 230, all in one colour of 39..51.
def check_table(shot):
    screen = indices(shot)
    counts = {c: ink(screen, c, 107, 41, 107, 5) for c in range(39, 52)}
    colour = max(counts, key=counts.get)
    if counts[colour] < 100:
        sys.exit(f"{shot}: no table title ({counts[colour]} pixels of colour {colour})")
    for rank in range(1, 11):
        y = 50 + 10 * rank
        if ink(screen, colour, 93, y + 1, 5, 5) < 2 or ink(screen, colour, 237, y + 1, 47, 5) < 40:
            sys.exit(f"{shot}: rank {rank} is not drawn in colour {colour}")


# Texts are drawn in cells 6 pixels wide: character i of a text at (x, y)
# lights columns x + 6i + 7 .. x + 6i + 11 of rows y + 1 .. y + 5.
def cell(x, y, i):
    return x + 6 * i + 7, y + 1


def glyph(screen, index, x, y):
    return [screen[(y + row) * WIDTH + x + column] == index for row in range(5) for column in range(5)]


# The setup screen: player p's rows at y = 40p, "NOM DU JOUEUR p : " and the
# name from x = 60, "SUR RED " and the ship type 15 rows below.
PLAYER_COLOURS = (40, 50, 60, 30)
LABEL = "NOM DU JOUEUR p : "
NAME_LENGTH = 8


def check_setup(shot):
    screen = indices(shot)
    for player, colour in enumerate(PLAYER_COLOURS, 1):
        x, y = cell(60, 40 * player, 0)
        # 14 characters, "NOM DU JOUEUR", of about 12 pixels each.
        if ink(screen, colour, x, y, 6 * 13, 5) < 100:
            sys.exit(f"{shot}: no \"NOM DU JOUEUR {player}\" in colour {colour}")


def check_player(shot, player, letters, ship_type):
    check_setup(shot)
    screen, colour = indices(shot), PLAYER_COLOURS[player - 1]
    for i in range(NAME_LENGTH):
        x, y = cell(60, 40 * player, len(LABEL) + i)
        if (ink(screen, colour, x, y, 5, 5) > 0) != (i < letters):
            sys.exit(f"{shot}: player {player}'s name is not {letters} letters long")
    if letters == 0:
        return
    # The type's digit, as the digit of "NOM DU JOUEUR t" draws it.
    x, y = cell(60, 40 * player + 15, len("SUR RED "))
    wanted_x, wanted_y = cell(60, 40 * ship_type, LABEL.index("p"))
    if glyph(screen, colour, x, y) != glyph(screen, PLAYER_COLOURS[ship_type - 1], wanted_x, wanted_y):
        sys.exit(f"{shot}: player {player} is not on ship type {ship_type}")


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "format":
        for path in args:
            check_format(path)
    elif command == "differ":
        if indices(args[0]) == indices(args[1]):
            sys.exit(f"{args[0]} and {args[1]} are the same picture")
    elif command == "same":
        if indices(args[0]) != indices(args[1]):
            sys.exit(f"{args[0]} and {args[1]} differ")
    elif command == "ink":
        count = ink(indices(args[0]), *map(int, args[1:6]))
        wanted = args[6]
        if (wanted == "some" and count == 0) or (wanted != "some" and count != int(wanted)):
            index, x, y, w, h = args[1:6]
            sys.exit(f"ink: {count} pixels of colour {index} at {x},{y} {w}x{h}, not {wanted}")
    elif command == "window":
        check_window(args[0], args[1], *map(int, args[2:6]), *args[6:7])
    elif command == "picture":
        check_picture(args[0], args[1], *map(int, args[2:4]))
    elif command == "colours":
        check_colours(args[0], args[1])
    elif command == "flames":
        check_flames(args[0])
    elif command == "title":
        check_title(*args[:3])
    elif command == "pause":
        check_pause(args[0], args[1])
    elif command == "table":
        check_table(args[0])
    elif command == "setup":
        check_setup(args[0])
    elif command == "player":
        check_player(args[0], *map(int, args[1:4]))
    else:
        sys.exit(f"unknown check {command}")


if __name__ == "__main__":
    main()
