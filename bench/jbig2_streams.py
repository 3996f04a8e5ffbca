#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The corpus's JBIG2 image streams decoded by bench_jbig2_decode and by
jbig2dec: pixels compared, segment types listed, decode time and peak memory
(GNU time) side by side.

  bench/jbig2_streams.py BUILD_DIR [CORPUS_DIR] [--check]

Prints one line per stream: file, object, segment types, the match with
jbig2dec and with poppler's decoder (pdfimages), our mean time over 20 runs
and peak KiB, jbig2dec's, and the ratios (ours / jbig2dec); --check exits 1
when a stream matches neither. The small streams of the corpus take less
time to decode than the programs take to start, so each line ends with the
decode times without start-up too: ours measured inside the program
(--repeat), jbig2dec's as its time less its time on an empty stream. Ends
with the geometric means of the ratios.
"""
import math
import os
import subprocess
import sys
import tempfile
import time

import corpus_tools

FILE_ID = bytes([0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A])

def jbig2_streams(pdf):
    """(number, number of its globals stream or None) of each stream whose
    only filter is JBIG2."""
    found = []
    for num, _, parms, filters in corpus_tools.stream_objects(pdf):
        if filters != ["/JBIG2Decode"]:
            continue
        g = parms.get("/JBIG2Globals")
        found.append((num, g.split()[0] if isinstance(g, str) and g.endswith(" R") else None))
    return found

def raw(pdf, num, path):
    with open(path, "wb") as f:
        f.write(corpus_tools.stream_data(pdf, num))

def segment_types(path, globals_path=None):
    types = set()
    for p in ([globals_path] if globals_path else []) + [path]:
        data = open(p, "rb").read()
        at = 0
        if data[:8] == FILE_ID:
            at = 9 if data[8] & 2 else 13
        while at + 11 <= len(data):
            number = int.from_bytes(data[at:at + 4], "big")
            flags = data[at + 4]
            t = flags & 0x3F
            count = data[at + 5] >> 5
            at += 6
            if count == 7:
                count = int.from_bytes(data[at - 1:at + 3], "big") & 0x1FFFFFFF
                at += 3 + (count + 8) // 8
            size = 1 if number <= 256 else 2 if number <= 65536 else 4
            at += count * size + (4 if flags & 0x40 else 1)
            length = int.from_bytes(data[at:at + 4], "big")
            at += 4
            types.add(t)
            if t == 51 or length == 0xFFFFFFFF:
                break
            at += length
    return sorted(types)

RUNS = 20

def timed(cmd):
    """Exit status, mean wall seconds over RUNS runs, peak KiB (GNU time)."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, capture_output=True, text=True)
    last = r.stderr.strip().splitlines()[-1] if r.stderr.strip() else "0"
    try:
        kib = int(last)
    except ValueError:
        kib = 0
    start = time.perf_counter()
    for _ in range(RUNS):
        subprocess.run(cmd, capture_output=True)
    return r.returncode, (time.perf_counter() - start) / RUNS, kib

def pbm_pixels(path):
    """Width, height and the rows with their padding bits cleared."""
    try:
        data = open(path, "rb").read()
    except OSError:
        return None
    parts = data.split(b"\n", 2)
    if len(parts) < 3 or parts[0] != b"P4":
        return None
    w, h = map(int, parts[1].split())
    rb = (w + 7) // 8
    rows = bytearray(parts[2][:rb * h].ljust(rb * h, b"\0"))
    if w % 8:
        mask = (0xFF << (8 - w % 8)) & 0xFF
        for y in range(h):
            rows[y * rb + rb - 1] &= mask
    return (w, h, bytes(rows))

def compare(a, b):
    if a is None or b is None:
        return None
    if a[:2] != b[:2]:
        return "size %dx%d vs %dx%d" % (a[0], a[1], b[0], b[1])
    diff = sum(bin(x ^ y).count("1") for x, y in zip(a[2], b[2]))
    return "match" if diff == 0 else "differ %d px" % diff

def poppler_image(pdf, num, tmp):
    """The image of object num as pdfimages (poppler's decoder) writes it."""
    listing = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout.splitlines()
    index = 0
    for line in listing[2:]:
        cols = line.split()
        if len(cols) > 11 and cols[10] == num:
            prefix = os.path.join(tmp, "pop")
            subprocess.run(["pdfimages", "-f", cols[0], "-l", cols[0], pdf, prefix], capture_output=True)
            first = int(listing[2].split()[0]) if len(listing) > 2 else 1
            # pdfimages numbers the images of the pages it was given from 0.
            nth = sum(1 for l in listing[2:] if l.split() and l.split()[0] == cols[0] and
                      listing.index(l) < listing.index(line))
            return pbm_pixels(prefix + "-%03d.pbm" % nth)
        index += 1
    return None

