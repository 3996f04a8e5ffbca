#!/usr/bin/env python3
"""Crop areas written as vectors, against poppler on page 1 of every corpus
file: the middle of the page (a quarter in from each side) cropped by

- kestrel crop --format pdf, rasterised by pdftoppm at 144 dpi;
- kestrel crop --format svg, rasterised by rsvg-convert at 144 dpi;
- the peers' own crops of the same area: pdftocairo -pdf and -svg with the
  area as their crop box (rasterised the same way);

each compared with pdftoppm's render of the area of the original at 144 dpi
by the project's tolerant rule (page_agreement: a pixel agrees when one
within a pixel of it is within 32/255), a page agreeing at 97% or more.
Also: the text of our PDF crop against pdftotext's text of that area of the
original (bag-of-words F1, pages with text only), and, on those pages, our
PDF and SVG crops' sizes against the PNG of the area at 300 dpi.

Usage: bench/vector_crops.py [CORPUS_DIR] [BUILD_DIR] [--jobs N] [--every K] [--misses]"""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

from corpus_tools import passwords, run
from text_peers import f1, words

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
args = [a for i, a in enumerate(sys.argv[1:]) if not a.startswith("--") and not sys.argv[i].startswith("--j")
        and not sys.argv[i].startswith("--e")]
CORPUS = args[0] if args else os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "../shared/corpus"))
BUILD = args[1] if len(args) > 1 else os.path.join(ROOT, "build")
JOBS = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 3
EVERY = int(sys.argv[sys.argv.index("--every") + 1]) if "--every" in sys.argv else 1
KESTREL = os.path.join(BUILD, "bin/kestrel")
AGREE = os.path.join(BUILD, "bin/page_agreement")
DPI = 144
MATCH = 0.97


def as_ppm(png, ppm):
    """A PNG flattened on white as binary PPM for page_agreement."""
    return run(["convert", png, "-background", "white", "-flatten", ppm])[0] == 0 and os.path.exists(ppm)


def agreement(ours, reference):
    code, out = run([AGREE, ours, reference])
    try:
        return float(out.split()[0]) if code == 0 else None
    except (ValueError, IndexError):
        return None


def page_size(pdf, pw):
    """The drawn page 1's width and height in points, and where its top-left
    corner lies on the media box as drawn (poppler's text and cairo outputs
    measure an area from there: pdftotext and pdftocairo -pdf/-svg take no
    -cropbox with an area)."""
    code, out = run(["pdfinfo", "-f", "1", "-l", "1", "-box"] + pw + [pdf])
    if code != 0:
        return None
    number = r"\s+([-\d.]+)"
    size = re.search(r"Page\s+1 size:\s+([\d.]+) x ([\d.]+)", out)
    media = re.search(r"Page\s+1 MediaBox:" + number * 4, out)
    crop = re.search(r"Page\s+1 CropBox:" + number * 4, out)
    rot = re.search(r"Page\s+1 rot:\s+(\d+)", out)
    turn = int(rot.group(1)) % 360 if rot else 0
    dx = dy = 0.0
    if crop:
        c = [float(v) for v in crop.groups()]
        w, h = c[2] - c[0], c[3] - c[1]
        if media:
            m = [float(v) for v in media.groups()]
            # The crop box's top-left corner as drawn, from the media box's.
            dx, dy = {0: (c[0] - m[0], m[3] - c[3]), 90: (c[1] - m[1], c[0] - m[0]),
                      180: (m[2] - c[2], c[1] - m[1]), 270: (m[3] - c[3], m[2] - c[2])}.get(turn, (0.0, 0.0))
    elif size:
        w, h = float(size.group(1)), float(size.group(2))
    else:
        return None
    if turn % 180 == 90:
        w, h = h, w
    return w, h, dx, dy


