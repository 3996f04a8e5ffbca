#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Page text of kestrel next to mutool, both scored against pdftotext.

Score: bag-of-words F1 of the lower-cased \\w+ words of a page (as multisets)
against pdftotext's words of the same page; two empty texts agree (F1 1).
Sets: page 1 of every corpus file that qpdf opens (reference.tsv), and every
page of documents/. For each set it reports how many pages reach F1 >= 0.9
with `kestrel text` (type 8) and with `mutool draw -F txt`, and lists the
worst pages of ours. Then it extracts the top half of each documents/ page
(`kestrel text --area`) and scores it against `pdftotext -x 0 -y 0 -W w -H h/2`.

Usage: bench/text_peers.py [--corpus DIR] [--kestrel BIN] [--jobs N] [--worst N] [--cache DIR]
                           [--min-words N] [--first-pages-only]

--min-words N scores only the pages where pdftotext finds at least N words
(pages with little or no text say little about extraction).
--first-pages-only stops after the first-pages set.

--cache keeps the peers' outputs in DIR, so that a second run only runs kestrel.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import sys

import corpus_tools

CACHE = None


def run(args):
    return corpus_tools.run(args)


def peer_run(args):
    """run() of a peer, through the cache directory when one is given."""
    if not CACHE:
        return run(args)
    import hashlib
    import json
    key = hashlib.sha1("\0".join(args).encode("utf-8", "replace")).hexdigest()
    path = os.path.join(CACHE, key + ".json")
    try:
        with open(path, encoding="utf-8") as f:
            rc, out = json.load(f)
            return rc, out
    except (OSError, ValueError):
        pass
    rc, out = run(args)
    if rc != -1:
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump([rc, out], f)
        os.replace(path + ".tmp", path)
    return rc, out

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOOD = 0.9
WORD = re.compile(r"\w+")


def words(text):
    return collections.Counter(WORD.findall(text.lower()))


def f1(ours, theirs):
    a, b = words(ours), words(theirs)
    if not a and not b:
        return 1.0
    common = sum((a & b).values())
    if common == 0:
        return 0.0
    p, r = common / sum(a.values()), common / sum(b.values())
    return 2 * p * r / (p + r)


def password_args(tool, password):
    if not password:
        return []
    return {"kestrel": ["--password", password], "pdftotext": ["-upw", password], "mutool": ["-p", password]}[tool]


MIN_WORDS = 0


def score_page(kestrel, path, page, password):
    """(ours F1, mutool F1) against pdftotext, or None when pdftotext fails or
    finds fewer than MIN_WORDS words."""
    rc, ref = peer_run(["pdftotext", "-f", str(page), "-l", str(page)] + password_args("pdftotext", password) +
                  [path, "-"])
    if rc != 0 or sum(words(ref).values()) < MIN_WORDS:
        return None
    _, ours = run([kestrel, "text", path, "--page", str(page)] + password_args("kestrel", password))
    _, theirs = peer_run(["mutool", "draw", "-q", "-F", "txt", "-o", "-"] + password_args("mutool", password) +
                    [path, str(page)])
    return f1(ours, ref), f1(theirs, ref)


def page_sizes(path, password):
    rc, out = peer_run(["pdfinfo", "-f", "1", "-l", "100000"] + password_args("pdftotext", password) + [path])
    sizes = {}
    for m in re.finditer(r"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts", out, re.M):
        sizes[int(m.group(1))] = (float(m.group(2)), float(m.group(3)))
    return sizes


def score_area(kestrel, path, page, size, password):
    w, h = size
    rc, ref = peer_run(["pdftotext", "-r", "72", "-x", "0", "-y", "0", "-W", str(int(round(w))), "-H",
                   str(int(round(h / 2))), "-f", str(page), "-l", str(page)] +
                  password_args("pdftotext", password) + [path, "-"])
    if rc != 0:
        return None
    area = "0,%g,%g,%g" % (h / 2, w, h)
    _, ours = run([kestrel, "text", path, "--page", str(page), "--area", area] + password_args("kestrel", password))
    return f1(ours, ref)


