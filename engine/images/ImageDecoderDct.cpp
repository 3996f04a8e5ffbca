// SPDX-License-Identifier: Apache-2.0
// The DCT (JPEG) stage of the image decoder. The JPEG bytes are decoded by
// libjpeg once, straight into the decoder's 32-bit raster (path 0; at a
// fraction of the picture's size when it is drawn far smaller), kept as
// the JPEG file itself for the image list (path 1), or decoded into the raster
// buffer of the external renderer (path 2).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "core/Utilities.h"
#include "images/ImageDecoder.h"
#include "images/JpegImage.h"
#include "images/RasterShrink.h"
#include "platform/JpegCodec.h"

namespace {

// Some writers put a line feed between the stream keyword's end of line and
// the JPEG's start-of-image code: 1 when bytes begin so, else 0.
size_t LeadingLineFeed(const void* bytes, size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  return size >= 3 && b[0] == 0x0A && b[1] == 0xFF && b[2] == 0xD8 ? 1 : 0;
}

// The numbers of a Decode array in its text form.
std::vector<double> DecodeValues(const std::string& decode) {
  std::vector<double> values;
  for (size_t p = 0; p < decode.size();) {
    double v;
    const size_t used = ReadLeadingNumber(std::string_view(decode).substr(p), v);
    if (used == 0) {
      ++p;
      continue;
    }
    values.push_back(v);
    p += used;
  }
  return values;
}

// Whether the samples are read in the direct sense: CMYK samples are the
// inks themselves and grey samples their levels, unless the Decode array
// maps every component from 1 to 0 (as files do for the complemented CMYK
// that Adobe applications store). A grey picture in a Separation space is
// complemented likewise: its samples then carry the complements of the tints.
bool ComplementedSamples(const std::string& colorSpace, const std::string& decode, int components) {
  if (colorSpace != "Separation" && components != 4) return false;
  const std::vector<double> values = DecodeValues(decode);
  if (values.empty() || values.size() % 2) return false;
  for (size_t i = 0; i < values.size(); i += 2)
    if (values[i] != 1 || values[i + 1] != 0) return false;
  return true;
}

// Maps each 8-bit sample v to (Dmin + v / 255 * (Dmax - Dmin)) * 255 of its
// component's range: one range for grey (applied to all three bytes of a
// grey picture decoded as colour), else red, green, blue in that order for
// the blue-green-red bytes of the picture.
void ApplyDecodeRanges(TBitmap& picture, const std::vector<std::pair<double, double>>& ranges) {
  std::array<std::array<uint8_t, 256>, 3> table{};
  for (size_t c = 0; c < 3; ++c) {
    const auto [low, high] = ranges[ranges.size() == 1 ? 0 : 2 - c];
    for (int v = 0; v < 256; ++v)
      table[c][size_t(v)] = uint8_t(std::clamp(std::lround((low + v / 255.0 * (high - low)) * 255), 0L, 255L));
  }
  const int step = picture.BitsPerPixel() / 8;
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += step)
      for (int c = 0; c < std::min(step, 3); ++c) p[c] = table[size_t(c)][p[c]];
  }
}

// The largest DCT scale step (1 to 3: 1/2 to 1/8) at which a width x height
// JPEG picture drawn with these corners keeps, on each side, exactly the
// pixels it is averaged down to or at least twice as many: the block of
// pixels of the fraction that a target pixel averages then lies at most half
// its width off the block of the picture's own. 0 when it is not drawn
// smaller or no step fits.
int ReducedDCTScale(int32_t width, int32_t height, const TPDFPoint (&corners)[3]) {
  int32_t shrunkWidth = 0, shrunkHeight = 0;
  if (!ShrunkPictureSize(width, height, corners[0], corners[1], corners[2], shrunkWidth, shrunkHeight)) return 0;
  // The library makes a picture of ceil(size / 2^step) on each side.
  auto fits = [](int64_t size, int64_t step, int64_t shrunk) {
    const int64_t reduced = (size + step - 1) / step;
    return reduced == shrunk || reduced >= 2 * shrunk;
  };
  int scale = 0;
  for (int step = 1; step <= 3; ++step)
    if (fits(width, int64_t(1) << step, shrunkWidth) && fits(height, int64_t(1) << step, shrunkHeight)) scale = step;
  return scale;
}

// The JPEG's header, when the picture it announces is within the decoder's
// limits.
bool PictureHeader(const void* data, size_t size, TJpegHeader& peek, std::string& error) {
  if (!ReadJpegHeader(data, size, peek)) {
    error = "Not a JPEG picture";
    return false;
  }
  // The picture takes the JPEG's own size, under the decoder's limits.
  if (int64_t(peek.Width) * peek.Height > ImageSizeLimitPixels() ||
      int64_t(peek.Width) * peek.Height * 4 > ImageSizeLimitBytes()) {
    error = "JPEG picture too large";
    return false;
  }
  return true;
}

