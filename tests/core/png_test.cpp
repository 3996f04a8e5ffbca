// SPDX-License-Identifier: Apache-2.0
// The PNG writer and reader, checked against libpng in both directions.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/PngCodec.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace {

// ---- libpng helpers -------------------------------------------------------

struct LibpngImage {
  // Set only once the whole image has been read; stays false after any libpng error.
  bool ok = false;
  uint32_t width = 0, height = 0;
  // Row-major, width * 4 bytes a row, after the expansions set up in DecodeWithLibpng.
  std::vector<uint8_t> rgba;  // 8-bit RGBA, every colour type expanded
  bool hasPhys = false;
  png_uint_32 physX = 0, physY = 0;
  int physUnit = 0;
  bool hasTrns = false;
  // Filled only for colour-keyed images; palette tRNS gives no colour.
  png_color_16 trnsColor{};
};

// Cursor over an in-memory file for ReadFn.
struct ReadState {
  const std::string* data;
  size_t pos;
};

void ReadFn(png_structp png, png_bytep out, png_size_t n) {
  auto* st = static_cast<ReadState*>(png_get_io_ptr(png));
  // png_error jumps back to the setjmp in DecodeWithLibpng, so reading past the end turns into a
  // failed decode instead of an overread.
  if (st->pos + n > st->data->size()) png_error(png, "read past end");
  std::memcpy(out, st->data->data() + st->pos, n);
  st->pos += n;
}

LibpngImage DecodeWithLibpng(const std::string& file) {
  LibpngImage img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadState st{&file, 0};
  std::vector<png_bytep> rows;
  // Every libpng error lands here: the structs are freed and an image with ok false is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    img.ok = false;
    return img;
  }
  png_set_read_fn(png, &st, ReadFn);
  png_read_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  // pHYs and tRNS are read before the transforms below change what info reports.
  img.hasPhys = png_get_pHYs(png, info, &img.physX, &img.physY, &img.physUnit) != 0;
  png_color_16p trnsColor = nullptr;
  png_bytep trnsAlpha = nullptr;
  int trnsCount = 0;
  if (png_get_tRNS(png, info, &trnsAlpha, &trnsCount, &trnsColor)) {
    img.hasTrns = true;
    if (trnsColor) img.trnsColor = *trnsColor;
  }
  // Together these turn palette, low-depth, keyed, 16-bit and grey images into 8-bit RGBA, add an
  // opaque alpha where none exists, and undo interlacing.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Applies the transforms so that the row buffers below match the expanded layout.
  png_read_update_info(png, info);
  img.rgba.resize(size_t(img.width) * img.height * 4);
  for (uint32_t y = 0; y < img.height; ++y) rows.push_back(img.rgba.data() + size_t(y) * img.width * 4);
  // With interlace handling set, this one call runs every Adam7 pass into the same rows.
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  img.ok = true;
  return img;
}

