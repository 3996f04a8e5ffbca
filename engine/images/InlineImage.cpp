// SPDX-License-Identifier: Apache-2.0
#include "images/InlineImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/CharacterClasses.h"
#include "core/Flate.h"
#include "core/Objects.h"
#include "images/ImageDecoder.h"

namespace {

TPDFObject* ResolveInlineObject(TPDFObject* object, const TPDFLookupObjectEvent& resolver) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(object);
  if (!ref) return object;
  return resolver ? resolver(ref) : ref->Resolve();
}

int32_t TokenInt(const std::string& token) {
  char* end = nullptr;
  const long v = std::strtol(token.c_str(), &end, 10);
  return (!token.empty() && end && *end == 0 && v >= INT32_MIN && v <= INT32_MAX) ? int32_t(v) : 0;
}

// Reads an array text after its "[": "[ a b c ]", elements through expand
// when asked. Stops at "]" or the end of the text.
std::string ReadArrayText(std::string_view text, int64_t& position, bool expand) {
  std::string out = "[ ";
  for (;;) {
    std::string token = NextInlineToken(text, position);
    if (token.empty() || token == "]") break;
    if (token == "[") token = ReadArrayText(text, position, expand);
    out += (expand ? ExpandInlineName(token) : token) + " ";
  }
  out.back() = ' ';
  return out + "]";
}

// Bytes the image's samples take, for the searches that need a size.
int64_t ExpectedSize(const TPDFInlineImage& image, bool iccIsRGB) {
  const std::string& cs = image.ColorSpace;
  int64_t k = 1;
  if (cs == "RGB" || cs == "DeviceRGB" || (iccIsRGB && cs == "ICCBased")) k = 3;
  else if (cs == "CMYK" || cs == "DeviceCMYK") k = 4;
  if (image.Width <= 0 || image.Height <= 0 || image.BitsPerComponent <= 0) return 0;
  return int64_t(image.Height) * ((int64_t(image.Width) * image.BitsPerComponent + 7) / 8) * k;
}

// Inflates a growing prefix of the data forward, once: only the count of
// bytes made is kept, so every EI candidate costs the bytes since the last.
class TForwardInflater {
 public:
  TForwardInflater(bool runLength, size_t start) : FRunLength(runLength), FFed(start) {}
  // Feeds the bytes up to (not including) end; the count of bytes that the
  // data gives so far.
  int64_t FeedTo(std::string_view text, size_t end) {
    if (FEnded || end <= FFed) return Count();
    FInflater.SetInput(text.data() + FFed, end - FFed);
    unsigned char buffer[16384];
    while (FInflater.InputLeft() > 0 && !FEnded) {
      size_t made = 0;
      const TZlibInflater::TStep step = FInflater.Inflate(buffer, sizeof buffer, made);
      if (FRunLength) CountRunLength(buffer, made);
      else FInflated += int64_t(made);
      // The end, or damage: what came out so far counts.
      if (step != TZlibInflater::TStep::Progress) FEnded = true;
    }
    FFed = end;
    return Count();
  }

 private:
  int64_t Count() const { return FRunLength ? FDecoded : FInflated; }
  // RunLength decoding counted, not kept: a length byte n < 128 copies
  // n + 1 bytes, n > 128 repeats the next byte 257 - n times, 128 ends.
  void CountRunLength(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n && !FRunEnded; ++i) {
      if (FLiteral > 0) {
        --FLiteral;
        ++FDecoded;
      } else if (FRepeat > 0) {
        FDecoded += FRepeat;
        FRepeat = 0;
      } else if (p[i] < 128) {
        FLiteral = p[i] + 1;
      } else if (p[i] > 128) {
        FRepeat = 257 - p[i];
      } else {
        FRunEnded = true;
      }
    }
  }

  TZlibInflater FInflater;
  bool FEnded = false, FRunLength;
  size_t FFed;
  int64_t FInflated = 0, FDecoded = 0;
  int FLiteral = 0, FRepeat = 0;
  bool FRunEnded = false;
};

// Whether the EI at is followed by white space and text-like bytes, or ends
// the text (content that stops right after EI is common enough).
bool EIEndsData(std::string_view text, size_t at) {
  return at + 2 == text.size() || IsInlineDataEnd(text, at + 2);
}

