// SPDX-License-Identifier: Apache-2.0
// Raw samples (no codec filter) to the decoder's bitmap, and the colour
// post-conversions that finish a decoded bitmap: ICC profiles, Lab,
// Separation and single-colorant DeviceN.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Utilities.h"
#include "images/ImageDecoder.h"

namespace {

bool DepthOk(int32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// The numbers of a Decode array's text, in order.
std::vector<double> DecodeNumbers(const std::string& text) {
  std::vector<double> numbers;
  for (size_t p = 0; p < text.size();) {
    const char c = text[p];
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      double v;
      const size_t used = ReadLeadingNumber(std::string_view(text).substr(p), v);
      if (used == 0) {
        ++p;
        continue;
      }
      if (std::isfinite(v)) numbers.push_back(v);
      p += used;
    } else {
      ++p;
    }
  }
  return numbers;
}

uint8_t ToByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(std::nearbyint(v));
}

// A packed 0x00BBGGRR colour written as blue, green, red, opaque.
inline void PutPacked(uint8_t* p, uint32_t color) {
  p[0] = uint8_t(color >> 16);
  p[1] = uint8_t(color >> 8);
  p[2] = uint8_t(color);
  p[3] = 255;
}

// The rows of raw sample bytes, one after the other, from decoded data or
// inflated on the way from Flate data (then the whole decoded image is never
// held), PNG filters undone on the way too when pngBpp (bytes per pixel) is
// not 0. Rows past the end of the data read as zeros; a short last row is
// completed with zeros (before its filter is undone).
class TRowSource {
 public:
  TRowSource(std::string_view data, size_t rowLength, bool inflated, size_t pngBpp = 0)
      : FData(data), FRowLength(rowLength), FPngBpp(inflated ? pngBpp : 0),
        FBuffer(rowLength + (FPngBpp ? 1 : 0)) {
    if (inflated) {
      FInflater = std::make_unique<TZlibInflater>();
      FInflater->SetInput(data.data(), data.size());
    }
    // The row above the first, with its tag: zeros.
    if (FPngBpp) FAbove.assign(FBuffer.size(), 0);
  }

  const uint8_t* Next() {
    const size_t at = FRow++ * FRowLength;
    if (!FInflater) {
      if (at + FRowLength <= FData.size()) return reinterpret_cast<const uint8_t*>(FData.data()) + at;
      std::fill(FBuffer.begin(), FBuffer.end(), 0);
      if (at < FData.size()) std::memcpy(FBuffer.data(), FData.data() + at, FData.size() - at);
      return FBuffer.data();
    }
    // With a predictor each row comes after its filter tag.
    const size_t wanted = FBuffer.size();
    size_t filled = 0;
    while (FLive && filled < wanted) {
      size_t made = 0;
      const TZlibInflater::TStep step = FInflater->Inflate(FBuffer.data() + filled, wanted - filled, made);
      filled += made;
      // The end, damage or the input used up: what came out counts.
      if (step != TZlibInflater::TStep::Progress) FLive = false;
    }
    std::fill(FBuffer.begin() + filled, FBuffer.end(), 0);
    if (!FPngBpp) return FBuffer.data();
    if (filled == 0) return FBuffer.data() + 1;
    UnfilterPNGRow(FBuffer[0], FBuffer.data() + 1, FAbove.data() + 1, FRowLength, FPngBpp);
    FBuffer.swap(FAbove);
    return FAbove.data() + 1;
  }

 private:
  std::string_view FData;
  size_t FRowLength;
  size_t FPngBpp;
  std::vector<uint8_t> FBuffer;
  std::vector<uint8_t> FAbove;               // the row last undone, with its tag
  std::unique_ptr<TZlibInflater> FInflater;  // Flate data inflated on the way
  bool FLive = true;                         // more may come out
  size_t FRow = 0;
};

// Reads the samples of the next row as bytes: sub-byte samples unpacked,
// 16-bit samples by their high byte, 8-bit rows handed out as they are. Rows
// come in order, each once.
class TRowSamples {
 public:
  TRowSamples(TRowSource& source, int32_t bits, size_t count)
      : FSource(source), FBits(bits), FCount(count) {
    if (bits != 8) FBuffer.resize(count);
  }
  const uint8_t* Row(int32_t) {
    const uint8_t* p = FSource.Next();
    if (FBits == 8) return p;
    size_t i = 0;
    if (FBits == 16) {
      for (; i < FCount; ++i) FBuffer[i] = p[2 * i];
    } else {
      if (FBits == 1) {
        // Whole bytes eight samples at a time; the rest one by one below.
        static const std::array<std::array<uint8_t, 8>, 256> eights = [] {
          std::array<std::array<uint8_t, 8>, 256> t{};
          for (unsigned v = 0; v < 256; ++v)
            for (unsigned j = 0; j < 8; ++j) t[v][j] = uint8_t((v >> (7 - j)) & 1);
          return t;
        }();
        for (; i + 8 <= FCount; i += 8) std::memcpy(&FBuffer[i], eights[p[i >> 3]].data(), 8);
      }
      const int mask = (1 << FBits) - 1;
      for (; i < FCount; ++i) {
        const size_t bit = i * size_t(FBits);
        FBuffer[i] = uint8_t((p[bit >> 3] >> (8 - FBits - int(bit & 7))) & mask);
      }
    }
    return FBuffer.data();
  }

