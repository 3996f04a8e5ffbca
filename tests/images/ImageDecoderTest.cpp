// SPDX-License-Identifier: Apache-2.0
// The image decoder on image streams made here: the raster buffer, the
// dictionary and its mask children, the filter chain, colour spaces, the raw
// sample stage of both output paths, and the faults they must not have.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Objects.h"
#include "images/ImageDecoder.h"
#include "images/ImageTransform.h"
#include "images/RasterShrink.h"
#include "platform/Gdi.h"
#include "render/GdiPlusSettings.h"
#include "render/Painter.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/JpegFixtures.h"
#include "tests/images/ImageTestPdf.h"

namespace {

// Objects of one test: numbered streams and a resolver for "n 0 R".
class TObjects {
 public:
  TPDFStream* Stream(const std::string& dictionary, const std::string& data, int number = 0) {
    TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(FStructure.ParseObject(dictionary));
    EXPECT_NE(dict, nullptr) << dictionary;
    TPDFStream* s = FStructure.NewStreamWith(data, dict);
    if (number) {
      s->ObjectNumber = number;
      FNumbered[number] = s;
    }
    return s;
  }
  void Prepare(TPDFImageDecoder& d) {
    d.OnResolve = [this](TPDFIndRef* ref) -> TPDFObject* {
      auto it = FNumbered.find(ref->TargetNumber);
      return it == FNumbered.end() ? nullptr : it->second;
    };
  }
  // An image stream with the samples as they are (no filter).
  TPDFStream* Image(const TTestImage& image, const std::string& extra) {
    return Stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.Width) +
                      " /Height " + std::to_string(image.Height) + " /BitsPerComponent " +
                      std::to_string(image.Bits) + " " + extra + " >>",
                  PackSamples(image));
  }

 private:
  TPDFStructure FStructure;
  std::map<int, TPDFStream*> FNumbered;
};


// Blue, green, red of a path-0 pixel.
std::vector<int> BGR(const TBitmap& b, int x, int y) {
  const uint32_t c = b.GetPixel(x, y);
  return {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)};
}

// Blue, green, red of a path-2 pixel, read the way the external renderer's
// formats are meant: 3 components blue-green-red, indices through the
// palette, one 8-bit grey component, one bit with 1 as black.
std::vector<int> RasterBGR(const TPDFImageDecoder& d, int x, int y) {
  const TOvpImage& im = *d.Image;
  TOvpImageIntegerArray row;
  im.ReadRow(y, row);
  if (im.Components == 3) return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  const int v = row[x];
  if (d.StencilPalette.size() == 1024)
    return {d.StencilPalette[4 * v], d.StencilPalette[4 * v + 1], d.StencilPalette[4 * v + 2]};
  if (im.BitsPerComponent == 1) return v ? std::vector<int>{0, 0, 0} : std::vector<int>{255, 255, 255};
  return {v, v, v};
}

TEST(OvpImage, ShapesRowsAndTransformations) {
  // Unusable shapes give the 1 x 1 8-bit stand-in; so do shapes over the limits.
  for (auto [w, h, c, b] : std::vector<std::array<int, 4>>{{0, 5, 1, 8}, {5, 5, 1, 3}, {70000, 70000, 1, 8}, {5, 5, 0, 8}}) {
    TOvpImage im(w, h, c, b);
    EXPECT_EQ(im.Width, 1);
    EXPECT_EQ(im.Stride, 1);
    EXPECT_EQ(im.ImageData.size(), 1u);
  }
  EXPECT_EQ(TOvpImage(5, 2, 3, 4).Stride, 8);

  TOvpImage im(3, 2, 1, 4);
  EXPECT_TRUE(im.GetRowPointer(-1) == nullptr && im.GetRowPointer(2) == nullptr);
  TOvpImageIntegerArray row;
  im.ReadRow(2, row);
  EXPECT_TRUE(row.empty());
  im.WriteRow(0, {1, 2, 15});
  im.WriteRow(1, {1, 2});  // short: ignored
  im.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{1, 2, 15}));
  EXPECT_EQ(im.ImageData[0], 0x12);
  EXPECT_EQ(im.ImageData[1], 0xF0);
  im.Invert();
  im.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{14, 13, 0}));
  EXPECT_FALSE(im.SetData(im.ImageData.data(), 3));  // a short source is refused

  TOvpImage bw(2, 1, 1, 1);
  bw.WriteRow(0, {0, 1});
  TOvpImage scaled = bw;
  scaled.ChangeDepth(8, true);
  scaled.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{0, 255}));
  bw.ChangeDepth(8, false);
  bw.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{0, 1}));
  TOvpImage eight(1, 1, 1, 8);
  eight.WriteRow(0, {200});
  eight.ChangeDepth(4, false);
  eight.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{15}));

  TOvpImage idx(2, 1, 1, 8);
  idx.WriteRow(0, {1, 5});
  TOvpImage unchanged = idx;
  unchanged.ApplyPalette(TOvpImageByteArray(7, 9));
  EXPECT_EQ(unchanged.Components, 1);
  idx.ApplyPalette({1, 2, 3, 4, 5, 6});
  idx.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{4, 5, 6, 0, 0, 0}));

  TOvpImage rgb(3, 1, 3, 8);
  rgb.WriteRow(0, {1, 1, 1, 2, 2, 2, 3, 3, 3});
  TOvpImage alpha(2, 1, 1, 8);
  rgb.AddAlpha(alpha);  // another size: nothing
  EXPECT_EQ(rgb.Components, 3);
  rgb.Resize(6, 1);
  rgb.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}));
  rgb.Resize(1, 1);
  rgb.ReadRow(0, row);
  EXPECT_EQ(row, (TOvpImageIntegerArray{1, 1, 1}));
}

