#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Form XObjects drawn by kestrel, pdftoppm and mutool draw in the same run.

Two pages written here: one form drawn 2,000 times (a grid of small copies),
and 20 forms nested in each other, each turned and shrunk. Each is rendered at
150 dpi by the three programs, --runs times each, and the script reports the
median wall time and the peak memory (maximum resident set) of each program,
and kestrel's ratios to both peers.

Usage: bench/forms_peers.py [--kestrel BIN] [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def assemble(objs):
    out = b"%PDF-1.5\n"
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n".encode() + o.encode("latin-1") + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objs) + 1}\n0000000000 65535 f \n".encode()
    for off in offsets:
        out += f"{off:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objs) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return out


def stream(d, content):
    return f"<< {d} /Length {len(content)} >>\nstream\n{content}\nendstream"


def page(content, resources, extras):
    return assemble(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     f"/Resources << {resources} >> >>", stream("", content)] + extras)


SHAPE = ("0.2 0.4 0.8 rg 0 5 m 0 12 3 15 10 15 c 17 15 20 12 20 5 c 20 -2 17 -5 10 -5 c 3 -5 0 -2 0 5 c f "
         "0.8 0.1 0.1 RG 1.5 w 2 0 m 18 10 l S")


def many_forms():
    cells = []
    for i in range(2000):
        x, y = 6 + (i % 40) * 15, 10 + (i // 40) * 15.5
        cells.append(f"q 0.6 0 0 0.6 {x} {y} cm /F Do Q")
    form = stream("/Type /XObject /Subtype /Form /BBox [-2 -7 22 17]", SHAPE)
    return page("\n".join(cells), "/XObject << /F 5 0 R >>", [form])


def nested_forms(depth=20):
    extras = []
    for i in range(depth):
        nxt = f"/N Do" if i + 1 < depth else ""
        res = f"/Resources << /XObject << /N {6 + i} 0 R >> >>" if i + 1 < depth else ""
        extras.append(stream(f"/Type /XObject /Subtype /Form /BBox [-400 -400 400 400] "
                             f"/Matrix [0.93 0.12 -0.12 0.93 4 3] {res}",
                             f"{SHAPE} 0 0 0 RG 0.5 w -300 -300 600 600 re S {nxt}"))
    return page("1 0 0 1 306 396 cm /N Do", "/XObject << /N 5 0 R >>", extras)


def run(args):
    """(seconds, peak kilobytes) of one run, or None when it failed."""
    t0 = time.monotonic()
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    t = time.monotonic() - t0
    return (t, usage.ru_maxrss) if status == 0 else None


def time_pages(pages, kestrel, runs, prefix):
    """Renders each (name, pdf bytes) at 150 dpi with the three programs, runs
    times each, interleaved, and prints median times, peak memory and ratios."""
    for tool in ("pdftoppm", "mutool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: install poppler-utils and mupdf-tools (scripts/setup.sh)")
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        for name, pdf in pages:
            path = os.path.join(work, "page.pdf")
            with open(path, "wb") as f:
                f.write(pdf)
            programs = {
                "kestrel": [kestrel, "render", path, "--page", "1", "--dpi", "150", "--out",
                            os.path.join(work, "k.bmp"), "--format", "bmp"],
                "pdftoppm": ["pdftoppm", "-r", "150", "-f", "1", "-l", "1", path, os.path.join(work, "p")],
                "mutool": ["mutool", "draw", "-q", "-r", "150", "-o", os.path.join(work, "m.ppm"), path, "1"],
            }
            results = {k: [] for k in programs}
            for _ in range(runs):
                for k, cmd in programs.items():  # interleaved, so load hits all alike
                    r = run(cmd)
                    if r:
                        results[k].append(r)
            print(f"{name}:")
            med = {}
            for k, rs in results.items():
                if not rs:
                    print(f"  {k}: failed")
                    continue
                med[k] = (statistics.median(t for t, _ in rs), max(m for _, m in rs))
                print(f"  {k:9s} {med[k][0]:.3f} s, peak {med[k][1] / 1024:.1f} MB")
            if "kestrel" in med:
                for peer in ("pdftoppm", "mutool"):
                    if peer in med:
                        print(f"  kestrel/{peer}: time {med['kestrel'][0] / med[peer][0]:.2f}, "
                              f"peak memory {med['kestrel'][1] / med[peer][1]:.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    time_pages((("one form 2000 times", many_forms()), ("20 nested forms", nested_forms())),
               args.kestrel, args.runs, "forms-peers-")


if __name__ == "__main__":
    main()