 private:
  TRowSource& FSource;
  int32_t FBits;
  size_t FCount;
  std::vector<uint8_t> FBuffer;
};

}  // namespace

std::string_view TPDFImageDecoder::RawInput() const { return FHasSource ? FSource : std::string_view(Data); }

void TPDFImageDecoder::ReleaseRawInput() {
  std::string().swap(Data);
  FHasSource = false;
  FDeferredInflate = false;
  FDeferredPredictor = TPDFFlateParms();
}

int32_t TPDFImageDecoder::RawComponents() const {
  if (ColorSpace == "DeviceRGB" || ColorSpace == "Lab" || ColorSpace == "ICCBased") return 3;
  if (ColorSpace == "DeviceCMYK") return 4;
  if (ColorSpace == "DeviceN")
    return DeviceNSpace ? std::clamp<int32_t>(DeviceNSpace->ComponentTotal, 1, 32) : 1;
  return 1;
}

void TPDFImageDecoder::DecodeRawToBitmap() {
  BitmapReady = true;
  bool invert = Decode.starts_with("[ 1 0");
  if (MaskKind == 1) invert = !invert;
  const int32_t bits = BitsPerComponent;
  const int64_t w = Width, h = Height;
  if (w <= 0 || h <= 0 || w * h > ImageSizeLimitPixels()) {
    Failed = true;
    BitmapReady = false;
    return;
  }

  const bool grayBranch = ColorSpace == "DeviceGray" || ColorSpace == "Separation" || MaskKind == 1;
  const int32_t comps = grayBranch ? 1 : RawComponents();
  const int64_t rowLength = DepthOk(bits) ? (w * comps * bits + 7) / 8 : w;
  // PNG rows whose length is not the samples' row length are undone whole
  // first, as the stream's filter would undo them.
  size_t pngBpp = 0;
  if (FDeferredInflate && FDeferredPredictor.Predictor >= 10) {
    const TPDFFlateParms& p = FDeferredPredictor;
    const bool sampleRows = p.Columns >= 1 && p.Colors >= 1 && p.Colors <= 32 && DepthOk(p.BitsPerComponent) &&
                            (uint64_t(p.Colors) * uint64_t(p.BitsPerComponent) * uint64_t(p.Columns) + 7) / 8 ==
                                uint64_t(rowLength);
    if (sampleRows) {
      pngBpp = std::max<size_t>(1, (size_t(p.Colors) * size_t(p.BitsPerComponent) + 7) / 8);
    } else {
      std::string undone;
      DecodeFlatePredictor(RawInput(), p, undone);
      Data.swap(undone);
      FHasSource = false;
      FDeferredInflate = false;
    }
  }

  // Plain black and white stays one bit per pixel.
  if (ColorSpace == "DeviceGray" && bits == 1 && MaskKind != 1) {
    Bitmap = std::make_unique<TBitmap>();
    if (!MakeStageBitmap(*Bitmap, Width, Height, TPixelFormat::pf1bit)) {
      Bitmap.reset();
      BitmapReady = false;
      return;
    }
    // Short data reads as zeros past its end.
    TRowSource rows(RawInput(), size_t(rowLength), FDeferredInflate, pngBpp);
    for (int32_t y = 0; y < Height; ++y) {
      uint8_t* out = Bitmap->ScanLine(y);
      std::memcpy(out, rows.Next(), size_t(rowLength));
      if (invert)
        for (int64_t i = 0; i < rowLength; ++i) out[i] = uint8_t(~out[i]);
    }
    Decode = "[ 0 1 ]";
    ReleaseRawInput();
    return;
  }

  const bool known = grayBranch || ColorSpace == "DeviceRGB" || ColorSpace == "Lab" ||
                     ColorSpace == "ICCBased" || ColorSpace == "DeviceCMYK" ||
                     ColorSpace == "DeviceN" || ColorSpace == "Indexed";
  const bool depthTaken =
      DepthOk(bits) && !(bits == 16 && (ColorSpace == "DeviceCMYK" || ColorSpace == "DeviceN" ||
                                        ColorSpace == "Indexed") && !grayBranch);
  if (!known || !depthTaken) {
    // Nothing sensible can be shown: the image is left out.
    BitmapReady = false;
    ReleaseRawInput();
    return;
  }
  if (rowLength * h > ImageSizeLimitBytes()) {
    Failed = true;
    BitmapReady = false;
    return;
  }
  // A stencil keeps its coverage only (255 where it paints); the fill colour
  // comes when it is drawn.
  const bool stencil = MaskKind == 1;
  // A grey mask of a parent needs its levels only.
  const bool levels = stencil || (IsMask && grayBranch && OutputPath == 0);
  // Drawn smaller than its size, a picture whose colours are done here is
  // averaged down as its rows are made: they go through a band of rows.
  // Lab and Separation colours are made of the pixels after their rows:
  // band by band then, before the band is averaged (without a profile,
  // which would come first).
  const bool lab = ColorSpace == "Lab" || (ColorSpace == "Indexed" && IndexedBase == "Lab");
  const bool convertedAfter = lab || ColorSpace == "Separation";
  const bool averaging = !levels && !(convertedAfter && !ICCProfile.empty()) &&
                         !(ColorSpace == "DeviceN" && !DeviceNSpace) && StartAveraging(Width, Height);
  auto averageBand = [&](int32_t count) {
    if (lab) ApplyLabToBitmap(*Bitmap);
    if (ColorSpace == "Separation") ApplySeparationToBitmap(*Bitmap);
    AverageRows(*Bitmap, count);
  };
  const int32_t bandRows = averaging ? std::min(kAveragedBandRows, Height) : Height;
  Bitmap = std::make_unique<TBitmap>();
  if (!MakeStageBitmap(*Bitmap, Width, bandRows, levels ? TPixelFormat::pf8bit : TPixelFormat::pf32bit)) {
    FinishAveraging(false);
    Bitmap.reset();
    BitmapReady = false;
    return;
  }
  // The row y of the picture is made in; averaging, the band goes to the
  // averaging once its rows are made, before the next band's first row.
  auto rowOut = [&](int32_t y) {
    if (!averaging) return Bitmap->ScanLine(y);
    if (y > 0 && y % bandRows == 0) averageBand(bandRows);
    return Bitmap->ScanLine(y % bandRows);
  };

  // Sample values to bytes, per component, through the Decode array.
  const int32_t maxValue = bits == 16 ? 255 : (1 << bits) - 1;
  const std::vector<double> decode = DecodeNumbers(Decode);
  auto decodeRange = [&](int32_t c, double& lo, double& hi) {
    lo = 0;
    hi = 1;
    if (decode.size() >= size_t(2 * c + 2)) {
      lo = decode[size_t(2 * c)];
      hi = decode[size_t(2 * c + 1)];
    }
  };
  std::vector<std::array<uint8_t, 256>> lut(static_cast<size_t>(comps));
  for (int32_t c = 0; c < comps; ++c) {
    double lo, hi;
    decodeRange(c, lo, hi);
    if (ColorSpace == "Lab") lo = 0, hi = 1;  // Lab codes are read through the space's ranges
    if (MaskKind == 1) {
      lo = 0;
      hi = 1;
    }
    for (int32_t v = 0; v <= 255; ++v) {
      const int32_t s = std::min(v, maxValue);
      lut[size_t(c)][size_t(v)] = ToByte((lo + s * (hi - lo) / maxValue) * 255.0);
    }
  }

  TRowSource rows(RawInput(), size_t(rowLength), FDeferredInflate, pngBpp);
  TRowSamples samples(rows, DepthOk(bits) ? bits : 8, size_t(w) * comps);
  const size_t width = size_t(w);
  if (stencil || levels) {
    std::array<uint8_t, 256> t = lut[0];
    if (stencil && invert)
      for (uint8_t& v : t) v = uint8_t(~v);
    if (bits == 1) {
      // Eight samples of a byte at a time, straight to their levels.
      std::array<std::array<uint8_t, 8>, 256> eights;
      for (unsigned v = 0; v < 256; ++v)
        for (unsigned j = 0; j < 8; ++j) eights[v][j] = t[(v >> (7 - j)) & 1];
      for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* s = rows.Next();
        uint8_t* out = Bitmap->ScanLine(y);
        size_t x = 0;
        for (; x + 8 <= width; x += 8) std::memcpy(out + x, eights[s[x >> 3]].data(), 8);
        if (x < width) std::memcpy(out + x, eights[s[x >> 3]].data(), width - x);
      }
    } else {
      for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* s = samples.Row(y);
        uint8_t* out = Bitmap->ScanLine(y);
        for (size_t x = 0; x < width; ++x) out[x] = t[s[x]];
      }
    }
    Decode = "[ 0 1 ]";
  } else if (grayBranch) {
    const auto& t = lut[0];
    for (int32_t y = 0; y < Height; ++y) {
      const uint8_t* s = samples.Row(y);
      uint8_t* out = rowOut(y);
      for (size_t x = 0; x < width; ++x) {
        const uint8_t g = t[s[x]];
        out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = g;
        out[4 * x + 3] = 255;
      }
    }
    Decode = "[ 0 1 ]";
  } else if (ColorSpace == "DeviceRGB" || ColorSpace == "Lab" || ColorSpace == "ICCBased") {
    const auto &t0 = lut[0], &t1 = lut[1], &t2 = lut[2];
    bool asTheyAre = std::endian::native == std::endian::little;
    for (size_t v = 0; v < 256 && asTheyAre; ++v) asTheyAre = t0[v] == v && t1[v] == v && t2[v] == v;
    for (int32_t y = 0; y < Height; ++y) {
      const uint8_t* s = samples.Row(y);
      uint8_t* out = rowOut(y);
      size_t x = 0;
      if (asTheyAre && width > 0) {
        // Samples as they are: red, green, blue and the next pixel's red read
        // as one word, byte-swapped and shifted, are blue, green, red (the
        // last pixel, which has no next one, goes below).
        for (; x + 1 < width; ++x, s += 3, out += 4) {
          uint32_t word;
          std::memcpy(&word, s, 4);
          word = __builtin_bswap32(word) >> 8 | 0xFF000000u;
          std::memcpy(out, &word, 4);
        }
      }
      for (; x < width; ++x, s += 3, out += 4) {
        out[0] = t2[s[2]];
        out[1] = t1[s[1]];
        out[2] = t0[s[0]];
        out[3] = 255;
      }
    }
    Decode = "[ 0 1 0 1 0 1 ]";
  } else if (ColorSpace == "DeviceN") {
    if (DeviceNSpace) {
      TPDFTintByteColors colors(*DeviceNSpace, size_t(comps));
      std::vector<uint8_t> key(static_cast<size_t>(comps));
      for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* s = samples.Row(y);
        uint8_t* out = rowOut(y);
        for (size_t x = 0; x < width; ++x, s += comps, out += 4) {
          for (int32_t c = 0; c < comps; ++c) key[size_t(c)] = lut[size_t(c)][s[c]];
          PutPacked(out, colors.ColorOf(key.data()));
        }
      }
    }
  } else if (ColorSpace == "DeviceCMYK") {
    uint32_t lastKey = 0xFFFFFFFFu;
    uint8_t last[3] = {0, 0, 0};
    const auto &t0 = lut[0], &t1 = lut[1], &t2 = lut[2], &t3 = lut[3];
    for (int32_t y = 0; y < Height; ++y) {
      const uint8_t* s = samples.Row(y);
      uint8_t* out = rowOut(y);
      for (size_t x = 0; x < width; ++x, s += 4, out += 4) {
        const uint8_t c = t0[s[0]], m = t1[s[1]], ye = t2[s[2]], k = t3[s[3]];
        const uint32_t key = uint32_t(c) | uint32_t(m) << 8 | uint32_t(ye) << 16 | uint32_t(k) << 24;
        if (key != lastKey) {
          TPDFRGBValue rgb;
          ColorManager->CMYKToRGB({c / 255.0, m / 255.0, ye / 255.0, k / 255.0}, rgb);
          last[0] = uint8_t(int32_t(std::nearbyint(rgb.B * 255)));
          last[1] = uint8_t(int32_t(std::nearbyint(rgb.G * 255)));
          last[2] = uint8_t(int32_t(std::nearbyint(rgb.R * 255)));
          lastKey = key;
        }
        out[0] = last[0];
        out[1] = last[1];
        out[2] = last[2];
        out[3] = 255;
      }
    }
  } else if (ColorSpace == "Indexed") {
    // Index samples through the Decode array (default: as they are).
    double lo = 0, hi = maxValue;
    if (decode.size() >= 2) lo = decode[0], hi = decode[1];
    std::array<uint8_t, 256> index{};
    for (int32_t v = 0; v <= 255; ++v) {
      const double i = lo + std::min(v, maxValue) * (hi - lo) / maxValue;
      index[size_t(v)] = uint8_t(std::clamp<int32_t>(int32_t(std::nearbyint(i)), 0, 255));
    }
    std::array<uint32_t, 256> table{};  // packed 0x00BBGGRR
    const auto* lookup = reinterpret_cast<const uint8_t*>(IndexedLookup.data());
    const int64_t lookupSize = int64_t(IndexedLookup.size());
    bool drawable = true;
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t e = std::min(i, IndexedHival);
      uint32_t color = 0;
      if (e >= 0) {
        if (IndexedBase == "DeviceRGB" || IndexedBase == "CalRGB" || IndexedBase == "ICCBased" ||
            IndexedBase == "Lab" || IndexedBase.empty()) {
          if (3 * int64_t(e) + 3 <= lookupSize)
            color = lookup[3 * e] | uint32_t(lookup[3 * e + 1]) << 8 | uint32_t(lookup[3 * e + 2]) << 16;
        } else if (IndexedBase == "DeviceGray" || IndexedBase == "CalGray") {
          if (int64_t(e) + 1 <= lookupSize) color = lookup[e] * 0x010101u;
        } else if (IndexedBase == "DeviceCMYK") {
          if (4 * int64_t(e) + 4 <= lookupSize) {
            TPDFRGBValue rgb;
            ColorManager->CMYKToRGB({lookup[4 * e] / 255.0, lookup[4 * e + 1] / 255.0,
                                     lookup[4 * e + 2] / 255.0, lookup[4 * e + 3] / 255.0},
                                    rgb);
            color = uint32_t(uint8_t(int32_t(std::nearbyint(rgb.R * 255)))) |
                    uint32_t(uint8_t(int32_t(std::nearbyint(rgb.G * 255)))) << 8 |
                    uint32_t(uint8_t(int32_t(std::nearbyint(rgb.B * 255)))) << 16;
          }
        } else if (IndexedBase == "DeviceN") {
          const int32_t n = DeviceNSpace ? std::clamp<int32_t>(DeviceNSpace->ComponentTotal, 1, 32) : 0;
          if (n > 0 && (int64_t(e) + 1) * n <= lookupSize) {
            TPDFDeviceNColor tints(static_cast<size_t>(n), 0.0);
            for (int32_t c = 0; c < n; ++c) tints[size_t(c)] = lookup[int64_t(e) * n + c] / 255.0;
            DeviceNSpace->SetTints(tints, true);
            color = DeviceNSpace->Color;
          }
        } else if (IndexedBase == "Separation") {
          if (SeparationSpace && int64_t(e) + 1 <= lookupSize) {
            SeparationSpace->SetTint(true, lookup[e] / 255.0);
            color = SeparationSpace->Color;
          }
        } else {
          drawable = false;
        }
      }
      table[size_t(i)] = color;
    }
    if (!drawable) {
      FinishAveraging(false);
      Bitmap.reset();
      BitmapReady = false;
      ReleaseRawInput();
      return;
    }
    for (int32_t y = 0; y < Height; ++y) {
      const uint8_t* s = samples.Row(y);
      uint8_t* out = rowOut(y);
      for (size_t x = 0; x < width; ++x) PutPacked(out + 4 * x, table[index[s[x]]]);
    }
  }

  // A colour key compares the samples as they are in the data, on a second
  // pass over them (a colour key never defers inflating).
  if (MaskKind == 4 && !stencil) {
    TRowSource keyRows(RawInput(), size_t(rowLength), false);
    TRowSamples keySamples(keyRows, DepthOk(bits) ? bits : 8, size_t(w) * comps);
    if (!MaskByColorKey(Width, Height, comps, bits == 16 ? 1.0 / 256 : 1.0,
                        [&](int32_t y) { return keySamples.Row(y); })) {
      Bitmap.reset();
      BitmapReady = false;
      return;
    }
  }
  ReleaseRawInput();
  if (levels) return;
  if (averaging) {
    averageBand((Height - 1) % bandRows + 1);
    if (!FinishAveraging(true)) {
      Bitmap.reset();
      Failed = true;
      BitmapReady = false;
    }
    return;
  }

  if (!ICCProfile.empty()) ApplyICCProfile(*Bitmap);
  if (ColorSpace == "Lab" || (ColorSpace == "Indexed" && IndexedBase == "Lab")) ApplyLabToBitmap(*Bitmap);
  if (ColorSpace == "Separation") ApplySeparationToBitmap(*Bitmap);
}

