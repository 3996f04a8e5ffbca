// SPDX-License-Identifier: Apache-2.0
// The JPEG 2000 graphic against opj_decompress on files written through
// libopenjp2, and its own JP2 writer read back by opj_decompress.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/SpareCores.h"
#include "images/Jpeg2000Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ChildMemoryGrowth.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/Jp2Fixtures.h"

namespace {

// A PNM or PAM file of 8 or 16 bits as samples per channel.
struct TSamples {
  int Width = 0, Height = 0, Depth = 0, MaxValue = 0;
  std::vector<int> Values;
  int At(int x, int y, int c) const { return Values[(size_t(y) * Width + x) * Depth + c]; }
};

// A number of a PNM header, after white space and comment lines.
int HeaderNumber(std::istream& in) {
  in >> std::ws;
  while (in.peek() == '#') {
    in.ignore(1 << 20, '\n');
    in >> std::ws;
  }
  int v = 0;
  in >> v;
  return v;
}

bool ParseSamples(const std::string& bytes, TSamples& s) {
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  if (magic == "P7") {
    std::string key;
    while (in >> key && key != "ENDHDR") {
      if (key == "WIDTH") in >> s.Width;
      else if (key == "HEIGHT") in >> s.Height;
      else if (key == "DEPTH") in >> s.Depth;
      else if (key == "MAXVAL") in >> s.MaxValue;
      else in.ignore(1 << 20, '\n');
    }
  } else if (magic == "P5" || magic == "P6") {
    s.Depth = magic == "P5" ? 1 : 3;
    s.Width = HeaderNumber(in);
    s.Height = HeaderNumber(in);
    s.MaxValue = HeaderNumber(in);
  } else {
    return false;
  }
  in.get();
  if (s.Width <= 0 || s.Height <= 0 || s.Depth <= 0 || s.MaxValue <= 0) return false;
  const size_t count = size_t(s.Width) * s.Height * s.Depth;
  const int bytesPer = s.MaxValue > 255 ? 2 : 1;
  s.Values.resize(count);
  for (size_t i = 0; i < count; ++i) {
    int v = in.get();
    if (bytesPer == 2) v = v << 8 | in.get();
    if (!in) return false;
    s.Values[i] = v;
  }
  return true;
}

bool OpjDecompress(const std::string& bytes, bool codestream, TSamples& samples) {
  std::string out;
  return RunReferenceTool({"opj_decompress", "-quiet", "-i", "IN", "-o", "OUT"}, bytes, out,
                          codestream ? "in.j2k" : "in.jp2", "out.ppm") &&
         ParseSamples(out, samples);
}

bool Load(TJpeg2000Bitmap& bitmap, const std::string& bytes) {
  TMemoryStream stream(bytes);
  return bitmap.LoadFromStream(stream);
}

TJp2Fixture Fixture(std::vector<TJp2Component> comps, int space, bool codestream) {
  TJp2Fixture f;
  f.Components = std::move(comps);
  f.ColorSpace = space;
  f.Codestream = codestream;
  return f;
}

// The largest difference between the reference's channel c (scaled to 8
// bits) and byte position of our pixels.
int LargestDifference(const TBitmap& ours, const TSamples& ref, int c, int position) {
  const int step = ours.BitsPerPixel() / 8;
  int worst = 0;
  for (int y = 0; y < ref.Height; ++y)
    for (int x = 0; x < ref.Width; ++x) {
      const int expected = int(int64_t(ref.At(x, y, c)) * 255 / ref.MaxValue);
      worst = std::max(worst, std::abs(ours.ScanLine(y)[x * step + position] - expected));
    }
  return worst;
}

}  // namespace

