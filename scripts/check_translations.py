#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Fails when a text the viewer shows cannot be translated.

Two checks, each finding printed as FILE:LINE: TEXT, exit status 1 when
there is any:

1. Unmarked texts: a string literal given to a call that shows text
   (setText, setWindowTitle, addAction, QLabel(...), QMessageBox::...,
   the window's ShowStatus and the viewer's dialogs, ...) that is not inside
   tr(), QCoreApplication::translate() or QT_TRANSLATE_NOOP(). Literals
   inside another call (an icon name, a key sequence, .arg()) are not
   looked at; literals without a letter need no translation. A literal that
   such a call takes but never shows is declared in the list of --not-shown,
   one line each with its reason:
       app/FindBar.cpp: "FindPrevious" -- the button's object name
   (* for the file matches every file).

2. Missing translations: lupdate reads the sources into a temporary .ts, and
   every message found there must have a finished translation in each
   translation file (all plural forms for a text with %n, the same %1..%99
   placeholders as the English).

Usage: check_translations.py [--sources DIR] [--ts FILE]... [--not-shown FILE]
                             [--lupdate PROGRAM] [--root DIR]
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Calls that show the text of their arguments: name -> the arguments (from 0)
# that are shown, None for all. A qualified name matches that class's static
# calls; "Class::*" every static call of the class.
SHOWN_CALLS = {
    # Qt's widgets, actions, menus and painting.
    "setText": None, "setWindowTitle": None, "setToolTip": None, "setStatusTip": None,
    "setWhatsThis": None, "setPlaceholderText": None, "setTitle": None, "setLabelText": None,
    "setCancelButtonText": None, "setInformativeText": None, "setDetailedText": None,
    "setTabText": None, "addTab": None, "insertTab": None, "setItemText": None,
    "setHeaderLabels": None, "setHeaderLabel": None, "setHorizontalHeaderLabels": None,
    "setVerticalHeaderLabels": None, "addItems": None, "insertItems": None,
    "addItem": "item", "insertItem": "item",
    "addAction": None, "addMenu": None, "addSection": None, "addToolBar": None, "addButton": None,
    "setAccessibleName": None, "setAccessibleDescription": None, "setSpecialValueText": None,
    "setSuffix": None, "setPrefix": None, "setButtonText": None, "setIconText": None,
    "setWindowIconText": None, "showMessage": None, "showText": None, "setHtml": None, "drawText": None,
    "QMessageBox::*": None, "QInputDialog::*": None,
    "QFileDialog::getOpenFileName": [1, 3], "QFileDialog::getOpenFileNames": [1, 3],
    "QFileDialog::getSaveFileName": [1, 3], "QFileDialog::getExistingDirectory": [1],
    # The window's own ways of telling the user something.
    "ShowStatus": [0], "SayStatus": None, "SetPanelStatus": None, "SetStatus": None, "Notify": None,
    "Message": None, "Say": None, "AddCommand": [1], "button": None, "AddSidePanelDock": [1],
    "TakeSaveAsFileName": [0], "TextOutSmooth": [3],
    # The viewer's dialogs (ViewerDialogs.h): titles, prompts and filters.
    "ShowMessage": [1, 2], "InputText": [1, 2], "Confirm": [1, 2], "OpenFileName": [1],
    "ChooseFolder": [1], "SaveFileName": [1, 2],
    # Messages of the background jobs that the window shows.
    "Failed": None, "failed": None, "Cancelled": None, "Progress": [1], "Finished": [2],
    "PdfFinished": [2],
}
# Widgets and items whose constructor takes a shown text.
SHOWN_CONSTRUCTORS = {
    "QAction", "QLabel", "QPushButton", "QCheckBox", "QRadioButton", "QGroupBox", "QToolButton",
    "QCommandLinkButton", "QMenu", "QDockWidget", "QToolBar", "QMessageBox", "QProgressDialog",
    "QListWidgetItem", "QTreeWidgetItem", "QTableWidgetItem", "QStandardItem", "TClickLabel",
}
# Calls whose literals are marked for translation.
TRANSLATE_CALLS = {"tr", "translate", "trUtf8", "qtTrId", "QT_TR_NOOP", "QT_TRANSLATE_NOOP",
                   "QT_TR_N_NOOP", "QT_TRANSLATE_N_NOOP", "QT_TRID_NOOP", "QT_TRANSLATE_NOOP3"}
