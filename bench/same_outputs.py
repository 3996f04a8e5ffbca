#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Outputs of two kestrel builds compared byte for byte over the corpus.

For page 1 of every corpus file: `render` at 72 dpi as PNG, EPS and HTML, `crop`
of the page's middle (a quarter in from each side) as SVG and PDF, and `text`
of the page; the exit codes and the bytes written (standard output for text)
must be the same. The old build's answers are kept in a cache (hashes and exit
codes) so that a second run only runs the new build.

Usage: same_outputs.py --new KESTREL [--old KESTREL] [--corpus DIR] [--cache DIR]
                       [--jobs N] [--every K] [--only SUBSTRING]
The old build and its cache sit in a baseline folder outside the source tree
($VELOMIRA_BASELINE, else /work/baseline92); the script never writes into the
tree, and refuses a cache inside it. Prints one line per difference and a
summary; exits 1 when anything differs, 2 on a missing build or corpus.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASELINE = os.environ.get("VELOMIRA_BASELINE", "/work/baseline92")
TIMEOUT = 120
KINDS = ("png", "eps", "html", "svg", "pdf", "text")


def passwords(corpus):
    table = {}
    with open(os.path.join(corpus, "reference.tsv"), encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) >= 4 and not line.startswith("#"):
                table[cols[0]] = cols[3]
    return table


def run(args):
    try:
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired:
        return "timeout", b""


def digest(path):
    if not os.path.exists(path):
        return None
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def area_of(kestrel, pdf, pw):
    code, out = run([kestrel, "info", pdf] + pw)
    if code != 0:
        return None
    w = re.search(rb"Page 1 width: ([\d.]+)", out)
    h = re.search(rb"Page 1 height: ([\d.]+)", out)
    if not w or not h:
        return None
    w, h = float(w.group(1)), float(h.group(1))
    return "%.3f,%.3f,%.3f,%.3f" % (w / 4, h / 4, w / 2, h / 2)


def outputs(kestrel, pdf, pw, area):
    """Exit code and hash of each kind of output of one build."""
    answers = {}
    with tempfile.TemporaryDirectory() as tmp:
        for fmt in ("png", "eps", "html"):
            out = os.path.join(tmp, "page." + fmt)
            code, _ = run([kestrel, "render", pdf, "--page", "1", "--dpi", "72", "--format", fmt, "--out", out] + pw)
            answers[fmt] = [code, digest(out) if code == 0 else None]
        for fmt in ("svg", "pdf"):
            if area is None:
                answers[fmt] = ["no-area", None]
                continue
            out = os.path.join(tmp, "crop." + fmt)
            code, _ = run([kestrel, "crop", pdf, "--page", "1", "--area", area, "--format", fmt, "--out", out] + pw)
            answers[fmt] = [code, digest(out) if code == 0 else None]
        code, text = run([kestrel, "text", pdf, "--page", "1"] + pw)
        answers["text"] = [code, hashlib.sha256(text).hexdigest()]
    return answers


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--new", required=True, help="the kestrel under test (e.g. build/tools/kestrel)")
    ap.add_argument("--old", default=os.path.join(BASELINE, "kestrel"),
                    help="the kestrel to compare against (default: %(default)s)")
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", "/work/shared/corpus"),
                    help="the corpus, with its reference.tsv (default: $VELOMIRA_CORPUS or %(default)s)")
    ap.add_argument("--cache", default=os.path.join(BASELINE, "cache"),
                    help="the old build's answers, kept between runs (default: %(default)s)")
    ap.add_argument("--jobs", type=int, default=2, help="files compared at once (default: %(default)s)")
    ap.add_argument("--every", type=int, default=1, help="only every K-th file (default: %(default)s)")
    ap.add_argument("--only", default="", help="only files whose path holds this text")
    a = ap.parse_args()
    for what, path in (("new kestrel", a.new), ("old kestrel", a.old)):
        if not os.access(path, os.X_OK):
            sys.exit("same_outputs: the %s %s is not an executable file" % (what, path))
    if not os.path.isfile(os.path.join(a.corpus, "reference.tsv")):
        sys.exit("same_outputs: %s holds no reference.tsv; is it the corpus?" % a.corpus)
    cache = os.path.realpath(a.cache)
    if cache == TREE or cache.startswith(TREE + os.sep):
        sys.exit("same_outputs: the cache %s lies inside the source tree; keep it outside" % a.cache)
    table = passwords(a.corpus)
    files = sorted(r for r in table if r.lower().endswith(".pdf") and a.only in r)[::a.every]
    os.makedirs(a.cache, exist_ok=True)

    def one(rel):
        pdf = os.path.join(a.corpus, rel)
        password = table.get(rel, "-")
        pw = [] if password in ("-", "(empty)", "(unknown)") else ["--password", password]
        key = hashlib.sha256(rel.encode()).hexdigest()[:24]
        cached = os.path.join(a.cache, key + ".json")
        old = None
        if os.path.exists(cached):
            with open(cached) as f:
                old = json.load(f)
        if old is None:
            area = area_of(a.old, pdf, pw)
            old = {"area": area, "answers": outputs(a.old, pdf, pw, area)}
            if all(v[0] != "timeout" for v in old["answers"].values()):
                with open(cached + ".%d" % os.getpid(), "w") as f:
                    json.dump(old, f)
                os.replace(cached + ".%d" % os.getpid(), cached)
        new = outputs(a.new, pdf, pw, old["area"])
        return rel, old["answers"], new

    differ = 0
    counts = {k: 0 for k in KINDS}
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for rel, old, new in pool.map(one, files):
            for kind in KINDS:
                if old[kind] != new[kind]:
                    counts[kind] += 1
                    differ += 1
                    print("DIFF %-5s %s old=%s new=%s" % (kind, rel, old[kind][0], new[kind][0]), flush=True)
    print("files %d, outputs compared %d, differing %d (%s)" % (
        len(files), len(files) * len(KINDS), differ, ", ".join("%s %d" % kv for kv in counts.items())))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
