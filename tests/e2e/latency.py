"""Key-to-window latency, measured from outside the game: a key sent through
XTEST, then one row of the window's own pixels read back from the X server
(XGetImage, not the game's screenshot) until it shows the key's effect.
Prints one latency in milliseconds per line; fails if an effect never shows.

  latency.py craft WINDOW ROW RRGGBB COUNT
      keypad 6 and keypad 4 held in turn: until player 1's craft has moved
      (the leftmost pixel of colour RRGGBB in row ROW of the window)
  latency.py pause WINDOW COUNT
      F2 held into the pause, then released: until the pause picture shows;
      F2 tapped again to go back to the game
  latency.py closing WINDOW
      Escape pressed in the frame loop: until the row shows the closing
      picture, the picture it keeps from then on
"""
import ctypes
import random
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
KEYPAD_6, KEYPAD_4 = 85, 83  # X keycodes: by name they would press Num Lock
TIMEOUT = 2.0
# A picture that stays (the closing picture, a frame held by a key): the row
# stands still this long, at most this late.
STANDING_STILL, STILL_TIMEOUT = 0.5, 10.0

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("latency: cannot open the display")


class Window:
    def __init__(self, window_id):
        self.id = int(window_id, 0)
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height = ctypes.c_uint(), ctypes.c_uint()
        border, depth = ctypes.c_uint(), ctypes.c_uint()
        if not x11.XGetGeometry(display, self.id, ctypes.byref(root), ctypes.byref(x),
                                ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                                ctypes.byref(border), ctypes.byref(depth)):
            sys.exit("latency: no such window")
        self.width, self.height = width.value, height.value

    def rows(self, top, count):
        """Rows of 0x..RRGGBB pixels, as the X server has them."""
        image = x11.XGetImage(display, self.id, 0, top, self.width, count, ALL_PLANES, Z_PIXMAP)
        if not image:
            sys.exit("latency: cannot read the window's pixels")
        line = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, line * count)
        x11.XFree(image.contents.data)
        x11.XFree(image)
        return [data[r * line:r * line + 4 * self.width] for r in range(count)]

    def row(self, y):
        return self.rows(y, 1)[0]


def keycode(name):
    return x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))


def key(code, down):
    """Sends the key; returns the moment it left for the server."""
    xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)
    x11.XFlush(display)
    return time.perf_counter()


def wait_until(window, y, changed, since):
    """Polls row y until changed(row) holds; the milliseconds since `since`."""
    while True:
        row = window.row(y)
        now = time.perf_counter()
        if changed(row):
            return (now - since) * 1000
        if now - since > TIMEOUT:
            sys.exit(f"latency: nothing changed in row {y} within {TIMEOUT} s")


def wait_still(window, y, seconds):
    """Polls row y until it has not changed for `seconds`; returns it."""
    start = changed = time.perf_counter()
    last = window.row(y)
    while True:
        row = window.row(y)
        now = time.perf_counter()
        if row != last:
            changed, last = now, row
        elif now - changed >= seconds:
            return row
        if now - start > STILL_TIMEOUT:
            sys.exit(f"latency: row {y} never stood still within {STILL_TIMEOUT} s")


def leftmost(row, colour):
    pixels = memoryview(row).cast("I")
    for x, pixel in enumerate(pixels):
        if pixel & 0xFFFFFF == colour:
            return x
    return None


def measure_craft(window, y, colour, count):
    for i in range(count):
        start = leftmost(window.row(y), colour)
        if start is None:
            sys.exit(f"latency: no craft in row {y}")
        code = KEYPAD_6 if i % 2 == 0 else KEYPAD_4
        sent = key(code, True)
        print(f"{wait_until(window, y, lambda row: leftmost(row, colour) != start, sent):.1f}",
              flush=True)
        time.sleep(0.03)
        key(code, False)
        # At a random moment of the frame: a fixed pause after a change of
        # the window would meet every frame at the same phase.
        time.sleep(random.uniform(0.1, 0.2))


def measure_pause(window, count):
    f2 = keycode("F2")
    y = window.height // 2
    for _ in range(count):
        key(f2, True)
        # Held until the frame loop has seen F2 and holds the last frame,
        # however long a loaded machine takes: the row stands still.
        frozen = wait_still(window, y, 0.2)
        time.sleep(random.uniform(0, 0.1))
        sent = key(f2, False)
        print(f"{wait_until(window, y, lambda row: row != frozen, sent):.1f}", flush=True)
        time.sleep(0.2)
        key(f2, True)
        time.sleep(0.1)
        key(f2, False)
        time.sleep(0.3)


def measure_closing(window):
    escape = keycode("Escape")
    y = window.height // 2
    time.sleep(random.uniform(0, 0.1))
    last = window.row(y)
    sent = key(escape, True)
    # Held until the row has changed and then stood still for a while: the
    # closing picture, which stays. On a loaded machine that may take a
    # while; the latency is the time of the last change.
    changed = None
    while True:
        row = window.row(y)
        now = time.perf_counter()
        if row != last:
            changed, last = now, row
        elif changed is not None and now - changed > STANDING_STILL:
            break
        if now - sent > STILL_TIMEOUT:
            sys.exit(f"latency: no picture stood still in row {y} within {STILL_TIMEOUT} s")
    key(escape, False)
    print(f"{(changed - sent) * 1000:.1f}", flush=True)


def main():
    mode, window = sys.argv[1], Window(sys.argv[2])
    if mode == "craft":
        measure_craft(window, int(sys.argv[3]), int(sys.argv[4], 16), int(sys.argv[5]))
    elif mode == "pause":
        measure_pause(window, int(sys.argv[3]))
    elif mode == "closing":
        measure_closing(window)
    else:
        sys.exit(f"latency: unknown mode {mode}")


if __name__ == "__main__":
    main()