# Calls that only make a string of their argument: what is inside is shown.
STRING_WRAPPERS = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString", "QStringView",
                   "QString::fromUtf8", "QString::fromLatin1", "QString::fromLocal8Bit",
                   "QString::fromStdString", "QStringList", "QByteArrayLiteral"}

TOKEN = re.compile(r'''
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\((?P<rawbody>.*?)\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
  | (?P<char>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<number>\d[\w.']*)
  | (?P<scope>::|->)
  | (?P<punct>\S)
''', re.VERBOSE | re.DOTALL)


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line


def tokenize(source):
    tokens = []
    line = 1
    pos = 0
    for match in TOKEN.finditer(source):
        line += source.count("\n", pos, match.start())
        pos = match.start()
        kind = match.lastgroup
        if kind == "delim" or kind == "rawbody":
            kind = "raw"
        if kind != "comment":
            if kind == "raw":
                tokens.append(Token("string", match.group("rawbody"), line))
            elif kind == "string":
                body = match.group("string")
                tokens.append(Token("string", body[body.index('"') + 1:-1], line))
            else:
                tokens.append(Token(kind, match.group(0), line))
    return tokens


def qualified_name_before(tokens, i):
    """The name (with its class, "QString::fromUtf8") that ends at tokens[i - 1]."""
    parts = []
    j = i - 1
    while j >= 0 and tokens[j].kind == "ident":
        parts.insert(0, tokens[j].text)
        if j >= 1 and tokens[j - 1].text == "::":
            j -= 2
        else:
            break
    return "::".join(parts)


