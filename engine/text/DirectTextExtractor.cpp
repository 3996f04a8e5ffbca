// SPDX-License-Identifier: Apache-2.0
// Direct text extraction: the text-positioning and text-showing operators
// followed with a simple model of the text state; widths come from the
// current font's table, Unicode text from the font collection.
#include "text/DirectTextExtractor.h"

#include <array>
#include <cmath>
#include <deque>
#include <exception>
#include <vector>

#include "core/Encoding.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "fonts/FontCollection.h"
#include "images/InlineImage.h"
#include "render/Renderer.h"

namespace {

// CRLF is the one line-break unit in the output; EndsWithLineBreak and CleanUp match it as a pair.
const std::u16string kLineBreak = u"\r\n";

bool EndsWithLineBreak(const std::u16string& s) {
  return s.size() >= 2 && s[s.size() - 2] == u'\r' && s.back() == u'\n';
}

// Each byte becomes one UTF-16 code unit of the same value; the numbers, colour and font names
// written here pass through this.
void AppendWide(std::u16string& out, std::string_view bytes) {
  for (unsigned char c : bytes) out.push_back(char16_t(c));
}

std::string Hex2(double v) {
  static const char* const kDigits = "0123456789ABCDEF";
  int n = PDFRound(v * 255);
  n = n < 0 ? 0 : n > 255 ? 255 : n;
  return {kDigits[n >> 4], kDigits[n & 15]};
}

// Line breaks and spaces tidied in one pass: a line break followed by
// single-space-separated line breaks counts once; a run of line breaks
// becomes one (odd runs) or two (even runs); NULs become spaces; spaces at
// both ends go.
std::u16string CleanUp(const std::u16string& s) {
  // First pass: once the output ends in CRLF, every following " \r\n" is dropped. So "\r\n \r\n
  // \r\n" becomes "\r\n".
  std::u16string a;
  a.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (EndsWithLineBreak(a) && s[i] == u' ' && s.compare(i + 1, 2, kLineBreak) == 0) {
      i += 3;
      continue;
    }
    a.push_back(s[i++]);
  }
  std::u16string b;
  b.reserve(a.size());
  // Second pass: runs of 1, 3 or 5 CRLFs become one, and runs of 2 or 4 become two.
  for (size_t i = 0; i < a.size();) {
    if (a.compare(i, 2, kLineBreak) == 0) {
      size_t n = 0;
      while (a.compare(i, 2, kLineBreak) == 0) {
        i += 2;
        ++n;
      }
      b += kLineBreak;
      if (n % 2 == 0) b += kLineBreak;
      continue;
    }
    b.push_back(a[i] == 0 ? u' ' : a[i]);
    ++i;
  }
  // Only spaces are trimmed at the ends, not line breaks; a result that is all spaces becomes
  // empty.
  const size_t first = b.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return b.substr(first, b.find_last_not_of(u' ') - first + 1);
}

}  // namespace

TPDFExtractor::TPDFExtractor(TPDFDictionary* resources, TPDFFontCollection* fonts)
    : PageResources(resources), FontCollection(fonts) {
  if (resources) ObjectStore = resources->Owner;
}

// References go to OnLookupObject when it is set; otherwise the font collection resolves; without
// either, the object comes back unchanged.
TPDFObject* TPDFExtractor::Resolve(TPDFObject* obj) const {
  if (OnLookupObject && PDFObjectAs<TPDFIndRef>(obj)) return OnLookupObject(obj);
  if (FontCollection) return FontCollection->ResolveObject(obj);
  return obj;
}

// Results are cached per resource name, empty ones included, so each name is looked up once per
// extractor. A leading slash is removed before caching.
std::string TPDFExtractor::GetBaseFontName(const std::string& resourceName) {
  auto it = FFontAliases.find(resourceName);
  if (it != FFontAliases.end()) return it->second;
  std::string name;
  if (PageResources) {
    if (TPDFDictionary* fonts = PDFObjectAs<TPDFDictionary>(Resolve(PageResources->GetValue("Font"))))
      if (TPDFDictionary* font = PDFObjectAs<TPDFDictionary>(Resolve(fonts->GetValue(resourceName))))
        if (TPDFName* base = PDFObjectAs<TPDFName>(Resolve(font->GetValue("BaseFont"))))
          name = std::string(base->GetValue());
  }
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  FFontAliases.emplace(resourceName, name);
  return name;
}