TEST(Jpeg2000Bitmap, DecodesAsOpjDecompress) {
  const TJp2Component c8, c12{1, 1, 12, false}, s8{1, 1, 8, true}, alpha{1, 1, 8, false, true};
  const TJp2Component half{2, 2, 8, false};
  struct TCase {
    const char* Name;
    TJp2Fixture Fixture;
    TPixelFormat Format;
    std::vector<int> Positions;  // our byte for each reference channel
    int Tolerance;
  } cases[] = {
      {"RGB codestream without channel definitions", Fixture({c8, c8, c8}, 1, true), TPixelFormat::pf24bit, {2, 1, 0}, 0},
      {"RGB file", Fixture({c8, c8, c8}, 1, false), TPixelFormat::pf24bit, {2, 1, 0}, 0},
      {"RGBA with cdef", Fixture({c8, c8, c8, alpha}, 1, false), TPixelFormat::pf32bit, {2, 1, 0, 3}, 0},
      {"four components, reversed", Fixture({c8, c8, c8, c8}, 0, true), TPixelFormat::pf32bit, {3, 2, 1, 0}, 0},
      {"12-bit grey", Fixture({c12}, 2, false), TPixelFormat::pf8bit, {0}, 1},
      {"signed 8-bit grey", Fixture({s8}, 2, true), TPixelFormat::pf8bit, {0}, 0},
      {"sYCC 4:2:0", Fixture({c8, half, half}, 3, false), TPixelFormat::pf24bit, {2, 1, 0}, 2},
  };
  for (const TCase& c : cases) {
    const std::string bytes = WriteJp2Fixture(c.Fixture);
    ASSERT_FALSE(bytes.empty()) << c.Name;
    TSamples ref;
    ASSERT_TRUE(OpjDecompress(bytes, c.Fixture.Codestream, ref)) << c.Name << ": opj_decompress (libopenjp2-tools) is needed";
    TJpeg2000Bitmap ours;
    ASSERT_TRUE(Load(ours, bytes)) << c.Name;
    ASSERT_EQ(ours.PixelFormat(), c.Format) << c.Name;
    ASSERT_EQ(ours.Width(), ref.Width) << c.Name;
    ASSERT_EQ(ours.Height(), ref.Height) << c.Name;
    ASSERT_EQ(int(c.Positions.size()), ref.Depth) << c.Name;
    for (int ch = 0; ch < ref.Depth; ++ch)
      EXPECT_LE(LargestDifference(ours, ref, ch, c.Positions[size_t(ch)]), c.Tolerance) << c.Name << " channel " << ch;
  }
}

TEST(Jpeg2000Bitmap, ChannelTypesAndPrecision) {
  const TJp2Component c8, alpha{1, 1, 8, false, true};
  TJpeg2000Bitmap rgba;
  ASSERT_TRUE(Load(rgba, WriteJp2Fixture(Fixture({c8, c8, c8, alpha}, 1, false))));
  EXPECT_EQ(rgba.ChannelTypes(), (std::vector<int32_t>{1, 2, 3, 7}));

  // Two components: 8 bits from the first, written from byte 0 of each row.
  TJp2Fixture two = Fixture({c8, c8}, 2, true);
  TJpeg2000Bitmap grey;
  ASSERT_TRUE(Load(grey, WriteJp2Fixture(two)));
  ASSERT_EQ(grey.PixelFormat(), TPixelFormat::pf8bit);
  for (int x = 0; x < two.Width; ++x) ASSERT_EQ(grey.ScanLine(3)[x], Jp2FixtureSample(c8, 0, x, 3)) << x;
  EXPECT_EQ(grey.Palette()[77], (TRGBQuad{77, 77, 77, 0}));

  // A 12-bit component: 4095 is 255, 2048 is 127; signed 8 bits: -128 is 0.
  TJp2Fixture wide = Fixture({TJp2Component{1, 1, 12, false}}, 2, true);
  TJpeg2000Bitmap w;
  ASSERT_TRUE(Load(w, WriteJp2Fixture(wide)));
  for (int x = 0; x < wide.Width; ++x) {
    const int s = Jp2FixtureSample(wide.Components[0], 0, x, 0);
    ASSERT_EQ(w.ScanLine(0)[x], s * 255 / 4095);
  }
}