// The io pointer is the std::string the file is appended to.
void WriteFn(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
// Nothing to flush for an in-memory file.
void FlushFn(png_structp) {}

// colorType and depth use PNG's numbers, interlace is 0 or 1, and trns adds a tRNS chunk.
struct Spec {
  int colorType, depth, interlace;
  bool trns;
};

// A libpng-made PNG of random samples; row filters vary by row (libpng picks).
std::string EncodeWithLibpng(const Spec& s, uint32_t w, uint32_t h, unsigned seed, int paletteSize = 0) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On any libpng error an empty string is returned; callers assert against it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, WriteFn, FlushFn);
  png_set_IHDR(png, info, w, h, s.depth, s.colorType, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // All row filters are allowed, so libpng picks one per row.
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  std::mt19937 rng(seed);
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
    // Without a given size the palette has 2^depth entries, so any sample of that depth is a valid
    // index.
    int n = paletteSize ? paletteSize : 1 << s.depth;
    std::vector<png_color> pal(static_cast<size_t>(n));
    for (auto& c : pal) c = png_color{png_byte(rng()), png_byte(rng()), png_byte(rng())};
    png_set_PLTE(png, info, pal.data(), n);
    if (s.trns) {
      // Only the first half of the entries get alpha (at least one); higher indices are opaque,
      // which tests tRNS shorter than the palette.
      std::vector<png_byte> alpha(static_cast<size_t>(std::max(1, n / 2)));
      for (auto& a : alpha) a = png_byte(rng());
      png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    }
  } else if (s.trns) {
    // Each key sample is masked to the depth's maximum so it fits: at depth 1 the grey key is 1
    // and the red key 0.
    png_color_16 key{};
    int max = (1 << s.depth) - 1;
    key.gray = png_uint_16(1 & max);
    key.red = png_uint_16(2 & max);
    key.green = png_uint_16(3 & max);
    key.blue = png_uint_16(4 & max);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // 5906 pixels per metre is 150 dots per inch.
  png_set_pHYs(png, info, 5906, 5906, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Samples a pixel by colour type: RGB 3, grey+alpha 2, RGBA 4, grey and palette 1.
  int channels = s.colorType == 2 ? 3 : s.colorType == 4 ? 2 : s.colorType == 6 ? 4 : 1;
  // Bits are rounded up to whole bytes: 37 one-bit grey pixels take 5 bytes, 16-bit samples take
  // two bytes each.
  size_t rowBytes = (size_t(w) * channels * s.depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes));
  // Keeps 8-bit palette indices below the palette size, since a short palette leaves some byte
  // values without an entry.
  int paletteLimit = paletteSize ? paletteSize : 256;
  for (uint32_t y = 0; y < h; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      // Smooth-ish data so that every row filter gets chosen somewhere.
      rows[y][i] = png_byte((i * 7 + y * 3 + (rng() % 4)) & 0xFF);
    }
    if (s.colorType == 3 && s.depth == 8)
      for (auto& b : rows[y]) b = png_byte(b % paletteLimit);
    // Plant the colour key now and then so that keyed transparency shows.
    if (s.trns && s.colorType == 0 && s.depth == 8 && y % 3 == 0) rows[y][0] = 1;
    // The first RGB pixel of every third row gets the key colour 2, 3, 4.
    if (s.trns && s.colorType == 2 && s.depth == 8 && y % 3 == 0) {
      rows[y][0] = 2;
      rows[y][1] = 3;
      rows[y][2] = 4;
    }
  }
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(r.data());
  // libpng writes the interlace passes itself from the full rows.
  png_write_image(png, ptrs.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Our bitmap against libpng's RGBA: colours always, alpha where we keep it.
::testing::AssertionResult SamePixels(const TBitmap& b, const LibpngImage& ref) {
  if (uint32_t(b.Width()) != ref.width || uint32_t(b.Height()) != ref.height)
    return ::testing::AssertionFailure() << "size " << b.Width() << "x" << b.Height();
  // A 24-bit bitmap is compared as fully opaque, so it passes only where libpng's alpha is 255
  // everywhere.
  const bool alpha = b.PixelFormat() == TPixelFormat::pf32bit;
  for (uint32_t y = 0; y < ref.height; ++y) {
    const uint8_t* row = b.ScanLine(int(y));
    for (uint32_t x = 0; x < ref.width; ++x) {
      const uint8_t* r = &ref.rgba[(size_t(y) * ref.width + x) * 4];
      // Our pixels are stored blue, green, red (and alpha), the reverse of libpng's order.
      const uint8_t* p = row + x * (alpha ? 4 : 3);
      uint8_t a = alpha ? p[3] : 255;
      if (p[2] != r[0] || p[1] != r[1] || p[0] != r[2] || a != r[3])
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << ": ours " << int(p[2]) << " " << int(p[1]) << " "
               << int(p[0]) << " " << int(a) << " libpng " << int(r[0]) << " " << int(r[1]) << " "
               << int(r[2]) << " " << int(r[3]);
    }
  }
  return ::testing::AssertionSuccess();
}

// Builds a whole chunk with the writer's own framing, for hand-made files.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string out;
  TPNGWriter::WriteChunk(type, data, out);
  return out;
}

