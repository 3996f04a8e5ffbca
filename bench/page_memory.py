#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Peak memory of page 1 of every corpus file, kestrel next to mutool draw.

Each first page is drawn at one resolution (72 dpi unless told) by one or more
kestrel builds (as BMP) and by mutool draw (as PNG), each timed by
run_measured, which reads the peak resident memory from the kernel. A page is
within bounds when kestrel's peak is at most twice mutool's plus 32 MB. The
script reports, for each kestrel given, the pages above that bound and the
five pages furthest above or nearest to it (kestrel's peak less the bound),
with their seconds beside mutool's. mutool's figures depend only on the
corpus and the resolution, so --peer-cache keeps them between runs. With --cpu
the seconds are processor time (user and system), which a machine busy with
other work leaves nearly alone, instead of wall time.

Usage: bench/page_memory.py [--kestrel BIN ...] [--corpus DIR] [--dpi D] [--cpu]
                            [--jobs N] [--peer-cache FILE] [--worst N] [--only SUBSTRING]
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

from corpus_tools import passwords

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIMEOUT = 120
SLACK_KB = 32 * 1024


def measured(measure, args):
    """(seconds, peak KB) of one run, or None when it failed or ran out of time."""
    try:
        p = subprocess.run(measure + [str(TIMEOUT)] + args, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=TIMEOUT + 30)
    except (subprocess.TimeoutExpired, OSError):
        return None
    parts = p.stdout.split()
    if p.returncode != 0 or len(parts) != 2:
        return None
    return float(parts[0]), int(parts[1])


def password_args(password, flag):
    return [flag, password] if password not in ("-", "(empty)", "(unknown)", "") else []


def one_page(measure, program, rel, path, password, dpi, kind):
    with tempfile.TemporaryDirectory() as tmp:
        if kind == "mutool":
            args = ["mutool", "draw", "-q", "-r", str(dpi)] + password_args(password, "-p") + \
                   ["-o", os.path.join(tmp, "m.png"), path, "1"]
        else:
            args = [program, "render", path, "--page", "1", "--dpi", str(dpi), "--out",
                    os.path.join(tmp, "k.bmp")] + password_args(password, "--password")
        return rel, measured(measure, args)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kestrel", action="append")
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--dpi", type=int, default=72)
    ap.add_argument("--cpu", action="store_true", help="time by processor time, not wall time")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--peer-cache")
    ap.add_argument("--worst", type=int, default=5)
    ap.add_argument("--only")
    a = ap.parse_args()
    kestrels = a.kestrel or [os.path.join(ROOT, "build", "bin", "kestrel")]
    measure = os.path.join(os.path.dirname(kestrels[0]), "run_measured")
    if not os.path.exists(measure):
        measure = os.path.join(ROOT, "build", "bin", "run_measured")
    measure = [measure, "--cpu"] if a.cpu else [measure]
    # mutool's figures are kept apart for each clock, as they are for each resolution.
    cache_key = f"{a.dpi} cpu" if a.cpu else str(a.dpi)
    pw = passwords(a.corpus)
    files = []
    for d, _, names in os.walk(a.corpus):
        for n in names:
            if n.lower().endswith(".pdf"):
                rel = os.path.relpath(os.path.join(d, n), a.corpus)
                if not a.only or a.only in rel:
                    files.append(rel)
    files.sort()

    peers = {}
    if a.peer_cache and os.path.exists(a.peer_cache):
        peers = json.load(open(a.peer_cache)).get(cache_key, {})
    todo = [rel for rel in files if rel not in peers]
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for rel, got in pool.map(lambda rel: one_page(measure, "", rel, os.path.join(a.corpus, rel),
                                                      pw.get(rel, "-"), a.dpi, "mutool"), todo):
            peers[rel] = got
    if a.peer_cache:
        cache = json.load(open(a.peer_cache)) if os.path.exists(a.peer_cache) else {}
        cache[cache_key] = peers
        json.dump(cache, open(a.peer_cache, "w"))

    for k in kestrels:
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            ours = dict(pool.map(lambda rel: one_page(measure, k, rel, os.path.join(a.corpus, rel),
                                                      pw.get(rel, "-"), a.dpi, "kestrel"), files))
        rows = []
        failed = []
        for rel in files:
            m, o = peers.get(rel), ours.get(rel)
            if o is None:
                failed.append(rel)
                continue
            if m is None:
                continue
            bound = 2 * m[1] + SLACK_KB
            rows.append((o[1] - bound, rel, o, m))
        rows.sort(reverse=True)
        above = [r for r in rows if r[0] > 0]
        print(f"{k}: page 1 at {a.dpi} dpi, {len(rows)} pages drawn by both, {len(failed)} failed or ran "
              f"past {TIMEOUT} s in kestrel; seconds are {'processor' if a.cpu else 'wall'} time")
        print(f"  above 2 x mutool's peak + 32 MB: {len(above)}")
        for excess, rel, o, m in (above if len(above) > a.worst else rows[:a.worst]):
            print(f"    kestrel {o[1] / 1024:7.1f} MB {o[0]:7.2f} s   mutool {m[1] / 1024:6.1f} MB {m[0]:6.2f} s"
                  f"   {excess / 1024:+8.1f} MB over the bound  {rel}")
        for rel in failed:
            print(f"    failed: {rel}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