namespace {

// Bytes per pixel of a bitmap that the post-conversions work on; 0 for the
// others, which they first widen.
int PixelBytes(const TBitmap& bitmap) {
  return bitmap.PixelFormat() == TPixelFormat::pf32bit ? 4
         : bitmap.PixelFormat() == TPixelFormat::pf24bit ? 3
                                                          : 0;
}

bool Widen(TBitmap& bitmap, bool& failed) {
  if (PixelBytes(bitmap)) return true;
  if (!bitmap.SetPixelFormat(TPixelFormat::pf24bit)) {
    failed = true;
    return false;
  }
  return true;
}

// Every pixel takes the packed colour of the table entry its byte 0 names.
void ApplyTintTable(TBitmap& bitmap, const uint32_t (&table)[256]) {
  const int bpp = PixelBytes(bitmap);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += bpp) {
      const uint32_t c = table[p[0]];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
  }
}

void SilenceColorEngine() {
  static const bool once = [] {
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    return true;
  }();
  (void)once;
}

// How a profile's pixels go to sRGB: grey bytes to RGB, or BGR / BGRA rows in place.
enum class TProfileTransformKind { kGray, kBGR, kBGRA };

// A profile made ready for one kind of pixels. Building a transform costs
// far more than running it over a small picture, and a page often draws many
// pictures with one profile (a tiling cell drawn again, one sRGB profile
// copied into every picture), so each thread keeps the last few it built.
struct TProfileTransform {
  std::string CompressedProfile;  // the key, with Kind
  TProfileTransformKind Kind = TProfileTransformKind::kGray;
  bool Usable = false;  // false: the profile did not open or is of another space
  std::array<uint8_t, 256 * 3> GrayToRGB{};
  cmsHTRANSFORM Transform = nullptr;
  // RGB: every colour of a 17 x 17 x 17 grid comes out within one step of
  // itself in each channel (a profile of about sRGB's own colours), so that
  // converting an average of colours gives the average of their conversions
  // within a step or two.
  bool NearlyNeutral = false;
  TProfileTransform() = default;
  TProfileTransform(const TProfileTransform&) = delete;
  TProfileTransform& operator=(const TProfileTransform&) = delete;
  ~TProfileTransform() {
    if (Transform) cmsDeleteTransform(Transform);
  }
};

