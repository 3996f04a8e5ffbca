// SPDX-License-Identifier: Apache-2.0
#include "output/EpsExport.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/ByteFilters.h"
#include "core/Flate.h"
#include "core/Limits.h"
#include "images/DitherEngine.h"
#include "platform/Bitmap.h"

namespace {

// The text of a custom-colour command from its first "(" to the ")" that
// closes the string (escaped parentheses inside do not close it); empty when
// there is no string.
std::string::size_type StringEnd(const std::string& command, std::string::size_type open) {
  for (auto i = open + 1; i < command.size(); ++i) {
    if (command[i] == '\\') ++i;
    else if (command[i] == ')') return i;
  }
  return std::string::npos;
}

// The picture's rows as PostScript samples, top row first.
std::string SampleRows(const TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  std::string rows;
  const int bpp = bitmap.BitsPerPixel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = const_cast<TBitmap&>(bitmap).ScanLine(y);
    switch (bpp) {
      case 1: rows.append(reinterpret_cast<const char*>(p), size_t((w + 7) / 8)); break;
      case 8: rows.append(reinterpret_cast<const char*>(p), size_t(w)); break;
      case 24:
      case 32: {
        const int step = bpp / 8;
        for (int x = 0; x < w; ++x, p += step) {
          rows += char(p[2]);
          rows += char(p[1]);
          rows += char(p[0]);
        }
        break;
      }
      default: break;
    }
  }
  return rows;
}

// Coverage levels (8 bits, 255 painting) as 1-bit rows, top first, set
// where the level is at least half.
std::string CoverageBits(const TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const size_t rowBytes = size_t((w + 7) / 8);
  std::string rows(rowBytes * size_t(h), '\0');
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = const_cast<TBitmap&>(bitmap).ScanLine(y);
    for (int x = 0; x < w; ++x)
      if (p[x] >= 128) rows[size_t(y) * rowBytes + size_t(x / 8)] |= char(0x80 >> (x % 8));
  }
  return rows;
}

}  // namespace

void TPDFEPSExport::Number(std::string& line, double value) {
  if (!std::isfinite(value)) value = 0;
  line += FormatDecimalText(value, 4);
  line += ' ';
}

bool TPDFEPSExport::Cut() const { return FBound && FBound->Cut(); }

void TPDFEPSExport::AddLine(std::string line) {
  if (Cut()) return;
  if (!line.empty() && line.back() == ' ') line.pop_back();
  // A line counts as the list holds it (its item) and as it is written
  // (its text and line end): the whole file is kept until it is saved.
  if (FBound && !FBound->Take(sizeof(TKestrelStringItem) + line.size() + 2)) {
    FLines.Add("% The page was cut here: its drawing passes the " + std::to_string(FBound->Limit() >> 20) +
               " MB an EPS page may take.");
    return;
  }
  FLines.Add(line);
}

void TPDFEPSExport::WriteHeader(double llx, double lly, double urx, double ury,
                                PDFLimits::TPageOutputBound* bound) {
  FBound = bound;
  FLines.Clear();
  FCustomColors.Clear();
  FColorStack.clear();
  // No colour is current: the first command is written whatever it is (a
  // PostScript interpreter starts in black, not in the PDF's colour).
  FLastColor.clear();
  FHasPoint = false;
  auto box = [](double v) {
    const double r = std::nearbyint(std::isfinite(v) ? v : 0);
    return IntToText(int64_t(std::clamp(r, -1e9, 1e9)));
  };
  AddLine("%!PS-Adobe-3.0 EPSF-3.0");
  AddLine("%%BoundingBox: " + box(llx) + " " + box(lly) + " " + box(urx) + " " + box(ury));
  AddLine("%%Creator: (Kestrel PDF Library XVer)");
  AddLine("%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)");
  AddLine("%%EndComments");
  AddLine("%%OrvantaPDFLibrary-Start");
  static const char* const kProcedures[] = {
      "/c { curveto } def",  "/cm { concat } def",     "/cp { currentpoint } def",
      "/d { setdash } def",  "/f { fill } def",        "/f* { eofill } def",
      "/h { closepath } def", "/j { setlinejoin } def", "/J { setlinecap } def",
      "/l { lineto } def",   "/m { moveto } def",      "/M { setmiterlimit } def",
      "/n { newpath } def",  "/q { gsave } def",       "/Q { grestore } def",
      "/s { stroke } def",   "/w { setlinewidth } def", "/W { clip } def",
      "/W* { eoclip } def",
  };
  for (const char* p : kProcedures) AddLine(p);
  AddLine("%%OrvantaPDFLibrary-End");
}

