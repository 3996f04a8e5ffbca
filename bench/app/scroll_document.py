#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A long document scrolled from end to end, wheel notch by notch, in the
viewer's Continuous layout and in evince and qpdfview, on one virtual X server.

The document: PAGES pages (2,000 by default) of text with a green bar, a
framed box and a curve drawn on each, written here. Every viewer starts with
settings of its own that show the pages as one strip (the viewer's hold
PageLayout=1, Continuous; qpdfview's continuousMode=true), and its
window is moved to the screen's corner and given the same size (WIDTH x
HEIGHT) before the first notch.

For each viewer:
- first page shown: from starting its process until the screen holds the
  green bar of page 1 (polled with XGetImage);
- answer time of each notch: the pointer is put on the middle of the window,
  a wheel notch is sent through the XTEST extension, and right after it a
  _NET_WM_PING client message goes to the window, as a window manager sends
  it to find windows that do not answer. Qt and GTK answer it from their
  event loop once they have handled the events queued before it, so the time
  to the answer is how long the window thread was busy: taking the notch, and
  whatever it was still doing (drawing a page on its own thread, for one).
  The next notch goes as soon as the answer comes, as a reader who spins the
  wheel without pause. The longest answer is "the longest time the window does
  not answer"; the median and the 99th percentile are printed beside it.
- total: the time from the first notch to the last page, end checks left out.
- the end: every 100 notches the bench waits a moment and compares a strip
  down the middle of the window with the one of the previous check; when they
  are the same, the document has ended.
- peak memory: the largest of the sums of VmRSS over the process and its
  children, sampled at each end check, and the sum of their VmHWM at the end
  (/proc/PID/status; both count every thread).

Each viewer is measured RUNS times (3 by default), the runs of the viewers
interleaved; the medians are printed, then ratios of the viewer against each
peer (below 1: the viewer answers sooner, ends sooner, holds less). Peers that
are not installed are left out with a line saying so; they are Debian's
evince and qpdfview (apt-get install -y evince qpdfview).

The viewers' own defaults stay: zoom and how far a notch scrolls differ, so
the number of notches to the end differs too; it is printed.

Usage: bench/app/scroll_document.py [--pages N] [--runs N] [--max-notches N]
           [--velomira PATH] [NAME=COMMAND ...]
