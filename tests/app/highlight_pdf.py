#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes a letter page with two words in large type under a yellow
Highlight annotation (no appearance stream: the viewer's engine draws it
multiplied over the page) that reaches well beyond them, and nothing else
on the page.

Usage: highlight_pdf.py OUT
"""
import sys

import small_pdf

content = "BT /F1 48 Tf 90 600 Td (Marked words) Tj ET"
small_pdf.write(sys.argv[1], {
    1: "<< /Type /Catalog /Pages 2 0 R >>",
    2: "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
       "/Contents 5 0 R /Annots [6 0 R] >>",
    4: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    5: f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
    6: "<< /Type /Annot /Subtype /Highlight /Rect [60 360 552 720] "
       "/QuadPoints [60 720 552 720 60 360 552 360] /C [1 1 0] >>",
})