void TPDFEPSExport::WriteTrailer() {
  const int at = FLines.IndexOf("%%EndComments");
  if (at >= 0) {
    std::vector<std::string> names, values;
    for (int i = 0; i < FCustomColors.GetCount(); ++i) {
      const std::string& c = FCustomColors.GetString(i);
      const auto open = c.find('(');
      const auto close = open == std::string::npos ? std::string::npos : StringEnd(c, open);
      if (close == std::string::npos) continue;
      names.push_back(c.substr(open, close - open + 1));
      values.push_back(c.substr(0, close + 1));
    }
    int insert = at;
    for (size_t i = 0; i < names.size(); ++i)
      FLines.Insert(insert++, (i == 0 ? "%%DocumentCustomColors: " : "%%+ ") + names[i]);
    for (size_t i = 0; i < values.size(); ++i)
      FLines.Insert(insert++, (i == 0 ? "%%CMYKCustomColor: " : "%%+ ") + values[i]);
  }
  FLines.Add("%%EOF");
}

void TPDFEPSExport::QuadCurveTo(double x1, double y1, double x2, double y2) {
  const double cx = FCurrentX, cy = FCurrentY;
  CurveTo(cx + (x1 - cx) * 2 / 3, cy + (y1 - cy) * 2 / 3, x1 + (x2 - x1) / 3, y1 + (y2 - y1) / 3,
               x2, y2);
}

void TPDFEPSExport::FillAndStroke() {
  AddLine("q");
  AddLine("f");
  AddLine("Q");
  Stroke();
}

void TPDFEPSExport::WritePoint(double x, double y, const char* op) {
  if (Cut()) return;
  std::string line;
  Number(line, x);
  Number(line, y);
  // A segment without a start (damaged content) starts a figure there:
  // PostScript refuses lines and curves without a current point.
  AddLine(line + (FHasPoint ? op : "m"));
  FCurrentX = x, FCurrentY = y;
  FHasPoint = true;
}

void TPDFEPSExport::MoveTo(double x, double y) { WritePoint(x, y, "m"); }
void TPDFEPSExport::LineTo(double x, double y) { WritePoint(x, y, "l"); }

void TPDFEPSExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!FHasPoint) return WritePoint(x3, y3, "m");
  if (Cut()) return;
  std::string line;
  for (double v : {x1, y1, x2, y2, x3, y3}) Number(line, v);
  AddLine(line + "c");
  FCurrentX = x3, FCurrentY = y3;
}

void TPDFEPSExport::WriteCurveToV(double x2, double y2, double x3, double y3) {
  if (!FHasPoint) return WritePoint(x3, y3, "m");
  if (Cut()) return;
  std::string line = "cp ";
  for (double v : {x2, y2, x3, y3}) Number(line, v);
  AddLine(line + "c");
  FCurrentX = x3, FCurrentY = y3;
}

void TPDFEPSExport::WriteCurveToY(double x1, double y1, double x3, double y3) {
  CurveTo(x1, y1, x3, y3, x3, y3);
}

void TPDFEPSExport::ClosePath() { AddLine("h"); }
void TPDFEPSExport::BeginPath() {
  AddLine("n");
  FHasPoint = false;
}

void TPDFEPSExport::WriteFill(bool evenOdd) {
  AddLine(evenOdd ? "f*" : "f");
  FHasPoint = false;
}

void TPDFEPSExport::Stroke() {
  AddLine("s");
  FHasPoint = false;
}
void TPDFEPSExport::Clip(bool evenOdd) { AddLine(evenOdd ? "W*" : "W"); }

void TPDFEPSExport::ConcatMatrix(double a, double b, double c, double d, double e, double f) {
  std::string line = "[ ";
  for (double v : {a, b, c, d, e, f}) Number(line, v);
  AddLine(line + "] cm");
}

void TPDFEPSExport::SaveState() {
  AddLine("q");
  FColorStack.push_back(FLastColor);
}

