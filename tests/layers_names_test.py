#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""scripts/layers.py check on small trees: the naming rules and the order of
the engine's layers report what they should and leave ordinary trees alone."""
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



# A header of each engine layer, so that includes name files of the tree.
ENGINE_HEADERS = {
    "engine/core/Document.h": "",
    "engine/render/Renderer.h": "",
    "engine/text/PageText.h": "",
    "engine/output/PageOutput.h": "",
    "engine/api/Kestrel.h": "",
}


class LayerOrder(unittest.TestCase):
    def test_reaching_up_or_across_is_reported(self):
        # (file, what it includes, the folder it reaches)
        cases = [
            ("engine/render/RendererText.cpp", "text/PageText.h", "render up or across to text"),
            ("engine/render/Renderer.h", "output/PageOutput.h", "render up or across to output"),
            ("engine/text/PageWords.cpp", "output/PageOutput.h", "text up or across to output"),
            ("engine/text/PageText.cpp", "api/Kestrel.h", "text up or across to api"),
            ("engine/output/PageCrop.cpp", "api/Kestrel.h", "output up or across to api"),
            ("engine/core/Document.cpp", "render/Renderer.h", "core up or across to render"),
            ("tools/kestrel.cpp", "app/MainWindow.h", "tools up or across to app"),
        ]
        for path, include, expected in cases:
            with self.subTest(path=path, include=include):
                files = dict(ENGINE_HEADERS, **{"app/MainWindow.h": ""})
                files[path] = f'#include "{include}"\n'
                found = problems_for(files)
                self.assertTrue(any(path in p and expected in p for p in found), found)

    def test_reaching_down_passes(self):
        cases = [
            ("engine/api/KestrelCrops.cpp", ["output/PageOutput.h", "text/PageText.h", "render/Renderer.h"]),
            ("engine/output/PageCrop.cpp", ["text/PageText.h", "render/Renderer.h", "core/Document.h"]),
            ("engine/text/PageWords.cpp", ["render/Renderer.h", "text/PageText.h"]),
            ("tools/kestrel.cpp", ["api/Kestrel.h"]),
            ("tests/output/PageCropTest.cpp", ["api/Kestrel.h", "output/PageOutput.h"]),
        ]
        for path, includes in cases:
            with self.subTest(path=path):
                files = dict(ENGINE_HEADERS)
                files[path] = "".join(f'#include "{i}"\n' for i in includes)
                self.assertEqual(problems_for(files), [])

    def test_libraries_link_only_down(self):
        cmake = ("target_link_libraries(velomira_api PUBLIC velomira_output velomira_text)\n"
                 "target_link_libraries(velomira_output PUBLIC velomira_render)\n"
                 "target_link_libraries(velomira_render PUBLIC velomira_text velomira_images)\n"
                 "target_link_libraries(velomira_text PUBLIC velomira_api)\n")
        found = problems_for({"engine/CMakeLists.txt": cmake})
        self.assertEqual(sorted(found), [
            "engine/CMakeLists.txt: velomira_render links velomira_text, which is not below it",
            "engine/CMakeLists.txt: velomira_text links velomira_api, which is not below it",
        ])


if __name__ == "__main__":
    unittest.main()