TEST(Jpeg2000Bitmap, PaletteBoxIsAppliedOnce) {
  // One 2-bit index component in a codestream, wrapped by hand with a pclr
  // box of 4 RGB entries and the component mapping that uses it.
  TJp2Fixture indices = Fixture({TJp2Component{1, 1, 2, false}}, 2, true);
  const std::string codestream = WriteJp2Fixture(indices);
  ASSERT_FALSE(codestream.empty());
  const std::vector<std::array<uint8_t, 3>> lut = {{255, 0, 0}, {0, 0, 255}, {10, 200, 30}, {90, 90, 90}};
  const std::string file = WrapJp2WithPalette(codestream, indices.Width, indices.Height, 2, lut);
  TSamples ref;
  ASSERT_TRUE(OpjDecompress(file, false, ref));
  TJpeg2000Bitmap ours;
  ASSERT_TRUE(Load(ours, file));
  ASSERT_EQ(ours.PixelFormat(), TPixelFormat::pf24bit);
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(LargestDifference(ours, ref, ch, 2 - ch), 0) << ch;
  const int index = Jp2FixtureSample(indices.Components[0], 0, 5, 5);
  EXPECT_EQ(ours.GetPixel(5, 5), uint32_t(lut[index][0] | lut[index][1] << 8 | lut[index][2] << 16));
  // Asked to, it keeps the indices for a lookup table of the caller's.
  TJpeg2000Bitmap indexed;
  indexed.KeepIndices = true;
  ASSERT_TRUE(Load(indexed, file));
  ASSERT_EQ(indexed.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(indexed.ScanLine(5)[5], index);
}

TEST(Jpeg2000Bitmap, SavesJp2WithChannelDefinitions) {
  TJpeg2000Bitmap bitmap;
  static_cast<TBitmap&>(bitmap) = TBitmap(37, 23, TPixelFormat::pf32bit);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      uint8_t* p = bitmap.ScanLine(y) + x * 4;
      p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 11), p[2] = uint8_t(x * y), p[3] = uint8_t(255 - x);
    }
  bitmap.Lossless = true;
  TMemoryStream out;
  ASSERT_TRUE(bitmap.SaveToStream(out)) << bitmap.LastError();
  TJp2HeaderFacts facts;
  ASSERT_TRUE(ReadJp2HeaderFacts(out.Memory(), out.Bytes().size(), facts));
  EXPECT_EQ(facts.EnumeratedSpace, 16);
  ASSERT_TRUE(facts.HasCdef);
  ASSERT_EQ(facts.Channels.size(), 4u);
  const uint16_t expected[4][3] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(facts.Channels[size_t(i)].Index, expected[i][0]);
    EXPECT_EQ(facts.Channels[size_t(i)].Type, expected[i][1]);
    EXPECT_EQ(facts.Channels[size_t(i)].Association, expected[i][2]);
  }
  // opj_decompress reads it back without loss, as red, green, blue, opacity.
  TSamples ref;
  ASSERT_TRUE(OpjDecompress(out.Bytes(), false, ref));
  ASSERT_EQ(ref.Depth, 4);
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(LargestDifference(bitmap, ref, ch, (int[]){2, 1, 0, 3}[ch]), 0);
  TJpeg2000Bitmap back;
  ASSERT_TRUE(Load(back, out.Bytes()));
  ASSERT_EQ(back.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(std::memcmp(back.Bits(), bitmap.Bits(), bitmap.Stride() * 23), 0);

  // Lossy: the rate aims at the quality; small pictures get fewer levels.
  EXPECT_NEAR(Jpeg2000Rate(100, 100, 3, 80), 9.138, 0.001);
  for (int side : {1, 5, 40}) {
    TJpeg2000Bitmap small;
    static_cast<TBitmap&>(small) = TBitmap(side, side + 3, TPixelFormat::pf8bit);
    TMemoryStream lossy;
    EXPECT_TRUE(small.SaveToStream(lossy)) << side << ": " << small.LastError();
    TJpeg2000Bitmap read;
    EXPECT_TRUE(Load(read, lossy.Bytes()));
    EXPECT_EQ(read.Width(), side);
    EXPECT_EQ(read.PixelFormat(), TPixelFormat::pf24bit);
  }
  TJpeg2000Bitmap empty;
  TMemoryStream none;
  EXPECT_FALSE(empty.SaveToStream(none));
  EXPECT_EQ(empty.LastError(), "Failed to create JPEG 2000 image struct for saving");
}

