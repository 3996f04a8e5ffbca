"""What the corpus benchmarks and scripts share: running a tool with a time
limit, the passwords of the corpus's reference table, the stream objects
of a file as qpdf reads them, and a scan made of a drawn page."""
import json
import os
import subprocess
import zlib

TIMEOUT = 60


def run(args, timeout=TIMEOUT, text=True):
    """(exit status, standard output) of one run; (-1, empty) when it could not
    start or ran out of time. The output is text unless text is False."""
    try:
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace") if text else p.stdout
    except (subprocess.TimeoutExpired, OSError):
        return -1, "" if text else b""


def passwords(corpus):
    """Path -> password column of reference.tsv ("-", "(empty)", ... as written)."""
    out = {}
    path = os.path.join(corpus, "reference.tsv")
    if os.path.exists(path):
        for line in open(path, encoding="utf-8", errors="replace"):
            cols = line.rstrip("\n").split("\t")
            if len(cols) >= 4:
                out[cols[0]] = cols[3]
    return out


def stream_objects(pdf, password=""):
    """The stream objects of pdf as qpdf reads them (decrypted with password):
    (object number as text, the stream's dictionary in qpdf's JSON form, the
    DecodeParms of its last filter as a dictionary ({} when there is none),
    its filters as a list). Empty when qpdf cannot read the file."""
    args = ["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none"]
    if password:
        args.append("--password=" + password)
    _, out = run(args + [pdf])
    try:
        objects = json.loads(out)["qpdf"][1]
    except (ValueError, KeyError, IndexError, TypeError):
        return []
    found = []
    for key, value in objects.items():
        stream = value.get("stream") if isinstance(value, dict) else None
        if not isinstance(stream, dict) or not key.startswith("obj:"):
            continue
        d = stream.get("dict") or {}
        filters = d.get("/Filter") or []
        filters = filters if isinstance(filters, list) else [filters]
        parms = d.get("/DecodeParms") or {}
        if isinstance(parms, list):
            parms = parms[-1] if parms else {}
        found.append((key.split(":")[1].split()[0], d, parms if isinstance(parms, dict) else {}, filters))
    return found


def stream_data(pdf, number, raw=True, password=""):
    """The data of stream object number (text or int): as stored (decrypted)
    when raw, else with its filters undone as far as qpdf can."""
    args = ["qpdf", "--show-object=%s" % number, "--raw-stream-data" if raw else "--filtered-stream-data"]
    if password:
        args.append("--password=" + password)
    return run(args + [pdf], text=False)[1]


def picture_pdf(pnm, out):
    """A one-page PDF holding only the picture of a binary PGM (grey) or PPM
    (colour) file, at 300 dpi: a page as a scanner gives it, without text."""
    data = open(pnm, "rb").read()
    parts = data.split(None, 4)
    colour = parts[0] == b"P6"
    w, h, samples = int(parts[1]), int(parts[2]), parts[4]
    pw, ph = w * 72 / 300, h * 72 / 300
    image = zlib.compress(samples[: w * h * (3 if colour else 1)])
    content = b"q %.3f 0 0 %.3f 0 0 cm /Im Do Q" % (pw, ph)
    space = b"/DeviceRGB" if colour else b"/DeviceGray"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.3f %.3f] /Resources << /XObject << /Im 5 0 R >> >> "
        b"/Contents 4 0 R >>" % (pw, ph),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %s /BitsPerComponent 8 "
        b"/Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, space, len(image)) + image + b"\nendstream",
    ]
    body, offsets = b"%PDF-1.4\n", []
    for n, o in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % n + o + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    body += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(out, "wb").write(body)
