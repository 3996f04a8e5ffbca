#!/usr/bin/env python3
"""Page text of kestrel next to mutool, both scored against pdftotext.

Score: bag-of-words F1 of the lower-cased \\w+ words of a page (as multisets)
against pdftotext's words of the same page; two empty texts agree (F1 1).
Sets: page 1 of every corpus file that qpdf opens (reference.tsv), and every
page of documents/. For each set it reports how many pages reach F1 >= 0.9
with `kestrel text` (type 8) and with `mutool draw -F txt`, and lists the
worst pages of ours. Then it extracts the top half of each documents/ page
(`kestrel text --area`) and scores it against `pdftotext -x 0 -y 0 -W w -H h/2`.

Usage: bench/text_peers.py [--corpus DIR] [--kestrel BIN] [--jobs N] [--worst N]
"""
import argparse
import collections
import concurrent.futures
import os
import re
import sys

from corpus_tools import run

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


def score_page(kestrel, path, page, password):
    """(ours F1, mutool F1) against pdftotext, or None when pdftotext fails."""
    rc, ref = run(["pdftotext", "-f", str(page), "-l", str(page)] + password_args("pdftotext", password) +
                  [path, "-"])
    if rc != 0:
        return None
    _, ours = run([kestrel, "text", path, "--page", str(page)] + password_args("kestrel", password))
    _, theirs = run(["mutool", "draw", "-q", "-F", "txt", "-o", "-"] + password_args("mutool", password) +
                    [path, str(page)])
    return f1(ours, ref), f1(theirs, ref)


def page_sizes(path, password):
    rc, out = run(["pdfinfo", "-f", "1", "-l", "100000"] + password_args("pdftotext", password) + [path])
    sizes = {}
    for m in re.finditer(r"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts", out, re.M):
        sizes[int(m.group(1))] = (float(m.group(2)), float(m.group(3)))
    return sizes


def score_area(kestrel, path, page, size, password):
    w, h = size
    rc, ref = run(["pdftotext", "-r", "72", "-x", "0", "-y", "0", "-W", str(int(round(w))), "-H",
                   str(int(round(h / 2))), "-f", str(page), "-l", str(page)] +
                  password_args("pdftotext", password) + [path, "-"])
    if rc != 0:
        return None
    area = "0,%g,%g,%g" % (h / 2, w, h)
    _, ours = run([kestrel, "text", path, "--page", str(page), "--area", area] + password_args("kestrel", password))
    return f1(ours, ref)


def report(name, results, worst):
    pages = [(k, v) for k, v in results.items() if v is not None]
    ours = sum(1 for _, (a, _b) in pages if a >= GOOD)
    theirs = sum(1 for _, (_a, b) in pages if b >= GOOD)
    print("%s: %d pages scored; F1 >= %.1f: kestrel %d, mutool %d" % (name, len(pages), GOOD, ours, theirs))
    for (path, page), (a, b) in sorted(pages, key=lambda kv: kv[1][0])[:worst]:
        print("  %.3f (mutool %.3f)  %s page %d" % (a, b, os.path.relpath(path, ROOT), page))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--worst", type=int, default=10)
    args = ap.parse_args()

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

        report("first pages", score_all(first_pages), args.worst)
        report("documents pages", score_all(doc_pages), args.worst)

        sizes = {}
        for p, _n, pw, doc in files:
            if doc:
                sizes[p] = page_sizes(p, pw)
        futures = {(p, k): pool.submit(score_area, args.kestrel, p, k, sizes[p][k], pw)
                   for p, k, pw in doc_pages if k in sizes.get(p, {})}
        area = {key: fut.result() for key, fut in futures.items()}
    scored = [v for v in area.values() if v is not None]
    agree = sum(1 for v in scored if v >= GOOD)
    print("top half of documents pages: %d of %d agree with pdftotext (F1 >= %.1f), %.1f%%" %
          (agree, len(scored), GOOD, 100.0 * agree / max(1, len(scored))))
    for (path, page), v in sorted(((k, v) for k, v in area.items() if v is not None), key=lambda kv: kv[1])[:args.worst]:
        print("  %.3f  %s page %d" % (v, os.path.relpath(path, ROOT), page))
    return 0


if __name__ == "__main__":
    sys.exit(main())
