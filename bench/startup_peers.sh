#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Start-up to first page shown, for a 100-page document, next to the desktop
# viewers that are installed (mupdf's X11 viewer from the Debian package mupdf,
# qpdfview, zathura with its poppler plug-in, evince). Every viewer is timed the same way: from starting its process
# until the screen of a virtual X server holds the green bar drawn at the top
# of page 1 (polled with XGetImage every few milliseconds). One warm-up run per
# viewer, then RUNS runs each, interleaved; medians and ratios are printed, of
# the wall-clock time and of the processor time the viewer had used by then
# (which a busy machine disturbs less). Every run starts with fresh settings;
# each viewer keeps one cache folder over its runs, which the warm-up run
# fills, as a user's second start finds it.
# Usage: bench/startup_peers.sh [RUNS] [VELOMIRA] [NAME=COMMAND ...]
# Each NAME=COMMAND is timed beside the viewers the same way, the document's
# path appended to its words: any program that shows the green bar can be
# measured (build/bin/qt_start_floor, the toolkit's own start, for one).
# PEERS="mupdf zathura" limits the installed viewers to those named.
# Needs xvfb-run (or a DISPLAY); run by hand, never by ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
velomira=${2:-$root/build/bin/velomira}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$runs" "$velomira" "${@:3}"
fi
VELOMIRA_BENCH="$root/bench" exec python3 - "$runs" "$velomira" "${@:3}" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time

runs, velomira, extra = int(sys.argv[1]), sys.argv[2], sys.argv[3:]

sys.path.insert(0, os.environ["VELOMIRA_BENCH"])
from viewer_screen import BAR_PIXELS, Screen, make_pdf, stop_viewer, viewers_to_measure

screen = Screen()
bar_pixels = screen.bar_pixels

work = tempfile.mkdtemp(prefix="velomira-startup-")
pdf = os.path.join(work, "hundred-pages.pdf")
make_pdf(pdf, 100)

viewers = viewers_to_measure(velomira, pdf, ("mupdf", "qpdfview", "zathura", "evince"), extra)

TICK = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    """User and system time of a running process, all its threads."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except (OSError, IndexError, ValueError):
        return None

def run_once(name, argv):
    """(wall seconds, processor seconds) from starting the viewer until page 1 is
    on the screen; None on failure."""
    deadline = time.perf_counter() + 5
    while bar_pixels() and time.perf_counter() < deadline:  # the previous viewer's window is gone
        time.sleep(0.01)
    home = tempfile.mkdtemp(dir=work)  # a fresh settings folder each time, for every viewer
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(work, "cache-" + name))
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    shown = None
    try:
        while time.perf_counter() - t0 < 30:
            if bar_pixels() >= BAR_PIXELS:
                shown = (time.perf_counter() - t0, cpu_seconds(proc.pid))
                break
            if proc.poll() is not None:
                break
            time.sleep(0.002)
    finally:
        stop_viewer(proc)
    return shown

times = {name: [] for name, _ in viewers}
for name, argv in viewers:
    run_once(name, argv)  # warm-up: file cache, fonts, shared libraries, the viewer's cache folder
for _ in range(runs):
    for name, argv in viewers:
        t = run_once(name, argv)
        if t is None:
            print(f"{name}: no page 1 on the screen within 30 s")
        else:
            times[name].append(t)
shutil.rmtree(work, ignore_errors=True)

def median(name, which):
    values = [t[which] for t in times[name] if t[which] is not None]
    return statistics.median(values) if values else None

print(f"start-up to first page shown, 100-page document, {runs} runs each:")
print(f"  {'viewer':9s} {'wall median':>11s} {'min..max':>13s} {'cpu median':>10s}")
for name, _ in viewers:
    ts = [t[0] for t in times[name]]
    if ts:
        cpu = median(name, 1)
        cpu_text = f"{cpu * 1000:7.0f} ms" if cpu is not None else "      n/a"
        print(f"  {name:9s} {statistics.median(ts) * 1000:8.0f} ms {min(ts) * 1000:6.0f}..{max(ts) * 1000:<6.0f}"
              f" {cpu_text}")
if times["velomira"]:
    for name, _ in viewers[1:]:
        if times[name]:
            wall = median("velomira", 0) / median(name, 0)
            line = f"  velomira/{name}: wall {wall:.2f}"
            if median("velomira", 1) and median(name, 1):
                line += f", cpu {median('velomira', 1) / median(name, 1):.2f}"
            print(line)
PY
