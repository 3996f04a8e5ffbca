#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Text pages of the corpus drawn by kestrel next to pdftoppm and mutool draw.

Picks the pages (every page, up to --pages-per-file, of documents/, and the
first page of each file of render/ that holds text in the font kinds we care
about), renders each at 150 dpi with `kestrel render`, `pdftoppm` and
`mutool draw`, compares them by the project's tolerance rule
(build/bin/page_agreement) and reports the share of pages that match pdftoppm,
the share that match either peer, the share by font kind, and the worst pages.

Usage: bench/text_pages.py [--corpus DIR] [--kestrel BIN] [--jobs N]
                           [--pages-per-file N] [--keep DIR] [--list FILE]
                           [--save-list FILE] [--worst N]
--keep DIR keeps the three images of the worst pages there; --save-list writes
the chosen pages (file, page, kinds) so that --list can replay the same set.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import sys
import tempfile

from corpus_tools import run

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MATCH = 0.98


def font_kinds(path, page):
    """The font kinds pdffonts lists for the page, as short words."""
    rc, out = run(["pdffonts", "-f", str(page), "-l", str(page), path], 20)
    if rc != 0:
        return None
    kinds = set()
    for line in out.splitlines()[2:]:
        m = re.match(r"^(.*?)\s+(Type 1C|Type 1|Type 3|TrueType \(CID\)|TrueType|CID Type 0C|CID Type 0|"
                     r"CID TrueType|CID Type 0C \(OT\)|Type 1C \(OT\))\s+(\S+)\s+(yes|no)\s+(yes|no)", line)
        if not m:
            continue
        name, kind, emb = m.group(1).strip(), m.group(2), m.group(4) == "yes"
        base = name.split("+", 1)[-1]
        if "Dingbats" in base:
            kinds.add("dingbats")
        if kind == "Type 3":
            kinds.add("type3")
        elif kind.startswith("CID"):
            kinds.add("cid-embedded" if emb else "cid-substituted")
        elif not emb:
            kinds.add("standard14" if re.match(r"^(Helvetica|Times|Courier|Symbol|ZapfDingbats|Arial)", base)
                      else "substituted")
        elif kind.startswith("TrueType"):
            kinds.add("truetype")
        elif kind.startswith("Type 1C"):
            kinds.add("cff")
        else:
            kinds.add("type1")
    return kinds


def text_chars(path, page):
    rc, out = run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"], 20)
    return len(re.sub(r"\s", "", out)) if rc == 0 else 0


def page_count(path):
    rc, out = run(["pdfinfo", path], 20)
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if rc == 0 and m else 0


def choose(corpus, per_file):
    """(path, page) pairs: pages of documents/, and text-heavy first pages of render/."""
    pages = []
    for sub, first_only in (("documents", False), ("render", True)):
        folder = os.path.join(corpus, sub)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if not name.lower().endswith(".pdf"):
                continue
            path = os.path.join(folder, name)
            n = min(page_count(path), 1 if first_only else per_file)
            for page in range(1, n + 1):
                pages.append((path, page, first_only))

    def probe(item):
        path, page, needs_text = item
        kinds = font_kinds(path, page)
        if not kinds:
            return None
        if needs_text and (text_chars(path, page) < 200 or kinds <= {"type3"}):
            return None
        return path, page, sorted(kinds)

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        return [r for r in pool.map(probe, pages) if r]