void BuildProfileTransform(TProfileTransform& kept, const std::string& profileBytes) {
  SilenceColorEngine();
  cmsHPROFILE in = cmsOpenProfileFromMem(profileBytes.data(), cmsUInt32Number(profileBytes.size()));
  if (!in) return;
  const bool gray = kept.Kind == TProfileTransformKind::kGray;
  if (cmsGetColorSpace(in) != (gray ? cmsSigGrayData : cmsSigRgbData)) {
    cmsCloseProfile(in);
    return;
  }
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  if (gray) {
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_GRAY_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (t) {
      uint8_t levels[256];
      for (int i = 0; i < 256; ++i) levels[i] = uint8_t(i);
      cmsDoTransform(t, levels, kept.GrayToRGB.data(), 256);
      cmsDeleteTransform(t);
      kept.Usable = true;
    }
  } else {
    const bool alpha = kept.Kind == TProfileTransformKind::kBGRA;
    const cmsUInt32Number format = alpha ? TYPE_BGRA_8 : TYPE_BGR_8;
    kept.Transform = cmsCreateTransform(in, format, out, format, INTENT_RELATIVE_COLORIMETRIC,
                                        alpha ? cmsFLAGS_COPY_ALPHA : 0);
    kept.Usable = kept.Transform != nullptr;
    if (kept.Usable) {
      const size_t step = alpha ? 4 : 3;
      std::vector<uint8_t> grid(17 * 17 * 17 * step), converted(grid.size());
      for (size_t i = 0, at = 0; i < 17 * 17 * 17; ++i, at += step) {
        grid[at] = uint8_t(std::min<size_t>(i % 17 * 16, 255));
        grid[at + 1] = uint8_t(std::min<size_t>(i / 17 % 17 * 16, 255));
        grid[at + 2] = uint8_t(std::min<size_t>(i / 289 * 16, 255));
      }
      cmsDoTransform(kept.Transform, grid.data(), converted.data(), 17 * 17 * 17);
      kept.NearlyNeutral = true;
      for (size_t at = 0; at < grid.size() && kept.NearlyNeutral; at += step)
        for (size_t c = 0; c < 3; ++c) kept.NearlyNeutral = kept.NearlyNeutral && std::abs(grid[at + c] - converted[at + c]) <= 1;
    }
  }
  cmsCloseProfile(out);
  cmsCloseProfile(in);
}

