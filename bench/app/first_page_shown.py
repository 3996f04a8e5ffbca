#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""First page shown: the viewer in its Continuous and Single Page layouts
next to mupdf's viewer, on a few corpus files and a long written document,
on one virtual X server.

A viewer is timed from starting its process until the screen reaches the
picture it then keeps: the whole screen is grabbed (XGetImage) over and over,
and once it has stayed the same for QUIET seconds, the time of its last change
is the time the first page was shown. What a viewer draws of further pages
in that first screen (the start of page 2 in Continuous) counts, as the reader
sees it; a page drawn later than QUIET seconds after the blank window would be
missed, so QUIET is long (3 s). Every run starts with settings of its own (the
viewer's hold the layout measured); one run of each viewer before the timed
ones fills the system's caches. RUNS runs (3 by default) of each viewer and
file, interleaved; medians and ratios are printed. Single Page is the viewer's
view before the page layouts, so "continuous/single" is the layouts' cost to
the first page.

mupdf's viewer: mupdf-x11 (Debian's mupdf package, the "mupdf" command), else
mupdf-gl; install with apt-get install -y mupdf.

Usage: bench/app/first_page_shown.py [--runs N] [--corpus DIR] [--velomira PATH]
           [--pages N] [FILE ...]
FILE: documents to open (default: four corpus files of different kinds and a
document of --pages pages, 2,000 by default). Needs xvfb-run (or a DISPLAY);
run by hand, never by ctest.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from viewer_screen import Screen, fresh_home, make_pdf, stop_viewer, under_xvfb, velomira_layout  # noqa: E402
SCREEN_W, SCREEN_H = 1280, 1024
QUIET = 3.0
TIMEOUT = 60.0
CORPUS_FILES = (
    "documents/002-trivial-libre-office-writer__002-trivial-libre-office-writer.pdf",  # text, one page
    "documents/026-latex-multicolumn__multicolumn.pdf",  # LaTeX, Type 1 fonts
    "documents/009-pdflatex-geotopo__GeoTopo-komprimiert.pdf",  # 1.8 MB, object streams
    "render/160F-2019.pdf",  # a form with pictures
)


def shown_after(screen, argv, env):
    """Seconds from starting argv until the screen last changed before QUIET seconds
    without change; None when it never settles or the program ends."""
    deadline = time.perf_counter() + 5
    empty = hashlib.blake2b(b"", digest_size=16).digest()
    blank = None
    while time.perf_counter() < deadline:  # the previous window is gone: the screen is all one colour
        pixels = screen.grab()
        if pixels.count(pixels[:4]) * 4 == len(pixels):
            blank = hashlib.blake2b(pixels, digest_size=16).digest()
            break
        time.sleep(0.05)
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        last, changed = blank or empty, None
        while time.perf_counter() - t0 < TIMEOUT and proc.poll() is None:
            now = hashlib.blake2b(screen.grab(), digest_size=16).digest()
            moment = time.perf_counter() - t0
            if now != last:
                last, changed = now, moment
            elif changed is not None and moment - changed >= QUIET:
                return changed
        return None
    finally:
        stop_viewer(proc)


def mupdf_viewer():
    for name in ("mupdf", "mupdf-x11", "mupdf-gl"):
        if shutil.which(name):
            return [name]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", "/work/shared/corpus"))
    parser.add_argument("--velomira", default=os.path.join(ROOT, "build", "bin", "velomira"))
    parser.add_argument("--pages", type=int, default=2000)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    under_xvfb(SCREEN_W, SCREEN_H)
    if not os.access(args.velomira, os.X_OK):
        sys.exit(f"no viewer at {args.velomira}: build it first")
    work = tempfile.mkdtemp(prefix="first-page-shown-")
    files = args.files
    if not files:
        files = [os.path.join(args.corpus, f) for f in CORPUS_FILES if os.path.exists(os.path.join(args.corpus, f))]
        if len(files) < len(CORPUS_FILES):
            print(f"corpus files missing under {args.corpus}: {len(CORPUS_FILES) - len(files)} left out")
        long_document = os.path.join(work, f"{args.pages}-pages.pdf")
        make_pdf(long_document, args.pages, drawing=True)
        files.append(long_document)
    # (name, argv before the file, settings files)
    viewers = [("continuous", [args.velomira], velomira_layout(1)), ("single", [args.velomira], velomira_layout(0))]
    mupdf = mupdf_viewer()
    if mupdf:
        viewers.append(("mupdf", mupdf, {}))
    else:
        print("mupdf: not installed, left out (apt-get install -y mupdf)")

    screen = Screen()
    for name, argv, settings in viewers:  # warm-up
        shown_after(screen, argv + [files[0]], fresh_home(work, settings))
    times = {(name, f): [] for name, _, _ in viewers for f in files}
    for _ in range(args.runs):
        for f in files:
            for name, argv, settings in viewers:
                seconds = shown_after(screen, argv + [f], fresh_home(work, settings))
                if seconds is None:
                    print(f"{name}, {os.path.basename(f)}: the screen did not settle within {TIMEOUT:.0f} s")
                else:
                    times[(name, f)].append(seconds)
    shutil.rmtree(work, ignore_errors=True)

    names = [name for name, _, _ in viewers]
    print(f"first page shown (ms, median of {args.runs} runs: start until the screen last changed)")
    print(f"  {'file':44s} " + " ".join(f"{n:>10s}" for n in names) + "  continuous/single"
          + ("  continuous/mupdf  single/mupdf" if "mupdf" in names else ""))
    for f in files:
        m = {n: statistics.median(times[(n, f)]) * 1000 if times[(n, f)] else float("nan") for n in names}
        row = f"  {os.path.basename(f)[-44:]:44s} " + " ".join(f"{m[n]:10.0f}" for n in names)
        row += f"  {m['continuous'] / m['single']:17.2f}"
        if "mupdf" in names:
            row += f"  {m['continuous'] / m['mupdf']:16.2f}  {m['single'] / m['mupdf']:12.2f}"
        print(row)


if __name__ == "__main__":
    main()