// Type 0 writes the shown text and guesses spaces and line breaks from position changes. Type 2
// writes one line per Tj or TJ: x, y, colour, size, quoted font name and quoted text. Any other
// type writes nothing and ends empty.
void TPDFExtractor::ExtractText(std::string_view content, int32_t type, std::u16string& text) {
  text.clear();
  if (type == 1) type = 0;
  if (!PageResources) return;
  FontResources = PDFObjectAs<TPDFDictionary>(Resolve(PageResources->GetValue("Font")));
  ShowColor = "#000000";

  // Until a Tf selects a font the collection knows, widths are 750, the space width is 280, the
  // size is 12 and codes map through the standard encoding.
  double x = 0, y = 0, lineX = 0, lineY = 0, leading = 0, wordSpacing = 0, charSpacing = 0;
  double fontSize = 12, scale = 1.0, lastX = 0, lastY = 0, tjStartX = 0;
  std::string pending, fontName;
  std::u16string tjText;
  std::array<double, 256> widths;
  widths.fill(750);
  std::array<std::u16string, 256> unicodes;
  {
    TGlyphNameArray names;
    BuildStandardEncoding(kStandardEncoding, names);
    std::array<char16_t, 256> units{};
    GlyphNamesToUnicode(names, units);
    for (size_t i = 0; i < 256; ++i) unicodes[i] = std::u16string(1, units[i]);
  }
  int32_t spaceCode = 32;
  double spaceWidth = 280;
  bool composite = false;
  std::u16string& out = text;
  // Operands are read backward from the operator. For "1 0 0 1 72 700 Tm", op(1) is 700, op(2) is
  // 72 and op(6) is 1. An operand that is not there reads as an empty string.
  std::deque<std::string> window;  // the last six tokens
  auto op = [&](size_t k) -> const std::string& {
    static const std::string kNone;
    return k <= window.size() ? window[window.size() - k] : kNone;
  };
  auto num = [&](size_t k) { return ParsePDFDecimal(op(k)); };

  // Glyph widths are in thousandths of text space. Word spacing is added on the space code and
  // character spacing on every byte. Two bytes of width 500 at size 12, scale 1 and no spacing
  // give 1000 * 12 / 1000 = 12.
  auto widthOf = [&](const std::string& bytes) {
    double w = 0;
    for (unsigned char b : bytes) w += widths[b] + (b == spaceCode ? wordSpacing : 0) + charSpacing;
    return w * fontSize * scale / 1000;
  };
  std::vector<uint16_t> codes;
  std::u16string piece;
  // A composite font has its bytes split into codes by the collection; a simple font uses each
  // byte as a code.
  auto unicodeOf = [&](const std::string& bytes, std::u16string& u) {
    u.clear();
    if (!FontCollection) return;
    if (composite) {
      codes.clear();
      FontCollection->GetCharCodes(bytes, codes);
      for (uint16_t c : codes) {
        FontCollection->GetUnicode(c, piece);
        u += piece;
      }
    } else {
      for (unsigned char b : bytes) {
        FontCollection->GetUnicode(b, piece);
        u += piece;
      }
    }
  };
  auto write = [&](const std::u16string& u, double atX) {
    if (type == 0) {
      out += u;
    } else if (type == 2) {
      AppendWide(out, FormatDecimalText(atX, 2));
      out += u',';
      AppendWide(out, FormatDecimalText(y, 2));
      out += u',';
      AppendWide(out, ShowColor);
      out += u',';
      AppendWide(out, FormatDecimalText(fontSize, 2));
      out += u",\"";
      AppendWide(out, fontName);
      out += u"\",\"";
      for (char16_t c : u) {
        // A double quote inside the text gets a backslash in front, so the quoted field stays
        // whole.
        if (c == u'"') out += u'\\';
        out += c;
      }
      out += u"\"\r\n";
    }
  };
  auto decodeString = [](std::string_view token) {
    return token[0] == '(' ? TPDFStructure::DecodeLiteralString(token) : TPDFStructure::DecodeHexString(token);
  };
  // A vertical move of at least 0.85 times the size (size times scale) adds one break, and one of
  // 1.7 times adds a second. At size 12: a move of -12 gives one break, and -24 gives two, or only
  // one when upOnly, since upOnly counts just upward moves for the second break.
  auto lineBreaks = [&](double dy, bool upOnly) {
    if (std::fabs(dy) >= fontSize * scale * 1.7 / 2) out += kLineBreak;
    if ((upOnly ? dy : std::fabs(dy)) >= fontSize * scale * 1.7) out += kLineBreak;
  };
  std::u16string u;

  TPDFContentTokenizer tokens(content);
  for (;;) {
    const std::string_view view = tokens.Next();
    if (view.empty()) break;
    const std::string token(view);
    try {
      const char c0 = token[0];
      // A string is kept in pending until Tj, ' or " shows it; "<<" opens a dictionary and is not
      // taken as a hex string.
      if (c0 == '(' || (c0 == '<' && token.compare(0, 2, "<<") != 0)) {
        pending = decodeString(token);
      } else if (token == "[") {
        tjStartX = x;
        for (;;) {
          const std::string_view e = tokens.Next();
          if (e.empty() || e == "]") break;
          if (e[0] == '(' || (e[0] == '<' && e.substr(0, 2) != "<<")) {
            const std::string bytes = decodeString(e);
            unicodeOf(bytes, u);
            // When word spacing exceeds the scaled space width, the letters are taken as spaced
            // out. With width 280, size 10 and Tw 3, 2.8 < 3 turns "AB" into "A B".
            if (spaceWidth * scale * fontSize / 1000 < wordSpacing && u.size() > 1) {
              // Letter-spaced words: every character stands apart.
              std::u16string spaced;
              for (size_t i = 0; i < u.size(); ++i) {
                if (i > 0) spaced += u' ';
                spaced += u[i];
              }
              u.swap(spaced);
            }
            tjText += u;
            x += widthOf(bytes);
          } else if (IsNumericText(std::string(e))) {
            const double n = ParsePDFDecimal(std::string(e));
            x -= n * scale * fontSize / 1000;
            if (-n > spaceWidth / 2) tjText += u' ';
          }
        }
      } else if (token == "rg") {
        // The operands are taken as r, g, b, in that order, from op(3) to op(1).
        ShowColor = "#" + Hex2(num(3)) + Hex2(num(2)) + Hex2(num(1));
      } else if (token == "g") {
        const std::string v = Hex2(num(1));
        ShowColor = "#" + v + v + v;
      } else if (token == "BT") {
        // BT resets only the line start; x and y keep their values.
        lineX = lineY = 0;
      } else if (token == "Tf") {
        // A font is selected only when the Font resources hold it as a reference. Otherwise the
        // widths, mapping and space data of the previous font stay in use.
        const std::string resource = op(2).size() > 1 ? NameTokenKey(op(2)) : std::string();
        if (type == 2) fontName = GetBaseFontName(resource);
        fontSize = IsNumericText(op(1)) ? num(1) : 12;
        TPDFIndRef* ref = FontResources ? PDFObjectAs<TPDFIndRef>(FontResources->GetValue(resource)) : nullptr;
        if (ref && FontCollection) {
          FontCollection->SelectFont(ref);
          if (const TPDFFontCollectionData* f = FontCollection->CurrentFont) {
            composite = f->Composite;
            for (size_t i = 0; i < 256; ++i) {
              widths[i] = f->Widths[i];
              FontCollection->GetUnicode(int32_t(i), unicodes[i]);
            }
            auto isSpace = [&](size_t i) { return unicodes[i] == u" "; };
            // The space code is 32 when code 32 maps to " ", and otherwise the first code that
            // does. Its width falls back to 280 when it still holds the 750 default.
            spaceCode = 32;
            if (!isSpace(32))
              for (size_t i = 0; i < 256; ++i)
                if (isSpace(i)) {
                  spaceCode = int32_t(i);
                  break;
                }
            spaceWidth = isSpace(size_t(spaceCode)) && widths[size_t(spaceCode)] != 750 ? widths[size_t(spaceCode)] : 280;
          }
        }
      } else if (token == "TJ") {
        // The whole array is written at the x where it began.
        write(tjText, tjStartX);
        tjText.clear();
      } else if (token == "Tj" || token == "'" || token == "\"") {
        // ' and " start a new line in type 0 text when it does not already end in one.
        if (token != "Tj" && type == 0 && !EndsWithLineBreak(out)) out += kLineBreak;
        unicodeOf(pending, u);
        write(u, x);
        x += widthOf(pending);
        pending.clear();
      } else if (token == "TL") {
        // TL, Tw and Tc values are stored already multiplied by the current scale.
        leading = num(1) * scale;
      } else if (token == "Tw") {
        wordSpacing = num(1) * scale;
      } else if (token == "Tc") {
        charSpacing = num(1) * scale;
      } else if (token == "Tm") {
        // Scale is taken from the matrix only when its second and third entries are 0 and the
        // first equals the fourth.
        if (op(5) == "0" && op(4) == "0" && op(3) == op(6)) scale = IsNumericText(op(6)) ? num(6) : 1.0;
        const double newX = num(2), newY = num(1);
        if (type == 0 && !EndsWithLineBreak(out)) {
          // A horizontal jump of at least half a space width (scaled to the font size) adds a
          // space.
          if (std::fabs(newX - x) >= spaceWidth / 2 * scale * fontSize / 1000) out += u' ';
        }
        x = newX;
        if (type == 0 && !EndsWithLineBreak(out)) lineBreaks(newY - y, false);
        y = newY;
        lineX = x;
        lineY = y;
      } else if (token == "Td" || token == "TD") {
        // Offsets are scaled and added to the line start. TD also sets leading to minus its ty, so
        // the y move is the same as Td's.
        x = num(2) * scale + lineX;
        if (token == "Td") {
          y = num(1) * scale + lineY;
        } else {
          leading = IsNumericText(op(1)) ? -num(1) * scale : 0;
          y = lineY - leading;
        }
        lineX = x;
        lineY = y;
        if (type == 0 && !EndsWithLineBreak(out)) {
          // Td needs a move of half a space either way from the last x; TD needs a forward move of
          // at least one full space width.
          const bool space = token == "Td" ? std::fabs(x - lastX) >= spaceWidth / 2 * scale * fontSize / 1000
                                           : widthOf(std::string(1, char(spaceCode))) <= x - lastX;
          if (space) out += u' ';
          lineBreaks(y - lastY, true);
        }
      } else if (token == "T*") {
        // T* goes back to the line start and down by the leading, with one line break in type 0.
        x = lineX;
        y -= leading;
        lineY = y;
        if (type == 0) out += kLineBreak;
      } else if (token == "BI") {
        // Read as the renderer reads it, so that its data is never taken
        // for operators.
        int64_t position = tokens.Position();
        TPDFInlineImage image;
        ReadInlineImage(content, position, image, PageResources,
                        [this](TPDFIndRef* ref) { return Resolve(ref); });
        // Continues after the image's end, where ReadInlineImage left the position.
        tokens.SetPosition(position);
      }
    } catch (const std::exception&) {
      // This operator is lost; the rest of the page is read.
    }
    // Non-finite positions are reset to 0 so that the next comparisons against lastX and lastY
    // stay finite.
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    // These are recorded after every token, so Td and TD compare against the position before the
    // operator.
    lastX = x;
    lastY = y;
    // The token is pushed only after it is handled, so an operator reads its operands from op(1)
    // onward and never itself.
    window.push_back(token);
    if (window.size() > 6) window.pop_front();
  }
  text = CleanUp(out);
}
