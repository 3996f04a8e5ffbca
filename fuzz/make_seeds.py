#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Makes the seeds of the document readers' fuzz targets from the corpus.

  fuzz/make_seeds.py FUZZ_BUILD_DIR [--corpus DIR] [--kestrel PATH] [--most N]

Writes into FUZZ_BUILD_DIR/fuzz-seeds/TARGET, beside the small seeds that the
build writes there (never into the project: the corpus's files stay out of
it):
  outline_links    corpus files with an outline, links or named destinations
  damaged_files    small corpus files behind the target's header: whole, with
                   their last bytes cut off, cut in half
  compact_rewrite  PDF crops of page 1 of corpus files, as kestrel writes them
                   and, where pdftocairo is installed, as cairo writes a page
  svg_compaction   SVG crops of page 1 of corpus files, the same two ways
At most N files of the corpus are taken for each target (spread over the
corpus in path order). The corpus is found as the tests find it
($VELOMIRA_CORPUS, else ../shared/corpus beside the project); without one
nothing is written. A crop that fails (a file kestrel cannot read) is left out.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# What each target's seeds may weigh, and the inputs they are made from.
MOST_INPUT_BYTES = {"outline_links": 1 << 20, "damaged_files": 256 << 10, "crops": 2 << 20}
MOST_SEED_BYTES = 1 << 20
# Headers of the damaged-file target (tests/common/FuzzDocuments.h): the
# 65536ths cut off the end, no flips.
DAMAGE_HEADERS = {"whole": b"\x00\x00\x00", "end-cut": b"\x00\x40\x00", "half-cut": b"\x80\x00\x00"}
NAVIGATION_WORDS = (b"/Outlines", b"/Link", b"/Dests")


def corpus_files(corpus, most_bytes):
    files = []
    for folder, _, names in os.walk(corpus):
        for name in names:
            path = os.path.join(folder, name)
            if name.lower().endswith(".pdf") and os.path.getsize(path) <= most_bytes:
                files.append(path)
    return sorted(files)


def spread(files, most):
    """At most `most` of the files, evenly spaced through them."""
    if len(files) <= most:
        return files
    return [files[i * len(files) // most] for i in range(most)]


def seed_name(corpus, path):
    return "corpus-" + os.path.relpath(path, corpus).replace(os.sep, "-")


def write(folder, name, data):
    if 0 < len(data) <= MOST_SEED_BYTES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        return 1
    return 0


def run(command, out):
    """The file a command wrote, or b"" when it failed."""
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", UBSAN_OPTIONS="halt_on_error=0")
    try:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, env=env)
    except subprocess.TimeoutExpired:
        return b""
    if done.returncode != 0 or not os.path.exists(out):
        return b""
    with open(out, "rb") as f:
        return f.read()


def crops(kind, files, corpus, folder, kestrel, temp):
    """Crops of page 1 of each file: by kestrel and by pdftocairo."""
    pdftocairo = shutil.which("pdftocairo")
    written = 0
    for path in files:
        name = seed_name(corpus, path)
        out = os.path.join(temp, "crop." + kind)
        if os.path.exists(out):
            os.remove(out)
        written += write(folder, name + "." + kind, run(
            [kestrel, "crop", path, "--page", "1", "--area", "0,0,100000,100000", "--format", kind, "--out", out],
            out))
        if pdftocairo:
            out = os.path.join(temp, "cairo." + kind)
            if os.path.exists(out):
                os.remove(out)
            written += write(folder, name + ".cairo." + kind,
                             run([pdftocairo, "-" + kind, "-f", "1", "-l", "1", path, out], out))
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS",
                                                           os.path.join(os.path.dirname(ROOT), "shared", "corpus")))
    parser.add_argument("--kestrel")
    parser.add_argument("--most", type=int, default=400)
    args = parser.parse_args()
    kestrel = args.kestrel or os.path.join(args.build, "bin", "kestrel")
    if not os.path.isdir(args.corpus):
        print(f"no corpus at {args.corpus}: only the build's own seeds")
        return 0
    seeds = os.path.join(args.build, "fuzz-seeds")
    folders = {}
    for target in ("outline_links", "damaged_files", "compact_rewrite", "svg_compaction"):
        folders[target] = os.path.join(seeds, target)
        os.makedirs(folders[target], exist_ok=True)
    counts = {}

    navigation = []
    for path in corpus_files(args.corpus, MOST_INPUT_BYTES["outline_links"]):
        with open(path, "rb") as f:
            data = f.read()
        if any(word in data for word in NAVIGATION_WORDS):
            navigation.append((path, data))
    counts["outline_links"] = sum(write(folders["outline_links"], seed_name(args.corpus, path), data)
                                  for path, data in spread(navigation, args.most))

    counts["damaged_files"] = 0
    for path in spread(corpus_files(args.corpus, MOST_INPUT_BYTES["damaged_files"]), args.most):
        with open(path, "rb") as f:
            data = f.read()
        for kind, header in DAMAGE_HEADERS.items():
            counts["damaged_files"] += write(folders["damaged_files"], seed_name(args.corpus, path) + "." + kind,
                                             header + data)

    if not os.access(kestrel, os.X_OK):
        print(f"no kestrel at {kestrel}: no crops", file=sys.stderr)
        return 1
    cropped = spread(corpus_files(args.corpus, MOST_INPUT_BYTES["crops"]), args.most)
    with tempfile.TemporaryDirectory() as temp:
        counts["compact_rewrite"] = crops("pdf", cropped, args.corpus, folders["compact_rewrite"], kestrel, temp)
        counts["svg_compaction"] = crops("svg", cropped, args.corpus, folders["svg_compaction"], kestrel, temp)
    for target, count in counts.items():
        print(f"{target}: {count} seeds from the corpus")
    return 0


if __name__ == "__main__":
    sys.exit(main())
