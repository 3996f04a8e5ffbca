#include "tests/common/FuzzPages.h"

#include <algorithm>

#include "tests/common/TestPdfWriter.h"

namespace {

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string Descriptor(const char* fileKey) {
  return std::string("<< /Type /FontDescriptor /FontName /Fuzzed /Flags 32 /FontBBox [-200 -250 1200 950] "
                     "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /") +
         fileKey + " 6 0 R >>";
}

const char* const kWidths = "/FirstChar 32 /LastChar 40 /Widths [600 500 400 700 600 250 1000 0 600]";

}  // namespace

std::string RenderTextFuzzPDF(const uint8_t* data, size_t size) {
  if (size < 3) return std::string();
  const int kind = data[0] % 7;
  const size_t contentLength = std::min<size_t>((size_t(data[1]) << 8) | data[2], size - 3);
  const std::string content(reinterpret_cast<const char*>(data + 3), contentLength);
  const std::string program(reinterpret_cast<const char*>(data + 3 + contentLength), size - 3 - contentLength);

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
