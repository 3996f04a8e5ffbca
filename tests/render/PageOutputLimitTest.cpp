// SPDX-License-Identifier: Apache-2.0
// The bound on what one page may write in a vector format (HTML canvas
// script, EPS, EMF, WMF): a page drawing past it is written up to there as a
// whole file, and its error text names the limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "core/Document.h"
#include "core/Objects.h"
#include "output/EpsExport.h"
#include "platform/Metafile.h"
#include "platform/Stream.h"
#include "render/Renderer.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Draws the page with the case's device and writes the file it made to out.
using TDrawAndWrite = void (*)(TPDFRenderer& renderer, const TRenderOptions& options, TMemoryStream& out);

struct OutputCase {
  const char* name;
  TDrawAndWrite draw;
  // How the whole file ends, and the mark left where it was cut (empty for
  // the metafiles, whose records carry no comment).
  std::string ending, mark;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

void DrawHtml(TPDFRenderer& r, const TRenderOptions& options, TMemoryStream& out) {
  THtmlCanvasDevice device(&out);
  r.RenderPage(device, options);
}
void DrawEps(TPDFRenderer& r, const TRenderOptions& options, TMemoryStream& out) {
  TPDFEPSExport eps;
  TEpsDevice device(&eps);
  r.RenderPage(device, options);
  eps.SaveToStream(out);
}
template <bool Enhanced>
void DrawMetafile(TPDFRenderer& r, const TRenderOptions& options, TMemoryStream& out) {
  TMetafile metafile;
  TMetafileDevice device(metafile, Enhanced);
  r.RenderPage(device, options);
  ASSERT_TRUE(metafile.SaveToStream(out));
}

class PageOutputLimit : public ::testing::TestWithParam<OutputCase> {};

// 20,000 points drawn 20 times write several megabytes in every format; at a
// limit of 1 MB each is cut, still a whole file of the size of its limit.
TEST_P(PageOutputLimit, APageDrawingTooMuchIsCutAtItsLimit) {
  const OutputCase& c = GetParam();
  constexpr size_t kLimit = size_t(1) << 20;
  TPDFDocument doc;
  TMemoryStream in(LongPathsTestPDF(20000, 20));
  ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = doc.PageTree->GetPageDictionary(1);
  ASSERT_NE(options.Page, nullptr);
  options.DPI = 72;
  options.PageOutputLimit = kLimit;
  TMemoryStream out;
  c.draw(r, options, out);
  const std::string& bytes = out.Bytes();

  EXPECT_EQ(r.ErrorText(),
            std::string("Rendering exception: ") + c.name + " page longer than 1 MB (its limit), drawn up to there");
  EXPECT_LE(bytes.size(), kLimit + 4096);
  EXPECT_GT(bytes.size(), kLimit / 8);
  ASSERT_GE(bytes.size(), c.ending.size());
  EXPECT_EQ(bytes.substr(bytes.size() - c.ending.size()), c.ending);
  if (!c.mark.empty()) {
    EXPECT_NE(bytes.find(c.mark), std::string::npos);
  }
}

// EMF ends with its EOF record (type 14, 20 bytes, no palette), WMF with its
// end record of three words.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PageOutputLimit,
    ::testing::Values(
        OutputCase{"HTML", DrawHtml, "</canvas>\r\n</body></html>",
                   "// The page was cut here: its drawing passes the 1 MB an HTML page may take.\r\n"},
        OutputCase{"EPS", DrawEps, "%%EOF\r\n",
                   "\r\n% The page was cut here: its drawing passes the 1 MB an EPS page may take.\r\n"},
        OutputCase{"EMF", DrawMetafile<true>, std::string("\x0e\0\0\0\x14\0\0\0\0\0\0\0\x10\0\0\0\x14\0\0\0", 20), ""},
        OutputCase{"WMF", DrawMetafile<false>, std::string("\x03\0\0\0\0\0", 6), ""}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace
