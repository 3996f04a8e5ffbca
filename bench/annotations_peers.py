#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Annotations drawn by kestrel, pdftoppm and mutool draw in the same run.

Two pages written here: one with 1,000 widget annotations (check boxes and
text fields with appearance streams, in states), and one with 100 stamps
without appearance streams (each program draws its own stamp pictures). Each
is rendered at 150 dpi by the three programs, --runs times each, and the
script reports the median wall time and the peak memory (maximum resident
set) of each program, and kestrel's ratios to both peers.

Usage: bench/annotations_peers.py [--kestrel BIN] [--runs N]
"""
import argparse
import os

from forms_peers import ROOT, assemble, stream, time_pages

STAMPS = ["Approved", "Experimental", "NotApproved", "AsIs", "Expired", "NotForPublicRelease",
          "Confidential", "Final", "Sold", "Departmental", "ForComment", "TopSecret", "Draft",
          "ForPublicRelease"]


def annotated_page(annots, extras):
    """Page 3 with the annotations (objects from 6 on, listed in annots) over a little content."""
    refs = " ".join(f"{6 + i} 0 R" for i in range(len(annots)))
    objs = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources 5 0 R "
            f"/Annots [{refs}] >>",
            stream("", "0.9 g 20 20 572 752 re f"),
            "<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"]
    return assemble(objs + annots + extras)


def widgets(count=1000):
    annots = []
    first_ap = 6 + count
    for i in range(count):
        x, y = 25 + (i % 25) * 23, 30 + (i // 25) * 18.5
        if i % 2:
            state = "/On" if i % 4 == 1 else "/Off"
            annots.append(f"<< /Type /Annot /Subtype /Widget /FT /Btn /T (c{i}) /Rect [{x} {y} {x + 14} {y + 14}] "
                          f"/AS {state} /AP << /N << /On {first_ap} 0 R /Off {first_ap + 1} 0 R >> >> >>")
        else:
            annots.append(f"<< /Type /Annot /Subtype /Widget /FT /Tx /T (t{i}) /Rect [{x} {y} {x + 20} {y + 14}] "
                          f"/AP << /N {first_ap + 2} 0 R >> >>")
    box = "1 1 1 rg 0 0 14 14 re f 0 0 0.5 RG 1 w 0.5 0.5 13 13 re S"
    extras = [stream("/Type /XObject /Subtype /Form /BBox [0 0 14 14]",
                     box + " 0 0.4 0 RG 2 w 3 7 m 6 3 l 11 11 l S"),
              stream("/Type /XObject /Subtype /Form /BBox [0 0 14 14]", box),
              stream("/Type /XObject /Subtype /Form /BBox [0 0 20 14] /Resources 5 0 R",
                     "0.95 0.95 1 rg 0 0 20 14 re f 0 0 0.5 RG 0.5 0.5 19 13 re S "
                     "BT /Helv 8 Tf 0 g 2 4 Td (ab1) Tj ET")]
    return annotated_page(annots, extras)


def stamps(count=100):
    annots = []
    for i in range(count):
        x, y = 30 + (i % 5) * 112, 30 + (i // 5) * 37
        annots.append(f"<< /Type /Annot /Subtype /Stamp /Name /{STAMPS[i % len(STAMPS)]} "
                      f"/Rect [{x} {y} {x + 105} {y + 30}] >>")
    return annotated_page(annots, [])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    time_pages((("1000 widgets", widgets()), ("100 stamps", stamps())), args.kestrel, args.runs,
               "annotations-peers-")


if __name__ == "__main__":
    main()
