#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Trimming a crop area to its ink, against Ghostscript's bounding box device,
in the same run, on the first page of a few corpus documents.

For each page the script times (medians of --runs, processor and wall time):
- `kestrel crop FILE --page 1 --area <whole page> --trim 0 --format png --dpi 1`:
  the page's ink box found at 72 dpi and refined in strips to a quarter point,
  then the area written as a picture of a few pixels (small beside the trim;
  a text crop of a page without text would read it from the picture);
- a crop of the trimmed area without --trim, whose time is taken off the one
  above to give the trim's own share;
- `gs -sDEVICE=bbox -r1440` (the resolution the tests compare at) and at its
  default 4000 dpi: the same box, from one run of the page.
It reports each page's times, the trimmed box beside Ghostscript's, and the
ratios kestrel crop --trim / gs bbox (the whole runs) over the pages.

Usage: bench/trim_peers.py [--kestrel BIN] [--corpus DIR] [--runs N] [FILE...]
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = [
    "documents/002-trivial-libre-office-writer__002-trivial-libre-office-writer.pdf",
    "documents/003-pdflatex-image__pdflatex-image.pdf",
    "documents/009-pdflatex-geotopo__GeoTopo-komprimiert.pdf",
    "documents/012-libreoffice-form__libreoffice-form.pdf",
    "documents/026-latex-multicolumn__multicolumn.pdf",
    "render/blendmode.pdf",
    "render/calgray.pdf",
    "render/inks_basic.pdf",
]


def timed(args):
    """(wall seconds, processor seconds of the program, exit status, stdout, stderr)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")


def medians(command, runs):
    results = [timed(command) for _ in range(runs)]
    return (statistics.median(r[0] for r in results), statistics.median(r[1] for r in results), results[0])


def page_size(kestrel, pdf):
    out = timed([kestrel, "info", pdf])[3]
    w = re.search(r"Page 1 width: ([\d.]+)", out)
    h = re.search(r"Page 1 height: ([\d.]+)", out)
    return (float(w.group(1)), float(h.group(1))) if w and h else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    parser.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "../shared/corpus")))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    files = args.files or [os.path.join(args.corpus, p) for p in PAGES]
    totals = {"trim": [0.0, 0.0], "crop": [0.0, 0.0], "gs1440": [0.0, 0.0], "gs4000": [0.0, 0.0]}
    print(f"{'page':44s} {'crop --trim':>12s} {'crop':>8s} {'trim':>8s} {'gs 1440':>8s} {'gs 4000':>8s}"
          "   (processor seconds, medians)")
    for pdf in files:
        size = page_size(args.kestrel, pdf)
        if not size:
            print(f"{os.path.basename(pdf)[:44]:44s} not readable")
            continue
        area = f"0,0,{size[0]},{size[1]}"
        crop = [args.kestrel, "crop", pdf, "--page", "1", "--area", area, "--format", "png", "--dpi", "1",
                "--out", "/dev/null"]
        gs = ["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", "-dFirstPage=1", "-dLastPage=1"]
        # The crop without --trim is of the trimmed area: the same picture is
        # written, and the difference is the trim's.
        trimmed = timed(crop + ["--trim", "0"])[3].strip() or area
        runs = {
            "trim": crop + ["--trim", "0"],
            "crop": [args.kestrel, "crop", pdf, "--page", "1", "--area", trimmed, "--format", "png", "--dpi",
                     "1", "--out", "/dev/null"],
            "gs1440": gs + ["-r1440", pdf],
            "gs4000": gs + [pdf],
        }
        got = {name: medians(command, args.runs) for name, command in runs.items()}
        for name, (wall, cpu, _) in got.items():
            totals[name][0] += wall
            totals[name][1] += cpu
        trim_share = max(got["trim"][1] - got["crop"][1], 0.0)
        print(f"{os.path.basename(pdf)[:44]:44s} {got['trim'][1]:12.3f} {got['crop'][1]:8.3f} {trim_share:8.3f} "
              f"{got['gs1440'][1]:8.3f} {got['gs4000'][1]:8.3f}")
        box = re.search(r"HiResBoundingBox: (\S+) (\S+) (\S+) (\S+)", got["gs1440"][2][4])
        ours = got["trim"][2][3].strip()
        if box and ours:
            x, y, w, h = map(float, ours.split(","))
            x0, y0, x1, y1 = map(float, box.groups())
            theirs = (x0, size[1] - y1, x1, size[1] - y0)
            worst = max(abs(a - b) for a, b in zip((x, y, x + w, y + h), theirs))
            print(f"    ours {x:.2f},{y:.2f},{x + w:.2f},{y + h:.2f}  gs {theirs[0]:.2f},{theirs[1]:.2f},"
                  f"{theirs[2]:.2f},{theirs[3]:.2f}  farthest edge {worst:.2f} pt")
    if totals["gs1440"][1] > 0:
        print()
        for label, index in (("processor", 1), ("wall", 0)):
            print(f"{label} time over the pages: kestrel crop --trim {totals['trim'][index]:.3f} s, "
                  f"trim alone {max(totals['trim'][index] - totals['crop'][index], 0):.3f} s, "
                  f"gs bbox 1440 dpi {totals['gs1440'][index]:.3f} s, 4000 dpi {totals['gs4000'][index]:.3f} s; "
                  f"ratios crop --trim / gs: {totals['trim'][index] / totals['gs1440'][index]:.2f} (1440), "
                  f"{totals['trim'][index] / totals['gs4000'][index]:.2f} (4000); trim alone / gs 1440: "
                  f"{max(totals['trim'][index] - totals['crop'][index], 0) / totals['gs1440'][index]:.2f}")


if __name__ == "__main__":
    sys.exit(main())
