// SPDX-License-Identifier: Apache-2.0
#include "tests/tools/HostileFiles.h"

#include <cstdio>
#include <functional>

#include "core/Flate.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/images/Jbig2StreamWriter.h"

namespace {

// Content written piece by piece (so a gigabyte never sits in memory) and
// Flate-compressed at the best level.
std::string Deflated(size_t pieces, const std::function<std::string(size_t)>& piece) {
  std::string out;
  TFlateWriter writer(out, 3);
  for (size_t i = 0; i < pieces; ++i) {
    const std::string p = piece(i);
    writer.Write(p.data(), p.size());
  }
  writer.Finish();
  return out;
}

std::string StreamObject(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Catalog, page tree and one page whose content is object 4.
std::string OnePage(const std::string& content, const std::string& pageExtra = "",
                    std::vector<std::string> more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R " + pageExtra + " >>",
      content};
  objects.insert(objects.end(), more.begin(), more.end());
  return AssembleTestPDF(objects);
}

std::string Repeated(const std::string& unit, size_t count) {
  std::string s;
  s.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) s += unit;
  return s;
}

// A file whose newest cross-reference section names the one before it as
// /Prev and that one names the newest again.
std::string PrevLoop() {
  std::string pdf = "%PDF-1.4\n";
  const char* bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"};
  std::vector<size_t> offsets;
  for (int i = 0; i < 3; ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  offsets.push_back(pdf.size());
  pdf += "4 0 obj\n" + StreamObject("", "0 0 100 100 re f") + "\nendobj\n";
  auto section = [&](size_t prev) {
    std::string s = "xref\n0 5\n0000000000 65535 f \n";
    for (size_t o : offsets) {
      char line[32];
      std::snprintf(line, sizeof(line), "%010zu 00000 n \n", o);
      s += line;
    }
    return s + "trailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(prev) + " >>\n";
  };
  // Both sections have the same length, so each can name the other.
  const size_t first = pdf.size();
  const size_t length = section(first).size();
  const size_t second = first + length;
  pdf += section(second);
  pdf += section(first);
  return pdf + "startxref\n" + std::to_string(second) + "\n%%EOF\n";
}

std::string DeepPageTree(size_t depth) {
  // Object 1 is the catalog; objects 2 .. depth + 1 are /Pages nodes, each
  // the only kid of the one before; the page and its content follow.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (size_t i = 0; i < depth; ++i) {
    const size_t number = 2 + i;
    const std::string parent = i == 0 ? "" : " /Parent " + std::to_string(number - 1) + " 0 R";
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(number + 1) + " 0 R] /Count 1" + parent + " >>");
  }
  const size_t page = depth + 2;
  objects.push_back("<< /Type /Page /Parent " + std::to_string(page - 1) + " 0 R /MediaBox [0 0 200 200] /Contents " +
                    std::to_string(page + 1) + " 0 R >>");
  objects.push_back(StreamObject("", "0 0 100 100 re f"));
  return AssembleTestPDF(objects);
}

}  // namespace

std::string PlainPageFile() { return OnePage(StreamObject("", "0 0 100 100 re f")); }

std::vector<THostileFile> HostileFiles() {
  std::vector<THostileFile> files;
  // 40 million numbers: operands that no operator takes.
  files.push_back({"many-operands.pdf",
                   OnePage(StreamObject("/Filter /FlateDecode",
                                        Deflated(40, [](size_t) { return Repeated("0 ", 1000000); }))),
                   "operand"});
  // Five million q without Q.
  files.push_back(
      {"deep-q.pdf", OnePage(StreamObject("/Filter /FlateDecode", Deflated(5, [](size_t) { return Repeated("q ", 1000000); }))),
       "graphics states"});
  // A gigabyte of blanks.
  files.push_back({"gigabyte-of-blanks.pdf",
                   OnePage(StreamObject("/Filter /FlateDecode",
                                        Deflated(1024, [](size_t) { return std::string(size_t(1) << 20, ' '); }))),
                   "content"});
  // A form that draws itself.
  files.push_back({"self-drawing-form.pdf",
                   OnePage(StreamObject("", "/Fm0 Do 0 0 100 100 re f"), "/Resources << /XObject << /Fm0 5 0 R >> >>",
                           {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << "
                                         "/Fm0 5 0 R >> >>",
                                         "q 0.5 0 0 0.5 10 10 cm /Fm0 Do Q 0 0 50 50 re f")}),
                   ""});
  // An array and a dictionary nested 100,000 deep, named by the page's
  // resources.
  files.push_back({"deep-arrays-and-dictionaries.pdf",
                   OnePage(StreamObject("", "0 0 100 100 re f"), "/Resources << /Properties << /A 5 0 R /B 6 0 R >> >>",
                           {Repeated("[", 100000) + Repeated("]", 100000),
                            Repeated("<< /A ", 100000) + Repeated(">> ", 100000)}),
                   ""});
  files.push_back({"deep-page-tree.pdf", DeepPageTree(20000), ""});
  files.push_back({"prev-loop.pdf", PrevLoop(), ""});
  // JBIG2 pictures of 100 x 100 pixels whose data asks for hundreds of
  // megabytes of bitmaps: the picture fails and the rest of the page draws.
  for (const THostileJBIG2Stream& j : HostileJBIG2Streams()) {
    const std::string data(j.Stream.begin(), j.Stream.end());
    files.push_back({j.Name,
                     OnePage(StreamObject("", "0 0 100 100 re f q 100 0 0 100 50 50 cm /Im0 Do Q"),
                             "/Resources << /XObject << /Im0 5 0 R >> >>",
                             {StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(j.Width) +
                                               " /Height " + std::to_string(j.Height) +
                                               " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                                           data)}),
                     "Error rendering image"});
  }
  return files;
}
