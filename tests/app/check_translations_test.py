#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""scripts/check_translations.py on the small panel of translation_check/:
every unmarked shown text and every marked text without a finished German
translation is reported at its line, and nothing else; a panel whose texts
are all marked and translated passes.
Usage: check_translations_test.py LUPDATE"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "check_translations.py")
FIXTURE = os.path.join(HERE, "translation_check")
LUPDATE = "/usr/lib/qt6/bin/lupdate"


def run_check(folder, ts, not_shown):
    run = subprocess.run([sys.executable, CHECK, "--root", folder, "--sources", folder, "--ts", ts,
                          "--not-shown", not_shown, "--lupdate", LUPDATE], capture_output=True, text=True)
    return run.returncode, run.stdout.splitlines(), run.stderr


class TranslationCheck(unittest.TestCase):
    def test_faults_are_reported_at_their_lines(self):
        status, findings, _ = run_check(FIXTURE, os.path.join(FIXTURE, "panel_de.ts"),
                                        os.path.join(FIXTURE, "not_shown.txt"))
        expected = [
            # Unmarked texts given to calls that show them.
            ("Panel.cpp:15: Busy unmarked", "not marked"),             # a constant, where it is made
            ("Panel.cpp:22: Unmarked label", "not marked"),            # a widget's constructor
            ("Panel.cpp:30: Unmarked item", "not marked"),             # an initializer list
            ("Panel.cpp:33: Wide unmarked", "not marked"),             # one branch of ?:
            ("Panel.cpp:37: Unmarked title", "not marked"),            # QMessageBox::warning
            ("Panel.cpp:39: Unmarked button", "not marked"),           # adjacent literals joined
            ("Panel.cpp:40: Unmarked \\u00e4", "not marked"),          # QString::fromUtf8
            # Marked texts that the German file does not finish.
            ("Panel.cpp:14: Untranslated mode", "unfinished"),         # QT_TRANSLATE_NOOP, unfinished
            ("Panel.cpp:23: Marked but missing", "has no translation"),
            ("Panel.cpp:35: %n page(s)", "plural forms (1 of 2)"),
            ("Panel.cpp:36: Page %1 of %2", "placeholders %1 where the English has %1, %2"),
        ]
        self.assertEqual(len(findings), len(expected), "\n".join(findings))
        for (start, reason), finding in zip(expected, findings):
            self.assertTrue(finding.startswith(start + "  ("), finding)
            self.assertIn(reason, finding)
        # Texts marked and translated, names, icon names, item data and
        # literals inside a lambda's body are not reported.
        for quiet in ("Open", "Fit Width", "PNG", "NotShownAtAll", "document-open", "open-data", "yes", "%1 / %2",
                      "Panel/Mode"):
            self.assertFalse([f for f in findings if f.split(": ", 1)[1].startswith(quiet + "  (")], quiet)
        self.assertEqual(status, 1)

    def test_marked_and_translated_panel_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(os.path.join(FIXTURE, "Panel.h"), folder)
            with open(os.path.join(folder, "Panel.cpp"), "w", encoding="utf-8") as f:
                f.write('#include "tests/app/translation_check/Panel.h"\n'
                        'TPanel::TPanel(QWidget* parent) : QWidget(parent) {\n'
                        '  setWindowTitle(tr("Open"));\n'
                        '  ShowStatus(tr("%n page(s)", nullptr, 2));\n'
                        '  ShowStatus(QStringLiteral("Velomira"));\n'
                        '}\n')
            ts = os.path.join(folder, "panel_de.ts")
            with open(ts, "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n'
                        '<TS version="2.1" language="de" sourcelanguage="en">\n<context><name>TPanel</name>\n'
                        '<message><source>Open</source><translation>Öffnen</translation></message>\n'
                        '<message numerus="yes"><source>%n page(s)</source><translation>'
                        '<numerusform>%n Seite</numerusform><numerusform>%n Seiten</numerusform>'
                        '</translation></message>\n</context>\n</TS>\n')
            not_shown = os.path.join(folder, "not_shown.txt")
            with open(not_shown, "w", encoding="utf-8") as f:
                f.write('*: "Velomira" -- the program\'s name\n')
            status, findings, _ = run_check(folder, ts, not_shown)
            self.assertEqual(findings, [])
            self.assertEqual(status, 0)

    def test_not_shown_entry_without_reason_is_refused(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write('Panel.cpp: "PNG"\n')
        try:
            status, _, error = run_check(FIXTURE, os.path.join(FIXTURE, "panel_de.ts"), f.name)
            self.assertNotEqual(status, 0)
            self.assertIn("REASON", error)
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        LUPDATE = sys.argv.pop(1)
    unittest.main()