// Big-endian, as PNG stores lengths and sizes.
std::string Be32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The 13 data bytes give a 25-byte chunk: width, height, depth, colour type, compression 0, filter
// 0, interlace.
std::string Ihdr(uint32_t w, uint32_t h, int depth, int type, int interlace = 0) {
  return Chunk("IHDR", Be32(w) + Be32(h) + std::string{char(depth), char(type), 0, 0, char(interlace)});
}

const std::string kSig("\x89PNG\r\n\x1A\n", 8);

// With skip set only the chunks other than image data are read; the reader is returned by value
// after the stream is gone.
TPNGReader Load(const std::string& bytes, bool skip = false) {
  TMemoryStream ms(bytes);
  TPNGReader r;
  r.SkipImageData = skip;
  r.LoadFromStream(ms);
  return r;
}

// ---- reader ---------------------------------------------------------------

TEST(PNGReader, MatchesLibpngForEveryColourTypeDepthAndInterlace) {
  const Spec specs[] = {
      {0, 1, 0, false}, {0, 2, 0, false}, {0, 4, 0, false}, {0, 8, 0, false}, {0, 16, 0, false},
      {0, 8, 0, true},  {2, 8, 0, false}, {2, 16, 0, false}, {2, 8, 0, true},  {3, 1, 0, false},
      {3, 2, 0, true},  {3, 4, 0, false}, {3, 8, 0, false}, {3, 8, 0, true},  {4, 8, 0, false},
      {4, 16, 0, false}, {6, 8, 0, false}, {6, 16, 0, false},
  };
  int n = 0;
  for (const Spec& base : specs) {
    for (int interlace : {0, 1}) {
      Spec s = base;
      s.interlace = interlace;
      // The 1x1 and 3x9 sizes leave some Adam7 passes empty.
      for (auto [w, h] : {std::pair<uint32_t, uint32_t>{37, 23}, {1, 1}, {3, 9}}) {
        // Each file gets its own seed.
        std::string file = EncodeWithLibpng(s, w, h, unsigned(++n));
        ASSERT_FALSE(file.empty());
        LibpngImage ref = DecodeWithLibpng(file);
        ASSERT_TRUE(ref.ok);
        TPNGReader r = Load(file);
        std::unique_ptr<TBitmap> b = r.GetBitmap();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(SamePixels(*b, ref)) << "type " << s.colorType << " depth " << s.depth
                                         << " interlace " << interlace << " " << w << "x" << h;
        // Every libpng file carries the 5906 pixels-per-metre pHYs.
        EXPECT_EQ(r.HorizontalResolution, 150u);
      }
    }
  }
}

TEST(PNGReader, PaletteAlphaUsesTrueIndicesOfFilteredAndInterlacedRows) {
  for (int interlace : {0, 1}) {
    // A 200-entry palette with 100 alpha values, so indices 100 and up are opaque; the alpha must
    // come from each pixel's true index after filters and interlace are undone, not from raw row
    // bytes.
    std::string file = EncodeWithLibpng({3, 8, interlace, true}, 40, 17, 77, 200);
    TPNGReader r = Load(file);
    ASSERT_EQ(r.AlphaBitDepth, 8u);
    // One alpha byte a pixel at 8 bits.
    std::string alpha = DecompressString(r.AlphaPlane);
    ASSERT_EQ(alpha.size(), 40u * 17);
    LibpngImage ref = DecodeWithLibpng(file);
    for (size_t i = 0; i < alpha.size(); ++i)
      ASSERT_EQ(uint8_t(alpha[i]), ref.rgba[i * 4 + 3]) << "pixel " << i << " interlace " << interlace;
  }
}