void TPDFEPSExport::RestoreState() {
  AddLine("Q");
  if (!FColorStack.empty()) {
    FLastColor = std::move(FColorStack.back());
    FColorStack.pop_back();
  }
}

void TPDFEPSExport::SetLineWidth(double width) {
  if (!std::isfinite(width)) width = 1;
  std::string line;
  Number(line, width);
  AddLine(line + "w");
}

void TPDFEPSExport::SetLineCap(int32_t cap) { AddLine(IntToText(std::clamp(cap, 0, 2)) + " J"); }
void TPDFEPSExport::SetLineJoin(int32_t join) { AddLine(IntToText(std::clamp(join, 0, 2)) + " j"); }

void TPDFEPSExport::SetMiterLimit(double limit) {
  // PostScript refuses a limit below 1 (rangecheck): the smallest it takes.
  if (!(limit >= 1)) limit = 1;
  std::string line;
  Number(line, std::min(limit, 1e6));
  AddLine(line + "M");
}

void TPDFEPSExport::SetDash(const std::vector<double>& dash, double phase) {
  // An array of zeros, or with a negative length, is refused by PostScript
  // (and by PDF): it draws solid.
  bool usable = !dash.empty();
  bool anyLength = false;
  for (double d : dash) {
    if (!(d >= 0) || !std::isfinite(d)) usable = false;
    if (d > 0) anyLength = true;
  }
  std::string line = "[ ";
  if (usable && anyLength)
    for (double d : dash) Number(line, d);
  line += "] ";
  Number(line, usable && anyLength && std::isfinite(phase) ? phase : 0);
  AddLine(line + "d");
}

void TPDFEPSExport::SetColor(const std::string& command) {
  if (command.find("findcmykcustomcolor") != std::string::npos && FCustomColors.IndexOf(command) < 0)
    FCustomColors.Add(command);
  if (command == FLastColor) return;
  AddLine(command);
  FLastColor = command;
}

