// SPDX-License-Identifier: Apache-2.0
// Pages of the corpus rendered through the API next to the peers, each page
// listed by name, so that a page that stops matching fails:
// - pages that draw nothing but paths (no text, images, shadings, patterns,
//   forms or annotations; blank pages among them), at 72 and 150 dpi,
//   compared with pdftoppm or, where pdftoppm differs, with mutool draw;
// - page 1 of files on which pdftoppm and mutool draw different pages, at
//   72 dpi, each listed with the peer ours agrees with, so that a change that
//   moves a page over to the other peer, or away from both, is seen. Where the
//   two disagree one of them is wrong (a luminosity mask's transfer function
//   outside its box, JBIG2 refinement and reused contexts, substitutes for CID
//   fonts that are not embedded, ...); a page that should move because its
//   peer was the wrong one is moved in this list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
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

enum TPeer { kPdftoppm, kMutool };

struct TDisputedPage {
  const char* file;
  TPeer agreesWith;
};

const TDisputedPage kDisputedPages[] = {
    {"render/160F-2019.pdf", kMutool},
    {"render/ContentStreamCycleType3insideType3.pdf", kPdftoppm},
    {"render/IndexedCS_negative_and_high.pdf", kMutool},
    {"render/annotation-text-without-popup.pdf", kMutool},
    {"render/bitmap-halftone-refine.pdf", kPdftoppm},
    {"render/bitmap-halftone-skip-grid-template1.pdf", kMutool},
    {"render/bitmap-halftone-skip-grid.pdf", kMutool},
    {"render/bitmap-refine-customat-tpgron.pdf", kPdftoppm},
    {"render/bitmap-refine-page-subrect.pdf", kPdftoppm},
    {"render/bitmap-refine-template1.pdf", kPdftoppm},
    {"render/bitmap-symbol-symhuffB5B3-texthuffB7B9B12.pdf", kMutool},
    {"render/bitmap-symbol-symhuffrefine-textrefine.pdf", kPdftoppm},
    {"render/bitmap-symbol-symhuffrefineseveral.pdf", kPdftoppm},
    {"render/bitmap-symbol-symhuffuncompressed-texthuff.pdf", kMutool},
    {"render/bitmap-symbol-texthuffrefine.pdf", kPdftoppm},
    {"render/bitmap-symbol-texthuffrefinecustom.pdf", kPdftoppm},
    {"render/bitmap-symbol-texthuffrefinecustompos.pdf", kPdftoppm},
    {"render/bitmap-symbol-texthuffrefinecustomposdims.pdf", kPdftoppm},
    {"render/bitmap-symbol-texthuffrefinecustomsize.pdf", kPdftoppm},
    {"render/bitmap-trailing-7fff-stripped-harder-refine.pdf", kPdftoppm},
    {"render/bug1650302_reduced.pdf", kMutool},
    {"render/bug1669097.pdf", kMutool},
    {"render/bug1671312_reduced.pdf", kMutool},
    {"render/bug1743245.pdf", kMutool},
    // render/bug1844583.pdf asks for its field to be drawn from its value, as pdftoppm
    // draws it (mutool keeps the stale appearance): FieldAppearancesTest compares it.
    {"render/bug1865341.pdf", kMutool},
    {"render/bug1871353.1.pdf", kMutool},
    {"render/bug1872721.pdf", kMutool},
    {"render/bug1889122.pdf", kMutool},
    {"render/bug1922766.pdf", kMutool},
    {"render/bug920426.pdf", kMutool},
    {"render/calgray.pdf", kMutool},
    {"render/colorspace_atan.pdf", kPdftoppm},
    {"render/colorspace_cos.pdf", kPdftoppm},
    {"render/function_based_shading_cmyk.pdf", kPdftoppm},
    {"render/highlight_popup.pdf", kMutool},
    {"render/images_1bit_grayscale.pdf", kMutool},
    {"render/issue11740_reduced.pdf", kMutool},
    {"render/issue11878_reduced.pdf", kMutool},
    {"render/issue12120_reduced.pdf", kMutool},
    {"render/issue12798_page1_reduced.pdf", kPdftoppm},
    {"render/issue14953.pdf", kMutool},
    {"render/issue16224.pdf", kMutool},
    {"render/issue18360.pdf", kMutool},
    {"render/issue18693.pdf", kMutool},
    {"render/issue18956.pdf", kPdftoppm},
    {"render/issue1905.pdf", kMutool},
    {"render/issue19083.pdf", kMutool},
    {"render/issue19633.pdf", kMutool},
    {"render/issue19634.pdf", kMutool},
    {"render/issue1985.pdf", kMutool},
    {"render/issue20225.pdf", kMutool},
    {"render/issue20232.pdf", kMutool},
    {"render/issue269_1.pdf", kPdftoppm},
    {"render/issue4934.pdf", kMutool},
    {"render/issue5244.pdf", kPdftoppm},
    {"render/issue6413.pdf", kMutool},
    {"render/issue6931_reduced.pdf", kMutool},
    {"render/issue7074_reduced.pdf", kMutool},
    {"render/issue7454.pdf", kMutool},
    {"render/issue8697.pdf", kMutool},
    {"render/issue9534_reduced.pdf", kPdftoppm},
    {"render/knockout_isolated_overlap.pdf", kMutool},
    {"render/multiline.pdf", kMutool},
    {"render/personwithdog.pdf", kPdftoppm},
    {"render/rc_annotation.pdf", kMutool},
    {"render/smask_alpha_bc.pdf", kMutool},
    {"render/standard_fonts.pdf", kMutool},
    {"render/textfields.pdf", kMutool},
    {"render/tiling_patterns_variations.pdf", kMutool},
    {"render/transparent.pdf", kPdftoppm},
    {"render/widget_hidden_print.pdf", kMutool},
    {"structure/append-xref-loop.pdf", kPdftoppm},
    {"structure/boxes-flattened.pdf", kMutool},
    {"structure/boxes.pdf", kMutool},
    {"structure/issue-1688a.pdf", kPdftoppm},
    {"structure/name-pound-images.pdf", kMutool},
    {"structure/overlay-copy-annotations-p6.pdf", kMutool},  // drawn at its UserUnit size, as mutool draws it
    {"structure/pages-is-page.pdf", kPdftoppm},
    {"structure/png-filters-1-column.pdf", kMutool},
};

