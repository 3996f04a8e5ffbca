#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A page of 3,000 glyphs of a bitmap Type 3 font (1-bit image masks inline,
as TeX's bitmap fonts write them) drawn by kestrel, pdftoppm and mutool draw
in one run; the seconds, the peak memory and the ratios kestrel/pdftoppm and
kestrel/mutool, as bench/shading_peers.py reports them.

Usage: bench/type3_peers.py [--kestrel BIN] [--repeat N] [--dpi D]
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shading_peers import compare, pdf, peer_arguments, peer_commands, stream  # noqa: E402


def bitmap_font_page(glyphs=3000, kinds=26):
    """60 lines of 50 glyphs; each of the kinds glyphs is a 16 x 16 mask."""
    procs, names = [], []
    for k in range(kinds):
        rows = bytes(((0xFF >> (k % 8)) if (r + k) % 3 else 0x81) for r in range(32))
        procs.append(stream(b"", b"600 0 0 0 600 600 d1 q 600 0 0 600 0 0 cm BI /W 16 /H 16 /IM true /BPC 1 ID "
                            + rows + b" EI Q"))
        names.append(b"/g%d %d 0 R" % (k, 6 + k))
    font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 600] /FontMatrix [0.001 0 0 0.001 0 0] "
            b"/CharProcs << " + b" ".join(names) + b" >> /Encoding << /Differences [97 " +
            b" ".join(b"/g%d" % k for k in range(kinds)) + b"] >> /FirstChar 97 /LastChar %d /Widths [" % (96 + kinds) +
            b" ".join(b"600" for _ in range(kinds)) + b"] /Resources << >> >>")
    lines, per_line = [], 50
    for n in range(glyphs // per_line):
        text = bytes(97 + (n + i) % kinds for i in range(per_line))
        lines.append(b"1 0 0 1 20 %d Tm (%s) Tj" % (770 - n * 12.5, text))
    content = b"BT /T 11 Tf " + b" ".join(lines) + b" ET"
    return pdf(content, b"<< /Font << /T 5 0 R >> >>", [font] + procs)


def main():
    args = peer_arguments()
    work = tempfile.mkdtemp(prefix="type3-peers-")
    try:
        path = os.path.join(work, "type3.pdf")
        with open(path, "wb") as f:
            f.write(bitmap_font_page())
        dpi = str(args.dpi)
        programs = peer_commands(args.kestrel, path, dpi, work)
        compare("3000 bitmap Type 3 glyphs", programs, args.repeat)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