TEST(PNGReader, PlanesHoldPlainSamples) {
  // A grey+alpha image is decoded fully: image and alpha planes apart.
  std::string file = EncodeWithLibpng({4, 8, 0, false}, 5, 3, 11);
  TPNGReader r = Load(file);
  EXPECT_FALSE(r.PassThrough);
  LibpngImage ref = DecodeWithLibpng(file);
  // Image plane holds grey samples, which match libpng's red after grey-to-RGB expansion.
  std::string image = DecompressString(r.ImagePlane), alpha = DecompressString(r.AlphaPlane);
  ASSERT_EQ(image.size(), 15u);
  ASSERT_EQ(alpha.size(), 15u);
  for (size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(uint8_t(image[i]), ref.rgba[i * 4]);
    EXPECT_EQ(uint8_t(alpha[i]), ref.rgba[i * 4 + 3]);
  }
  // An opaque non-interlaced image keeps its IDAT data as stored.
  TPNGReader rgb = Load(EncodeWithLibpng({2, 8, 0, false}, 5, 3, 12));
  // Here the image plane is the concatenated IDAT data itself.
  EXPECT_TRUE(rgb.PassThrough);
  EXPECT_EQ(rgb.ImagePlane, rgb.SourceData);
}

TEST(PNGReader, InterlacedOneBitRowsArePackedFromTheTop) {
  std::string file = EncodeWithLibpng({0, 1, 1, false}, 13, 9, 5);
  TPNGReader r = Load(file);
  std::string image = DecompressString(r.ImagePlane);
  // Rows are packed most significant bit first; the last three bits of each row are padding.
  ASSERT_EQ(image.size(), 2u * 9);  // ceil(13 / 8) bytes a row
  LibpngImage ref = DecodeWithLibpng(file);
  for (uint32_t y = 0; y < 9; ++y)
    for (uint32_t x = 0; x < 13; ++x)
      EXPECT_EQ((uint8_t(image[y * 2 + x / 8]) >> (7 - x % 8)) & 1, ref.rgba[(y * 13 + x) * 4] ? 1 : 0);
}

TEST(PNGReader, SplitIdatReadsTheSame) {
  TBitmap b(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) b.SetPixel(x, y, uint32_t(x * 12 + y * 1000));
  TMemoryStream ms;
  ASSERT_TRUE(TPNGWriter(b).SaveToStream(ms));
  // Re-chunk the single IDAT into pieces of 7 bytes.
  TPNGReader one = Load(ms.Bytes());
  // Rebuilt header for an 8-bit RGB file, the layout the writer produced for this bitmap.
  std::string split = kSig + Ihdr(20, 10, 8, 2);
  const std::string idat = one.SourceData;
  // Same compressed stream in 7-byte IDAT pieces; the reader must join them.
  for (size_t at = 0; at < idat.size(); at += 7) split += Chunk("IDAT", idat.substr(at, 7));
  split += Chunk("IEND", "");
  TPNGReader two = Load(split);
  auto b1 = one.GetBitmap(), b2 = two.GetBitmap();
  ASSERT_TRUE(b1 && b2);
  // 60 bytes are 20 pixels of three bytes.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(std::memcmp(b1->ScanLine(y), b2->ScanLine(y), 60), 0);
  EXPECT_EQ(b1->GetPixel(3, 4), b.GetPixel(3, 4));
}