TEST(ImageDecoder, DictionaryMasksAndChildren) {
  TObjects o;
  // A stencil without BitsPerComponent.
  {
    TPDFImageDecoder d;
    d.LoadFromXObject(o.Stream("<< /Width 8 /Height 1 /ImageMask true >>", "\x0F"));
    EXPECT_EQ(d.BitsPerComponent, 1);
    EXPECT_EQ(d.MaskKind, 1);
  }
  // A stencil read as a parent's mask is grey with its Decode turned over.
  for (auto [decode, expected] : std::vector<std::pair<std::string, std::string>>{{"", "[ 1 0 ]"}, {"/Decode [1 0]", ""}}) {
    TPDFImageDecoder d;
    d.IsMask = true;
    // A codec without a stage here leaves Decode as the dictionary gave it.
    d.LoadFromXObject(o.Stream("<< /Width 8 /Height 1 /ImageMask true /Filter /JBIG2Decode " + decode + " >>", "\x0F"));
    EXPECT_EQ(d.ColorSpace, "DeviceGray");
    EXPECT_EQ(d.Decode, expected);
    EXPECT_EQ(d.MaskKind, 0);
  }
  o.Stream("<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", std::string("\x00\xFF", 2), 10);
  o.Stream("<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "\x80\x80", 11);
  // SMask wins over Mask; the SMask's read is announced through the events.
  {
    TPDFImageDecoder d;
    o.Prepare(d);
    int before = 0, after = 0;
    d.OnBeforeLoad = [&](TPDFStream*, TPDFIndRef*) { ++before; };
    d.OnAfterLoad = [&](TPDFStream*, TPDFIndRef*) { ++after; };
    d.LoadFromXObject(o.Stream("<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                               "/SMask 10 0 R /Mask 11 0 R >>", "\x10\x20"));
    EXPECT_EQ(d.MaskKind, 3);
    ASSERT_TRUE(d.MaskBitmap);
    EXPECT_EQ(BGR(*d.MaskBitmap, 1, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
  }
  // A stencil ignores both; a colour key array gives kind 4.
  {
    TPDFImageDecoder d;
    o.Prepare(d);
    d.LoadFromXObject(o.Stream("<< /Width 8 /Height 1 /ImageMask true /SMask 10 0 R /Mask 11 0 R >>", "\x0F"));
    EXPECT_EQ(d.MaskKind, 1);
    TPDFImageDecoder k;
    k.LoadFromXObject(o.Stream("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                               "/Mask [0 10 200 255 0 /x] /Interpolate false >>", "abc"));
    // The key is read, then made a mask of its own by the sample stage.
    EXPECT_EQ(k.ColorKey, (std::vector<double>{0, 10, 200, 255, 0, 0}));
    EXPECT_EQ(k.MaskKind, 2);
    EXPECT_TRUE(k.MaskBitmap);
    EXPECT_FALSE(k.Interpolate);
    TPDFImageDecoder i;
    i.LoadFromXObject(o.Stream("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Interpolate 1 >>", "a"));
    EXPECT_TRUE(i.Interpolate);
  }
}

TEST(ImageDecoder, ColourSpaceResolution) {
  TObjects o;
  o.Stream("<< /N 3 >>", "not a profile", 20);
  o.Stream("<< /N 2 >>", "x", 21);
  o.Stream("<< >>", std::string(6, 'A'), 22);
  struct TCase {
    std::string text;
    std::string name;
  };
  const TCase cases[] = {
      {"/DeviceRGB", "DeviceRGB"},
      {"/Pattern", "Pattern"},
      {"[ /CalRGB << /WhitePoint [0.9 1 1] >> ]", "DeviceRGB"},
      {"[ /CalGray << >> ]", "DeviceGray"},
      {"[ /Pattern ]", ""},
      {"[ /ICCBased 20 0 R ]", "DeviceRGB"},
      {"[ /ICCBased 21 0 R ]", ""},
      {"[ /Indexed /DeviceRGB /x 22 0 R ]", "Indexed"},
      {"[ /Indexed [ /Indexed /DeviceRGB 1 <000000> ] 1 <00> ]", "Indexed"},
      {"42", ""},
  };
  for (const TCase& c : cases) {
    TPDFImageDecoder d;
    o.Prepare(d);
    TPDFStructure s;
    EXPECT_EQ(d.ResolveColorSpace(s.ParseObject(c.text)), c.name) << c.text;
  }
  TPDFImageDecoder d;
  o.Prepare(d);
  int reads = 0;
  d.OnBeforeLoad = [&](TPDFStream*, TPDFIndRef*) { ++reads; };
  TPDFStructure s;
  d.ResolveColorSpace(s.ParseObject("[ /Indexed /DeviceRGB /x 22 0 R ]"));
  EXPECT_EQ(d.IndexedHival, -1);
  EXPECT_EQ(d.IndexedLookup, "AAAAAA");
  EXPECT_EQ(reads, 1);
  // The same profile object a second time comes from the cache.
  d.ResolveColorSpace(s.ParseObject("[ /ICCBased 20 0 R ]"));
  EXPECT_EQ(d.ICCCacheObjectNumber, 20);
  TPDFImageDecoder second;
  o.Prepare(second);
  second.ICCCache = "cached";
  second.ICCCacheObjectNumber = 20;
  second.ResolveColorSpace(s.ParseObject("[ /ICCBased 20 0 R ]"));
  EXPECT_EQ(second.ICCProfile, "cached");
}

TEST(ImageDecoder, FilterChainAndParameters) {
  TObjects o;
  const std::string gray = std::string("\x01\x02\x03\x04", 4);
  struct TCase {
    const char* name;
    std::string dict;
    std::string data;
  };
  std::string predicted;  // PNG Up rows, one byte wide
  for (char c : gray) predicted += std::string("\x00", 1) + c;
  std::string rlPredicted;
  for (char c : EncodeForFilter(gray, "/RunLengthDecode")) rlPredicted += std::string("\x00", 1) + c;
  const TCase cases[] = {
      {"a name without brackets", "/Filter /FlateDecode", CompressString(gray)},
      {"abbreviations", "/Filter [/AHx /Fl]", EncodeForFilter(CompressString(gray), "/ASCIIHexDecode")},
      {"ASCII85 then Flate", "/Filter [/ASCII85Decode /FlateDecode]", EncodeForFilter(gray, "[ /ASCII85Decode /FlateDecode ]")},
      {"PNG predictor", "/Filter /FlateDecode /DecodeParms [<< /Predictor 12 /Columns 1 >>]", CompressString(predicted)},
      {"one dictionary belongs to the first filter",
       "/Filter [/FlateDecode /RunLengthDecode] /DecodeParms << /Predictor 10 /Columns 1 >>", CompressString(rlPredicted)},
      {"a short parameter array is padded",
       "/Filter [/RunLengthDecode /FlateDecode] /DecodeParms [null]", EncodeForFilter(CompressString(gray), "/RunLengthDecode")},
      {"Columns alone: predictor 1", "/Filter /FlateDecode /DecodeParms << /Columns 100 >>", CompressString(gray)},
      {"an empty dictionary inflates only", "/Filter /FlateDecode /DecodeParms << >>", CompressString(gray)},
      {"LZW", "/Filter /LZWDecode", EncodeForFilter(gray, "/LZWDecode")},
      {"RunLength", "/Filter /RL", EncodeForFilter(gray, "/RunLengthDecode")},
      {"an unknown filter leaves the data", "/Filter /Crypt", gray},
      {"a filter that does not parse", "/Filter 12", gray},
  };
  for (const TCase& c : cases) {
    TPDFImageDecoder d;
    d.OutputPath = 2;
    d.LoadFromXObject(o.Stream("<< /Width 1 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceGray " + c.dict + " >>", c.data));
    ASSERT_TRUE(d.Image) << c.name;
    EXPECT_EQ(std::string(d.Image->ImageData.begin(), d.Image->ImageData.end()), gray) << c.name;
  }
}

TEST(ImageDecoder, RawSamplesToBitmap) {
  TObjects o;
  struct TCase {
    const char* name;
    TTestImage image;
    std::string extra;
    std::vector<std::vector<int>> bgr;  // expected pixels of row 0
  };
  const TCase cases[] = {
      {"2-bit grey", Pixels(4, 1, 1, 2, {0, 1, 2, 3}), "/ColorSpace /DeviceGray",
       {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}},
      {"4-bit grey", Pixels(2, 1, 1, 4, {1, 15}), "/ColorSpace /DeviceGray", {{17, 17, 17}, {255, 255, 255}}},
      {"16-bit grey keeps the high byte", Pixels(1, 1, 1, 16, {0x12FF}), "/ColorSpace /DeviceGray", {{0x12, 0x12, 0x12}}},
      {"8-bit RGB", Pixels(1, 1, 3, 8, {10, 20, 30}), "/ColorSpace /DeviceRGB", {{30, 20, 10}}},
      {"RGB Decode", Pixels(1, 1, 3, 8, {0, 255, 0}), "/ColorSpace /DeviceRGB /Decode [1 0 0 1 0 0.5]", {{0, 255, 255}}},
      {"Indexed past hival and past the table", Pixels(3, 1, 1, 8, {1, 2, 200}),
       "/ColorSpace [/Indexed /DeviceRGB 1 <0000FF FF0000 00FF00>]", {{0, 0, 255}, {0, 0, 255}, {0, 0, 255}}},
      {"Indexed short table", Pixels(2, 1, 1, 8, {0, 1}), "/ColorSpace [/Indexed /DeviceRGB 1 <0000FF>]",
       {{255, 0, 0}, {0, 0, 0}}},
      {"Indexed Decode 1 0", Pixels(2, 1, 1, 1, {0, 1}), "/ColorSpace [/Indexed /DeviceRGB 1 <FF0000 0000FF>] /Decode [1 0]",
       {{255, 0, 0}, {0, 0, 255}}},
      {"CMYK", Pixels(1, 1, 4, 8, {0, 0, 0, 0}), "/ColorSpace /DeviceCMYK", {{255, 255, 255}}},
      {"CMYK Decode 1 0", Pixels(1, 1, 4, 8, {255, 255, 255, 255}),
       "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]", {{255, 255, 255}}},
  };
  for (const TCase& c : cases) {
    TPDFImageDecoder d;
    d.LoadFromXObject(o.Image(c.image, c.extra));
    ASSERT_TRUE(d.BitmapReady && d.Bitmap) << c.name;
    for (size_t x = 0; x < c.bgr.size(); ++x) EXPECT_EQ(BGR(*d.Bitmap, int(x), 0), c.bgr[x]) << c.name << " pixel " << x;
  }

  // One-bit grey stays one bit; Decode [1 0] complements every byte. Data
  // short of the rows is padded before they are read.
  TPDFImageDecoder bw;
  bw.LoadFromXObject(o.Stream("<< /Width 16 /Height 3 /BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [1 0] >>", "\xF0"));
  ASSERT_TRUE(bw.Bitmap);
  EXPECT_EQ(bw.Bitmap->PixelFormat(), TPixelFormat::pf1bit);
  EXPECT_EQ(bw.Decode, "[ 0 1 ]");
  EXPECT_EQ(bw.Bitmap->ScanLine(0)[0], 0x0F);
  EXPECT_EQ(bw.Bitmap->ScanLine(2)[1], 0xFF);

  // An Indexed colour key becomes a mask bitmap.
  TPDFImageDecoder key;
  key.LoadFromXObject(o.Image(Pixels(4, 1, 1, 8, {2, 3, 5, 6}), "/ColorSpace [/Indexed /DeviceGray 7 <0001020304050607>] /Mask [3 5]"));
  EXPECT_EQ(key.MaskKind, 2);
  ASSERT_TRUE(key.MaskBitmap);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(key.MaskBitmap->GetPixel(x, 0) & 255, (x == 1 || x == 2) ? 0u : 255u);
}

// Flate pictures without parameters are inflated row by row as they are
// drawn: whole, cut short (the missing rows read as zero samples) or
// damaged, the inflate stream's memory is returned each time (the leak
// checker of sanitizer builds fails this test otherwise).
TEST(ImageDecoder, FlatePicturesInflateRowByRow) {
  TObjects o;
  std::string gray, bits;
  for (int i = 0; i < 16 * 16; ++i) gray += char(i);
  for (int i = 0; i < 2 * 16; ++i) bits += char(i % 3 ? 0xF0 : 0x0F);
  const std::string wholeGray = CompressString(gray), wholeBits = CompressString(bits);
  struct TCase {
    const char* name;
    std::string dict, data;
    int rowsKept;  // rows that come out of the data
  };
  const TCase cases[] = {
      {"8-bit grey", "/BitsPerComponent 8", wholeGray, 16},
      {"1-bit grey", "/BitsPerComponent 1", wholeBits, 16},
      {"8-bit grey cut short", "/BitsPerComponent 8", wholeGray.substr(0, wholeGray.size() / 2), -1},
      {"8-bit grey, damaged", "/BitsPerComponent 8", wholeGray.substr(0, 8) + std::string(40, '\xFF'), -1},
  };
  for (const TCase& c : cases) {
    TPDFImageDecoder d;
    d.LoadFromXObject(o.Stream("<< /Width 16 /Height 16 /ColorSpace /DeviceGray /Filter /FlateDecode " + c.dict + " >>",
                               c.data));
    ASSERT_TRUE(d.BitmapReady && d.Bitmap) << c.name;
    EXPECT_FALSE(d.Failed) << c.name;
    if (c.rowsKept == 16 && d.Bitmap->PixelFormat() != TPixelFormat::pf1bit) {
      EXPECT_EQ(BGR(*d.Bitmap, 5, 3), (std::vector<int>{53, 53, 53})) << c.name;
      EXPECT_EQ(BGR(*d.Bitmap, 15, 15), (std::vector<int>{255, 255, 255})) << c.name;
    } else if (c.rowsKept == 16) {
      EXPECT_EQ(d.Bitmap->ScanLine(0)[0], 0x0F) << c.name;
      EXPECT_EQ(d.Bitmap->ScanLine(15)[1], 0xF0) << c.name;
    } else {
      EXPECT_EQ(BGR(*d.Bitmap, 0, 15), (std::vector<int>{0, 0, 0})) << c.name;
    }
  }
}

// PNG rows of Flate pictures are undone as they are inflated: the pixels are
// those of undoing the whole stream first and reading its samples, for rows
// of every filter, 8-bit RGB and 1-bit grey, rows of predictor parameters
// that are not the samples' rows (undone whole then), a stream cut short in
// a row and one whose Adler-32 value is damaged.
TEST(ImageDecoder, PngRowsAreUndoneAsTheyAreInflated) {
  TObjects o;
  // Rows of rowLength bytes with their filter tags (0 to 4 in turn).
  auto pngRows = [](const std::string& raw, size_t rowLength, size_t bpp) {
    std::string out, above(rowLength, '\0');
    for (size_t at = 0, r = 0; at < raw.size(); at += rowLength, ++r) {
      const std::string row = raw.substr(at, rowLength);
      const int tag = int(r % 5);
      out += char(tag);
      for (size_t i = 0; i < rowLength; ++i) {
        const uint8_t a = i >= bpp ? uint8_t(row[i - bpp]) : 0, b = uint8_t(above[i]),
                      c = i >= bpp ? uint8_t(above[i - bpp]) : 0;
        const int guess = tag == 1 ? a : tag == 2 ? b : tag == 3 ? (a + b) / 2 : tag == 4 ? PaethPredictor(a, b, c) : 0;
        out += char(uint8_t(row[i]) - guess);
      }
      above = row;
    }
    return out;
  };
  std::string rgb, bits;
  for (int i = 0; i < 37 * 11 * 3; ++i) rgb += char(i * 7 % 251 + i / 111);
  for (int i = 0; i < 3 * 11; ++i) bits += char(i * 37);
  std::string damagedSum = CompressString(pngRows(rgb, 111, 3));
  damagedSum.back() = char(~damagedSum.back());
  std::string cut = CompressString(pngRows(rgb, 111, 3));
  cut.resize(cut.size() / 2);
  const std::string rgbDict = "/Width 37 /Height 11 /BitsPerComponent 8 /ColorSpace /DeviceRGB";
  const std::string bitsDict = "/Width 20 /Height 11 /BitsPerComponent 1 /ColorSpace /DeviceGray";
  auto predictor = [](int32_t tag, int32_t colors, int32_t bits, int32_t columns) {
    TPDFFlateParms p;
    p.Predictor = tag;
    p.Colors = colors;
    p.BitsPerComponent = bits;
    p.Columns = columns;
    return p;
  };
  const TPDFFlateParms rgbRows = predictor(15, 3, 8, 37);
  struct TCase {
    const char* name;
    std::string dict;
    TPDFFlateParms parms;
    std::string data;
  };
  const TCase cases[] = {
      {"8-bit RGB", rgbDict, rgbRows, CompressString(pngRows(rgb, 111, 3))},
      {"1-bit grey", bitsDict, predictor(10, 1, 1, 20), CompressString(pngRows(bits, 3, 1))},
      {"rows of two pixel rows", rgbDict, predictor(12, 3, 8, 74), CompressString(pngRows(rgb, 222, 3))},
      {"cut short in a row", rgbDict, rgbRows, cut},
      {"a damaged Adler-32 value", rgbDict, rgbRows, damagedSum},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TPDFFlateParms& p = c.parms;
    TPDFImageDecoder d;
    d.LoadFromXObject(o.Stream("<< " + c.dict + " /Filter /FlateDecode /DecodeParms << /Predictor " +
                                   std::to_string(p.Predictor) + " /Colors " + std::to_string(p.Colors) +
                                   " /BitsPerComponent " + std::to_string(p.BitsPerComponent) + " /Columns " +
                                   std::to_string(p.Columns) + " >> >>",
                               c.data));
    // The same samples undone whole, without a filter.
    std::string undone;
    DecodeFlatePredictor(c.data, p, undone);
    TPDFImageDecoder whole;
    whole.LoadFromXObject(o.Stream("<< " + c.dict + " >>", undone));
    ASSERT_TRUE(d.Bitmap && whole.Bitmap);
    ASSERT_EQ(d.Bitmap->PixelFormat(), whole.Bitmap->PixelFormat());
    const size_t rowBytes = size_t(TBitmap::StrideFor(d.Bitmap->Width(), d.Bitmap->PixelFormat()));
    for (int y = 0; y < 11; ++y)
      EXPECT_EQ(0, std::memcmp(d.Bitmap->ScanLine(y), whole.Bitmap->ScanLine(y), rowBytes)) << "row " << y;
  }
}

// draw(painter) onto a white 24-bit page of width x height through the
// painter of the drawing library, which averages pictures drawn smaller.
TBitmap DrawnOnWhitePage(int width, int height, const std::function<void(TPagePainter&)>& draw) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  bitmap.Fill(0xFFFFFF);
  TCanvas canvas(bitmap);
  TCanvasLock lock(canvas);
  TGDIPlusSettings settings;
  InitGDIPlusSettings(settings);
  TPagePainter painter;
  painter.Start(TGdiPlusStart{canvas, settings});
  EXPECT_TRUE(painter.AveragesShrunkRasters());
  draw(painter);
  return bitmap;
}

// 1-bit pictures and stencils drawn into pixels smaller than their size are
// averaged down straight from their samples: the page gets the pixels of
// widening the whole picture to 32 bits and averaging that down (drawn here
// by hand through the same painter), while the decoder holds no more than
// the samples and the averaged raster. Odd sizes (rows ending inside a byte),
// a coloured palette, a stencil in two fill colours, a picture on its side.
TEST(ImageDecoder, PicturesDrawnSmallerAreAveragedFromTheirSamples) {
  // 803 x 797 samples: one-pixel columns, alternately set and clear, a set
  // square at the top left corner and a diagonal band.
  const int w = 803, h = 797, stride = (w + 7) / 8;
  std::string rows(size_t(stride) * h, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x % 2 == 0) != (x < 80 && y < 80) || std::abs(x - y) < 5) rows[size_t(y * stride + x / 8)] |= char(0x80 >> (x % 8));
  struct TCase {
    const char* dictionary;
    std::vector<uint32_t> fills;  // one draw per fill colour
    std::array<double, 6> matrix;
  };
  const std::string size = "/Width " + std::to_string(w) + " /Height " + std::to_string(h);
  const TCase cases[] = {
      {"/BitsPerComponent 1 /ColorSpace /DeviceGray", {0}, {100, 0, 0, -120, 0, 120}},
      {"/BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 <FF8000 2040C0>]", {0}, {333, 0, 0, -250, 0, 250}},
      {"/BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [1 0]", {0}, {0, 140, 150, 0, 0, 0}},
      {"/ImageMask true", {0x0000FF, 0xFF8000, 0x0000FF}, {200, 0, 0, -180, 0, 180}},
      {"/ImageMask true /Decode [1 0]", {0x00C040}, {90, 0, 0, -300, 0, 300}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.dictionary);
    TObjects o;
    TPDFImageDecoder d;
    d.LoadFromXObject(o.Stream("<< " + size + " " + c.dictionary + " >>", rows));
    ASSERT_TRUE(d.BitmapReady && d.Bitmap);
    const int64_t samples = d.GetDataSize();
    const TPDFMatrix m{c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3], c.matrix[4], c.matrix[5]};
    const TPDFPoint p1 = TransformByMatrix(m, {0, 1}), p2 = TransformByMatrix(m, {1, 1}), p3 = TransformByMatrix(m, {0, 0});
    int32_t sw = 0, sh = 0;
    ASSERT_TRUE(ShrunkPictureSize(w, h, p1, p2, p3, sw, sh));
    const bool stencil = d.MaskKind == 1;
    for (uint32_t fill : c.fills) {
      auto page = [&](const std::function<void(TPagePainter&)>& draw) { return DrawnOnWhitePage(360, 300, draw); };
      const TBitmap drawn = page([&](TPagePainter& painter) { d.DrawImage(painter, m, fill); });
      // The whole picture widened: the palette's colours, or the stencil's
      // coverage painted in the fill colour (premultiplied).
      TBitmap whole(w, h, TPixelFormat::pf32bit);
      for (int y = 0; y < h; ++y) {
        uint8_t* out = whole.ScanLine(y);
        for (int x = 0; x < w; ++x, out += 4) {
          if (stencil) {
            const uint8_t a = d.Bitmap->ScanLine(y)[x];
            const uint8_t bgr[3] = {uint8_t(fill >> 16), uint8_t(fill >> 8), uint8_t(fill)};
            for (int k = 0; k < 3; ++k) out[k] = uint8_t((bgr[k] * a + 127) / 255);
            out[3] = a;
          } else {
            const uint32_t colour = d.Bitmap->GetPixel(x, y);
            out[0] = uint8_t(colour >> 16);
            out[1] = uint8_t(colour >> 8);
            out[2] = uint8_t(colour);
            out[3] = 255;
          }
        }
      }
      TBitmap averaged;
      ASSERT_TRUE(ShrinkPicture(whole, sw, sh, averaged));
      std::unique_ptr<TRasterHandle> wrapped;
      const TBitmap expected = page([&](TPagePainter& painter) {
        painter.DrawRaster(averaged, wrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
      });
      wrapped.reset();
      // A stencil drawn again in another colour is repainted from its
      // averaged coverage: within a rounding step.
      const int tolerance = stencil && fill != c.fills.front() ? 2 : 0;
      int worst = 0;
      for (int y = 0; y < drawn.Height(); ++y)
        for (int x = 0; x < drawn.Width(); ++x) {
          const uint32_t a = drawn.GetPixel(x, y), b = expected.GetPixel(x, y);
          for (int k = 0; k < 24; k += 8) worst = std::max(worst, std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)));
        }
      EXPECT_LE(worst, tolerance) << std::hex << fill;
      // Nothing of the picture's size at 32 bits is kept.
      EXPECT_LE(d.GetDataSize() - samples, int64_t(4) * sw * sh) << std::hex << fill;
    }
  }
}

// Pictures with a soft mask or a mask stream drawn smaller than the two
// merged are averaged from rows of picture and mask (a one-bit mask's bits
// counted, not widened): the page gets exactly the pixels of merging the
// whole picture plainly (nearest picture sample and mask sample at the
// larger of the two sizes, the mask's level premultiplying the picture) and
// averaging that. Masks of odd widths, rows that do not end on a byte,
// inverted by /Decode, one-bit and 8-bit, finer and coarser than the
// picture, drawn smaller on both sides or on one only.
TEST(ImageDecoder, MaskedPicturesDrawnSmallerAverageWhatMergingGives) {
  struct TCase {
    const char* name;
    int pw, ph;          // picture
    int mw, mh, bits;    // mask
    const char* mask;    // the picture's entry naming the mask
    const char* extra;   // the mask's dictionary
    std::array<double, 6> matrix;
  };
  const TCase cases[] = {
      {"one-bit soft mask, 2 x 2 picture", 2, 2, 803, 797, 1, "/SMask", "/ColorSpace /DeviceGray", {300, 0, 0, -250, 10, 260}},
      {"inverted by Decode", 3, 2, 1001, 13, 1, "/SMask", "/ColorSpace /DeviceGray /Decode [1 0]", {333, 0, 0, -12, 5, 40}},
      {"mask stream", 5, 3, 517, 203, 1, "/Mask", "/ImageMask true", {200, 0, 0, -180, 0, 190}},
      {"mask stream inverted", 5, 3, 517, 203, 1, "/Mask", "/ImageMask true /Decode [1 0]", {0, 140, 150, 0, 20, 20}},
      {"picture as wide as its mask", 131, 40, 131, 77, 1, "/SMask", "/ColorSpace /DeviceGray", {90, 0, 0, -70, 3, 80}},
      {"taller picture", 7, 300, 250, 100, 1, "/SMask", "/ColorSpace /DeviceGray", {120, 0, 0, -150, 0, 160}},
      {"eight-bit soft mask", 4, 3, 333, 111, 8, "/SMask", "/ColorSpace /DeviceGray", {101, 0, 0, -77, 9, 90}},
      {"eight-bit inverted", 4, 3, 333, 111, 8, "/SMask", "/ColorSpace /DeviceGray /Decode [1 0]", {101, 0, 0, -77, 9, 90}},
      {"finer picture than mask", 400, 300, 41, 29, 1, "/SMask", "/ColorSpace /DeviceGray", {200, 0, 0, -150, 0, 160}},
      {"long runs of one picture column", 2, 2, 2003, 61, 1, "/SMask", "/ColorSpace /DeviceGray", {40, 0, 0, -10, 7, 30}},
  };
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Mask samples: runs and noise, and a full row and column of each.
    const int stride = (c.mw * c.bits + 7) / 8;
    std::string maskBytes(size_t(stride) * c.mh, '\0');
    std::vector<uint8_t> maskSamples(size_t(c.mw) * c.mh);
    for (int y = 0; y < c.mh; ++y)
      for (int x = 0; x < c.mw; ++x) {
        uint8_t v = (x / 9 + y / 5) % 3 == 0 || next() % 4 == 0 ? 255 : 0;
        if (c.bits == 8 && v) v = uint8_t(next());
        if (y == 0 || x == 0) v = x % 2 ? 255 : 0;
        maskSamples[size_t(y) * c.mw + x] = v;
        if (c.bits == 8) maskBytes[size_t(y) * stride + x] = char(v);
        else if (v) maskBytes[size_t(y) * stride + x / 8] |= char(0x80 >> (x % 8));
      }
    std::string picture;
    for (int y = 0; y < c.ph; ++y)
      for (int x = 0; x < c.pw; ++x) picture += {char(next()), char(x * 255 / c.pw), char(y * 255 / c.ph)};
    TObjects o;
    o.Stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(c.mw) + " /Height " + std::to_string(c.mh) +
                 " /BitsPerComponent " + std::to_string(c.bits) + " " + c.extra + " >>",
             maskBytes, 7);
    TPDFImageDecoder d;
    o.Prepare(d);
    d.LoadFromXObject(o.Stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(c.pw) + " /Height " +
                                   std::to_string(c.ph) + " /BitsPerComponent 8 /ColorSpace /DeviceRGB " + c.mask +
                                   " 7 0 R >>",
                               picture));
    ASSERT_TRUE(d.BitmapReady && d.Bitmap && d.MaskBitmap);
    // The plain merge: the level of a sample is its value, inverted by the
    // Decode; a mask stream paints where its samples are 0.
    const bool invert = std::string(c.extra).find("[1 0]") != std::string::npos;
    const bool stream = std::string(c.mask) == "/Mask";
    const int w = std::max(c.pw, c.mw), h = std::max(c.ph, c.mh);
    TBitmap whole(w, h, TPixelFormat::pf32bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t a = maskSamples[size_t(y * c.mh / h) * c.mw + size_t(x * c.mw / w)];
        if (invert != stream) a = uint8_t(255 - a);
        const size_t at = 3 * (size_t(y * c.ph / h) * c.pw + size_t(x * c.pw / w));
        uint8_t* out = whole.ScanLine(y) + 4 * x;
        for (int k = 0; k < 3; ++k) out[k] = uint8_t((uint8_t(picture[at + 2 - k]) * a + 127) / 255);
        out[3] = a;
      }
    const TPDFMatrix m{c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3], c.matrix[4], c.matrix[5]};
    const TPDFPoint p1 = TransformByMatrix(m, {0, 1}), p2 = TransformByMatrix(m, {1, 1}), p3 = TransformByMatrix(m, {0, 0});
    int32_t sw = 0, sh = 0;
    ASSERT_TRUE(ShrunkPictureSize(w, h, p1, p2, p3, sw, sh));
    TBitmap averaged;
    ASSERT_TRUE(ShrinkPicture(whole, sw, sh, averaged));
    auto page = [&](const std::function<void(TPagePainter&)>& draw) { return DrawnOnWhitePage(360, 300, draw); };
    std::unique_ptr<TRasterHandle> wrapped;
    const TBitmap expected = page([&](TPagePainter& painter) {
      painter.DrawRaster(averaged, wrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    });
    wrapped.reset();
    const uint64_t merged = ImageDecoderCounters().MergedPixels;
    const TBitmap drawn = page([&](TPagePainter& painter) { d.DrawImage(painter, m, 0); });
    // A one-bit mask at least as wide as its picture is counted from its
    // bits: no pixel is merged on its own.
    if (c.bits == 1 && c.mw >= c.pw) {
      EXPECT_EQ(ImageDecoderCounters().MergedPixels, merged);
    }
    int differing = 0;
    for (int y = 0; y < drawn.Height(); ++y)
      for (int x = 0; x < drawn.Width(); ++x) differing += drawn.GetPixel(x, y) != expected.GetPixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// The profile's bytes, as an ICC stream holds them; the profile is closed.
std::string ProfileBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// The RGB profile with linear curves.
std::string LinearRGBProfile() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsHPROFILE rgb = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
  cmsFreeToneCurve(curve);
  return ProfileBytes(rgb);
}

// Pictures drawn smaller than their size, averaged down as their rows are
// decoded (as the renderer asks): the page shows exactly the pixels of
// decoding the whole picture and averaging it where it is drawn, and the
// decoder keeps no more than the averaged raster. JPEG pictures of every
// kind of samples (one at a DCT fraction), raw samples of several spaces and
// depths; a JPEG whose decoding fails part way is decoded whole, as before.
TEST(ImageDecoder, PicturesDrawnSmallerAreAveragedWhileDecoded) {
  auto jpeg = [](int components, bool progressive) {
    TJpegFixture f;
    f.Components = components;
    f.Progressive = progressive;
    f.Width = 301;
    f.Height = 203;
    return WriteJpegFixture(f);
  };
  const std::string rgbJpeg = jpeg(3, false);
  // A table marker of a wrong length halfway through the coded data: the
  // library stops at it once the rows are out.
  std::string damaged = rgbJpeg;
  const size_t scan = damaged.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  damaged.replace(scan + (damaged.size() - scan) / 2, 5, std::string("\xFF\xC4\x00\x03\x00", 5));
  const std::string raw = PackSamples(GradientImage(301, 203, 3, 8));
  const std::string size = "/Width 301 /Height 203 /BitsPerComponent 8 ";
  struct TCase {
    const char* name;
    std::string dictionary, data;
    std::array<double, 6> matrix;
    bool whole = false;  // decoded whole after all
    bool profile = false;  // converted through a profile of about sRGB's colours
  };
  const TCase cases[] = {
      {"JPEG RGB", size + "/ColorSpace /DeviceRGB /Filter /DCTDecode", rgbJpeg, {100, 0, 0, -70, 5, 80}},
      {"JPEG RGB from half its size", size + "/ColorSpace /DeviceRGB /Filter /DCTDecode", rgbJpeg,
       {60, 0, 0, -41, 5, 80}},
      {"JPEG RGB on its side", size + "/ColorSpace /DeviceRGB /Filter /DCTDecode", rgbJpeg, {0, 90, 130, 0, 20, 10}},
      {"JPEG progressive grey, Decode [1 0]", size + "/ColorSpace /DeviceGray /Decode [1 0] /Filter /DCTDecode",
       jpeg(1, true), {100, 0, 0, -70, 5, 80}},
      {"JPEG CMYK, Decode [1 0 ...]",
       size + "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode", jpeg(4, false),
       {100, 0, 0, -70, 5, 80}},
      {"JPEG through an ICC profile", size + "/ColorSpace [/ICCBased 42 0 R] /Filter /DCTDecode", rgbJpeg,
       {100, 0, 0, -70, 5, 80}},
      {"JPEG through an sRGB profile", size + "/ColorSpace [/ICCBased 44 0 R] /Filter /DCTDecode", rgbJpeg,
       {100, 0, 0, -70, 5, 80}, false, true},
      {"JPEG cut short (the library fills the rest)", size + "/ColorSpace /DeviceRGB /Filter /DCTDecode",
       rgbJpeg.substr(0, rgbJpeg.size() / 2), {100, 0, 0, -70, 5, 80}},
      {"JPEG with a damaged marker", size + "/ColorSpace /DeviceRGB /Filter /DCTDecode", damaged,
       {100, 0, 0, -70, 5, 80}, true},
      {"raw RGB, inflated row by row", size + "/ColorSpace /DeviceRGB /Filter /FlateDecode",
       EncodeForFilter(raw, "/FlateDecode"), {100, 0, 0, -70, 5, 80}},
      {"raw RGB through an ICC profile", size + "/ColorSpace [/ICCBased 42 0 R]", raw, {0, 90, 130, 0, 20, 10}},
      {"raw RGB through an sRGB profile", size + "/ColorSpace [/ICCBased 44 0 R]", raw, {0, 90, 130, 0, 20, 10},
       false, true},
      {"raw CMYK", "/Width 301 /Height 203 /BitsPerComponent 8 /ColorSpace /DeviceCMYK",
       PackSamples(GradientImage(301, 203, 4, 8)), {100, 0, 0, -70, 5, 80}},
      {"raw Indexed, 4 bits", "/Width 301 /Height 203 /BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 15 <00FF0011EE3222DD6433CC9644BBC855AAFA66992C77885E8877909966C2AA55F4BB4426CC3358DD228AEE11BCFF00EE>]",
       PackSamples(GradientImage(301, 203, 1, 4)), {100, 0, 0, -70, 5, 80}},
      {"raw grey, 16 bits", "/Width 301 /Height 203 /BitsPerComponent 16 /ColorSpace /DeviceGray",
       PackSamples(GradientImage(301, 203, 1, 16)), {100, 0, 0, -70, 5, 80}},
      {"raw Lab, its colours made a band at a time",
       "/Width 301 /Height 203 /BitsPerComponent 8 /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range "
       "[-100 100 -100 100] >>]",
       PackSamples(GradientImage(301, 203, 3, 8)), {100, 0, 0, -70, 5, 80}},
      {"raw Separation, its colours made a band at a time",
       "/Width 301 /Height 203 /BitsPerComponent 8 /ColorSpace [/Separation /Spot /DeviceRGB << /FunctionType 2 "
       "/Domain [0 1] /C0 [1 1 1] /C1 [0.2 0.5 0.9] /N 1 >>]",
       PackSamples(GradientImage(301, 203, 1, 8)), {0, 90, 130, 0, 20, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TObjects o;
    o.Stream("<< /N 3 >>", LinearRGBProfile(), 42);
    o.Stream("<< /N 3 >>", ProfileBytes(cmsCreate_sRGBProfile()), 44);
    TPDFStream* stream = o.Stream("<< /Type /XObject /Subtype /Image " + c.dictionary + " >>", c.data);
    const TPDFMatrix m{c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3], c.matrix[4], c.matrix[5]};
    const TPDFPoint p1 = TransformByMatrix(m, {0, 1}), p2 = TransformByMatrix(m, {1, 1}), p3 = TransformByMatrix(m, {0, 0});
    auto load = [&](bool averaging) {
      auto d = std::make_unique<TPDFImageDecoder>();
      o.Prepare(*d);
      d->MayDecodeSmaller = true;
      d->AverageWhileDecoding = averaging;
      d->DeviceCorners[0] = p1;
      d->DeviceCorners[1] = p2;
      d->DeviceCorners[2] = p3;
      d->LoadFromXObject(stream);
      return d;
    };
    const auto averaged = load(true), whole = load(false);
    ASSERT_TRUE(averaged->BitmapReady && whole->BitmapReady && whole->Bitmap);
    EXPECT_FALSE(averaged->Failed);
    // The whole picture is not kept, unless its decoding failed part way.
    EXPECT_EQ(averaged->Bitmap != nullptr, c.whole);
    auto page = [&](TPDFImageDecoder& d) {
      return DrawnOnWhitePage(160, 150, [&](TPagePainter& painter) { d.DrawImage(painter, m, 0); });
    };
    const TBitmap a = page(*averaged), b = page(*whole);
    // A profile of about sRGB's colours converts the averaged pixels of the
    // one and the decoded pixels of the other: the colours differ by a step
    // or two.
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width() * 3; ++x) largest = std::max(largest, std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]));
    EXPECT_LE(largest, c.profile ? 2 : 0);
    // Drawn a second time it serves drawings of the same size only.
    EXPECT_TRUE(averaged->LargeEnoughFor(p1, p2, p3));
    if (c.whole) continue;
    EXPECT_FALSE(averaged->LargeEnoughFor(p1, {p2.x + 30, p2.y}, {p3.x, p3.y + 30}));
    int32_t sw = 0, sh = 0;
    ASSERT_TRUE(ShrunkPictureSize(301, 203, p1, p2, p3, sw, sh));
    EXPECT_LE(averaged->GetDataSize(), int64_t(4) * sw * sh);
  }
}

