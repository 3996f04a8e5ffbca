#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Build-time maker of the fourteen standard stamp drawings.

Each drawing is PDF content of one fixed form, in a box of about 120 x 32
units from the origin:

    1.00000 0.00000 0.00000 1.00000 0.0000 0.0000 cm
    0.80 0.80 0.80 rg            grey shadow, half a unit right and down:
    ... f*                         the frame ring (two rounded rectangles)
    ... f*                         the word
    r g b rg                     the same in the stamp's colour
    ... f*
    ... f*

Lines end in CR LF; only rg, m, l, c, h and f* follow the cm line. The
word's outlines come from Liberation Sans Bold (Debian package
fonts-liberation2): its quadratic TrueType contours are written as cubic
curves. Two-line stamps fill each line on its own.

The result is a C++ source defining kStampDrawings: for every stamp name the
zlib-compressed content as upper-case hexadecimal text.

make_stamps.py FONT.ttf OUT.cpp
Needs python3-fonttools.
"""
import sys
import zlib

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

GREEN = (0.25, 0.95, 0.00)
BLUE = (0.00, 0.50, 1.00)
RED = (1.00, 0.00, 0.00)

# Name, the lines of its word, colour; in the order of the engine's table.
STAMPS = [
    ("Approved", ["APPROVED"], GREEN),
    ("Experimental", ["EXPERIMENTAL"], BLUE),
    ("NotApproved", ["NOT APPROVED"], RED),
    ("AsIs", ["AS IS"], RED),
    ("Expired", ["EXPIRED"], RED),
    ("NotForPublicRelease", ["NOT FOR", "PUBLIC RELEASE"], RED),
    ("Confidential", ["CONFIDENTIAL"], RED),
    ("Final", ["FINAL"], RED),
    ("Sold", ["SOLD"], BLUE),
    ("Departmental", ["DEPARTMENTAL"], BLUE),
    ("ForComment", ["FOR COMMENT"], GREEN),
    ("TopSecret", ["TOP SECRET"], RED),
    ("Draft", ["DRAFT"], RED),
    ("ForPublicRelease", ["FOR PUBLIC", "RELEASE"], GREEN),
]

# The frame: outer ring from (X0, Y0) to (X1, Y1) before the shadow's shift.
X0, Y0, X1, Y1 = 0.6, 1.3, 119.3, 31.8
RING = 2.2          # width of the ring
RADIUS = 6.0        # outer corner radius
SHADOW = (0.5, -0.5)
KAPPA = 0.5522847498  # a quarter circle as one cubic
# Room for the word inside the ring.
TEXT_MARGIN_X, TEXT_MARGIN_Y = 6.0, 5.0
LINE_GAP = 0.25     # between two lines, as a share of the cap height


def num(v):
    s = "%.4f" % v
    return "0.0000" if s == "-0.0000" else s


class ContentPen(BasePen):
    """Writes a glyph's contours as m, l, c, h under a scale and offset."""

    def __init__(self, glyph_set, out, scale, dx, dy):
        super().__init__(glyph_set)
        self.out, self.scale, self.dx, self.dy = out, scale, dx, dy

    def _pt(self, p):
        return "%s %s" % (num(p[0] * self.scale + self.dx), num(p[1] * self.scale + self.dy))

    def _moveTo(self, p):
        self.out.append(self._pt(p) + " m")

    def _lineTo(self, p):
        self.out.append(self._pt(p) + " l")

    def _curveToOne(self, p1, p2, p3):
        self.out.append("%s %s %s c" % (self._pt(p1), self._pt(p2), self._pt(p3)))

    def _closePath(self):
        self.out.append("h")

    def _endPath(self):
        self.out.append("h")


def rounded_rect(out, x0, y0, x1, y1, r):
    k = r * KAPPA
    p = lambda x, y: "%s %s" % (num(x), num(y))
    out.append(p(x0 + r, y0) + " m")
    out.append(p(x1 - r, y0) + " l")
    out.append("%s %s %s c" % (p(x1 - r + k, y0), p(x1, y0 + r - k), p(x1, y0 + r)))
    out.append(p(x1, y1 - r) + " l")
    out.append("%s %s %s c" % (p(x1, y1 - r + k), p(x1 - r + k, y1), p(x1 - r, y1)))
    out.append(p(x0 + r, y1) + " l")
    out.append("%s %s %s c" % (p(x0 + r - k, y1), p(x0, y1 - r + k), p(x0, y1 - r)))
    out.append(p(x0, y0 + r) + " l")
    out.append("%s %s %s c" % (p(x0, y0 + r - k), p(x0 + r - k, y0), p(x0 + r, y0)))
    out.append("h")


