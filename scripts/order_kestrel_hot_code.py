#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes tools/kestrel_hot_code.ld: the functions kestrel runs on common
pages, placed side by side at the front of its code.

A simple page drawn by kestrel runs about 600 KB of its 5.5 MB of code,
spread over most of it; the kernel maps a file's pages around each one
touched, so that the process held about 4 MB of code in memory. With the
code that pages run gathered in one place, it holds under 2 MB.

The script draws the first page of a sample of the corpus (PNG and BMP, one
after the other), and an export of a few pages, under callgrind, keeps the
functions of kestrel's own code that ran, most used first, and writes them as
a linker script that the link of kestrel adds to the default one. Functions
that a later change renames or adds only fall back to their usual place:
regenerate the list after large changes.

Usage: scripts/order_kestrel_hot_code.py [BUILD_DIR] [CORPUS]
  (defaults: build, $VELOMIRA_CORPUS or ../shared/corpus; EVERY=15 picks
  every 15th file of the corpus, JOBS=2 runs at once). Needs valgrind, a
  build made with Ninja by GCC, and the corpus.
"""
import collections
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile

root = pathlib.Path(__file__).resolve().parent.parent
build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else root / "build").resolve()
corpus = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else os.environ.get("VELOMIRA_CORPUS", root.parent / "shared" / "corpus"))
every = int(os.environ.get("EVERY", "15"))
jobs = int(os.environ.get("JOBS", "2"))
kestrel = build / "bin" / "kestrel"
out = root / "tools" / "kestrel_hot_code.ld"


def functions_run(args, work):
    """The symbols of kestrel's own code that ran in one call of kestrel."""
    trace = pathlib.Path(work) / "callgrind.out"
    env = dict(os.environ, XDG_CACHE_HOME=str(pathlib.Path(work) / "cache"))
    subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={trace}", str(kestrel)] + args,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=600)
    if not trace.exists():
        return set()
    objects, names, ran, current = {}, {}, set(), None
    for line in trace.read_text(errors="replace").splitlines():
        m = re.match(r"^(c?ob|jfi|jfo)=\((\d+)\)(?: (.*))?", line)
        if m:
            if m.group(3):
                objects[m.group(2)] = m.group(3).strip()
            if m.group(1) == "ob":
                current = objects.get(m.group(2), "")
            continue
        m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?", line)
        if m:
            if m.group(3):
                names[m.group(2)] = m.group(3).strip()
            # Valgrind leaves the object of much of kestrel's code unnamed
            # ("???"): such functions count too, and kestrel's symbol table,
            # read below, keeps only its own.
            if m.group(1) == "fn" and current in (str(kestrel), "", "???"):
                ran.add(names[m.group(2)].split("'")[0])
    return ran


def archives():
    """The static archives of the drawing libraries that kestrel links."""
    link = subprocess.run(["ninja", "-C", str(build), "-t", "commands", "bin/kestrel"], capture_output=True, text=True).stdout
    words = link.strip().splitlines()[-1].split() if link.strip() else []
    return [w for w in words if w.endswith(".a") and not pathlib.Path(w).name.startswith("libvelomira")]


def one(args):
    with tempfile.TemporaryDirectory() as work:
        args = [a.replace("{work}", work) for a in args]
        return functions_run(args, work)


