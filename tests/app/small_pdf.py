# SPDX-License-Identifier: Apache-2.0
"""Writes the small PDF files of the viewer's end-to-end tests: numbered
objects put together with a correct cross-reference table."""


def write(out, objects):
    """Writes OBJECTS (object number -> body text, numbered from 1, the
    first the catalog) to the file OUT."""
    data = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(data)
        data += f"{number} 0 obj\n{objects[number]}\nendobj\n".encode("latin-1")
    size = max(objects) + 1
    xref = len(data)
    data += f"xref\n0 {size}\n0000000000 65535 f \n".encode()
    for number in range(1, size):
        data += f"{offsets[number]:010d} 00000 n \n".encode()
    data += f"trailer\n<< /Size {size} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(out, "wb") as f:
        f.write(data)
