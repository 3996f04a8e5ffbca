// SPDX-License-Identifier: Apache-2.0
// The fax decoder against libtiff: strips that tiffcp writes in every
// coding are decoded by both, row for row; then the fax stage of the image
// decoder (BlackIs1, Decode, widths), hand-made Group 4 rows, damage and caps,
// and pages of hand-made and damaged data next to the peers.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "images/CcittFax.h"
#include "images/ImageDecoder.h"
#include "platform/Bitmap.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/images/ImageTestPdf.h"

namespace {

namespace fs = std::filesystem;

struct TStrip {
  std::vector<uint8_t> Data;    // the raw strip
  std::vector<uint8_t> Rows;    // libtiff's decoded rows, 1 = black
  int32_t Width = 0, Height = 0;
};

// A page of shapes: bars, diagonals, a checkerboard, noise, empty and full rows.
std::vector<uint8_t> TestPage(int32_t w, int32_t h) {
  const size_t rb = size_t(w + 7) / 8;
  std::vector<uint8_t> rows(rb * size_t(h), 0);
  uint32_t seed = 12345;
  auto set = [&](int32_t x, int32_t y) { rows[size_t(y) * rb + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7)); };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int band = y % 12;
      bool black = false;
      if (band == 1) black = true;                                   // full row
      else if (band == 3) black = (x / 5) % 3 == 0;                  // bars
      else if (band == 5) black = ((x + y) % 9) < 2;                 // diagonals
      else if (band == 7) black = (((x >> 1) ^ y) & 1) != 0;         // checkerboard
      else if (band == 9) black = ((seed >> 16) & 7) == 0;           // noise
      else if (band == 10) black = x > w / 3 && x < w - w / 4;       // one long run
      else if (band == 11) black = x == 0 || x == w - 1;             // row ends
      if (black) set(x, y);
    }
  }
  return rows;
}