def main():
    files = sorted(str(p) for p in corpus.rglob("*.pdf"))[every // 2::every]
    runs = []
    for i, f in enumerate(files):
        fmt = "png" if i % 2 == 0 else "bmp"
        runs.append(["render", f, "--page", "1", "--dpi", "150", "--format", fmt, "--out", "{work}/page." + fmt])
    book = corpus / "documents" / "009-pdflatex-geotopo__GeoTopo-komprimiert.pdf"
    if book.exists():
        runs.append(["export", str(book), "--first", "1", "--last", "6", "--dpi", "72", "--format", "png",
                     "--workers", "2", "--out", "{work}/page.png"])
    counts = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for ran in pool.map(one, runs):
            counts.update(ran)
    # Functions compiled into sections of their own (.text.NAME, or with a
    # prefix such as .text.unlikely.NAME) move alone. Archives built without
    # such sections move by whole members: those that common pages run
    # (in a tenth of the runs) where the run part is at least a sixth of the
    # member or the member is small.
    sizes, at, aliases = {}, {}, collections.defaultdict(list)  # kestrel's functions
    symbols = subprocess.run(["nm", "-S", "--defined-only", str(kestrel)], capture_output=True, text=True, check=True)
    for line in symbols.stdout.splitlines():
        p = line.split()
        if len(p) in (3, 4) and p[-2] in "tTwW":
            sizes[p[-1]] = int(p[1], 16) if len(p) == 4 else 0
            at[p[-1]] = p[0]
            aliases[p[0]].append(p[-1])
    runtime = [subprocess.run(["g++", f"-print-file-name={name}"], capture_output=True, text=True).stdout.strip()
               for name in ("libstdc++.a", "libgcc.a")]
    runtime = [r for r in runtime if os.path.isabs(r)]

    # The code sections of kestrel's own objects and of the runtime.
    objects = [str(p) for p in (build / "lib").glob("libvelomira_*.a")]
    objects += [str(p) for p in (build / "tools").rglob("kestrel.cpp.o")] + runtime
    present = set()
    for o in objects:
        listing = subprocess.run(["readelf", "-SW", o], capture_output=True, text=True).stdout
        present.update(re.findall(r"\] (\.text\.\S+)", listing))

    def sections(n):
        # A constructor or destructor runs under one of its names (C1, C2)
        # while its section bears another: every name at its address counts.
        # The cold part of f (symbol f.cold) lies in .text.unlikely.f: it
        # moves only when it ran itself. A function that is cold as a whole
        # has that section to itself.
        names = []
        for a in aliases.get(at.get(n), [n]):
            if a.endswith(".cold"):
                names += [f".text.unlikely.{a[:-5]}"]
                continue
            names += [f".text.{a}", f".text.hot.{a}", f".text.startup.{a}"]
            if a + ".cold" not in sizes:
                names.append(f".text.unlikely.{a}")
        return sorted({s for s in names if s in present and re.fullmatch(r"[A-Za-z0-9_.$]+", s)})

    member_of, member_bytes, run_bytes = {}, collections.Counter(), collections.Counter()
    for archive in archives() + runtime:
        listing = subprocess.run(["nm", "-A", "-S", "--defined-only", archive], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            p = line.split()
            if len(p) == 4 and p[2] in "tTwW":
                path, name = p[0].rsplit(":", 1)[0].split(":", 1)
                member = pathlib.Path(path).name + ":" + name
                member_of.setdefault(p[3], member)
                member_bytes[member] += int(p[1], 16)
    own = {n: sections(n) for n in counts if n in sizes}
    member_runs = collections.Counter()
    for n, c in counts.items():
        if n in sizes and not own[n] and n in member_of and c * 10 >= len(runs):
            run_bytes[member_of[n]] += sizes[n]
            member_runs[member_of[n]] = max(member_runs[member_of[n]], c)
    members = sorted((m for m in run_bytes if run_bytes[m] * 6 >= member_bytes[m] or member_bytes[m] <= 16384),
                     key=lambda m: (-member_runs[m], m))
    order = sorted((n for n in own if own[n]), key=lambda n: (-counts[n], n))
    placed = set()

    with open(out, "w") as f:
        f.write("/* Generated by scripts/order_kestrel_hot_code.py: the functions kestrel runs on\n"
                f"   common pages ({len(runs)} sample runs), most used first, side by side ahead of\n"
                "   the rest of its code. Added to the default linker script. */\n")
        f.write("SECTIONS\n{\n  .text.kestrel_hot :\n  {\n")
        for n in order:
            names = [s for s in own[n] if s not in placed]
            placed.update(names)
            if names:
                f.write(f"    *({' '.join(names)})\n")
        for m in members:
            f.write(f"    *{m}(.text .text.*)\n")
        f.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"{out}: {len(order)} functions and {len(members)} archive members from {len(runs)} runs")


if __name__ == "__main__":
    main()
