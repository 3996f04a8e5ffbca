"""What the viewer benchmarks share: a document of many pages with a green bar
near the top of each, and grabs of the virtual X screen that find the bar.
"""
import ctypes
import os
import shlex
import shutil
import subprocess
import sys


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
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the X display")
        self.root = x11.XDefaultRootWindow(self.display)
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


def stop_viewer(proc):
    """Ends a viewer's process: asked first, killed after five seconds."""
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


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
