#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The images that `kestrel images` lists next to `pdfimages -list`, page by page.

For the first page of every corpus file, compares the image and stencil rows
of `pdfimages -list` (soft masks and masks are children there, not images
painted) with the rows of `kestrel images`: their count, and per row in
order the width, height and bits per component. Reports the share of pages
that agree among the pages where pdfimages lists any image, and the pages that
disagree.

Usage: bench/image_lists.py [--corpus DIR] [--kestrel BIN] [--jobs N] [--show N]
"""
import argparse
import concurrent.futures
import os
import sys

from corpus_tools import passwords, run

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def peer_rows(path, password):
    args = ["pdfimages", "-list", "-f", "1", "-l", "1"]
    if password:
        args += ["-upw", password]
    rc, out = run(args + [path])
    if rc != 0:
        return None
    rows = []
    for line in out.splitlines()[2:]:
        cols = line.split()
        if len(cols) >= 8 and cols[2] in ("image", "stencil"):
            rows.append((int(cols[3]), int(cols[4]), int(cols[7])))
    return rows


def our_rows(kestrel, path, password):
    args = [kestrel, "images", path, "--page", "1"] + (["--password", password] if password else [])
    rc, out = run(args)
    if rc != 0:
        return None
    rows = []
    for line in out.splitlines()[1:]:
        cols = line.split()
        if len(cols) >= 7:
            rows.append((int(cols[2]), int(cols[3]), int(cols[6])))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--show", type=int, default=20)
    args = ap.parse_args()
    pw = passwords(args.corpus)
    files = []
    for sub in ("render", "documents", "structure"):
        folder = os.path.join(args.corpus, sub)
        if os.path.isdir(folder):
            files += [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.lower().endswith(".pdf")]

    def check(path):
        p = pw.get(os.path.relpath(path, args.corpus), "-")
        p = "" if p in ("-", "(empty)", "(unknown)") else p
        theirs = peer_rows(path, p)
        if not theirs:
            return None
        ours = our_rows(args.kestrel, path, p)
        return path, theirs, ours

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = [r for r in pool.map(check, files) if r]
    agree = [r for r in results if r[2] == r[1]]
    count_agree = [r for r in results if r[2] is not None and len(r[2]) == len(r[1])]
    print("pages with images (pdfimages): %d" % len(results))
    print("rows agree (count, width, height, bits): %d (%.1f%%)" % (len(agree), 100.0 * len(agree) / max(1, len(results))))
    print("counts agree: %d (%.1f%%)" % (len(count_agree), 100.0 * len(count_agree) / max(1, len(results))))
    for path, theirs, ours in [r for r in results if r[2] != r[1]][: args.show]:
        print("  %s: pdfimages %s, kestrel %s" % (os.path.relpath(path, args.corpus), theirs[:4],
                                                 "failed" if ours is None else ours[:4]))


if __name__ == "__main__":
    sys.exit(main())
