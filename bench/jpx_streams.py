#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""JPEG 2000 streams of the corpus decoded by the engine next to opj_decompress,
and their pages drawn by kestrel next to pdftoppm and mutool draw.

Every stream with /JPXDecode of the corpus files that hold one is taken out
with qpdf (--raw-stream-data, decrypted, still JPEG 2000), decoded by
build/bin/bench_jpx_decode and by opj_decompress (both write the picture to a
file), each --repeat times; the fastest time and the largest peak memory are
reported with their ratios. Then page 1 of each file is rendered at 150 dpi
by kestrel, pdftoppm and mutool draw, with the same figures.

Usage: bench/jpx_streams.py [--corpus DIR] [--build DIR] [--repeat N]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
import corpus_tools


def measure(args, repeat):
    """Fastest wall time (s) and largest peak resident memory (MB) of args,
    the memory as GNU time reports it (the child's own, not the forking
    interpreter's)."""
    best, peak, ok = None, 0, True
    with tempfile.NamedTemporaryFile(prefix="velomira-time-") as note:
        for _ in range(repeat):
            start = time.perf_counter()
            rc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", note.name] + args,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            elapsed = time.perf_counter() - start
            ok = ok and rc == 0
            best = elapsed if best is None else min(best, elapsed)
            try:
                with open(note.name) as f:
                    peak = max(peak, int(f.read().split()[-1]) / 1024)
            except (ValueError, IndexError):
                pass
    return best, peak, ok


def passwords(corpus):
    """Path -> password of the files that need one."""
    return {k: v for k, v in corpus_tools.passwords(corpus).items() if v not in ("-", "(empty)", "(unknown)")}


def jpx_objects(path, password):
    return [int(num) for num, _, _, filters in corpus_tools.stream_objects(path, password) if "/JPXDecode" in filters]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--repeat", type=int, default=3)
    a = ap.parse_args()
    ours = os.path.join(a.build, "bin", "bench_jpx_decode")
    kestrel = os.path.join(a.build, "bin", "kestrel")
    pw = passwords(a.corpus)
    files = []
    for sub in ("render", "structure", "documents"):
        d = os.path.join(a.corpus, sub)
        for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
            path = os.path.join(d, name)
            with open(path, "rb") as f:
                if b"/JPXDecode" in f.read():
                    files.append((sub + "/" + name, path))
    tmp = tempfile.mkdtemp(prefix="velomira-jpx-")
    print("%-34s %6s %9s %9s %7s %8s %8s %7s" % ("stream", "bytes", "ours s", "opj s", "ratio", "ours MB", "opj MB", "ratio"))
    t_ratios, m_ratios = [], []
    for rel, path in files:
        password = pw.get(rel, "")
        for num in jpx_objects(path, password):
            raw = os.path.join(tmp, "s.jp2")
            with open(raw, "wb") as out:
                out.write(corpus_tools.stream_data(path, num, password=password))
            with open(raw, "rb") as f:
                head = f.read(12)
            # opj_decompress picks the codec by the name's extension.
            src = raw if head.startswith(b"\0\0\0\x0cjP") else os.path.join(tmp, "s.j2k")
            if src != raw:
                os.replace(raw, src)
            to, mo, oko = measure([ours, src, os.path.join(tmp, "ours.bmp")], a.repeat)
            tp, mp, okp = measure(["opj_decompress", "-quiet", "-i", src, "-o", os.path.join(tmp, "opj.bmp")], a.repeat)
            label = "%s:%d" % (os.path.basename(rel), num)
            flag = "" if oko and okp else "  (fails: %s)" % ", ".join(n for n, ok in (("ours", oko), ("opj", okp)) if not ok)
            print("%-34s %6d %9.3f %9.3f %7.2f %8.1f %8.1f %7.2f%s" % (label, os.path.getsize(src), to, tp, to / tp, mo, mp, mo / mp, flag))
            if oko and okp:
                t_ratios.append(to / tp)
                m_ratios.append(mo / mp)
    if t_ratios:
        print("streams: median time ratio %.2f, median memory ratio %.2f (ours / opj_decompress)" %
              (sorted(t_ratios)[len(t_ratios) // 2], sorted(m_ratios)[len(m_ratios) // 2]))
    print()
    print("%-26s %8s %8s %8s %7s %7s %7s %7s" % ("page 1 at 150 dpi", "ours s", "poppler", "mupdf", "t/pop", "t/mu", "MB/pop", "MB/mu"))
    for rel, path in files:
        password = pw.get(rel, "")
        extra = ["--password", password] if password else []
        to, mo, _ = measure([kestrel, "render", path, "--page", "1", "--dpi", "150", "--out", os.path.join(tmp, "k.bmp")] + extra, a.repeat)
        tp, mp, _ = measure(["pdftoppm", "-r", "150", "-f", "1", "-l", "1", "-singlefile"] + (["-upw", password] if password else []) + [path, os.path.join(tmp, "p")], a.repeat)
        tm, mm, _ = measure(["mutool", "draw", "-q", "-r", "150", "-o", os.path.join(tmp, "m.ppm")] + (["-p", password] if password else []) + [path, "1"], a.repeat)
        print("%-26s %8.3f %8.3f %8.3f %7.2f %7.2f %7.2f %7.2f" % (os.path.basename(rel), to, tp, tm, to / tp, to / tm, mo / mp, mo / mm))
    subprocess.run(["rm", "-rf", tmp])


if __name__ == "__main__":
    sys.exit(main())
