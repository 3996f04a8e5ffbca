// SPDX-License-Identifier: Apache-2.0
#include "render/SvgPictures.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "core/Flate.h"
#include "core/PngCodec.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace {

// Pictures of more pixels than this are left as cairo wrote them: the
// search below holds a copy of every row.
constexpr int64_t kMostPixels = int64_t(1) << 24;

// Rows of packed samples (height rows of rowBytes each, one after the
// other), each given the filter whose output has the least sum of
// magnitudes (none for palettes and samples under a byte, as the PNG
// specification advises). Each row is looked at once for the five costs and
// written once with the filter chosen.
std::string FilteredRows(const std::string& samples, size_t rowBytes, size_t bytesPerPixel, bool adaptive) {
  // Only whole rows count, so a trailing partial row is dropped, and a rowBytes of 0 gives no rows
  // instead of dividing by zero.
  const size_t height = rowBytes ? samples.size() / rowBytes : 0;
  // Each output row is one filter-type byte followed by rowBytes filtered bytes; for example, 3
  // rows of 10 bytes become 33 bytes.
  std::string out(height * (rowBytes + 1), '\0');
  const std::string zeros(rowBytes, '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  for (size_t y = 0; y < height; ++y) {
    const auto* cur = reinterpret_cast<const uint8_t*>(samples.data()) + y * rowBytes;
    // The first row is predicted from a row of zeros, which is how PNG treats the row above the
    // first.
    const auto* up = y ? cur - rowBytes : reinterpret_cast<const uint8_t*>(zeros.data());
    int filter = 0;
    if (adaptive) {
      uint64_t cost[5] = {};
      // The byte is read as signed, so 200 costs 56 and 100 costs 100; small differences either
      // way count as cheap.
      auto magnitude = [](int v) { return uint32_t(uint8_t(v) < 128 ? uint8_t(v) : 256 - uint8_t(v)); };
      for (size_t i = 0; i < rowBytes; ++i) {
        // a is the same sample of the pixel to the left, b the one above, and c the one
        // above-left; a and c are 0 within the first pixel.
        const int a = i >= bytesPerPixel ? cur[i - bytesPerPixel] : 0, b = up[i],
                  c = i >= bytesPerPixel ? up[i - bytesPerPixel] : 0, x = cur[i];
        cost[0] += magnitude(x);
        cost[1] += magnitude(x - a);
        cost[2] += magnitude(x - b);
        // Integer division floors, as PNG's Average filter does, and a + b cannot overflow because
        // both are int.
        cost[3] += magnitude(x - (a + b) / 2);
        cost[4] += magnitude(x - PaethPredictor(uint8_t(a), uint8_t(b), uint8_t(c)));
      }
      // Only a strictly smaller cost replaces the current choice, so ties keep the lower-numbered
      // filter, and none wins a full tie.
      for (int f = 1; f < 5; ++f)
        if (cost[f] < cost[filter]) filter = f;
    }
    *o++ = uint8_t(filter);
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= bytesPerPixel ? cur[i - bytesPerPixel] : 0, b = up[i],
                c = i >= bytesPerPixel ? up[i - bytesPerPixel] : 0;
      const int predicted = filter == 0   ? 0
                            : filter == 1 ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                                          : PaethPredictor(uint8_t(a), uint8_t(b), uint8_t(c));
      *o++ = uint8_t(cur[i] - predicted);
    }
  }
  return out;
}

// One form of the picture: its header's colour type and depth, palette and
// transparency, and its filtered rows compressed.
std::string WritePNG(int width, int height, int colourType, int depth, const std::string& palette,
                     const std::string& transparency, const std::string& rows) {
  std::string idat;
  // A compression failure gives an empty result, which the caller's consider step passes over.
  if (!CompressBuffer(rows.data(), rows.size(), idat, 2)) return {};
  std::string header;
  for (int v : {width, height}) {
    // The width and height are written as four big-endian bytes each.
    header += char(v >> 24), header += char(v >> 16), header += char(v >> 8), header += char(v);
  }
  // The bytes after the depth and colour type are the compression, filter and interlace methods,
  // all 0.
  header += char(depth), header += char(colourType), header += '\0', header += '\0', header += '\0';
  std::string out = "\x89PNG\r\n\x1a\n";
  TPNGWriter::WriteChunk("IHDR", header, out);
  // PLTE must come before IDAT, and tRNS after PLTE, so the order of these writes matters.
  if (!palette.empty()) TPNGWriter::WriteChunk("PLTE", palette, out);
  if (!transparency.empty()) TPNGWriter::WriteChunk("tRNS", transparency, out);
  TPNGWriter::WriteChunk("IDAT", idat, out);
  TPNGWriter::WriteChunk("IEND", "", out);
  return out;
}

}  // namespace

