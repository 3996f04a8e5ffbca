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
import struct
import sys
import tempfile
import time
import zlib

from corpus_tools import passwords, run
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


def picture_pdf(pgm, out):
    """A one-page PDF holding only the grey picture (binary PGM) at 300 dpi."""
    data = open(pgm, "rb").read()
    parts = data.split(None, 4)
    w, h, samples = int(parts[1]), int(parts[2]), parts[4]
    pw, ph = w * 72 / 300, h * 72 / 300
    image = zlib.compress(samples[: w * h])
    content = b"q %.3f 0 0 %.3f 0 0 cm /Im Do Q" % (pw, ph)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.3f %.3f] /Resources << /XObject << /Im 5 0 R >> >> "
        b"/Contents 4 0 R >>" % (pw, ph),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 "
        b"/Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, len(image)) + image + b"\nendstream",
    ]
    body, offsets = b"%PDF-1.4\n", []
    for n, o in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % n + o + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    body += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(out, "wb").write(body)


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