class Font:
    def __init__(self, path):
        self.font = TTFont(path)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.hmtx = self.font["hmtx"]
        self.upem = self.font["head"].unitsPerEm
        self.cap = self.font["OS/2"].sCapHeight

    def names(self, text):
        out = []
        for ch in text:
            name = self.cmap.get(ord(ch))
            if name is None:
                raise SystemExit("make_stamps.py: the font lacks %r" % ch)
            out.append(name)
        return out

    def ink(self, text):
        """Left and right ink edges of the text set from 0, in font units."""
        from fontTools.pens.boundsPen import BoundsPen
        x, left, right = 0, None, None
        for name in self.names(text):
            pen = BoundsPen(self.glyphs)
            self.glyphs[name].draw(pen)
            if pen.bounds:
                l, _, r, _ = pen.bounds
                left = x + l if left is None else min(left, x + l)
                right = x + r if right is None else max(right, x + r)
            x += self.hmtx[name][0]
        return left, right

    def draw(self, out, text, scale, dx, dy):
        x = 0
        for name in self.names(text):
            self.glyphs[name].draw(ContentPen(self.glyphs, out, scale, dx + x * scale, dy))
            x += self.hmtx[name][0]


def word_fills(font, lines, shift):
    """The word's fills (one list of path lines per text line), centred in the ring."""
    inner_w = (X1 - X0) - 2 * TEXT_MARGIN_X
    inner_h = (Y1 - Y0) - 2 * TEXT_MARGIN_Y
    n = len(lines)
    # One scale for all lines: the cap height fits the height, the widest
    # line the width.
    scale = inner_h / (font.cap * (n + (n - 1) * LINE_GAP))
    for line in lines:
        left, right = font.ink(line)
        scale = min(scale, inner_w / (right - left))
    block = font.cap * scale * (n + (n - 1) * LINE_GAP)
    top = (Y0 + Y1) / 2 + block / 2
    fills = []
    for i, line in enumerate(lines):
        left, right = font.ink(line)
        base = top - font.cap * scale * (i + 1) - i * LINE_GAP * font.cap * scale
        dx = (X0 + X1) / 2 - (left + right) / 2 * scale + shift[0]
        out = []
        font.draw(out, line, scale, dx, base + shift[1])
        fills.append(out)
    return fills


def drawing(font, lines, colour):
    out = ["1.00000 0.00000 0.00000 1.00000 0.0000 0.0000 cm"]
    for shift, rgb in ((SHADOW, (0.80, 0.80, 0.80)), ((0.0, 0.0), colour)):
        out.append("%.2f %.2f %.2f rg" % rgb)
        sx, sy = shift
        rounded_rect(out, X0 + sx, Y0 + sy, X1 + sx, Y1 + sy, RADIUS)
        rounded_rect(out, X0 + RING + sx, Y0 + RING + sy, X1 - RING + sx, Y1 - RING + sy, RADIUS - RING)
        out.append("f*")
        for fill in word_fills(font, lines, shift):
            out.extend(fill)
            out.append("f*")
    return "\r\n".join(out) + "\r\n"


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: make_stamps.py FONT.ttf OUT.cpp")
    font = Font(sys.argv[1])
    src = [
        "// Generated by resources/generator/make_stamps.py; do not edit.",
        '#include "resources/VelomiraStamps.h"',
        "",
        "const TStampDrawing kStampDrawings[] = {",
    ]
    for name, lines, colour in STAMPS:
        content = drawing(font, lines, colour).encode("ascii")
        hexed = zlib.compress(content, 9).hex().upper()
        src.append('  {"%s",' % name)
        for i in range(0, len(hexed), 96):
            src.append('   "%s"' % hexed[i:i + 96])
        src.append("  },")
    src.append("};")
    src.append("const int kStampDrawingCount = %d;" % len(STAMPS))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(src) + "\n")


if __name__ == "__main__":
    main()