def compare(item, kestrel, agreement, work):
    path, page, kinds = item
    key = re.sub(r"[^A-Za-z0-9]+", "_", os.path.relpath(path, os.path.dirname(os.path.dirname(path)))) + f"_p{page}"
    ours, pop, mu = (os.path.join(work, key + s) for s in (".k.bmp", ".p", ".m.ppm"))
    rk, _ = run([kestrel, "render", path, "--page", str(page), "--dpi", "150", "--out", ours, "--format", "bmp"])
    run(["pdftoppm", "-r", "150", "-f", str(page), "-l", str(page), "-singlefile", path, pop])
    run(["mutool", "draw", "-q", "-r", "150", "-o", mu, path, str(page)])
    pop += ".ppm"
    shares = [None, None]
    if rk == 0 and os.path.exists(ours):
        rc, out = run([agreement, ours, pop, mu])
        if rc == 0:
            shares = [None if s == "-" else float(s) for s in out.split()]
    return {"path": path, "page": page, "kinds": kinds, "kestrel_ok": rk == 0, "pdftoppm": shares[0],
            "mutool": shares[1], "images": (ours, pop, mu), "key": key}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--agreement", default=os.path.join(ROOT, "build", "bin", "page_agreement"))
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--pages-per-file", type=int, default=10)
    ap.add_argument("--keep")
    ap.add_argument("--list")
    ap.add_argument("--save-list")
    ap.add_argument("--worst", type=int, default=10)
    args = ap.parse_args()
    for tool in ("pdftoppm", "mutool", "pdffonts", "pdftotext"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: install poppler-utils and mupdf-tools (scripts/setup.sh)")

    if args.list:
        items = []
        for line in open(args.list):
            if line.strip() and not line.startswith("#"):
                rel, page, kinds = line.rstrip("\n").split("\t")
                items.append((os.path.join(args.corpus, rel), int(page), kinds.split(",")))
    else:
        items = choose(args.corpus, args.pages_per_file)
    if args.save_list:
        with open(args.save_list, "w") as f:
            for path, page, kinds in items:
                f.write(f"{os.path.relpath(path, args.corpus)}\t{page}\t{','.join(kinds)}\n")

    work = tempfile.mkdtemp(prefix="text-pages-")
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(lambda it: compare(it, args.kestrel, args.agreement, work), items))
        report(rows, args)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def best(row):
    return max([s for s in (row["pdftoppm"], row["mutool"]) if s is not None], default=0.0)


def report(rows, args):
    n = len(rows)
    if not n:
        print("no pages")
        return
    pop = sum(1 for r in rows if (r["pdftoppm"] or 0) >= MATCH)
    either = sum(1 for r in rows if best(r) >= MATCH)
    failed = sum(1 for r in rows if not r["kestrel_ok"])
    print(f"pages: {n} (kestrel failed on {failed})")
    print(f"match pdftoppm: {pop} ({100.0 * pop / n:.1f}%); match either peer: {either} ({100.0 * either / n:.1f}%)")
    kinds = sorted({k for r in rows for k in r["kinds"]})
    for k in kinds:
        sub = [r for r in rows if k in r["kinds"]]
        m = sum(1 for r in sub if best(r) >= MATCH)
        print(f"  {k:16s} {m:4d} / {len(sub):4d} ({100.0 * m / len(sub):.1f}%)")
    worst = sorted(rows, key=best)[: args.worst]
    print(f"worst {len(worst)}:")
    for r in worst:
        p = "-" if r["pdftoppm"] is None else f"{r['pdftoppm']:.3f}"
        m = "-" if r["mutool"] is None else f"{r['mutool']:.3f}"
        print(f"  {os.path.relpath(r['path'], args.corpus)} page {r['page']}: pdftoppm {p}, mutool {m} "
              f"[{','.join(r['kinds'])}]")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        for r in worst:
            for src in r["images"]:
                if os.path.exists(src):
                    shutil.copy(src, os.path.join(args.keep, os.path.basename(src)))
    matched = [r for r in rows if (r["pdftoppm"] or 0) >= MATCH]
    if os.environ.get("TEXT_PAGES_MATCHED"):
        with open(os.environ["TEXT_PAGES_MATCHED"], "w") as f:
            for r in matched:
                f.write(f"{os.path.relpath(r['path'], args.corpus)}\t{r['page']}\t{r['pdftoppm']:.4f}\t"
                        f"{','.join(r['kinds'])}\n")


if __name__ == "__main__":
    main()