def matching_close(tokens, i):
    """The index of the bracket that closes tokens[i]; len(tokens) if none."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j].text
        if tokens[j].kind == "punct":
            if t in pairs:
                depth += 1
            elif t in (")", "}", "]"):
                depth -= 1
                if depth == 0:
                    return j
    return len(tokens)


def split_arguments(tokens, open_index, close_index):
    """Token index ranges of the arguments between the brackets."""
    arguments = []
    start = open_index + 1
    depth = 0
    for j in range(open_index + 1, close_index):
        t = tokens[j]
        if t.kind == "punct":
            if t.text in "({[":
                depth += 1
            elif t.text in ")}]":
                depth -= 1
            elif t.text == "," and depth == 0:
                arguments.append((start, j))
                start = j + 1
    if start < close_index:
        arguments.append((start, close_index))
    return arguments


CONSTANT = re.compile(r"k[A-Z]\w*")


def shown_literals(tokens, start, end, constants=None):
    """The literals in tokens[start:end] that are shown as they stand:
    neither marked for translation nor the argument of some other call.
    The names of constants (kReady) shown the same way go to constants."""
    found = []
    stack = [True]  # is the innermost bracket's content shown as it stands?
    j = start
    while j < end:
        t = tokens[j]
        if t.kind == "punct" and t.text in "({[":
            shown = stack[-1]
            if t.text == "(":
                name = qualified_name_before(tokens, j)
                last = name.rsplit("::", 1)[-1]
                if name:
                    if last in TRANSLATE_CALLS:
                        shown = False
                    elif name not in STRING_WRAPPERS:
                        shown = False
            elif t.text == "{" and j > start and (tokens[j - 1].text in (")", "]", "mutable")):
                shown = False  # a lambda's body
            stack.append(shown)
        elif t.kind == "punct" and t.text in ")}]":
            if len(stack) > 1:
                stack.pop()
        elif t.kind == "string" and stack[-1]:
            text = t.text
            while j + 1 < end and tokens[j + 1].kind == "string":
                j += 1
                text += tokens[j].text
            found.append((t.line, text))
        elif (t.kind == "ident" and stack[-1] and constants is not None and CONSTANT.fullmatch(t.text)
              and not (j + 1 < end and tokens[j + 1].text == "(")):
            constants.add(t.text)
        j += 1
    return found


def needs_translation(text):
    """A literal with a letter outside its placeholders, escapes and shortcut marks."""
    bare = re.sub(r"%L?\d+|%n|\\[ntr\"\\]|\\u[0-9A-Fa-f]{4}|\\x[0-9A-Fa-f]+", "", text)
    return re.search(r"[^\W\d_]", bare) is not None


def selected_arguments(name, arguments, tokens):
    selection = SHOWN_CALLS.get(name)
    if selection is None:
        return arguments
    if selection == "item":
        # addItem(text, data), addItem(icon, text, data), insertItem(index, [icon,] text, data):
        # only the text is shown.
        rest = arguments[1:] if name == "insertItem" else arguments
        for argument in rest:
            if any("Icon" in tokens[k].text for k in range(*argument)):
                continue
            return [argument]
        return []
    return [arguments[k] for k in selection if k < len(arguments)]


def shown_call_at(tokens, i):
    """The shown-text call whose name is tokens[i] and the index of its
    opening bracket, or (None, None)."""
    t = tokens[i]
    if t.kind != "ident":
        return None, None
    after = tokens[i + 1] if i + 1 < len(tokens) else None
    if after is None:
        return None, None
    if t.text in SHOWN_CONSTRUCTORS:
        # new QLabel(...), QLabel(...), QLabel label(...), QLabel label{...}
        if after.text in ("(", "{"):
            return t.text, i + 1
        if after.kind == "ident" and i + 2 < len(tokens) and tokens[i + 2].text in ("(", "{"):
            return t.text, i + 2
        return None, None
    if after.text != "(":
        return None, None
    name = qualified_name_before(tokens, i + 1)
    if "::" in name:
        cls = name.rsplit("::", 1)[0].rsplit("::", 1)[-1]
        if name in SHOWN_CALLS:
            return name, i + 1
        if cls + "::*" in SHOWN_CALLS:
            return cls + "::*", i + 1
        if cls in ("QString", "QObject", "QCoreApplication", "QApplication"):
            return None, None
    if t.text in SHOWN_CALLS:
        return t.text, i + 1
    return None, None


def constant_definitions(tokens):
    """{name: [(line, text)]}: the literals that constants such as
    "const QString kReady = QStringLiteral(...);" (or a class's
    "const QString T::kReady = ...") are made of."""
    definitions = {}
    for i in range(1, len(tokens) - 1):
        t = tokens[i]
        if t.kind != "ident" or not CONSTANT.fullmatch(t.text) or tokens[i + 1].text != "=":
            continue
        j = i - 1
        while j >= 1 and tokens[j].text == "::":
            j -= 2
        if tokens[j].text not in ("QString", "*", "QLatin1String", "QStringView", "char"):
            continue
        end = i + 2
        depth = 0
        while end < len(tokens) and not (depth == 0 and tokens[end].text in (";", ",")):
            if tokens[end].text in "({[":
                depth += 1
            elif tokens[end].text in ")}]":
                depth -= 1
            end += 1
        definitions.setdefault(t.text, []).extend(shown_literals(tokens, i + 2, end))
    return definitions


def unmarked_texts(path, definitions):
    """(line, text) of each literal shown without translation in the file;
    definitions gives the literals of the constants of every file and
    receives those of this file's shown constants as (name, line, text)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        tokens = tokenize(f.read())
    found = []
    seen = set()
    for i in range(len(tokens)):
        name, open_index = shown_call_at(tokens, i)
        if name is None:
            continue
        close_index = matching_close(tokens, open_index)
        arguments = split_arguments(tokens, open_index, close_index)
        for start, end in selected_arguments(name, arguments, tokens):
            constants = set()
            for line, text in shown_literals(tokens, start, end, constants):
                if needs_translation(text) and (line, text) not in seen:
                    seen.add((line, text))
                    found.append((line, text))
            definitions["shown"] |= constants
    return found


def read_not_shown(path):
    allowed = set()
    if not path:
        return allowed
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            match = re.fullmatch(r'(\S+): "(.*)" -- \S.*', line)
            if not match:
                sys.exit(f"{path}:{number}: expected FILE: \"TEXT\" -- REASON")
            allowed.add((match.group(1), match.group(2)))
    return allowed


def source_files(folder):
    files = []
    for pattern in ("*.cpp", "*.h"):
        files += glob.glob(os.path.join(folder, pattern))
    return sorted(files)


