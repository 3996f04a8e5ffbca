#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A long read: a book of BOOK_PAGES pages (352 by default) walked with Page
Down, then scrolled with the wheel, in the viewer and in evince, zathura and
qpdfview, on one virtual X server, each at its fit-width zoom in a WIDTH x
HEIGHT window, the pages as one continuous strip.

The book: the corpus's longest typeset document (VELOMIRA_CORPUS) repeated to
BOOK_PAGES pages with qpdf; without the corpus, pages of text and drawings
written here; --pdf PATH reads another.

For each viewer:
- peak memory over the walk: the largest sum of VmRSS over the process and its
  children, sampled every ten keys and after the walk, and the sum of their
  VmHWM at its end (/proc/PID/status);
- the answer to each key and to each wheel notch: the time to the window's
  answer to a _NET_WM_PING client message sent right after it (see
  viewer_screen.PingProbe): how long the window's thread was busy. The longest,
  the median and the 99th percentile are printed.

Each viewer runs RUNS times (3 by default), the viewers interleaved; medians
are printed, then the viewer's ratios against each peer (below 1: the viewer
holds less, answers sooner). Peers not installed are left out with a line
saying so (apt-get install -y evince zathura zathura-pdf-poppler qpdfview).

Usage: bench/app/long_read.py [--pdf PATH] [--keys N] [--notches N] [--runs N]
           [--shots DIR] [--velomira PATH] [NAME=COMMAND ...]
PEERS="evince zathura qpdfview" limits the peers; NAME=COMMAND adds a program
measured like them. Needs xvfb-run (or a DISPLAY), xdotool and qpdf; run by
hand, never by ctest.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from viewer_screen import (PingProbe, Screen, fresh_home, main_window, make_pdf, place_window,  # noqa: E402
                           spread, stop_viewer, tree_memory_kib, under_xvfb, velomira_layout, viewers_to_measure)

SCREEN_W, SCREEN_H = 1280, 1024
WIDTH, HEIGHT = 1000, 900
BOOK_PAGES = 352
ANSWER_WAIT = 60.0
PAGE_DOWN = 0xff56  # the keysym of Page Down
SAMPLE_EVERY = 10
# Each viewer continuous and fitting the page's width.
SETTINGS = {
    "velomira": velomira_layout(1),
    "evince": {"glib-2.0/settings/keyfile": "[org/gnome/evince/default]\nsizing-mode='fit-width'\ncontinuous=true\n"},
    "zathura": {"zathura/zathurarc": "set adjust-open width\n"},
    "qpdfview": {"qpdfview/qpdfview.conf": "[documentView]\ncontinuousMode=true\nscaleMode=1\n"},
}
ENVIRONMENT = {"evince": {"GSETTINGS_BACKEND": "keyfile"}}