// The thread's transform for the profile (zlib-compressed, as the decoder
// holds it) and kind, built on first use; null when the profile cannot serve.
// Eight are kept, the oldest going first; profiles above 1 MB are not kept.
std::shared_ptr<const TProfileTransform> ProfileTransformFor(const std::string& compressedProfile,
                                                             TProfileTransformKind kind) {
  constexpr size_t kKeptTransforms = 8;
  constexpr size_t kLargestKeptProfile = size_t(1) << 20;
  thread_local std::vector<std::shared_ptr<TProfileTransform>> kept;
  for (const auto& t : kept)
    if (t->Kind == kind && t->CompressedProfile == compressedProfile) return t->Usable ? t : nullptr;
  auto built = std::make_shared<TProfileTransform>();
  built->Kind = kind;
  const std::string profileBytes = DecompressString(compressedProfile);
  if (!profileBytes.empty()) BuildProfileTransform(*built, profileBytes);
  if (compressedProfile.size() <= kLargestKeptProfile) {
    built->CompressedProfile = compressedProfile;
    if (kept.size() == kKeptTransforms) kept.erase(kept.begin());
    kept.push_back(built);
  }
  return built->Usable ? built : nullptr;
}

// Rows of BGR or BGRA pixels through a profile transform in place, each
// distinct colour converted once. The library unpacks, converts and packs
// every pixel it is handed (about 120 instructions even for a colour it has
// just seen); here a pixel like the one before it takes that one's result,
// the results of colours met earlier are kept by colour in a table, and the
// colours of a row that the table does not hold go through the library
// together, in one call. The pixels are the library's own: each is what it
// makes of that colour. Alpha bytes stay as they are.
class TProfileRowConverter {
 public:
  TProfileRowConverter(std::shared_ptr<const TProfileTransform> transform, int bytesPerPixel)
      : FTransform(std::move(transform)), FStep(size_t(bytesPerPixel)) {}