TEST(PNGReader, AncillaryChunks) {
  // 48 palette bytes are 16 entries.
  const std::string head = kSig + Ihdr(1, 1, 8, 3) + Chunk("PLTE", std::string(48, '\x10'));
  {
    // A 3-byte tRNS is padded to 256 entries with opaque 0xFF.
    TPNGReader r = Load(head + Chunk("tRNS", "\x01\x02\x03") + Chunk("IEND", ""), true);
    EXPECT_EQ(r.PaletteEntryCount, 16);
    ASSERT_EQ(r.TransparencyBytes.size(), 256u);
    EXPECT_EQ(r.TransparencyBytes.substr(0, 3), "\x01\x02\x03");
    EXPECT_EQ(r.TransparencyBytes.find_first_not_of('\xFF', 3), std::string::npos);
    // Signature, IHDR chunk, then PLTE's length and type, so this is where the palette data
    // begins.
    EXPECT_EQ(r.PalettePosition, 8 + 25 + 8);
    // 60 is the PLTE chunk (12 + 48), so this is where the tRNS chunk itself starts.
    EXPECT_EQ(r.TransparencyPosition, 8 + 25 + 60);
  }
  // Unit 1 is pixels per metre (3780 gives 96 dpi, 11812 gives 300); unit 0 keeps the ratio with
  // 96 on the x axis; a zero x with 5 on y expects 2 on both.
  struct Phys { uint32_t x, y; int unit; uint32_t dx, dy; } phys[] = {
      {3780, 3780, 1, 96, 96}, {2835, 5670, 0, 96, 192}, {0, 5, 1, 2, 2}, {11812, 11812, 1, 300, 300}};
  for (const Phys& p : phys) {
    TPNGReader r = Load(head + Chunk("pHYs", Be32(p.x) + Be32(p.y) + char(p.unit)) + Chunk("IEND", ""), true);
    EXPECT_EQ(r.HorizontalResolution, p.dx) << p.x;
    EXPECT_EQ(r.VerticalResolution, p.dy) << p.y;
  }
  const std::string profile = "compressed-profile";
  for (size_t nameLength : {size_t(1), size_t(79), size_t(80)}) {
    // Name, its terminating zero and a compression byte of zero, then the compressed profile.
    std::string data = std::string(nameLength, 'n') + std::string(2, '\0') + profile;
    TPNGReader r = Load(head + Chunk("iCCP", data) + Chunk("IEND", ""), true);
    // Names of up to 79 characters yield just the profile; at 80 no terminator is found in range
    // and the whole chunk data is kept.
    EXPECT_EQ(r.ICCData, nameLength < 80 ? profile : data) << nameLength;
  }
}

TEST(PNGReader, DamagedFilesStopWithoutCrashOrHugeAllocation) {
  std::string good = EncodeWithLibpng({2, 8, 0, false}, 30, 30, 3);
  // Empty and short files, IHDR out of order, a huge size with one data byte, a length past the
  // end, an oversized tRNS for RGB, an invalid depth and a cut IDAT.
  const std::string bad[] = {
      "", kSig, "not a png at all",
      kSig + Chunk("PLTE", "abc") + Ihdr(1, 1, 8, 2),           // IHDR not first
      kSig + Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 6) + Chunk("IDAT", "x") + Chunk("IEND", ""),
      kSig + Ihdr(1, 1, 8, 2) + Be32(0xFFFFFFF0) + "IDAT",      // length beyond the file
      kSig + Ihdr(1, 1, 8, 2) + Chunk("tRNS", std::string(5000, 'a')) + Chunk("IEND", ""),
      kSig + Ihdr(4, 4, 3, 2) + Chunk("IDAT", CompressString("abc")),  // bad depth
      good.substr(0, good.size() / 2),                          // cut in the IDAT
  };
  for (const std::string& s : bad) {
    TPNGReader r = Load(s);
    auto b = r.GetBitmap();
    // Any bitmap that comes back must not be wider than the good file's 30 pixels.
    if (b) {
      EXPECT_LE(b->Width(), 30);
    }
  }
  // A cut image keeps its first rows; the missing ones are white.
  std::string cut = good.substr(0, good.size() * 3 / 4);
  TPNGReader r = Load(cut);
  auto b = r.GetBitmap();
  ASSERT_NE(b, nullptr);
  LibpngImage ref = DecodeWithLibpng(good);
  // GetPixel packs red in the low byte.
  EXPECT_EQ(b->GetPixel(0, 0), uint32_t(ref.rgba[0] | ref.rgba[1] << 8 | ref.rgba[2] << 16));
  // The bottom-right pixel lies past the cut.
  EXPECT_EQ(b->GetPixel(29, 29), 0xFFFFFFu);
}