// The general search from position (0-based): the first "EI" that ends the
// data. npos when there is none.
size_t FindEI(std::string_view text, size_t from) {
  for (size_t at = text.find("EI", from); at != std::string_view::npos; at = text.find("EI", at + 1))
    if (EIEndsData(text, at)) return at;
  return std::string_view::npos;
}

// An image whose data end was not found by its filter: reading goes on
// after the first EI that the general search finds (the end of the text when
// there is none), so the content after the image is not lost. Always false.
bool SkipUnread(std::string_view text, size_t start, int64_t& position) {
  const size_t at = FindEI(text, start);
  position = at == std::string_view::npos ? int64_t(text.size()) + 1 : int64_t(at) + 2 + 1;
  return false;
}

}  // namespace

std::string NextInlineToken(std::string_view text, int64_t& position) {
  size_t p = size_t(std::max<int64_t>(position, 1) - 1);
  while (p < text.size() && IsPDFWhiteSpace(static_cast<unsigned char>(text[p]))) ++p;
  if (p >= text.size()) {
    position = int64_t(text.size()) + 1;
    return {};
  }
  const size_t start = p;
  const char c = text[p];
  if (p + 1 == text.size()) {
    ++p;
  } else if (c == '(') {
    int depth = 0;
    for (; p < text.size(); ++p) {
      if (text[p] == '\\') {
        ++p;
        continue;
      }
      if (text[p] == '(') ++depth;
      else if (text[p] == ')' && --depth == 0) {
        ++p;
        break;
      }
    }
  } else if (c == '<') {
    const size_t close = text.find('>', p);
    p = close == std::string_view::npos ? text.size() : close;
    while (p < text.size() && text[p] == '>') ++p;
  } else if (c == '[' || c == ']' || c == '\'') {
    ++p;
  } else {
    ++p;
    while (p < text.size()) {
      const unsigned char d = static_cast<unsigned char>(text[p]);
      if (IsPDFWhiteSpace(d) || d == '(' || d == '/' || d == '<' || d == '[' || d == ']') break;
      ++p;
    }
  }
  position = int64_t(std::min(p, text.size())) + 1;
  return std::string(text.substr(start, p - start));
}

std::string ExpandInlineName(const std::string& token) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"/G", "/DeviceGray"}, {"/RGB", "/DeviceRGB"}, {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
      {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"}, {"/LZW", "/LZWDecode"},
      {"/Fl", "/FlateDecode"}, {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"},
      {"/DCT", "/DCTDecode"},
  };
  for (const auto& [abbreviation, name] : kNames)
    if (token == abbreviation) return name;
  return token;
}

bool IsInlineDataEnd(std::string_view text, size_t p) {
  if (p >= text.size() || !IsPDFWhiteSpace(static_cast<unsigned char>(text[p]))) return false;
  if (p + 10 >= text.size()) return true;
  for (size_t i = p + 1; i <= p + 10; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!((c >= 32 && c <= 122) || IsPDFWhiteSpace(c))) return false;
  }
  return true;
}

