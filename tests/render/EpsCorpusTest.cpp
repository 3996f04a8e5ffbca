// SPDX-License-Identifier: Apache-2.0
// First pages of the corpus written as EPS, read back by ghostscript at 150
// dpi and compared with pdftoppm. The pages are listed by name (unrotated
// vector, text and picture pages whose EPS matched when they were chosen);
// one that stops matching, or that ghostscript refuses, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"

namespace {

const char* const kEPSPages[] = {
    "documents/002-trivial-libre-office-writer__002-trivial-libre-office-writer.pdf",
    "documents/003-pdflatex-image__pdflatex-image.pdf",
    "documents/006-pdflatex-outline__pdflatex-outline.pdf",
    "documents/010-pdflatex-forms__pdflatex-forms.pdf",
    "documents/012-libreoffice-form__libreoffice-form.pdf",
    "documents/014-outlines__mistitled_outlines_example.pdf",
    "documents/016-libre-office-link__libre-office-link.pdf",
    "documents/019-grayscale-image__grayscale-image.pdf",
    "documents/025-attachment__with-attachment.pdf",
    "render/90ms_rksj_h_sample.pdf",
    "render/annotation-highlight-without-appearance.pdf",
    "render/arial_unicode_en_cidfont.pdf",
    "render/bug1011159.pdf",
    "render/bug1743245.pdf",
    "render/bug1898053_minimal.pdf",
    "render/dates.pdf",
    "render/fraction-highlight.pdf",
    "render/issue12010_reduced.pdf",
    "render/issue1453.pdf",
    "render/issue16553.pdf",
    "render/issue17848.pdf",
    "render/issue2074.pdf",
    "render/issue3061.pdf",
    "render/issue5567.pdf",
    "render/issue9655_reduced.pdf",
    "render/standard_fonts.pdf",
};

// Damaged pages whose EPS must still be readable: a curve without a start,
// an empty page box.
const char* const kDamagedEPSPages[] = {"render/issue6342.pdf", "render/boundingBox_invalid.pdf"};

TEST(EPSCorpus, FirstPagesReadBackByGhostscriptMatchPdftoppm) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || access(corpus, R_OK) != 0) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  std::string version;
  if (!RunReferenceTool({"gs", "--version"}, "", version, "in", "in")) GTEST_SKIP() << "ghostscript is not available";
  auto all = std::vector<const char*>(std::begin(kEPSPages), std::end(kEPSPages));
  all.insert(all.end(), std::begin(kDamagedEPSPages), std::end(kDamagedEPSPages));
  for (const char* name : all) {
    const std::string path = std::string(corpus) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "missing from the corpus: " << name;
      continue;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    TMemoryStream file(bytes.str());
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentStream(file, u""), 1) << name;
    TMemoryStream eps;
    ASSERT_EQ(api.RenderPageToImageStream(1, 4, 72, eps), 1) << name;
    std::string ppm;
    ASSERT_TRUE(RunReferenceTool({"gs", "-q", "-dSAFER", "-dEPSCrop", "-sDEVICE=ppmraw", "-r150", "-o", "OUT", "IN"},
                                 eps.Bytes(), ppm, "page.eps", "page.ppm"))
        << name << ": ghostscript refused the EPS";
    TRGBImage ours, theirs;
    ASSERT_TRUE(ParsePNM(ppm, ours)) << name;
    if (std::find(std::begin(kDamagedEPSPages), std::end(kDamagedEPSPages), name) != std::end(kDamagedEPSPages))
      continue;
    if (!RenderWithPdftoppm(path, 150, theirs)) GTEST_SKIP() << "pdftoppm is not available";
    EXPECT_GE(ImageAgreement(ours, theirs), kMatchShare) << name;
  }
}

}  // namespace