def make_book(path):
    """BOOK_PAGES pages: the corpus's longest unencrypted document repeated, or pages written here."""
    corpus = os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus"))
    reference = os.path.join(corpus, "reference.tsv")
    longest, pages = None, 0
    if os.path.exists(reference) and shutil.which("qpdf"):
        with open(reference) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) >= 4 and fields[0].startswith("documents/") and fields[3] == "-" \
                        and fields[1].isdigit() and int(fields[1]) > pages:
                    longest, pages = os.path.join(corpus, fields[0]), int(fields[1])
    if longest:
        copies = -(-BOOK_PAGES // pages)
        subprocess.run(["qpdf", "--empty", "--pages", *([longest] * copies), "--", path + ".all"], check=True)
        subprocess.run(["qpdf", "--empty", "--pages", path + ".all", f"1-{BOOK_PAGES}", "--", path], check=True)
        os.remove(path + ".all")
        return f"{os.path.basename(longest)} ({pages} pages) repeated to {BOOK_PAGES} pages"
    make_pdf(path, BOOK_PAGES, drawing=True)
    return f"{BOOK_PAGES} pages of text and drawings"


def answered(probe, window, answers):
    answer = probe.round_trip(window, ANSWER_WAIT)
    if answer is None:
        return False
    answers.append(answer)
    return True


def run_viewer(screen, probe, argv, env, keys, notches, shot=None):
    """{memory, keys, notches} (KiB, answer times), or a text saying why it could not be measured."""
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        window, t0 = None, time.perf_counter()
        while window is None and time.perf_counter() - t0 < 60 and proc.poll() is None:
            time.sleep(0.2)
            window = main_window(proc.pid, probe)
        if window is None:
            return "no window that answers _NET_WM_PING within 60 s"
        place_window(window, WIDTH, HEIGHT, 2)
        if probe.round_trip(window, ANSWER_WAIT) is None:
            return "no answer to a ping before the first key"
        if shot:  # to see that every viewer fits the width alike
            subprocess.run(["import", "-window", "root", "-crop", f"{WIDTH}x{HEIGHT}+0+0", shot],
                           stderr=subprocess.DEVNULL)
        key_answers, notch_answers, peak = [], [], 0
        for n in range(keys):
            screen.key_press(PAGE_DOWN)
            if not answered(probe, window, key_answers):
                return f"no answer within {ANSWER_WAIT:.0f} s after key {n + 1}"
            if n % SAMPLE_EVERY == 0:
                peak = max(peak, tree_memory_kib(proc.pid, "VmRSS") or 0)
        time.sleep(1)  # the last pages drawn
        peak = max(peak, tree_memory_kib(proc.pid, "VmRSS") or 0, tree_memory_kib(proc.pid, "VmHWM") or 0)
        for n in range(notches):
            screen.wheel_notch()
            if not answered(probe, window, notch_answers):
                return f"no answer within {ANSWER_WAIT:.0f} s after notch {n + 1}"
        return {"memory": peak, "keys": key_answers, "notches": notch_answers}
    finally:
        stop_viewer(proc)


def summary(result):
    key_median, key_p99, key_longest = spread(result["keys"])
    notch_median, notch_p99, notch_longest = spread(result["notches"])
    return {"memory": result["memory"] / 1024, "key_median": key_median, "key_longest": key_longest,
            "notch_median": notch_median, "notch_p99": notch_p99, "notch_longest": notch_longest}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pdf", help="the book to read (default: made from the corpus)")
    parser.add_argument("--keys", type=int, default=200, help="Page Down presses")
    parser.add_argument("--notches", type=int, default=200, help="wheel notches after the keys")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--shots", help="a folder for a picture of each viewer's window before its walk")
    parser.add_argument("--velomira", default=os.path.join(ROOT, "build", "bin", "velomira"))
    parser.add_argument("extra", nargs="*", help="NAME=COMMAND, measured like the peers")
    args = parser.parse_args()
    under_xvfb(SCREEN_W, SCREEN_H)
    if not shutil.which("xdotool"):
        sys.exit("needs xdotool")
    work = tempfile.mkdtemp(prefix="long-read-")
    pdf = args.pdf
    if pdf:
        book = os.path.basename(pdf)
    else:
        pdf = os.path.join(work, "book.pdf")
        book = make_book(pdf)
    viewers = viewers_to_measure(args.velomira, pdf, ("evince", "zathura", "qpdfview"), args.extra)

    screen, probe = Screen(), PingProbe()
    runs = {name: [] for name, _ in viewers}
    for run in range(args.runs):
        for name, argv in viewers:
            env = fresh_home(work, SETTINGS.get(name))
            env.update(ENVIRONMENT.get(name, {}))
            shot = os.path.join(args.shots, f"{name}-{run + 1}.png") if args.shots else None
            result = run_viewer(screen, probe, argv, env, args.keys, args.notches, shot)
            if isinstance(result, str):
                print(f"{name}, run {run + 1}: {result}")
            else:
                runs[name].append(summary(result))
    shutil.rmtree(work, ignore_errors=True)

    keys = ("memory", "key_median", "key_longest", "notch_median", "notch_p99", "notch_longest")
    medians = {name: {key: statistics.median(r[key] for r in rs) for key in keys} for name, rs in runs.items() if rs}
    print(f"{book}: Page Down {args.keys} times, then {args.notches} wheel notches, in a {WIDTH}x{HEIGHT} window "
          f"at fit width, median of {args.runs} runs (an answer: a _NET_WM_PING round trip):")
    print(f"  {'viewer':10s} {'peak memory':>11s} {'key median':>10s} {'key longest':>11s}"
          f" {'notch median':>12s} {'notch p99':>9s} {'notch longest':>13s}")
    for name, m in medians.items():
        print(f"  {name:10s} {m['memory']:8.0f} MB {m['key_median']:7.1f} ms {m['key_longest']:8.0f} ms"
              f" {m['notch_median']:9.2f} ms {m['notch_p99']:6.1f} ms {m['notch_longest']:10.0f} ms")
    for name, rs in runs.items():
        print(f"  {name}: per run peak " + ", ".join(f"{r['memory']:.0f} MB" for r in rs)
              + "; longest notch " + ", ".join(f"{r['notch_longest']:.0f} ms" for r in rs))
    ours = medians.get("velomira")
    if not ours:
        return
    for name, theirs in medians.items():
        if name != "velomira":
            print(f"  velomira/{name}: peak memory {ours['memory'] / theirs['memory']:.2f}, "
                  f"longest notch {ours['notch_longest'] / max(theirs['notch_longest'], 1e-3):.2f}, "
                  f"longest key {ours['key_longest'] / max(theirs['key_longest'], 1e-3):.2f}")


if __name__ == "__main__":
    main()