// The picture's rows must be in proportion to its data: deflate gives at
// most about 1032 bytes of one, and data that cannot fill a sixteenth of the
// picture is refused (the fuzzer's 72 bytes: 5136 x 15632 pixels of RGBA,
// 321 MB of rows, from 57 bytes of a 229-byte IDAT). A complete white
// picture, and the same cut in half, still load.
TEST(PNGReader, ImageDataFarShortOfThePictureIsRefused) {
  // 1024 rows of a zero filter byte and 3072 white bytes, which deflate shrinks a great deal.
  std::string rows(size_t(1024) * (1 + 1024 * 3), '\xFF');
  for (size_t y = 0; y < 1024; ++y) rows[y * (1 + 1024 * 3)] = 0;  // filter: none
  const std::string data = CompressString(rows);
  ASSERT_FALSE(data.empty());
  const std::string flat = kSig + Ihdr(1024, 1024, 8, 2) + Chunk("IDAT", data) + Chunk("IEND", "");
  // Used to place the cut half-way through the IDAT data.
  const std::string header = kSig + Ihdr(1024, 1024, 8, 2);
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool Loads;
  };
  const TCase cases[] = {
      {"complete", flat, true},
      {"cut in half", flat.substr(0, header.size() + 8 + data.size() / 2), true},
      {"80 million pixels from 57 bytes",
       kSig + Ihdr(5136, 15632, 8, 6) + Be32(229) + "IDAT" + std::string(57, '\x01'), false},
      {"a size its data never had",
       kSig + Ihdr(6000, 6000, 8, 0) + Chunk("IDAT", CompressString(std::string(2, '\0'))) + Chunk("IEND", ""),
       false},
  };
  for (const TCase& c : cases) {
    TPNGReader r = Load(c.Bytes);
    const auto bitmap = r.GetBitmap();
    // Only whether a bitmap comes back is checked.
    EXPECT_EQ(bitmap != nullptr, c.Loads) << c.Name;
  }
}

// ---- writer ---------------------------------------------------------------

TEST(PNGWriter, LoadsInLibpngWithPixelsResolutionAndTransparency) {
  TBitmap b(31, 7, TPixelFormat::pf24bit);
  // Red is x * 8, green y * 30 and blue 0x55.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 31; ++x) b.SetPixel(x, y, uint32_t(x * 8) | uint32_t(y * 30) << 8 | 0x550000);
  TPNGWriter w(b);
  // 300 dpi is 11812 pixels per metre.
  w.SetDPI(300);
  // With red in the low byte, this key is red 0x11, green 0x22, blue 0x33.
  w.SetTransparentColor(0x00332211);
  TMemoryStream ms;
  ASSERT_TRUE(w.SaveToStream(ms));
  LibpngImage ref = DecodeWithLibpng(ms.Bytes());
  ASSERT_TRUE(ref.ok);
  EXPECT_TRUE(ref.hasPhys);
  EXPECT_EQ(ref.physX, 11812u);
  EXPECT_EQ(ref.physY, 11812u);
  EXPECT_EQ(ref.physUnit, PNG_RESOLUTION_METER);
  ASSERT_TRUE(ref.hasTrns);
  EXPECT_EQ(ref.trnsColor.red, 0x11);
  EXPECT_EQ(ref.trnsColor.green, 0x22);
  EXPECT_EQ(ref.trnsColor.blue, 0x33);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 31; ++x) {
      const uint8_t* p = &ref.rgba[(size_t(y) * 31 + x) * 4];
      ASSERT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), b.GetPixel(x, y)) << x << "," << y;
    }
}

