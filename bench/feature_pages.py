#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Corpus pages that use a feature, drawn by kestrel next to pdftoppm and mutool.

Reads each corpus file through `qpdf --qdf` and picks the pages whose
resources (or annotations) reach objects of a feature: form XObjects, optional
content, annotations, stamps, and whatever FEATURES lists. Each picked page is rendered at 150 dpi
with `kestrel render`, `pdftoppm` and `mutool draw`, compared by the project's
tolerance rule (build/bin/page_agreement), and the script reports per feature
how many files and pages use it, and how many pages match pdftoppm and either
peer. Run it with the kestrel of two builds (--kestrel) for before and after;
--no-annotations draws kestrel's pages without annotations and form fields
(the "before" of annotation drawing).

Usage: bench/feature_pages.py [--features forms,oc] [--corpus DIR] [--kestrel BIN]
                              [--jobs N] [--pages-per-file N] [--worst N] [--keep DIR]
                              [--no-annotations]
A feature is a name, the page entry its objects hang from, a pattern that one
of the objects reached from there must hold, and optionally a pattern the
catalog must hold. New features only add a line to FEATURES.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import sys
import tempfile

import corpus_tools
from corpus_tools import passwords

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MATCH = 0.98
TIMEOUT = 60
MAX_REACHED = 20000  # objects followed from one page entry

# name: (page entry, pattern in a reached object, pattern the catalog must hold or None)
FEATURES = {
    "forms": ("Resources", re.compile(rb"/Subtype\s*/Form\b"), None),
    "oc": ("Resources", re.compile(rb"/Type\s*/(OCG|OCMD)\b"), re.compile(rb"/OCProperties\b")),
    "images": ("Resources", re.compile(rb"/Subtype\s*/Image\b"), None),
    "smask": ("Resources", re.compile(rb"/SMask\s+\d+ 0 R"), None),
    "maskstream": ("Resources", re.compile(rb"/Mask\s+\d+ 0 R"), None),
    "stencil": ("Resources", re.compile(rb"/ImageMask\s+true\b"), None),
    "dct": ("Resources", re.compile(rb"/(DCTDecode|DCT)\b"), None),
    "jpx": ("Resources", re.compile(rb"/JPXDecode\b"), None),
    "ccitt": ("Resources", re.compile(rb"/CCITTFaxDecode\b"), None),
    "shadings": ("Resources", re.compile(rb"/ShadingType\s*[123]\b"), None),
    "meshes": ("Resources", re.compile(rb"/ShadingType\s*[4-7]\b"), None),
    "tiling": ("Resources", re.compile(rb"/PatternType\s*1\b"), None),
    "type3": ("Resources", re.compile(rb"/Subtype\s*/Type3\b"), None),
    # Annotations: any annotation on the page; stamps with an appearance
    # stream; stamps without one, which each program draws from its own
    # pictures (so they are counted apart and are not expected to match).
    "annots": ("Annots", re.compile(rb"/Rect\s*\["), None),
    "stamps": ("Annots", re.compile(rb"(?s)\A(?=.*/Subtype\s*/Stamp\b).*/AP\b"), None),
    "stampsnoap": ("Annots", re.compile(rb"(?s)\A(?!.*/AP\b).*/Subtype\s*/Stamp\b"), None),
}

OBJ = re.compile(rb"^(\d+) 0 obj\n(.*?)^endobj$", re.M | re.S)
REF = re.compile(rb"(\d+) 0 R\b")


def run(args, timeout=TIMEOUT):
    return corpus_tools.run(args, timeout, text=False)


def dict_text(body):
    """An object's text without its stream data."""
    cut = body.find(b"\nstream\n")
    return body if cut < 0 else body[:cut]


def entry_value(text, key):
    """The value of /key in a dictionary's qdf text: a reference or a << >> block."""
    m = re.search(rb"^\s*/" + key.encode() + rb"\b\s*(.*)$", text, re.M)
    if not m:
        return None
    rest = text[m.start(1):]
    if rest.startswith(b"<<") or rest.startswith(b"["):
        opener, closer = (b"<<", b">>") if rest.startswith(b"<<") else (b"[", b"]")
        depth, i = 0, 0
        while i < len(rest):
            if rest.startswith(opener, i):
                depth += 1
                i += len(opener)
            elif rest.startswith(closer, i):
                depth -= 1
                i += len(closer)
                if depth == 0:
                    return rest[:i]
            else:
                i += 1
        return rest
    return rest.split(b"\n", 1)[0]


def reached(objects, start):
    """Texts of the objects reached from start (text), /Parent and /P links left out."""
    seen, texts, todo = set(), [start], [start]
    while todo and len(seen) < MAX_REACHED:
        text = re.sub(rb"/(Parent|P)\s+\d+ 0 R", b"", todo.pop())
        for m in REF.finditer(text):
            n = int(m.group(1))
            if n in seen or n not in objects:
                continue
            seen.add(n)
            texts.append(objects[n])
            todo.append(objects[n])
    return texts


