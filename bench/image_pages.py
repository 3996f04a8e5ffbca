#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Image pages drawn by kestrel next to pdftoppm and mutool draw, in one run.

Writes test pages into a private temporary folder and renders each at 150 dpi
with `kestrel render`, `pdftoppm` and `mutool draw`, each run under
/usr/bin/time for its peak memory, the best of --runs runs for time. Reports
seconds and megabytes per program and kestrel's ratios to each peer.

Pages:
  flate-rgb     one 4000 x 3000 Flate RGB image over a Letter page
  smask-rgb     the same image with an 8-bit soft mask of the same size
  inline-5000   5,000 small inline images (BI ... ID ... EI)
  dct-rgb       the 4000 x 3000 picture as a baseline JPEG (DCTDecode, cjpeg -quality 85)

Usage: bench/image_pages.py [--kestrel BIN] [--runs N] [--pages NAME,...]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DPI = 150


def pdf_file(objects):
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def page_objects(content, resources):
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " +
            resources + b" >>",
            stream(b"", content)]


def photo_rgb(width, height):
    """A smooth picture with some detail, so that Flate does not shrink it to nothing."""
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        gy = (y * 255) // (height - 1)
        for x in range(width):
            gx = (x * 255) // (width - 1)
            row[3 * x] = gx
            row[3 * x + 1] = gy
            row[3 * x + 2] = (gx * 7 + gy * 13 + ((x * y) & 31)) & 255
        rows.append(bytes(row))
    return b"".join(rows)


def soft_mask(width, height):
    rows = []
    for y in range(height):
        rows.append(bytes(((x * 255) // (width - 1) + (y & 63)) & 255 for x in range(width)))
    return b"".join(rows)


def flate_rgb_page(with_smask):
    w, h = 4000, 3000
    image = zlib.compress(photo_rgb(w, h), 6)
    content = b"q 540 0 0 405 36 200 cm /Im0 Do Q"
    resources = b"<< /XObject << /Im0 5 0 R >> >>"
    extra = b" /SMask 6 0 R" if with_smask else b""
    objs = page_objects(content, resources)
    objs.append(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                       b"/BitsPerComponent 8 /Filter /FlateDecode" % (w, h) + extra, image))
    if with_smask:
        objs.append(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                           b"/BitsPerComponent 8 /Filter /FlateDecode" % (w, h), zlib.compress(soft_mask(w, h), 6)))
    return pdf_file(objs)


def dct_rgb_page():
    w, h = 4000, 3000
    ppm = b"P6\n%d %d\n255\n" % (w, h) + photo_rgb(w, h)
    jpeg = subprocess.run(["cjpeg", "-quality", "85"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    content = b"q 540 0 0 405 36 200 cm /Im0 Do Q"
    objs = page_objects(content, b"<< /XObject << /Im0 5 0 R >> >>")
    objs.append(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                       b"/BitsPerComponent 8 /Filter /DCTDecode" % (w, h), jpeg))
    return pdf_file(objs)


def inline_page(count):
    parts = []
    cols = 100
    for i in range(count):
        x, y = 6 + (i % cols) * 6, 40 + (i // cols) * 14
        r, g, b = (i * 37) & 255, (i * 91) & 255, (i * 53) & 255
        pixels = bytes([r, g, b, 255 - r, 255 - g, 255 - b] * 8)  # 4 x 4 RGB, two colours
        parts.append(b"q 5 0 0 12 %d %d cm BI /W 4 /H 4 /CS /RGB /BPC 8 ID " % (x, y) + pixels + b"\nEI Q\n")
    content = b"".join(parts)
    return pdf_file(page_objects(content, b"<< >>"))


PAGES = {
    "flate-rgb": lambda: flate_rgb_page(False),
    "smask-rgb": lambda: flate_rgb_page(True),
    "inline-5000": lambda: inline_page(5000),
    "dct-rgb": dct_rgb_page,
}


def timed(args, runs):
    """Best wall time of the runs and the largest peak memory (MB)."""
    best, peak, ok = None, 0.0, True
    for _ in range(runs):
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        ok = ok and p.returncode == 0
        lines = p.stderr.decode("utf-8", "replace").strip().splitlines()
        kb = int(lines[-1]) if lines and re.fullmatch(r"\d+", lines[-1]) else 0
        best = elapsed if best is None else min(best, elapsed)
        peak = max(peak, kb / 1024.0)
    return best, peak, ok


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--pages", default=",".join(PAGES))
    args = ap.parse_args()
    if not os.path.exists("/usr/bin/time"):
        sys.exit("image_pages: /usr/bin/time is missing (package time)")
    with tempfile.TemporaryDirectory(prefix="velomira-image-pages-") as tmp:
        print("%-12s %-9s %8s %8s" % ("page", "program", "seconds", "peak MB"))
        for name in args.pages.split(","):
            path = os.path.join(tmp, name + ".pdf")
            with open(path, "wb") as f:
                f.write(PAGES[name]())
            out = os.path.join(tmp, name)
            programs = {
                "kestrel": [args.kestrel, "render", path, "--page", "1", "--dpi", str(DPI), "--out", out + ".bmp"],
                "pdftoppm": ["pdftoppm", "-r", str(DPI), "-f", "1", "-l", "1", path, out + "-p"],
                "mutool": ["mutool", "draw", "-q", "-r", str(DPI), "-o", out + "-m.ppm", path, "1"],
            }
            results = {}
            for prog, cmd in programs.items():
                t, m, ok = timed(cmd, args.runs)
                results[prog] = (t, m)
                print("%-12s %-9s %8.3f %8.1f%s" % (name, prog, t, m, "" if ok else "  (failed)"))
            kt, km = results["kestrel"]
            for peer in ("pdftoppm", "mutool"):
                pt, pm = results[peer]
                print("%-12s kestrel/%s: time %.2fx, peak memory %.2fx" % (name, peer, kt / pt, km / pm))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
