"""What the corpus benchmarks and scripts share: running a tool with a time
limit, the passwords of the corpus's reference table, and the stream objects
of a file as qpdf reads them."""
import json
import os
import subprocess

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