TEST(PNGWriter, RowsGivenInBandsMakeTheFileOfTheWholeBitmap) {
  TBitmap whole(37, 23, TPixelFormat::pf32bit);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) whole.SetPixel(x, y, uint32_t(x * 7) | uint32_t(y * 11) << 8 | uint32_t(x ^ y) << 16);
  TPNGWriter fromWhole(whole);
  fromWhole.SetDPI(150);
  fromWhole.SetTransparentColor(0x00FFFFFF);
  TMemoryStream expected;
  ASSERT_TRUE(fromWhole.SaveToStream(expected));
  // Band heights of 1, 5, 22 and 23; with 5 the last band has 3 rows.
  for (const int rows : {1, 5, 22, 23}) {
    TPNGWriter banded(37, 23);
    banded.SetDPI(150);
    banded.SetTransparentColor(0x00FFFFFF);
    for (int top = 0; top < 23; top += rows) {
      const int n = std::min(rows, 23 - top);
      TBitmap band(37, n, TPixelFormat::pf32bit);
      // Whole rows are copied, Stride bytes each.
      for (int y = 0; y < n; ++y) std::memcpy(band.ScanLine(y), whole.ScanLine(top + y), whole.Stride());
      ASSERT_TRUE(banded.AddRows(band, n)) << rows;
    }
    TMemoryStream out;
    ASSERT_TRUE(banded.SaveToStream(out)) << rows;
    // Banded output must be byte for byte the file of the whole bitmap.
    EXPECT_TRUE(out.Bytes() == expected.Bytes()) << rows;
  }
  // Rows short of the page write nothing; rows past it, or of another
  // width or depth, are refused.
  TPNGWriter shortOf(37, 23);
  // Adding 22 of the 23 rows succeeds, but saving fails and writes nothing.
  ASSERT_TRUE(shortOf.AddRows(whole, 22));
  TMemoryStream none;
  EXPECT_FALSE(shortOf.SaveToStream(none));
  EXPECT_EQ(none.Size(), 0);
  // Two more rows would pass row 23, so they are refused.
  EXPECT_FALSE(shortOf.AddRows(whole, 2));
  TPNGWriter other(36, 23);
  EXPECT_FALSE(other.AddRows(whole, 1));
  TBitmap narrow(37, 1, TPixelFormat::pf24bit);
  // A pf24bit band is refused here where pf32bit bands were taken.
  EXPECT_FALSE(TPNGWriter(37, 23).AddRows(narrow, 1));
}

TEST(PNGWriter, DefaultFileHasExactlyTheBasicChunks) {
  TBitmap b(2, 2);
  TMemoryStream ms;
  ASSERT_TRUE(TPNGWriter(b).SaveToStream(ms));
  const std::string& s = ms.Bytes();
  ASSERT_EQ(s.substr(0, 8), kSig);
  std::vector<std::string> types;
  size_t at = 8;
  // Walks the chunks: 12 bytes of length, type and trailer around each chunk's data.
  while (at + 12 <= s.size()) {
    uint32_t len = uint8_t(s[at]) << 24 | uint8_t(s[at + 1]) << 16 | uint8_t(s[at + 2]) << 8 | uint8_t(s[at + 3]);
    types.push_back(s.substr(at + 4, 4));
    if (types.back() == "pHYs") {
      // Without SetDPI the writer stores 3780 pixels per metre, unit metre (96 dpi).
      EXPECT_EQ(s.substr(at + 8, 9), Be32(3780) + Be32(3780) + '\x01');
    }
    at += 12 + len;
  }
  // The walk must end exactly at the end of the file.
  EXPECT_EQ(at, s.size());
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
}

