#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes a small PDF to find and follow in: PAGES letter pages, page n
showing "Page n" in the middle, one word WORD low on page WORD_PAGE only, on
page 1 a link to page LINK_PAGE ("Go to page") and a web link ("Web link"),
and an outline: "Chapter A" (page 2), "Chapter B" (page 4) opened on its
child "Section B.1" (page 5).

Usage: navigation_pdf.py OUT [PAGES] [WORD] [WORD_PAGE] [LINK_PAGE]
"""
import sys

import small_pdf

out = sys.argv[1]
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 8
word = sys.argv[3] if len(sys.argv) > 3 else "quetzal"
word_page = int(sys.argv[4]) if len(sys.argv) > 4 else pages - 1
link_page = int(sys.argv[5]) if len(sys.argv) > 5 else 3
address = "https://example.org/velomira?find=1"

objects = {}


def put(number, body):
    objects[number] = body


# 1 catalog, 2 page tree, 3 font, 4 outline root, 5-7 outline items,
# 8 web link, 9 internal link, then a page and its content from 10 on.
def page_ref(n):
    return f"{10 + 2 * (n - 1)} 0 R"


put(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageMode /UseOutlines >>")
put(2, "<< /Type /Pages /Kids [" + " ".join(page_ref(n) for n in range(1, pages + 1)) +
    f"] /Count {pages} >>")
put(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
put(4, "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 3 >>")
put(5, f"<< /Title (Chapter A) /Parent 4 0 R /Next 6 0 R /Dest [{page_ref(min(2, pages))} /XYZ 0 792 null] >>")
put(6, f"<< /Title (Chapter B) /Parent 4 0 R /Prev 5 0 R /First 7 0 R /Last 7 0 R /Count 1 "
       f"/Dest [{page_ref(min(4, pages))} /XYZ 0 792 null] >>")
put(7, f"<< /Title (Section B.1) /Parent 6 0 R /Dest [{page_ref(min(5, pages))} /XYZ 0 792 null] >>")
put(8, f"<< /Type /Annot /Subtype /Link /Rect [72 540 300 580] /Border [0 0 0] "
       f"/A << /S /URI /URI ({address}) >> >>")
put(9, f"<< /Type /Annot /Subtype /Link /Rect [72 600 300 640] /Border [0 0 0] "
       f"/Dest [{page_ref(link_page)} /XYZ 0 792 null] >>")
for n in range(1, pages + 1):
    text = f"BT /F1 36 Tf 72 396 Td (Page {n}) Tj ET BT /F1 12 Tf 72 730 Td (Chapter text of page {n}) Tj ET"
    if n == word_page:
        text += f" BT /F1 14 Tf 72 90 Td ({word}) Tj ET"
    if n == 1:
        text += " BT /F1 18 Tf 76 612 Td (Go to page) Tj ET BT /F1 18 Tf 76 552 Td (Web link) Tj ET"
    annots = " /Annots [8 0 R 9 0 R]" if n == 1 else ""
    number = 10 + 2 * (n - 1)
    put(number, f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                f"/Contents {number + 1} 0 R{annots} >>")
    put(number + 1, f"<< /Length {len(text)} >>\nstream\n{text}\nendstream")

small_pdf.write(out, objects)
