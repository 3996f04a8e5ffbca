// SPDX-License-Identifier: Apache-2.0
#include "tests/common/MaskedPictures.h"

#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Bitmap.h"
#include "platform/JpegCodec.h"
#include "tests/common/Jp2Fixtures.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// The picture's size in samples. The page places it on a 64 by 48 unit area, one sample per unit.
constexpr int kWidth = 64, kHeight = 48;

// Columns 0 to 31 are the left colour, 32 to 63 the right.
bool RedAt(int x) { return x < kWidth / 2; }

// Produces a level 9 zlib stream, as FlateDecode reads. The result is empty when zlib fails, and
// MaskedPicturePages treats that as a failed fixture.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                uLong(data.size()), 9) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// Three bytes a pixel, rows top to bottom: (255, 0, 0) on the left and (0, 160, 0) on the right.
std::string RGBSamples() {
  std::string samples;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      samples += char(RedAt(x) ? 255 : 0);
      samples += char(RedAt(x) ? 0 : 160);
      samples += char(0);
    }
  return samples;
}

std::string JpegPicture() {
  TBitmap picture(kWidth, kHeight, TPixelFormat::pf24bit);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) picture.SetPixel(x, y, RedAt(x) ? 0x0000FFu : 0x00A000u);
  std::string jpeg, error;
  TJpegEncodeOptions options;
  options.Quality = 90;
  return EncodeJpeg(picture, options, jpeg, error) ? jpeg : std::string();
}

// Samples holds component 0 for every row, then component 1, then component 2, the plane order
// TJp2Fixture takes.
std::string Jp2Picture() {
  TJp2Fixture f;
  f.Width = kWidth;
  f.Height = kHeight;
  f.Components.resize(3);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) f.Samples.push_back(c == 0 ? (RedAt(x) ? 255 : 0) : c == 1 ? (RedAt(x) ? 0 : 160) : 0);
  return WriteJp2Fixture(f);
}

// A frame, as 1-bit rows where a set bit masks the picture out (the window
// inside the frame), coded by libtiff as one Group 4 strip. Straight edges
// keep the peers' resampling of the mask out of the comparison.
std::string FrameStencilG4() {
  // Each row is eight bytes. The set bits mark columns 16 to 47 of rows 12 to 35, most significant
  // bit first.
  const size_t rowBytes = (kWidth + 7) / 8;
  std::string rows(rowBytes * kHeight, '\0');
  for (int y = 12; y < 36; ++y)
    for (int x = 16; x < 48; ++x) rows[size_t(y) * rowBytes + size_t(x / 8)] |= char(0x80 >> (x % 8));
  // libtiff writes to a file, so the strip goes through a temporary file. The file is written,
  // reopened to read the raw strip back, and unlinked on every path once mkstemp has succeeded.
  char name[] = "/tmp/velomira-stencil-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  std::string data;
  if (TIFF* t = TIFFOpen(name, "w")) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Set bits are black, as BlackIs1 true reads them.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // With one strip holding every row, the raw strip 0 is the whole Group 4 coded image without
    // any TIFF framing.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
    bool ok = true;
    for (int y = 0; y < kHeight && ok; ++y) ok = TIFFWriteScanline(t, rows.data() + size_t(y) * rowBytes, uint32_t(y), 0) >= 0;
    TIFFClose(t);
    if (ok && (t = TIFFOpen(name, "r"))) {
      const tmsize_t size = TIFFRawStripSize(t, 0);
      if (size > 0) {
        data.resize(size_t(size));
        if (TIFFReadRawStrip(t, 0, data.data(), size) != size) data.clear();
      }
      TIFFClose(t);
    }
  }
  unlink(name);
  return data;
}

// Opaque on the left and clear on the right: levels that EPS, whose masks
// are black and white, keeps as they are.
std::string SoftMaskSamples() {
  std::string samples;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) samples += char(x < 44 ? 255 : 0);
  return samples;
}

// The object order fixes the numbers: catalog 1, pages 2, page 3, contents 4 and picture 5, with
// the entries of more from 6 on. That is why the masks refer to 6 0 R.
std::string PicturePage(const std::string& picture, const std::vector<std::string>& more, bool onA4) {
  // Paints blue over the whole 100 by 80 page and a yellow band from y 30 to 50. It then sets a
  // purple fill, which only the stencil page shows, and places Im0 at 18, 16.
  std::string content =
      "0 0 1 rg 0 0 100 80 re f 1 1 0 rg 0 30 100 20 re f 0.5 0 0.5 rg q 64 0 0 48 18 16 cm /Im0 Do Q";
  // Scaled by 4 the drawing is 400 by 320 points, moved to x 98 so it sits about centred across
  // the 595-point width.
  if (onA4) content = "q 4 0 0 4 98 400 cm " + content + " Q";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + (onA4 ? "[0 0 595.276 841.89]" : "[0 0 100 80]") +
          " /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
      TestStreamObject("", content), picture};
  objects.insert(objects.end(), more.begin(), more.end());
  return AssembleTestPDF(objects);
}

}  // namespace

std::vector<TMaskedPicturePage> MaskedPicturePages(bool onA4) {
  const std::string size = "/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                           std::to_string(kHeight) + " ";
  const std::string flate = Deflate(RGBSamples()), jpeg = JpegPicture(), jp2 = Jp2Picture();
  const std::string stencil = FrameStencilG4(), soft = Deflate(SoftMaskSamples());
  // A single failed fixture gives no pages at all rather than a partial set.
  if (flate.empty() || jpeg.empty() || jp2.empty() || stencil.empty() || soft.empty()) return {};
  const std::string stencilObject =
      TestStreamObject(size + "/ImageMask true /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
                              "/Columns " + std::to_string(kWidth) + " /Rows " + std::to_string(kHeight) + " /BlackIs1 true >>",
                       stencil);
  const std::string softObject =
      TestStreamObject(size + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", soft);
  // The JPX entries name no colour space or depth, leaving both to the JPEG 2000 file.
  struct TCodec {
    const char* Name;
    std::string Entries, Data;
  } codecs[] = {
      {"Flate", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode", flate},
      {"DCT", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", jpeg},
      {"JPX", "/Filter /JPXDecode", jp2},
  };
  // The colour key takes red 200 to 255 and green and blue 0 to 60. That range holds (255, 0, 0)
  // but not (0, 160, 0).
  struct TMask {
    const char* Name;
    std::string Entry;
    std::vector<std::string> Objects;
  } masks[] = {
      {"colour key", "/Mask [200 255 0 60 0 60]", {}},
      {"stencil mask", "/Mask 6 0 R", {stencilObject}},
      {"soft mask", "/SMask 6 0 R", {softObject}},
  };
  // Codecs form the outer loop, so pages come as Flate, DCT and JPX, each with colour key, stencil
  // and soft mask. The last page draws the stencil alone as object 5.
  std::vector<TMaskedPicturePage> pages;
  for (const TCodec& codec : codecs)
    for (const TMask& mask : masks)
      pages.push_back({std::string(codec.Name) + " " + mask.Name,
                       PicturePage(TestStreamObject(size + codec.Entries + " " + mask.Entry, codec.Data), mask.Objects, onA4)});
  pages.push_back({"CCITT stencil", PicturePage(stencilObject, {}, onA4)});
  return pages;
}
