// SPDX-License-Identifier: Apache-2.0
#include "tests/common/FuzzPages.h"

#include <algorithm>
#include <vector>

#include "tests/common/TestPdfWriter.h"

namespace {

// A stream object's text: the dictionary's own entries, then /Length set to the data's byte count
// so the stream's extent agrees with the bytes between "stream" and "endstream"; a dictionary text
// of "" gives just the length.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The descriptor used by every kind of font with an embedded program; fileKey names the key
// (FontFile, FontFile2 or FontFile3) that points at object 6, where RenderTextFuzzPDF places the
// program stream.
std::string Descriptor(const char* fileKey) {
  return std::string("<< /Type /FontDescriptor /FontName /Fuzzed /Flags 32 /FontBBox [-200 -250 1200 950] "
                     "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /") +
         fileKey + " 6 0 R >>";
}

// Nine widths for codes 32 to 40, so LastChar − FirstChar + 1 matches the array's length.
const char* const kWidths = "/FirstChar 32 /LastChar 40 /Widths [600 500 400 700 600 250 1000 0 600]";

}  // namespace

std::string RenderTextFuzzPDF(const uint8_t* data, size_t size) {
  if (size < 3) return std::string();
  // Seven kinds: 0 a TrueType program, 1 a Type 1 program, 2 a compact Type 1 program with a
  // Differences encoding, 3 a TrueType font given an OpenType program, 4 and 5 Type 0 fonts with a
  // CIDFontType2 or CIDFontType0 descendant, and 6 the substitute with no program.
  const int kind = data[0] % 7;
  // A big-endian length capped at what remains after the three header bytes: data[1] = 1 and
  // data[2] = 0 ask for 256 bytes, but with size 103 only 100 are taken and the program is empty.
  const size_t contentLength = std::min<size_t>((size_t(data[1]) << 8) | data[2], size - 3);
  const std::string content(reinterpret_cast<const char*>(data + 3), contentLength);
  const std::string program(reinterpret_cast<const char*>(data + 3 + contentLength), size - 3 - contentLength);

  // descendant defaults to an empty dictionary so object 7 exists for every kind and the object
  // numbers after it stay fixed.
  std::string font, descriptor, file, descendant = "<< >>";
  switch (kind) {
    case 0:
      font = std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Fuzzed ") + kWidths +
             " /Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >>";
      descriptor = Descriptor("FontFile2");
      file = Stream("/Length1 " + std::to_string(program.size()), program);
      break;
    case 1:
      font = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Fuzzed ") + kWidths + " /FontDescriptor 5 0 R >>";
      descriptor = Descriptor("FontFile");
      file = Stream("/Length1 " + std::to_string(program.size()) + " /Length2 0 /Length3 0", program);
      break;
    case 2:
      font = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Fuzzed ") + kWidths +
             " /Encoding << /Differences [33 /A /B /space /g12] >> /FontDescriptor 5 0 R >>";
      descriptor = Descriptor("FontFile3");
      file = Stream("/Subtype /Type1C", program);
      break;
    case 3:
      font = std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Fuzzed ") + kWidths +
             " /FontDescriptor 5 0 R >>";
      descriptor = Descriptor("FontFile3");
      file = Stream("/Subtype /OpenType", program);
      break;
    case 4:
      font = "<< /Type /Font /Subtype /Type0 /BaseFont /Fuzzed /Encoding /Identity-H /DescendantFonts [7 0 R] >>";
      descendant = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Fuzzed /CIDSystemInfo << /Registry (Adobe) "
                   "/Ordering (Identity) /Supplement 0 >> /W [1 [500 600] 3 10 700] /CIDToGIDMap /Identity "
                   "/FontDescriptor 5 0 R >>";
      descriptor = Descriptor("FontFile2");
      file = Stream("", program);
      break;
    case 5:
      font = "<< /Type /Font /Subtype /Type0 /BaseFont /Fuzzed /Encoding /Identity-H /DescendantFonts [7 0 R] >>";
      descendant = "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Fuzzed /CIDSystemInfo << /Registry (Adobe) "
                   "/Ordering (Identity) /Supplement 0 >> /DW 800 /FontDescriptor 5 0 R >>";
      descriptor = Descriptor("FontFile3");
      file = Stream("/Subtype /CIDFontType0C", program);
      break;
    default:
      // No program: the substitute of a standard font, with a ToUnicode map from the input.
      font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /ToUnicode 6 0 R >>";
      descriptor = "<< >>";
      file = Stream("", program);
      break;
  }
  // The references assume object numbers follow the list's order from 1: 4 the font, 5 the
  // descriptor, 6 the program (or ToUnicode map), 7 the descendant, 8 the page content; /F2 is a
  // standard font given in place, with no object of its own.
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 8 0 R "
      "/Resources << /Font << /F1 4 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >> >>",
      font,
      descriptor,
      file,
      descendant,
      Stream("", content),
  });
}