// Counting the painting pixels of each block of a two-level picture gives
// the pixels of averaging its widened pixels, for blocks of every size (the
// small ones worked out once per size, the large ones one by one), rows not
// a multiple of eight samples long, and 1-bit rows alike; averaging the
// picture widened to 32 bits gives them too, whole or a row at a time.
TEST(RasterShrink, TwoLevelPicturesCountWhatThePaletteAverages) {
  struct TCase {
    int32_t w, h, sw, sh;
  } const cases[] = {{803, 797, 250, 200}, {64, 64, 64, 63}, {1000, 1000, 7, 9}, {17, 5, 3, 2}, {9, 1, 1, 1},
                     // Blocks of 4096 pixels, the largest whose means a multiplication gives, and
                     // of two sizes near 1300.
                     {4096, 64, 64, 1}, {2047, 99, 50, 3}};
  uint8_t pixels[256][4] = {};
  for (int a = 0; a < 256; ++a) {
    // Anything for the levels in between: two-level rows never show them.
    pixels[a][0] = uint8_t(a * 7), pixels[a][1] = uint8_t(a * 3), pixels[a][2] = uint8_t(a), pixels[a][3] = uint8_t(a);
  }
  pixels[0][0] = 30, pixels[0][1] = 200, pixels[0][2] = 10, pixels[0][3] = 255;
  pixels[255][0] = 250, pixels[255][1] = 0, pixels[255][2] = 128, pixels[255][3] = 255;
  uint32_t seed = 12345;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.sw) + "x" +
                 std::to_string(c.sh));
    TBitmap levels(c.w, c.h, TPixelFormat::pf8bit), bits(c.w, c.h, TPixelFormat::pf1bit);
    bits.Palette()[0] = {30, 200, 10, 0};  // blue, green, red as pixels[0] and pixels[255]
    bits.Palette()[1] = {250, 0, 128, 0};
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        seed = seed * 1103515245u + 12345u;
        // Sparse rows with runs, as scans have them.
        const bool on = (seed >> 16) % 5 == 0 || (y / 7 + x / 11) % 9 == 0;
        levels.ScanLine(y)[x] = on ? 255 : 0;
        if (on) bits.ScanLine(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    // And the picture widened to 32 bits first.
    TBitmap wide(c.w, c.h, TPixelFormat::pf32bit);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) std::memcpy(wide.ScanLine(y) + 4 * x, pixels[levels.ScanLine(y)[x]], 4);
    TBitmap expected, counted, fromBits, fromWide, fromRows;
    ASSERT_TRUE(ShrinkPicture(levels, pixels, c.sw, c.sh, expected));
    ASSERT_TRUE(ShrinkTwoLevelPicture(levels, pixels, c.sw, c.sh, counted));
    const uint8_t twoPixels[2][4] = {{30, 200, 10, 255}, {250, 0, 128, 255}};
    ASSERT_TRUE(ShrinkPicture(bits, twoPixels, c.sw, c.sh, fromBits));
    ASSERT_TRUE(ShrinkPicture(wide, c.sw, c.sh, fromWide));
    // And the widened rows handed over one at a time, as they are decoded.
    TRowShrinker rows(c.w, c.h, c.sw, c.sh);
    ASSERT_TRUE(rows.Ready());
    for (int y = 0; y < c.h; ++y) {
      EXPECT_FALSE(rows.Finish(fromRows));
      rows.AddRow(wide.ScanLine(y));
    }
    ASSERT_TRUE(rows.Finish(fromRows));
    for (int y = 0; y < c.sh; ++y) {
      ASSERT_EQ(0, std::memcmp(expected.ScanLine(y), counted.ScanLine(y), size_t(c.sw) * 4)) << "row " << y;
      ASSERT_EQ(0, std::memcmp(expected.ScanLine(y), fromBits.ScanLine(y), size_t(c.sw) * 4)) << "row " << y;
      ASSERT_EQ(0, std::memcmp(expected.ScanLine(y), fromWide.ScanLine(y), size_t(c.sw) * 4)) << "row " << y;
      ASSERT_EQ(0, std::memcmp(expected.ScanLine(y), fromRows.ScanLine(y), size_t(c.sw) * 4)) << "row " << y;
    }
  }
}