def pages_with_features(path, password, features, per_file):
    """{feature: [page, ...]} for one file."""
    args = ["qpdf", "--qdf", "--stream-data=preserve", "--object-streams=disable", "--decrypt"]
    if password not in ("-", "(empty)", "(unknown)", ""):
        args.append("--password=" + password)
    rc, out = run(args + [path, "-"], 120)
    if rc not in (0, 3) or not out:
        return {}
    objects = {int(m.group(1)): dict_text(m.group(2)) for m in OBJ.finditer(out)}
    pages = [int(n) for n in re.findall(rb"^%% Page \d+\n(?:%%.*\n)*(\d+) 0 obj", out, re.M)]
    catalog = next((t for t in objects.values() if re.search(rb"/Type\s*/Catalog\b", t)), b"")
    found = {}
    for number, obj in enumerate(pages, 1):
        page = objects.get(obj, b"")
        for name in features:
            key, pattern, needs = FEATURES[name]
            if needs is not None and not needs.search(catalog):
                continue
            if len(found.get(name, [])) >= per_file:
                continue
            value, holder, depth = entry_value(page, key), page, 0
            while value is None and key == "Resources" and depth < 32:
                parent = entry_value(holder, "Parent")
                m = REF.match(parent or b"")
                if not m:
                    break
                holder = objects.get(int(m.group(1)), b"")
                value, depth = entry_value(holder, key), depth + 1
            if value is not None and any(pattern.search(t) for t in reached(objects, value)):
                found.setdefault(name, []).append(number)
    return found


def compare(item, kestrel, agreement, work, password, extra=()):
    path, page = item
    key = re.sub(r"[^A-Za-z0-9]+", "_", os.path.relpath(path, os.path.dirname(os.path.dirname(path)))) + f"_p{page}"
    ours, pop, mu = (os.path.join(work, key + s) for s in (".k.bmp", ".p", ".m.ppm"))
    pw = [] if password in ("-", "(empty)", "(unknown)", "") else ["--password", password]
    rk, _ = run([kestrel, "render", path, "--page", str(page), "--dpi", "150", "--out", ours, "--format", "bmp"] + pw + list(extra))
    run(["pdftoppm", "-r", "150", "-f", str(page), "-l", str(page), "-singlefile"] +
        (["-upw", password] if pw else []) + [path, pop])
    run(["mutool", "draw", "-q", "-r", "150"] + (["-p", password] if pw else []) + ["-o", mu, path, str(page)])
    pop += ".ppm"
    shares = [None, None]
    if rk == 0 and os.path.exists(ours):
        rc, out = run([agreement, ours, pop, mu])
        if rc == 0:
            shares = [None if s == "-" else float(s) for s in out.decode().split()]
    return {"path": path, "page": page, "kestrel_ok": rk == 0, "pdftoppm": shares[0], "mutool": shares[1],
            "images": (ours, pop, mu)}


def best(row):
    return max([s for s in (row["pdftoppm"], row["mutool"]) if s is not None], default=0.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--features", default=",".join(FEATURES))
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--agreement", default=os.path.join(ROOT, "build", "bin", "page_agreement"))
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--pages-per-file", type=int, default=1)
    ap.add_argument("--worst", type=int, default=10)
    ap.add_argument("--keep")
    ap.add_argument("--no-annotations", action="store_true")
    args = ap.parse_args()
    for tool in ("qpdf", "pdftoppm", "mutool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: install qpdf, poppler-utils and mupdf-tools (scripts/setup.sh)")
    features = [f for f in args.features.split(",") if f]
    for f in features:
        if f not in FEATURES:
            sys.exit(f"unknown feature {f}; known: {', '.join(FEATURES)}")

    pw = passwords(args.corpus)
    files = []
    for sub in ("render", "documents", "structure"):
        folder = os.path.join(args.corpus, sub)
        if os.path.isdir(folder):
            files += [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.lower().endswith(".pdf")]

    def probe(path):
        rel = os.path.relpath(path, args.corpus)
        return path, pages_with_features(path, pw.get(rel, "-"), features, args.pages_per_file)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        found = list(pool.map(probe, files))

    items = sorted({(path, page) for path, by in found for pages in by.values() for page in pages})
    work = tempfile.mkdtemp(prefix="feature-pages-")
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(lambda it: compare(it, args.kestrel, args.agreement, work,
                                                    pw.get(os.path.relpath(it[0], args.corpus), "-"),
                                                    ["--annotations", "off"] if args.no_annotations else []), items))
        by_item = {(r["path"], r["page"]): r for r in rows}
        print(f"kestrel: {args.kestrel}" + (" (annotations off)" if args.no_annotations else ""))
        for name in features:
            sub = [by_item[(path, page)] for path, by in found for page in by.get(name, [])]
            nfiles = sum(1 for _, by in found if by.get(name))
            n = len(sub)
            pop = sum(1 for r in sub if (r["pdftoppm"] or 0) >= MATCH)
            either = sum(1 for r in sub if best(r) >= MATCH)
            failed = sum(1 for r in sub if not r["kestrel_ok"])
            share = (lambda k: f"{100.0 * k / n:.1f}%") if n else (lambda k: "-")
            print(f"{name}: {nfiles} files, {n} pages (kestrel failed on {failed}); "
                  f"match pdftoppm {pop} ({share(pop)}), match either peer {either} ({share(either)})")
            worst = sorted(sub, key=best)[: args.worst]
            for r in worst:
                p = "-" if r["pdftoppm"] is None else f"{r['pdftoppm']:.3f}"
                m = "-" if r["mutool"] is None else f"{r['mutool']:.3f}"
                print(f"    {os.path.relpath(r['path'], args.corpus)} page {r['page']}: pdftoppm {p}, mutool {m}")
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                for r in worst:
                    for src in r["images"]:
                        if os.path.exists(src):
                            shutil.copy(src, os.path.join(args.keep, os.path.basename(src)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
