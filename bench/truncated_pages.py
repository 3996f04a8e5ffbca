#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Pages found in files cut short, as an interrupted download leaves them.

Every corpus file of 4 pages or more (qpdf's count in reference.tsv, or
mutool's where qpdf could not open it) loses the last 3% of its bytes; the
cut file's page count by `kestrel pages` is set beside `mutool info`'s. It
reports how many cut files we open with at least as many pages as mutool,
lists those where we find fewer (with our count, mutool's and the whole
file's), and says for how many `kestrel info` reports a repair.

Usage: bench/truncated_pages.py [--corpus DIR] [--kestrel BIN] [--jobs N] [--cut PERCENT]
"""
import argparse
import concurrent.futures
import os
import re
import sys
import tempfile

import corpus_tools

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def password_of(column):
    return "" if column in ("-", "(empty)", "(unknown)") else column


def mutool_pages(path, password):
    args = ["mutool", "info"] + (["-p", password] if password else []) + [path]
    _, out = corpus_tools.run(args)
    m = re.search(r"^Pages:\s*(\d+)", out, re.M)
    return int(m.group(1)) if m else 0


def kestrel_info(kestrel, path, password):
    args = [kestrel, "info", path] + (["--password", password] if password else [])
    rc, out = corpus_tools.run(args)
    m = re.search(r"^Pages:\s*(\d+)", out, re.M)
    repaired = re.search(r"^Repaired:\s*yes", out, re.M) is not None
    return (int(m.group(1)) if m and rc == 0 else 0), repaired


def one(kestrel, corpus, rel, whole_pages, password, cut, tmp):
    src = os.path.join(corpus, rel)
    with open(src, "rb") as f:
        data = f.read()
    if whole_pages is None:
        whole_pages = mutool_pages(src, password)
        if whole_pages < 4:
            return None
    keep = len(data) - int(len(data) * cut / 100)
    out = os.path.join(tmp, rel.replace("/", "__"))
    with open(out, "wb") as f:
        f.write(data[:keep])
    ours, repaired = kestrel_info(kestrel, out, password)
    peer = mutool_pages(out, password)
    os.remove(out)
    return rel, whole_pages, ours, peer, repaired


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--cut", type=float, default=3)
    args = ap.parse_args()

    table = os.path.join(args.corpus, "reference.tsv")
    if not os.path.exists(table):
        print("no corpus at %s" % args.corpus)
        return 0
    files = []
    for line in open(table, encoding="utf-8", errors="replace"):
        cols = line.rstrip("\n").split("\t")
        if len(cols) < 4 or cols[0].startswith("#") or cols[3] == "(unknown)":
            continue
        if cols[1] == "error":
            files.append((cols[0], None, password_of(cols[3])))
        elif int(cols[1]) >= 4:
            files.append((cols[0], int(cols[1]), password_of(cols[3])))

    results = []
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(one, args.kestrel, args.corpus, rel, pages, pw, args.cut, tmp) for rel, pages, pw in files]
        for fut in futures:
            r = fut.result()
            if r is not None:
                results.append(r)

    short = [r for r in results if r[2] < r[3]]
    more = [r for r in results if r[2] > r[3]]
    repaired = sum(1 for r in results if r[4])
    print("files of 4 pages or more cut by %g%%: %d" % (args.cut, len(results)))
    print("  at least as many pages as mutool: %d; fewer: %d; more: %d" % (len(results) - len(short), len(short), len(more)))
    print("  kestrel reports a repair for %d" % repaired)
    print("  pages found in all: kestrel %d, mutool %d, whole files %d" %
          (sum(r[2] for r in results), sum(r[3] for r in results), sum(r[1] for r in results)))
    for rel, whole, ours, peer, rep in short:
        print("  fewer: %s: kestrel %d, mutool %d, whole file %d%s" % (rel, ours, peer, whole, ", repaired" if rep else ""))
    for rel, whole, ours, peer, rep in more:
        print("  more: %s: kestrel %d, mutool %d, whole file %d" % (rel, ours, peer, whole))
    return 0


if __name__ == "__main__":
    sys.exit(main())
