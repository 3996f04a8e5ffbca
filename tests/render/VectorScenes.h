// SPDX-License-Identifier: Apache-2.0
// Small pages of vector drawing, text and pictures that the vector page
// outputs (EPS, metafiles) are tested with.
#pragma once

#include <string>
#include <vector>

#include "tests/common/TestPdfWriter.h"

// One page of 200 x 150 points with the content and resources.
inline std::string BuildVectorPDF(const std::string& content, const std::string& resources = "") {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R "
      "/Resources << " +
          resources + " >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  return AssembleTestPDF(objs);
}

struct TVectorScene {
  const char* name;
  std::string content;
  std::string resources;
};

inline const TVectorScene kVectorScenes[] = {
    {"fills",
     "0 1 0 rg 100 20 m 180 20 l 140 120 l h f 1 0 0 rg 20 20 60 40 re f "
     "0 0.6 0 rg 30 80 m 30 130 l 90 130 l 90 80 l h 45 95 m 75 95 l 75 115 l "
     "45 115 l h f*",
     ""},
    {"curves",
     "0.8 0.2 0.2 rg 20 75 m 20 140 100 140 100 75 c 100 10 20 10 20 75 c f "
     "0 0 1 RG 3 w 110 20 m 120 140 150 100 v 190 140 190 20 y S",
     ""},
    // Wide lines with long gaps: drawn solid, a quarter of the page differs.
    {"dashes",
     "0 0 0 RG 14 w [20 20] 0 d 10 130 m 190 130 l S [30] 15 d 10 100 m 190 "
     "100 l S "
     "[10 20 30] 0 d 10 70 m 190 70 l S [] 0 d 10 40 m 190 40 l S",
     ""},
    {"clips",
     "q 20 20 100 80 re W n 1 0 0 rg 0 0 200 150 re f Q "
     "q 100 50 m 190 50 l 145 140 l h W* n 0 0 1 rg 0 0 200 150 re f Q "
     "0 1 0 rg 150 10 40 30 re f",
     ""},
    {"caps and fill-stroke",
     "0 0 0 RG 12 w 0 J 20 95 m 80 95 l S 1 J 110 95 m 170 95 l S 2 J 20 60 m "
     "80 60 l S "
     "1 1 0 rg 0 0 1 RG 4 w 0 J 110 20 40 30 re B",
     ""},
    {"rotated state",
     "q 0.8660 0.5 -0.5 0.8660 100 20 cm 0.5 0 0.5 rg 0 0 60 40 re f Q "
     "q 1 0 0 rg Q 10 10 20 20 re f",
     ""},
    {"separation", "/CS0 cs 1 scn 20 20 160 110 re f",
     "/ColorSpace << /CS0 [/Separation /A#29#20pop#20#28B /DeviceCMYK "
     "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] "
     ">>"},
    // Colours of spaces that PostScript is not told about: the fills must
    // not keep the colour before them.
    {"indexed and lab",
     "0 1 0 rg /CS0 cs 1 sc 20 20 70 60 re f 0 sc 110 20 70 60 re f /CS1 cs 50 0 0 sc 20 95 160 40 re f",
     "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF0000 0000FF>] "
     "/CS1 [/Lab << /WhitePoint [0.9505 1 1.089] >>] >>"},
    {"image", "q 120 0 0 90 40 30 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>"},
    {"masked image", "0 0 1 rg 0 0 200 150 re f q 120 0 0 90 40 30 cm /Im1 Do Q",
     "/XObject << /Im1 5 0 R >>"},
    // Rows 0000 1111, 1111 0000, 0000 1111, each padded to a byte.
    {"stencil",
     "1 0 0 rg q 120 0 0 90 40 30 cm BI /W 4 /H 3 /IM true /BPC 1 ID "
     "\x0f\xf0\x0f EI Q",
     ""},
    {"text", "BT /F1 36 Tf 20 60 Td 0 0 0.6 rg (Crop) Tj 2 Tr 0 1 0 RG 1 w ( it) Tj ET",
     "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"},
};

inline std::string BuildVectorScenePDF(const TVectorScene& s) {
  const std::string name = s.name;
  if (name != "image" && name != "masked image") return BuildVectorPDF(s.content, s.resources);
  // A 4 x 3 RGB image with a row per colour; masked, a soft mask hides its
  // right half.
  std::string pixels;
  const unsigned char rows[3][3] = {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}};
  for (const auto& row : rows)
    for (int x = 0; x < 4; ++x) pixels.append(reinterpret_cast<const char*>(row), 3);
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R "
      "/Resources << " +
          s.resources + " >> >>",
      "<< /Length " + std::to_string(s.content.size()) + " >>\nstream\n" + s.content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 3 /ColorSpace "
      "/DeviceRGB /BitsPerComponent 8 " +
          std::string(name == "masked image" ? "/SMask 6 0 R " : "") + "/Length " +
          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 3 /ColorSpace "
      "/DeviceGray /BitsPerComponent 8 "
      "/Length 12 >>\nstream\n" +
          std::string("\xff\xff\0\0\xff\xff\0\0\xff\xff\0\0", 12) + "\nendstream"};
  return AssembleTestPDF(objs);
}