TEST(ImageDecoder, FailuresAndLimits) {
  TObjects o;
  // Over the limits: refused before any allocation, in both paths.
  for (uint8_t path : {0, 2}) {
    TPDFImageDecoder d;
    d.OutputPath = path;
    d.LoadFromXObject(o.Stream("<< /Width 40000 /Height 40000 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>", "abc"));
    EXPECT_TRUE(d.Failed) << int(path);
    EXPECT_LT(d.GetDataSize(), 1000);
  }
  // A tint transform that fails while the pixels are made fails the image.
  for (uint8_t path : {0, 2}) {
    TPDFImageDecoder f;
    f.OutputPath = path;
    f.LoadFromXObject(o.Stream("<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Separation /S /DeviceGray "
                               "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N -1 >>] >>",
                               std::string("\x00\x10", 2)));
    EXPECT_TRUE(f.Failed) << int(path);
    EXPECT_FALSE(f.Bitmap || f.Image) << int(path);
  }
  // The image fuzzer's finding (a picking byte, the image dictionary, an
  // empty mask dictionary and the data, split by NULs): a JBIG2 picture
  // whose dictionary lost its /Width, with a page of 655,759 x 400 pixels,
  // fails on the decode's smallest budget instead of making that page.
  const std::string finding =
      ReadWholeFile(std::string(VELOMIRA_FIXTURES) + "/fuzz/image_decoder/jbig2-picture-without-width");
  const size_t dictEnd = finding.find('\0', 1);
  ASSERT_NE(dictEnd, std::string::npos);
  TPDFImageDecoder sizeless;
  sizeless.LoadFromXObject(o.Stream(finding.substr(1, dictEnd - 1), finding.substr(dictEnd + 2)));
  EXPECT_TRUE(sizeless.Failed);
  EXPECT_LT(sizeless.GetDataSize(), 1000);
  // No dictionary, unknown spaces, odd depths: nothing to draw, no failure.
  for (const char* dict : {"<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /Pattern >>",
                           "<< /Width 2 /Height 1 /BitsPerComponent 3 /ColorSpace /DeviceGray >>",
                           "<< /Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceCMYK >>"}) {
    TPDFImageDecoder d;
    d.LoadFromXObject(o.Stream(dict, "abcdefghijklmnop"));
    EXPECT_FALSE(d.Failed) << dict;
    EXPECT_FALSE(d.BitmapReady) << dict;
  }
}

