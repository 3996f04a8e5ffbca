#!/usr/bin/env python3
"""scripts/layers.py check on small trees: the naming rules report what they
should and leave ordinary names alone."""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("layers", os.path.join(HERE, "..", "scripts", "layers.py"))
layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(layers)


def problems_for(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        return layers.check(root)


class NamingRules(unittest.TestCase):
    def test_reported(self):
        cases = [
            ("engine/core/OrvantaPDFLibraryDocument.cpp", "int x;\n", "old prefix"),
            ("engine/render/OrvantaPDFLibraryRenderer.h", "", "old prefix"),
            ("app/Unit2.cpp", "", "file named by a form position"),
            ("app/MainWindow.h", "class TForm1 {};\n", '"TForm1"'),
            ("app/MainWindow.cpp", "void W::Image1MouseDown() {}\n", '"Image1"'),
            ("app/AdjustDialog.cpp", "auto* e = Edit3;\n", '"Edit3"'),
            ("tools/kestrel.cpp", "QTimer* Timer99;\n", '"Timer99"'),
            ("tests/app/test_app_crop.cpp", "f.CheckBox2->click();\n", '"CheckBox2"'),
            ("tests/app/end_to_end.sh", "echo Label1\n", '"Label1"'),
            ("app/EmailSettingsDialog.cpp", "connect(Button1, ...);\n", '"Button1"'),
            ("engine/fonts/TPDFTrueTypeParser.cpp", "", "class prefix"),
            ("engine/images/PDFColorSpaces.h", "", "class prefix"),
            ("platform/PDFFile.h", "", "class prefix"),
            ("engine/fonts/TrueTypeRasterizer2.h", "", "told apart by a number"),
            ("platform/Stream2.cpp", "", "told apart by a number"),
            ("engine/images/GIFWriter.cpp", "", "acronym in capitals"),
            ("engine/fonts/Type1DecoderCFF.cpp", "", "acronym in capitals"),
            ("tests/images/TIFFMakerTest.cpp", "", "acronym in capitals"),
            ("fuzz/JBIG2Fuzzing.h", "", "acronym in capitals"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                found = problems_for({path: text})
                self.assertTrue(any(path in p and expected in p for p in found), found)

    def test_ordinary_names_pass(self):
        cases = [
            ("engine/core/Document.cpp", "// the OrvantaPDFLibrary prefix went\n"),
            ("app/MainWindow.cpp", "QImage image1; int kPanel1Width = 3; QImage2 x; Format_RGB32;\n"),
            ("app/PageView.h", "class TPageView { void OnPageMouseDown(); };\n"),
            # Outside app/, tools/ and tests/app/ the rule does not apply.
            ("tests/core/parser_test.cpp", "int Label1 = 0;\n"),
            # PDF terms spelt with two capitals, digits inside a name, and
            # numbered fixtures are all fine.
            ("engine/core/XRefReader.cpp", ""),
            ("engine/core/CMap.h", ""),
            ("engine/images/Jbig2Decoder.h", ""),
            ("engine/fonts/Type1DecoderType2Charstrings.cpp", ""),
            ("engine/images/Jpeg2000Bitmap.cpp", ""),
            ("tests/fixtures/fuzz/page_render/PDF-header-2", ""),
            ("engine/core/Document.cpp", "class TPDFDocument;\n"),
        ]
        for path, text in cases:
            with self.subTest(path=path):
                self.assertEqual(problems_for({path: text}), [])


if __name__ == "__main__":
    unittest.main()