// Decoded samples (the whole picture or rows of it) to colours through the
// colour manager, CMYK and Separation samples in the sense above.
void ConvertSamples(TBitmap& picture, const TJpegHeader& header, bool rows32, const std::string& colorSpace,
                    const std::string& decode, TPDFColorManager& manager) {
  const bool complemented = ComplementedSamples(colorSpace, decode, header.Components);
  if (header.CMYK) {
    ConvertCMYKBitmap(picture, manager, !complemented, rows32);
  } else if (header.Grayscale && complemented) {
    ApplyDecodeRanges(picture, {{1, 0}});
  } else if (colorSpace == "DeviceGray" || colorSpace == "DeviceRGB") {
    // Grey and RGB samples (calibrated and ICC-based ones too) go through
    // the Decode array like those of any other picture.
    const std::vector<double> values = DecodeValues(decode);
    const size_t components = header.Grayscale ? 1 : 3;
    if (values.size() >= 2 * components) {
      std::vector<std::pair<double, double>> ranges;
      bool identity = true;
      for (size_t c = 0; c < components; ++c) {
        ranges.emplace_back(values[2 * c], values[2 * c + 1]);
        identity = identity && values[2 * c] == 0 && values[2 * c + 1] == 1;
      }
      if (!identity) ApplyDecodeRanges(picture, ranges);
    }
  }
}

// Decodes JPEG bytes, converted by ConvertSamples, at 1 / 2^scale of the
// JPEG's size. Rows32 gives an opaque 32-bit picture, else 24 bits (8 for
// grey). samplesDecoded, when given, sees the picture as the data holds it,
// before any colour conversion; false from it fails the decoding.
bool DecodePicture(const void* data, size_t size, bool rows32, int scale, const std::string& colorSpace,
                   const std::string& decode, TPDFColorManager& manager, TBitmap& picture, TJpegHeader& header,
                   std::string& error,
                   const std::function<bool(const TBitmap&, const TJpegHeader&)>& samplesDecoded = {}) {
  TJpegHeader peek;
  if (!PictureHeader(data, size, peek, error)) return false;
  TJpegDecodeOptions options;
  options.Rows32 = rows32;
  options.Scale = scale;
  if (!DecodeJpeg(data, size, options, picture, error, &header)) return false;
  if (samplesDecoded && !samplesDecoded(picture, header)) return false;
  ConvertSamples(picture, header, rows32, colorSpace, decode, manager);
  return true;
}

}  // namespace

void TPDFImageDecoder::DecodeDCTToBitmap() {
  BitmapReady = true;
  const std::string_view input = RawInput();
  const size_t skip = LeadingLineFeed(input.data(), input.size());
  const std::string_view jpeg(input.data() + skip, input.size() - skip);
  if (KeepOnlyViewable && ColorSpace != "DeviceRGB") OutputPath = 0;
  if (OutputPath == 1) {
    // The image list keeps the JPEG file as it is.
    DataKind = 1;
    EncodedData = std::make_unique<TMemoryStream>();
    if (!jpeg.empty()) EncodedData->WriteBuffer(jpeg.data(), jpeg.size());
    ReleaseRawInput();
    return;
  }
  auto picture = std::make_unique<TBitmap>();
  TJpegHeader header;
  std::string error;
  // A colour key compares the samples as decoded, before their colours are
  // converted: grey and colour pixels arrive as blue, green, red, 255, CMYK
  // ones as C, M, Y, K.
  auto keySamples = [this](const TBitmap& samples, const TJpegHeader& h) {
    if (MaskKind != 4) return true;
    const int32_t comps = h.Components == 4 ? 4 : h.Components == 1 ? 1 : 3;
    std::vector<uint8_t> row(size_t(samples.Width()) * size_t(comps));
    return MaskByColorKey(samples.Width(), samples.Height(), comps, 1.0, [&](int32_t y) {
      const uint8_t* p = samples.ScanLine(y);
      uint8_t* out = row.data();
      for (int x = 0; x < samples.Width(); ++x, p += 4, out += comps) {
        if (comps == 1) out[0] = p[0];
        else if (comps == 3) out[0] = p[2], out[1] = p[1], out[2] = p[0];
        else std::memcpy(out, p, 4);
      }
      return row.data();
    });
  };
  // Drawn far smaller than its size, a picture that nothing masks or keys
  // is decoded at a fraction of it; the rest is averaged when it is drawn.
  int scale = 0;
  TJpegHeader own;
  if (MayDecodeSmaller && OutputPath == 0 && !ForEPS && !KeepJPEG && !IsMask && MaskKind == 0 && !MaskBitmap &&
      ReadJpegHeader(jpeg.data(), jpeg.size(), own))
    scale = ReducedDCTScale(own.Width, own.Height, DeviceCorners);
  if (DecodeDCTAveraging(jpeg, scale, own)) {
    ReleaseRawInput();
    return;
  }
  if (!DecodePicture(jpeg.data(), jpeg.size(), true, scale, ColorSpace, Decode, *ColorManager, *picture, header,
                     error, keySamples)) {
    // A JPEG that cannot be read is a failed image, not an empty one.
    Failed = true;
    BitmapReady = false;
    ReleaseRawInput();
    return;
  }
  Bitmap = std::move(picture);
  FDCTScale = scale;
  FJPEGWidth = header.Width;
  FJPEGHeight = header.Height;
  if (KeepJPEG && ICCProfile.empty() && !header.CMYK &&
      ((header.Components == 1 && ColorSpace == "DeviceGray") ||
       (header.Components == 3 && ColorSpace == "DeviceRGB")) &&
      Bitmap->Width() == header.Width && Bitmap->Height() == header.Height) {
    // The picture is exactly what a reader makes of the bytes: they can go
    // out as they are.
    const std::vector<double> decode = DecodeValues(Decode);
    bool plain = decode.size() % 2 == 0;
    for (size_t i = 0; plain && i < decode.size(); i += 2) plain = decode[i] == 0 && decode[i + 1] == 1;
    if (plain) JPEGData = std::string(jpeg);
  }
  ReleaseRawInput();
  if (ColorSpace == "Lab") ApplyLabToBitmap(*Bitmap);
  else if (ColorSpace == "Separation") ApplySeparationToBitmap(*Bitmap);
  else if (ColorSpace == "DeviceN") ApplyDeviceNToBitmap(*Bitmap);
  if (!ICCProfile.empty()) ApplyICCProfile(*Bitmap);
}

