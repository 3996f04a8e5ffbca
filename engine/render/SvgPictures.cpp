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

// Rows of packed samples, each given the filter whose output has the least
// sum of magnitudes (none for palettes and samples under a byte, as the PNG
// specification advises).
std::string FilteredRows(const std::vector<std::string>& rows, size_t bytesPerPixel, bool adaptive) {
  std::string out;
  std::string previous(rows.empty() ? 0 : rows[0].size(), '\0'), best, trial;
  for (const std::string& row : rows) {
    const auto* cur = reinterpret_cast<const uint8_t*>(row.data());
    const auto* up = reinterpret_cast<const uint8_t*>(previous.data());
    best.assign(1, '\0');
    best += row;
    if (adaptive) {
      uint64_t bestCost = UINT64_MAX;
      for (int filter = 0; filter < 5; ++filter) {
        trial.assign(1, char(filter));
        uint64_t cost = 0;
        for (size_t i = 0; i < row.size(); ++i) {
          const int a = i >= bytesPerPixel ? cur[i - bytesPerPixel] : 0, b = up[i],
                    c = i >= bytesPerPixel ? up[i - bytesPerPixel] : 0;
          const int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : PaethPredictor(uint8_t(a), uint8_t(b), uint8_t(c));
          const uint8_t v = uint8_t(cur[i] - predicted);
          trial += char(v);
          cost += v < 128 ? v : 256 - v;
        }
        if (cost < bestCost) bestCost = cost, best = trial;
      }
    }
    out += best;
    previous = row;
  }
  return out;
}

// One form of the picture: its header's colour type and depth, palette and
// transparency, and its filtered rows compressed.
std::string WritePNG(int width, int height, int colourType, int depth, const std::string& palette,
                     const std::string& transparency, const std::string& rows) {
  std::string idat;
  if (!CompressBuffer(rows.data(), rows.size(), idat, 2)) return {};
  std::string header;
  for (int v : {width, height}) {
    header += char(v >> 24), header += char(v >> 16), header += char(v >> 8), header += char(v);
  }
  header += char(depth), header += char(colourType), header += '\0', header += '\0', header += '\0';
  std::string out = "\x89PNG\r\n\x1a\n";
  TPNGWriter::WriteChunk("IHDR", header, out);
  if (!palette.empty()) TPNGWriter::WriteChunk("PLTE", palette, out);
  if (!transparency.empty()) TPNGWriter::WriteChunk("tRNS", transparency, out);
  TPNGWriter::WriteChunk("IDAT", idat, out);
  TPNGWriter::WriteChunk("IEND", "", out);
  return out;
}

}  // namespace