  void Convert(uint8_t* row, int32_t width) {
    if (width <= 0) return;
    const size_t count = size_t(width), step = FStep;
    if (FKeys.empty()) {
      // Four slots for each pixel of a row, between 256 and 16384 (128 KB).
      size_t slots = 256;
      while (slots < 16384 && slots < count * 4) slots *= 2;
      FKeys.assign(slots, kNoColour);
      FValues.assign(slots, 0);
    }
    if (FWaiting.size() < count) {
      FWaiting.resize(count);
      FBatch.resize(count * step);
      FConverted.resize(count * step);
      FBatchSlots.resize(count);
    }
    if (FDirectRows > 0) {
      // The rows before were mostly new colours (a photograph): looking
      // each pixel up only costs, so the whole row goes through the profile.
      --FDirectRows;
      cmsDoTransform(FTransform->Transform, row, FConverted.data(), cmsUInt32Number(count));
      const uint8_t* c = FConverted.data();
      for (size_t x = 0; x < count; ++x, row += step, c += step) {
        row[0] = c[0];
        row[1] = c[1];
        row[2] = c[2];
      }
      return;
    }
    const size_t mask = FKeys.size() - 1;
    uint32_t* keys = FKeys.data();
    uint32_t* values = FValues.data();
    TWaiting* waiting = FWaiting.data();
    uint8_t* batch = FBatch.data();
    uint32_t* batchSlots = FBatchSlots.data();
    size_t batched = 0, waited = 0;
    // The previous pixel's colour and its result (kPending and its batch
    // index while it waits).
    uint32_t previous = kNoColour, previousValue = 0;
    uint8_t* p = row;
    const bool whole = step == 4 && std::endian::native == std::endian::little;
    for (size_t x = 0; x < count; ++x, p += step) {
      uint32_t key;
      if (whole) {
        std::memcpy(&key, p, 4);
        key &= 0xFFFFFFu;
      } else {
        key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      }
      if (key != previous) {
        previous = key;
        const size_t slot = (key * 0x9E3779B1u >> 8) & mask;
        if (keys[slot] == key) {
          previousValue = values[slot];
        } else {
          keys[slot] = key;
          previousValue = values[slot] = uint32_t(batched) | kPending;
          batchSlots[batched] = uint32_t(slot);
          uint8_t* b = batch + batched * step;
          b[0] = p[0];
          b[1] = p[1];
          b[2] = p[2];
          ++batched;
        }
      }
      if (previousValue & kPending) {
        // Met earlier in this row: it waits for the batch.
        waiting[waited++] = {uint32_t(x), previousValue & ~kPending};
      } else if (whole) {
        // This pixel, and those after it that are the same to the last bit,
        // which is most of a picture of few colours.
        uint32_t pixel;
        std::memcpy(&pixel, p, 4);
        const uint32_t source = pixel, result = (pixel & 0xFF000000u) | previousValue;
        std::memcpy(p, &result, 4);
        while (x + 1 < count) {
          std::memcpy(&pixel, p + 4, 4);
          if (pixel != source) break;
          p += 4;
          ++x;
          std::memcpy(p, &result, 4);
        }
      } else {
        p[0] = uint8_t(previousValue);
        p[1] = uint8_t(previousValue >> 8);
        p[2] = uint8_t(previousValue >> 16);
      }
    }
    // Three pixels in four new to the table: the next rows skip it, and
    // one row in kDirectRows + 1 tries it again.
    if (batched * 4 > count * 3) FDirectRows = kDirectRows;
    if (waited == 0) return;
    const uint8_t* converted = FConverted.data();
    cmsDoTransform(FTransform->Transform, batch, FConverted.data(), cmsUInt32Number(batched));
    for (size_t i = 0; i < batched; ++i) {
      // A slot that a later colour of the row took gets that one's result
      // after this one's.
      const uint32_t slot = batchSlots[i];
      const uint8_t* c = converted + i * step;
      values[slot] = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
    }
    for (size_t i = 0; i < waited; ++i) {
      uint8_t* q = row + size_t(waiting[i].X) * step;
      const uint8_t* c = converted + size_t(waiting[i].Index) * step;
      q[0] = c[0];
      q[1] = c[1];
      q[2] = c[2];
    }
  }

