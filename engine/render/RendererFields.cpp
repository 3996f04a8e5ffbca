// SPDX-License-Identifier: Apache-2.0
// Form fields drawn from their values, when the form leaves their
// appearances to the viewer (/NeedAppearances true) or a widget has none.
//
// The drawing is content made here and run like an appearance stream of the
// widget's rectangle (turned by /MK /R); nothing of it is stored in the
// document, so a save writes the fields as they were read. Its parts, as
// other viewers build them:
// - the background (/MK /BG) and the border (/MK /BC, the border's width
//   and style); round for radio buttons;
// - text fields: the value in the font, size and colour of /DA (size 0:
//   as large as fits), placed by /Q; one line centred on the height, or
//   with the multiline flag lines wrapped at spaces from the top; with the
//   comb flag and /MaxLen, one character in each of MaxLen cells; a
//   password as asterisks;
// - check boxes and radio buttons: the state named by /AS (without it, /V
//   when it names one of the widget's states), drawn by its own appearance,
//   or when that is missing by the /MK /CA character (a check, a dot for
//   radio buttons) in ZapfDingbats;
// - combo boxes: the value (an option's text when /Opt pairs it with an
//   export value); list boxes: the options from /TI down, the selected ones
//   (/I, or /V) on a coloured band.
// The font is /DA's from /DR (the field's, else the form's); one that is
// missing, composite or cannot show the text gives way to Helvetica.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Objects.h"
#include "core/TextConversion.h"
#include "fonts/FontCollection.h"
#include "render/AnnotationDrawing.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"

namespace {

// Field flags (/Ff), as bit masks.
constexpr int64_t kMultilineFlag = 1 << 12, kPasswordFlag = 1 << 13, kRadioFlag = 1 << 15,
                  kPushButtonFlag = 1 << 16, kComboFlag = 1 << 17, kCombFlag = 1 << 24;

// Sizes that /DA or an automatic size may give, in points.
constexpr double kSmallestFontSize = 1, kLargestFontSize = 1000;
// The size an automatic multiline field or list box starts from.
constexpr double kAutoLinesFontSize = 12;
// Characters of a value laid out at most (a value longer than any field
// shows is cut here, not measured whole).
constexpr size_t kMostValueUnits = 32768;
// Options of a list box drawn at most.
constexpr int32_t kMostListOptions = 4096;
// Lines one field is wrapped into at most.
constexpr size_t kMostLines = 4096;
// The band under a selected option of a list box.
constexpr std::string_view kSelectedOptionColor = "0.6 0.75 0.85 rg\n";

std::string_view NameText(TPDFObject* obj) {
  const TPDFName* n = PDFObjectAs<TPDFName>(obj);
  return n ? n->GetValue() : std::string_view();
}

double NumberOr(TPDFObject* obj, double fallback) {
  const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(obj);
  return n && std::isfinite(n->GetValue()) ? n->GetValue() : fallback;
}

std::u16string TextOf(TPDFObject* obj) {
  const TPDFString* s = PDFObjectAs<TPDFString>(obj);
  if (!s) return {};
  std::u16string text = PDFTextToWide(std::string(s->GetValue()));
  if (text.size() > kMostValueUnits) text.resize(kMostValueUnits);
  return text;
}

// A number of /DA (read the same in every locale); NaN when it is none.
double ReadNumber(std::string_view token) {
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  double v = NAN;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v);
  return error == std::errc() ? v : NAN;
}

// "x y w h re\n".
void AppendBox(std::string& text, double x, double y, double w, double h) {
  AppendPostScriptNumber(text, x);
  AppendPostScriptNumber(text, y);
  AppendPostScriptNumber(text, w);
  AppendPostScriptNumber(text, h);
  text += "re\n";
}

// What /DA says: the colour operator, the font's resource name and size.
struct TDefaultAppearance {
  std::string Color = "0 g\n";
  std::string FontName;
  double FontSize = 0;
};

