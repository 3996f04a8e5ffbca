#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The layers of the source tree and the includes between them.

    platform, resources  <-  core  <-  fonts  <-  images  <-  render  <-  text
        <-  output  <-  api  <-  tools, app
    (tests, bench and fuzz sit above everything)

render holds the interpreter, its painters and back ends; text what is read
from pages (page text, words, search, direct extraction, recognition);
output what pages are written as (page output, printing, TIFF, crops, SVG
and PDF compaction); api the TKestrel calls, the door tools and app use.

A file includes only from its own layer and the layers below it, and every
include of our own names its folder: "core/...", "fonts/...", "images/...",
"render/...", "text/...", "output/...", "api/..." for the engine, "platform/...", "resources/...", "app/...",
"tests/...", "tools/..." for the rest. The engine's libraries link the same
way down, so they never form a cycle.

Names say what a thing is: no engine file carries the old library prefix; no
file under engine/ or platform/ starts with a class prefix (TPDF, PDF) or is
told from a sibling by a number (Rasterizer2); source files write acronyms as
words (GifWriter, TiffMaker, Type1DecoderCff, not GIFWriter); and no file or
identifier in app/, tools/ or tests/app/ is named by where a widget sat on a
form (TForm1, Unit2, Label3, Image1MouseDown, ...).

    scripts/layers.py check [ROOT]     reports every breach; exit 1 when there is one
    scripts/layers.py fix FILE...      rewrites old-style includes ("X.h",
                                       "engine/core/X.h", moved headers) into
                                       folder-named ones, sorted
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Include prefix -> (folder in the tree, layer rank).
FOLDERS = {
    "platform": ("platform", 0),
    "resources": ("resources", 0),
    "core": ("engine/core", 1),
    "fonts": ("engine/fonts", 2),
    "images": ("engine/images", 3),
    "render": ("engine/render", 4),
    "text": ("engine/text", 5),
    "output": ("engine/output", 6),
    "api": ("engine/api", 7),
    "tools": ("tools", 8),
    "app": ("app", 8),
    "tests": ("tests", 9),
    "bench": ("bench", 9),
    "fuzz": ("fuzz", 9),
}
# The rank of tests, bench and fuzz: folders of that rank may include one
# another; below it, a folder reaches only down.
TOP_RANK = FOLDERS["tests"][1]
# The engine's libraries and the layer each one builds.
LIBRARIES = {
    "velomira_platform": 0,
    "velomira_resources": 0,
    "velomira_core": 1,
    "velomira_fonts": 2,
    "velomira_images": 3,
    "velomira_render": 4,
    "velomira_text": 5,
    "velomira_output": 6,
    "velomira_api": 7,
}
SOURCE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^(\s*#\s*include\s+)"([^"]+)"', re.M)


def folder_of(path):
    """The include prefix of the folder that holds path (relative to ROOT)."""
    for prefix, (folder, _) in FOLDERS.items():
        if path == folder or path.startswith(folder + "/"):
            return prefix
    return None


def source_files(root):
    for prefix, (folder, _) in FOLDERS.items():
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.relpath(os.path.join(base, name), root)


def generated(include):
    # Qt's moc output lands in the build folder.
    return include.endswith(".moc") or include.startswith("moc_")


def check(root):
    problems = []
    for path in source_files(root):
        own = folder_of(path)
        own_rank = FOLDERS[own][1]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            include = m.group(2)
            line = text.count("\n", 0, m.start()) + 1
            where = f"{path}:{line}: \"{include}\""
            if generated(include):
                continue
            prefix = include.split("/", 1)[0]
            if "/" not in include or prefix not in FOLDERS:
                problems.append(f"{where} does not name its folder (core/, render/, platform/, ...)")
                continue
            target = os.path.join(FOLDERS[prefix][0], include.split("/", 1)[1])
            if not os.path.isfile(os.path.join(root, target)):
                problems.append(f"{where} names no file of the tree")
                continue
            rank = FOLDERS[prefix][1]
            if rank > own_rank or (rank == own_rank and prefix != own and rank < TOP_RANK):
                problems.append(f"{where} reaches from {own} up or across to {prefix}")
    problems += check_links(root)
    problems += check_names(root)
    return problems


# The prefix engine files lost; they are named by what they hold.
OLD_ENGINE_PREFIX = "OrvantaPDFLibrary"
# A form-designer name: a control's kind and its number on the form, alone or
# at the start of a handler's name (Image1MouseDown).
FORM_POSITION = re.compile(
    r"\b(?:TForm|Unit|Label|Image|Edit|Timer|Button|CheckBox|ScrollBox|PopupMenu|RadioGroup|TrackBar|"
    r"GroupBox)[0-9]+")
NAMED_BY_JOB = ("app", "tools", "tests/app")
# Engine and platform files are named by what they hold: not by a class
# prefix, and not by a number that sets them apart from a sibling.
NAMED_BY_CONTENT = ("engine", "platform")
CLASS_PREFIX = re.compile(r"^T?PDF")
NUMBERED = re.compile(r"[0-9]\.[^.]+$")
# Acronyms are written as words in file names (Gif, Tiff, Cff, Jbig2): three
# capitals in a row mean one is spelt in capitals.
ACRONYM_IN_CAPITALS = re.compile(r"[A-Z]{3}")
NAMED_FILE_EXTENSIONS = SOURCE_EXTENSIONS + (".py", ".sh")


def walk_files(root, folder):
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        dirs.sort()
        for name in sorted(files):
            yield os.path.relpath(os.path.join(base, name), root), name


def check_names(root):
    problems = []
    for path, name in walk_files(root, "engine"):
        if name.startswith(OLD_ENGINE_PREFIX):
            problems.append(f"{path}: engine file named with the old prefix {OLD_ENGINE_PREFIX}")
    for folder in NAMED_BY_CONTENT:
        for path, name in walk_files(root, folder):
            if CLASS_PREFIX.match(name):
                problems.append(f"{path}: file named by a class prefix (TPDF, PDF), not by what it holds")
            if NUMBERED.search(name):
                problems.append(f"{path}: file told apart by a number; name what sets it apart")
    for prefix, (folder, _) in FOLDERS.items():
        for path, name in walk_files(root, folder):
            if path.startswith("tests/fixtures/") or not name.endswith(NAMED_FILE_EXTENSIONS):
                continue
            if ACRONYM_IN_CAPITALS.search(name):
                problems.append(f"{path}: acronym in capitals; file names write them as words (Gif, Tiff, Cff)")
    for folder in NAMED_BY_JOB:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                path = os.path.relpath(os.path.join(base, name), root)
                if FORM_POSITION.match(name):
                    problems.append(f"{path}: file named by a form position")
                if not name.endswith(SOURCE_EXTENSIONS + (".sh", ".txt")):
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in FORM_POSITION.finditer(text):
                    line = text.count("\n", 0, m.start()) + 1
                    problems.append(f"{path}:{line}: \"{m.group(0)}\" names a control by its place on a form")
    return problems


def check_links(root):
    """Every target_link_libraries of an engine library names only lower layers."""
    problems = []
    link = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)
    for base, dirs, files in os.walk(root):
        dirs[:] = [d for d in sorted(dirs) if not d.startswith(".") and d != "build"
                   and not os.path.isfile(os.path.join(base, d, "CMakeCache.txt"))]
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(base, "CMakeLists.txt")
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for m in link.finditer(text):
            if m.group(1) not in LIBRARIES:
                continue
            for dep in m.group(2).split():
                if dep in LIBRARIES and LIBRARIES[dep] >= LIBRARIES[m.group(1)]:
                    problems.append(f"{os.path.relpath(path, root)}: {m.group(1)} links {dep}, "
                                    "which is not below it")
    return problems