def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    check = "--check" in sys.argv
    build = args[0] if args else "build"
    corpus = args[1] if len(args) > 1 else os.environ.get("VELOMIRA_CORPUS", "../shared/corpus")
    ours = os.path.join(build, "bin", "bench_jbig2_decode")
    files = []
    for root, _, names in os.walk(corpus):
        for n in sorted(names):
            if n.endswith(".pdf"):
                p = os.path.join(root, n)
                with open(p, "rb") as f:
                    if b"JBIG2Decode" in f.read():
                        files.append(p)
    bad = 0
    ratios = []
    net_ratios = []
    with tempfile.TemporaryDirectory() as tmp:
        empty = os.path.join(tmp, "empty.bin")
        open(empty, "wb").close()
        _, start_up, _ = timed(["jbig2dec", "-e", "-t", "pbm", "-o", os.path.join(tmp, "e.pbm"), empty])
        for pdf in sorted(files):
            for num, gnum in jbig2_streams(pdf):
                s = os.path.join(tmp, "s.bin")
                raw(pdf, num, s)
                g = None
                if gnum:
                    g = os.path.join(tmp, "g.bin")
                    raw(pdf, gnum, g)
                for p in ["ours.pbm", "ref.pbm"] + [n for n in os.listdir(tmp) if n.startswith("pop")]:
                    if os.path.exists(os.path.join(tmp, p)):
                        os.remove(os.path.join(tmp, p))
                cmd = [ours, s] + (["--globals", g] if g else []) + [os.path.join(tmp, "ours.pbm")]
                _, t1, m1 = timed(cmd)
                ref = ["jbig2dec", "-t", "pbm", "-o", os.path.join(tmp, "ref.pbm")]
                embedded = open(s, "rb").read(8) != FILE_ID
                ref += [g, s] if g else (["-e", s] if embedded else [s])
                _, t2, m2 = timed(ref)
                a, b = pbm_pixels(os.path.join(tmp, "ours.pbm")), pbm_pixels(os.path.join(tmp, "ref.pbm"))
                c = poppler_image(pdf, num, tmp)
                if a is None:
                    verdict = "ours-none"
                else:
                    vj, vp = compare(a, b), compare(a, c)
                    verdict = "jbig2dec:%s poppler:%s" % (vj or "none", vp or "none")
                    if vj != "match" and vp != "match":
                        bad += 1
                types = ",".join(str(t) for t in segment_types(s, g))
                ratio_t = t1 / t2 if t2 > 0 else 0
                ratio_m = m1 / m2 if m2 > 0 else 0
                inside = subprocess.run(cmd[:-1] + ["--repeat", str(RUNS)], capture_output=True, text=True).stdout
                n1 = float(inside.split()[1]) if inside.startswith("decode ") else 0
                # jbig2dec's decode time is only told apart from its start-up
                # when it is a fifth of it or more.
                n2 = t2 - start_up if t2 > 1.2 * start_up else 0
                print("%s obj %s [%s] %s  ours %.4fs %dKiB  jbig2dec %.4fs %dKiB  time x%.2f mem x%.2f"
                      "  decode only: ours %.4fs jbig2dec %s" %
                      (os.path.relpath(pdf, corpus), num, types, verdict, t1, m1, t2, m2, ratio_t, ratio_m,
                       n1, "%.4fs x%.2f" % (n2, n1 / n2) if n1 > 0 and n2 > 0 else "below its start-up"))
                sys.stdout.flush()
                if ratio_t > 0 and ratio_m > 0:
                    ratios.append((ratio_t, ratio_m))
                if n1 > 0 and n2 > 0:
                    net_ratios.append(n1 / n2)
    if ratios:
        gt = math.exp(sum(math.log(t) for t, _ in ratios) / len(ratios))
        gm = math.exp(sum(math.log(m) for _, m in ratios) / len(ratios))
        print("geometric mean over %d streams: time x%.2f  peak memory x%.2f" % (len(ratios), gt, gm))
    if net_ratios:
        gn = math.exp(sum(math.log(r) for r in net_ratios) / len(net_ratios))
        print("geometric mean over %d streams, decode only: time x%.2f" % (len(net_ratios), gn))
    return 1 if check and bad else 0

if __name__ == "__main__":
    sys.exit(main())