 private:
  static constexpr uint32_t kNoColour = 0xFFFFFFFFu;  // no 24-bit colour has it
  static constexpr uint32_t kPending = 0x80000000u;   // a value that is a batch index
  static constexpr int kDirectRows = 31;
  // A pixel of the row whose colour waits in the batch, and its place there.
  struct TWaiting {
    uint32_t X, Index;
  };
  std::shared_ptr<const TProfileTransform> FTransform;
  size_t FStep;
  std::vector<uint32_t> FKeys, FValues;
  // Per row: the pixels that wait for the batch; the batch's pixels, their
  // results and their slots.
  std::vector<TWaiting> FWaiting;
  std::vector<uint8_t> FBatch, FConverted;
  std::vector<uint32_t> FBatchSlots;
  int FDirectRows = 0;  // rows still to convert whole, without the table
};

}  // namespace

void TPDFImageDecoder::ApplyICCProfile(TBitmap& bitmap) {
  if (IgnoreICCProfiles) return;
  const std::function<void(TBitmap&, int32_t)> convert = ICCConversion(PixelBytes(bitmap));
  ICCProfile.clear();  // applied at most once
  if (convert) convert(bitmap, bitmap.Height());
}

std::function<void(TBitmap&, int32_t)> TPDFImageDecoder::ICCConversion(int bytesPerPixel, bool* nearlyNeutral) const {
  if (nearlyNeutral) *nearlyNeutral = false;
  if (IgnoreICCProfiles || ICCProfile.empty() || (bytesPerPixel != 3 && bytesPerPixel != 4)) return {};
  // The pixels are grey or RGB by the image's own space; a profile of any
  // other space does not describe them.
  const std::string& space = ColorSpace == "Indexed" ? IndexedBase : ColorSpace;
  const bool grayPixels = space == "DeviceGray" || space == "CalGray";
  const bool rgbPixels = space == "DeviceRGB" || space == "CalRGB" || space == "ICCBased";
  if (!grayPixels && !rgbPixels) return {};
  const TProfileTransformKind kind = grayPixels ? TProfileTransformKind::kGray
                                     : bytesPerPixel == 4 ? TProfileTransformKind::kBGRA
                                                          : TProfileTransformKind::kBGR;
  std::shared_ptr<const TProfileTransform> transform = ProfileTransformFor(ICCProfile, kind);
  if (!transform) return {};
  if (grayPixels)
    return [transform, bytesPerPixel](TBitmap& bitmap, int32_t rows) {
      // 256 grey levels went through the profile once; one table lookup per pixel.
      const uint8_t* rgb = transform->GrayToRGB.data();
      for (int y = 0; y < rows; ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += bytesPerPixel) {
          const uint8_t* c = rgb + 3 * p[0];
          p[0] = c[2];
          p[1] = c[1];
          p[2] = c[0];
        }
      }
    };
  if (nearlyNeutral) *nearlyNeutral = transform->NearlyNeutral;
  auto converter = std::make_shared<TProfileRowConverter>(std::move(transform), bytesPerPixel);
  return [converter](TBitmap& bitmap, int32_t rows) {
    for (int y = 0; y < rows; ++y) converter->Convert(bitmap.ScanLine(y), bitmap.Width());
  };
}