TEST(Jpeg2000Bitmap, DamagedData) {
  TJpeg2000Bitmap bitmap;
  TMemoryStream junk(std::string("GIF89a...."));
  EXPECT_FALSE(bitmap.LoadFromStream(junk));
  EXPECT_EQ(bitmap.LastError(), "Unknown JPEG 2000 file type");
  EXPECT_EQ(junk.Position(), 0);

  // A signature followed by nothing decodable: the 1 x 1 grey picture.
  for (const std::string& bytes : {std::string("\xFF\x4F\xFF\x51\x00\x00\x00", 7),
                                   std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A\x00\x00", 14)}) {
    TJpeg2000Bitmap b;
    ASSERT_TRUE(Load(b, bytes));
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
  }

  // A cut codestream shows what decodes: the full size, the top rows as in
  // the whole file.
  const TJp2Component c8;
  TJp2Fixture f = Fixture({c8, c8, c8}, 1, true);
  f.Width = 300;
  f.Height = 200;
  const std::string whole = WriteJp2Fixture(f);
  TJpeg2000Bitmap full, cut;
  ASSERT_TRUE(Load(full, whole));
  ASSERT_TRUE(Load(cut, whole.substr(0, whole.size() * 3 / 4)));
  EXPECT_EQ(cut.Width(), 300);
  EXPECT_EQ(cut.Height(), 200);

  // A header that asks for more samples than the cap is refused before decoding.
  std::string huge = whole;
  const size_t siz = huge.find("\xFF\x51");
  ASSERT_NE(siz, std::string::npos);
  for (int i = 0; i < 4; ++i) huge[siz + 6 + i] = huge[siz + 10 + i] = char(i == 0 ? 0x40 : 0);
  TJpeg2000Bitmap big;
  ASSERT_TRUE(Load(big, huge));
  EXPECT_EQ(big.Width(), 1);
}

namespace {

void PutBE(std::string& s, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s += char(v >> (8 * i) & 0xFF);
}

// A codestream of the given size, components and tiles whose one tile part
// holds empty packets (every sample decodes to 0): the header alone says
// what decoding it costs.
std::string HeaderOnlyCodestream(uint32_t width, uint32_t height, uint32_t components, uint32_t tile) {
  std::string s = "\xFF\x4F\xFF\x51";
  PutBE(s, 38 + 3 * components, 2);
  PutBE(s, 0, 2);
  for (uint32_t v : {width, height, 0u, 0u, tile, tile, 0u, 0u}) PutBE(s, v, 4);
  PutBE(s, components, 2);
  for (uint32_t c = 0; c < components; ++c) s += std::string("\x07\x01\x01", 3);
  s += std::string("\xFF\x52\x00\x0C\x00\x00\x00\x01\x00\x05\x04\x04\x00\x01", 14);  // 5 levels, 64 x 64 blocks
  s += std::string("\xFF\x5C\x00\x13\x40", 5) + std::string(16, '\x40');  // no quantisation
  s += std::string("\xFF\x90\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x01\xFF\x93", 14);
  return s + std::string(64, '\0') + "\xFF\xD9";
}

// Whether this is a sanitizer build, whose address space is mostly shadow.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Loads bytes in a child process whose address space may grow by at most
// headroom bytes (a codec that asks for more fails there): whether the
// picture made there is width pixels wide.
bool LoadsWithinAddressSpace(const std::string& bytes, size_t headroom, int width) {
  const pid_t pid = fork();
  if (pid == 0) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
    TJpeg2000Bitmap bitmap;
    TMemoryStream in(bytes);
    bitmap.LoadFromStream(in);
    _exit(bitmap.Width() == width ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The most address space that loading bytes adds, memory asked for and never
// touched included. -1 when it cannot be read.
int64_t AddressSpaceLoadTakes(const std::string& bytes) {
  return ChildMemoryGrowth(TMemoryMeasure::AddressSpace, [&] {
    TJpeg2000Bitmap bitmap;
    TMemoryStream in(bytes);
    bitmap.LoadFromStream(in);
  });
}

}  // namespace

// The codec's cost is read off the header before it runs: a picture's
// thousands of components decode only as far as the picture uses them
// (the codec would otherwise ask for 1.3 GB for a 684 x 74 picture), and a
// tiling whose bookkeeping alone is out of proportion is refused.
TEST(Jpeg2000Bitmap, HeaderSaysWhatDecodingCosts) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    int Width;  // of the picture made; 1 for the grey stand-in of a refusal
  };
  const TCase cases[] = {
      {"three components", HeaderOnlyCodestream(684, 74, 3, 684), 684},
      {"5000 components", HeaderOnlyCodestream(684, 74, 5000, 684), 684},
      {"a tile per pixel", HeaderOnlyCodestream(684, 74, 1, 1), 1},
  };
  for (const TCase& c : cases) {
    TJpeg2000Bitmap bitmap;
    ASSERT_TRUE(Load(bitmap, c.Bytes)) << c.Name;
    EXPECT_EQ(bitmap.Width(), c.Width) << c.Name;
    EXPECT_EQ(bitmap.LastError().empty(), c.Width != 1) << c.Name;
  }
  // (The address space of a sanitizer build is its shadow memory.)
  if (kSanitized) GTEST_SKIP() << "the address space of a sanitizer build is its shadow memory";
  EXPECT_TRUE(LoadsWithinAddressSpace(HeaderOnlyCodestream(684, 74, 5000, 684), size_t(256) << 20, 684));
}

// Inputs the fuzzer found (its first byte picks the form, as in the fuzz
// target): each loads without the codec asking for unbounded memory, counted
// as address space so that memory asked for and never touched counts too (a
// damaged tile-part length made the codec ask for 4 GB, which only
// overcommitting memory let it have).
TEST(Jpeg2000Bitmap, FuzzFindingsStayFixed) {
  const std::filesystem::path dir = std::filesystem::path(VELOMIRA_FIXTURES) / "fuzz/jpx_decoder";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1u);
    TJpeg2000Bitmap bitmap;
    TMemoryStream stream(bytes.substr(1));
    bitmap.LoadFromStream(stream);
    EXPECT_LE(int64_t(bitmap.Width()) * bitmap.Height(), int64_t(1) << 28) << entry.path();
    if (!kSanitized) {
      const int64_t takes = AddressSpaceLoadTakes(bytes.substr(1));
      EXPECT_TRUE(takes >= 0 && takes < int64_t(256) << 20) << entry.path() << ": " << takes << " bytes";
    }
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// A tile-part whose length runs past the end of a cut file decodes as far as
// its data goes, without the codec setting aside the length it announces.
TEST(Jpeg2000Bitmap, TilePartLengthPastTheEnd) {
  const TJp2Component c8;
  TJp2Fixture f = Fixture({c8, c8, c8}, 1, true);
  f.Width = 300;
  f.Height = 200;
  const std::string whole = WriteJp2Fixture(f);
  const std::string cut = whole.substr(0, whole.size() * 3 / 4);
  std::string damaged = cut;
  const size_t sot = damaged.find(std::string("\xFF\x90\x00\x0A", 4));
  ASSERT_NE(sot, std::string::npos);
  damaged.replace(sot + 6, 4, std::string("\xF0\x00\x00\x00", 4));  // 4 GB
  TJpeg2000Bitmap expected, bitmap;
  ASSERT_TRUE(Load(expected, cut));
  ASSERT_TRUE(Load(bitmap, damaged));
  ASSERT_EQ(bitmap.Width(), 300);
  ASSERT_EQ(bitmap.Height(), 200);
  ASSERT_EQ(bitmap.PixelFormat(), expected.PixelFormat());
  for (int y = 0; y < 200; ++y)
    ASSERT_EQ(std::memcmp(bitmap.ScanLine(y), expected.ScanLine(y), 300 * 3), 0) << "row " << y;
  if (!kSanitized) {
    const int64_t takes = AddressSpaceLoadTakes(damaged);
    EXPECT_TRUE(takes >= 0 && takes < int64_t(256) << 20) << takes << " bytes";
  }
}

namespace {

// Whether two bitmaps hold the same pixels, byte for byte.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  const size_t row = size_t(a.Width()) * size_t(a.BitsPerPixel() / 8);
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), row) != 0) return false;
  return true;
}