// A corpus file opened through the API from its bytes, which it keeps.
struct TCorpusDocument {
  explicit TCorpusDocument(const std::string& bytes) : Bytes(bytes) {}
  TMemoryStream Bytes;
  TOrvantaPDFLibrary1111 Api;
};

// Null, with a failure said, when the file is missing or does not open.
std::unique_ptr<TCorpusDocument> OpenCorpusFile(const std::string& path, const char* name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing from the corpus: " << name;
    return nullptr;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto doc = std::make_unique<TCorpusDocument>(bytes.str());
  if (doc->Api.OpenDocumentStream(doc->Bytes, u"") != 1) {
    ADD_FAILURE() << "does not open: " << name;
    return nullptr;
  }
  return doc;
}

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
    const std::unique_ptr<TCorpusDocument> doc = OpenCorpusFile(path, entry.file);
    if (!doc) continue;
    TKestrel& api = doc->Api;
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

TEST(RendererCorpus, PagesThePeersDisagreeOnKeepTheirSide) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || access(corpus, R_OK) != 0) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  int compared = 0;
  for (const TDisputedPage& entry : kDisputedPages) {
    const std::string path = std::string(corpus) + "/" + entry.file;
    const std::unique_ptr<TCorpusDocument> doc = OpenCorpusFile(path, entry.file);
    if (!doc) continue;
    TRGBImage ours, theirs;
    ASSERT_TRUE(RenderOurs(doc->Api, 1, 72, ours)) << entry.file;
    const bool drawn = entry.agreesWith == kPdftoppm ? RenderWithPdftoppm(path, 72, theirs)
                                                     : RenderWithMutool(path, 72, theirs);
    if (!drawn) {
      std::printf("the peer did not draw %s\n", entry.file);
      continue;
    }
    ++compared;
    EXPECT_GE(ImageAgreement(ours, theirs), kMatchShare)
        << entry.file << " against " << (entry.agreesWith == kPdftoppm ? "pdftoppm" : "mutool");
  }
  if (compared == 0) GTEST_SKIP() << "no peer drew any of the pages";
  std::printf("disputed pages compared: %d\n", compared);
}

}  // namespace
