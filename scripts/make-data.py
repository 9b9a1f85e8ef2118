#!/usr/bin/env python3
"""Makes the run-time data files in data/ (both are kept in the repository, so
a checkout runs without this script):

  data/fixed_font.tga   printable ASCII (32-126) of the X11 misc-fixed 8x13
                        bitmap font, in the layout that Allegro's bitmap-font
                        loader reads
  data/sprite.tga       a small picture on a magenta background, for the
                        sprite example

Source and licence of the font: /usr/share/fonts/X11/misc/8x13.pcf.gz from
Debian's xfonts-base (upstream font-misc-misc), which is public domain
("Public domain font.  Share and enjoy."). The script reads the font's
COPYRIGHT property and refuses any other font.

Usage, from the repository root:  python3 scripts/make-data.py
"""
import gzip
import os
import struct
import sys

FONT_SOURCE = "/usr/share/fonts/X11/misc/8x13.pcf.gz"
FIRST_CHAR, LAST_CHAR = 32, 126
GLYPHS_PER_ROW = 16

# RGBA. The loader takes the colour at (0, 0) as the separator between glyphs;
# glyph pixels are opaque white so that the drawing colour tints them.
SEPARATOR = (255, 255, 0, 255)
INK = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)
MAGENTA = (255, 0, 255, 255)

# PCF table types and format bits.
PCF_PROPERTIES, PCF_ACCELERATORS, PCF_METRICS, PCF_BITMAPS = 1, 2, 4, 8
PCF_BDF_ENCODINGS, PCF_BDF_ACCELERATORS = 32, 256
PCF_BYTE_MSB, PCF_BIT_MSB, PCF_COMPRESSED_METRICS = 4, 8, 0x100


class Table:
    """One table of a PCF file: its format decides the byte order of its ints."""

    def __init__(self, data, offset):
        self.data = data
        self.pos = offset
        self.format = struct.unpack_from("<I", data, offset)[0]
        self.pos += 4
        self.order = ">" if self.format & PCF_BYTE_MSB else "<"

    def read(self, kind):
        value = struct.unpack_from(self.order + kind, self.data, self.pos)[0]
        self.pos += struct.calcsize(kind)
        return value

    def skip_to_four(self):
        self.pos = (self.pos + 3) & ~3