def sort_include_runs(text):
    """Sorts each run of adjacent quoted includes, as renamed paths may no
    longer be in order."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        j = i
        while j < len(lines) and lines[j].startswith('#include "'):
            j += 1
        if j > i:
            lines[i:j] = sorted(lines[i:j])
            i = j
        else:
            i += 1
    return "\n".join(lines)


def fix(files, root):
    # Every header of the tree by its file name; the names are unique.
    by_name = {}
    for path in source_files(root):
        by_name.setdefault(os.path.basename(path), []).append(path)

    def folder_named(path):
        prefix = folder_of(path)
        return prefix + path[len(FOLDERS[prefix][0]):]

    for file in files:
        rel = os.path.relpath(os.path.abspath(file), root)
        with open(file, encoding="utf-8") as f:
            text = f.read()

        def rewrite(m):
            include = m.group(2)
            if generated(include):
                return m.group(0)
            target = include[len("engine/"):] if include.startswith("engine/") else include
            prefix = target.split("/", 1)[0]
            if "/" in target and prefix in FOLDERS and \
                    os.path.isfile(os.path.join(root, FOLDERS[prefix][0], target.split("/", 1)[1])):
                return m.group(1) + f'"{target}"'
            beside = os.path.join(os.path.dirname(rel), include)
            if os.path.isfile(os.path.join(root, beside)) and folder_of(beside):
                return m.group(1) + f'"{folder_named(os.path.normpath(beside))}"'
            found = by_name.get(os.path.basename(include), [])
            if len(found) == 1:
                return m.group(1) + f'"{folder_named(found[0])}"'
            print(f"{rel}: cannot place \"{include}\"", file=sys.stderr)
            return m.group(0)

        new = sort_include_runs(INCLUDE.sub(rewrite, text))
        if new != text:
            with open(file, "w", encoding="utf-8") as f:
                f.write(new)


def main(argv):
    if len(argv) >= 2 and argv[1] == "check":
        root = os.path.abspath(argv[2]) if len(argv) > 2 else ROOT
        problems = check(root)
        for p in problems:
            print(p)
        if problems:
            print(f"{len(problems)} breach(es) of the layer rule (see scripts/layers.py)")
            return 1
        print("layers: every include names its folder and reaches only down; names say what things are")
        return 0
    if len(argv) >= 3 and argv[1] == "fix":
        fix(argv[2:], ROOT)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
