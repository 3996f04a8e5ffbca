#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The outline and the link targets of every corpus file, kestrel beside mutool.

Outline: `kestrel outline FILE` against the (title, page) pairs of `mutool show
FILE outline`, on every file where either finds an outline. A file agrees
when both give the same items in the same order with the same depth, title
and page (0 where an item leads to no page of the file).

Links: `kestrel links FILE --page N` on every page of every file where mutool
finds links, against mutool's own resolution of each link (a script run by
`mutool run`: internal links as "#page=N", named destinations resolved by
mutool, anything else external). A link agrees when both place it on the same
page with the same box (within half a point) and lead to the same page, or
both lead outside the document.

Each file that differs is listed with its first difference, for its cause to
be read off.

Usage: bench/outline_links_peers.py [--kestrel BIN] [--corpus DIR] [--only outline|links]
"""
import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_tools import passwords, run  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

LINKS_SCRIPT = r"""
var doc = new Document(scriptArgs[0]);
if (scriptArgs.length > 1 && doc.needsPassword()) doc.authenticatePassword(scriptArgs[1]);
var n = doc.countPages();
for (var p = 0; p < n; ++p) {
  var links = doc.loadPage(p).getLinks();
  for (var i = 0; i < links.length; ++i)
    print((p + 1) + "\t" + links[i].bounds.join(" ") + "\t" + links[i].uri);
}
"""


def corpus_files(corpus):
    for sub in ("documents", "render", "structure"):
        folder = os.path.join(corpus, sub)
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                if name.lower().endswith(".pdf"):
                    yield os.path.join(sub, name)


def password_of(table, rel):
    pw = table.get(rel, "-")
    if pw == "(unknown)":
        return None
    return "" if pw in ("-", "(empty)") else pw


def page_of_uri(uri):
    m = re.match(r"#page=(\d+)", uri)
    return int(m.group(1)) if m else 0


def clean(title):
    """mutool's quoted title as kestrel prints it: its escapes undone and
    control characters as spaces."""
    title = re.sub(r"\\(x[0-9a-fA-F]{2}|[nrtbf\\\"])",
                   lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "x"
                   else {"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f"}.get(m.group(1), m.group(1)),
                   title)
    return "".join(" " if ord(c) < 0x20 or c == "\x7f" else c for c in title)


def mutool_outline(path, pw):
    args = ["mutool", "show"] + (["-p", pw] if pw else []) + [path, "outline"]
    status, out = run(args)
    items = []
    for line in out.splitlines():
        m = re.match(r'^[-+|]\t(\t*)"(.*)"\t(.*)$', line)
        if m:
            items.append((len(m.group(1)), clean(m.group(2)), page_of_uri(m.group(3))))
    return items


def kestrel_outline(kestrel, path, pw):
    args = [kestrel, "outline", path] + (["--password", pw] if pw else [])
    status, out = run(args)
    items = []
    for line in out.splitlines():
        cols = line.split("\t", 2)
        if len(cols) == 3:
            items.append((int(cols[0]), cols[2], int(cols[1])))
    return items


def compare_outlines(kestrel, corpus, table):
    files = agree = 0
    differences = []
    for rel in corpus_files(corpus):
        pw = password_of(table, rel)
        if pw is None:
            continue
        path = os.path.join(corpus, rel)
        theirs = mutool_outline(path, pw)
        ours = kestrel_outline(kestrel, path, pw)
        if not theirs and not ours:
            continue
        files += 1
        if ours == theirs:
            agree += 1
            continue
        first = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
        differences.append((rel, len(ours), len(theirs), first,
                            ours[first] if first < len(ours) else None,
                            theirs[first] if first < len(theirs) else None))
    print(f"outline: {files} files with an outline, {agree} agree with mutool, {len(differences)} differ")
    for rel, n_ours, n_theirs, first, a, b in differences:
        print(f"  {rel}: {n_ours} items / mutool {n_theirs}; first difference at item {first}:")
        print(f"      kestrel {a}")
        print(f"      mutool  {b}")


def mutool_links(script, path, pw):
    status, out = run(["mutool", "run", script, path] + ([pw] if pw else []))
    links = []
    for line in out.splitlines():
        cols = line.split("\t")
        if len(cols) != 3:
            continue
        box = [float(v) for v in cols[1].split()]
        uri = cols[2]
        internal = uri.startswith("#")
        links.append((int(cols[0]), box, page_of_uri(uri) if internal else -1, uri))
    return links


def kestrel_links(kestrel, path, pw, page):
    status, out = run([kestrel, "links", path, "--page", str(page)] + (["--password", pw] if pw else []))
    links = []
    for line in out.splitlines():
        cols = line.split("\t")
        if len(cols) != 2:
            continue
        x, y, w, h = (float(v) for v in cols[0].split())
        target = cols[1]
        if target.startswith("page "):
            to = int(target.split()[1])
        elif target == "none":
            to = 0
        else:
            to = -1
        links.append((page, [x, y, x + w, y + h], to, target))
    return links


def same_link(a, b):
    return all(abs(p - q) <= 0.5 for p, q in zip(a[1], b[1])) and a[2] == b[2]


def compare_links(kestrel, corpus, table):
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
        f.write(LINKS_SCRIPT)
        script = f.name
    files = agree = total = internal = 0
    differences = []
    try:
        for rel in corpus_files(corpus):
            pw = password_of(table, rel)
            if pw is None:
                continue
            path = os.path.join(corpus, rel)
            theirs = mutool_links(script, path, pw)
            if not theirs:
                continue
            files += 1
            total += len(theirs)
            internal += sum(1 for link in theirs if link[2] >= 0)
            ours = []
            for page in sorted({link[0] for link in theirs}):
                ours += kestrel_links(kestrel, path, pw, page)
            # Links in page order; within a page in /Annots order for both.
            if len(ours) == len(theirs) and all(same_link(a, b) for a, b in zip(ours, theirs)):
                agree += 1
                continue
            first = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if not same_link(a, b)),
                         min(len(ours), len(theirs)))
            differences.append((rel, len(ours), len(theirs),
                                ours[first] if first < len(ours) else None,
                                theirs[first] if first < len(theirs) else None))
    finally:
        os.unlink(script)
    print(f"links: {files} files with links ({total} links, {internal} inside the document), "
          f"{agree} agree with mutool, {len(differences)} differ")
    for rel, n_ours, n_theirs, a, b in differences:
        print(f"  {rel}: {n_ours} links / mutool {n_theirs}; first difference:")
        print(f"      kestrel {a}")
        print(f"      mutool  {b}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--kestrel", default=os.path.join(ROOT, "build", "bin", "kestrel"))
    parser.add_argument("--corpus", default=os.environ.get("VELOMIRA_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")))
    parser.add_argument("--only", choices=["outline", "links"])
    args = parser.parse_args()
    table = passwords(args.corpus)
    if args.only != "links":
        compare_outlines(args.kestrel, args.corpus, table)
    if args.only != "outline":
        compare_links(args.kestrel, args.corpus, table)


if __name__ == "__main__":
    main()