void TPDFEPSExport::DrawImage(const TBitmap& bitmap, const TBitmap* mask, bool stencil, const std::string& name) {
  if (Cut()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0) return;
  const int bpp = bitmap.BitsPerPixel();
  auto stream = [&](const std::string& rows, const std::string& target) {
    AddLine("currentfile /ASCII85Decode filter /FlateDecode filter");
    AddLine("/ReusableStreamDecode filter");
    // The encoder breaks its lines with CR LF; each becomes a line here.
    const std::string text = EncodeASCII85(CompressString(rows));
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      if (end > start) AddLine(text.substr(start, end - start));
      start = end + 1;
    }
    AddLine("/" + target + name + " exch def");
  };
  auto dictionary = [&](const std::string& dictName, int width, int height, int bits,
                        const std::string& source, const std::string& decode, bool imageType) {
    AddLine("/" + dictName + name + " 8 dict def");
    AddLine(dictName + name + " begin");
    if (imageType) AddLine("/ImageType 1 def");
    AddLine("/Width " + IntToText(width) + " def");
    AddLine("/Height " + IntToText(height) + " def");
    AddLine("/BitsPerComponent " + IntToText(bits) + " def");
    AddLine("/DataSource " + source + name + " def");
    AddLine("/MultipleDataSources false def");
    AddLine("/ImageMatrix [ " + IntToText(width) + " 0 0 " + IntToText(-height) + " 0 " + IntToText(height) +
            " ] def");
    if (!decode.empty()) AddLine("/Decode " + decode + " def");
    AddLine("end");
  };

  if (stencil && bpp == 8) {
    // Coverage painted in the current colour.
    stream(CoverageBits(bitmap), "datastreamfor");
    dictionary("ImageDataDictionaryfor", w, h, 1, "datastreamfor", "[ 1 0 ]", true);
    AddLine("datastreamfor" + name + " resetfile");
    AddLine("ImageDataDictionaryfor" + name + " imagemask");
    return;
  }

  // Masks of grey levels (255 opaque), or black and white ones (a mask
  // stream's bits through their colour table).
  const int maskBits = mask ? mask->BitsPerPixel() : 0;
  const bool masked = mask && mask->Width() > 0 && mask->Height() > 0 && (maskBits == 8 || maskBits == 1);
  int mw = 0, mh = 0;
  if (masked) {
    const int sw = mask->Width(), sh = mask->Height();
    const auto& palette = mask->Palette();
    std::string rows;
    if (maskBits == 1) {
      // Black and white already: the mask's own bits, a set one where its
      // colour table makes the bit opaque.
      mw = sw;
      mh = sh;
      const size_t rowBytes = size_t((mw + 7) / 8);
      rows.assign(rowBytes * size_t(mh), '\0');
      uint8_t flip = 0;
      const bool set0 = (palette.size() > 0 ? palette[0].Blue : 0) >= 128;
      const bool set1 = (palette.size() > 1 ? palette[1].Blue : 255) >= 128;
      if (set0 == set1) {
        // Every bit alike: all opaque or all clear.
        if (set0) std::fill(rows.begin(), rows.end(), char(0xFF));
      } else {
        if (set0) flip = 0xFF;
        for (int y = 0; y < mh; ++y) {
          const uint8_t* src = mask->ScanLine(y);
          char* out = rows.data() + size_t(y) * rowBytes;
          for (size_t i = 0; i < rowBytes; ++i) out[i] = char(src[i] ^ flip);
        }
      }
    } else {
      // Grey levels: at twice the mask's size, dithered to black and white a
      // row at a time, while that stays within kMaskSamples; a larger mask
      // is dithered at its own size.
      constexpr int64_t kMaskSamples = int64_t(1) << 26;
      const bool doubled = int64_t(sw) * sh * 4 <= kMaskSamples;
      mw = doubled ? sw * 2 : sw;
      mh = doubled ? sh * 2 : sh;
      const size_t rowBytes = size_t((mw + 7) / 8);
      rows.assign(rowBytes * size_t(mh), '\0');
      TMonochromeLookup lookup;
      TStuckiDitherer ditherer(mw, lookup);
      std::vector<uint8_t> level(static_cast<size_t>(mw));
      for (int y = 0; y < mh; ++y) {
        const uint8_t* src = mask->ScanLine(int(int64_t(y) * sh / mh));
        for (int x = 0; x < mw; ++x) level[size_t(x)] = src[int64_t(x) * sw / mw];
        char* out = rows.data() + size_t(y) * rowBytes;
        for (int32_t x = ditherer.Column(); x >= 0 && x < mw; x = ditherer.Column()) {
          int32_t r, g, b;
          const uint8_t v = level[size_t(x)];
          if (ditherer.DitherPixel(v, v, v, r, g, b)) out[x / 8] |= char(0x80 >> (x % 8));
        }
        ditherer.NextRow();
      }
    }
    stream(rows, "maskstreamfor");
  }

  stream(SampleRows(bitmap), "datastreamfor");
  std::string decode;
  int bits = 8;
  switch (bpp) {
    case 1:
      AddLine("/DeviceGray setcolorspace");
      // The decoder has applied the image's Decode already: a set bit is white.
      decode = "[ 0 1 ]";
      bits = 1;
      break;
    case 8:
      AddLine("/DeviceGray setcolorspace");
      decode = "[ 0 1 ]";
      break;
    case 24:
    case 32:
      AddLine("/DeviceRGB setcolorspace");
      decode = "[ 0 1 0 1 0 1 ]";
      break;
    default: break;
  }
  dictionary("ImageDataDictionaryfor", w, h, bits, "datastreamfor", decode, true);
  if (masked) {
    // A set mask bit (opaque) paints the picture.
    dictionary("ImageMaskDictionaryfor", mw, mh, 1, "maskstreamfor", "[ 1 0 ]", true);
    AddLine("/MaskedImageDictionaryfor" + name + " 7 dict def");
    AddLine("MaskedImageDictionaryfor" + name + " begin");
    AddLine("/ImageType 3 def");
    AddLine("/InterleaveType 3 def");
    AddLine("/MaskDict ImageMaskDictionaryfor" + name + " def");
    AddLine("/DataDict ImageDataDictionaryfor" + name + " def");
    AddLine("end");
    AddLine("maskstreamfor" + name + " resetfile");
    AddLine("datastreamfor" + name + " resetfile");
    AddLine("MaskedImageDictionaryfor" + name + " image");
  } else {
    AddLine("datastreamfor" + name + " resetfile");
    AddLine("ImageDataDictionaryfor" + name + " image");
  }
}
