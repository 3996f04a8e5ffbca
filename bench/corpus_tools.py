"""What the corpus benchmarks share: running a tool with a time limit, and the
passwords of the corpus's reference table."""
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
