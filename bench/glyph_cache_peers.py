#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The glyph cache on whole pages, drawn by kestrel, pdftoppm and mutool draw
in one run: 10,000 glyphs of one font, and a page of text in 50 fonts (the
standard fonts under 50 resource names, each its own font object, at a few
sizes). Prints the seconds, the peak memory and the ratios kestrel/pdftoppm
and kestrel/mutool, as bench/shading_peers.py does.

Usage: bench/glyph_cache_peers.py [--kestrel BIN] [--repeat N] [--dpi D]
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shading_peers import compare, pdf, peer_arguments, peer_commands  # noqa: E402

STANDARD = [b"Helvetica", b"Helvetica-Bold", b"Helvetica-Oblique", b"Times-Roman", b"Times-Bold",
            b"Times-Italic", b"Courier", b"Courier-Bold", b"Courier-Oblique", b"Helvetica-BoldOblique",
            b"Times-BoldItalic", b"Courier-BoldOblique"]
WORDS = b"Pack my box with five dozen liquor jugs; the quick brown fox jumps over the lazy dog 0123456789. "


def one_font_page(glyphs=10000):
    """100 lines of 100 glyphs in Helvetica at 7 points."""
    lines = []
    for n in range(glyphs // 100):
        text = (WORDS * 3)[n % 50:n % 50 + 100].replace(b"(", b"").replace(b")", b"")
        lines.append(b"1 0 0 1 20 %.2f Tm (%s) Tj" % (780 - n * 7.7, text))
    content = b"BT /F0 7 Tf " + b" ".join(lines) + b" ET"
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    return pdf(content, b"<< /Font << /F0 5 0 R >> >>", [font])


def fifty_fonts_page(fonts=50):
    """Two lines in each of 50 fonts, at sizes 6 to 10 points."""
    lines, names, objs = [], [], []
    for k in range(fonts):
        objs.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>"
                    % STANDARD[k % len(STANDARD)])
        names.append(b"/F%d %d 0 R" % (k, 5 + k))
        size = 6 + k % 5
        for j in range(2):
            y = 780 - (2 * k + j) * 7.6
            lines.append(b"/F%d %d Tf 1 0 0 1 20 %.2f Tm (%s) Tj" % (k, size, y, WORDS[:90]))
    content = b"BT " + b" ".join(lines) + b" ET"
    return pdf(content, b"<< /Font << " + b" ".join(names) + b" >> >>", objs)


def main():
    args = peer_arguments()
    work = tempfile.mkdtemp(prefix="glyph-cache-peers-")
    try:
        pages = {"10000 glyphs in one font": one_font_page(), "text in 50 fonts": fifty_fonts_page()}
        dpi = str(args.dpi)
        for name, data in pages.items():
            path = os.path.join(work, name.replace(" ", "_") + ".pdf")
            with open(path, "wb") as f:
                f.write(data)
            compare(name, peer_commands(args.kestrel, path, dpi, work), args.repeat)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