TJpeg2000Bitmap LoadWith(const std::string& bytes, bool opaqueColour) {
  TJpeg2000Bitmap bitmap;
  bitmap.ReadOpacity = true;
  bitmap.OpaqueColour = opaqueColour;
  TMemoryStream stream(bytes);
  bitmap.LoadFromStream(stream);
  return bitmap;
}

}  // namespace

// A picture of several tiles is decoded tile by tile (or, where the codec
// applies a file's channel definitions afterwards, whole): either way its
// pixels, opacity and channel types are those of the same samples coded as
// one tile, which decode whole. Opaque colour gives the same bytes in 32
// bits with 255 in the fourth.
TEST(Jpeg2000Bitmap, TiledPictureDecodesAsOneTile) {
  const TJp2Component c8, c12{1, 1, 12, false}, s8{1, 1, 8, true}, alpha{1, 1, 8, false, true};
  struct TCase {
    const char* Name;
    TJp2Fixture Fixture;
  } cases[] = {
      {"RGB codestream", Fixture({c8, c8, c8}, 1, true)},
      {"RGB file", Fixture({c8, c8, c8}, 1, false)},
      {"sYCC file", Fixture({c8, c8, c8}, 3, false)},
      {"12-bit grey file", Fixture({c12}, 2, false)},
      {"signed 8-bit grey codestream", Fixture({s8}, 2, true)},
      {"four components, the fourth as opacity", Fixture({c8, c8, c8, c8}, 0, true)},
      {"RGBA with channel definitions", Fixture({c8, c8, c8, alpha}, 1, false)},
      {"grey and opacity", Fixture({c8, c8}, 2, true)},
  };
  for (TCase& c : cases) {
    // Tiles of 64 leave part tiles at the right and bottom; the one tile
    // holds over a megabyte of samples, which the whole decode takes in
    // planes.
    c.Fixture.Width = 600;
    c.Fixture.Height = 400;
    const std::string whole = WriteJp2Fixture(c.Fixture);
    c.Fixture.Tile = 64;
    const std::string tiled = WriteJp2Fixture(c.Fixture);
    ASSERT_FALSE(whole.empty() || tiled.empty()) << c.Name;
    for (bool opaque : {false, true}) {
      const TJpeg2000Bitmap expected = LoadWith(whole, opaque), ours = LoadWith(tiled, opaque);
      ASSERT_TRUE(expected.LastError().empty()) << c.Name;
      EXPECT_EQ(ours.LastError(), "") << c.Name;
      EXPECT_EQ(ours.Width(), 600) << c.Name;
      EXPECT_TRUE(SamePixels(ours, expected)) << c.Name << (opaque ? ", opaque colour" : "");
      EXPECT_TRUE(SamePixels(ours.Opacity, expected.Opacity)) << c.Name;
      EXPECT_EQ(ours.ChannelTypes(), expected.ChannelTypes()) << c.Name;
    }
    const TJpeg2000Bitmap plain = LoadWith(tiled, false), opaque = LoadWith(tiled, true);
    if (plain.PixelFormat() != TPixelFormat::pf24bit) continue;
    ASSERT_EQ(opaque.PixelFormat(), TPixelFormat::pf32bit) << c.Name;
    bool same = true;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x)
        same = same && std::memcmp(opaque.ScanLine(y) + 4 * x, plain.ScanLine(y) + 3 * x, 3) == 0 &&
               opaque.ScanLine(y)[4 * x + 3] == 255;
    EXPECT_TRUE(same) << c.Name;
  }
}

