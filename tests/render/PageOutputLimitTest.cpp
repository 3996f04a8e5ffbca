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

struct OutputCase {
  const char* name;
  uint8_t mode;
  // How the whole file ends, and the mark left where it was cut (empty for
  // the metafiles, whose records carry no comment).
  std::string ending, mark;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class PageOutputLimit : public ::testing::TestWithParam<OutputCase> {};

// 20,000 points drawn 20 times write several megabytes in every format; at a
// limit of 1 MB each is cut, still a whole file of the size of its limit.
TEST_P(PageOutputLimit, APageDrawingTooMuchIsCutAtItsLimit) {
  const OutputCase& c = GetParam();
  constexpr size_t kLimit = size_t(1) << 20;
  TPDFDocument doc;
  TMemoryStream in(LongPathsTestPDF(20000, 20));
  ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
  TPDFEPSExport eps;
  TPDFRenderer r;
  r.FEPSExport = &eps;
  r.FPage = doc.PageTree->GetPageDictionary(1);
  ASSERT_NE(r.FPage, nullptr);
  r.FOutputMode = c.mode;
  r.FDPI = 72;
  r.FPageOutputLimit = kLimit;
  TMemoryStream out;
  if (c.mode == omHTML5) r.SetHTMLStream(&out);
  r.RenderPage();
  if (c.mode == omEPS) eps.SaveToStream(out);
  if (c.mode == omEMF || c.mode == omWMF) {
    ASSERT_TRUE(r.FTargetMetafile->SaveToStream(out));
  }
  const std::string& bytes = out.Bytes();

  EXPECT_EQ(r.FErrorText,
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
        OutputCase{"HTML", omHTML5, "</canvas>\r\n</body></html>",
                   "// The page was cut here: its drawing passes the 1 MB an HTML page may take.\r\n"},
        OutputCase{"EPS", omEPS, "%%EOF\r\n",
                   "\r\n% The page was cut here: its drawing passes the 1 MB an EPS page may take.\r\n"},
        OutputCase{"EMF", omEMF, std::string("\x0e\0\0\0\x14\0\0\0\0\0\0\0\x10\0\0\0\x14\0\0\0", 20), ""},
        OutputCase{"WMF", omWMF, std::string("\x03\0\0\0\0\0", 6), ""}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace
