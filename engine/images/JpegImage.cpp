// SPDX-License-Identifier: Apache-2.0
#include "images/JpegImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "images/ColorManager.h"
#include "platform/JpegCodec.h"
#include "platform/Stream.h"

// The values every new TPDFJPEGImage copies in its constructor; changing them later affects only
// graphics made afterwards.
TJPEGDefaultSettings JPEGDefaults;

namespace {

uint8_t ToByte(double v) {
  const double r = std::nearbyint(v * 255);  // halves to even
  return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

}  // namespace

// Bitmaps other than 32-bit are returned untouched. The ink table is built once, so each pixel
// needs only four lookups, and the colour manager is called again only when a pixel's four bytes
// differ from the previous pixel's.
void ConvertCMYKBitmap(TBitmap& bitmap, TPDFColorManager& manager, bool direct, bool keep32) {
  if (bitmap.PixelFormat() != TPixelFormat::pf32bit) return;
  double ink[256];
  // With direct, byte 0 is no ink and 255 is full ink; otherwise the sense is reversed, so byte 0
  // is ink 1.0.
  for (int i = 0; i < 256; ++i) ink[i] = direct ? i / 255.0 : 1 - i / 255.0;
  // The cache of the last pixel's key and its converted bytes; have keeps the first pixel from
  // matching the zero-initialised key.
  uint32_t last = 0;
  uint8_t out[3] = {0, 0, 0};
  bool have = false;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
      uint32_t key;
      // All four CMYK bytes are copied into one integer so the cache check is a single comparison
      // with no alignment requirement.
      std::memcpy(&key, p, 4);
      // Neighbouring pixels often repeat; the manager is asked once for a run.
      if (!have || key != last) {
        TPDFRGBValue rgb;
        manager.CMYKToRGB({ink[p[0]], ink[p[1]], ink[p[2]], ink[p[3]]}, rgb);
        // Pixels are stored blue, green, red, so the red value goes to byte 2.
        out[0] = ToByte(rgb.B);
        out[1] = ToByte(rgb.G);
        out[2] = ToByte(rgb.R);
        last = key;
        have = true;
      }
      p[0] = out[0];
      p[1] = out[1];
      p[2] = out[2];
      // The fourth byte is 255 (opaque) when the bitmap stays 32 bits, otherwise 0 before the
      // format narrows below.
      p[3] = keep32 ? 255 : 0;
    }
  }
  // The format changes only after every row has been rewritten in place.
  if (!keep32) bitmap.SetPixelFormat(TPixelFormat::pf24bit);
}

// Starts from JPEGDefaults and an empty data block, so shared_ is never null for the accessors
// that dereference it, and with an owned simple colour manager until SetColorManager replaces it.
TPDFJPEGImage::TPDFJPEGImage()
    : Smoothing(JPEGDefaults.Smoothing),
      Grayscale(JPEGDefaults.Grayscale),
      PixelFormat(JPEGDefaults.PixelFormat),
      Quality(JPEGDefaults.CompressionQuality),
      Resolution(JPEGDefaults.Resolution),
      ProgressiveEncoding(JPEGDefaults.ProgressiveEncoding),
      Performance(JPEGDefaults.Performance),
      Scale(JPEGDefaults.Scale),
      shared_(std::make_shared<TJPEGData>()),
      own_color_manager_(std::make_unique<TPDFSimpleColorManager>()) {
  color_manager_ = own_color_manager_.get();
}

TPDFJPEGImage::~TPDFJPEGImage() = default;

// A non-null manager replaces the owned one, which is destroyed; the caller's manager must outlive
// every later decode.
void TPDFJPEGImage::SetColorManager(TPDFColorManager* manager) {
  if (!manager) return;
  own_color_manager_.reset();
  color_manager_ = manager;
}

// The byte block is shared rather than copied, so Equals treats the two graphics as equal; the
// settings and the CMYK sense are not taken over.
void TPDFJPEGImage::Assign(const TPDFJPEGImage& source) {
  if (&source == this) return;
  shared_ = source.shared_;
  bitmap_.reset();
  if (source.bitmap_) bitmap_ = std::make_unique<TBitmap>(*source.bitmap_);
}

// A fresh data block drops any earlier bytes; Compress makes new ones from this bitmap when they
// are first needed.
void TPDFJPEGImage::Assign(const TBitmap& bitmap) {
  shared_ = std::make_shared<TJPEGData>();
  bitmap_ = std::make_unique<TBitmap>(bitmap);
}

bool TPDFJPEGImage::AssignTo(TBitmap& destination) {
  const TBitmap* picture = GetBitmap();
  if (!picture) return false;
  destination = *picture;
  return true;
}

// A position at or past the end gives a size of 0, which ReadStream accepts as an empty picture.
bool TPDFJPEGImage::LoadFromStream(TStream& stream) {
  const int64_t pos = stream.Position(), size = stream.Size();
  return ReadStream(stream, size_t(size > pos ? size - pos : 0));
}

// The header is checked on a separate block, so a failure leaves shared_ and the bitmap as they
// were. Empty input skips the check and succeeds, leaving the graphic empty. On success the old
// bitmap is dropped so the next GetBitmap decodes the new bytes.
bool TPDFJPEGImage::ReadStream(TStream& stream, size_t size) {
  auto data = std::make_shared<TJPEGData>();
  stream.ReadString(data->Data, size);
  if (!data->Data.empty()) {
    TJpegHeader header;
    if (!ReadJpegHeader(data->Data.data(), data->Data.size(), header)) {
      last_error_ = "Not a JPEG picture";
      return false;
    }
    data->Width = header.Width;
    data->Height = header.Height;
    data->Grayscale = header.Grayscale;
    ProgressiveEncoding = header.Progressive;
  }
  shared_ = std::move(data);
  bitmap_.reset();
  last_error_.clear();
  return true;
}