TEST(ImageDecoder, IccProfilesApplyOnceAndOnlyToTheirSpace) {
  // A grey profile whose curve is gamma 1.0 darkens mid-grey when shown
  // through sRGB; an RGB image does not take it.
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), linear);
  cmsFreeToneCurve(linear);
  const std::string profile = ProfileBytes(gray);
  TObjects o;
  o.Stream("<< /N 1 >>", profile, 40);
  o.Stream("<< /N 3 /Alternate /DeviceRGB >>", profile, 41);
  auto decode = [&](const std::string& space, int comps, bool ignore) {
    TPDFImageDecoder d;
    o.Prepare(d);
    d.IgnoreICCProfiles = ignore;
    d.LoadFromXObject(o.Image(Pixels(1, 1, comps, 8, std::vector<int>(size_t(comps), 128)), "/ColorSpace " + space));
    return BGR(*d.Bitmap, 0, 0)[0];
  };
  const int managed = decode("[/ICCBased 40 0 R]", 1, false);
  EXPECT_GT(managed, 170);  // linear 0.5 is about 188 in sRGB
  EXPECT_EQ(decode("[/ICCBased 40 0 R]", 1, true), 128);
  EXPECT_EQ(decode("[/ICCBased 41 0 R]", 3, false), 128);
  // Each thread keeps the transforms it built, by profile and kind of pixels:
  // the grey profile refused for RGB pixels still serves grey ones, and a
  // linear RGB profile serves every RGB picture that names it.
  EXPECT_EQ(decode("[/ICCBased 40 0 R]", 1, false), managed);
  const std::string rgbProfile = LinearRGBProfile();
  o.Stream("<< /N 3 >>", rgbProfile, 42);
  o.Stream("<< /N 1 >>", rgbProfile, 43);
  for (int round = 0; round < 2; ++round) {
    EXPECT_GT(decode("[/ICCBased 42 0 R]", 3, false), 170) << round;
    EXPECT_EQ(decode("[/ICCBased 43 0 R]", 1, false), 128) << round;
  }
}

