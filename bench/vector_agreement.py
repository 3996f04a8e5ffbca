#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""How often the page outputs match pdftoppm on the corpus's vector and text
pages (the pages that the renderer's corpus tests list), by the project's
rule (page_agreement), at 150 dpi:

- mode 0: kestrel's bitmap page;
- mode 11: the same page drawn through the system's libcairo loaded at run
  time (kestrel render --backend cairo);
- EPS: kestrel's EPS of the page read back by
  `gs -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=ppmraw -r150` (unrotated
  pages only: the EPS is written in user space); ghostscript's refusals are
  counted apart.

Usage: bench/vector_agreement.py [CORPUS_DIR] [BUILD_DIR] [--jobs N] [--list]"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

from backends import system_cairo

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
args = [a for a in sys.argv[1:] if not a.startswith("--")]
CORPUS = args[0] if args else os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "../shared/corpus"))
BUILD = args[1] if len(args) > 1 else os.path.join(ROOT, "build")
JOBS = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 3
KESTREL = os.path.join(BUILD, "bin/kestrel")
AGREE = os.path.join(BUILD, "bin/page_agreement")
DPI = "150"
MATCH = 0.98


def listed_pages():
    """(kind, file, page) of the pages listed by the vector and text corpus tests."""
    pages = []
    vector = open(os.path.join(ROOT, "tests/render/RendererCorpusVectorTest.cpp")).read()
    for name, numbers in re.findall(r'\{"((?:render|structure|documents)/[^"]+\.pdf)", \{([\d, ]+)\}\}', vector):
        pages += [("vector", name, int(n)) for n in numbers.split(",")]
    text = open(os.path.join(ROOT, "tests/render/TextPagesPeerTest.cpp")).read()
    for name, n in re.findall(r'\{"((?:render|structure|documents)/[^"]+\.pdf)", (\d+)\}', text):
        pages.append(("text", name, int(n)))
    return pages


def run(cmd, timeout=120):
    try:
        return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return -1


def agreement(ours, peer):
    if not os.path.exists(ours):
        return None
    out = subprocess.run([AGREE, ours, peer], stdout=subprocess.PIPE, text=True).stdout.split()
    return float(out[0]) if out and out[0] != "-" else None


def rotation(path, page):
    out = subprocess.run(["pdfinfo", "-f", str(page), "-l", str(page), path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout
    m = re.search(r"Page\s+\d+ rot:\s+(\d+)", out)
    return int(m.group(1)) if m else 0


def measure(item, cairo):
    kind, name, page = item
    path = os.path.join(CORPUS, name)
    with tempfile.TemporaryDirectory() as work:
        peer = os.path.join(work, "p")
        if run(["pdftoppm", "-r", DPI, "-f", str(page), "-l", str(page), "-singlefile", path, peer]) != 0:
            return item, None
        peer += ".ppm"
        k0, k11, eps, gs = (os.path.join(work, f) for f in ("k0.bmp", "k11.bmp", "k.eps", "g.ppm"))
        base = [KESTREL, "render", path, "--page", str(page)]
        run(base + ["--dpi", DPI, "--out", k0])
        run(base + ["--dpi", DPI, "--out", k11, "--backend", "cairo", "--library", cairo])
        result = {"mode 0": agreement(k0, peer), "mode 11": agreement(k11, peer), "rot": rotation(path, page)}
        if result["rot"] == 0 and run(base + ["--dpi", "72", "--format", "eps", "--out", eps]) == 0:
            rc = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw", "-r150",
                      "-o", gs, eps])
            result["gs ok"] = rc == 0
            result["eps"] = agreement(gs, peer) if rc == 0 else None
        return item, result


def main():
    cairo = system_cairo()
    if not cairo:
        sys.exit("no libcairo.so.2 in the loader's cache")
    pages = [p for p in listed_pages() if os.path.exists(os.path.join(CORPUS, p[1]))]
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        results = list(pool.map(lambda p: measure(p, cairo), pages))
    for kind in ("vector", "text", "all"):
        rows = [r for (k, _, _), r in results if r and (kind == "all" or k == kind)]
        def count(key):
            return sum(1 for r in rows if r.get(key) is not None and r[key] >= MATCH)
        unrotated = [r for r in rows if r["rot"] == 0]
        gs_ok = sum(1 for r in unrotated if r.get("gs ok"))
        eps = sum(1 for r in unrotated if r.get("eps") is not None and r["eps"] >= MATCH)
        print(f"{kind} pages: {len(rows)}; match pdftoppm: mode 0 {count('mode 0')}, mode 11 {count('mode 11')}; "
              f"unrotated {len(unrotated)}: EPS read by gs {gs_ok}, EPS matches {eps}")
    if "--list" in sys.argv:
        for (kind, name, page), r in results:
            print(kind, name, page, r)


if __name__ == "__main__":
    main()
