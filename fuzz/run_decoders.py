#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs the decoder fuzz targets from seeds taken out of real files and reports
what each did.

  fuzz/run_decoders.py FUZZ_BUILD_DIR [--seconds 600] [--parallel 2]
                       [--corpus DIR] [--targets jbig2_decoder,...]

FUZZ_BUILD_DIR is a build configured with -DVELOMIRA_FUZZ=ON (clang). The
seeds of each target are, in its input form: the streams of the corpus's
image objects that use its codec (JBIG2 with their globals, JPEG 2000, CCITT
fax; every image for image_decoder), the files of tests/fixtures/fuzz/TARGET
and the folder fuzz-seeds/TARGET that the build writes. Any other target named
in --targets runs from the last two alone. Each target runs for
--seconds with --parallel targets at a time, each target on one core, and
stops at its first finding (a crash, a leak, a timeout, memory past the
limits), which is kept in FUZZ_BUILD_DIR/fuzz-findings/TARGET. Prints one line per target: runs,
seeds, findings. Exits 1 when a target found something.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "bench"))
import corpus_tools  # noqa: E402
TARGETS = ["jbig2_decoder", "jpx_decoder", "ccitt_decoder", "image_decoder"]


def image_streams(pdf):
    """(number, dictionary, DecodeParms of the codec, filters) of each image stream."""
    return [o for o in corpus_tools.stream_objects(pdf) if o[1].get("/Subtype") == "/Image"]


def stream_bytes(pdf, number, raw):
    return corpus_tools.stream_data(pdf, number, raw)


def pdf_value(v):
    """A dictionary value from qpdf's JSON as PDF syntax (enough for image dictionaries)."""
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return str(v)
    if isinstance(v, list):
        return "[" + " ".join(pdf_value(x) for x in v) + "]"
    if isinstance(v, dict):
        return "<<" + " ".join(k + " " + pdf_value(x) for k, x in v.items()) + ">>"
    if isinstance(v, str) and v.startswith("u:"):
        return "(" + v[2:] + ")"
    if isinstance(v, str) and v.startswith("b:"):
        return "<" + v[2:] + ">"
    if isinstance(v, str) and v.endswith(" R"):
        return "null"  # references do not resolve in the target
    return str(v)


def corpus_seeds(corpus, seeds, limit):
    """Writes up to limit seeds per target from the corpus's images."""
    counts = {t: 0 for t in TARGETS}
    for folder, _, names in sorted(os.walk(corpus)):
        for name in sorted(names):
            if not name.endswith(".pdf") or all(counts[t] >= limit for t in TARGETS):
                continue
            pdf = os.path.join(folder, name)
            for number, d, parms, filters in image_streams(pdf):
                tag = "%s-%s" % (os.path.splitext(name)[0], number)
                last = filters[-1] if filters else ""

                def write(target, data):
                    if counts[target] >= limit or not data:
                        return
                    with open(os.path.join(seeds, target, tag), "wb") as f:
                        f.write(data)
                    counts[target] += 1

                if last == "/JBIG2Decode" and counts["jbig2_decoder"] < limit:
                    data = stream_bytes(pdf, number, len(filters) == 1)
                    g = parms.get("/JBIG2Globals")
                    globals_ = stream_bytes(pdf, g.split()[0], False) if isinstance(g, str) and g.endswith(" R") else b""
                    width, height = d.get("/Width"), d.get("/Height")
                    if len(globals_) < 65536 and isinstance(width, int) and isinstance(height, int):
                        shown = (min(max(width, 1), 65536) - 1).to_bytes(2, "big") + \
                            (min(max(height, 1), 65536) - 1).to_bytes(2, "big")
                        write("jbig2_decoder", shown + len(globals_).to_bytes(2, "big") + globals_ + data)
                elif last == "/JPXDecode" and counts["jpx_decoder"] < limit:
                    data = stream_bytes(pdf, number, len(filters) == 1)
                    write("jpx_decoder", bytes([1 if data[:4] == b"\xff\x4f\xff\x51" else 0]) + data)
                elif last == "/CCITTFaxDecode" and counts["ccitt_decoder"] < limit:
                    data = stream_bytes(pdf, number, len(filters) == 1)
                    k = parms.get("/K", 0)
                    columns = parms.get("/Columns", 1728)
                    rows = parms.get("/Rows", d.get("/Height", 1))
                    flags = (2 if parms.get("/EncodedByteAlign") else 0) | (0 if parms.get("/EndOfBlock") is False else 4)
                    if isinstance(k, int) and isinstance(columns, int) and isinstance(rows, int):
                        header = bytes([(max(-1, min(1, k)) + 1), (columns - 1) >> 8 & 255, (columns - 1) & 255,
                                        (max(rows, 1) - 1) % 200, flags])
                        write("ccitt_decoder", header + data)
                if counts["image_decoder"] < limit:
                    data = stream_bytes(pdf, number, True)
                    if len(data) < 1 << 20:
                        dictionary = "<<" + " ".join(k + " " + pdf_value(v) for k, v in d.items() if k != "/Length") + ">>"
                        write("image_decoder", b"\x00" + dictionary.encode("latin-1", "replace") + b"\x00\x00" + data)
    return counts


def run(build, target, seconds, seeds):
    binary = os.path.join(build, "bin", "fuzz_" + target)
    findings = os.path.join(build, "fuzz-findings", target)
    work = os.path.join(build, "fuzz-work", target)
    os.makedirs(findings, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    folders = [work, os.path.join(seeds, target)]
    for extra in (os.path.join(ROOT, "tests", "fixtures", "fuzz", target), os.path.join(build, "fuzz-seeds", target)):
        if os.path.isdir(extra):
            folders.append(extra)
    before = set(os.listdir(findings))
    log = os.path.join(build, "fuzz-findings", target + ".log")
    with open(log, "w") as out:
        subprocess.run([binary, "-max_total_time=%d" % seconds, "-rss_limit_mb=2048", "-malloc_limit_mb=1024",
                        "-timeout=60", "-max_len=1048576", "-print_final_stats=1",
                        "-artifact_prefix=" + findings + "/"] + folders, stdout=out, stderr=subprocess.STDOUT)
    text = open(log, errors="replace").read()
    runs = sum(int(n) for n in re.findall(r"stat::number_of_executed_units:\s*(\d+)", text))
    if not runs:
        m = re.findall(r"#(\d+)\s", text)
        runs = int(m[-1]) if m else 0
    new = sorted(set(os.listdir(findings)) - before)
    return target, runs, new, log


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--seconds", type=int, default=600)
    parser.add_argument("--parallel", type=int, default=2)
    parser.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    parser.add_argument("--seeds-per-target", type=int, default=200)
    parser.add_argument("--targets", default=",".join(TARGETS))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    targets = [t for t in args.targets.split(",") if t]
    seeds = os.path.join(build, "fuzz-corpus-seeds")
    for t in set(TARGETS) | set(targets):
        os.makedirs(os.path.join(seeds, t), exist_ok=True)
    wanted = os.path.isdir(args.corpus) and set(targets) & set(TARGETS)
    counts = corpus_seeds(args.corpus, seeds, args.seeds_per_target) if wanted else {}
    found_any = False
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.parallel) as pool:
        for target, runs, new, log in pool.map(lambda t: run(build, t, args.seconds, seeds), targets):
            found_any |= bool(new)
            print("%-14s %10d runs in %d s, %d corpus seeds, findings: %s (log %s)"
                  % (target, runs, args.seconds, counts.get(target, 0), ", ".join(new) or "none", log), flush=True)
    return 1 if found_any else 0


if __name__ == "__main__":
    sys.exit(main())