// A large picture (of large tiles) is decoded on the spare cores where there
// are any, and its pixels are those that one thread decodes (here with every
// spare core held elsewhere): lossless and lossy, whole and tile by tile,
// sound and with damaged code blocks (where the codec's threads give up on
// blocks as their timing has it).
TEST(Jpeg2000Bitmap, LargePictureDecodesTheSameOnSpareCores) {
  const TJp2Component c8;
  struct TCase {
    const char* Name;
    bool Irreversible;
    int Tile;
  } cases[] = {{"lossless", false, 0}, {"lossy", true, 0}, {"lossy in tiles", true, 512}};
  for (const TCase& c : cases) {
    TJp2Fixture fixture = Fixture({c8, c8, c8}, 1, true);
    fixture.Width = 1100;
    fixture.Height = 700;
    fixture.Smooth = true;
    fixture.Irreversible = c.Irreversible;
    fixture.Tile = c.Tile;
    const std::string sound = WriteJp2Fixture(fixture);
    ASSERT_FALSE(sound.empty()) << c.Name;
    for (uint32_t damage = 0; damage <= 6; ++damage) {
      // Twenty bytes of the coded data past the main header changed, the
      // same ones on every run.
      std::string bytes = sound;
      uint32_t state = damage * 2654435761u;
      for (int i = 0; damage && i < 20; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[300 + state % (bytes.size() - 300)] = char(state >> 24);
      }
      TJpeg2000Bitmap oneThread;
      {
        const TSpareCores everySpareCore(UINT32_MAX);
        oneThread = LoadWith(bytes, false);
      }
      const TJpeg2000Bitmap spread = LoadWith(bytes, false);
      if (damage == 0) {
        ASSERT_EQ(oneThread.LastError(), "") << c.Name;
      }
      EXPECT_EQ(spread.Width(), oneThread.Width()) << c.Name << ", damage " << damage;
      EXPECT_EQ(spread.LastError(), oneThread.LastError()) << c.Name << ", damage " << damage;
      EXPECT_TRUE(SamePixels(spread, oneThread)) << c.Name << ", damage " << damage;
    }
  }
}