// /DA read token by token: the last Tf gives the font, the last colour
// operator the colour; anything else is left out.
TDefaultAppearance ReadDefaultAppearance(std::string_view da) {
  TDefaultAppearance result;
  std::vector<std::string_view> operands;
  size_t i = 0;
  while (i < da.size()) {
    while (i < da.size() && std::string_view(" \t\r\n\f", 5).find(da[i]) != std::string_view::npos) ++i;
    if (i >= da.size()) break;
    size_t j = i + 1;
    while (j < da.size() && std::string_view(" \t\r\n\f/[]()<>", 12).find(da[j]) == std::string_view::npos) ++j;
    const std::string_view token = da.substr(i, j - i);
    i = j;
    const char c = token[0];
    if (c == '/' || c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
      operands.push_back(token);
      continue;
    }
    const size_t count = token == "g" || token == "G" ? 1 : token == "rg" || token == "RG" ? 3
                         : token == "k" || token == "K" ? 4 : token == "Tf" ? 2 : 0;
    if (count > 0 && operands.size() >= count) {
      const auto first = operands.end() - ptrdiff_t(count);
      if (token == "Tf") {
        if ((*first)[0] == '/') result.FontName = NameTokenKey(*first);
        result.FontSize = ReadNumber(first[1]);
      } else {
        // Text is filled: a stroking colour sets the fill all the same.
        std::string color;
        bool numbers = true;
        for (auto it = first; it != operands.end(); ++it) {
          const double v = ReadNumber(*it);
          numbers = numbers && std::isfinite(v);
          AppendPostScriptNumber(color, std::clamp(v, 0.0, 1.0));
        }
        if (numbers) result.Color = color + (count == 1 ? "g\n" : count == 3 ? "rg\n" : "k\n");
      }
    }
    operands.clear();
  }
  if (!std::isfinite(result.FontSize) || result.FontSize < 0) result.FontSize = 0;
  result.FontSize = std::min(result.FontSize, kLargestFontSize);
  return result;
}

// The font that shows a field's text: its resource name, its codes for
// the characters it has, and their widths in text space per point of size.
struct TFieldFont {
  std::string ResourceName;
  std::unordered_map<char16_t, uint8_t> Codes;
  std::array<double, 256> Widths{};
  double Ascent = 0.75;

  // The codes of the characters the font has (others left out).
  std::string Encode(std::u16string_view text) const {
    std::string bytes;
    for (char16_t c : text)
      if (auto it = Codes.find(c); it != Codes.end()) bytes += char(it->second);
    return bytes;
  }
  double Width(std::string_view bytes) const {
    double w = 0;
    for (unsigned char c : bytes) w += Widths[c];
    return w;
  }
};

void AppendHexString(std::string& text, std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  text += '<';
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  text += '>';
}

// "/Name size Tf\n".
void AppendFontOperator(std::string& text, const TFieldFont& font, double size) {
  // The key written as a name token: "#xx" for what a name cannot hold.
  text += '/';
  for (unsigned char c : font.ResourceName) {
    if (c > ' ' && c < 127 && std::string_view("#/()<>[]{}%").find(char(c)) == std::string_view::npos) {
      text += char(c);
    } else {
      static const char kDigits[] = "0123456789ABCDEF";
      text += '#';
      text += kDigits[c >> 4];
      text += kDigits[c & 15];
    }
  }
  text += ' ';
  AppendPostScriptNumber(text, size);
  text += "Tf\n";
}

// "bytes" shown at (x, y) in a text object of its own line: "x y Td <..> Tj".
void AppendShownAt(std::string& text, double x, double y, std::string_view bytes) {
  AppendPoint(text, x, y, "Td");
  AppendHexString(text, bytes);
  text += " Tj\n";
}

// The lines of a text wrapped to width at spaces (a word longer than the
// line is broken between characters); line breaks in the text start new
// lines. Each line as the font's codes.
std::vector<std::string> WrapLines(const TFieldFont& font, std::u16string_view text, double width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < kMostLines) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::string paragraph = font.Encode(text.substr(start, end - start));
    // Break the paragraph into lines.
    size_t from = 0;
    do {
      size_t fit = from, lastSpace = std::string::npos;
      double w = 0;
      while (fit < paragraph.size() && w + font.Widths[uint8_t(paragraph[fit])] <= width) {
        w += font.Widths[uint8_t(paragraph[fit])];
        if (paragraph[fit] == ' ') lastSpace = fit;
        ++fit;
      }
      size_t next = fit;
      if (fit < paragraph.size()) {
        if (paragraph[fit] == ' ') {
          next = fit + 1;
        } else if (lastSpace != std::string::npos && lastSpace > from) {
          fit = lastSpace;
          next = lastSpace + 1;
        } else if (fit == from) {
          fit = next = from + 1;  // not even one character fits: one a line
        }
      }
      lines.push_back(paragraph.substr(from, fit - from));
      from = next;
    } while (from < paragraph.size() && lines.size() < kMostLines);
    if (end >= text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// The x of a line width w long in a box from left to right, by quadding.
double QuaddedX(int64_t quadding, double left, double right, double w) {
  if (quadding == 1) return left + (right - left - w) / 2;
  if (quadding == 2) return right - w;
  return left;
}

}  // namespace