bool TPDFImageDecoder::DecodeDCTAveraging(std::string_view jpeg, int scale, const TJpegHeader& own) {
  // Lab, Separation and DeviceN colours are converted over the whole picture.
  if (!AverageWhileDecoding || ColorSpace == "Lab" || ColorSpace == "Separation" ||
      ColorSpace == "DeviceN" || own.Width <= 0 || own.Height <= 0)
    return false;
  TJpegHeader peek;
  std::string error;
  if (!PictureHeader(jpeg.data(), jpeg.size(), peek, error)) return false;
  // The library makes a picture of ceil(size / 2^scale) on each side.
  const int32_t step = int32_t(1) << scale;
  const int32_t width = (own.Width + step - 1) / step, height = (own.Height + step - 1) / step;
  if (!StartAveraging(width, height)) return false;
  TJpegHeader header;
  bool fits = true;
  TJpegDecodeOptions options;
  options.Rows32 = true;
  options.Scale = scale;
  const bool decoded = DecodeJpegBands(
      jpeg.data(), jpeg.size(), options, kAveragedBandRows,
      [&](TBitmap& band, int, int count) {
        fits = fits && band.Width() == width && band.PixelFormat() == TPixelFormat::pf32bit;
        if (!fits) return;
        ConvertSamples(band, header, true, ColorSpace, Decode, *ColorManager);
        AverageRows(band, count);
      },
      error, &header);
  // Otherwise the whole picture is decoded, or fails as it does.
  if (!FinishAveraging(decoded && fits)) return false;
  FDCTScale = scale;
  FJPEGWidth = header.Width;
  FJPEGHeight = header.Height;
  return true;
}

bool TPDFImageDecoder::LargeEnoughFor(const TPDFPoint& upperLeft, const TPDFPoint& upperRight,
                                      const TPDFPoint& lowerLeft) const {
  if (FAveragedOnly) {
    int32_t width = 0, height = 0;
    return FShrunk &&
           DrawnRasterSize(true, FDecodedWidth, FDecodedHeight, upperLeft, upperRight, lowerLeft, width, height) &&
           width == FShrunk->Width() && height == FShrunk->Height();
  }
  // It serves a drawing that would take the same fraction or a smaller one.
  return FDCTScale == 0 || ReducedDCTScale(FJPEGWidth, FJPEGHeight, {upperLeft, upperRight, lowerLeft}) >= FDCTScale;
}

void TPDFImageDecoder::DecodeDCTToImage(const TKestrelStringList&) {
  if (RawSamples.size() >= 4 && LeadingLineFeed(RawSamples.data(), RawSamples.size()))
    RawSamples.erase(RawSamples.begin());
  TOvpImageByteArray source;
  source.swap(RawSamples);
  TBitmap picture;
  TJpegHeader header;
  std::string error;
  if (!DecodePicture(source.data(), source.size(), false, 0, ColorSpace, Decode, *ColorManager, picture, header,
                     error)) {
    Failed = true;
    return;
  }
  int32_t components;
  bool sampleOrder = false;
  if (picture.PixelFormat() == TPixelFormat::pf24bit) {
    // Device colours travel as blue-green-red rows; the spaces that the
    // raster buffer converts later (Lab, ICC-based) read their samples in
    // the JPEG's own order.
    if (ColorSpace == "DeviceCMYK" || ColorSpace == "DeviceRGB") ColorSpace = "DeviceBGR";
    else sampleOrder = true;
    components = 3;
  } else if (picture.PixelFormat() == TPixelFormat::pf8bit) {
    // Grey levels; in a Separation or DeviceN space they are the tints.
    if (ColorSpace != "DeviceN" && ColorSpace != "Separation") ColorSpace = "DeviceGray";
    components = 1;
  } else {
    return;
  }
  ImageFromPictureRows(picture, components, sampleOrder);
}
