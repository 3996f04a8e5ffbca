// SPDX-License-Identifier: Apache-2.0
// The engine's PNG encoder and decoder.
//
// TPNGWriter turns a bitmap into a PNG stream (24-bit colour, optional alpha
// mask, resolution, transparent colour and ICC profile). TPNGReader reads a
// PNG into its header values, palette, transparency, sample planes,
// resolution and profile, and turns it into a bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

class TFlateWriter;
class TStream;

class TPNGWriter {
 public:
  // Writes the bitmap itself when it has 24 or 32 bits per pixel (it must
  // outlive the writer; alpha is not written), otherwise a 24-bit copy that
  // the writer owns.
  explicit TPNGWriter(const TBitmap& bitmap);
  explicit TPNGWriter(TBitmap&&) = delete;  // the writer may keep a pointer to it
  // A page of width x height given as bands of 32-bit rows, top band first,
  // for a page never whole in memory: AddRows for each band, then
  // SaveToStream, which writes the file the page whole would give (without
  // a mask). False for a size of no pixels.
  TPNGWriter(int width, int height);
  ~TPNGWriter();
  // Rows 0 to rows - 1 of a 32-bit bitmap of the page's width, compressed as
  // they come. False when the band does not fit, the page has all its rows
  // or compression failed.
  bool AddRows(const TBitmap& band, int rows);

  // Takes one alpha byte per pixel from the mask's blue samples (complemented
  // with invert); the mask is scaled onto the image. Ignored for a missing or
  // empty mask.
  void SetMask(const TBitmap* mask, bool invert);
  void SetDPI(int32_t dpi) { Resolution = dpi; }
  // Colour 0x00BBGGRR written as the tRNS colour key.
  void SetTransparentColor(uint32_t color);
  // False when the profile could not be compressed (no iCCP is written then).
  bool SetColorProfile(const std::string& profile);

  // Writes the PNG at the stream's position. False, with nothing written, when
  // the pixels could not be compressed; false when the stream refused bytes.
  bool SaveToStream(TStream& stream) const;

  // Chunk data (without length, type and CRC).
  std::string BuildHeader() const;
  std::string BuildPhysicalDimensions() const;
  std::string BuildTransparency() const;
  std::string BuildColorProfile() const;
  // False when compression failed.
  bool BuildImageData(std::string& out) const;
  // Appends length, type (padded with blanks to 4 bytes), data and CRC.
  static void WriteChunk(const std::string& type, const std::string& data, std::string& out);

  int32_t Resolution = 0;  // dots per inch for pHYs; 0 means 96

 private:
  // The signature, the chunks and the image data compressed into idat.
  bool WriteFile(TStream& stream, const std::string& idat) const;

  const TBitmap* bitmap_ = nullptr;
  std::unique_ptr<TBitmap> owned_;
  int width_ = 0, height_ = 0;
  // Rows given band by band: compressed so far into bandData_ by bandWriter_.
  std::string bandData_;
  std::unique_ptr<TFlateWriter> bandWriter_;
  int bandRows_ = 0;
  bool bandFailed_ = false;
  bool hasMask_ = false;
  std::vector<std::vector<uint8_t>> mask_;
  bool hasTransparentColor_ = false;
  uint32_t transparentColor_ = 0;
  std::string compressedProfile_;
};

class TPNGReader {
 public:
  TPNGReader() = default;

  // Reads a PNG from the stream's position. Damage stops reading and keeps
  // what was read. Returns whether the image is usable: a known colour type
  // and depth, methods 0, a size, and (unless SkipImageData) image data.
  bool LoadFromStream(TStream& stream);
  // A new bitmap of the image, 24-bit BGR, or 32-bit BGRA with straight
  // alpha when the PNG has alpha or transparency; 16-bit samples are cut to
  // their high byte. Nothing for an unusable image.
  std::unique_ptr<TBitmap> GetBitmap() const;
  // Builds the image and alpha planes from SourceData (run by LoadFromStream).
  void Unfilter();

  uint32_t Width = 0, Height = 0;
  uint32_t SourceBitDepth = 0;
  uint32_t ImageBitDepth = 0;
  uint32_t AlphaBitDepth = 0;
  uint8_t ColorType = 0, CompressionMethod = 0, FilterMethod = 0, InterlaceMethod = 0;
  int32_t PaletteEntryCount = 0;
  std::string PaletteBytes;       // PLTE data: red, green, blue triples
  std::string TransparencyBytes;  // tRNS data, padded to 256 bytes with 255
  // Concatenated IDAT data; inflated by a full decode.
  std::string SourceData;
  // Image samples in rows of ceil(width x colour channels x depth / 8) bytes,
  // and alpha samples in rows of width x depth / 8 bytes, each held deflated;
  // with PassThrough the image plane is the IDAT data as stored instead.
  std::string ImagePlane;
  std::string AlphaPlane;
  uint32_t HorizontalResolution = 96, VerticalResolution = 96;
  bool PassThrough = false;
  bool SkipImageData = false;  // set before loading to read only the chunks' places
  // Set before loading when only GetBitmap is wanted: the planes are not
  // built (GetBitmap decodes the data itself).
  bool BitmapOnly = false;
  int32_t PalettePosition = 0;       // stream position of the PLTE data
  int32_t TransparencyPosition = 0;  // stream position of the tRNS length field
  uint32_t FirstDataPosition = 0;    // stream position of the first IDAT length field
  std::string ICCData;               // the iCCP chunk's compressed profile

 private:
  bool Usable() const;
  // Inflates and unfilters into plain planes; false when the data ran out
  // (the missing rows are 255 bytes, as the planes are still complete).
  bool DecodePlanes(const std::string& inflated, std::string& image, std::string& alpha) const;
  size_t ImageRowBytes() const;
  size_t AlphaRowBytes() const;
  size_t ExpectedInflatedSize() const;
  bool usable_ = false;
  bool sourceInflated_ = false;  // SourceData holds the inflated rows
  uint32_t trnsLength_ = 0;      // bytes of the tRNS chunk as stored
};