std::string LookupInlineColorSpace(const std::string& name, TPDFDictionary* resources,
                                   const TPDFLookupObjectEvent& resolver) {
  if (name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" || name == "/Indexed")
    return name.substr(1);
  if (!resources) return {};
  std::string result = "/DeviceRGB";
  TPDFDictionary* spaces =
      PDFObjectAs<TPDFDictionary>(ResolveInlineObject(resources->GetValue("ColorSpace"), resolver));
  if (!spaces || name.size() < 2) return result;
  TPDFArray* array = PDFObjectAs<TPDFArray>(ResolveInlineObject(spaces->GetValue(name.substr(1)), resolver));
  if (!array || array->GetCount() < 2) return result;
  const TPDFName* family = PDFObjectAs<TPDFName>(ResolveInlineObject(array->GetItem(0), resolver));
  if (!family) return result;
  result = std::string(family->GetValue());
  if (result == "CalRGB") result = "DeviceRGB";
  if (result != "Indexed") return result;
  // Indexed: the whole space as array text, the lookup kept byte for byte.
  std::string base;
  TPDFObject* b = ResolveInlineObject(array->GetItem(1), resolver);
  if (const TPDFName* n = PDFObjectAs<TPDFName>(b)) base = std::string(n->GetValue());
  else if (const TPDFArray* a = PDFObjectAs<TPDFArray>(b); a && a->GetCount() > 0)
    if (const TPDFName* n0 = PDFObjectAs<TPDFName>(ResolveInlineObject(a->GetItem(0), resolver)))
      base = std::string(n0->GetValue());
  const TPDFNumeric* hivalNumber = PDFObjectAs<TPDFNumeric>(ResolveInlineObject(array->GetItem(2), resolver));
  const int32_t hival = std::clamp(hivalNumber ? hivalNumber->GetInteger() : 255, 0, 255);
  std::string lookup;
  TPDFObject* l = ResolveInlineObject(array->GetItem(3), resolver);
  if (const TPDFString* s = PDFObjectAs<TPDFString>(l)) lookup.assign(s->GetValue());
  else if (TPDFStream* stream = PDFObjectAs<TPDFStream>(l))
    stream->Decode(lookup, [&](TPDFObject* o) { return ResolveInlineObject(o, resolver); });
  const size_t entry = (base == "DeviceRGB" || base == "CalRGB") ? 3 : base == "DeviceCMYK" ? 4 : 0;
  if (entry && lookup.size() <= size_t(hival + 1) * entry) lookup.resize(size_t(hival + 1) * entry, '\0');
  static const char* digits = "0123456789ABCDEF";
  std::string hex = "<";
  for (unsigned char c : lookup) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return "[ /Indexed /" + base + " " + std::to_string(hival) + " " + hex + "> ]";
}

bool ReadInlineImage(std::string_view text, int64_t& position, TPDFInlineImage& image,
                     TPDFDictionary* resources, const TPDFLookupObjectEvent& resolver) {
  image = TPDFInlineImage();
  std::string token;
  for (;;) {
    token = NextInlineToken(text, position);
    if (token.empty() || token == "ID") break;
    if (token == "/W" || token == "/Width") {
      image.Width = TokenInt(NextInlineToken(text, position));
    } else if (token == "/H" || token == "/Height") {
      image.Height = TokenInt(NextInlineToken(text, position));
    } else if (token == "/BPC" || token == "/BitsPerComponent") {
      image.BitsPerComponent = TokenInt(NextInlineToken(text, position));
    } else if (token == "/IM" || token == "/ImageMask") {
      image.ImageMask = NextInlineToken(text, position) == "true";
      if (image.ImageMask) image.ColorSpace = "/DeviceGray";
    } else if (token == "/CS" || token == "/ColorSpace") {
      std::string value = NextInlineToken(text, position);
      value = value == "[" ? ReadArrayText(text, position, true) : ExpandInlineName(value);
      image.ColorSpaceName = value;
      image.ColorSpace = value.starts_with("/") ? LookupInlineColorSpace(value, resources, resolver) : value;
    } else if (token == "/D" || token == "/Decode") {
      std::string value = NextInlineToken(text, position);
      image.Decode = value == "[" ? ReadArrayText(text, position, false) : value;
    } else if (token == "/DP" || token == "/DecodeParms") {
      std::string value = NextInlineToken(text, position);
      image.DecodeParms = value == "[" ? ReadArrayText(text, position, false) : "[ " + value + " ]";
    } else if (token == "/F" || token == "/Filter") {
      std::string value = NextInlineToken(text, position);
      image.Filter = value == "[" ? ReadArrayText(text, position, true) : ExpandInlineName(value);
    }
  }
  if (image.BitsPerComponent == 0 && image.ColorSpace == "/DeviceGray") image.BitsPerComponent = 1;
  if (token != "ID") return false;

  // One white-space byte follows ID.
  const size_t start = size_t(position - 1) + 1;
  image.DataStart = int64_t(start) + 1;
  if (start > text.size()) return false;
  size_t end = std::string_view::npos;  // 0-based index of the E of EI
  size_t dataEnd = 0;                   // 0-based index one past the data
  bool pastEI = false;                  // the data's end is known without EI
  size_t searchFrom = start;
  const std::string& f = image.Filter;
  if (f == "/DCTDecode" && start + 1 < text.size() && uint8_t(text[start]) == 0xFF &&
      uint8_t(text[start + 1]) == 0xD8) {
    // Walk the JPEG segments to EOI.
    size_t p = start + 2;
    bool eoi = false;
    while (p + 1 < text.size()) {
      const uint8_t a = uint8_t(text[p]), m = uint8_t(text[p + 1]);
      if (a != 0xFF) break;
      if (m == 0xD9) {
        eoi = true;
        p += 2;
        break;
      }
      if (m == 0xFF) {
        ++p;  // fill byte
        continue;
      }
      p += 2;
      if (m == 0xDA || (m >= 0xD0 && m <= 0xD7)) {
        if (m == 0xDA) {
          if (p + 1 >= text.size()) break;
          p += (size_t(uint8_t(text[p])) << 8 | uint8_t(text[p + 1]));
        }
        while (p + 1 < text.size() && !(uint8_t(text[p]) == 0xFF && uint8_t(text[p + 1]) != 0)) ++p;
      } else if (m != 0x01) {
        if (p + 1 >= text.size()) break;
        p += (size_t(uint8_t(text[p])) << 8 | uint8_t(text[p + 1]));
      }
    }
    if (eoi) {
      dataEnd = std::min(p, text.size());
      pastEI = true;
    } else {
      searchFrom = std::min(p, text.size());
    }
  } else if (f == "/ASCII85Decode" || f.starts_with("[ /ASCII85Decode")) {
    // Up to the "~>" that ends the text (inclusive); none gives no data.
    const size_t mark = text.find("~>", start);
    dataEnd = mark == std::string_view::npos ? start : mark + 2;
    pastEI = true;
  } else if (f == "/FlateDecode" || f == "[ /FlateDecode /RunLengthDecode ]") {
    const bool runLength = f != "/FlateDecode";
    const int64_t expected = ExpectedSize(image, !runLength);
    TForwardInflater inflater(runLength, start);
    for (size_t at = text.find("EI", start); at != std::string_view::npos; at = text.find("EI", at + 1)) {
      if (!EIEndsData(text, at)) continue;
      // The data ends before the white space that precedes EI, or at E.
      if (inflater.FeedTo(text, at) >= expected - 3) {
        end = at;
        break;
      }
    }
    if (end == std::string_view::npos) return SkipUnread(text, start, position);
  } else if (f.empty()) {
    const int64_t expected = ExpectedSize(image, false);
    const size_t from = size_t(std::min<int64_t>(int64_t(start) + expected, int64_t(text.size())));
    const size_t at = text.find("EI", from);
    if (at == std::string_view::npos) return SkipUnread(text, start, position);
    end = at;
  }
  if (!pastEI && end == std::string_view::npos) {
    end = FindEI(text, searchFrom);
    if (end == std::string_view::npos) return SkipUnread(text, start, position);
  }
  if (pastEI) {
    // Past the data: up to and including the EI that follows (or the end).
    int64_t p = int64_t(dataEnd) + 1;
    for (;;) {
      const std::string t = NextInlineToken(text, p);
      if (t.empty() || t == "EI") break;
    }
    position = p;
  } else {
    dataEnd = end;
    position = int64_t(end) + 2 + 1;
  }
  image.DataEnd = int64_t(dataEnd);
  if (dataEnd > start) image.Data.assign(text.substr(start, dataEnd - start));
  return true;
}

void TPDFImageDecoder::LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* structure) {
  Structure = structure;
  Width = image.Width;
  Height = image.Height;
  BitsPerComponent = image.BitsPerComponent;
  Filter = image.Filter;
  Data = image.Data;
  DecodeParms = image.DecodeParms;
  Decode = image.Decode;
  IsInline = true;
  if (image.ImageMask) MaskKind = 1;
  // The colour space comes from the parsed value, so that the bytes of an
  // Indexed lookup stay as they were read.
  if (image.ColorSpaceObject) {
    ColorSpace = ResolveColorSpace(image.ColorSpaceObject);
  } else if (image.ColorSpace.starts_with("[")) {
    TPDFStructure parser;
    if (structure) parser.OnResolveIndirect = structure->OnResolveIndirect;
    TPDFArray* array = PDFObjectAs<TPDFArray>(parser.ParseObject(image.ColorSpace));
    if (array) {
      // Abbreviated family and base names inside the array.
      for (int32_t i = 0; i < std::min<int32_t>(2, array->GetCount()); ++i)
        if (TPDFName* n = PDFObjectAs<TPDFName>(array->GetItem(i)))
          n->SetValue(ExpandInlineName("/" + std::string(n->GetValue())).substr(1));
      ColorSpace = ResolveColorSpace(array);
    } else {
      ColorSpace.clear();
    }
  } else {
    std::string name = image.ColorSpace;
    if (!name.starts_with("/") && !name.empty()) name = "/" + name;
    ColorSpace = ExpandInlineName(name);
    if (!ColorSpace.empty()) ColorSpace.erase(0, 1);
  }
  ApplyFilters();
}