namespace {

// The input cut at its zero bytes, at least `count` parts (the missing ones
// empty).
std::vector<std::string> SplitAtZeros(const uint8_t* data, size_t size, size_t count) {
  // Starts with one part so bytes before the first zero fill parts[0]; each zero opens a new part,
  // so "ab\0\0c" gives "ab", "" and "c".
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back() += char(data[i]);
  }
  // Only pads: parts beyond count are kept, and callers never read them.
  parts.resize(std::max<size_t>(parts.size(), count));
  return parts;
}

}  // namespace

std::string RenderFormsFuzzPDF(const uint8_t* data, size_t size) {
  // Part 0 is the content, 1 extra resource entries, 2 to 6 the forms, 7 the membership
  // dictionary; asking for eight parts makes every index below exist.
  const std::vector<std::string> parts = SplitAtZeros(data, size, 8);
  // Objects 1 to 5 are the catalog, the page tree, the page, its content and its resources; the
  // forms then take 6 to 10, the groups 11 and 12 and the membership dictionary 13, matching the
  // references in the resources.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [11 0 R 12 0 R] /D << /OFF [12 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources 5 0 R >>",
      Stream("", parts[0]),
      "<< /XObject << /A 6 0 R /B 7 0 R /C 8 0 R /D 9 0 R /E 10 0 R >> "
      "/Properties << /On 11 0 R /Off 12 0 R /M 13 0 R >> " + parts[1] + " >>"};
  for (size_t f = 0; f < 5; ++f) {
    const std::string& part = parts[2 + f];
    // find gives npos when the part holds no line feed, so cut becomes the part's size: all of it
    // goes into the dictionary and the content is empty.
    const size_t cut = std::min(part.find('\n'), part.size());
    objs.push_back(Stream("/Type /XObject /Subtype /Form " + part.substr(0, cut),
                          cut < part.size() ? part.substr(cut + 1) : std::string()));
  }
  objs.push_back("<< /Type /OCG /Name (On) >>");
  objs.push_back("<< /Type /OCG /Name (Off) >>");
  objs.push_back("<< /Type /OCMD " + parts[7] + " >>");
  return AssembleTestPDF(objs);
}

std::string AnnotationsFuzzPDF(const uint8_t* data, size_t size) {
  // Unlike the forms page, empty input yields no file at all.
  if (size == 0) return std::string();
  const std::vector<std::string> parts = SplitAtZeros(data, size, 9);
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources 5 0 R "
      "/Annots [6 0 R 7 0 R 8 0 R 9 0 R << /Type /Annot " + parts[1] + " >>] >>",
      Stream("", parts[0]),
      "<< /XObject << /A 10 0 R /B 11 0 R /C 12 0 R >> /ExtGState << /M << /BM /Multiply /CA 0.5 >> >> >>"};
  // Objects 6 to 9 take parts 1 to 4; part 1 also fills the annotation given in place in /Annots.
  for (size_t a = 0; a < 4; ++a) objs.push_back("<< /Type /Annot " + parts[1 + a] + " >>");
  // Forms 10 to 12, named /A to /C in the resources, split at their first line feed as on the
  // forms page.
  for (size_t f = 0; f < 3; ++f) {
    const std::string& part = parts[5 + f];
    const size_t cut = std::min(part.find('\n'), part.size());
    objs.push_back(Stream("/Type /XObject /Subtype /Form " + part.substr(0, cut),
                          cut < part.size() ? part.substr(cut + 1) : std::string()));
  }
  // Object 13, the dictionary of states, from part 8.
  objs.push_back("<< " + parts[8] + " >>");
  return AssembleTestPDF(objs);
}

