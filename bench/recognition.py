#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Text read from pictures: page 1 of corpus files that have text, drawn by
pdftoppm at 300 dpi in grey and stored as a PDF holding only that picture,
then read back by

- kestrel text SCAN --page 1 --recognise (the engine's recognition);
- tesseract's own command line on the same picture (tesseract PNG -);

each scored by the bag-of-words F1 of its text against pdftotext's text of the
original page (a page is read when F1 >= 0.85), with the time per page. Both
run on one thread (OMP_THREAD_LIMIT=1), the engine's default.

Usage: bench/recognition.py [CORPUS_DIR] [BUILD_DIR] [--jobs N] [--limit N] [--times]"""
import concurrent.futures
import os
import sys
import tempfile
import time

from corpus_tools import passwords, picture_pdf, run
from text_peers import f1, words

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
flags = {"--jobs": 2, "--limit": 60}
args = []
i = 1
while i < len(sys.argv):
    if sys.argv[i] in flags:
        flags[sys.argv[i]] = int(sys.argv[i + 1])
        i += 2
    else:
        if not sys.argv[i].startswith("--"):
            args.append(sys.argv[i])
        i += 1
CORPUS = args[0] if args else os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "../shared/corpus"))
BUILD = args[1] if len(args) > 1 else os.path.join(ROOT, "build")
KESTREL = os.path.join(BUILD, "bin/kestrel")
GOOD = 0.85
MIN_WORDS = 20
os.environ["OMP_THREAD_LIMIT"] = "1"


def timed(cmd):
    start = time.monotonic()
    code, out = run(cmd, timeout=600)
    return (out if code == 0 else ""), time.monotonic() - start


def truth_of(rel):
    """pdftotext's text of page 1 when the file is not encrypted and has enough words."""
    if PASSWORDS.get(rel, "-") != "-":
        return None
    _, truth = run(["pdftotext", "-f", "1", "-l", "1", os.path.join(CORPUS, rel), "-"])
    return truth if sum(words(truth).values()) >= MIN_WORDS else None


def one(rel, truth):
    pdf = os.path.join(CORPUS, rel)
    with tempfile.TemporaryDirectory() as tmp:
        base = os.path.join(tmp, "page")
        if run(["pdftoppm", "-r", "300", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, base])[0] != 0:
            return None
        scan = os.path.join(tmp, "scan.pdf")
        picture_pdf(base + ".pgm", scan)
        png = base + ".png"
        run(["convert", base + ".pgm", png])
        ours, ours_time = timed([KESTREL, "text", scan, "--page", "1", "--recognise"])
        theirs, their_time = timed(["tesseract", png, "-"])
    return rel, f1(ours, truth), ours_time, f1(theirs, truth), their_time


PASSWORDS = passwords(CORPUS)


def main():
    files = sorted(p for p in PASSWORDS if p.endswith(".pdf"))
    # The first pages with text are chosen before any is read, so that the
    # limit bounds the run.
    chosen = []
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for rel, truth in zip(files, pool.map(truth_of, files)):
            if truth is not None and len(chosen) < flags["--limit"]:
                chosen.append((rel, truth))
    results = []
    with concurrent.futures.ThreadPoolExecutor(flags["--jobs"]) as pool:
        for r in pool.map(lambda c: one(*c), chosen):
            if r:
                results.append(r)
    n = len(results)
    ours = sum(1 for r in results if r[1] >= GOOD)
    theirs = sum(1 for r in results if r[3] >= GOOD)
    print("pages with text drawn as pictures: %d" % n)
    print("kestrel text --recognise: F1 >= %.2f on %d pages (mean F1 %.3f), %.2f s a page" %
          (GOOD, ours, sum(r[1] for r in results) / max(n, 1), sum(r[2] for r in results) / max(n, 1)))
    print("tesseract command line:  F1 >= %.2f on %d pages (mean F1 %.3f), %.2f s a page" %
          (GOOD, theirs, sum(r[3] for r in results) / max(n, 1), sum(r[4] for r in results) / max(n, 1)))
    for r in results:
        if r[1] < GOOD or r[3] < GOOD or "--times" in sys.argv:
            print("  %-60s ours %.2f %6.1f s  tesseract %.2f %6.1f s" % (r[0], r[1], r[2], r[3], r[4]))


if __name__ == "__main__":
    main()