std::string SmallestPNG(const std::string& png, int64_t* pixelBudget) {
  TPNGReader reader;
  reader.BitmapOnly = true;
  TMemoryStream stream(png);
  // Pictures of 16-bit samples, with a colour profile, or that cannot be read are returned as they
  // came.
  if (!reader.LoadFromStream(stream) || reader.SourceBitDepth > 8 || !reader.ICCData.empty()) return png;
  const int width = int(reader.Width), height = int(reader.Height);
  // The product is taken in 64 bits so that two large int dimensions cannot overflow.
  if (int64_t(width) * height > kMostPixels) return png;
  if (pixelBudget) {
    // The budget is checked before anything is taken off it, and the picture is charged even when
    // its rewrite turns out no smaller.
    if (int64_t(width) * height > *pixelBudget) return png;
    *pixelBudget -= int64_t(width) * height;
  }
  const std::unique_ptr<TBitmap> bitmap = reader.GetBitmap();
  // A bitmap that differs in size from the header would make the row walks below read the wrong
  // extent.
  if (!bitmap || bitmap->Width() != width || bitmap->Height() != height) return png;
  const bool fourBytes = bitmap->PixelFormat() == TPixelFormat::pf32bit;
  if (!fourBytes && bitmap->PixelFormat() != TPixelFormat::pf24bit) return png;

  // What the pixels need: alpha, colour, how many colours.
  auto rgbaOf = [&](const uint8_t* p) {
    // The scan line's bytes are packed as blue, green, red and then alpha; three-byte pixels count
    // as fully opaque.
    return uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8 | (fourBytes ? p[3] : 255u);
  };
  bool opaque = true, grey = true;
  std::map<uint32_t, int> colours;  // RGBA -> palette index, while 256 or fewer
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = bitmap->ScanLine(y);
    uint32_t previous = 0;
    for (int x = 0; x < width; ++x, p += fourBytes ? 4 : 3) {
      const uint32_t rgba = rgbaOf(p);
      opaque = opaque && (rgba & 0xFF) == 255;
      grey = grey && p[0] == p[1] && p[1] == p[2];
      // Runs of one colour are common: the map is asked once a run.
      if (colours.size() <= 256 && (x == 0 || rgba != previous)) colours.try_emplace(rgba, 0);
      previous = rgba;
    }
  }
  // The pixels as samples of bytesPerPixel bytes each, row after row.
  auto samplesOf = [&](size_t bytesPerPixel, auto&& sample) {
    std::string samples(size_t(width) * bytesPerPixel * size_t(height), '\0');
    auto* s = reinterpret_cast<uint8_t*>(samples.data());
    for (int y = 0; y < height; ++y) {
      const uint8_t* p = bitmap->ScanLine(y);
      for (int x = 0; x < width; ++x, p += fourBytes ? 4 : 3, s += bytesPerPixel) sample(s, rgbaOf(p));
    }
    return samples;
  };

  // Starting from the input means the result is never larger than what came in.
  std::string best = png;
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (colours.size() <= 256) {
    std::string palette, transparency;
    int index = 0;
    // The map is ordered by RGBA value, so the palette follows that order and each entry's index
    // is set here.
    for (auto& [rgba, i] : colours) {
      i = index++;
      palette += char(rgba >> 24), palette += char(rgba >> 16), palette += char(rgba >> 8);
      transparency += char(rgba);
    }
    // tRNS may stop at the last entry that is not opaque.
    while (!transparency.empty() && uint8_t(transparency.back()) == 255) transparency.pop_back();
    // The depth is the fewest bits that index every colour; for example, 3 colours take 2 bits and
    // 5 colours take 4 bits.
    const int depth = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    uint32_t lastColour = 0;
    // The cached pair of colour 0 and the first entry's index is right from the start, because
    // colour 0, when present, is the smallest key and so the first entry.
    uint8_t lastIndex = colours.empty() ? 0 : uint8_t(colours.begin()->second);
    const std::string indices = samplesOf(1, [&](uint8_t* s, uint32_t rgba) {
      // Every colour of the picture was put in the map above, since a skipped pixel repeats one
      // already inserted, so this lookup never adds an entry.
      if (rgba != lastColour) lastColour = rgba, lastIndex = uint8_t(colours[rgba]);
      *s = lastIndex;
    });
    // Samples under a byte packed from the left of each byte, each row
    // starting on a byte of its own.
    const size_t rowBytes = (size_t(width) * size_t(depth) + 7) / 8;
    std::string bits;
    if (depth < 8) {
      bits.assign(rowBytes * size_t(height), '\0');
      for (size_t y = 0; y < size_t(height); ++y)
        for (size_t x = 0; x < size_t(width); ++x) {
          const size_t bit = x * size_t(depth);
          // For example, at depth 2 and x = 5 the bit offset is 10, so the sample goes in byte 1
          // shifted left by 4.
          bits[y * rowBytes + bit / 8] |= char(uint8_t(indices[y * size_t(width) + x]) << (8 - depth - int(bit % 8)));
        }
    }
    // Colour type 3 is indexed colour, and palette rows are left unfiltered.
    consider(WritePNG(width, height, 3, depth, palette, transparency,
                      FilteredRows(depth < 8 ? bits : indices, rowBytes, 1, false)));
  } else if (grey) {
    // Grey pictures use colour type 0 with one byte per pixel, or type 4 with grey and alpha.
    const size_t bytesPerPixel = opaque ? 1 : 2;
    const std::string samples = samplesOf(bytesPerPixel, [&](uint8_t* s, uint32_t rgba) {
      // All three channels are equal here, so red serves as the grey level.
      s[0] = uint8_t(rgba >> 24);
      if (!opaque) s[1] = uint8_t(rgba);
    });
    consider(WritePNG(width, height, opaque ? 0 : 4, 8, "", "",
                      FilteredRows(samples, size_t(width) * bytesPerPixel, bytesPerPixel, true)));
  } else {
    // Colour type 2 is RGB and 6 is RGBA.
    const size_t bytesPerPixel = opaque ? 3 : 4;
    const std::string samples = samplesOf(bytesPerPixel, [&](uint8_t* s, uint32_t rgba) {
      s[0] = uint8_t(rgba >> 24), s[1] = uint8_t(rgba >> 16), s[2] = uint8_t(rgba >> 8);
      if (!opaque) s[3] = uint8_t(rgba);
    });
    consider(WritePNG(width, height, opaque ? 2 : 6, 8, "", "",
                      FilteredRows(samples, size_t(width) * bytesPerPixel, bytesPerPixel, true)));
  }
  return best;
}

