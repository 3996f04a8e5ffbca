#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Build-time maker of the built-in dingbats font.

Reads the dingbats face of the URW base 35 fonts (Debian package
fonts-urw-base35, an OpenType font with cubic CFF outlines), converts its
outlines to quadratic TrueType contours and writes a TrueType font that the
engine's TrueType rasteriser can key the way fonts without a program are
keyed:

- post names: the dingbat glyph names "a1" .. "a206" and "space";
- a Windows Unicode (3,1) cmap that answers, for every code 32..254 of the
  ZapfDingbats encoding, in this order of precedence:
    the Unicode value of the dingbat (U+2701 ..., private use for the
      parentheses at codes 128..141), for "U+", "uni" and "aN" keys;
    the Unicode value of the StandardEncoding glyph name at that code (a font
      without an /Encoding is keyed by those names);
    U+00XX for the code XX itself.
  A value is given to the first code that claims it.

make_dingbats_font.py SOURCE.otf OUT.ttf
Needs python3-fonttools.
"""
import sys

from fontTools.agl import AGL2UV
from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

# The two ligatures of StandardEncoding that fontTools' list lacks.
LIGATURES = {"fi": 0xFB01, "fl": 0xFB02}

# Dingbat glyph names "aN" and the Unicode values they stand for: ranges of N
# and the value of the first name of the range. The rasteriser's own name
# table leaves out a159; its glyph answers U+2793 here all the same.
DINGBAT_RANGES = [
    (1, 2, 0x2701), (3, 3, 0x2704), (4, 4, 0x260E), (5, 5, 0x2706), (6, 10, 0x271D),
    (11, 11, 0x261B), (12, 12, 0x261E), (13, 16, 0x270C), (17, 28, 0x2711), (29, 34, 0x2722),
    (35, 35, 0x2605), (36, 70, 0x2729), (71, 71, 0x25CF), (72, 72, 0x274D), (73, 73, 0x25A0),
    (74, 74, 0x274F), (75, 75, 0x2751), (76, 76, 0x25B2), (77, 77, 0x25BC), (78, 78, 0x25C6),
    (79, 79, 0x2756), (81, 81, 0x25D7), (82, 84, 0x2758), (85, 85, 0xF8DE), (86, 88, 0xF8E0),
    (89, 90, 0xF8D7), (91, 92, 0xF8DB), (93, 94, 0xF8D9), (95, 96, 0xF8E3), (97, 100, 0x275B),
    (101, 104, 0x2761), (105, 105, 0x2710), (106, 108, 0x2765), (109, 109, 0x2660),
    (110, 111, 0x2665), (112, 112, 0x2663), (117, 117, 0x2709), (118, 118, 0x2708),
    (119, 119, 0x2707), (120, 129, 0x2460), (130, 159, 0x2776), (160, 160, 0x2794),
    (161, 161, 0x2192), (162, 162, 0x27A3), (163, 164, 0x2194), (165, 165, 0x2799),
    (166, 173, 0x279B), (174, 179, 0x27A4), (180, 180, 0x27AB), (181, 181, 0x27AD),
    (182, 182, 0x27AF), (183, 184, 0x27B2), (185, 185, 0x27B5), (186, 186, 0x27B8),
    (187, 191, 0x27BA), (192, 192, 0x279A), (193, 193, 0x27AA), (194, 194, 0x27B6),
    (195, 195, 0x27B9), (196, 196, 0x2798), (197, 197, 0x27B4), (198, 198, 0x27B7),
    (199, 199, 0x27AC), (200, 200, 0x27AE), (201, 201, 0x27B1), (202, 202, 0x2703),
    (203, 203, 0x2750), (204, 204, 0x2752), (205, 205, 0xF8DD), (206, 206, 0xF8DF),
]


def dingbat_unicode(name):
    if name == "space":
        return 0x20
    if len(name) < 2 or name[0] != "a" or not name[1:].isdigit():
        return None
    n = int(name[1:])
    for first, last, value in DINGBAT_RANGES:
        if first <= n <= last:
            return value + n - first
    return None


def fail(message):
    sys.stderr.write("make_dingbats_font: " + message + "\n")
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        fail("usage: make_dingbats_font.py SOURCE.otf OUT.ttf")
    font = TTFont(sys.argv[1])
    if "CFF " not in font:
        fail(sys.argv[1] + " has no CFF outlines")
    order = font.getGlyphOrder()
    glyphs = font.getGlyphSet()

    # Which glyph each code of the font's own encoding shows.
    by_code = {}
    for table in font["cmap"].tables:
        for code, name in table.cmap.items():
            if 32 <= (code & 0xFF) <= 254 and (code & 0xFF00) in (0, 0xF000):
                by_code.setdefault(code & 0xFF, name)
    if len(by_code) < 190:
        fail(sys.argv[1] + " does not look like a dingbats font (%d codes)" % len(by_code))

    # Cubic to quadratic outlines, reversed to TrueType's clockwise direction.
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        glyphs[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    del font["CFF "]
    for extra in ("VORG", "DSIG", "PCLT"):
        if extra in font:
            del font[extra]
    font.sfntVersion = "\x00\x01\x00\x00"
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    font["head"].glyphDataFormat = 0
    font["head"].indexToLocFormat = 0
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order

    mapping = {}
    for code in sorted(by_code):
        u = dingbat_unicode(by_code[code])
        if u is not None:
            mapping.setdefault(u, by_code[code])
    for code in sorted(by_code):
        name = StandardEncoding[code]
        u = AGL2UV.get(name, LIGATURES.get(name))
        if name != ".notdef" and u is not None:
            mapping.setdefault(u, by_code[code])
    for code in sorted(by_code):
        mapping.setdefault(code, by_code[code])
    unicode_cmap = cmap_format_4(4)
    unicode_cmap.platformID, unicode_cmap.platEncID, unicode_cmap.language = 3, 1, 0
    unicode_cmap.cmap = mapping
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [unicode_cmap]
    font["cmap"] = cmap
    font["OS/2"].usFirstCharIndex = min(mapping)
    font["OS/2"].usLastCharIndex = min(max(mapping), 0xFFFF)

    # The build must give the same bytes every time.
    font.recalcTimestamp = False
    font.save(sys.argv[2], reorderTables=True)


if __name__ == "__main__":
    main()