void TPDFImageDecoder::BuildLabTables(double L[256], double A[256], double B[256]) {
  for (int i = 0; i < 256; ++i) {
    L[i] = i * 100.0 / 255.0;
    A[i] = LabSpace->DecodeAStar(i, 255);
    B[i] = LabSpace->DecodeBStar(i, 255);
  }
  LabSpace->LabToColor({0, 0, 0}, ColorManager);
}

void TPDFImageDecoder::ApplyLabToBitmap(TBitmap& bitmap) {
  if (!LabSpace) return;
  if (!Widen(bitmap, Failed)) return;
  double L[256], A[256], B[256];
  BuildLabTables(L, A, B);
  const int bpp = PixelBytes(bitmap);
  uint32_t lastKey = 0xFFFFFFFFu;
  uint8_t last[3] = {0, 0, 0};
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += bpp) {
      const uint32_t key = p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      if (key != lastKey) {
        TPDFRGBValue rgb;
        ColorManager->LabToRGB({L[p[2]], A[p[1]], B[p[0]]}, rgb);
        last[0] = uint8_t(int32_t(std::nearbyint(std::clamp(rgb.B, 0.0, 1.0) * 255)));
        last[1] = uint8_t(int32_t(std::nearbyint(std::clamp(rgb.G, 0.0, 1.0) * 255)));
        last[2] = uint8_t(int32_t(std::nearbyint(std::clamp(rgb.R, 0.0, 1.0) * 255)));
        lastKey = key;
      }
      p[0] = last[0];
      p[1] = last[1];
      p[2] = last[2];
    }
  }
}

void TPDFImageDecoder::ApplySeparationToBitmap(TBitmap& bitmap) {
  if (!SeparationSpace) return;
  if (!Widen(bitmap, Failed)) return;
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) {
    SeparationSpace->SetTint(true, i / 255.0);
    table[i] = SeparationSpace->Color;
  }
  ApplyTintTable(bitmap, table);
}

void TPDFImageDecoder::ApplyDeviceNToBitmap(TBitmap& bitmap) {
  if (!DeviceNSpace) return;
  if (!Widen(bitmap, Failed)) return;
  // Only the first colorant varies, so 256 colours cover every pixel.
  TPDFDeviceNColor tints(size_t(std::max<int32_t>(DeviceNSpace->ComponentTotal, 1)), 0.0);
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) {
    tints[0] = i / 255.0;
    DeviceNSpace->SetTints(tints, true);
    table[i] = DeviceNSpace->Color;
  }
  ApplyTintTable(bitmap, table);
}
