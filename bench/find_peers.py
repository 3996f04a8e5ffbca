#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Time to the first match of a word that stands only near the end of a long
book, against reading the whole book's text, in the same run.

A book of about 350 pages is made here (LibreOffice converts a generated text
to PDF in a temporary folder; nothing is kept). One word stands once, a few
pages before the end. The script times `kestrel find BOOK WORD --first-match` (the
search stops at the first page with a match, as the viewer shows it) and
`kestrel text BOOK --pages 1-N` (the plain text of every page), --runs times
each, and reports the medians of wall and processor time and their ratios
(the goal: at most 1.5; processor time is the one a busy machine leaves
alone). For
comparison it also times `pdftotext` and `mutool draw -F txt` over the book.

Usage: bench/find_peers.py [--kestrel BIN] [--runs N] [--pages N] [--keep DIR]
"""
import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORD = "zanzibarquill"
VOCABULARY = ("the of and to in is was that for on with as by at from his her they this which be are "
              "river mountain letter morning window garden silence harbour lantern village journey "
              "quietly slowly remember wander beneath across toward measure ordinary evening").split()


def make_text(words):
    rnd = random.Random(7)
    out = []
    place = int(words * 0.985)
    for i in range(words):
        if i == place:
            out.append(WORD)
        out.append(rnd.choice(VOCABULARY))
        if i % 120 == 119:
            out.append("\n\n")
    return " ".join(out)


def timed(args):
    """(wall seconds, processor seconds of the program, exit status, output)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, p.returncode, p.stdout


def page_count(pdf, kestrel):
    _, _, _, out = timed([kestrel, "pages", pdf])
    return int(out.decode().strip() or 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pages", type=int, default=350)
    parser.add_argument("--keep", help="make the book in this folder and keep it")
    args = parser.parse_args()
    folder = args.keep or tempfile.mkdtemp(prefix="velomira-find-")
    os.makedirs(folder, exist_ok=True)
    try:
        book = os.path.join(folder, "book.pdf")
        if not os.path.exists(book):
            # About 750 words a page in LibreOffice's default text page.
            with open(os.path.join(folder, "book.txt"), "w") as f:
                f.write(make_text(args.pages * 750))
            subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + folder + "/profile",
                            "--convert-to", "pdf", "--outdir", folder, os.path.join(folder, "book.txt")],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
        pages = page_count(book, args.kestrel)
        if pages == 0:
            sys.exit("the book could not be made (is LibreOffice installed?)")
        _, _, _, out = timed([args.kestrel, "find", book, WORD, "--first-match"])
        where = out.decode().split("\t")[0] if out else "none"
        print(f"book: {pages} pages; '{WORD}' found on page {where}")
        runs = {
            "kestrel find --first-match": [args.kestrel, "find", book, WORD, "--first-match"],
            "kestrel text (all pages)": [args.kestrel, "text", book, "--pages", f"1-{pages}"],
            "pdftotext (all pages)": ["pdftotext", book, "-"],
            "mutool draw -F txt (all pages)": ["mutool", "draw", "-q", "-F", "txt", "-o", "-", book],
        }
        walls, cpus = {}, {}
        for name, command in runs.items():
            if shutil.which(command[0]) is None and not os.path.exists(command[0]):
                continue
            results = [timed(command) for _ in range(args.runs)]
            walls[name] = statistics.median(r[0] for r in results)
            cpus[name] = statistics.median(r[1] for r in results)
            print(f"{name:32s} {walls[name]:7.3f} s wall, {cpus[name]:7.3f} s processor (medians of {args.runs})")
        # Processor time does not change with what else the machine runs;
        # wall time does, and is shown beside it.
        find, text = "kestrel find --first-match", "kestrel text (all pages)"
        print(f"first match / whole text: {cpus[find] / cpus[text]:.2f} in processor time, "
              f"{walls[find] / walls[text]:.2f} in wall time (goal: at most 1.5)")
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
