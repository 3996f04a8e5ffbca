// Pages of the corpus that draw nothing but paths (no text, images, shadings,
// patterns, forms or annotations; blank pages among them), rendered through
// the API at 72 and 150 dpi and compared with pdftoppm or, where pdftoppm
// differs, with mutool draw. Each page is listed by name; a page that stops
// matching fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/Kestrel.h"
#include "tests/common/ImageCompare.h"

namespace {

struct TCorpusPages {
  const char* file;
  std::vector<int> pages;
};

const TCorpusPages kVectorPages[] = {
    {"render/IndexedCS_negative_and_high.pdf", {1}},
    {"render/bug1708041.pdf", {2, 3, 4, 5}},
    {"render/extractPages_null_in_array.pdf", {1}},
    {"render/firefox_stamp.pdf", {2}},
    {"render/issue12010_reduced.pdf", {1}},
    {"render/issue14267.pdf", {1}},
    {"render/issue15150.pdf", {1}},
    {"render/issue15789.pdf", {1}},
    {"render/issue17554.pdf", {1}},
    {"render/operator-in-TJ-array.pdf", {1}},
    {"render/outline_goto_action.pdf", {1, 2}},
    {"render/outlines_for_editor.pdf", {1, 2, 3, 4, 5}},
    {"render/transparent.pdf", {1}},
    {"structure/append-xref-loop.pdf", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    {"structure/bad-data-out.pdf", {1}},
    {"structure/bad-data.pdf", {1}},
    {"structure/bad25.pdf", {1}},
    {"structure/broken-lzw.pdf", {1}},
    {"structure/fax-decode-parms.pdf", {2}},
    {"structure/issue-1688a.pdf", {1}},
    {"structure/issue-449.pdf", {1, 2}},
    {"structure/no-contents-none.pdf", {1}},
    {"structure/no-contents-qdf.pdf", {1}},
    {"structure/no-contents.pdf", {1}},
    {"structure/page-inherit-mediabox.pdf", {2}},
    {"structure/page-with-no-resources.pdf", {1}},
    {"structure/pages-is-page.pdf", {1}},
    {"structure/shared-images-errors.pdf", {2}},
    {"structure/split-content-stream-errors.pdf", {1}},
    {"structure/split-exp-1.pdf", {1}},
    {"structure/terminate-parsing.pdf", {1}},
    {"structure/xref-compressed-in-compressed.pdf", {15}},
};

bool RenderOurs(TKestrel& api, int page, int dpi, TRGBImage& image) {
  TMemoryStream bmp;
  if (api.RenderPageToImageStream(page, 0, dpi, bmp) != 1) return false;
  bmp.SetPosition(0);
  TBitmap bitmap;
  if (!bitmap.LoadFromStream(bmp)) return false;
  image = RGBImageFromBitmap(bitmap);
  return true;
}

TEST(RendererCorpus, VectorPagesMatchAPeer) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || access(corpus, R_OK) != 0) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  int compared = 0;
  for (const TCorpusPages& entry : kVectorPages) {
    const std::string path = std::string(corpus) + "/" + entry.file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "missing from the corpus: " << entry.file;
      continue;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    TMemoryStream file(bytes.str());
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentStream(file, u""), 1) << entry.file;
    for (int page : entry.pages) {
      for (int dpi : {72, 150}) {
        const std::string where = std::string(entry.file) + " page " + std::to_string(page) +
                                  " at " + std::to_string(dpi) + " dpi";
        TRGBImage ours, theirs;
        ASSERT_TRUE(RenderOurs(api, page, dpi, ours)) << where;
        // The second peer is asked only when the first one differs or fails.
        double agreement = -1;
        if (RenderWithPdftoppm(path, dpi, theirs, page)) agreement = ImageAgreement(ours, theirs);
        if (agreement < kMatchShare && RenderWithMutool(path, dpi, theirs, page))
          agreement = std::max(agreement, ImageAgreement(ours, theirs));
        if (agreement < 0) GTEST_SKIP() << "neither pdftoppm nor mutool rendered " << where;
        EXPECT_GE(agreement, kMatchShare) << where;
        ++compared;
      }
    }
  }
  std::printf("vector pages compared: %d\n", compared);
}

}  // namespace
