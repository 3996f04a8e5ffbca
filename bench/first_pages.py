#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Page 1 of every corpus file, drawn by kestrel next to pdftoppm and mutool.

Each first page is rendered at 72 dpi by one or more kestrel builds, by
pdftoppm and by mutool, and compared by the project's tolerance rule
(build/bin/page_agreement: a page is right when it agrees with pdftoppm or
with mutool). The script reports, for each kestrel given:
  - the share of pages right among those where pdftoppm and mutool agree with
    each other,
  - the share of pages right among all pages that either peer drew,
  - both shares per feature (the features of bench/feature_pages.py, found on
    page 1),
and, with two kestrels, the pages whose verdict changed between them. The
peers' pages depend only on the corpus, so --peer-cache keeps them between
runs.

Usage: bench/first_pages.py [--kestrel BIN ...] [--corpus DIR] [--dpi D]
                            [--jobs N] [--peer-cache DIR] [--wrong N] [--only SUBSTRING]
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import sys
import tempfile

import corpus_tools
import feature_pages
from corpus_tools import passwords

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MATCH = feature_pages.MATCH


def run(args, timeout=120):
    return corpus_tools.run(args, timeout, text=False)


def key_of(rel):
    return re.sub(r"[^A-Za-z0-9]+", "_", rel)


def peer_pages(path, rel, password, cache, dpi):
    """(pdftoppm PPM, mutool PPM) of page 1, drawn once into cache."""
    key = key_of(rel)
    pop, mu = os.path.join(cache, key + ".p"), os.path.join(cache, key + ".m.ppm")
    pw = password not in ("-", "(empty)", "(unknown)", "")
    if not os.path.exists(pop + ".ppm") and not os.path.exists(pop + ".none"):
        run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile"] +
            (["-upw", password] if pw else []) + [path, pop])
        if not os.path.exists(pop + ".ppm"):
            open(pop + ".none", "w").close()
    if not os.path.exists(mu) and not os.path.exists(mu + ".none"):
        run(["mutool", "draw", "-q", "-r", str(dpi)] + (["-p", password] if pw else []) + ["-o", mu, path, "1"])
        if not os.path.exists(mu):
            open(mu + ".none", "w").close()
    drawn = lambda f: f if os.path.exists(f) and os.path.getsize(f) > 0 else None  # mutool leaves an empty file when it fails
    return drawn(pop + ".ppm"), drawn(mu)


def share(agreement, ours, *peers):
    """Agreement shares of ours with each peer (None where it cannot be read)."""
    present = [p for p in peers if p]
    if not ours or not present:
        return [None] * len(peers)
    rc, out = run([agreement, ours] + present)
    if rc != 0:
        return [None] * len(peers)
    values = iter(out.decode().split())
    result = []
    for p in peers:
        if not p:
            result.append(None)
            continue
        v = next(values, "-")
        result.append(None if v == "-" else float(v))
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kestrel", action="append")
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--agreement", default=os.path.join(ROOT, "build", "bin", "page_agreement"))
    ap.add_argument("--dpi", type=int, default=72)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--peer-cache")
    ap.add_argument("--wrong", type=int, default=400, help="list at most this many wrong pages")
    ap.add_argument("--only", help="files whose corpus path holds this text")
    args = ap.parse_args()
    kestrels = args.kestrel or [os.path.join(ROOT, "build", "bin", "kestrel")]
    for tool in ("qpdf", "pdftoppm", "mutool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: install qpdf, poppler-utils and mupdf-tools (scripts/setup.sh)")

    pw = passwords(args.corpus)
    rels = []
    for sub in ("render", "documents", "structure"):
        folder = os.path.join(args.corpus, sub)
        if os.path.isdir(folder):
            rels += [sub + "/" + n for n in sorted(os.listdir(folder)) if n.lower().endswith(".pdf")]
    if args.only:
        rels = [r for r in rels if args.only in r]

    cache = args.peer_cache or tempfile.mkdtemp(prefix="first-pages-peers-")
    os.makedirs(cache, exist_ok=True)
    work = tempfile.mkdtemp(prefix="first-pages-")
    names = list(feature_pages.FEATURES)

    def one(rel):
        path = os.path.join(args.corpus, rel)
        password = pw.get(rel, "-")
        pop, mu = peer_pages(path, rel, password, cache, args.dpi)
        peers_agree = share(args.agreement, mu, pop)[0]
        found = feature_pages.pages_with_features(path, password, names, 1)
        features = sorted(n for n, pages in found.items() if 1 in pages)
        verdicts = []
        for i, kestrel in enumerate(kestrels):
            ours = os.path.join(work, f"{key_of(rel)}.{i}.bmp")
            extra = [] if password in ("-", "(empty)", "(unknown)", "") else ["--password", password]
            rc, _ = run([kestrel, "render", path, "--page", "1", "--dpi", str(args.dpi), "--out", ours,
                         "--format", "bmp"] + extra)
            p, m = share(args.agreement, ours if rc == 0 and os.path.exists(ours) else None, pop, mu)
            verdicts.append((p, m))
            if os.path.exists(ours):
                os.remove(ours)
        return {"rel": rel, "pop": pop, "mu": mu, "peers": peers_agree, "features": features, "k": verdicts}

    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(one, rels))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if not args.peer_cache:
            shutil.rmtree(cache, ignore_errors=True)

    drawn = [r for r in rows if r["pop"] or r["mu"]]
    agreeing = [r for r in drawn if (r["peers"] or 0) >= MATCH]

    def right(r, i):
        return max([s for s in r["k"][i] if s is not None], default=0.0) >= MATCH

    def pct(k, n):
        return f"{k}/{n} ({100.0 * k / n:.1f}%)" if n else "-"

    print(f"{len(rows)} files; a peer drew page 1 of {len(drawn)}; pdftoppm and mutool agree on {len(agreeing)}")
    for i, kestrel in enumerate(kestrels):
        print(f"\nkestrel {i}: {kestrel}")
        print(f"  right where the peers agree: {pct(sum(right(r, i) for r in agreeing), len(agreeing))}")
        print(f"  right of all pages:          {pct(sum(right(r, i) for r in drawn), len(drawn))}")
        for name in names:
            sub = [r for r in drawn if name in r["features"]]
            sub_agree = [r for r in sub if r in agreeing]
            if sub:
                print(f"  {name:11s} agree {pct(sum(right(r, i) for r in sub_agree), len(sub_agree)):>20s}"
                      f"   all {pct(sum(right(r, i) for r in sub), len(sub)):>20s}")
    last = len(kestrels) - 1
    wrong = [r for r in drawn if not right(r, last)]
    print(f"\npages wrong with kestrel {last} ({len(wrong)}; pdftoppm share, mutool share, peers' agreement, features):")
    for r in sorted(wrong, key=lambda r: r["rel"])[: args.wrong]:
        p, m = r["k"][last]
        f = lambda v: "-" if v is None else f"{v:.3f}"
        print(f"  {r['rel']}: {f(p)} {f(m)} peers {f(r['peers'])} [{','.join(r['features'])}]")
    if len(kestrels) > 1:
        print("\nverdicts changed between kestrel 0 and kestrel %d:" % last)
        for r in drawn:
            a, b = right(r, 0), right(r, last)
            if a != b:
                print(f"  {'fixed' if b else 'BROKEN'}: {r['rel']}")


if __name__ == "__main__":
    main()