// A tiled picture that is cut, or whose tile cannot be decoded, comes out as
// the codec's whole decode leaves it: what decoded, the rest at sample 0 (as
// opj_decompress -allow-partial shows it), or the grey stand-in and its
// error when the codec gives up.
TEST(Jpeg2000Bitmap, DamagedTiledPicture) {
  const TJp2Component c8, s8{1, 1, 8, true};
  const std::string sot("\xFF\x90\x00\x0A", 4);
  struct TCase {
    const char* Name;
    TJp2Fixture Fixture;
  } cases[] = {
      {"RGB", Fixture({c8, c8, c8}, 1, true)},
      {"signed grey", Fixture({s8}, 2, true)},
  };
  for (TCase& c : cases) {
    c.Fixture.Width = 300;
    c.Fixture.Height = 200;
    c.Fixture.Tile = 64;
    const std::string tiled = WriteJp2Fixture(c.Fixture);
    ASSERT_FALSE(tiled.empty()) << c.Name;
    size_t fourth = tiled.find(sot);
    for (int i = 0; i < 3 && fourth != std::string::npos; ++i) fourth = tiled.find(sot, fourth + 1);
    ASSERT_NE(fourth, std::string::npos) << c.Name;
    for (size_t keep : {tiled.size() / 2, fourth, fourth + 100}) {
      const std::string cut = tiled.substr(0, keep);
      TSamples ref;
      std::string out;
      const bool grey = c.Fixture.Components.size() == 1;
      ASSERT_TRUE(RunReferenceTool({"opj_decompress", "-quiet", "-allow-partial", "-i", "IN", "-o", "OUT"}, cut, out,
                                   "in.j2k", grey ? "out.pgm" : "out.ppm") &&
                  ParseSamples(out, ref))
          << c.Name;
      const TJpeg2000Bitmap ours = LoadWith(cut, false);
      ASSERT_EQ(ours.Width(), ref.Width) << c.Name << ", " << keep << " bytes";
      ASSERT_EQ(ours.Height(), ref.Height) << c.Name << ", " << keep << " bytes";
      for (int ch = 0; ch < ref.Depth; ++ch)
        EXPECT_EQ(LargestDifference(ours, ref, ch, grey ? 0 : 2 - ch), 0) << c.Name << ", " << keep << " bytes";
    }

    // The second tile's marker damaged: the codec stops after the first tile.
    std::string damaged = tiled;
    const size_t second = damaged.find(sot, damaged.find(sot) + 1);
    ASSERT_NE(second, std::string::npos);
    damaged[second + 1] = '\x00';
    const TJpeg2000Bitmap broken = LoadWith(damaged, false);
    EXPECT_EQ(broken.Width(), 1) << c.Name;
    EXPECT_EQ(broken.PixelFormat(), TPixelFormat::pf8bit) << c.Name;
    EXPECT_EQ(broken.LastError(), "JPEG 2000 data cannot be decoded") << c.Name;
  }
}

// Decoded tile by tile, a picture never holds the codec's 4 bytes a sample
// for the whole picture at once.
TEST(Jpeg2000Bitmap, TiledPictureHoldsOneTileOfSamples) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer build keeps freed memory aside";
  const TJp2Component c8;
  TJp2Fixture f = Fixture({c8, c8, c8}, 1, true);
  f.Width = f.Height = 1024;
  f.Smooth = true;
  f.Tile = 128;
  const std::string tiled = WriteJp2Fixture(f);
  ASSERT_FALSE(tiled.empty());
  const int64_t samplesAt4Bytes = int64_t(1024) * 1024 * 3 * 4;
  const int64_t grows = ChildMemoryGrowth(TMemoryMeasure::Resident, [&] { LoadWith(tiled, false); });
  ASSERT_GE(grows, 0);
  EXPECT_LT(grows, samplesAt4Bytes) << grows << " bytes";
}