// A profile's conversion of a picture takes each distinct colour of a row to
// the library once and keeps results by colour: every pixel still comes out
// as the library makes its colour, whether it repeats the pixel before it,
// a colour earlier in the row or an earlier row, or is new; for rows of many
// colours that crowd the kept results or skip them, and for 24- and 32-bit
// pixels (whose fourth byte stays).
TEST(ImageDecoder, IccConversionGivesTheLibrarysColourForEveryPixel) {
  const std::string profile = LinearRGBProfile();
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM reference = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  ASSERT_NE(reference, nullptr);
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  struct TCase {
    const char* name;
    std::function<void(int x, int y, uint8_t* bgr)> colour;
  } const cases[] = {
      {"every pixel new", [&](int, int, uint8_t* p) { p[0] = next(), p[1] = next(), p[2] = next(); }},
      {"runs of a few colours", [](int x, int y, uint8_t* p) { p[0] = uint8_t(x / 7 % 5 * 50), p[1] = uint8_t(y % 3 * 90), p[2] = 30; }},
      {"colours coming back in the row", [](int x, int y, uint8_t* p) { p[0] = uint8_t(x % 11 * 20), p[1] = uint8_t((x + y) % 4 * 60), p[2] = uint8_t(x % 2 * 200); }},
      {"noise over a few colours", [&](int x, int, uint8_t* p) { p[0] = uint8_t(x % 3 * 100 + next() % 2), p[1] = 128, p[2] = uint8_t(next() % 4); }},
      // Rows of new colours go through the library whole, and rows of few
      // colours after them back through the kept results.
      {"new colours, then a few", [&](int x, int y, uint8_t* p) {
         if (y < 20) p[0] = next(), p[1] = next(), p[2] = next();
         else p[0] = uint8_t(x / 9 % 4 * 60), p[1] = 70, p[2] = uint8_t(y % 2 * 150);
       }},
  };
  for (const TCase& c : cases)
    for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
      const int step = format == TPixelFormat::pf32bit ? 4 : 3;
      SCOPED_TRACE(std::string(c.name) + (step == 4 ? ", 32 bits" : ", 24 bits"));
      TPDFImageDecoder d;
      d.ColorSpace = "DeviceRGB";
      d.ICCProfile = CompressString(profile);
      TBitmap picture(1500, 72, format), expected(1500, 72, TPixelFormat::pf24bit);
      for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
          uint8_t* p = picture.ScanLine(y) + step * x;
          c.colour(x, y, p);
          if (step == 4) p[3] = uint8_t(x / 4);  // runs of whole pixels, and of colours across them
          std::memcpy(expected.ScanLine(y) + 3 * x, p, 3);
        }
      for (int y = 0; y < expected.Height(); ++y)
        cmsDoTransform(reference, expected.ScanLine(y), expected.ScanLine(y), cmsUInt32Number(expected.Width()));
      d.ApplyICCProfile(picture);
      int wrong = 0;
      for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
          const uint8_t* p = picture.ScanLine(y) + step * x;
          wrong += std::memcmp(p, expected.ScanLine(y) + 3 * x, 3) != 0 || (step == 4 && p[3] != uint8_t(x / 4));
        }
      EXPECT_EQ(wrong, 0);
    }
  cmsDeleteTransform(reference);
}

