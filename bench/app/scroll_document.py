#!/usr/bin/env python3
"""A long document scrolled from end to end, wheel notch by notch, in the
viewer and in the desktop viewers that are installed, on one virtual X server.

The document: PAGES pages (2,000 by default) of text with a green bar, a
framed box and a curve drawn on each, written here.

For each viewer:
- first page shown: from starting its process until the screen holds the
  green bar of page 1 (polled with XGetImage);
- then the pointer is put on the middle of the viewer's window (xdotool) and
  wheel notches are sent through the XTEST extension, one at a time. After
  each notch a strip down the middle of the window is grabbed over and over
  until it differs from what it showed before the notch: the window has
  taken the notch and drawn the result. That wait is the notch's answer time; a
  window that is busy (its thread loading, laying out or drawing) answers
  late, whatever the cause. The longest answer over the run is "the longest
  time the window does not answer"; the median and the 99th percentile are
  printed beside it. A notch that changes nothing within NOTCH_WAIT seconds
  (the end of the document) counts as the end once three in a row do; its
  wait is not counted. A window that answers by showing nothing new (a blank
  page drawn later off its thread) counts as answering: what is measured is
  the window taking the notch, not the page being finished.
- peak memory: VmHWM of the viewer's process (/proc/PID/status) at the end.

Ratios of the viewer against each peer are printed: longest answer and peak
memory against evince and qpdfview, first page shown against mupdf (and any
NAME=COMMAND given, such as a build of the viewer from before a change).
Peers that are not installed are left out with a line saying so.

Usage: bench/app/scroll_document.py [--pages N] [--max-notches N]
           [--velomira PATH] [NAME=COMMAND ...]
PEERS="evince qpdfview" limits the peers to those named. Needs xvfb-run (or
a DISPLAY) and xdotool; run by hand, never by ctest.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from viewer_screen import BAR_PIXELS, Screen, make_pdf, stop_viewer, viewers_to_measure  # noqa: E402
SCREEN_W, SCREEN_H = 1280, 1024
NOTCH_WAIT = 10.0
STRIP = 160  # pixels across the middle of the window that are compared


def fingerprint(screen, area):
    return hashlib.blake2b(screen.grab(*area), digest_size=16).digest()


def peak_memory_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def main_window_area(pid):
    """(x, y, width, height) of the largest visible window of the process, on the screen; the
    whole screen when none is found."""
    best = (0, 0, 0, SCREEN_W, SCREEN_H)
    for window in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
        geometry = {}
        for line in xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            geometry[key] = int(value) if value.lstrip("-").isdigit() else 0
        x, y = max(geometry.get("X", 0), 0), max(geometry.get("Y", 0), 0)
        w, h = min(geometry.get("WIDTH", 0), SCREEN_W - x), min(geometry.get("HEIGHT", 0), SCREEN_H - y)
        if w * h > best[0] and w > 50 and h > 50:
            best = (w * h, x, y, w, h)
    return best[1:]


def run_viewer(screen, name, argv, work, max_notches):
    """First page shown (s), notch answer times (s), peak memory (KiB), notches sent; None when
    page 1 never showed."""
    home = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
    deadline = time.perf_counter() + 5
    while screen.bar_pixels() and time.perf_counter() < deadline:  # the previous window is gone
        time.sleep(0.05)
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        first = None
        while time.perf_counter() - t0 < 60 and proc.poll() is None:
            if screen.bar_pixels() >= BAR_PIXELS:
                first = time.perf_counter() - t0
                break
            time.sleep(0.005)
        if first is None:
            return None
        time.sleep(1)  # what the viewer does right after showing page 1 is not a notch's wait
        x, y, w, h = main_window_area(proc.pid)
        area = (x + w // 2 - STRIP // 2, y, STRIP, h)
        # The pointer on the middle of the window, a little below its tool bars.
        xdotool("mousemove", str(x + w // 2), str(y + h * 3 // 5))
        xdotool("click", "1")  # the page area has the focus, as when a user clicks into it
        time.sleep(0.5)
        answers, unchanged, sent = [], 0, 0
        while sent < max_notches and unchanged < 3 and proc.poll() is None:
            before = fingerprint(screen, area)
            start = time.perf_counter()
            screen.wheel_notch()
            sent += 1
            answered = None
            while time.perf_counter() - start < NOTCH_WAIT:
                if fingerprint(screen, area) != before:
                    answered = time.perf_counter() - start
                    break
            if answered is None:
                unchanged += 1
            else:
                unchanged = 0
                answers.append(answered)
        return first, answers, peak_memory_kib(proc.pid), sent
    finally:
        stop_viewer(proc)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pages", type=int, default=2000)
    parser.add_argument("--max-notches", type=int, default=100000,
                        help="stop a viewer after this many notches (the end of the document stops it before)")
    parser.add_argument("--velomira", default=os.path.join(ROOT, "build", "bin", "velomira"))
    parser.add_argument("extra", nargs="*", help="NAME=COMMAND, measured like the peers")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit("needs xvfb-run or a DISPLAY")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN_W}x{SCREEN_H}x24",
                               sys.executable, *sys.argv])
    if not shutil.which("xdotool"):
        sys.exit("needs xdotool")
    work = tempfile.mkdtemp(prefix="scroll-document-")
    pdf = os.path.join(work, "long.pdf")
    make_pdf(pdf, args.pages, drawing=True)
    viewers = viewers_to_measure(args.velomira, pdf, ("evince", "qpdfview", "mupdf"), args.extra)

    screen = Screen()
    start = time.perf_counter()
    for _ in range(20):
        fingerprint(screen, (SCREEN_W // 2, 0, STRIP, SCREEN_H))
    floor = (time.perf_counter() - start) / 20
    results = {}
    for name, argv in viewers:
        result = run_viewer(screen, name, argv, work, args.max_notches)
        if result is None:
            print(f"{name}: no page 1 on the screen within 60 s")
        else:
            results[name] = result
    shutil.rmtree(work, ignore_errors=True)

    print(f"{args.pages}-page document scrolled notch by notch (measuring floor: one grab {floor * 1000:.1f} ms):")
    print(f"  {'viewer':10s} {'first page':>10s} {'notches':>7s} {'answer median':>13s} {'p99':>8s}"
          f" {'longest':>8s} {'peak memory':>11s}")
    for name, (first, answers, memory, sent) in results.items():
        median = statistics.median(answers) * 1000 if answers else float("nan")
        p99 = sorted(answers)[int(len(answers) * 0.99)] * 1000 if answers else float("nan")
        longest = max(answers) * 1000 if answers else float("nan")
        memory_text = f"{memory / 1024:8.0f} MB" if memory else "       n/a"
        print(f"  {name:10s} {first * 1000:7.0f} ms {sent:7d} {median:10.1f} ms {p99:5.0f} ms {longest:5.0f} ms"
              f" {memory_text}")
    if "velomira" not in results:
        return
    ours = results["velomira"]
    for name, theirs in results.items():
        if name == "velomira":
            continue
        parts = [f"first page {ours[0] / theirs[0]:.2f}"]
        if ours[1] and theirs[1]:
            parts.append(f"longest answer {max(ours[1]) / max(theirs[1]):.2f}")
        if ours[2] and theirs[2]:
            parts.append(f"peak memory {ours[2] / theirs[2]:.2f}")
        print(f"  velomira/{name}: " + ", ".join(parts))


if __name__ == "__main__":
    main()
