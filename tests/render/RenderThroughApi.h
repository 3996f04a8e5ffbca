// SPDX-License-Identifier: Apache-2.0
// Page 1 of a PDF held in memory, rendered through the API object into a BMP
// stream and read back as RGB.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"

// False when the file does not open, the render fails or the BMP is
// unreadable; error gets the render's error text.
inline bool RenderPageThroughApi(const std::string& pdf, int dpi, TRGBImage& image, std::string& error) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  TMemoryStream bmp;
  if (api.RenderPageToImageStream(1, 0, dpi, bmp) != 1) return false;
  error = api.RenderErrorText;
  bmp.SetPosition(0);
  TBitmap bitmap;
  if (!bitmap.LoadFromStream(bmp)) return false;
  image = RGBImageFromBitmap(bitmap);
  return true;
}

// A named page written by a test.
struct TPeerScene {
  const char* Name;
  std::string Pdf;
};

// Each page at 72 and 150 dpi must render without an error text and match
// pdftoppm, or mutool draw where pdftoppm disagrees; the images of a page
// that matches neither are kept as /tmp/velomira-NAME-*.ppm. Skips the test
// when pdftoppm is missing.
inline void ExpectScenesMatchAPeer(const std::vector<TPeerScene>& scenes) {
  for (const TPeerScene& s : scenes) {
    for (int dpi : {72, 150}) {
      TRGBImage theirs;
      if (!RenderPDFBytesWithPdftoppm(s.Pdf, dpi, theirs)) GTEST_SKIP() << "pdftoppm is not available";
      TRGBImage ours;
      std::string error;
      ASSERT_TRUE(RenderPageThroughApi(s.Pdf, dpi, ours, error)) << s.Name;
      EXPECT_EQ(error, "") << s.Name;
      double agreement = ImageAgreement(ours, theirs);
      if (agreement < kMatchShare) {
        char path[] = "/tmp/velomira-scene-XXXXXX";
        const int fd = mkstemp(path);
        const bool written = fd >= 0 && write(fd, s.Pdf.data(), s.Pdf.size()) == ssize_t(s.Pdf.size());
        if (fd >= 0) close(fd);
        TRGBImage mutool;
        if (written && RenderWithMutool(path, dpi, mutool)) {
          agreement = std::max(agreement, ImageAgreement(ours, mutool));
          SavePPM(mutool, std::string("/tmp/velomira-") + s.Name + "-mutool.ppm");
        }
        if (fd >= 0) unlink(path);
      }
      EXPECT_GE(agreement, kMatchShare) << s.Name << " at " << dpi;
      if (agreement < kMatchShare) {
        SavePPM(ours, std::string("/tmp/velomira-") + s.Name + "-ours.ppm");
        SavePPM(theirs, std::string("/tmp/velomira-") + s.Name + "-pdftoppm.ppm");
      }
    }
  }
}
