// SPDX-License-Identifier: Apache-2.0
// Masked pictures of every codec (Flate, DCT, JPX) with every mask kind
// (colour key, stencil mask, soft mask) on bitmap pages and in EPS, against
// the peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/common/ImageCompare.h"
#include "tests/common/MaskedPictures.h"
#include "tests/render/EpsReadBack.h"
#include "tests/render/RenderThroughApi.h"

namespace {

TEST(MaskedPictures, EveryCodecAndMaskDrawAsPdftoppmDrawsThem) {
  const std::vector<TMaskedPicturePage> pages = MaskedPicturePages();
  ASSERT_EQ(pages.size(), 10u) << "a fixture could not be written";
  for (const TMaskedPicturePage& page : pages) {
    SCOPED_TRACE(page.Name);
    TRGBImage theirs, mutool;
    // pdftoppm is required and mutool is not; a missing pdftoppm ends the whole test as skipped at
    // the first page.
    if (!RenderPDFBytesWithPdftoppm(page.Pdf, 150, theirs)) GTEST_SKIP() << "pdftoppm is not available";
    const bool haveMutool = RenderPDFBytesWithMutool(page.Pdf, 150, mutool);
    // Right when it matches either peer.
    auto agreement = [&](const TRGBImage& ours) {
      // A missing mutool counts as zero agreement, so the larger of the two falls back to pdftoppm
      // alone.
      return std::max(ImageAgreement(ours, theirs), haveMutool ? ImageAgreement(ours, mutool) : 0.0);
    };
    TRGBImage bitmap;
    std::string error;
    ASSERT_TRUE(RenderPageThroughApi(page.Pdf, 150, bitmap, error));
    EXPECT_EQ(error, "");
    EXPECT_GE(agreement(bitmap), kMatchShare) << "bitmap page";

    std::string eps;
    ASSERT_TRUE(WriteEPS(page.Pdf, eps, &error));
    EXPECT_EQ(error, "");
    TRGBImage readBack;
    // A failed rasterisation skips the test only when gs itself cannot run; otherwise the EPS is
    // at fault, the page fails, and the loop goes on to the next page.
    if (!RasteriseEPS(eps, readBack)) {
      std::string version;
      if (!RunReferenceTool({"gs", "--version"}, "", version)) GTEST_SKIP() << "ghostscript is not available";
      ADD_FAILURE() << "ghostscript refused the EPS";
      continue;
    }
    EXPECT_GE(agreement(readBack), kMatchShare) << "EPS";
    // When the variable names a folder, the images of every page that gets this far are written
    // there, whether they matched or not, named after the page and their source.
    if (const char* keep = std::getenv("VELOMIRA_KEEP_FAILED")) {
      const std::string base = std::string(keep) + "/" + page.Name;
      SavePPM(bitmap, base + "-bitmap.ppm");
      SavePPM(readBack, base + "-eps.ppm");
      SavePPM(theirs, base + "-pdftoppm.ppm");
      if (haveMutool) SavePPM(mutool, base + "-mutool.ppm");
    }
  }
}

}  // namespace
