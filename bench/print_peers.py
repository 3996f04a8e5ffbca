#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A long document printed by kestrel next to pdftocairo -pdf, in one run.

kestrel prints every page of the document as one job in print-to-file mode
(`kestrel print FILE --printer P --file OUT`: pages drawn on the printer's
device in its pixels and kept as vectors, the job's PDF written to OUT), on a queue of a
private print scheduler that the script starts for the run
(tests/cups/scheduler.sh; A4 at 300 dpi); pdftocairo -pdf writes the same
pages as a PDF. Each program runs --runs times, interleaved; the script
prints the median wall time as pages per second, the peak memory (maximum
resident set), the output sizes and kestrel's ratios to pdftocairo.

Usage: bench/print_peers.py [--file PDF] [--kestrel BIN] [--runs N]
The default document is the corpus's longest file without a password.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from forms_peers import ROOT, run


def longest_corpus_file(corpus):
    best = None
    for line in open(os.path.join(corpus, "reference.tsv"), encoding="utf-8", errors="replace"):
        cols = line.rstrip("\n").split("\t")
        if line.startswith("#") or len(cols) < 4 or cols[3] != "-" or not cols[1].isdigit():
            continue
        if best is None or int(cols[1]) > best[1]:
            best = (os.path.join(corpus, cols[0]), int(cols[1]))
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--file")
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    if not shutil.which("pdftocairo"):
        sys.exit("pdftocairo is missing: install poppler-utils (scripts/setup.sh)")
    if args.file:
        path = args.file
        out = subprocess.run(["qpdf", "--show-npages", path], stdout=subprocess.PIPE, text=True)
        pages = int(out.stdout.strip() or 0)
    else:
        path, pages = longest_corpus_file(args.corpus)
    print(f"document: {os.path.relpath(path, args.corpus) if not args.file else path}, {pages} pages")

    work = tempfile.mkdtemp(prefix="print-bench-")
    os.chmod(work, 0o755)  # the scheduler may run as another user
    scheduler = os.path.join(work, "cups")
    script = os.path.join(ROOT, "tests", "cups", "scheduler.sh")
    subprocess.run(["bash", script, "start", scheduler], check=False)
    try:
        if os.path.exists(os.path.join(scheduler, "skip")):
            sys.exit("no print scheduler: " + open(os.path.join(scheduler, "skip")).read().strip())
        os.environ["CUPS_SERVER"] = os.path.join(scheduler, "sock")
        k_out, p_out = os.path.join(work, "kestrel.pdf"), os.path.join(work, "pdftocairo.pdf")
        programs = {
            "kestrel": [args.kestrel, "print", path, "--printer", "velomira-test", "--file", k_out],
            "pdftocairo": ["pdftocairo", "-pdf", path, p_out],
        }
        results = {k: [] for k in programs}
        for _ in range(args.runs):
            for k, cmd in programs.items():  # interleaved, so load hits both alike
                r = run(cmd)
                if r:
                    results[k].append(r)
        med = {}
        for k, rs in results.items():
            if not rs:
                print(f"  {k}: failed")
                continue
            med[k] = (statistics.median(t for t, _ in rs), max(m for _, m in rs))
            size = os.path.getsize(k_out if k == "kestrel" else p_out) / 1048576
            print(f"  {k:10s} {med[k][0]:.2f} s, {pages / med[k][0]:.1f} pages/s, peak {med[k][1] / 1024:.1f} MB, "
                  f"output {size:.1f} MB")
        if len(med) == 2:
            print(f"  kestrel/pdftocairo: time {med['kestrel'][0] / med['pdftocairo'][0]:.2f}, "
                  f"pages/s {med['pdftocairo'][0] / med['kestrel'][0]:.2f}, "
                  f"peak memory {med['kestrel'][1] / med['pdftocairo'][1]:.2f}, "
                  f"output size {os.path.getsize(k_out) / os.path.getsize(p_out):.2f}")
    finally:
        subprocess.run(["bash", script, "stop", scheduler], check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
