// SPDX-License-Identifier: Apache-2.0
#include "output/SvgCompaction.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "render/SvgPictures.h"

namespace {

// One piece of the document: the text between tags, or one tag. Element
// tags are taken apart; declarations, comments and anything not read are
// kept as written.
struct TSvgToken {
  bool Element = false;  // an element's start, end or empty tag
  bool Closing = false, SelfClosing = false;
  std::string Raw;  // the text, or a tag kept as written
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;

  const std::string* Find(std::string_view name) const {
    for (const auto& [n, v] : Attributes)
      if (n == name) return &v;
    return nullptr;
  }
  std::string* Find(std::string_view name) {
    for (auto& [n, v] : Attributes)
      if (n == name) return &v;
    return nullptr;
  }
  void Remove(std::string_view name) {
    std::erase_if(Attributes, [&](const auto& a) { return a.first == name; });
  }
  bool IsStart() const { return Element && !Closing && !SelfClosing; }
};

bool IsNameChar(char c) {
  return std::isalnum(uint8_t(c)) || c == ':' || c == '-' || c == '_' || c == '.';
}

// A start or empty tag taken apart; false where it is of another form.
bool ReadElement(std::string_view tag, TSvgToken& token) {
  size_t i = 1;
  while (i < tag.size() && IsNameChar(tag[i])) ++i;
  if (i == 1) return false;
  token.Name = std::string(tag.substr(1, i - 1));
  while (true) {
    while (i < tag.size() && std::isspace(uint8_t(tag[i]))) ++i;
    if (i >= tag.size()) return false;
    if (tag[i] == '>') break;
    if (tag[i] == '/' && i + 2 == tag.size()) {
      token.SelfClosing = true;
      break;
    }
    const size_t nameStart = i;
    while (i < tag.size() && IsNameChar(tag[i])) ++i;
    if (i == nameStart || i + 1 >= tag.size() || tag[i] != '=' || tag[i + 1] != '"') return false;
    const size_t end = tag.find('"', i + 2);
    if (end == std::string_view::npos) return false;
    token.Attributes.emplace_back(std::string(tag.substr(nameStart, i - nameStart)),
                                  std::string(tag.substr(i + 2, end - i - 2)));
    i = end + 1;
  }
  token.Element = true;
  return true;
}

// The document as pieces; false where its tags are not all read, or do not
// nest.
bool ReadTokens(const std::string& svg, std::vector<TSvgToken>& tokens) {
  size_t at = 0;
  int depth = 0;
  while (at < svg.size()) {
    const size_t open = svg.find('<', at);
    if (open != at) {
      TSvgToken text;
      text.Raw = svg.substr(at, open == std::string::npos ? std::string::npos : open - at);
      tokens.push_back(std::move(text));
      if (open == std::string::npos) break;
    }
    const size_t close = svg.find('>', open);
    if (close == std::string::npos) return false;
    const std::string_view tag(svg.data() + open, close + 1 - open);
    TSvgToken token;
    if (tag.starts_with("<?") || tag.starts_with("<!")) {
      if (tag.starts_with("<!--") && !tag.ends_with("-->")) return false;
      token.Raw = std::string(tag);
    } else if (tag.starts_with("</")) {
      token.Element = token.Closing = true;
      token.Name = std::string(tag.substr(2, tag.size() - 3));
      if (--depth < 0) return false;
    } else {
      if (!ReadElement(tag, token)) return false;
      if (!token.SelfClosing) ++depth;
    }
    tokens.push_back(std::move(token));
    at = close + 1;
  }
  return depth == 0;
}

void WriteToken(std::string& out, const TSvgToken& token) {
  if (!token.Element) {
    out += token.Raw;
    return;
  }
  out += token.Closing ? "</" : "<";
  out += token.Name;
  if (token.Closing) {
    out += '>';
    return;
  }
  for (const auto& [name, value] : token.Attributes) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
  }
  out += token.SelfClosing ? "/>" : ">";
}

// --- Numbers --------------------------------------------------------------

constexpr int kMostDecimals = 6;  // what cairo writes

int64_t PowerOfTen(int decimals) {
  int64_t p = 1;
  for (int k = 0; k < decimals; ++k) p *= 10;
  return p;
}