std::string ShadingFuzzPDF(const uint8_t* data, size_t size) {
  if (size < 5) return std::string();
  const uint8_t mode = data[0];
  // Five header bytes (the mode and two big-endian lengths) come before the dictionary entries.
  size_t at = 5;
  // Each length is capped at what is left, so a short input gives shorter texts instead of a read
  // past the end, and the cell gets whatever remains after both.
  const size_t dictLength = std::min<size_t>((size_t(data[1]) << 8) | data[2], size - at);
  const std::string dict(reinterpret_cast<const char*>(data + at), dictLength);
  at += dictLength;
  const size_t meshLength = std::min<size_t>((size_t(data[3]) << 8) | data[4], size - at);
  const std::string mesh(reinterpret_cast<const char*>(data + at), meshLength);
  at += meshLength;
  const std::string cell(reinterpret_cast<const char*>(data + at), size - at);
  // Box and steps: zero, negative, below and above the box.
  static const char* const kSteps[8] = {"/XStep 10 /YStep 10", "/XStep 0 /YStep 10",  "/XStep 4 /YStep 3",
                                        "/XStep 40 /YStep -25", "/XStep 1e30 /YStep 1", "/XStep 0.001 /YStep 0.001",
                                        "", "/XStep /a /YStep [1]"};
  static const char* const kBoxes[4] = {"[0 0 10 10]", "[10 10 0 0]", "[0 0 0 0]", "[-1e9 0 1e9 5]"};
  // Bit 0 of mode picks paint type 1 or 2, bits 1 and 2 the box, bits 3 to 5 the steps; mode 0x0B
  // gives paint type 2, box [10 10 0 0] and /XStep 0 /YStep 10. The pattern's resources name T0
  // itself, so the cell can fill with its own pattern.
  const std::string tiling = "/PatternType 1 /TilingType 1 /PaintType " + std::to_string(1 + (mode & 1)) +
                             " /BBox " + kBoxes[(mode >> 1) & 3] + " " + kSteps[(mode >> 3) & 7] +
                             " /Resources << /Pattern << /T0 7 0 R /P0 6 0 R >> /Shading << /S0 5 0 R >> >>";
  // The content paints the shading directly, uses P0 as a fill colour, and fills with T0 under a
  // scaled, rotated matrix and again as an uncoloured pattern through /CS0 with components 1 0 0.
  const std::string content =
      "/S0 sh /Pattern cs /P0 scn 10 10 80 60 re f q 0.5 0.2 -0.2 0.5 100 0 cm /S0 sh /T0 scn 0 0 90 90 re f Q "
      "/CS0 cs 1 0 0 /T0 scn 120 10 60 80 re f /P0 scn 5 5 m 190 95 l S";
  // Object 4 is the content, 5 the shading stream built from dict and mesh, 6 the shading pattern
  // shifted by its matrix, 7 the tiling pattern whose content is the cell.
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> /Shading << /S0 5 0 R >> "
      "/Pattern << /P0 6 0 R /T0 7 0 R >> >> >>",
      Stream("", content),
      Stream(dict, mesh),
      "<< /PatternType 2 /Shading 5 0 R /Matrix [1 0 0 1 20 10] >>",
      Stream(tiling, cell),
  });
}

std::string Type3FuzzPDF(const uint8_t* data, size_t size) {
  if (size < 5) return std::string();
  const uint8_t mode = data[0];
  size_t at = 5;
  // Same header layout as ShadingFuzzPDF: the mode, then two big-endian lengths each capped at
  // what remains.
  const size_t matrixLength = std::min<size_t>((size_t(data[1]) << 8) | data[2], size - at);
  const std::string matrix(reinterpret_cast<const char*>(data + at), matrixLength);
  at += matrixLength;
  const size_t widthsLength = std::min<size_t>((size_t(data[3]) << 8) | data[4], size - at);
  const std::string widths(reinterpret_cast<const char*>(data + at), widthsLength);
  at += widthsLength;
  // The rest: up to four glyph procedures, split at zero bytes.
  std::vector<std::string> procs;
  std::string rest(reinterpret_cast<const char*>(data + at), size - at);
  // Stops after four pieces, so bytes after the fourth procedure's closing zero are dropped; with
  // no zero at all the whole rest becomes procedure /a.
  for (size_t start = 0; procs.size() < 4;) {
    const size_t end = rest.find('\0', start);
    procs.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  while (procs.size() < 4) procs.emplace_back();
  // mode & 7 selects one of the text render modes 0 to 7.
  const std::string content = "BT /T 24 Tf " + std::to_string(mode & 7) +
                              " Tr 10 40 Td (abcd) Tj 0 -20 Td [(dc) -500 (ba)] TJ /H 10 Tf (x) Tj ET "
                              "q 0.5 0.3 -0.3 0.5 100 10 cm BT /T 30 Tf (abab) Tj ET Q";
  // Object 5 is the Type 3 font, 6 Helvetica, 7 to 10 the procedures /a to /d for codes 97 to 100;
  // the font's resources name the font itself, so a procedure can show /T again.
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /Font << /T 5 0 R /H 6 0 R >> >> >>",
      Stream("", content),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix " + matrix +
          " /CharProcs << /a 7 0 R /b 8 0 R /c 9 0 R /d 10 0 R >> "
          "/Encoding << /Differences [97 /a /b /c /d] >> /FirstChar 97 /LastChar 100 /Widths " + widths +
          " /Resources << /Font << /T 5 0 R /H 6 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      Stream("", procs[0]),
      Stream("", procs[1]),
      Stream("", procs[2]),
      Stream("", procs[3]),
  });
}