std::string Base64Encode(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three bytes becomes four digits; for example, 4 bytes become 8
  // characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (n > 1) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (n > 2) v |= uint8_t(bytes[i + 2]);
    out += digits[v >> 18 & 63], out += digits[v >> 12 & 63];
    // One leftover byte gives two digits and "==", and two leftover bytes give three digits and
    // "=".
    out += n > 1 ? digits[v >> 6 & 63] : '=';
    out += n > 2 ? digits[v & 63] : '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  // Empty text decodes to no bytes and succeeds.
  if (text.size() % 4 != 0) return false;
  bytes.reserve(text.size() / 4 * 3);
  auto value = [](char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A'
           : c >= 'a' && c <= 'z' ? c - 'a' + 26
           : c >= '0' && c <= '9' ? c - '0' + 52
           : c == '+'             ? 62
           : c == '/'             ? 63
                                  : -1;
  };
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts only in the final group; an '=' anywhere else has value -1 and fails.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    // This rejects "x=y=" style endings, where '=' is followed by a digit.
    if (pad == 1 && text[i + 2] == '=') return false;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded positions add zero bits, so the shifts stay aligned.
      const int d = k >= 4 - pad ? 0 : value(text[i + k]);
      if (d < 0) return false;
      v = v << 6 | uint32_t(d);
    }
    // Two padding characters leave one byte, one leaves two bytes, and none leaves three.
    bytes += char(v >> 16);
    if (pad < 2) bytes += char(v >> 8);
    if (pad < 1) bytes += char(v);
  }
  return true;
}

namespace {
// The signature and the header chunk (13 bytes of data) that the mark
// follows.
constexpr size_t kPNGHeaderEnd = 8 + 4 + 4 + 13 + 4;
constexpr std::string_view kSharpPixelsChunk = "shRp";

bool HasHeaderFirst(const std::string& png) {
  // The IHDR chunk must come first with a length of 13, so that the mark's offset is fixed.
  return png.size() >= kPNGHeaderEnd && png.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
         png.compare(8, 8, std::string("\0\0\0\x0dIHDR", 8)) == 0;
}
}  // namespace

std::string MarkSharpPixels(const std::string& png) {
  if (!HasHeaderFirst(png)) return png;
  std::string chunk;
  // A chunk with no data is 12 bytes: its length, type and CRC.
  TPNGWriter::WriteChunk(std::string(kSharpPixelsChunk), {}, chunk);
  std::string marked = png;
  // The mark sits directly after IHDR, which is where TakeSharpPixelsMark looks for it.
  marked.insert(kPNGHeaderEnd, chunk);
  return marked;
}

bool TakeSharpPixelsMark(std::string& png) {
  constexpr size_t kChunkSize = 4 + 4 + 4;
  if (!HasHeaderFirst(png) || png.size() < kPNGHeaderEnd + kChunkSize ||
      png.compare(kPNGHeaderEnd, 8, std::string("\0\0\0\0", 4) + std::string(kSharpPixelsChunk)) != 0)
    return false;
  // This removes the whole 12-byte chunk, leaving the PNG exactly as it was before
  // MarkSharpPixels.
  png.erase(kPNGHeaderEnd, kChunkSize);
  return true;
}
