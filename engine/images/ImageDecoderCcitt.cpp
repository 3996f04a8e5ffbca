// SPDX-License-Identifier: Apache-2.0
// The CCITT fax stage of the image decoder: the fax data becomes one-bit
// samples (1 = white unless BlackIs1), which the raw sample stage then turns
// into the picture with the image's Decode array, colour space or stencil.
#include <algorithm>
#include <cstring>

#include "core/Utilities.h"
#include "images/CcittFax.h"
#include "images/ImageDecoder.h"
#include "images/TiffMaker.h"
#include "platform/Stream.h"

namespace {

int32_t CCITTInt(const TKestrelStringList& parms, const char* key, int32_t def) {
  const std::string v = parms.GetValue(key);
  if (v.empty()) return def;
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str()) return def;
  return int32_t(std::clamp<long>(n, -(1L << 30), 1L << 30));
}

bool CCITTBool(const TKestrelStringList& parms, const char* key, bool def) {
  const std::string v = parms.GetValue(key);
  if (v == "true") return true;
  if (v == "false") return false;
  return def;
}

// Decodes the fax data into packed rows of `width` pixels and `height` rows
// in the image's sample sense. Rows after damage stay white. False when the
// sizes are refused.
bool DecodeFaxSamples(const TKestrelStringList& parms, const uint8_t* data, size_t size, int32_t width,
                      int32_t height, std::string& samples) {
  const int32_t k = CCITTInt(parms, "K", 0);
  const int32_t columns = CCITTInt(parms, "Columns", 1728);
  const bool blackIs1 = CCITTBool(parms, "BlackIs1", false);
  if (width <= 0 || height <= 0) return false;
  TCCITTFaxDecoder decoder(columns, height, 1, CCITTBool(parms, "EncodedByteAlign", false), false, 1);
  decoder.EndOfBlock = CCITTBool(parms, "EndOfBlock", true);
  if (!decoder.SizeAllowed()) return false;
  const int64_t outRowBytes = (int64_t(width) + 7) / 8;
  if (outRowBytes * height > TCCITTFaxDecoder::MaxRasterBytes) return false;
  TCCITTByteArray raster;
  decoder.Decode(k, data, size, raster);
  if (raster.empty()) return false;

  // Fax bits are 1 for black; the samples are 0 for black unless BlackIs1.
  const size_t inRowBytes = size_t(decoder.RowBytes());
  samples.assign(size_t(outRowBytes) * size_t(height), char(blackIs1 ? 0x00 : 0xFF));
  const int32_t shown = std::min(width, columns);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = raster.data() + size_t(y) * inRowBytes;
    uint8_t* out = reinterpret_cast<uint8_t*>(samples.data()) + size_t(y) * size_t(outRowBytes);
    if (shown == columns && (width == columns || (columns & 7) == 0)) {
      std::memcpy(out, in, inRowBytes);
      if (!blackIs1) {
        size_t i = 0;
        for (; i + 8 <= inRowBytes; i += 8) {
          uint64_t eight;
          std::memcpy(&eight, out + i, 8);
          eight = ~eight;
          std::memcpy(out + i, &eight, 8);
        }
        for (; i < inRowBytes; ++i) out[i] = uint8_t(~out[i]);
      }
      continue;
    }
    for (int32_t x = 0; x < shown; ++x) {
      const bool black = (in[x >> 3] >> (7 - (x & 7))) & 1;
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      if (black == blackIs1) out[x >> 3] |= bit;
      else out[x >> 3] &= uint8_t(~bit);
    }
  }
  return true;
}

// The fax data wrapped as a one-strip TIFF for the image list: its samples in
// the image's sense (the photometric tag says which value is black). False
// when the TIFF cannot describe the data (byte-aligned Group 4 rows).
bool FaxAsTIFF(const TKestrelStringList& parms, std::string_view data, int32_t height, bool invert,
               TMemoryStream& out) {
  const int32_t k = CCITTInt(parms, "K", 0);
  const bool byteAlign = CCITTBool(parms, "EncodedByteAlign", false);
  if (k < 0 && byteAlign) return false;
  TPDFTIFFMaker tiff;
  tiff.CompressionKind = k < 0 ? TPDFTIFFMaker::kindG4 : k == 0 ? TPDFTIFFMaker::kindG3OneD : TPDFTIFFMaker::kindG3TwoD;
  tiff.ByteAlign = byteAlign;
  tiff.Width = CCITTInt(parms, "Columns", 1728);
  tiff.Height = height;
  tiff.Data.assign(data);
  tiff.Photometric = CCITTBool(parms, "BlackIs1", false) != invert;
  tiff.XResolution = tiff.YResolution = 0;
  return tiff.Width > 0 && tiff.Width <= TCCITTFaxDecoder::MaxColumns && height > 0 && tiff.Write(out);
}

}  // namespace

void TPDFImageDecoder::DecodeCCITTToBitmap(const TKestrelStringList& parms) {
  // Stencil masks are decoded even for the image list.
  if (KeepOnlyViewable && MaskKind == 1) OutputPath = 0;
  if (OutputPath == 1) {
    // The image list keeps the fax data itself, as a TIFF file.
    auto tiff = std::make_unique<TMemoryStream>();
    const bool invert = Decode.starts_with("[ 1 0") != (MaskKind == 1);
    if (FaxAsTIFF(parms, RawInput(), Height, invert, *tiff)) {
      tiff->SetPosition(0);
      EncodedData = std::move(tiff);
      DataKind = 3;
      BitmapReady = true;
      ReleaseRawInput();
      return;
    }
  }
  std::string samples;
  const std::string_view input = RawInput();
  const bool decoded =
      DecodeFaxSamples(parms, reinterpret_cast<const uint8_t*>(input.data()), input.size(), Width, Height, samples);
  ReleaseRawInput();
  if (!decoded) {
    Failed = true;
    BitmapReady = false;
    return;
  }
  Data.swap(samples);
  std::string().swap(samples);
  BitsPerComponent = 1;
  DecodeRawToBitmap();
}

void TPDFImageDecoder::DecodeCCITTToImage(const TKestrelStringList& parms) {
  std::string samples;
  if (!DecodeFaxSamples(parms, RawSamples.data(), RawSamples.size(), Width, Height, samples)) {
    Failed = true;
    return;
  }
  RawSamples.assign(samples.begin(), samples.end());
  BitsPerComponent = 1;
  DecodeRawToImage();
}
