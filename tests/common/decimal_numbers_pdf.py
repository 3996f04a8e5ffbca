# SPDX-License-Identifier: Apache-2.0
"""Writes a one-page PDF whose drawing depends on decimal numbers that the
engine reads itself rather than through its PDF parser: a CFF font program
with a FontMatrix of 1/2048 (CFF reals), a Type 3 font whose glyphs are
drawn at fractional places, and pictures (JPEG and uncompressed) with
fractional /Decode arrays. Read with a decimal comma, any of them draws
otherwise.

Usage: decimal_numbers_pdf.py OUT.pdf   (needs fontTools; ImageMagick's
convert for the JPEG picture, which is left out without it)
"""
import shutil
import subprocess
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen


def cff_program():
    """A CFF font of two glyphs, A (a box) and B (a triangle), in a 2048 em."""
    order = [".notdef", "A", "B"]
    builder = FontBuilder(2048, isTTF=False)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({0x41: "A", 0x42: "B"})
    shapes = {
        ".notdef": [],
        "A": [(100, 0), (1300, 0), (1300, 1400), (100, 1400)],
        "B": [(100, 0), (1500, 0), (800, 1400)],
    }
    charstrings = {}
    for name, points in shapes.items():
        pen = T2CharStringPen(1600, None)
        if points:
            pen.moveTo(points[0])
            for p in points[1:]:
                pen.lineTo(p)
            pen.closePath()
        charstrings[name] = pen.getCharString()
    builder.setupCFF("DecimalTest", {"FullName": "DecimalTest"}, charstrings, {})
    cff = builder.font["CFF "]
    return cff.compile(builder.font)


def jpeg_picture():
    """An 8x8 grey gradient as a JPEG, or None without ImageMagick."""
    convert = shutil.which("convert")
    if not convert:
        return None
    done = subprocess.run([convert, "-size", "8x8", "gradient:white-black", "-colorspace", "Gray",
                           "-depth", "8", "-quality", "95", "jpg:-"], capture_output=True)
    return done.stdout if done.returncode == 0 and done.stdout else None


def stream(head, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    return b"<< " + head.encode() + b" /Length " + str(len(data)).encode() + b" >>\nstream\n" + data + b"\nendstream"


def main():
    out = sys.argv[1]
    program = cff_program()
    jpeg = jpeg_picture()
    glyph_a = "1000 0 0 0 750.5 750.5 d1 0.5 0.5 m 700.25 0.5 l 350.75 700.5 l h f"
    content = (
        "BT /F1 40 Tf 20 130 Td (ABBA) Tj ET\n"
        "BT /F3 30 Tf 20 80 Td (aaa) Tj ET\n"
        "q 60 0 0 40 160 20 cm /Raw Do Q\n"
        + ("q 60 0 0 40 230 20 cm /Jpeg Do Q\n" if jpeg else "")
    )
    xobjects = "/Raw 9 0 R" + (" /Jpeg 10 0 R" if jpeg else "")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R /F3 7 0 R >> /XObject << " + xobjects + " >> >> >>").encode(),
        stream("", content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /DecimalTest /FirstChar 65 /LastChar 66 "
        b"/Widths [781.25 781.25] /FontDescriptor 6 0 R >>",
        b"<< /Type /FontDescriptor /FontName /DecimalTest /Flags 32 /FontBBox [0 0 1500 1400] "
        b"/ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile3 8 0 R >>",
        b"<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 750.5 750.5] "
        b"/CharProcs << /a 11 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
        b"/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>",
        stream("/Subtype /Type1C", program),
        stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8 /Decode [0.25 0.75]", bytes([0, 64, 128, 255, 255, 128, 64, 0])),
    ]
    objects.append(stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8 /Filter /DCTDecode /Decode [0.9 0.1]", jpeg) if jpeg else b"null")
    objects.append(stream("", glyph_a))

    data = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(data))
        data += str(number).encode() + b" 0 obj\n" + body + b"\nendobj\n"
    xref = len(data)
    data += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    for offset in offsets:
        data += ("%010d 00000 n \n" % offset).encode()
    data += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)).encode()
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