TEST(PNGWriter, MaskBecomesAlphaScaledOntoTheImage) {
  // 200 x 100 image, 100 x 50 mask: column 199 takes mask column 99, row 99 mask row 49.
  TBitmap img(200, 100);
  TBitmap mask(100, 50);
  // The mask value goes in the third byte of each colour value.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) mask.SetPixel(x, y, uint32_t((x + y) & 0xFF) << 16);
  TPNGWriter w(img);
  // Scaling picks mask column x * 99 / 199 and row y * 49 / 99, truncated.
  w.SetMask(&mask, false);
  TMemoryStream ms;
  ASSERT_TRUE(w.SaveToStream(ms));
  LibpngImage ref = DecodeWithLibpng(ms.Bytes());
  ASSERT_TRUE(ref.ok);
  auto alphaAt = [&](int x, int y) { return ref.rgba[(size_t(y) * 200 + x) * 4 + 3]; };
  EXPECT_EQ(alphaAt(199, 99), (99 + 49) & 0xFF);
  EXPECT_EQ(alphaAt(0, 0), 0);
  // Column 100 maps to mask column 49 and row 50 to mask row 24.
  EXPECT_EQ(alphaAt(100, 50), (100 * 99 / 199 + 50 * 49 / 99) & 0xFF);

  TBitmap one(1, 1);
  TBitmap big(10, 10);
  big.SetPixel(0, 0, 0x7F0000);
  TPNGWriter w1(one);
  // A mask larger than the image is scaled down; with the second argument true the value is
  // complemented, so 0x7F gives 0x80.
  w1.SetMask(&big, true);
  TMemoryStream m1;
  ASSERT_TRUE(w1.SaveToStream(m1));
  EXPECT_EQ(DecodeWithLibpng(m1.Bytes()).rgba[3], 0x80);  // first mask byte, complemented

  // Our reader gives the same alpha back.
  TPNGReader r = Load(ms.Bytes());
  // Our reader returns a 32-bit bitmap with the mask as alpha.
  auto back = r.GetBitmap();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(back->GetAlpha(199, 99), (99 + 49) & 0xFF);
}

TEST(PNGWriter, OtherFormatsAreConvertedToAnOwnedCopy) {
  TBitmap b(3, 2, TPixelFormat::pf32bit);
  b.SetPixel(2, 1, 0x123456);
  TMemoryStream ms;
  {
    // The writer works on its own converted copy of the 32-bit bitmap.
    TPNGWriter w(b);
    ASSERT_TRUE(w.SaveToStream(ms));
  }
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);  // the caller's bitmap is untouched
  TPNGReader r = Load(ms.Bytes());
  auto back = r.GetBitmap();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPixel(2, 1), 0x123456u);

  TBitmap empty;
  TMemoryStream none;
  // An empty bitmap fails to save and writes no bytes.
  EXPECT_FALSE(TPNGWriter(empty).SaveToStream(none));
  EXPECT_EQ(none.Size(), 0);
}

TEST(PNGWriter, ThirtyTwoBitRowsWriteTheFileOfTwentyFour) {
  // Whole groups of four pixels and the pixels after them; alpha is not written.
  for (const int width : {1, 4, 6, 9}) {
    // Widths 1, 4, 6 and 9 cover whole groups of four pixels and the pixels left after them.
    TBitmap wide(width, 2, TPixelFormat::pf32bit), narrow(width, 2, TPixelFormat::pf24bit);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t c = uint32_t(x * 25 + 7) | uint32_t(y * 90 + 3) << 8 | uint32_t(x * 11 + y) << 16;
        wide.SetPixel(x, y, c);
        narrow.SetPixel(x, y, c);
        // Distinct alpha bytes show that alpha is dropped from the written file.
        wide.ScanLine(y)[x * 4 + 3] = uint8_t(x + 1);
      }
    TMemoryStream a, b;
    ASSERT_TRUE(TPNGWriter(wide).SaveToStream(a));
    ASSERT_TRUE(TPNGWriter(narrow).SaveToStream(b));
    EXPECT_EQ(a.Bytes(), b.Bytes()) << width;
  }
}

TEST(PNGWriter, ProfileRoundTrips) {
  TBitmap b(1, 1);
  TPNGWriter w(b);
  ASSERT_TRUE(w.SetColorProfile(std::string(500, 'p')));
  TMemoryStream ms;
  ASSERT_TRUE(w.SaveToStream(ms));
  TPNGReader r = Load(ms.Bytes());
  // ICCData holds the profile compressed; DecompressString restores the 500 bytes.
  EXPECT_EQ(DecompressString(r.ICCData), std::string(500, 'p'));
}

}  // namespace