fs::path TempDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("velomira_ccitt_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// tiffcp compresses an uncompressed bilevel TIFF of the page into one strip;
// libtiff decodes it back for the reference.
TStrip MakeStrip(int32_t w, int32_t h, const std::string& compression, bool lsbFirst, int dpi = 200) {
  TStrip s;
  s.Width = w;
  s.Height = h;
  const std::vector<uint8_t> page = TestPage(w, h);
  const std::string tag = std::to_string(w) + "_" + std::to_string(h) + "_" + std::to_string(dpi);
  const fs::path src = TempDir() / ("src_" + tag + ".tif");
  {
    TIFF* t = TIFFOpen(src.c_str(), "w");
    if (!t) return s;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const size_t rb = size_t(w + 7) / 8;
    for (int32_t y = 0; y < h; ++y)
      TIFFWriteScanline(t, const_cast<uint8_t*>(page.data() + size_t(y) * rb), uint32_t(y), 0);
    TIFFClose(t);
  }
  std::string name = compression;
  for (char& c : name)
    if (c == ':') c = '_';
  const fs::path dst = TempDir() / ("fax_" + tag + "_" + name + (lsbFirst ? "_lsb" : "") + ".tif");
  const std::string cmd = "tiffcp -s -r " + std::to_string(h) + " -c " + compression +
                          (lsbFirst ? " -f lsb2msb " : " ") + src.string() + " " + dst.string();
  if (std::system(cmd.c_str()) != 0) return s;
  TIFF* t = TIFFOpen(dst.c_str(), "r");
  if (!t) return s;
  const tmsize_t raw = TIFFRawStripSize(t, 0);
  s.Data.resize(size_t(raw));
  TIFFReadRawStrip(t, 0, s.Data.data(), raw);
  const size_t rb = size_t(TIFFScanlineSize(t));
  s.Rows.resize(rb * size_t(h));
  for (int32_t y = 0; y < h; ++y) TIFFReadScanline(t, s.Rows.data() + size_t(y) * rb, uint32_t(y), 0);
  TIFFClose(t);
  return s;
}

bool Bit(const std::vector<uint8_t>& rows, int32_t w, int32_t x, int32_t y) {
  return (rows[size_t(y) * size_t((w + 7) / 8) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
}

// The first row where the two rasters differ (only the Width pixels count), or -1.
int32_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t w, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (Bit(a, w, x, y) != Bit(b, w, x, y)) return y;
  return -1;
}

TKestrelStringList Parms(std::initializer_list<std::string> items) {
  TKestrelStringList l;
  for (const std::string& s : items) l.Add(s);
  return l;
}

}  // namespace

TEST(CCITTDecoder, StripsDecodeToLibtiffsBits) {
  struct TCase {
    std::string Compression;
    int32_t K;
    bool ByteAlign;
    int Dpi;
  };
  const TCase cases[] = {
      {"g3:1d", 0, false, 200},      {"g3:2d", 4, false, 200},     {"g3:2d", 2, false, 100},
      {"g3:1d:fill", 0, true, 200},  {"g3:1d:fill", 0, false, 200}, {"g3:2d:fill", 4, true, 200},
      {"g4", -1, false, 200},
  };
  for (const TCase& c : cases) {
    for (int32_t w : {1, 7, 1728, 1729}) {
      for (bool lsb : {false, true}) {
        SCOPED_TRACE(c.Compression + " K=" + std::to_string(c.K) + " width " + std::to_string(w) +
                     (lsb ? " lsb2msb" : "") + (c.ByteAlign ? " aligned" : ""));
        const int32_t h = w > 100 ? 60 : 36;
        const TStrip s = MakeStrip(w, h, c.Compression, lsb, c.Dpi);
        ASSERT_FALSE(s.Data.empty());
        TCCITTFaxDecoder d(w, h, lsb ? 2 : 1, c.ByteAlign, false, 1);
        TCCITTByteArray out;
        EXPECT_TRUE(d.Decode(c.K, s.Data.data(), s.Data.size(), out)) << d.Error;
        EXPECT_EQ(d.RowsDecoded, h);
        EXPECT_EQ(FirstDifference(out, s.Rows, w, h), -1);
        EXPECT_EQ(FirstDifference(out, TestPage(w, h), w, h), -1);
      }
    }
  }
}

TEST(CCITTDecoder, HandMadeByteAlignedGroup4Rows) {
  // 16 columns: a white row is one V0 code (0x80 once aligned); the bar row
  // is H, white 4, black 8, then V0; the row after it passes over the bar.
  const TCCITTByteArray data = {0x80, 0x36, 0x2C, 0x18, 0x80};
  for (bool endOfBlock : {true, false}) {
    TCCITTFaxDecoder d(16, 4, 1, true, false, 1);
    d.EndOfBlock = endOfBlock;
    TCCITTByteArray out;
    EXPECT_TRUE(d.DecodeMMR(out, data)) << d.Error;
    EXPECT_EQ(out, (TCCITTByteArray{0, 0, 0x0F, 0xF0, 0, 0, 0, 0}));
  }
  // Group 3 one-dimensional rows without EOLs, each on a byte boundary:
  // white 16 (101010), then white 4, black 8, white 4.
  {
    TCCITTFaxDecoder g3(16, 3, 1, true, false, 1);
    TCCITTByteArray rows;
    EXPECT_TRUE(g3.DecodeMH(rows, {0xA8, 0xB1, 0x6C, 0xA8})) << g3.Error;
    EXPECT_EQ(rows, (TCCITTByteArray{0, 0, 0x0F, 0xF0, 0, 0}));
  }
  // Group 4 data that ends before Height rows keeps the rows it has.
  TCCITTFaxDecoder d(16, 8, 1, true, false, 1);
  TCCITTByteArray out;
  EXPECT_FALSE(d.DecodeMMR(out, data));
  EXPECT_EQ(d.RowsDecoded, 4);
  EXPECT_EQ(out.size(), 16u);
  EXPECT_EQ(out[2], 0x0F);
}

TEST(CCITTDecoder, DamageKeepsEarlierRowsAndEnds) {
  for (const char* compression : {"g4", "g3:1d", "g3:2d"}) {
    SCOPED_TRACE(compression);
    const int32_t w = 1728, h = 60;
    const int32_t k = std::string(compression) == "g4" ? -1 : std::string(compression) == "g3:2d" ? 4 : 0;
    const TStrip s = MakeStrip(w, h, compression, false);
    ASSERT_FALSE(s.Data.empty());
    for (size_t at : {s.Data.size() / 3, s.Data.size() / 2, s.Data.size() - 2}) {
      // Rows that a prefix up to the damage decodes whole.
      TCCITTFaxDecoder prefix(w, h, 1, false, false, 1);
      TCCITTByteArray prefixOut;
      prefix.Decode(k, s.Data.data(), at, prefixOut);
      std::vector<uint8_t> bad = s.Data;
      bad[at] ^= 0xFF;
      TCCITTFaxDecoder d(w, h, 1, false, false, 1);
      TCCITTByteArray out;
      d.Decode(k, bad.data(), bad.size(), out);
      ASSERT_EQ(out.size(), s.Rows.size());
      const int32_t kept = std::max(prefix.RowsDecoded - 1, 0);
      const int32_t diff = FirstDifference(out, s.Rows, w, h);
      EXPECT_TRUE(diff == -1 || diff >= kept) << "row " << diff << " of " << kept;
    }
  }
}

TEST(CCITTDecoder, SizeCapsBeforeAllocation) {
  const TCCITTByteArray data = {0x80};
  struct TCase {
    int32_t Columns, Rows;
  };
  for (const TCase c : {TCase{(1 << 20) + 1, 1}, TCase{0, 1}, TCase{1728, 0}, TCase{1 << 20, 1 << 20},
                        TCase{-5, 10}}) {
    TCCITTFaxDecoder d(c.Columns, c.Rows, 1, false, false, 1);
    TCCITTByteArray out;
    EXPECT_FALSE(d.DecodeMMR(out, data));
    EXPECT_TRUE(out.empty());
  }
}

TEST(CCITTStage, SamplesFollowBlackIs1DecodeAndWidth) {
  const int32_t columns = 7, h = 36;
  const TStrip s = MakeStrip(columns, h, "g4", false);
  ASSERT_FALSE(s.Data.empty());
  struct TCase {
    bool BlackIs1;
    std::string Decode;
    int32_t Width;  // rows are sized from Columns, Width pixels are shown
  };
  for (const TCase& c : {TCase{false, "", 7}, TCase{true, "", 7}, TCase{false, "[ 1 0 ]", 7},
                         TCase{true, "[ 1 0 ]", 7}, TCase{false, "", 5}, TCase{false, "", 12}}) {
    SCOPED_TRACE(std::string(c.BlackIs1 ? "BlackIs1 " : "") + c.Decode + " width " + std::to_string(c.Width));
    const TKestrelStringList parms = Parms({"K=-1", "Columns=" + std::to_string(columns),
                                            std::string("BlackIs1=") + (c.BlackIs1 ? "true" : "false")});
    TPDFImageDecoder image;
    image.Width = c.Width;
    image.Height = h;
    image.ColorSpace = "DeviceGray";
    image.BitsPerComponent = 1;
    image.OutputPath = 2;
    image.RawSamples.assign(s.Data.begin(), s.Data.end());
    image.DecodeCCITTToImage(parms);
    EXPECT_TRUE(image.Image);
    EXPECT_FALSE(image.Failed);

    TPDFImageDecoder d;
    d.Width = c.Width;
    d.Height = h;
    d.ColorSpace = "DeviceGray";
    d.BitsPerComponent = 1;
    d.Decode = c.Decode;
    d.Data.assign(s.Data.begin(), s.Data.end());
    d.DecodeCCITTToBitmap(parms);
    ASSERT_TRUE(d.BitmapReady && d.Bitmap);
    // One-bit gray keeps the samples: 1 shows white.
    const bool inverted = c.Decode == "[ 1 0 ]";
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < c.Width; ++x) {
        const bool faxBlack = x < columns && Bit(s.Rows, columns, x, y);
        const bool sample = faxBlack == c.BlackIs1;
        const bool white = (d.Bitmap->ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
        ASSERT_EQ(white, sample != inverted) << x << "," << y;
      }
  }
  // Sizes over the caps fail the image instead of allocating.
  TPDFImageDecoder d;
  d.Width = 100;
  d.Height = 1 << 30;
  d.ColorSpace = "DeviceGray";
  d.BitsPerComponent = 1;
  d.Data = std::string(s.Data.begin(), s.Data.end());
  d.DecodeCCITTToBitmap(Parms({"K=-1", "Columns=100"}));
  EXPECT_TRUE(d.Failed);
  EXPECT_FALSE(d.BitmapReady);
}

// The image list keeps fax data as a one-strip TIFF that libtiff reads back
// to the same rows; byte-aligned Group 4 rows, which TIFF cannot describe,
// and stencil masks (with KeepOnlyViewable) are decoded instead.
TEST(CCITTStage, ImageListKeepsTheFaxDataAsTIFF) {
  const int32_t w = 1729, h = 40;
  for (const std::string compression : {"g4", "g3:1d", "g3:2d"}) {
    SCOPED_TRACE(compression);
    const TStrip s = MakeStrip(w, h, compression, false);
    ASSERT_FALSE(s.Data.empty());
    const std::string k = compression == "g4" ? "K=-1" : compression == "g3:1d" ? "K=0" : "K=1";
    TPDFImageDecoder d;
    d.Width = w;
    d.Height = h;
    d.ColorSpace = "DeviceGray";
    d.BitsPerComponent = 1;
    d.OutputPath = 1;
    d.Data.assign(s.Data.begin(), s.Data.end());
    d.DecodeCCITTToBitmap(Parms({k, "Columns=" + std::to_string(w)}));
    ASSERT_EQ(d.DataKind, 3);
    ASSERT_TRUE(d.EncodedData);
    const fs::path path = TempDir() / "listed.tif";
    {
      std::ofstream out(path, std::ios::binary);
      out.write(d.EncodedData->Bytes().data(), std::streamsize(d.EncodedData->Bytes().size()));
    }
    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(t);
    uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    std::vector<uint8_t> rows(size_t(TIFFScanlineSize(t)) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      TIFFReadScanline(t, rows.data() + size_t(y) * size_t(TIFFScanlineSize(t)), uint32_t(y), 0);
    TIFFClose(t);
    EXPECT_EQ(FirstDifference(rows, s.Rows, w, h), -1);
  }
  // Byte-aligned Group 4 rows: decoded for the list like for the page.
  const TCCITTByteArray aligned = {0x80, 0x36, 0x2C, 0x18, 0x80};
  TPDFImageDecoder d;
  d.Width = 16;
  d.Height = 4;
  d.ColorSpace = "DeviceGray";
  d.BitsPerComponent = 1;
  d.OutputPath = 1;
  d.Data.assign(aligned.begin(), aligned.end());
  d.DecodeCCITTToBitmap(Parms({"K=-1", "Columns=16", "EncodedByteAlign=true"}));
  EXPECT_NE(d.DataKind, 3);
  EXPECT_TRUE(d.BitmapReady);
  // A stencil mask with KeepOnlyViewable is decoded, not listed as a TIFF.
  const TStrip s = MakeStrip(64, 8, "g4", false);
  TPDFImageDecoder m;
  m.Width = 64;
  m.Height = 8;
  m.MaskKind = 1;
  m.IsMask = true;
  m.BitsPerComponent = 1;
  m.OutputPath = 1;
  m.KeepOnlyViewable = true;
  m.Data.assign(s.Data.begin(), s.Data.end());
  m.DecodeCCITTToBitmap(Parms({"K=-1", "Columns=64"}));
  EXPECT_EQ(m.OutputPath, 0);
  EXPECT_NE(m.DataKind, 3);
  EXPECT_TRUE(m.Bitmap);
}

// Group 3 decoding picks up at the next EOL after a damaged row: the rows
// after the damage decode again (two-dimensional ones from the next
// one-dimensional row on); Group 4 has no EOLs and stops.
TEST(CCITTDecoder, Group3ResynchronisesAtTheNextEOL) {
  const int32_t w = 1728, h = 60;
  for (const char* compression : {"g3:1d", "g3:2d", "g3:1d:fill"}) {
    SCOPED_TRACE(compression);
    const TStrip s = MakeStrip(w, h, compression, false);
    ASSERT_FALSE(s.Data.empty());
    const int32_t k = std::string(compression) == "g3:2d" ? 4 : 0;
    std::vector<uint8_t> bad = s.Data;
    bad[bad.size() / 3] ^= 0xFF;
    TCCITTFaxDecoder d(w, h, 1, std::string(compression).ends_with("fill"), false, 1);
    TCCITTByteArray out;
    EXPECT_FALSE(d.Decode(k, bad.data(), bad.size(), out));
    EXPECT_FALSE(d.Error.empty());
    EXPECT_EQ(d.RowsDecoded, h);
    int32_t differing = 0;
    for (int32_t y = 0; y < h; ++y) {
      std::vector<uint8_t> a(out.begin() + y * (w / 8), out.begin() + (y + 1) * (w / 8));
      std::vector<uint8_t> b(s.Rows.begin() + y * (w / 8), s.Rows.begin() + (y + 1) * (w / 8));
      differing += a != b;
    }
    EXPECT_GT(differing, 0);
    EXPECT_LE(differing, 8);
    EXPECT_EQ(FirstDifference(std::vector<uint8_t>(out.end() - 10 * (w / 8), out.end()),
                              std::vector<uint8_t>(s.Rows.end() - 10 * (w / 8), s.Rows.end()), w, 10),
              -1);
  }
}

// Uncompressed mode (T.6 extension 0000001111): row 0 is ".##....#" written
// as the code words 01, 1, 00001 and the exit 0000001 with colour 0; row 1
// repeats it with four V0 codes.
TEST(CCITTDecoder, UncompressedModeRows) {
  const TCCITTByteArray data = {0x03, 0xD8, 0x40, 0xBC};
  TCCITTFaxDecoder d(8, 2, 1, false, false, 1);
  TCCITTByteArray out;
  EXPECT_TRUE(d.Decode(-1, data.data(), data.size(), out)) << d.Error;
  EXPECT_EQ(out, (TCCITTByteArray{0x61, 0x61}));
  // Code words past the row end are read to the exit and draw nothing more.
  std::string bits = "0000001111";
  for (int i = 0; i < 40; ++i) bits += "01";
  bits += "00000010";
  TCCITTByteArray past((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') past[i / 8] |= uint8_t(0x80 >> (i % 8));
  TCCITTFaxDecoder p(8, 1, 1, false, false, 1);
  EXPECT_TRUE(p.Decode(-1, past.data(), past.size(), out)) << p.Error;
  EXPECT_EQ(out, (TCCITTByteArray{0x55}));
  // An extension code that is not uncompressed mode is damage.
  const TCCITTByteArray other = {0x02, 0x00};
  TCCITTFaxDecoder e(8, 1, 1, false, false, 1);
  EXPECT_FALSE(e.Decode(-1, other.data(), other.size(), out));
  EXPECT_FALSE(e.Error.empty());
}

namespace {

// A one-page PDF with the fax image drawn one pixel to a point.
std::string FaxPagePDF(const std::vector<uint8_t>& data, int32_t w, int32_t h, const std::string& parms) {
  const std::string ws = std::to_string(w), hs = std::to_string(h);
  const std::string draw = "q " + ws + " 0 0 " + hs + " 0 0 cm /Im0 Do Q";
  return AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + ws + " " + hs +
           "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
       "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream",
       "<< /Type /XObject /Subtype /Image /Width " + ws + " /Height " + hs +
           " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << " + parms +
           " >> /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           std::string(data.begin(), data.end()) + "\nendstream"});
}

// The top rows of an image.
TRGBImage TopRows(const TRGBImage& image, int rows) {
  TRGBImage top = image;
  top.Height = std::min(rows, image.Height);
  top.Pixels.resize(size_t(top.Width) * size_t(top.Height) * 3);
  return top;
}

}  // namespace

// Pages with hand-made byte-aligned Group 4 rows (with and without
// EndOfBlock) and with a Group 4 strip that has a flipped byte mid-way,
// drawn by us and by the peers: the rows before the damage are the same.
TEST(CCITTStage, PagesRenderLikeAPeer) {
  struct TCase {
    std::string Name;
    std::vector<uint8_t> Data;
    int32_t Width, Height;
    std::string Parms;
    int32_t SameRows;  // rows that must agree; the whole page when -1
  };
  std::vector<TCase> cases = {
      {"aligned", {0x80, 0x36, 0x2C, 0x18, 0x80}, 16, 4, "/K -1 /Columns 16 /EncodedByteAlign true", -1},
      {"aligned, no EOFB", {0x80, 0x36, 0x2C, 0x18, 0x80}, 16, 4,
       "/K -1 /Columns 16 /EncodedByteAlign true /EndOfBlock false", -1},
  };
  const int32_t w = 1728, h = 120;
  const TStrip s = MakeStrip(w, h, "g4", false);
  ASSERT_FALSE(s.Data.empty());
  {
    const size_t at = s.Data.size() / 2;
    TCCITTFaxDecoder prefix(w, h, 1, false, false, 1);
    TCCITTByteArray prefixOut;
    prefix.Decode(-1, s.Data.data(), at, prefixOut);
    std::vector<uint8_t> bad = s.Data;
    bad[at] ^= 0xFF;
    cases.push_back({"flipped byte", bad, w, h, "/K -1 /Columns 1728 /BlackIs1 false",
                     std::max(prefix.RowsDecoded - 1, 1)});
  }
  const fs::path path = TempDir() / "page.pdf";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string pdf = FaxPagePDF(c.Data, c.Width, c.Height, c.Parms);
    TRGBImage ours;
    ASSERT_TRUE(RenderPDFBytes(pdf, 72, ours));
    std::ofstream(path, std::ios::binary) << pdf;
    TRGBImage poppler, mupdf;
    const int32_t rows = c.SameRows < 0 ? c.Height : c.SameRows;
    const double a = RenderWithPdftoppm(path.string(), 72, poppler) ? ImageAgreement(TopRows(ours, rows), TopRows(poppler, rows)) : 0;
    const double b = RenderWithMutool(path.string(), 72, mupdf) ? ImageAgreement(TopRows(ours, rows), TopRows(mupdf, rows)) : 0;
    std::printf("%-20s rows %d  pdftoppm %.4f  mutool %.4f\n", c.Name.c_str(), rows, a, b);
    EXPECT_GE(std::max(a, b), kMatchShare);
  }
}