// A number of units of 10^-decimals as the shortest text SVG reads: "1.5",
// ".05", "-.5", "12".
std::string FixedText(int64_t v, int decimals) {
  std::string text = v < 0 ? "-" : "";
  const uint64_t a = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  const uint64_t unit = uint64_t(PowerOfTen(decimals));
  if (a / unit != 0 || a == 0) text += std::to_string(a / unit);
  if (uint64_t f = a % unit; f != 0) {
    std::string digits = std::to_string(f);
    digits.insert(0, size_t(decimals) - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += '.';
    text += digits;
  }
  if (text == "-") text = "0";
  return text;
}

// A number read whole from text, whatever the locale (the viewer's may
// write a decimal comma); false for anything else.
bool ReadNumber(std::string_view text, double& value) {
  if (text.empty() || text.size() > 40) return false;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && stop == text.data() + text.size() && std::isfinite(value);
}

// The decimals a place needs so that, drawn through a transform that
// stretches by at most scale, it moves by no more than kMostSVGPlaceError:
// rounding to 10^-k moves it by half of that in each direction, the
// transform by scale times as much. -1 where no rounding is safe.
int DecimalsUnder(double scale) {
  if (!std::isfinite(scale) || scale <= 0) return -1;
  const double k = std::ceil(std::log10(scale * 0.5 / kMostSVGPlaceError) - 1e-9);
  if (k > kMostDecimals) return kMostDecimals;
  return std::max(0, int(k));
}

// The part of a transform that stretches and turns: "matrix(a,b,c,d,e,f)"
// draws (x, y) at (a x + c y + e, b x + d y + f).
struct TStretch {
  double A = 1, B = 0, C = 0, D = 1;
  bool Known = true;

  // This one after the other (what is drawn through other, then this).
  TStretch Then(const TStretch& other) const {
    if (!Known || !other.Known) return {1, 0, 0, 1, false};
    return {A * other.A + C * other.B, B * other.A + D * other.B, A * other.C + C * other.D,
            B * other.C + D * other.D, true};
  }
  // The decimals of x and of y that keep every place within
  // kMostSVGPlaceError of where it was on the page. An error of x moves the
  // place along (A, B), one of y along (C, D); where each moves it along one
  // of the page's axes, each axis has its own, else both the one of the
  // largest stretch along either of the page's axes. -1 where not known.
  std::pair<int, int> Decimals() const {
    if (!Known) return {-1, -1};
    if ((B == 0 && C == 0) || (A == 0 && D == 0))
      return {DecimalsUnder(std::fabs(A) + std::fabs(B)), DecimalsUnder(std::fabs(C) + std::fabs(D))};
    const int k = DecimalsUnder(std::max(std::fabs(A) + std::fabs(C), std::fabs(B) + std::fabs(D)));
    return {k, k};
  }
};

// The stretch of an SVG transform; not known for a transform of another
// form than cairo's "matrix(a,b,c,d,e,f)".
TStretch ReadStretch(std::string_view transform) {
  if (!transform.starts_with("matrix(") || !transform.ends_with(")")) return {1, 0, 0, 1, false};
  std::string_view inner = transform.substr(7, transform.size() - 8);
  double m[6];
  for (int k = 0; k < 6; ++k) {
    const size_t comma = k < 5 ? inner.find(',') : inner.size();
    if (comma == std::string_view::npos) return {1, 0, 0, 1, false};
    std::string_view piece = inner.substr(0, comma);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (!ReadNumber(piece, m[k])) return {1, 0, 0, 1, false};
    inner.remove_prefix(std::min(inner.size(), comma + 1));
  }
  return {m[0], m[1], m[2], m[3], true};
}

// A single number rounded to the decimals; as written where it is not one.
std::string ShortNumber(std::string_view text, int decimals) {
  double value = 0;
  if (decimals < 0 || !ReadNumber(text, value) || std::fabs(value) > 1e12) return std::string(text);
  const std::string shorter = FixedText(std::llround(value * double(PowerOfTen(decimals))), decimals);
  return shorter.size() < text.size() ? shorter : std::string(text);
}

// Path data of cairo's SVG (absolute M, L, C and Z) written with relative
// pieces in units of 10^-decimals: lines along an axis as h and v, curves
// that carry on smoothly as s, each piece's command letter only where it
// changes and no separator the syntax does not need; a move that another
// move or the end follows, which draws nothing, is left out. The places are
// rounded before the differences are taken, so nothing drifts along a path.
// False, with nothing written, for data of any other form.
bool AppendRelativePath(std::string& out, std::string_view data, int decimalsX, int decimalsY) {
  struct TPiece {
    char Command;
    int64_t P[6];     // rounded
    double V[6];      // as written
    bool Quadratic;   // a curve that is a quadratic one raised to a cubic
    int64_t Q[2];     // then its one control point, rounded
  };
  std::vector<TPiece> pieces;
  const double units[2] = {double(PowerOfTen(decimalsX)), double(PowerOfTen(decimalsY))};
  size_t i = 0;
  auto skip = [&] {
    while (i < data.size() && (data[i] == ' ' || data[i] == ',')) ++i;
  };
  // Numbers are x and y in turn.
  auto read = [&](int64_t& v, double& value, double unit) {
    skip();
    const size_t start = i;
    while (i < data.size() && (std::isdigit(uint8_t(data[i])) || data[i] == '-' || data[i] == '.')) ++i;
    if (!ReadNumber(data.substr(start, i - start), value) || std::fabs(value) > 1e12) return false;
    v = std::llround(value * unit);
    return true;
  };
  auto countOf = [](char command) {
    return command == 'M' || command == 'L' ? 2 : command == 'C' ? 6 : command == 'Z' ? 0 : -1;
  };
  // Where each piece starts, as written, to find the curves that are
  // quadratic: their control points lie two thirds of the way from the ends
  // to one point, which is then drawn through rounded as the ends are.
  double wx = 0, wy = 0, wsx = 0, wsy = 0;
  while (true) {
    skip();
    if (i >= data.size()) break;
    TPiece piece{data[i++], {}, {}, false, {}};
    const int count = countOf(piece.Command);
    if (count < 0) return false;
    for (int k = 0; k < count; ++k)
      if (!read(piece.P[k], piece.V[k], units[k % 2])) return false;
    if (piece.Command == 'C') {
      const double q1x = (3 * piece.V[0] - wx) / 2, q1y = (3 * piece.V[1] - wy) / 2;
      const double q2x = (3 * piece.V[2] - piece.V[4]) / 2, q2y = (3 * piece.V[3] - piece.V[5]) / 2;
      const double tolerance = 1e-5 + 1e-9 * (std::fabs(q1x) + std::fabs(q1y));
      if (std::fabs(q1x - q2x) <= tolerance && std::fabs(q1y - q2y) <= tolerance &&
          std::fabs(q1x) < 1e12 && std::fabs(q1y) < 1e12) {
        piece.Quadratic = true;
        piece.Q[0] = std::llround((q1x + q2x) / 2 * units[0]), piece.Q[1] = std::llround((q1y + q2y) / 2 * units[1]);
      }
    }
    if (piece.Command == 'Z') {
      wx = wsx, wy = wsy;
    } else {
      wx = piece.V[count - 2], wy = piece.V[count - 1];
      if (piece.Command == 'M') wsx = wx, wsy = wy;
    }
    pieces.push_back(piece);
  }
  if (pieces.empty() || pieces[0].Command != 'M') return false;

  std::string text;
  char last = 0;  // the letter that a number written next would belong to
  int64_t cx = 0, cy = 0, sx = 0, sy = 0;  // current point, subpath start
  bool havePrevious = false;               // a curve's second control point
  int64_t px = 0, py = 0;
  bool haveQuadratic = false;  // a quadratic curve's control point
  int64_t qx = 0, qy = 0;
  int axis = 0;  // of the number written next
  auto number = [&](int64_t v) {
    const std::string n = FixedText(v, axis == 0 ? decimalsX : decimalsY);
    axis ^= 1;
    // A separator where the previous character would run into this number.
    if (!text.empty()) {
      const char prev = text.back();
      const bool prevNumber = std::isdigit(uint8_t(prev)) || prev == '.';
      bool prevHasDot = false;
      for (size_t k = text.size(); k-- > 0 && (std::isdigit(uint8_t(text[k])) || text[k] == '.');)
        if (text[k] == '.') prevHasDot = true;
      if (prevNumber && n[0] != '-' && !(n[0] == '.' && prevHasDot)) text += ' ';
    }
    text += n;
  };
  auto letter = [&](char l) {
    if (l != last || l == 'z') text += l;
    last = l;
  };
  for (size_t k = 0; k < pieces.size(); ++k) {
    const TPiece& piece = pieces[k];
    axis = 0;
    switch (piece.Command) {
      case 'M': {
        const bool next = k + 1 < pieces.size();
        if (k > 0 && (!next || pieces[k + 1].Command == 'M')) break;  // draws nothing
        if (k == 0) {
          text += 'M';
          number(piece.P[0]), number(piece.P[1]);
        } else {
          text += 'm';
          number(piece.P[0] - cx), number(piece.P[1] - cy);
        }
        // Numbers after a relative move's are relative lines; after the
        // first, absolute ones.
        last = k == 0 ? 0 : 'l';
        cx = sx = piece.P[0], cy = sy = piece.P[1];
        havePrevious = haveQuadratic = false;
        break;
      }
      case 'L': {
        const int64_t dx = piece.P[0] - cx, dy = piece.P[1] - cy;
        if (dy == 0 && dx != 0) {
          letter('h'), number(dx);
        } else if (dx == 0 && dy != 0) {
          axis = 1;
          letter('v'), number(dy);
        } else {
          letter('l'), number(dx), number(dy);
        }
        cx = piece.P[0], cy = piece.P[1];
        havePrevious = haveQuadratic = false;
        break;
      }
      case 'C': {
        if (piece.Quadratic) {
          if (haveQuadratic && piece.Q[0] - cx == cx - qx && piece.Q[1] - cy == cy - qy) {
            letter('t');
          } else {
            letter('q'), number(piece.Q[0] - cx), number(piece.Q[1] - cy);
          }
          number(piece.P[4] - cx), number(piece.P[5] - cy);
          qx = piece.Q[0], qy = piece.Q[1];
          cx = piece.P[4], cy = piece.P[5];
          havePrevious = false, haveQuadratic = true;
          break;
        }
        if (havePrevious && piece.P[0] - cx == cx - px && piece.P[1] - cy == cy - py) {
          letter('s');
        } else {
          letter('c'), number(piece.P[0] - cx), number(piece.P[1] - cy);
        }
        number(piece.P[2] - cx), number(piece.P[3] - cy), number(piece.P[4] - cx), number(piece.P[5] - cy);
        px = piece.P[2], py = piece.P[3];
        cx = piece.P[4], cy = piece.P[5];
        havePrevious = true;
        haveQuadratic = false;
        break;
      }
      default:  // Z
        if (last != 'z') letter('z');
        cx = sx, cy = sy;
        havePrevious = haveQuadratic = false;
        break;
    }
  }
  out += text;
  return true;
}

// --- Styles ----------------------------------------------------------------

using TStyle = std::vector<std::pair<std::string, std::string>>;

bool ReadStyle(std::string_view text, TStyle& style) {
  while (!text.empty()) {
    const size_t semicolon = std::min(text.find(';'), text.size());
    const std::string_view item = text.substr(0, semicolon);
    text.remove_prefix(std::min(text.size(), semicolon + 1));
    if (item.find_first_not_of(' ') == std::string_view::npos) continue;
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = item.substr(0, colon), value = item.substr(colon + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (name.empty() || value.empty()) return false;
    style.emplace_back(std::string(name), std::string(value));
  }
  return true;
}

std::string WriteStyle(const TStyle& style) {
  std::string text;
  for (const auto& [name, value] : style) {
    if (!text.empty()) text += ';';
    text += name;
    text += ':';
    text += value;
  }
  return text;
}

// "rgb(r%,g%,b%)" as "#rrggbb" (or "#rgb"): the nearest 8-bit colour,
// which is what any output draws; other values as they are.
std::string ShortColour(const std::string& value) {
  if (!value.starts_with("rgb(") || !value.ends_with(")")) return value;
  std::string_view inner(value.data() + 4, value.size() - 5);
  int channel[3];
  for (int k = 0; k < 3; ++k) {
    const size_t comma = k < 2 ? inner.find(',') : inner.size();
    if (comma == std::string_view::npos) return value;
    std::string_view piece = inner.substr(0, comma);
    if (!piece.ends_with('%')) return value;
    double percent = 0;
    if (!ReadNumber(piece.substr(0, piece.size() - 1), percent)) return value;
    channel[k] = int(std::lround(std::clamp(percent, 0.0, 100.0) * 2.55));
    inner.remove_prefix(std::min(inner.size(), comma + 1));
  }
  static const char digits[] = "0123456789abcdef";
  std::string hex = "#";
  bool doubled = true;
  for (int c : channel) {
    hex += digits[c >> 4], hex += digits[c & 15];
    doubled = doubled && (c >> 4) == (c & 15);
  }
  return doubled ? std::string{'#', hex[1], hex[3], hex[5]} : hex;
}

// The properties that pass from a group to what it holds, with their
// initial values (colours as ShortColour writes them).
const std::map<std::string, std::string, std::less<>>& InheritedProperties() {
  static const std::map<std::string, std::string, std::less<>> properties{
      {"fill", "#000"},          {"fill-opacity", "1"},         {"fill-rule", "nonzero"},
      {"clip-rule", "nonzero"},  {"stroke", "none"},            {"stroke-width", "1"},
      {"stroke-opacity", "1"},   {"stroke-linecap", "butt"},    {"stroke-linejoin", "miter"},
      {"stroke-miterlimit", "4"}, {"stroke-dasharray", "none"}, {"stroke-dashoffset", "0"}};
  return properties;
}

bool OnlyInherited(const TStyle& style) {
  for (const auto& [name, value] : style)
    if (!InheritedProperties().contains(name)) return false;
  return !style.empty();
}

// --- The passes --------------------------------------------------------------

// A PNG picture of a link ("data:image/png;base64,...") in its smallest
// form; true where the picture was marked to be drawn with sharp pixels
// (the mark is left out). pixelBudget is what the pictures of the file may
// still have looked at (SmallestPNG).
bool ShrinkPicture(std::string& link, int64_t& pixelBudget) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  if (!link.starts_with(kPrefix)) return false;
  std::string png;
  if (!Base64Decode(std::string_view(link).substr(kPrefix.size()), png)) return false;
  const bool sharp = TakeSharpPixelsMark(png);
  const std::string smaller = SmallestPNG(png, &pixelBudget);
  if (smaller.size() < png.size()) link = std::string(kPrefix) + Base64Encode(smaller);
  else if (sharp) link = std::string(kPrefix) + Base64Encode(png);
  return sharp;
}

// Each element on its own: numbers of paths and glyph uses to the decimals
// their place on the page needs, colours as 8-bit values, glyph symbols as
// groups. The stretch of what an element is drawn through is that of its
// own and its ancestors' transforms (a use draws what it refers to through
// its own, which cairo's glyphs and surfaces do not carry).
void ShortenElements(std::vector<TSvgToken>& tokens) {
  // The pixels the file's pictures are written again for, at most: each
  // takes a few passes over its pixels and their compression, and beyond
  // this pictures stay as cairo wrote them (four times the pixels of a
  // letter page at 300 dpi).
  int64_t pictureBudget = int64_t(1) << 25;
  std::vector<TStretch> stretches{TStretch{}};
  std::vector<bool> renamed;
  for (TSvgToken& token : tokens) {
    if (!token.Element) continue;
    if (token.Closing) {
      if (stretches.size() > 1) stretches.pop_back();
      const bool wasSymbol = !renamed.empty() && renamed.back();
      if (!renamed.empty()) renamed.pop_back();
      if (wasSymbol) token.Name = "g";
      continue;
    }
    TStretch stretch = stretches.back();
    const std::string* transform = token.Find(token.Name == "pattern" ? "patternTransform" : "transform");
    if (transform) stretch = stretch.Then(ReadStretch(*transform));
    const auto [decimalsX, decimalsY] = stretch.Decimals();
    if (std::string* style = token.Find("style")) {
      TStyle items;
      if (ReadStyle(*style, items)) {
        for (auto& item : items) item.second = ShortColour(item.second);
        *style = WriteStyle(items);
      }
    }
    if (token.Name == "path" && decimalsX >= 0 && decimalsY >= 0) {
      if (std::string* d = token.Find("d")) {
        std::string shorter;
        if (AppendRelativePath(shorter, *d, decimalsX, decimalsY)) *d = std::move(shorter);
      }
    } else if (token.Name == "use" && !transform) {
      if (std::string* x = token.Find("x")) *x = ShortNumber(*x, decimalsX);
      if (std::string* y = token.Find("y")) *y = ShortNumber(*y, decimalsY);
    }
    // Pixels drawn sharp when enlarged are asked for by name: readers
    // smooth pictures unless told.
    if (token.Name == "image")
      if (std::string* link = token.Find("xlink:href"); link && ShrinkPicture(*link, pictureBudget))
        token.Attributes.emplace_back("image-rendering", "pixelated");
    // A symbol that shows all of itself where it is used draws as a group
    // moved to the use's place does.
    bool symbol = false;
    if (token.Name == "symbol" && !token.SelfClosing) {
      const std::string* overflow = token.Find("overflow");
      symbol = overflow && *overflow == "visible" && token.Attributes.size() == 2 && token.Find("id");
      if (symbol) {
        token.Name = "g";
        token.Remove("overflow");
      }
    }
    if (!token.SelfClosing) {
      stretches.push_back(stretch);
      renamed.push_back(symbol);
    }
  }
}

// A token written on unchanged, with the names of the elements it stands in.
void PassOn(TSvgToken& token, std::vector<std::string>& names, std::vector<TSvgToken>& out) {
  if (token.IsStart()) names.push_back(token.Name);
  if (token.Closing && !names.empty()) names.pop_back();
  out.push_back(std::move(token));
}

// A group's start tag with one attribute, or its end tag.
TSvgToken GroupTag(const char* attribute = nullptr, const std::string& value = {}) {
  TSvgToken group;
  group.Element = true;
  group.Name = "g";
  group.Closing = !attribute;
  if (attribute) group.Attributes.emplace_back(attribute, value);
  return group;
}

// Where a value names ids: the "#id" of a link attribute and every "url(#id)"
// (only the latter with urlsOnly), each as its offset and length in the value,
// in order.
std::vector<std::pair<size_t, size_t>> ReferenceSpans(std::string_view name, std::string_view value,
                                                      bool urlsOnly = false) {
  std::vector<std::pair<size_t, size_t>> spans;
  if (!urlsOnly && (name == "xlink:href" || name == "href") && value.starts_with("#")) {
    spans.emplace_back(1, value.size() - 1);
    return spans;
  }
  for (size_t at = value.find("url(#"); at != std::string_view::npos; at = value.find("url(#", at + 1)) {
    const size_t end = value.find(')', at);
    if (end == std::string_view::npos) break;
    spans.emplace_back(at + 5, end - at - 5);
  }
  return spans;
}

// Each id the value refers to given to rename, in order; where it answers with
// a name, the reference points at that name instead.
template <typename Rename>  // const std::string* (std::string_view id)
void RenameReferences(std::string_view name, std::string& value, Rename&& rename) {
  const auto spans = ReferenceSpans(name, value);
  std::vector<const std::string*> names;
  names.reserve(spans.size());
  for (const auto& [at, length] : spans) names.push_back(rename(std::string_view(value).substr(at, length)));
  for (size_t i = spans.size(); i-- > 0;)
    if (names[i]) value.replace(spans[i].first, spans[i].second, *names[i]);
}

// Definitions that repeat one before them (the same picture, clip path or
// outline under another id) left out, and what referred to them pointed at
// the first. Only what stands in the definitions, where nothing is drawn in
// place.
std::vector<TSvgToken> DropRepeatedDefinitions(std::vector<TSvgToken>& tokens) {
  std::map<std::string, std::string> renamed;  // id left out -> id kept
  std::map<std::string, std::string> first;    // definition's text -> its id
  auto rename = [&](TSvgToken& token) {
    if (renamed.empty()) return;
    for (auto& [name, value] : token.Attributes)
      RenameReferences(name, value, [&](std::string_view id) -> const std::string* {
        const auto found = renamed.find(std::string(id));
        return found != renamed.end() ? &found->second : nullptr;
      });
  };
  std::vector<TSvgToken> out;
  out.reserve(tokens.size());
  // Per open element: whether it is a definition's plain container.
  std::vector<bool> inDefinitions{false};
  for (size_t i = 0; i < tokens.size(); ++i) {
    TSvgToken& token = tokens[i];
    rename(token);
    const std::string* id = token.Find("id");
    if (token.Element && !token.Closing && id && inDefinitions.back()) {
      // The definition's text without its id, up to its end.
      size_t end = i;
      if (!token.SelfClosing)
        for (int depth = 0; end < tokens.size(); ++end) {
          if (end > i) rename(tokens[end]);
          if (tokens[end].IsStart()) ++depth;
          if (tokens[end].Element && tokens[end].Closing && --depth == 0) break;
        }
      // One that holds ids of its own is kept whole: something may refer to
      // them. (The tags nest, so its end is there.)
      bool inner = end >= tokens.size();
      for (size_t k = i + 1; k <= end && !inner; ++k) inner = tokens[k].Find("id") != nullptr;
      if (inner) {
        for (size_t k = i; k <= std::min(end, tokens.size() - 1); ++k) out.push_back(std::move(tokens[k]));
        i = end;
        continue;
      }
      std::string text;
      TSvgToken top = token;
      top.Remove("id");
      WriteToken(text, top);
      for (size_t k = i + 1; k <= end; ++k) WriteToken(text, tokens[k]);
      const auto [entry, added] = first.try_emplace(text, *id);
      if (!added) {
        renamed[*id] = entry->second;
        i = end;
        // The line it stood on goes with it.
        if (i + 1 < tokens.size() && !tokens[i + 1].Element && tokens[i + 1].Raw == "\n") ++i;
        continue;
      }
      for (size_t k = i; k <= end; ++k) out.push_back(std::move(tokens[k]));
      i = end;
      continue;
    }
    if (token.IsStart())
      inDefinitions.push_back(token.Name == "defs" ||
                              (inDefinitions.back() && token.Name == "g" && token.Attributes.empty()));
    if (token.Closing && inDefinitions.size() > 1) inDefinitions.pop_back();
    out.push_back(std::move(token));
  }
  // What referred to a definition before it stood.
  for (TSvgToken& token : out) rename(token);
  return out;
}

// Runs of paths one after another with one style that only passes to what
// a group holds, and no other content between them, written as one group
// with that style; paths of the run under one transform in a group of
// their own with it. Nothing changes inside a clip path, which holds no
// groups.
std::vector<TSvgToken> GroupRuns(std::vector<TSvgToken>& tokens) {
  std::vector<TSvgToken> out;
  out.reserve(tokens.size());
  std::vector<std::string> names;
  auto groupable = [&](const TSvgToken& t, const std::string** style) {
    if (!t.Element || !t.SelfClosing || t.Name != "path" || t.Find("id")) return false;
    *style = t.Find("style");
    TStyle items;
    return *style && ReadStyle(**style, items) && OnlyInherited(items);
  };
  for (size_t i = 0; i < tokens.size();) {
    TSvgToken& token = tokens[i];
    const std::string* style = nullptr;
    if ((names.empty() || names.back() != "clipPath") && groupable(token, &style)) {
      std::vector<size_t> run{i};
      size_t j = i + 1;
      for (size_t k = i + 1; k < tokens.size(); ++k) {
        const std::string* other = nullptr;
        if (!tokens[k].Element && !tokens[k].Raw.starts_with("<") &&
            tokens[k].Raw.find_first_not_of(" \t\r\n") == std::string::npos)
          continue;
        if (!groupable(tokens[k], &other) || *other != *style) break;
        run.push_back(k);
        j = k + 1;
      }
      if (run.size() > 1) {
        out.push_back(GroupTag("style", *style));
        for (size_t a = 0; a < run.size();) {
          const std::string* transform = tokens[run[a]].Find("transform");
          size_t b = a + 1;
          while (b < run.size() && transform && tokens[run[b]].Find("transform") &&
                 *tokens[run[b]].Find("transform") == *transform)
            ++b;
          const bool shared = b - a > 1;
          if (shared) out.push_back(GroupTag("transform", *transform));
          for (size_t c = a; c < b; ++c) {
            TSvgToken& path = tokens[run[c]];
            path.Remove("style");
            if (shared) path.Remove("transform");
            out.push_back(std::move(path));
          }
          if (shared) out.push_back(GroupTag());
          a = b;
        }
        out.push_back(GroupTag());
        i = j;
        continue;
      }
    }
    PassOn(token, names, out);
    ++i;
  }
  return out;
}

// The ids that something refers to: "#id" of a link, "url(#id)" anywhere.
std::set<std::string> ReferencedIds(const std::vector<TSvgToken>& tokens) {
  std::set<std::string> ids;
  for (const TSvgToken& token : tokens)
    for (const auto& [name, value] : token.Attributes)
      for (const auto& [at, length] : ReferenceSpans(name, value)) ids.insert(value.substr(at, length));
  return ids;
}

// Properties that an element would inherit with the same value left out.
// Only where every ancestor is drawn in place: content of definitions
// (glyphs, surfaces, patterns, masks, clip paths) and of anything referred
// to is drawn where it is used, which may give it other values. A glyph
// group whose every use is drawn in place without a stroke drops the
// stroke:none of its outlines.
void DropInheritedValues(std::vector<TSvgToken>& tokens) {
  const std::set<std::string> referenced = ReferencedIds(tokens);
  static const std::set<std::string, std::less<>> definitions{
      "defs", "symbol", "pattern", "mask", "clipPath", "marker", "linearGradient", "radialGradient", "filter"};
  struct TLevel {
    bool Known;
    std::map<std::string, std::string, std::less<>> Values;
  };
  std::vector<TLevel> levels{{true, {InheritedProperties().begin(), InheritedProperties().end()}}};
  // Per id used: whether every use draws without a stroke, in place.
  std::map<std::string, bool> strokeless;
  for (TSvgToken& token : tokens) {
    if (!token.Element) continue;
    if (token.Closing) {
      if (levels.size() > 1) levels.pop_back();
      continue;
    }
    TLevel level = levels.back();
    const std::string* id = token.Find("id");
    level.Known = level.Known && !definitions.contains(token.Name) && !(id && referenced.contains(*id));
    // Presentation attributes first; the style overrides them.
    bool readable = true;
    for (const auto& [name, value] : token.Attributes)
      if (InheritedProperties().contains(name)) level.Values[name] = value;
    if (std::string* style = token.Find("style")) {
      TStyle items, kept;
      readable = ReadStyle(*style, items);
      if (readable) {
        for (auto& item : items) {
          const auto found = level.Values.find(item.first);
          const bool same = found != level.Values.end() && found->second == item.second;
          if (!(level.Known && same)) kept.push_back(item);
          if (InheritedProperties().contains(item.first)) level.Values[item.first] = item.second;
        }
        if (level.Known) {
          if (kept.empty())
            token.Remove("style");
          else
            *style = WriteStyle(kept);
        }
      }
    }
    if (!readable) level.Known = false;
    if (token.Name == "use")
      if (const std::string* link = token.Find("xlink:href"); link && link->starts_with("#")) {
        const auto stroke = level.Values.find("stroke");
        const bool none = readable && level.Known && stroke != level.Values.end() && stroke->second == "none";
        auto [entry, added] = strokeless.try_emplace(link->substr(1), none);
        if (!added) entry->second = entry->second && none;
      }
    if (!token.SelfClosing) levels.push_back(std::move(level));
  }
  // What refers to an id other than by a use (a url() of a style) draws it
  // elsewhere.
  for (const TSvgToken& token : tokens)
    for (const auto& [name, value] : token.Attributes)
      for (const auto& [at, length] : ReferenceSpans(name, value, true)) strokeless[value.substr(at, length)] = false;
  // The outlines of glyph groups all of whose uses draw without a stroke.
  for (size_t i = 0; i + 2 < tokens.size(); ++i) {
    const TSvgToken& group = tokens[i];
    const std::string* id = group.Find("id");
    if (!group.IsStart() || group.Name != "g" || !id || !id->starts_with("glyph")) continue;
    const auto entry = strokeless.find(*id);
    if (entry == strokeless.end() || !entry->second) continue;
    // The group holds its outline alone.
    size_t k = i + 1;
    while (k < tokens.size() && !tokens[k].Element) ++k;
    if (k + 1 >= tokens.size() || tokens[k].Name != "path" || !tokens[k].SelfClosing) continue;
    size_t after = k + 1;
    while (after < tokens.size() && !tokens[after].Element) ++after;
    if (after >= tokens.size() || !tokens[after].Closing) continue;
    if (std::string* style = tokens[k].Find("style")) {
      TStyle items, kept;
      if (!ReadStyle(*style, items)) continue;
      for (auto& item : items)
        if (!(item.first == "stroke" && item.second == "none")) kept.push_back(item);
      if (kept.empty())
        tokens[k].Remove("style");
      else
        *style = WriteStyle(kept);
    }
  }
}

// cairo names the pictures and recorded surfaces of an SVG after counters
// that run over the whole process (image<N>, surface<N>): the same crop made
// after other drawing, or beside drawing on another thread, would carry other
// names. Numbered again in the order they first appear, a crop's bytes depend
// on the crop alone.
void RenumberProcessWideIds(std::vector<TSvgToken>& tokens) {
  static constexpr std::string_view kFamilies[] = {"image", "surface"};
  std::map<std::string, std::string, std::less<>> renamed;
  std::map<std::string_view, int> counts;
  const auto rename = [&](std::string_view id) -> const std::string* {
    for (const std::string_view family : kFamilies) {
      if (!id.starts_with(family) || id.size() == family.size()) continue;
      const std::string_view digits = id.substr(family.size());
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      auto found = renamed.find(id);
      if (found == renamed.end())
        found = renamed.emplace(std::string(id), std::string(family) + std::to_string(++counts[family])).first;
      return &found->second;
    }
    return nullptr;
  };
  for (TSvgToken& token : tokens) {
    if (!token.Element || token.Closing) continue;
    for (auto& [name, value] : token.Attributes) {
      if (name == "id") {
        if (const std::string* now = rename(value)) value = *now;
        continue;
      }
      RenameReferences(name, value, rename);
    }
  }
}

}  // namespace

std::string CompactCairoSVG(const std::string& svg) {
  std::vector<TSvgToken> tokens;
  if (!ReadTokens(svg, tokens)) return svg;
  ShortenElements(tokens);
  tokens = DropRepeatedDefinitions(tokens);
  tokens = GroupRuns(tokens);
  // A style sheet would give values that the attributes do not show.
  if (std::none_of(tokens.begin(), tokens.end(), [](const TSvgToken& t) { return t.Element && t.Name == "style"; }))
    DropInheritedValues(tokens);
  RenumberProcessWideIds(tokens);
  std::string out;
  out.reserve(svg.size());
  for (const TSvgToken& token : tokens) WriteToken(out, token);
  return out;
}