PEERS="evince qpdfview" limits the peers to those named; NAME=COMMAND adds a
program measured like the peers (the document's path appended). Needs
xvfb-run (or a DISPLAY) and xdotool; run by hand, never by ctest.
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
from viewer_screen import (BAR_PIXELS, PingProbe, Screen, fresh_home, main_window, make_pdf,  # noqa: E402
                           place_window, spread, stop_viewer, tree_memory_kib, under_xvfb, velomira_layout,
                           viewers_to_measure)
SCREEN_W, SCREEN_H = 1280, 1024
WIDTH, HEIGHT = 1000, 900  # every viewer's window
ANSWER_WAIT = 60.0  # a ping not answered by then ends the viewer's run
STRIP = 160  # pixels across the middle of the window that the end checks compare
CHECK_EVERY = 100  # notches between end checks
# Settings files that make each viewer show the pages as one strip (evince does by default).
CONTINUOUS = {"velomira": velomira_layout(1), "qpdfview": {"qpdfview/qpdfview.conf": "[documentView]\ncontinuousMode=true\n"}}



def fingerprint(screen, area):
    return hashlib.blake2b(screen.grab(*area), digest_size=16).digest()


def run_viewer(screen, probe, argv, env, max_notches):
    """{first, answers, total, memory, notches}, or a text saying why it could not be measured."""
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
            return "no page 1 on the screen within 60 s"
        window = main_window(proc.pid, probe)
        if window is None:
            return "no window that answers _NET_WM_PING"
        place_window(window, WIDTH, HEIGHT, 1.5)
        strip = (WIDTH // 2 - STRIP // 2, HEIGHT // 8, STRIP, HEIGHT * 3 // 4)
        if probe.round_trip(window, ANSWER_WAIT) is None:
            return "no answer to a ping before the first notch"
        answers, checks, peak = [], 0.0, 0
        last = fingerprint(screen, strip)
        start = time.perf_counter()
        while len(answers) < max_notches and proc.poll() is None:
            screen.wheel_notch()
            answer = probe.round_trip(window, ANSWER_WAIT)
            if answer is None:
                return f"no answer within {ANSWER_WAIT:.0f} s after notch {len(answers) + 1}"
            answers.append(answer)
            if len(answers) % CHECK_EVERY == 0:
                check = time.perf_counter()
                time.sleep(0.3)  # the last notch's drawing on the screen
                peak = max(peak, tree_memory_kib(proc.pid, "VmRSS") or 0)
                now = fingerprint(screen, strip)
                checks += time.perf_counter() - check
                if now == last:
                    break
                last = now
        total = time.perf_counter() - start - checks
        peak = max(peak, tree_memory_kib(proc.pid, "VmHWM") or 0)
        return {"first": first, "answers": answers, "total": total, "memory": peak, "notches": len(answers)}
    finally:
        stop_viewer(proc)


def summary(result):
    median, p99, longest = spread(result["answers"])
    return {"first": result["first"] * 1000, "notches": result["notches"], "median": median, "p99": p99,
            "longest": longest, "total": result["total"], "memory": result["memory"] / 1024}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pages", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--max-notches", type=int, default=200000,
                        help="stop a viewer after this many notches (the end of the document stops it before)")
    parser.add_argument("--velomira", default=os.path.join(ROOT, "build", "bin", "velomira"))
    parser.add_argument("extra", nargs="*", help="NAME=COMMAND, measured like the peers")
    args = parser.parse_args()
    under_xvfb(SCREEN_W, SCREEN_H)
    if not shutil.which("xdotool"):
        sys.exit("needs xdotool")
    work = tempfile.mkdtemp(prefix="scroll-document-")
    pdf = os.path.join(work, "long.pdf")
    make_pdf(pdf, args.pages, drawing=True)
    viewers = viewers_to_measure(args.velomira, pdf, ("evince", "qpdfview"), args.extra)

    screen, probe = Screen(), PingProbe()
    runs = {name: [] for name, _ in viewers}
    for run in range(args.runs):
        for name, argv in viewers:
            env = fresh_home(work, CONTINUOUS.get(name))
            result = run_viewer(screen, probe, argv, env, args.max_notches)
            if isinstance(result, str):
                print(f"{name}, run {run + 1}: {result}")
            else:
                runs[name].append(summary(result))
    shutil.rmtree(work, ignore_errors=True)

    keys = ("first", "notches", "median", "p99", "longest", "total", "memory")
    medians = {name: {key: statistics.median(r[key] for r in rs) for key in keys} for name, rs in runs.items() if rs}
    print(f"{args.pages}-page document scrolled notch by notch in a {WIDTH}x{HEIGHT} window, "
          f"median of {args.runs} runs (the answer: a _NET_WM_PING round trip after each notch):")
    print(f"  {'viewer':10s} {'first page':>10s} {'notches':>7s} {'answer median':>13s} {'p99':>8s}"
          f" {'longest':>8s} {'total':>7s} {'peak memory':>11s}")
    for name, m in medians.items():
        print(f"  {name:10s} {m['first']:7.0f} ms {m['notches']:7.0f} {m['median']:10.2f} ms {m['p99']:5.1f} ms"
              f" {m['longest']:5.0f} ms {m['total']:5.1f} s {m['memory']:8.0f} MB")
    for name, rs in runs.items():
        print(f"  {name}: longest answer per run " + ", ".join(f"{r['longest']:.0f} ms" for r in rs))
    ours = medians.get("velomira")
    if not ours:
        return
    for name, theirs in medians.items():
        if name != "velomira":
            print(f"  velomira/{name}: longest answer {ours['longest'] / theirs['longest']:.2f}, "
                  f"total {ours['total'] / theirs['total']:.2f}, peak memory {ours['memory'] / theirs['memory']:.2f}, "
                  f"first page {ours['first'] / theirs['first']:.2f}")


if __name__ == "__main__":
    main()