def check_unmarked(folder, root, allowed):
    findings = []
    files = source_files(folder)
    # The constants of every file, as a header's constant is shown elsewhere.
    defined = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            for constant, literals in constant_definitions(tokenize(f.read())).items():
                defined.setdefault(constant, []).extend(
                    (os.path.relpath(path, root), line, text) for line, text in literals)
    shown = {"shown": set()}
    for path in files:
        name = os.path.relpath(path, root)
        for line, text in unmarked_texts(path, shown):
            findings.append((name, line, text))
    for constant in sorted(shown["shown"]):
        findings += [literal for literal in defined.get(constant, []) if needs_translation(literal[2])]
    report = []
    for name, line, text in sorted(set(findings), key=lambda f: (f[0], f[1], f[2])):
        if (name, text) in allowed or ("*", text) in allowed:
            continue
        report.append(f"{name}:{line}: {text}  (shown but not marked for translation)")
    return report


def placeholders(text):
    return sorted(set(re.findall(r"%L?(\d{1,2})", text)))


def read_ts(path):
    """{(context, source, comment): message element} of a .ts file."""
    messages = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name", "")
        for message in context.iter("message"):
            key = (name, message.findtext("source", ""), message.findtext("comment", ""))
            messages[key] = message
    return messages


def translation_fault(wanted, have, source):
    """What is wrong with the translation have of the message wanted
    (lupdate's fresh one); None when it is complete."""
    if have is None:
        return "has no translation"
    translation = have.find("translation")
    if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete"):
        return "has an unfinished translation"
    if wanted.get("numerus") == "yes":
        needed = len(wanted.find("translation").findall("numerusform"))
        forms = [form.text or "" for form in translation.findall("numerusform")]
        if len([form for form in forms if form.strip()]) < max(needed, 1):
            return f"lacks plural forms ({len([f for f in forms if f.strip()])} of {needed})"
        texts = forms
    else:
        texts = [translation.text or ""]
        if not texts[0].strip():
            return "has an empty translation"
    for text in texts:
        if placeholders(text) != placeholders(source):
            have_marks = ", ".join("%" + n for n in placeholders(text)) or "none"
            return f"has the placeholders {have_marks} where the English has " + ", ".join(
                "%" + n for n in placeholders(source))
    return None


def check_translation_files(folder, root, ts_files, lupdate):
    findings = []
    for ts in ts_files:
        language = ET.parse(ts).getroot().get("language", "")
        with tempfile.TemporaryDirectory() as scratch:
            fresh = os.path.join(scratch, "fresh.ts")
            run = subprocess.run([lupdate, "-silent", "-locations", "absolute", "-no-obsolete",
                                  "-source-language", "en", "-target-language", language or "de",
                                  folder, "-ts", fresh], capture_output=True, text=True)
            if run.returncode != 0 or not os.path.exists(fresh):
                sys.exit(f"lupdate failed on {folder}:\n{run.stderr}")
            wanted = read_ts(fresh)
        have = read_ts(ts)
        ts_name = os.path.relpath(ts, root)
        for key, message in wanted.items():
            context, source, _ = key
            fault = translation_fault(message, have.get(key), source)
            if fault is None:
                continue
            location = message.find("location")
            where = "?:0"
            if location is not None:
                # lupdate names the file relative to the .ts file.
                source_file = os.path.normpath(os.path.join(scratch, location.get("filename")))
                where = f"{os.path.relpath(source_file, root)}:{location.get('line')}"
            findings.append(f"{where}: {source}  ({context}: {fault} in {ts_name})")
    return findings


def main():
    # The project this script is in, or, for a copy kept elsewhere, the
    # current folder.
    project = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not os.path.isdir(os.path.join(project, "app")):
        project = os.getcwd()
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=project, help="paths are printed relative to it")
    parser.add_argument("--sources", default=os.path.join(project, "app"))
    parser.add_argument("--ts", action="append", help="a translation file (default: every velomira_*.ts)")
    parser.add_argument("--not-shown", default=os.path.join(project, "app", "translations", "not_shown.txt"))
    parser.add_argument("--lupdate", default="/usr/lib/qt6/bin/lupdate")
    args = parser.parse_args()
    ts_files = args.ts or sorted(glob.glob(os.path.join(args.sources, "translations", "velomira_*.ts")))

    findings = check_unmarked(args.sources, args.root, read_not_shown(args.not_shown))
    findings += check_translation_files(args.sources, args.root, ts_files, args.lupdate)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} text(s) cannot be translated: mark them with tr() and translate them "
              f"(lupdate command: cmake --build build --target update_translations)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
