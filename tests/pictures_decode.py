# An independent reading of a PCX picture (Pillow): writes its 64000 palette
# indices, then its 768 palette bytes, to the output file.
import sys

from PIL import Image

source, target = sys.argv[1], sys.argv[2]
with Image.open(source) as image:
    if image.mode != "P" or image.size != (320, 200):
        sys.exit(f"{source}: mode {image.mode}, size {image.size}")
    pixels = image.tobytes()
    palette = bytes(image.getpalette()[:768]).ljust(768, b"\0")
with open(target, "wb") as out:
    out.write(pixels + palette)
