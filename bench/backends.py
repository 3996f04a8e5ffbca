#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The other painter back ends next to the bitmap renderer and the peers, in
one run over the corpus's vector and text pages (the pages the renderer's
corpus tests list):

- agreement with pdftoppm by the project's rule (page_agreement) of the
  bitmap renderer (mode 0) and of the cairo back end with the system's
  libcairo (mode 11): how many pages each matches;
- time and peak memory: mode 11 / mode 0, mode 11 / pdftoppm, and the HTML
  canvas page / pdftocairo -svg (medians of the per-page ratios).

Usage: bench/backends.py [CORPUS_DIR] [BUILD_DIR]"""
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VELOMIRA_CORPUS", os.path.join(HERE, "../../shared/corpus"))
BUILD = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "../build")
KESTREL = os.path.join(BUILD, "bin/kestrel")
AGREE = os.path.join(BUILD, "bin/page_agreement")
DPI = "72"

VECTOR = [("render/IndexedCS_negative_and_high.pdf", [1]), ("render/bug1708041.pdf", [2, 3, 4, 5]),
          ("render/extractPages_null_in_array.pdf", [1]), ("render/firefox_stamp.pdf", [2]),
          ("render/issue12010_reduced.pdf", [1]), ("render/issue14267.pdf", [1]), ("render/issue15150.pdf", [1]),
          ("render/issue15789.pdf", [1]), ("render/issue17554.pdf", [1]), ("render/operator-in-TJ-array.pdf", [1]),
          ("render/outline_goto_action.pdf", [1, 2]), ("render/outlines_for_editor.pdf", [1, 2, 3, 4, 5]),
          ("render/transparent.pdf", [1]), ("structure/bad-data.pdf", [1]), ("structure/issue-449.pdf", [1, 2])]
TEXT = [("documents/015-arabic__habibi-rotated.pdf", [2]),
        ("documents/016-libre-office-link__libre-office-link.pdf", [1]),
        ("documents/002-trivial-libre-office-writer__002-trivial-libre-office-writer.pdf", [1]),
        ("documents/012-libreoffice-form__libreoffice-form.pdf", [1]),
        ("documents/010-pdflatex-forms__pdflatex-forms.pdf", [1]),
        ("documents/026-latex-multicolumn__multicolumn.pdf", [3]),
        ("documents/009-pdflatex-geotopo__GeoTopo-komprimiert.pdf", [5]), ("render/issue6132.pdf", [1]),
        ("render/issue16538.pdf", [1]), ("render/bug1529502.pdf", [1]), ("render/complex_ttf_font.pdf", [1]),
        ("render/ThuluthFeatures.pdf", [1]), ("render/issue14130.pdf", [1]), ("render/opt_demo.pdf", [1])]


def system_cairo():
    out = subprocess.run(["ldconfig", "-p"], stdout=subprocess.PIPE, text=True).stdout
    for line in out.splitlines():
        if "libcairo.so.2 (" in line and "=> " in line:
            return line.split("=> ", 1)[1].strip()
    return ""


def timed(args, work):
    """(seconds, peak kilobytes) of a run, or None when it failed."""
    report = os.path.join(work, "time")
    try:
        p = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", report] + args, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)
    except subprocess.TimeoutExpired:
        return None
    if p.returncode != 0:
        return None
    seconds, kb = open(report).read().split()[-2:]
    return max(float(seconds), 0.005), float(kb)


def main():
    cairo = system_cairo()
    if not cairo:
        sys.exit("no libcairo.so.2 in the loader's cache")
    matches = {"mode 0": 0, "mode 11": 0}
    ratios = {"mode 11 / mode 0": [], "mode 11 / pdftoppm": [], "html / pdftocairo -svg": []}
    pages = 0
    with tempfile.TemporaryDirectory() as work:
        for name, numbers in VECTOR + TEXT:
            path = os.path.join(CORPUS, name)
            if not os.path.exists(path):
                continue
            for n in numbers:
                k0 = os.path.join(work, "k0.bmp")
                k11 = os.path.join(work, "k11.bmp")
                t0 = timed([KESTREL, "render", path, "--page", str(n), "--dpi", DPI, "--out", k0], work)
                t11 = timed([KESTREL, "render", path, "--page", str(n), "--dpi", DPI, "--out", k11,
                             "--backend", "cairo", "--library", cairo], work)
                tp = timed(["pdftoppm", "-r", DPI, "-f", str(n), "-l", str(n), "-singlefile", path,
                            os.path.join(work, "p")], work)
                th = timed([KESTREL, "render", path, "--page", str(n), "--dpi", DPI, "--format", "html",
                            "--out", os.path.join(work, "k.html")], work)
                ts = timed(["pdftocairo", "-svg", "-f", str(n), "-l", str(n), path, os.path.join(work, "p.svg")],
                           work)
                if None in (t0, t11, tp):
                    continue
                pages += 1
                for label, image in (("mode 0", k0), ("mode 11", k11)):
                    out = subprocess.run([AGREE, image, os.path.join(work, "p.ppm")], stdout=subprocess.PIPE,
                                         text=True).stdout.split()
                    if out and out[0] != "-" and float(out[0]) >= 0.98:
                        matches[label] += 1
                ratios["mode 11 / mode 0"].append((t11[0] / t0[0], t11[1] / t0[1]))
                ratios["mode 11 / pdftoppm"].append((t11[0] / tp[0], t11[1] / tp[1]))
                if th and ts:
                    ratios["html / pdftocairo -svg"].append((th[0] / ts[0], th[1] / ts[1]))
    print(f"pages: {pages} (libcairo: {cairo})")
    for label, count in matches.items():
        print(f"match pdftoppm, {label}: {count} of {pages}")
    for label, values in ratios.items():
        if values:
            print(f"median {label}: time {statistics.median(v[0] for v in values):.2f}, "
                  f"peak memory {statistics.median(v[1] for v in values):.2f} ({len(values)} pages)")


if __name__ == "__main__":
    main()
