# SPDX-License-Identifier: Apache-2.0
"""What the viewer benchmarks share: a document of many pages with a green bar
near the top of each, and grabs of the virtual X screen that find the bar.
"""
import ctypes
import os
import select
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_pdf(path, pages, drawing=False):
    """Pages of text under a green bar 300 x 100 points near the top; with
    drawing, a framed box and a curve beside the bar too."""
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
        if drawing:
            content += (b" 0.8 0.2 0.2 RG 2 w 400 640 140 100 re S 0 0 0.8 RG 1.5 w 400 620 m 440 %d 500 %d 540 620 c S"
                        % (560 + i % 50, 680 - i % 50))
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


def under_xvfb(width, height):
    """Starts this script again under xvfb-run, on a screen of width x height, when
    there is no DISPLAY; leaves the program when xvfb-run is missing too."""
    if os.environ.get("DISPLAY"):
        return
    if not shutil.which("xvfb-run"):
        sys.exit("needs xvfb-run or a DISPLAY")
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", f"-screen 0 {width}x{height}x24", sys.executable, *sys.argv])


def open_display():
    """Xlib (ctypes), the X display of DISPLAY and its root window; leaves the program when
    the display cannot be opened."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the X display")
    return x11, display, x11.XDefaultRootWindow(display)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


# The bar's colour (51, 153, 102) as a 32-bit TrueColor pixel stores it: blue, green, red.
BAR = bytes([102, 153, 51])
BAR_PIXELS = 5000  # the bar covers 30,000 pixels at 72 dpi; a part of it is enough


class Screen:
    """Grabs of the X display's screen."""

    def __init__(self):
        self.x11, self.display, self.root = open_display()
        x11 = self.x11
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.width, self.height = x11.XDisplayWidth(self.display, 0), x11.XDisplayHeight(self.display, 0)

    def grab(self, x=0, y=0, width=None, height=None):
        """The pixels of an area (the whole screen by default), rows of 32-bit pixels."""
        width = self.width if width is None else width
        height = self.height if height is None else height
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b""
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        self.x11.XDestroyImage(image)
        return data

    def bar_pixels(self):
        return self.grab().count(BAR)

    def wheel_notch(self, down=True):
        """One notch of the wheel where the pointer is, sent through the XTEST extension and
        flushed: in the server when this returns."""
        if not hasattr(self, "xtst"):
            self.xtst = ctypes.CDLL("libXtst.so.6")
            self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
            self.x11.XFlush.argtypes = [ctypes.c_void_p]
        button = 5 if down else 4
        self.xtst.XTestFakeButtonEvent(self.display, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, button, 0, 0)
        self.x11.XFlush(self.display)

    def key_press(self, keysym):
        """One press and release of the key of keysym (0xff56: Page Down) to the window with
        the focus, sent through the XTEST extension and flushed."""
        if not hasattr(self, "xtst_keys"):
            self.xtst_keys = ctypes.CDLL("libXtst.so.6")
            self.xtst_keys.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
            self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
            self.x11.XFlush.argtypes = [ctypes.c_void_p]
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst_keys.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst_keys.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", XClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class PingProbe:
    """Whether a window's program answers, asked as a window manager asks: a
    _NET_WM_PING client message sent to the window, which the toolkit (Qt and
    GTK alike) sends back to the root window from its event loop once it has
    handled every event queued before it. The time to the answer is the time
    the program's window thread takes to get through what it was busy with."""

    def __init__(self):
        self.x11, self.display, self.root = open_display()
        x11 = self.x11
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        x11.XFlush.argtypes = x11.XPending.argtypes = x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x11.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                        ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_int)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        self.protocols = x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping = x11.XInternAtom(self.display, b"_NET_WM_PING", 0)
        # The answers go to the root window under a mask of SubstructureRedirect (no
        # one else may take that) and StructureNotify (Qt) or SubstructureNotify (GTK).
        x11.XSelectInput(self.display, self.root, STRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_NOTIFY_MASK)
        self.fd = x11.XConnectionNumber(self.display)
        self.sequence = 1000

    def answers_pings(self, window):
        """True when the window lists _NET_WM_PING among its WM_PROTOCOLS."""
        atoms, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
        if not self.x11.XGetWMProtocols(self.display, window, ctypes.byref(atoms), ctypes.byref(count)):
            return False
        found = any(atoms[i] == self.ping for i in range(count.value))
        self.x11.XFree(atoms)
        return found

    def round_trip(self, window, timeout):
        """Seconds until the window's program answers a ping; None after timeout seconds."""
        self.sequence += 1
        event = XEvent()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.protocols
        event.client.format = 32
        event.client.data[0] = self.ping
        event.client.data[1] = self.sequence  # the timestamp field, sent back as it is
        event.client.data[2] = window
        start = time.perf_counter()
        self.x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)
        while True:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, ctypes.byref(event))
                if (event.type == CLIENT_MESSAGE and event.client.data[0] == self.ping
                        and event.client.data[1] == self.sequence):
                    return time.perf_counter() - start
            left = timeout - (time.perf_counter() - start)
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)