TEST(ImageDecoder, RasterBufferMatchesTheBitmap) {
  // (A CMYK alternate converts apart on purpose: the raster's tints go
  // through the simple CMYK formula.)
  const std::string sep =
      "/ColorSpace [/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.1 0.8 0.3] /N 1 >>]";
  struct TCase {
    const char* name;
    int comps, bits;
    std::string extra;
  };
  const TCase cases[] = {
      {"grey 8", 1, 8, "/ColorSpace /DeviceGray"},
      {"grey 4 Decode 1 0", 1, 4, "/ColorSpace /DeviceGray /Decode [1 0]"},
      {"grey 1", 1, 1, "/ColorSpace /DeviceGray"},
      {"grey 1 Decode 1 0", 1, 1, "/ColorSpace /DeviceGray /Decode [1 0]"},
      {"RGB 8", 3, 8, "/ColorSpace /DeviceRGB"},
      {"RGB 16", 3, 16, "/ColorSpace /DeviceRGB"},
      {"RGB 2 Decode 1 0", 3, 2, "/ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]"},
      {"CMYK 8", 4, 8, "/ColorSpace /DeviceCMYK"},
      {"Indexed RGB 4", 1, 4, "/ColorSpace [/Indexed /DeviceRGB 15 <" + std::string(96, '7') + ">]"},
      {"Indexed gray 8", 1, 8, "/ColorSpace [/Indexed /DeviceGray 255 <" + std::string(512, 'C') + ">]"},
      {"Lab 8", 3, 8, "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-60 60 -60 60] >>]"},
      {"Separation 8", 1, 8, sep},
  };
  for (const TCase& c : cases) {
    TObjects o;
    const TTestImage image = GradientImage(9, 5, c.comps, c.bits);
    TPDFImageDecoder bitmap, raster;
    raster.OutputPath = 2;
    bitmap.LoadFromXObject(o.Image(image, c.extra));
    raster.LoadFromXObject(o.Image(image, c.extra));
    ASSERT_TRUE(bitmap.Bitmap && raster.Image) << c.name;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) {
        const std::vector<int> a = BGR(*bitmap.Bitmap, x, y), b = RasterBGR(raster, x, y);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(a[k], b[k], 1) << c.name << " at " << x << "," << y;
      }
  }
}

