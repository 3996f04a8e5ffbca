// SPDX-License-Identifier: Apache-2.0
// The engine's JPEG picture: compressed JPEG bytes decoded on demand into a
// bitmap, or a bitmap compressed into JPEG bytes. Four-component (CMYK) data
// goes to RGB through a PDF colour manager, with a switch for the sense of the
// stored ink values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Graphic.h"

class TStream;
class TPDFColorManager;

// The compressed bytes of one picture and the values of its header; shared
// by graphics assigned from one another.
struct TJPEGData {
  std::string Data;  // the complete JPEG file
  int Width = 0;
  int Height = 0;
  bool Grayscale = false;  // the JPEG's colour space is greyscale
};

struct TJPEGDefaultSettings {
  uint8_t CompressionQuality = 90;
  int32_t Resolution = 96;
  bool Grayscale = false;
  uint8_t Performance = 0;  // 0 best quality, 1 best speed
  uint8_t PixelFormat = 0;  // 0: 24 bits per pixel; 1: 8 bits with at most 236 colours
  bool ProgressiveEncoding = false;
  uint8_t Scale = 0;        // decoding at 1 / 2^Scale
  bool Smoothing = true;
};

// The settings a new graphic starts with.
extern TJPEGDefaultSettings JPEGDefaults;

class TPDFJPEGImage : public TGraphic {
 public:
  TPDFJPEGImage();
  ~TPDFJPEGImage() override;
  TPDFJPEGImage(const TPDFJPEGImage&) = delete;
  TPDFJPEGImage& operator=(const TPDFJPEGImage&) = delete;

  // Decoding settings (read when the picture is next decoded) and the
  // compression settings (read when a bitmap is next compressed).
  bool Smoothing;
  bool Grayscale;
  uint8_t PixelFormat;
  uint8_t Quality;
  int32_t Resolution;
  bool ProgressiveEncoding;  // from the loaded data: it has several scans
  uint8_t Performance;
  uint8_t Scale;

  bool InvertedCMYK() const { return inverted_cmyk_; }
  // Ignored when nil; the manager stays the caller's.
  void SetColorManager(TPDFColorManager* manager);
  TPDFColorManager* ColorManager() const { return color_manager_; }

  // Shares the source's JPEG bytes (and copies its decoded picture).
  void Assign(const TPDFJPEGImage& source);
  // Takes a copy of the bitmap; it is compressed when the bytes are needed.
  void Assign(const TBitmap& bitmap);
  void AssignBitmap(const TBitmap& bitmap) { Assign(bitmap); }
  // The decoded picture into destination; false (destination unchanged) when
  // there is none.
  bool AssignTo(TBitmap& destination);

  // Reads the JPEG bytes from the stream's position to its end. False, with
  // the graphic unchanged, when they do not begin a readable JPEG.
  bool LoadFromStream(TStream& stream) override;
  // Reads size bytes (fewer at the stream's end) as the picture's JPEG data.
  bool ReadStream(TStream& stream, size_t size);
  // The JPEG bytes, compressing the bitmap first when there are none. False
  // when there is nothing to write or the stream refuses bytes.
  bool SaveToStream(TStream& stream) const override;
  // The stored form: a 32-bit byte count, then the JPEG bytes. ReadData of a
  // count beyond the stream's end reads nothing and returns false.
  bool ReadData(TStream& stream);
  bool WriteData(TStream& stream) const;
  // The decoded picture as a BMP file image.
  bool SaveBitmapAsBMP(TStream& stream);

  // Reads the stored CMYK samples as the ink values themselves from now on
  // (by default they are taken as complements, as Adobe applications write
  // them) and decodes again.
  void UseDirectCMYK();

  // False unless other is a JPEG graphic; with JPEG bytes on both sides they
  // are compared, otherwise the two must share their data.
  bool Equals(const TGraphic& other) const;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;

  // The decoded picture, decoding on first use: 24 bits, or 8 bits with a
  // palette for grey or quantised output. Nil when there are no bytes or the
  // library refuses them (LastError() says why). Truncated or damaged entropy
  // data gives the rows it has.
  const TBitmap* GetBitmap() const;
  // Hands the decoded picture over, leaving the graphic without one.
  std::unique_ptr<TBitmap> TakeBitmap();
  const TJPEGData& SharedData() const { return *shared_; }
  const std::string& LastError() const { return last_error_; }

 private:
  void Compress() const;
  bool Decode() const;

  mutable std::shared_ptr<TJPEGData> shared_;
  mutable std::unique_ptr<TBitmap> bitmap_;
  mutable std::string last_error_;
  bool inverted_cmyk_ = false;
  TPDFColorManager* color_manager_ = nullptr;
  std::unique_ptr<TPDFColorManager> own_color_manager_;
};

// Converts a 32-bit bitmap of C, M, Y, K bytes to 24 bits through the colour
// manager: the inks are byte / 255 when direct is set, else 1 - byte / 255.
// With keep32 the bitmap stays 32 bits, every pixel opaque.
void ConvertCMYKBitmap(TBitmap& bitmap, TPDFColorManager& manager, bool direct, bool keep32 = false);