TPDFDictionary* TPDFRenderer::FieldFallbackResources() {
  if (!FFieldFallbackResources) {
    FFieldFontStore = std::make_unique<TPDFStructure>();
    FFieldFallbackResources = PDFObjectAs<TPDFDictionary>(FFieldFontStore->ParseObject(
        "<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
        " /ZaDb << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >> >> >>"));
  }
  return FFieldFallbackResources;
}

bool TPDFRenderer::DrawFieldAppearance(TRun& run, TPDFDictionary* widget, double x1, double y1, double x2,
                                       double y2) {
  if (!FFontCollection || NameText(Resolve(widget->GetValue("Subtype"))) != "Widget") return false;
  const std::string_view type = NameText(GetInheritedEntry(widget, "FT"));
  if (type != "Tx" && type != "Ch" && type != "Btn") return false;
  const TPDFBoolean* need =
      FOptions.AcroForm ? PDFObjectAs<TPDFBoolean>(Resolve(FOptions.AcroForm->GetValue("NeedAppearances"))) : nullptr;
  const bool viewerMakes = need && need->GetValue();
  const int64_t flags = int64_t(std::clamp(NumberOr(GetInheritedEntry(widget, "Ff"), 0), 0.0, 4294967295.0));
  TPDFDictionary* ap = PDFObjectAs<TPDFDictionary>(Resolve(widget->GetValue("AP")));
  TPDFObject* normal = ap ? Resolve(ap->GetValue("N")) : nullptr;
  TPDFDictionary* states = PDFObjectAs<TPDFDictionary>(normal);

  // Buttons: the state to show, and whether its own appearance shows it.
  bool checked = false;
  if (type == "Btn") {
    if (flags & kPushButtonFlag) return false;
    TPDFObject* as = Resolve(widget->GetValue("AS"));
    // An /AS that is no name (a stream by reference) is drawn as it stands.
    if (as && !PDFObjectAs<TPDFName>(as)) return false;
    std::string state(NameText(as));
    if (!as) {
      // Without /AS the field's value names the state, when the widget has it
      // (or, without appearances, when it names any state but Off).
      const std::string_view value = NameText(GetInheritedEntry(widget, "V"));
      if (!value.empty() && value != "Off" && (states ? states->GetValue(value) != nullptr : !(flags & kRadioFlag)))
        state = value;
    }
    checked = !state.empty() && state != "Off";
    if (states) {
      TPDFObject* entry = states->GetValue(state.empty() ? "Off" : state);
      if (PDFObjectAs<TPDFStream>(Resolve(entry))) {
        if (as) return false;  // drawn as the file has it
        DrawAppearanceStream(run, PDFObjectAs<TPDFStream>(Resolve(entry)), PDFObjectAs<TPDFIndRef>(entry), x1, y1,
                             x2, y2);
        return true;
      }
      // A state without an appearance: the off state shows nothing.
      if (!checked) return false;
    }
  } else if (normal && !viewerMakes) {
    return false;
  }

  // The box the drawing is made in, turned by /MK /R onto the rectangle.
  TPDFDictionary* mk = PDFObjectAs<TPDFDictionary>(Resolve(widget->GetValue("MK")));
  const int32_t turn = mk ? (int32_t(std::fmod(std::round(NumberOr(Resolve(mk->GetValue("R")), 0) / 90), 4)) + 4) % 4
                          : 0;
  const double w = x2 - x1, h = y2 - y1;
  const double dx = turn % 2 ? h : w, dy = turn % 2 ? w : h;
  const TPDFMatrix turns[4] = {{1, 0, 0, 1, x1, y1}, {0, 1, -1, 0, x2, y1}, {-1, 0, 0, -1, x2, y2},
                               {0, -1, 1, 0, x1, y2}};

  std::string content;
  // Background and border.
  const bool round = type == "Btn" && (flags & kRadioFlag);
  const std::string background = mk && mk->GetValue("BG") ? ColorOperator(*this, mk, "BG", false) : "";
  const std::string border = mk && mk->GetValue("BC") ? ColorOperator(*this, mk, "BC", true) : "";
  // A border needs a colour and a width of its own (/BS or /Border): a
  // colour alone draws none, as poppler has it.
  const bool bordered = !border.empty() && (widget->GetValue("BS") || widget->GetValue("Border"));
  const double borderWidth = bordered ? std::min({BorderWidth(*this, widget), dx / 2, dy / 2}) : 0;
  if (!background.empty()) {
    content += background;
    if (round) AppendEllipse(content, dx / 2, dy / 2, dx / 2, dy / 2);
    else AppendBox(content, 0, 0, dx, dy);
    content += "f\n";
  }
  if (bordered && borderWidth > 0) {
    TPDFDictionary* bs = PDFObjectAs<TPDFDictionary>(Resolve(widget->GetValue("BS")));
    const std::string_view style = bs ? NameText(Resolve(bs->GetValue("S"))) : std::string_view();
    content += border + DashOperator(*this, widget);
    AppendPostScriptNumber(content, borderWidth);
    content += "w\n";
    const double half = borderWidth / 2;
    if (style == "U") {
      AppendPoint(content, 0, half, "m");
      AppendPoint(content, dx, half, "l");
    } else if (round) {
      AppendEllipse(content, dx / 2, dy / 2, dx / 2 - half, dy / 2 - half);
    } else {
      AppendPoint(content, half, half, "m");
      AppendPoint(content, dx - half, half, "l");
      AppendPoint(content, dx - half, dy - half, "l");
      AppendPoint(content, half, dy - half, "l");
      content += "h\n";
    }
    content += "S\n";
  }
  content += "[] 0 d\n";

  // The text: its font and colour from /DA (the field's, else the form's).
  TPDFObject* daEntry = GetInheritedEntry(widget, "DA");
  if (!daEntry && FOptions.AcroForm) daEntry = Resolve(FOptions.AcroForm->GetValue("DA"));
  const TPDFString* daString = PDFObjectAs<TPDFString>(daEntry);
  const TDefaultAppearance da = ReadDefaultAppearance(daString ? daString->GetValue() : std::string_view());
  TPDFDictionary* resources = PDFObjectAs<TPDFDictionary>(GetInheritedEntry(widget, "DR"));
  if (!resources && FOptions.AcroForm) resources = PDFObjectAs<TPDFDictionary>(Resolve(FOptions.AcroForm->GetValue("DR")));

  // The font's codes and widths as the font collection reads it.
  TFieldFont font;
  auto measure = [&](TPDFObject* fontObject, std::string_view name) {
    SelectFontObject(fontObject);
    const TPDFFontCollectionData* data = FFontCollection->CurrentFont;
    if (!data || data->Composite || data->Type3Glyphs) return false;
    font.ResourceName = std::string(name);
    font.Codes.clear();
    for (int code = 255; code >= 0; --code) {
      const std::u16string text = data->Unicodes[size_t(code)];
      if (text.size() == 1) font.Codes[text[0]] = uint8_t(code);  // the lowest code wins
      font.Widths[size_t(code)] = std::isfinite(data->Widths[size_t(code)]) ? data->Widths[size_t(code)] / 1000 : 0;
    }
    if (data->AscentHeight > 0 && data->AscentHeight < 2000) font.Ascent = data->AscentHeight / 1000;
    return true;
  };
  TPDFDictionary* fallback = FieldFallbackResources();
  TPDFDictionary* fallbackFonts = fallback ? PDFObjectAs<TPDFDictionary>(fallback->GetValue("Font")) : nullptr;
  if (!fallbackFonts) return false;
  // The fallback when the form's font cannot show the text.
  auto useHelvetica = [&] {
    resources = fallback;
    return measure(fallbackFonts->GetValue("Helv"), "Helv");
  };
  auto chooseFont = [&](std::u16string_view sample) {
    TPDFDictionary* fonts = resources ? PDFObjectAs<TPDFDictionary>(Resolve(resources->GetValue("Font"))) : nullptr;
    TPDFObject* named = fonts && !da.FontName.empty() ? fonts->GetValue(da.FontName) : nullptr;
    if (named && measure(named, da.FontName) &&
        (sample.empty() || !font.Encode(sample).empty()))
      return true;
    return useHelvetica();
  };

  const double pad = borderWidth + 2;  // text stays this far inside the box
  std::string text;
  auto beginText = [&] {
    // Clipped to the inside of the border, as the field's own box.
    text += "/Tx BMC\nq\n";
    AppendBox(text, borderWidth, borderWidth, std::max(0.0, dx - 2 * borderWidth), std::max(0.0, dy - 2 * borderWidth));
    text += "W n\n";
  };
  auto endText = [&] { text += "Q\nEMC\n"; };
  // One line of text in the middle of the box's height.
  auto singleLine = [&](const std::u16string& value, int64_t quadding) {
    if (!chooseFont(value)) return;
    const std::string bytes = font.Encode(value);
    const double width = font.Width(bytes);
    double size = da.FontSize;
    if (size == 0) {
      size = (dy - 2 * pad + 2) / 1.15;
      if (width > 0) size = std::min(size, (dx - 2 * pad) / width);
    }
    size = std::max(size, kSmallestFontSize);
    beginText();
    text += "BT\n" + da.Color;
    AppendFontOperator(text, font, size);
    AppendShownAt(text, QuaddedX(quadding, pad, dx - pad, width * size), dy / 2 - 0.4 * size, bytes);
    text += "ET\n";
    endText();
  };
  int64_t quadding = int64_t(NumberOr(GetInheritedEntry(widget, "Q"), -1));
  if (quadding < 0 && FOptions.AcroForm) quadding = int64_t(NumberOr(Resolve(FOptions.AcroForm->GetValue("Q")), 0));

  if (type == "Btn") {
    if (checked) {
      const TPDFString* caption = mk ? PDFObjectAs<TPDFString>(Resolve(mk->GetValue("CA"))) : nullptr;
      std::string glyph = caption && !caption->GetValue().empty() ? std::string(caption->GetValue().substr(0, 1))
                                                                   : std::string(round ? "l" : "4");
      resources = fallback;
      if (measure(fallbackFonts->GetValue("ZaDb"), "ZaDb")) {
        const double gw = std::max(font.Width(glyph), 0.1);
        double size = da.FontSize;
        if (size == 0) size = std::min((dx - 2 * pad + 2) / gw, (dy - 2 * pad + 2) / 0.8) * 0.9;
        size = std::max(size, kSmallestFontSize);
        text += "q\nBT\n" + da.Color;
        AppendFontOperator(text, font, size);
        AppendShownAt(text, (dx - gw * size) / 2, dy / 2 - 0.35 * size, glyph);
        text += "ET\nQ\n";
      }
    }
  } else if (type == "Tx") {
    std::u16string value = TextOf(GetInheritedEntry(widget, "V"));
    if (flags & kPasswordFlag) value.assign(value.size(), u'*');
    const int64_t maxLength = int64_t(std::clamp(NumberOr(GetInheritedEntry(widget, "MaxLen"), 0), 0.0, 100000.0));
    if (value.empty()) {
      // Nothing to show but the box.
    } else if (flags & kMultilineFlag) {
      if (chooseFont(value)) {
        const double lineWidth = std::max(1.0, dx - 2 * pad);
        double size = da.FontSize;
        std::vector<std::string> lines;
        if (size == 0) {
          // The largest size, from a comfortable one down, at which the
          // wrapped lines fit the height.
          for (size = kAutoLinesFontSize; size > kSmallestFontSize; size -= 1) {
            lines = WrapLines(font, value, lineWidth / size);
            if (double(lines.size()) * size * 1.15 <= dy - 2 * pad + 2) break;
          }
        }
        size = std::max(size, kSmallestFontSize);
        lines = WrapLines(font, value, lineWidth / size);
        beginText();
        text += "BT\n" + da.Color;
        AppendFontOperator(text, font, size);
        double x = 0, y = dy - pad - font.Ascent * size;
        double previousX = 0, previousY = 0;
        for (const std::string& line : lines) {
          if (y + size < 0) break;  // below the box
          x = QuaddedX(quadding, pad, dx - pad, font.Width(line) * size);
          AppendShownAt(text, x - previousX, y - previousY, line);
          previousX = x, previousY = y;
          y -= size * 1.15;
        }
        text += "ET\n";
        endText();
      }
    } else if ((flags & kCombFlag) && maxLength > 0) {
      if (chooseFont(value)) {
        std::string bytes = font.Encode(value);
        if (bytes.size() > size_t(maxLength)) bytes.resize(size_t(maxLength));
        const double cell = (dx - 2 * borderWidth) / double(maxLength);
        double size = da.FontSize;
        if (size == 0) size = std::min((dy - 2 * pad + 2) / 1.15, cell);
        size = std::max(size, kSmallestFontSize);
        // The first cell used: quadding moves the run of characters along the cells.
        const double empty = double(maxLength) - double(bytes.size());
        const double first = quadding == 1 ? std::floor(empty / 2) : quadding == 2 ? empty : 0;
        beginText();
        text += "BT\n" + da.Color;
        AppendFontOperator(text, font, size);
        double previousX = 0, previousY = 0;
        const double y = dy / 2 - 0.4 * size;
        for (size_t i = 0; i < bytes.size(); ++i) {
          const double x = borderWidth + (first + double(i)) * cell + (cell - font.Widths[uint8_t(bytes[i])] * size) / 2;
          AppendShownAt(text, x - previousX, y - previousY, std::string_view(&bytes[i], 1));
          previousX = x, previousY = y;
        }
        text += "ET\n";
        endText();
      }
    } else {
      for (char16_t& c : value)
        if (c == u'\r' || c == u'\n') c = u' ';
      singleLine(value, quadding);
    }
  } else {
    // Choice fields: the options as (export value, text shown).
    std::vector<std::pair<std::u16string, std::u16string>> options;
    if (const TPDFArray* opt = PDFObjectAs<TPDFArray>(GetInheritedEntry(widget, "Opt"))) {
      for (int32_t i = 0; i < opt->GetCount() && i < kMostListOptions; ++i) {
        TPDFObject* item = Resolve(opt->GetItem(i));
        if (const TPDFArray* pair = PDFObjectAs<TPDFArray>(item); pair && pair->GetCount() >= 2)
          options.emplace_back(TextOf(Resolve(pair->GetItem(0))), TextOf(Resolve(pair->GetItem(1))));
        else
          options.emplace_back(TextOf(item), TextOf(item));
      }
    }
    // The selected values: /V (one text or an array of them) and /I.
    std::vector<std::u16string> values;
    TPDFObject* v = GetInheritedEntry(widget, "V");
    if (const TPDFArray* array = PDFObjectAs<TPDFArray>(v)) {
      for (int32_t i = 0; i < array->GetCount() && i < kMostListOptions; ++i)
        values.push_back(TextOf(Resolve(array->GetItem(i))));
    } else if (PDFObjectAs<TPDFString>(v)) {
      values.push_back(TextOf(v));
    }
    std::vector<bool> selected(options.size(), false);
    if (const TPDFArray* indices = PDFObjectAs<TPDFArray>(GetInheritedEntry(widget, "I")))
      for (int32_t i = 0; i < indices->GetCount() && i < kMostListOptions; ++i) {
        const double index = NumberOr(Resolve(indices->GetItem(i)), -1);
        if (index >= 0 && index < double(options.size())) selected[size_t(index)] = true;
      }
    for (size_t i = 0; i < options.size(); ++i)
      if (std::find(values.begin(), values.end(), options[i].first) != values.end()) selected[i] = true;

    if (flags & kComboFlag) {
      std::u16string shown = values.empty() ? std::u16string() : values.front();
      for (size_t i = 0; i < options.size(); ++i)
        if (values.empty() ? selected[i] : options[i].first == shown) {
          shown = options[i].second;
          break;
        }
      if (!shown.empty()) singleLine(shown, quadding);
    } else if (!options.empty()) {
      std::u16string all;
      for (const auto& option : options) all += option.second;
      if (chooseFont(all)) {
        double size = da.FontSize;
        if (size == 0) {
          double widest = 0;
          for (const auto& option : options) widest = std::max(widest, font.Width(font.Encode(option.second)));
          size = kAutoLinesFontSize;
          if (widest > 0) size = std::min(size, (dx - 2 * pad) / widest);
        }
        size = std::max(size, kSmallestFontSize);
        const int64_t top = int64_t(std::clamp(NumberOr(GetInheritedEntry(widget, "TI"), 0), 0.0,
                                               double(options.size() - 1)));
        beginText();
        const double lineHeight = 1.15 * size;
        double y = dy - borderWidth - lineHeight;
        for (size_t i = size_t(top); i < options.size() && y + lineHeight > 0; ++i, y -= lineHeight) {
          if (selected[i]) {
            text += kSelectedOptionColor;
            AppendBox(text, borderWidth, y, std::max(0.0, dx - 2 * borderWidth), lineHeight);
            text += "f\n";
          }
          const std::string bytes = font.Encode(options[i].second);
          text += "BT\n" + da.Color;
          AppendFontOperator(text, font, size);
          AppendShownAt(text, QuaddedX(quadding, pad, dx - pad, font.Width(bytes) * size), y + 0.25 * size, bytes);
          text += "ET\n";
        }
        endText();
      }
    }
  }
  content += text;
  RunPlacedAppearance(run, turns[turn], x1, y1, x2, y2, widget, nullptr, content, resources);
  return true;
}
