#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Whole-page vector crops and trims of shaded pages, against mutool, in one
run.

Finds corpus files whose page 1 paints shadings (mutool info -S names their
kinds: axial, radial, function, meshes), then for each page (the median of
--runs each):
- `kestrel crop FILE --page 1 --area <whole page> --format svg` beside
  `mutool convert -F svg` of the page;
- `kestrel crop ... --trim 0 --format pdf` (the ink found, then written as
  PDF) beside `mutool convert -F pdf` of the page;
each with its wall time and peak memory (the process's maximum resident set),
and our time and memory over mutool's. Also how far the SVG crop drawn by
rsvg-convert at 72 dpi is from the PNG crop of the page at 72 dpi: the pixels
that differ by more than 2% and the largest difference (shadings written as
gradients differ from the picture by their anti-aliasing).
It closes with the ratios' medians and largest values over the pages.

Usage: bench/shaded_crops.py [--kestrel BIN] [--corpus DIR] [--runs N] [--most N] [FILE...]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from corpus_tools import passwords

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KINDS = ("Function", "Axial", "Radial", "Free-form", "Lattice", "Coons", "Tensor")


def measured(args, timeout=300):
    """(exit status, wall seconds, peak resident megabytes) of one run."""
    start = time.monotonic()
    try:
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return -1, 0.0, 0.0
    deadline = start + timeout
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG)
        if pid:
            code = os.waitstatus_to_exitcode(status)
            return code, time.monotonic() - start, usage.ru_maxrss / 1024.0
        if time.monotonic() > deadline:
            p.kill()
            p.wait()
            return -1, timeout, 0.0
        time.sleep(0.005)


def median_run(args, runs):
    results = [measured(args) for _ in range(runs)]
    if any(r[0] != 0 for r in results):
        return None
    return statistics.median(r[1] for r in results), statistics.median(r[2] for r in results)


def shading_kinds(path):
    try:
        out = subprocess.run(["mutool", "info", "-S", path, "1"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=60).stdout.decode("utf-8", "replace")
    except (subprocess.TimeoutExpired, OSError):
        return []
    return sorted({k for k in KINDS if re.search(r"\b" + k, out)})


def page_size(kestrel, path):
    out = subprocess.run([kestrel, "info", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         timeout=60).stdout.decode("utf-8", "replace")
    w = re.search(r"Page 1 width: ([0-9.]+)", out)
    h = re.search(r"Page 1 height: ([0-9.]+)", out)
    return (float(w.group(1)), float(h.group(1))) if w and h else None


def pixels_apart(svg, png, work):
    drawn = os.path.join(work, "svg.png")
    if subprocess.run(["rsvg-convert", "-d", "72", "-p", "72", "-b", "white", svg, "-o", drawn],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return None
    counts = []
    for metric in (["-metric", "AE", "-fuzz", "2%"], ["-metric", "PAE"]):
        p = subprocess.run(["compare"] + metric + [png, drawn, "null:"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
        text = p.stderr.decode("utf-8", "replace")
        m = re.search(r"\(([0-9.e-]+)\)", text) if metric[1] == "PAE" else re.match(r"\s*([0-9.e+]+)", text)
        if not m:
            return None
        counts.append(float(m.group(1)))
    return int(counts[0]), counts[1] * 255


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build/bin/kestrel"))
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "../shared/corpus")))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--most", type=int, default=12, help="pages at most")
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    secret = passwords(a.corpus)
    files = a.files
    if not files:
        for folder in ("render", "documents"):
            base = os.path.join(a.corpus, folder)
            if not os.path.isdir(base):
                continue
            for name in sorted(os.listdir(base)):
                path = os.path.join(base, name)
                # Unencrypted files only; mutool and we then read the same.
                if name.endswith(".pdf") and secret.get(os.path.join(folder, name), "-") == "-":
                    with open(path, "rb") as f:
                        data = f.read()
                    # Shadings may also hide in compressed object streams.
                    if b"/ShadingType" in data or b"/ObjStm" in data:
                        files.append(path)
    found = []
    for path in files:
        kinds = shading_kinds(path)
        if kinds:
            found.append((path, kinds))
        if len(found) >= a.most:
            break
    if not found:
        sys.exit("no shaded pages found")
    print("%-44s %-22s %9s %9s %9s %9s %9s %9s %7s %5s" %
          ("page 1 of", "shadings", "svg s", "mutool s", "svg MB", "mutool MB", "trim s", "mutool s", "pixels", "most"))
    ratios = {"svg time": [], "svg memory": [], "trim time": [], "trim memory": []}
    with tempfile.TemporaryDirectory() as work:
        for path, kinds in found:
            size = page_size(a.kestrel, path)
            if not size:
                continue
            area = "0,0,%g,%g" % size
            svg, pdf, png = (os.path.join(work, n) for n in ("crop.svg", "crop.pdf", "crop.png"))
            ours_svg = median_run([a.kestrel, "crop", path, "--page", "1", "--area", area, "--format", "svg",
                                   "--out", svg], a.runs)
            peer_svg = median_run(["mutool", "convert", "-F", "svg", "-o", os.path.join(work, "mu%d.svg"), path, "1"],
                                  a.runs)
            ours_trim = median_run([a.kestrel, "crop", path, "--page", "1", "--area", area, "--trim", "0",
                                    "--format", "pdf", "--out", pdf], a.runs)
            peer_pdf = median_run(["mutool", "convert", "-F", "pdf", "-o", os.path.join(work, "mu.pdf"), path, "1"],
                                  a.runs)
            apart = None
            if ours_svg and subprocess.run([a.kestrel, "crop", path, "--page", "1", "--area", area, "--format", "png",
                                            "--dpi", "72", "--out", png], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL).returncode == 0:
                apart = pixels_apart(svg, png, work)
            fmt = lambda r, i: "%9.2f" % r[i] if r else "%9s" % "-"
            print("%-44s %-22s %s %s %s %s %s %s %7s %5s" % (
                os.path.relpath(path, a.corpus)[:44], ",".join(kinds)[:22], fmt(ours_svg, 0), fmt(peer_svg, 0),
                fmt(ours_svg, 1), fmt(peer_svg, 1), fmt(ours_trim, 0), fmt(peer_pdf, 0),
                apart[0] if apart else "-", "%.0f" % apart[1] if apart else "-"))
            if ours_svg and peer_svg:
                ratios["svg time"].append(ours_svg[0] / max(peer_svg[0], 1e-3))
                ratios["svg memory"].append(ours_svg[1] / max(peer_svg[1], 1e-3))
            if ours_trim and peer_pdf:
                ratios["trim time"].append(ours_trim[0] / max(peer_pdf[0], 1e-3))
                ratios["trim memory"].append(ours_trim[1] / max(peer_pdf[1], 1e-3))
    print()
    for name, values in ratios.items():
        if values:
            print("kestrel/mutool %-12s median %5.2f  largest %6.2f  (%d pages)" %
                  (name, statistics.median(values), max(values), len(values)))


if __name__ == "__main__":
    main()