def read_tables(data):
    if data[:4] != b"\x01fcp":
        sys.exit("not a PCF font")
    count = struct.unpack_from("<I", data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[kind] = offset
    return tables


def read_properties(data, offset):
    t = Table(data, offset)
    raw = []
    for _ in range(t.read("i")):
        raw.append((t.read("i"), t.read("b"), t.read("i")))
    t.skip_to_four()
    size = t.read("i")
    strings = data[t.pos : t.pos + size]

    def string_at(at):
        return strings[at : strings.index(b"\0", at)].decode("latin-1")

    return {string_at(name): string_at(value) if is_string else value
            for name, is_string, value in raw}


def read_metrics(data, offset):
    """Per glyph: (left bearing, right bearing, ascent, descent)."""
    t = Table(data, offset)
    metrics = []
    if t.format & PCF_COMPRESSED_METRICS:
        for _ in range(t.read("h")):
            lsb, rsb, _w, asc, desc = (t.read("B") - 0x80 for _ in range(5))
            metrics.append((lsb, rsb, asc, desc))
    else:
        for _ in range(t.read("i")):
            lsb, rsb, _w, asc, desc, _attr = (t.read("h") for _ in range(6))
            metrics.append((lsb, rsb, asc, desc))
    return metrics


def read_bitmaps(data, offset):
    """Per glyph: its bytes with rows padded as the format says, most significant bit first."""
    t = Table(data, offset)
    count = t.read("i")
    offsets = [t.read("i") for _ in range(count)]
    sizes = [t.read("i") for _ in range(4)]
    pad_index = t.format & 3
    blob = bytearray(data[t.pos : t.pos + sizes[pad_index]])
    if not t.format & PCF_BIT_MSB:
        blob = bytearray(int(f"{b:08b}"[::-1], 2) for b in blob)
    unit = 1 << ((t.format >> 4) & 3)
    if unit > 1 and bool(t.format & PCF_BYTE_MSB) != bool(t.format & PCF_BIT_MSB):
        for i in range(0, len(blob), unit):
            blob[i : i + unit] = blob[i : i + unit][::-1]
    return offsets, 1 << pad_index, bytes(blob)


def read_encoding(data, offset):
    t = Table(data, offset)
    first, last, first_row, last_row, _default = (t.read("h") for _ in range(5))
    indices = [t.read("H") for _ in range((last - first + 1) * (last_row - first_row + 1))]

    def glyph_of(code):
        if first_row != 0 or not first <= code <= last:
            return None
        index = indices[code - first]
        return None if index == 0xFFFF else index

    return glyph_of


def read_accelerators(data, offset):
    """The font's ascent and descent, the height of every cell."""
    t = Table(data, offset)
    t.pos += 8  # eight one-byte flags
    return t.read("i"), t.read("i")


def load_font(path):
    data = gzip.open(path).read()
    tables = read_tables(data)
    properties = read_properties(data, tables[PCF_PROPERTIES])
    if not properties.get("COPYRIGHT", "").startswith("Public domain font."):
        sys.exit(f"{path}: not a public-domain font; pick another size")
    ascent, descent = read_accelerators(
        data, tables.get(PCF_BDF_ACCELERATORS, tables.get(PCF_ACCELERATORS)))
    return {
        "ascent": ascent,
        "descent": descent,
        "width": properties["AVERAGE_WIDTH"] // 10,  # tenths of a pixel; a fixed-width font
        "metrics": read_metrics(data, tables[PCF_METRICS]),
        "bitmaps": read_bitmaps(data, tables[PCF_BITMAPS]),
        "glyph_of": read_encoding(data, tables[PCF_BDF_ENCODINGS]),
    }


def glyph_cell(font, code):
    """The glyph of a character as rows of booleans, in a cell of the font's size."""
    width, ascent = font["width"], font["ascent"]
    cell = [[False] * width for _ in range(ascent + font["descent"])]
    index = font["glyph_of"](code)
    if index is None:
        return cell
    lsb, rsb, glyph_ascent, glyph_descent = font["metrics"][index]
    offsets, pad, blob = font["bitmaps"]
    row_bytes = ((rsb - lsb + 7) // 8 + pad - 1) // pad * pad
    for row in range(glyph_ascent + glyph_descent):
        y = ascent - glyph_ascent + row
        for col in range(rsb - lsb):
            byte = blob[offsets[index] + row * row_bytes + col // 8]
            x = lsb + col
            if byte & (0x80 >> (col % 8)) and 0 <= y < len(cell) and 0 <= x < width:
                cell[y][x] = True
    return cell


def font_sheet(font):
    """Glyphs left to right, top to bottom, each framed by one separator pixel."""
    codes = list(range(FIRST_CHAR, LAST_CHAR + 1))
    rows = (len(codes) + GLYPHS_PER_ROW - 1) // GLYPHS_PER_ROW
    cw, ch = font["width"], font["ascent"] + font["descent"]
    sheet_w, sheet_h = 1 + GLYPHS_PER_ROW * (cw + 1), 1 + rows * (ch + 1)
    pixels = [[SEPARATOR] * sheet_w for _ in range(sheet_h)]
    for i, code in enumerate(codes):
        left = 1 + (i % GLYPHS_PER_ROW) * (cw + 1)
        top = 1 + (i // GLYPHS_PER_ROW) * (ch + 1)
        for y, line in enumerate(glyph_cell(font, code)):
            for x, lit in enumerate(line):
                pixels[top + y][left + x] = INK if lit else CLEAR
    # The unused end of the last row stays separator, which the loader skips.
    return pixels


def sprite():
    """A 64 x 48 tank: green body, grey wheels, a barrel, on magenta."""
    w, h, scale = 32, 24, 2
    pixels = [[MAGENTA] * w for _ in range(h)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                pixels[y][x] = colour

    fill(14, 4, 30, 7, (200, 200, 200, 255))   # barrel
    fill(8, 6, 18, 12, (0, 160, 0, 255))        # turret
    fill(2, 11, 30, 18, (0, 200, 0, 255))       # hull
    for cx in (6, 12, 18, 24):                  # wheels
        fill(cx - 2, 17, cx + 2, 22, (100, 100, 100, 255))
    return [[p for p in line for _ in range(scale)] for line in pixels for _ in range(scale)]


def write_tga(path, pixels):
    """Uncompressed 32-bit true-colour TGA, rows stored top first."""
    height, width = len(pixels), len(pixels[0])
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for line in pixels:
        for r, g, b, a in line:
            body += bytes((b, g, r, a))
    with open(path, "wb") as out:
        out.write(header + body)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    data_dir = os.path.join(root, "data")
    os.makedirs(data_dir, exist_ok=True)
    write_tga(os.path.join(data_dir, "fixed_font.tga"), font_sheet(load_font(FONT_SOURCE)))
    write_tga(os.path.join(data_dir, "sprite.tga"), sprite())


if __name__ == "__main__":
    main()
