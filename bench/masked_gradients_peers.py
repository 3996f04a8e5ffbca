#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Many-stop axial shadings under luminosity soft masks, in nested forms, drawn
by kestrel, pdftoppm and mutool draw in one run.

The page is of the kind product datasheets made by illustration programs give:
39 axial shadings, each with a sampled function of 4,096 colours (extended at
both ends, so 4,098 stops), each inside a luminosity soft mask whose group box
is +-32,768 points, two forms deep; a third of them painted with sh, the rest
as pattern colours that fill eight strips each. Reports the median seconds, the peak memory
and the ratios kestrel/pdftoppm and kestrel/mutool, as shading_peers.py does.

Usage: bench/masked_gradients_peers.py [--kestrel BIN] [--repeat N] [--dpi D]
       bench/masked_gradients_peers.py --write FILE   (writes the page only)
"""
import os
import shutil
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shading_peers import compare, pdf, peer_arguments, peer_commands, stream  # noqa: E402

SHADINGS = 39
SAMPLES = 4096


def masked_gradients_page(shadings=SHADINGS, samples=SAMPLES):
    """The page's bytes: object 5 and 6 are the two forms; then per shading its
    function, the soft mask's group and the graphics state that names it."""
    content = bytearray()
    shading_dict = bytearray()
    states = bytearray()
    patterns = bytearray()
    per_shading = []
    first = 7
    for k in range(shadings):
        fn, group, gs = first + 3 * k, first + 3 * k + 1, first + 3 * k + 2
        # A sampled RGB ramp with a ripple, so that no stop can be merged away.
        data = bytearray()
        for i in range(samples):
            t = i / (samples - 1)
            ripple = (i * 37 + k * 11) % 9
            data += bytes((int(255 * t) ^ ripple, int(255 * (1 - t)) ^ ripple, (k * 6 + i // 16) % 256))
        per_shading.append(stream(b"/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [%d] "
                                  b"/BitsPerSample 8 /Filter /FlateDecode" % samples, zlib.compress(bytes(data))))
        # The mask: white over the group's whole box, a grey band across it.
        per_shading.append(stream(b"/Type /XObject /Subtype /Form /BBox [-32768 -32768 32768 32768] "
                                  b"/Group << /S /Transparency /CS /DeviceGray >> /Resources << >>",
                                  b"1 g -32768 -32768 65536 65536 re f 0.4 g 0 %d 612 6 re f" % (20 + k * 19)))
        per_shading.append(b"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %d 0 R >> >>" % group)
        row, col = divmod(k, 3)
        x, y = 20 + col * 195, 20 + row * 58
        shading = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [%d %d %d %d] "
                   b"/Extend [true true] /Function %d 0 R >>" % (x + 20, y, x + 160, y + 40, fn))
        states += b"/GS%d %d 0 R " % (k, gs)
        if k % 3 == 0:
            # Painted whole, clipped to its box.
            shading_dict += b"/Sh%d %s " % (k, shading)
            content += b"q /GS%d gs %d %d 180 52 re W n /Sh%d sh Q\n" % (k, x, y, k)
        else:
            # A pattern colour that fills the box in eight strips.
            patterns += b"/P%d << /PatternType 2 /Shading %s >> " % (k, shading)
            content += b"q /GS%d gs /Pattern cs /P%d scn" % (k, k)
            for strip in range(8):
                content += b" %d %d 180 6.5 re f" % (x, y + strip * 6.5)
            content += b" Q\n"
    outer = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                   b"/Resources << /XObject << /Inner 6 0 R >> >>", b"q /Inner Do Q")
    inner = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Shading << " +
                   bytes(shading_dict) + b">> /Pattern << " + bytes(patterns) + b">> /ExtGState << " +
                   bytes(states) + b">> >>", bytes(content))
    return pdf(b"q 1 0 0 1 0 0 cm /Outer Do Q", b"<< /XObject << /Outer 5 0 R >> >>", [outer, inner] + per_shading)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--write":
        with open(sys.argv[2], "wb") as f:
            f.write(masked_gradients_page())
        return
    args = peer_arguments()
    work = tempfile.mkdtemp(prefix="masked-gradients-")
    try:
        path = os.path.join(work, "masked_gradients.pdf")
        with open(path, "wb") as f:
            f.write(masked_gradients_page())
        compare(f"{SHADINGS} masked {SAMPLES}-stop shadings at {args.dpi} dpi",
                peer_commands(args.kestrel, path, str(args.dpi), work), args.repeat)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