std::string SmallestPNG(const std::string& png) {
  TPNGReader reader;
  TMemoryStream stream(png);
  if (!reader.LoadFromStream(stream) || reader.SourceBitDepth > 8 || !reader.ICCData.empty()) return png;
  const int width = int(reader.Width), height = int(reader.Height);
  if (int64_t(width) * height > kMostPixels) return png;
  const std::unique_ptr<TBitmap> bitmap = reader.GetBitmap();
  if (!bitmap || bitmap->Width() != width || bitmap->Height() != height) return png;
  const bool fourBytes = bitmap->PixelFormat() == TPixelFormat::pf32bit;
  if (!fourBytes && bitmap->PixelFormat() != TPixelFormat::pf24bit) return png;

  // What the pixels need: alpha, colour, how many colours.
  bool opaque = true, grey = true;
  std::map<uint32_t, int> colours;  // RGBA -> palette index, while 256 or fewer
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x, p += fourBytes ? 4 : 3) {
      const uint8_t a = fourBytes ? p[3] : 255;
      opaque = opaque && a == 255;
      grey = grey && p[0] == p[1] && p[1] == p[2];
      if (colours.size() <= 256) colours.try_emplace(uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | p[0] << 8 | a, 0);
    }
  }
  auto rowsOf = [&](auto&& pixel) {
    std::vector<std::string> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      const uint8_t* p = bitmap->ScanLine(y);
      for (int x = 0; x < width; ++x, p += fourBytes ? 4 : 3) pixel(rows[size_t(y)], p[2], p[1], p[0], fourBytes ? p[3] : 255);
    }
    return rows;
  };
  // Samples under a byte packed from the left of each byte.
  auto packed = [&](const std::vector<std::string>& rows, int depth) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
      std::string bits((row.size() * size_t(depth) + 7) / 8, '\0');
      for (size_t i = 0; i < row.size(); ++i)
        bits[i * depth / 8] = char(uint8_t(bits[i * depth / 8]) | uint8_t(uint8_t(row[i]) << (8 - depth - int(i * depth % 8))));
      out.push_back(std::move(bits));
    }
    return out;
  };

  std::string best = png;
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (colours.size() <= 256) {
    std::string palette, transparency;
    int index = 0;
    for (auto& [rgba, i] : colours) {
      i = index++;
      palette += char(rgba >> 24), palette += char(rgba >> 16), palette += char(rgba >> 8);
      transparency += char(rgba);
    }
    // tRNS may stop at the last entry that is not opaque.
    while (!transparency.empty() && uint8_t(transparency.back()) == 255) transparency.pop_back();
    const int depth = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    const auto indices = rowsOf([&](std::string& row, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
      row += char(colours[uint32_t(r) << 24 | uint32_t(g) << 16 | b << 8 | a]);
    });
    consider(WritePNG(width, height, 3, depth, palette, transparency,
                      FilteredRows(depth < 8 ? packed(indices, depth) : indices, 1, false)));
  } else if (grey) {
    const auto rows = rowsOf([&](std::string& row, uint8_t r, uint8_t, uint8_t, uint8_t a) {
      row += char(r);
      if (!opaque) row += char(a);
    });
    consider(WritePNG(width, height, opaque ? 0 : 4, 8, "", "", FilteredRows(rows, opaque ? 1 : 2, true)));
  } else {
    const auto rows = rowsOf([&](std::string& row, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
      row += char(r), row += char(g), row += char(b);
      if (!opaque) row += char(a);
    });
    consider(WritePNG(width, height, opaque ? 2 : 6, 8, "", "", FilteredRows(rows, opaque ? 3 : 4, true)));
  }
  return best;
}

std::string Base64Encode(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (n > 1) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (n > 2) v |= uint8_t(bytes[i + 2]);
    out += digits[v >> 18 & 63], out += digits[v >> 12 & 63];
    out += n > 1 ? digits[v >> 6 & 63] : '=';
    out += n > 2 ? digits[v & 63] : '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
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
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (pad == 1 && text[i + 2] == '=') return false;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = k >= 4 - pad ? 0 : value(text[i + k]);
      if (d < 0) return false;
      v = v << 6 | uint32_t(d);
    }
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
  return png.size() >= kPNGHeaderEnd && png.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
         png.compare(8, 8, std::string("\0\0\0\x0dIHDR", 8)) == 0;
}
}  // namespace

std::string MarkSharpPixels(const std::string& png) {
  if (!HasHeaderFirst(png)) return png;
  std::string chunk;
  TPNGWriter::WriteChunk(std::string(kSharpPixelsChunk), {}, chunk);
  std::string marked = png;
  marked.insert(kPNGHeaderEnd, chunk);
  return marked;
}

bool TakeSharpPixelsMark(std::string& png) {
  constexpr size_t kChunkSize = 4 + 4 + 4;
  if (!HasHeaderFirst(png) || png.size() < kPNGHeaderEnd + kChunkSize ||
      png.compare(kPNGHeaderEnd, 8, std::string("\0\0\0\0", 4) + std::string(kSharpPixelsChunk)) != 0)
    return false;
  png.erase(kPNGHeaderEnd, kChunkSize);
  return true;
}
