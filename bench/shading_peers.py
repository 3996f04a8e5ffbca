#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Shadings and patterns drawn by kestrel, pdftoppm and mutool draw in one run.

Writes three pages: a letter page filled by one radial shading, a mesh of
10,000 Coons patches, and a page of 2-point tiles; renders each at 150 dpi
with each program (--repeat times, the median time counts) and reports the
seconds, the peak memory (maximum resident set of the process) and the ratios
kestrel/pdftoppm and kestrel/mutool.

Usage: bench/shading_peers.py [--kestrel BIN] [--repeat N] [--dpi D]
"""
import argparse
import os
import shutil
import statistics
import struct
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pdf(page_content, resources, extra):
    """A one-page letter file; extra objects are numbered from 5."""
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " + resources + b" >>",
            stream(b"", page_content)] + extra
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return bytes(out)


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def radial_page():
    return pdf(b"/Sh0 sh", b"<< /Shading << /Sh0 << /ShadingType 3 /ColorSpace /DeviceRGB "
               b"/Coords [200 300 20 350 450 500] /Extend [true true] /Function << /FunctionType 2 "
               b"/Domain [0 1] /C0 [1 0.8 0] /C1 [0 0.2 0.6] /N 1.5 >> >> >> >>", [])


def mesh_page(n=100):
    """n x n Coons patches over the page, each with its own four corner colours."""
    data = bytearray()
    w, h = 612.0 / n, 792.0 / n
    for j in range(n):
        for i in range(n):
            x0, y0 = i * w, j * h
            x1, y1 = x0 + w, y0 + h
            bulge = 0.2 * w if (i + j) % 2 else -0.2 * w
            # p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20 p10
            pts = [(x0, y0), (x0 + bulge, y0 + h / 3), (x0 - bulge, y0 + 2 * h / 3), (x0, y1),
                   (x0 + w / 3, y1), (x0 + 2 * w / 3, y1), (x1, y1), (x1, y0 + 2 * h / 3), (x1, y0 + h / 3),
                   (x1, y0), (x0 + 2 * w / 3, y0), (x0 + w / 3, y0)]
            data.append(0)
            for x, y in pts:
                data += struct.pack(">HH", int(max(0, min(65535, x / 612 * 65535))),
                                    int(max(0, min(65535, y / 792 * 65535))))
            for c in range(4):
                data += bytes(((i * 7 + c * 60) % 256, (j * 5 + c * 90) % 256, ((i + j) * 3 + c * 30) % 256))
    shading = stream(b"/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                     b"/BitsPerFlag 8 /Decode [0 612 0 792 0 1 0 1 0 1]", bytes(data))
    return pdf(b"/Sh0 sh", b"<< /Shading << /Sh0 5 0 R >> >>", [shading])


def tiles_page():
    cell = stream(b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] /XStep 2 /YStep 2 /Resources << >>",
                  b"0.8 0.1 0.1 rg 0 0 1 1 re f 0.1 0.2 0.8 rg 1 1 1 1 re f")
    return pdf(b"/Pattern cs /P0 scn 0 0 612 792 re f", b"<< /Pattern << /P0 5 0 R >> >>", [cell])


def measure(args):
    """(seconds, peak kilobytes) of one run, or None when it failed."""
    t0 = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execvp(args[0], args)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - t0
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        return None
    return elapsed, usage.ru_maxrss


def peer_commands(kestrel, path, dpi, work):
    """The command lines that draw page 1 of path at dpi, outputs in work."""
    return {
        "kestrel": [kestrel, "render", path, "--page", "1", "--dpi", dpi, "--out",
                    os.path.join(work, "k.bmp"), "--format", "bmp"],
        "pdftoppm": ["pdftoppm", "-r", dpi, "-f", "1", "-l", "1", path, os.path.join(work, "p")],
        "mutool": ["mutool", "draw", "-q", "-r", dpi, "-o", os.path.join(work, "m.ppm"), path, "1"],
    }


def compare(name, programs, repeat):
    """Runs each program repeat times, interleaved so that the machine's load
    falls on all alike; prints the median seconds, the peak memory and the
    ratios of kestrel to each peer."""
    results = {}
    for _ in range(repeat):
        for prog, cmd in programs.items():
            # kestrel holds a page in memory when its output name is there
            # already (the old file stays until the page is done); the peers
            # write over it. Every run starts without its output.
            if "--out" in cmd and os.path.exists(cmd[cmd.index("--out") + 1]):
                os.remove(cmd[cmd.index("--out") + 1])
            r = measure(cmd)
            if r:
                results.setdefault(prog, []).append(r)
    line = [f"{name}:"]
    med = {}
    for prog in programs:
        runs = results.get(prog)
        if not runs:
            line.append(f"{prog} failed")
            continue
        med[prog] = (statistics.median(t for t, _ in runs), max(m for _, m in runs))
        line.append(f"{prog} {med[prog][0]:.3f} s {med[prog][1] / 1024:.0f} MB")
    print("  ".join(line))
    if "kestrel" in med:
        for peer in ("pdftoppm", "mutool"):
            if peer in med:
                print(f"    kestrel/{peer}: time {med['kestrel'][0] / med[peer][0]:.2f}, "
                      f"peak memory {med['kestrel'][1] / med[peer][1]:.2f}")


def peer_arguments():
    """--kestrel, --repeat and --dpi; exits when a peer is not installed."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--dpi", type=int, default=150)
    args = ap.parse_args()
    for tool in ("pdftoppm", "mutool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: install poppler-utils and mupdf-tools (scripts/setup.sh)")
    return args


def main():
    args = peer_arguments()
    work = tempfile.mkdtemp(prefix="shading-peers-")
    try:
        pages = {"radial": radial_page(), "mesh 10000 patches": mesh_page(), "2-point tiles": tiles_page()}
        dpi = str(args.dpi)
        for name, data in pages.items():
            path = os.path.join(work, name.replace(" ", "_") + ".pdf")
            with open(path, "wb") as f:
                f.write(data)
            programs = peer_commands(args.kestrel, path, dpi, work)
            compare(name, programs, args.repeat)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