def one(rel):
    pdf = os.path.join(CORPUS, rel)
    password = PASSWORDS.get(rel, "-")
    if password == "(unknown)":
        return rel, None
    pw = [] if password in ("-", "(empty)") else ["--password", password]
    ppw = [] if password in ("-", "(empty)") else ["-upw", password]
    size = page_size(pdf, ppw)
    if not size:
        return rel, None
    w, h, dx, dy = size
    # The area in whole points where the peers measure it (pdftotext and
    # pdftocairo take whole points), from the media box's corner; ours is
    # the same area from the drawn box's corner.
    x, y, cw, ch = round(w / 4 + dx), round(h / 4 + dy), round(w / 2), round(h / 2)
    area = ",".join("%.3f" % v for v in (x - dx, y - dy, cw, ch))
    px = [str(round(v * DPI / 72)) for v in (x, y, cw, ch)]
    r = {}
    with tempfile.TemporaryDirectory() as tmp:
        ref = os.path.join(tmp, "ref")
        if run(["pdftoppm", "-r", str(DPI), "-f", "1", "-l", "1", "-singlefile", "-x", px[0], "-y", px[1],
                "-W", px[2], "-H", px[3]] + ppw + [pdf, ref])[0] != 0:
            return rel, None
        ref += ".ppm"
        for fmt in ("pdf", "svg"):
            out = os.path.join(tmp, "ours." + fmt)
            code, _ = run([KESTREL, "crop", pdf, "--page", "1", "--area", area, "--format", fmt, "--out", out] + pw)
            r["ours_" + fmt] = rasterise(out, fmt, tmp, "o" + fmt) if code == 0 else None
            r["size_" + fmt] = os.path.getsize(out) if code == 0 else None
            # The peer's crop: poppler's cairo output with the area as its crop box.
            peer = os.path.join(tmp, "peer." + fmt)
            code, _ = run(["pdftocairo", "-" + fmt, "-f", "1", "-l", "1", "-r", "72", "-x", "%d" % round(x),
                           "-y", "%d" % round(y), "-W", "%d" % round(cw), "-H", "%d" % round(ch), "-paperw",
                           "%d" % round(cw), "-paperh", "%d" % round(ch), "-nocenter"] + ppw + [pdf, peer])
            r["peer_" + fmt] = rasterise(peer, fmt, tmp, "p" + fmt) if code == 0 and os.path.exists(peer) else None
        for key in ("ours_pdf", "ours_svg", "peer_pdf", "peer_svg"):
            r[key] = agreement(r[key], ref) if r[key] else None
        png = os.path.join(tmp, "area.png")
        code, _ = run([KESTREL, "crop", pdf, "--page", "1", "--area", area, "--format", "png", "--dpi", "300",
                       "--out", png] + pw)
        r["size_png"] = os.path.getsize(png) if code == 0 else None
        _, theirs = run(["pdftotext", "-f", "1", "-l", "1", "-x", "%d" % round(x), "-y", "%d" % round(y), "-W",
                         "%d" % round(cw), "-H", "%d" % round(ch)] + ppw + [pdf, "-"])
        r["has_text"] = bool(words(theirs))
        ours_pdf = os.path.join(tmp, "ours.pdf")
        _, ours = run(["pdftotext", ours_pdf, "-"]) if os.path.exists(ours_pdf) else (1, "")
        r["f1"] = f1(ours, theirs) if r["has_text"] else None
    return rel, r


def rasterise(path, fmt, tmp, name):
    out = os.path.join(tmp, name)
    if fmt == "pdf":
        if run(["pdftoppm", "-r", str(DPI), "-f", "1", "-l", "1", "-singlefile", path, out])[0] != 0:
            return None
        return out + ".ppm"
    png = out + ".png"
    if run(["rsvg-convert", "-d", str(DPI), "-p", str(DPI), "-b", "white", path, "-o", png])[0] != 0:
        return None
    return out + ".ppm" if as_ppm(png, out + ".ppm") else None


PASSWORDS = passwords(CORPUS)


def main():
    files = sorted(p for p in PASSWORDS if p.endswith(".pdf"))[::EVERY]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        for rel, r in pool.map(one, files):
            if r is not None:
                results[rel] = r
    n = len(results)
    print("pages compared: %d of %d files" % (n, len(files)))
    for key, label in (("ours_pdf", "kestrel crop PDF"), ("peer_pdf", "pdftocairo -pdf crop"),
                       ("ours_svg", "kestrel crop SVG"), ("peer_svg", "pdftocairo -svg crop")):
        ok = sum(1 for r in results.values() if r[key] is not None and r[key] >= MATCH)
        failed = sum(1 for r in results.values() if r[key] is None)
        print("%-22s agrees on %4d of %d pages (%.1f%%), %d not written or not readable" %
              (label, ok, n, 100.0 * ok / max(n, 1), failed))
    texts = [r["f1"] for r in results.values() if r["f1"] is not None]
    good = sum(1 for v in texts if v >= 0.9)
    print("text: PDF crop vs pdftotext of the area: F1 >= 0.9 on %d of %d pages with text (mean %.3f)" %
          (good, len(texts), sum(texts) / max(len(texts), 1)))
    sized = [r for r in results.values() if r["has_text"] and r["size_png"] and r["size_pdf"] and r["size_svg"]]
    for fmt in ("pdf", "svg"):
        smaller = sum(1 for r in sized if r["size_" + fmt] < r["size_png"])
        total = sum(r["size_" + fmt] for r in sized)
        print("%s crops of text areas smaller than the 300 dpi PNG: %d of %d (total %.1f MB vs %.1f MB)" %
              (fmt.upper(), smaller, len(sized), total / 1e6, sum(r["size_png"] for r in sized) / 1e6))
    if "--misses" in sys.argv:
        for rel, r in sorted(results.items()):
            if (r["ours_pdf"] or 0) < MATCH or (r["ours_svg"] or 0) < MATCH:
                print("miss", rel, r["ours_pdf"], r["peer_pdf"], r["ours_svg"], r["peer_svg"])
        for rel, r in sorted(results.items()):
            if r["f1"] is not None and r["f1"] < 0.9:
                print("text miss %s F1 %.3f" % (rel, r["f1"]))
            if r["has_text"] and r["size_png"] and ((r["size_pdf"] or 0) >= r["size_png"] or
                                                    (r["size_svg"] or 0) >= r["size_png"]):
                print("size miss %s pdf %s svg %s png %s" % (rel, r["size_pdf"], r["size_svg"], r["size_png"]))


if __name__ == "__main__":
    main()
