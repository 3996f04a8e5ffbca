#!/usr/bin/env bash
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
exec python3 - "$runs" "$velomira" "${@:3}" <<'PY'
import ctypes, os, shlex, shutil, statistics, subprocess, sys, tempfile, time

runs, velomira, extra = int(sys.argv[1]), sys.argv[2], sys.argv[3:]

def make_pdf(path, pages):
    """Pages of text under a green bar 300 x 100 points near the top."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    def obj(body):
        offsets.append(len(out))
        out.extend(b"%d 0 obj\n" % len(offsets) + body + b"\nendobj\n")
    kids = b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(pages))
    obj(b"<< /Type /Catalog /Pages 2 0 R >>")
    obj(b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages)
    obj(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    for i in range(pages):
        lines = b"".join(b"(Line %d of page %d: the quick brown fox jumps over the lazy dog.) Tj 0 -14 Td "
                         % (n, i + 1) for n in range(40))
        content = (b"0.2 0.6 0.4 rg 72 640 300 100 re f 0 g BT /F1 24 Tf 72 600 Td (Page %d) Tj ET "
                   b"BT /F1 11 Tf 72 560 Td " % (i + 1) + lines + b"ET")
        obj(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
            b" /Contents %d 0 R >>" % (5 + 2 * i))
        obj(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    xref = len(out)
    out.extend(b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1))
    for off in offsets:
        out.extend(b"%010d 00000 n \n" % off)
    out.extend(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(offsets) + 1, xref))
    with open(path, "wb") as f:
        f.write(out)

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
root_window = x11.XDefaultRootWindow(display)
screen_w, screen_h = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
# The bar's colour (51, 153, 102) as a 32-bit TrueColor pixel stores it: blue, green, red.
BAR = bytes([102, 153, 51])
BAR_PIXELS = 5000  # the bar covers 30,000 pixels at 72 dpi; a part of it is enough

def bar_pixels():
    image = x11.XGetImage(display, root_window, 0, 0, screen_w, screen_h, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        return 0
    data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
    x11.XDestroyImage(image)
    return data.count(BAR)

work = tempfile.mkdtemp(prefix="velomira-startup-")
pdf = os.path.join(work, "hundred-pages.pdf")
make_pdf(pdf, 100)

viewers = []
if os.access(velomira, os.X_OK):
    viewers.append(("velomira", [velomira, pdf]))
else:
    sys.exit(f"no viewer at {velomira}: build it first")
chosen = os.environ.get("PEERS")
for name, argv in (("mupdf", ["mupdf", pdf]), ("qpdfview", ["qpdfview", pdf]), ("zathura", ["zathura", pdf]),
                   ("evince", ["evince", pdf])):
    if chosen is not None and name not in chosen.split():
        continue
    if shutil.which(argv[0]):
        viewers.append((name, argv))
    else:
        print(f"{name}: not installed, left out")
for spec in extra:
    name, sep, command = spec.partition("=")
    if not sep or not name or not command.strip():
        sys.exit(f"{spec}: expected NAME=COMMAND")
    viewers.append((name, shlex.split(command) + [pdf]))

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
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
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
