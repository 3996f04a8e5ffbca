// SPDX-License-Identifier: Apache-2.0
// Comparing a rendering with a peer's rendering of the same page, by the
// project's rule: a pixel of one image agrees when some pixel of the other
// within one pixel of it (its 3 x 3 neighbourhood) is within 32/255 on every
// channel; the agreement is the smaller share of the two directions, and
// images match when at least 98% of their pixels agree. A pixel that lies
// outside the other image's size never agrees.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class TBitmap;

// 8-bit RGB, top row first, 3 bytes per pixel, no padding.
struct TRGBImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;

  const uint8_t* At(int x, int y) const { return &Pixels[(size_t(y) * Width + x) * 3]; }
  bool Empty() const { return Width == 0 || Height == 0; }
};

constexpr int kPixelTolerance = 32;
constexpr double kMatchShare = 0.98;

// Any bitmap of 1, 8, 24 or 32 bits (alpha ignored).
TRGBImage RGBImageFromBitmap(const TBitmap& bitmap);
// Binary PPM (P6) or PGM (P5) with a maximum of 255; false when unreadable.
bool LoadPNM(const std::string& path, TRGBImage& image);
bool ParsePNM(const std::string& bytes, TRGBImage& image);
bool ReadPNM(std::istream& in, TRGBImage& image);

// Share of the pixels of a that agree with b (one direction of the rule).
double AgreementShare(const TRGBImage& a, const TRGBImage& b, int tolerance = kPixelTolerance);
// The smaller share of the two directions.
double ImageAgreement(const TRGBImage& a, const TRGBImage& b, int tolerance = kPixelTolerance);
inline bool ImagesMatch(const TRGBImage& a, const TRGBImage& b, double share = kMatchShare) {
  return ImageAgreement(a, b) >= share;
}

// Renders one page of a PDF file with pdftoppm (anti-aliased, as it does by
// default) at the resolution; the file goes to a private temporary folder.
// False when pdftoppm is missing or fails.
bool RenderWithPdftoppm(const std::string& pdfPath, int dpi, TRGBImage& image, int page = 1);
// The same with mutool draw (MuPDF), the second peer.
bool RenderWithMutool(const std::string& pdfPath, int dpi, TRGBImage& image, int page = 1);
// The same for a PDF held in memory.
bool RenderPDFBytesWithPdftoppm(const std::string& pdf, int dpi, TRGBImage& image, int page = 1);
bool RenderPDFBytesWithMutool(const std::string& pdf, int dpi, TRGBImage& image, int page = 1);
// Runs a reference program (djpeg, opj_decompress, ...) on bytes: they are
// written to a private folder as the file inName, each argument "IN" or "OUT"
// is replaced by the path of inName or outName there, and outName's bytes
// come back. False when the program is missing or fails.
bool RunReferenceTool(std::vector<std::string> args, const std::string& input, std::string& output,
                      const std::string& inName = "in", const std::string& outName = "out");
// Writes the image as a binary PPM (for looking at a failure).
bool SavePPM(const TRGBImage& image, const std::string& path);