// shared_ is emptied before encoding, so a failed encode leaves no bytes and SaveToStream then
// returns false.
void TPDFJPEGImage::Compress() const {
  shared_ = std::make_shared<TJPEGData>();
  if (!bitmap_ || bitmap_->Empty()) return;
  TJpegEncodeOptions options;
  options.Quality = Quality;
  options.Dpi = Resolution;
  options.Grayscale = Grayscale;
  auto data = std::make_shared<TJPEGData>();
  data->Width = bitmap_->Width();
  data->Height = bitmap_->Height();
  data->Grayscale = Grayscale;
  TBitmapLock lock(*bitmap_);
  if (EncodeJpeg(*bitmap_, options, data->Data, last_error_)) shared_ = std::move(data);
}

bool TPDFJPEGImage::SaveToStream(TStream& stream) const {
  if (shared_->Data.empty()) Compress();
  if (shared_->Data.empty()) return false;
  return stream.WriteString(shared_->Data);
}

// The count is little-endian: the bytes 10 27 00 00 give 0x2710, which is 10000 bytes.
bool TPDFJPEGImage::ReadData(TStream& stream) {
  uint8_t count[4];
  if (!stream.ReadBuffer(count, 4)) return false;
  const uint32_t size = uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                        uint32_t(count[3]) << 24;
  const int64_t left = stream.Size() - stream.Position();
  if (int64_t(size) > left) return false;
  return ReadStream(stream, size);
}

// With neither bytes nor a bitmap, only a zero count is written.
bool TPDFJPEGImage::WriteData(TStream& stream) const {
  if (shared_->Data.empty() && bitmap_) Compress();
  const uint32_t size = uint32_t(shared_->Data.size());
  const uint8_t count[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  return stream.WriteBuffer(count, 4) && stream.WriteString(shared_->Data);
}

// The decoded picture is copied so that locking and saving never touch the cached bitmap.
bool TPDFJPEGImage::SaveBitmapAsBMP(TStream& stream) {
  const TBitmap* picture = GetBitmap();
  if (!picture) return false;
  TBitmap copy(*picture);
  TBitmapLock lock(copy);
  return copy.SaveToStream(stream);
}

// The switch is one-way; later calls do nothing.
void TPDFJPEGImage::UseDirectCMYK() {
  if (inverted_cmyk_) return;
  inverted_cmyk_ = true;
  // A picture that was assigned as a bitmap has no bytes to decode again.
  if (shared_->Data.empty()) return;
  bitmap_.reset();
  Decode();
}

bool TPDFJPEGImage::Equals(const TGraphic& other) const {
  const auto* jpeg = dynamic_cast<const TPDFJPEGImage*>(&other);
  if (!jpeg) return false;
  if (!shared_->Data.empty() && !jpeg->shared_->Data.empty()) return shared_->Data == jpeg->shared_->Data;
  return shared_ == jpeg->shared_;
}

// Stored bytes count as a picture even before they are decoded.
bool TPDFJPEGImage::Empty() const {
  if (!shared_->Data.empty()) return false;
  return !bitmap_ || bitmap_->Empty();
}

// Once decoded, the bitmap's size is reported, which reflects Scale; before that, the header's
// size is reported.
int TPDFJPEGImage::Width() const { return bitmap_ ? bitmap_->Width() : shared_->Width; }
int TPDFJPEGImage::Height() const { return bitmap_ ? bitmap_->Height() : shared_->Height; }

const TBitmap* TPDFJPEGImage::GetBitmap() const {
  if (!bitmap_ && !Decode()) return nullptr;
  return bitmap_.get();
}

// Decodes first if needed; a later GetBitmap decodes the bytes again.
std::unique_ptr<TBitmap> TPDFJPEGImage::TakeBitmap() {
  GetBitmap();
  return std::move(bitmap_);
}

// The current settings are read at each decode: PixelFormat 1 asks for quantised output,
// Performance 1 for fast decoding.
bool TPDFJPEGImage::Decode() const {
  if (shared_->Data.empty()) return false;
  TJpegDecodeOptions options;
  options.Scale = Scale;
  options.Smoothing = Smoothing;
  options.Grayscale = Grayscale;
  options.Quantize = PixelFormat == 1;
  options.Fast = Performance == 1;
  auto bitmap = std::make_unique<TBitmap>();
  TJpegHeader header;
  if (!DecodeJpeg(shared_->Data.data(), shared_->Data.size(), options, *bitmap, last_error_, &header))
    return false;
  // 32-bit output is treated as CMYK and narrowed to 24 bits, with the ink sense set by
  // UseDirectCMYK.
  if (bitmap->PixelFormat() == TPixelFormat::pf32bit) {
    ConvertCMYKBitmap(*bitmap, *color_manager_, inverted_cmyk_);
  } else if (inverted_cmyk_ && (header.Grayscale || (Grayscale && !header.CMYK))) {
    // Grey levels read in the direct sense are the complements of the samples.
    std::vector<TRGBQuad>& palette = bitmap->Palette();
    // The reversed palette maps index 0 to white and 255 to black.
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = uint8_t(255 - i);
      palette[size_t(i)] = {v, v, v, 0};
    }
  }
  bitmap_ = std::move(bitmap);
  return true;
}
