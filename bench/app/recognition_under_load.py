#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Text read from one area of a scanned page by the viewer (crop tool, a drag,
Ctrl+C) and by the driver (kestrel text --recognise --area), side by side on a
machine whose cores are all busy.

The page: a page of text under a green bar (bench/viewer_screen.py) drawn by
pdftoppm at 300 dpi and stored as a PDF that holds only that picture. The
area: AREA_W x AREA_H points from AREA_X, AREA_Y (top-left corner of the page),
over some twenty lines of text.

LOOPS busy loops (one per core by default) run from before the viewer starts
until the last run ends. Each run, in turn:
- the viewer: started on a virtual X screen with settings of its own; the
  page is found on the screen by its green bar, which gives the page's place
  and zoom; the crop tool is switched on (Ctrl+K), the area dragged, the
  clipboard given a marker and Ctrl+C sent. Its time is from the key until
  the clipboard holds the text read (polled every POLL seconds with xclip);
- the driver: kestrel text SCAN --page 1 --recognise --area X,Y,W,H, from its
  start to its end (its process start and the document's opening included,
  which the viewer's job does too).
The medians of RUNS runs are printed and the ratio viewer / driver (goal: 1.0
to 1.5). The viewer's words are checked to hold a word of the page.

--viewer-env NAME=VALUE starts the viewer with that in its environment (say
OMP_THREAD_LIMIT=1, to compare a limit the thread runtime reads at its start),
--loops 0 measures a quiet machine.

Usage: bench/app/recognition_under_load.py [--runs N] [--loops N] [--build DIR]
           [--viewer-env NAME=VALUE ...]
Needs xvfb-run (or a DISPLAY), xdotool, xclip and pdftoppm; run by hand, never
by ctest.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from corpus_tools import picture_pdf  # noqa: E402
from viewer_screen import BAR, Screen, fresh_home, make_pdf, stop_viewer, under_xvfb, xdotool  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 1024
AREA_X, AREA_Y, AREA_W, AREA_H = 60, 200, 250, 220
# The bar of make_pdf's pages in points from the page's top-left corner.
BAR_LEFT, BAR_TOP, BAR_WIDTH = 72, 792 - 740, 300
POLL = 0.1
WAIT = 900.0  # a reading not done by then ends the run


def clipboard():
    return subprocess.run(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def set_clipboard(text):
    subprocess.run(["xclip", "-selection", "clipboard"], input=text, text=True, check=True)


def bar_box(screen):
    """(left, top, right, bottom) of the green bar's pixels on the screen; None when none shows."""
    data, stride = screen.grab(), screen.width * 4
    left, top, right, bottom = None, None, None, None
    for y in range(screen.height):
        row = data[y * stride:(y + 1) * stride]
        first = row.find(BAR)
        while first >= 0 and first % 4:
            first = row.find(BAR, first + 1)
        if first < 0:
            continue
        last = row.rfind(BAR)
        while last >= 0 and last % 4:
            last = row.rfind(BAR, 0, last)
        top = y if top is None else top
        bottom = y
        left = first // 4 if left is None else min(left, first // 4)
        right = last // 4 if right is None else max(right, last // 4)
    return None if top is None else (left, top, right, bottom)


def wait_for(check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(POLL)
    return None


def viewer_run(velomira, scan, work, extra_env):
    """Seconds from Ctrl+C to the text on the clipboard, and the text."""
    env = fresh_home(work)
    env.update(extra_env)
    proc = subprocess.Popen([velomira, scan], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for(lambda: xdotool("search", "--onlyvisible", "--pid", str(proc.pid)).split(), 120)
        if not window:
            sys.exit("the viewer showed no window")
        xdotool("windowmove", "--sync", window[-1], "0", "0")
        xdotool("windowsize", "--sync", window[-1], "1000", "900")
        xdotool("windowfocus", "--sync", window[-1])
        screen = Screen()
        # The page drawn and settled: the bar found twice at the same place.
        previous = None

        def settled():
            nonlocal previous
            box = bar_box(screen)
            same = box is not None and box == previous and box[2] - box[0] > 50
            previous = box
            return box if same else None
        box = wait_for(settled, 120)
        if not box:
            sys.exit("the viewer showed no page")
        scale = (box[2] + 1 - box[0]) / BAR_WIDTH  # pixels per point
        x0 = box[0] + round((AREA_X - BAR_LEFT) * scale)
        y0 = box[1] + round((AREA_Y - BAR_TOP) * scale)
        x1, y1 = x0 + round(AREA_W * scale), y0 + round(AREA_H * scale)
        xdotool("key", "--clearmodifiers", "ctrl+k")
        time.sleep(0.5)
        xdotool("mousemove", str(x0), str(y0), "mousedown", "1")
        for step in range(1, 5):
            xdotool("mousemove", str(x0 + (x1 - x0) * step // 4), str(y0 + (y1 - y0) * step // 4))
            time.sleep(0.05)
        xdotool("mouseup", "1")
        time.sleep(0.5)
        marker = "before %d" % time.monotonic_ns()
        set_clipboard(marker)
        start = time.monotonic()
        xdotool("key", "--clearmodifiers", "ctrl+c")
        text = wait_for(lambda: (lambda got: got if got and got != marker else None)(clipboard()), WAIT)
        took = time.monotonic() - start
        if text is None:
            sys.exit("the viewer put no text on the clipboard within %d s" % WAIT)
        return took, text
    finally:
        stop_viewer(proc)


def driver_run(kestrel, scan):
    start = time.monotonic()
    p = subprocess.run([kestrel, "text", scan, "--page", "1", "--recognise", "--area",
                        "%g,%g,%g,%g" % (AREA_X, AREA_Y, AREA_W, AREA_H)],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=WAIT)
    took = time.monotonic() - start
    if p.returncode != 0:
        sys.exit("kestrel failed: " + p.stderr)
    return took, p.stdout


def busy_loops(count):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--loops", type=int, default=os.cpu_count() or 8)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--viewer-env", action="append", default=[])
    args = parser.parse_args()
    velomira = os.path.join(args.build, "bin/velomira")
    kestrel = os.path.join(args.build, "bin/kestrel")
    for program in (velomira, kestrel):
        if not os.access(program, os.X_OK):
            sys.exit(f"no {program}: build it first")
    extra_env = dict(item.partition("=")[::2] for item in args.viewer_env)
    under_xvfb(SCREEN_W, SCREEN_H)
    with tempfile.TemporaryDirectory() as work:
        text_pdf, scan = os.path.join(work, "text.pdf"), os.path.join(work, "scan.pdf")
        make_pdf(text_pdf, 1)
        subprocess.run(["pdftoppm", "-r", "300", "-singlefile", text_pdf, os.path.join(work, "page")], check=True)
        picture_pdf(os.path.join(work, "page.ppm"), scan)
        loops = busy_loops(args.loops)
        viewer, driver = [], []
        try:
            for run in range(args.runs):
                took, text = viewer_run(velomira, scan, work, extra_env)
                if "quick" not in text:
                    sys.exit("the viewer's text lacks the page's words: %r" % text[:200])
                viewer.append(took)
                took, text = driver_run(kestrel, scan)
                if "quick" not in text:
                    sys.exit("kestrel's text lacks the page's words: %r" % text[:200])
                driver.append(took)
                print("run %d: viewer %.2f s, kestrel %.2f s" % (run + 1, viewer[-1], driver[-1]), flush=True)
        finally:
            for loop in loops:
                loop.kill()
                loop.wait()
    v, d = statistics.median(viewer), statistics.median(driver)
    extra = " ".join(args.viewer_env)
    print("area %gx%g pt of a scanned page, %d busy loops, %d runs%s" %
          (AREA_W, AREA_H, args.loops, args.runs, (", viewer with " + extra) if extra else ""))
    print("viewer Ctrl+C to clipboard: %.2f s (median)" % v)
    print("kestrel text --recognise:   %.2f s (median)" % d)
    print("ratio viewer / kestrel: %.2f (goal 1.0-1.5)" % (v / d))


if __name__ == "__main__":
    main()