def report(name, results, worst, dump=None):
    pages = [(k, v) for k, v in results.items() if v is not None]
    if dump:
        for (path, page), (a, b) in sorted(pages):
            dump.write("%s\t%s\t%d\t%.4f\t%.4f\n" % (name, os.path.relpath(path, ROOT), page, a, b))
    ours = sum(1 for _, (a, _b) in pages if a >= GOOD)
    theirs = sum(1 for _, (_a, b) in pages if b >= GOOD)
    print("%s: %d pages scored; F1 >= %.1f: kestrel %d (%.1f%%), mutool %d (%.1f%%)" %
          (name, len(pages), GOOD, ours, 100.0 * ours / max(1, len(pages)), theirs,
           100.0 * theirs / max(1, len(pages))))
    for (path, page), (a, b) in sorted(pages, key=lambda kv: kv[1][0])[:worst]:
        print("  %.3f (mutool %.3f)  %s page %d" % (a, b, os.path.relpath(path, ROOT), page))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--worst", type=int, default=10)
    ap.add_argument("--cache", default="")
    ap.add_argument("--scores", default="", help="write every page's scores to this file")
    ap.add_argument("--min-words", type=int, default=0)
    ap.add_argument("--first-pages-only", action="store_true")
    args = ap.parse_args()
    global CACHE, MIN_WORDS
    MIN_WORDS = args.min_words
    if args.cache:
        os.makedirs(args.cache, exist_ok=True)
        CACHE = args.cache

    files = []
    with open(os.path.join(args.corpus, "reference.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            cols = line.rstrip("\n").split("\t")
            if len(cols) < 4 or not cols[1].isdigit():
                continue
            password = "" if cols[3] in ("-", "(empty)", "(unknown)") else cols[3]
            files.append((os.path.join(args.corpus, cols[0]), int(cols[1]), password, cols[0].startswith("documents/")))

    first_pages = [(p, 1, pw) for p, n, pw, _ in files if n >= 1]
    doc_pages = [(p, k, pw) for p, n, pw, doc in files if doc for k in range(1, n + 1)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        def score_all(items):
            futures = {(p, k): pool.submit(score_page, args.kestrel, p, k, pw) for p, k, pw in items}
            return {key: fut.result() for key, fut in futures.items()}

        dump = open(args.scores, "w", encoding="utf-8") if args.scores else None
        report("first pages", score_all(first_pages), args.worst, dump)
        if args.first_pages_only:
            if dump:
                dump.close()
            return 0
        report("documents pages", score_all(doc_pages), args.worst, dump)

        sizes = {}
        for p, _n, pw, doc in files:
            if doc:
                sizes[p] = page_sizes(p, pw)
        futures = {(p, k): pool.submit(score_area, args.kestrel, p, k, sizes[p][k], pw)
                   for p, k, pw in doc_pages if k in sizes.get(p, {})}
        area = {key: fut.result() for key, fut in futures.items()}
    scored = [v for v in area.values() if v is not None]
    if dump:
        for (path, page), v in sorted((k, v) for k, v in area.items() if v is not None):
            dump.write("area\t%s\t%d\t%.4f\t\n" % (os.path.relpath(path, ROOT), page, v))
        dump.close()
    agree = sum(1 for v in scored if v >= GOOD)
    print("top half of documents pages: %d of %d agree with pdftotext (F1 >= %.1f), %.1f%%" %
          (agree, len(scored), GOOD, 100.0 * agree / max(1, len(scored))))
    for (path, page), v in sorted(((k, v) for k, v in area.items() if v is not None), key=lambda kv: kv[1])[:args.worst]:
        print("  %.3f  %s page %d" % (v, os.path.relpath(path, ROOT), page))
    return 0


if __name__ == "__main__":
    sys.exit(main())
