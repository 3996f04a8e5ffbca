#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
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

With --before OTHER_BUILD, the PDF crops of that build's kestrel (an earlier
version) as well: their bytes per file and summed against ours and the PNG,
their agreement and text as above, and how far our crops' pixels agree with
theirs (files whose crop got larger, or whose agreement or text got worse,
are listed).

Usage: bench/vector_crops.py [CORPUS_DIR] [BUILD_DIR] [--jobs N] [--every K] [--misses] [--before OTHER_BUILD]"""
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
        and not sys.argv[i].startswith("--e") and not sys.argv[i].startswith("--b")]
CORPUS = args[0] if args else os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "../shared/corpus"))
BUILD = args[1] if len(args) > 1 else os.path.join(ROOT, "build")
JOBS = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 3
EVERY = int(sys.argv[sys.argv.index("--every") + 1]) if "--every" in sys.argv else 1
KESTREL = os.path.join(BUILD, "bin/kestrel")
BEFORE = (os.path.join(sys.argv[sys.argv.index("--before") + 1], "bin/kestrel")
          if "--before" in sys.argv else None)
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
        if BEFORE:
            before = os.path.join(tmp, "before.pdf")
            code, _ = run([BEFORE, "crop", pdf, "--page", "1", "--area", area, "--format", "pdf", "--out",
                           before] + pw)
            r["size_before"] = os.path.getsize(before) if code == 0 else None
            r["before_pdf"] = rasterise(before, "pdf", tmp, "bpdf") if code == 0 else None
            _, text = run(["pdftotext", before, "-"]) if code == 0 else (1, "")
            r["text_before"] = text
            # Our crop's pixels against the earlier crop's.
            r["same_as_before"] = (agreement(r["ours_pdf"], r["before_pdf"])
                                   if r["ours_pdf"] and r["before_pdf"] else None)
        for key in ("ours_pdf", "ours_svg", "peer_pdf", "peer_svg", "before_pdf"):
            if key in r:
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
        if BEFORE:
            r["f1_before"] = f1(r.pop("text_before"), theirs) if r["has_text"] else None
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
    if BEFORE:
        report_before(results)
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


def report_before(results):
    both = {rel: r for rel, r in results.items() if r["size_pdf"] and r.get("size_before")}
    ok = sum(1 for r in results.values() if r.get("before_pdf") is not None and r["before_pdf"] >= MATCH)
    print("earlier kestrel crop PDF agrees on %4d of %d pages" % (ok, len(results)))
    same = [r["same_as_before"] for r in both.values() if r["same_as_before"] is not None]
    print("PDF crop pixels vs the earlier crop's: %d of %d pages agree at %.0f%% or more (lowest %.4f)" %
          (sum(1 for v in same if v >= MATCH), len(same), 100 * MATCH, min(same, default=1)))
    texts = [(r["f1"], r["f1_before"]) for r in both.values() if r["f1"] is not None and r["f1_before"] is not None]
    print("text F1 mean %.4f (earlier %.4f) over %d pages with text" %
          (sum(a for a, _ in texts) / max(len(texts), 1), sum(b for _, b in texts) / max(len(texts), 1), len(texts)))
    for label, rows in (("all pages", both.values()), ("text areas", [r for r in both.values() if r["has_text"]])):
        rows = list(rows)
        after = sum(r["size_pdf"] for r in rows)
        before = sum(r["size_before"] for r in rows)
        png = sum(r["size_png"] or 0 for r in rows)
        smaller = sum(1 for r in rows if r["size_pdf"] < r["size_before"])
        larger = sum(1 for r in rows if r["size_pdf"] > r["size_before"])
        print("PDF crop bytes, %s (%d): %.3f MB, earlier %.3f MB (%.3f), 300 dpi PNG %.3f MB; smaller on %d, "
              "larger on %d; below the PNG %d, earlier %d" %
              (label, len(rows), after / 1e6, before / 1e6, after / max(before, 1), png / 1e6, smaller, larger,
               sum(1 for r in rows if r["size_png"] and r["size_pdf"] < r["size_png"]),
               sum(1 for r in rows if r["size_png"] and r["size_before"] < r["size_png"])))
    for rel, r in sorted(both.items()):
        worse = []
        if r["size_pdf"] > r["size_before"]:
            worse.append("bytes %d -> %d" % (r["size_before"], r["size_pdf"]))
        if (r["before_pdf"] or 0) >= MATCH > (r["ours_pdf"] or 0):
            worse.append("agreement %s -> %s" % (r["before_pdf"], r["ours_pdf"]))
        if r["f1"] is not None and r["f1_before"] is not None and r["f1"] < r["f1_before"] - 1e-9:
            worse.append("F1 %.3f -> %.3f" % (r["f1_before"], r["f1"]))
        if worse:
            print("worse than earlier:", rel, "; ".join(worse))


if __name__ == "__main__":
    main()