TEST(ImageDecoder, RasterBufferLayouts) {
  TObjects o;
  TPDFImageDecoder rgb;
  rgb.OutputPath = 2;
  rgb.LoadFromXObject(o.Image(Pixels(1, 1, 3, 8, {10, 20, 30}), "/ColorSpace /DeviceRGB"));
  EXPECT_EQ(rgb.Image->ImageData, (TOvpImageByteArray{30, 20, 10}));
  EXPECT_EQ(rgb.GetDataSize(), 3);

  // Raw samples one byte short leave a zero image.
  TPDFImageDecoder shortData;
  shortData.OutputPath = 2;
  shortData.LoadFromXObject(o.Stream("<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>", "abcde"));
  EXPECT_EQ(shortData.Image->ImageData, TOvpImageByteArray(6, 0));

  // Indexed RGB keeps its indices with a 1024-byte palette.
  TPDFImageDecoder indexed;
  indexed.OutputPath = 2;
  indexed.LoadFromXObject(o.Image(Pixels(2, 1, 1, 8, {0, 3}), "/ColorSpace [/Indexed /DeviceRGB 3 <0102030405060708090A0B0C>]"));
  EXPECT_EQ(indexed.Image->Components, 1);
  ASSERT_EQ(indexed.StencilPalette.size(), 1024u);
  EXPECT_EQ(indexed.StencilPalette[12], 0x0C);
  EXPECT_EQ(indexed.StencilPalette[15], 255);
  EXPECT_EQ(indexed.StencilPalette[16 + 3], 0);

  for (auto [w, h, ew, eh] : std::vector<std::array<int, 4>>{{12000, 3000, 6000, 1500}, {3000, 12000, 1500, 6000}, {6000, 6000, 6000, 6000}}) {
    TOvpImage im(w, h, 1, 1);
    TPDFImageDecoder::LimitImageSize(6000, 6000, &im);
    EXPECT_EQ(im.Width, ew);
    EXPECT_EQ(im.Height, eh);
  }
}

}  // namespace