def process_tree(pid):
    """pid and the ids of all its descendants that are running."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def tree_memory_kib(pid, field):
    """The sum of a /proc/PID/status field (VmRSS, VmHWM) over pid and its descendants,
    KiB, all their threads included; None when pid has gone."""
    total, found = 0, False
    for member in process_tree(pid):
        try:
            with open(f"/proc/{member}/status") as f:
                for line in f:
                    if line.startswith(field + ":"):
                        total += int(line.split()[1])
                        found = True
        except OSError:
            pass
    return total if found else None


def stop_viewer(proc):
    """Ends a viewer's process: asked first, killed after five seconds."""
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def fresh_home(work, settings=None):
    """The environment of a viewer started with settings of its own: a new
    HOME (and XDG folders) under work, its config folder holding the files of
    settings ({path under the config folder: text})."""
    home = tempfile.mkdtemp(dir=work)
    config = os.path.join(home, "config")
    for path, text in (settings or {}).items():
        os.makedirs(os.path.dirname(os.path.join(config, path)), exist_ok=True)
        with open(os.path.join(config, path), "w") as f:
            f.write(text)
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(home, "data"),
                XDG_CACHE_HOME=os.path.join(home, "cache"))


def velomira_layout(layout):
    """The viewer's settings file holding PageLayout (0 single page, 1 continuous, ...)."""
    return {"Tesselby/Velomira.ini": f"[General]\nPageLayout={layout}\n"}


def viewers_to_measure(velomira, pdf, peers, extra):
    """(name, argv) of the viewer, of the peers that are installed (PEERS in the
    environment limits them to those it names) and of each NAME=COMMAND in extra,
    each opening pdf. Leaves the program when the viewer is not there."""
    if not os.access(velomira, os.X_OK):
        sys.exit(f"no viewer at {velomira}: build it first")
    viewers = [("velomira", [velomira, pdf])]
    chosen = os.environ.get("PEERS")
    for name in peers:
        if chosen is not None and name not in chosen.split():
            continue
        if shutil.which(name):
            viewers.append((name, [name, pdf]))
        else:
            print(f"{name}: not installed, left out")
    for spec in extra:
        name, sep, command = spec.partition("=")
        if not sep or not name or not command.strip():
            sys.exit(f"{spec}: expected NAME=COMMAND")
        viewers.append((name, shlex.split(command) + [pdf]))
    return viewers


def xdotool(*args):
    """xdotool's standard output (its errors dropped)."""
    return subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def main_window(pid, probe):
    """The largest visible window of the process that answers pings; None when there is none."""
    best, best_area = None, 0
    for window in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
        geometry = dict(line.partition("=")[::2] for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
        area = int(geometry.get("WIDTH", 0)) * int(geometry.get("HEIGHT", 0))
        if area > best_area and probe.answers_pings(int(window)):
            best, best_area = int(window), area
    return best


def place_window(window, width, height, settle):
    """Moves the window to the screen's corner at width x height, waits settle
    seconds for it to be laid out and drawn, and clicks into its middle so that
    the page area has the focus, as a user does."""
    xdotool("windowmove", str(window), "0", "0")
    xdotool("windowsize", str(window), str(width), str(height))
    time.sleep(settle)
    xdotool("mousemove", str(width // 2), str(height * 3 // 5))
    xdotool("click", "1")
    time.sleep(0.5)


def spread(answers):
    """Median, 99th percentile and longest of answer times in seconds, in ms (zeros when none)."""
    answers = sorted(answers)
    if not answers:
        return 0, 0, 0
    return statistics.median(answers) * 1000, answers[int(len(answers) * 0.99)] * 1000, answers[-1] * 1000
