// SPDX-License-Identifier: Apache-2.0
// The object syntax parser and the two string decoders of content streams.
//
// The parser is tolerant: whatever it cannot read ends the object (or the
// container) there, and ParseObjectAt hands back a null object. Positions are
// 1-based as in the interface; p is the current position, n the text length.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "core/CharacterClasses.h"
#include "core/Utilities.h"
#include "core/Objects.h"

namespace {

inline bool IsOctal(char c) { return c >= '0' && c <= '7'; }

inline int HexValue(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Appends the bytes of a name token's text (after the "/") with "#xx"
// escapes resolved; a "#" without two hex digits stays as it is.
template <class Out>
void AppendNameBytes(Out& out, std::string_view raw) {
  if (raw.find('#') == std::string_view::npos) {
    out.append(raw.data(), raw.size());
    return;
  }
  out.reserve(out.size() + raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == '#' && i + 2 < raw.size() && IsPDFHexDigit(raw[i + 1]) && IsPDFHexDigit(raw[i + 2])) {
      out += static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2]));
      i += 3;
    } else {
      out += raw[i++];
    }
  }
}

// An optional "-" followed by digits; anything else (a lone "-") gives 0.
double ParseIntegerToken(std::string_view token) {
  bool negative = false;
  size_t i = 0;
  if (!token.empty() && token[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i == token.size()) return 0;
  double v = 0;
  for (; i < token.size(); ++i) {
    if (!IsPDFDigit(token[i])) return 0;
    v = v * 10 + (token[i] - '0');
  }
  return negative ? -v : v;
}

// Arrays that start with a reference reserve a slot for each "R" ahead; the
// count is only a hint, so damaged text cannot make it allocate much.
constexpr int32_t kMaxReserveHint = 4096;

// Dictionaries bigger than this get a hash index while they are parsed, so a
// crafted dictionary with very many keys stays linear.
constexpr size_t kIndexedDictionarySize = 32;

// The two readers of literal strings differ: object syntax turns a bare CR
// (or CR LF) into LF and keeps the backslash of an unknown escape or at the
// end; the content-stream reader copies CR and drops such backslashes.
enum class LiteralRules { ObjectSyntax, ContentStream };

template <class Out>
void AppendUnescaped(std::string_view c, Out& out, LiteralRules rules) {
  const bool object = rules == LiteralRules::ObjectSyntax;
  const size_t len = c.size();
  out.reserve(out.size() + len);
  size_t i = 0;
  while (i < len) {
    const char ch = c[i];
    if (ch == '\r' && object) {
      out += '\n';
      ++i;
      if (i < len && c[i] == '\n') ++i;
      continue;
    }
    if (ch != '\\') {
      out += ch;
      ++i;
      continue;
    }
    if (i + 1 >= len) {
      if (object) out += ch;
      break;
    }
    const char nx = c[i + 1];
    if (IsOctal(nx)) {
      unsigned v = 0;
      size_t j = i + 1;
      for (int k = 0; k < 3 && j < len && IsOctal(c[j]); ++k, ++j) v = v * 8 + (c[j] - '0');
      out += static_cast<char>(v & 255);
      i = j;
      continue;
    }
    i += 2;
    switch (nx) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '(': case ')': case '\\': out += nx; break;
      case '\n': break;
      case '\r':
        if (i < len && c[i] == '\n') ++i;
        break;
      default:
        // Not an escape: the next byte is read normally.
        if (object) out += '\\';
        i -= 1;
    }
  }
}

}  // namespace

class TPDFStructure::Parser {
 public:
  Parser(TPDFStructure* store, std::string_view text) : Store(store), S(text), N(static_cast<int64_t>(text.size())) {}

  TPDFStructure* Store;
  std::string_view S;
  int64_t N;
  int64_t P = 1;
  int Depth = 0;
  bool Failed = false;  // nesting too deep: the whole parse gives up

  // Remembered scans, so that nested containers do not scan the same text again.
  int64_t UnclosedLiteralAt = 0;  // a "(" at this position is never closed
  int64_t RScanFrom = 0, RScanEnd = 0;
  int32_t RScanCount = 0;

  char At(int64_t pos) const { return S[static_cast<size_t>(pos - 1)]; }

  void SkipWhitespace() {
    while (P < N) {
      char c = At(P);
      if (IsPDFWhiteSpace(c)) {
        ++P;
      } else if (c == '%') {
        while (P < N && At(P) != '\n' && At(P) != '\r') ++P;
      } else {
        break;
      }
    }
  }

  TPDFObject* ScanObject() {
    if (P < 1 || P > N) return nullptr;
    const int64_t rest = N - P;
    const char c = At(P);
    TPDFObject* obj = nullptr;
    switch (c) {
      case '<':
        if (rest >= 3 && At(P + 1) == '<') return ScanDictionary();
        return rest >= 1 ? ScanHexString() : nullptr;
      case '[':
        return rest >= 1 ? ScanArray() : nullptr;
      case '(':
        return rest >= 1 ? ScanLiteralString() : nullptr;
      case '/':
        return rest >= 1 ? ScanName() : nullptr;
      case 't':
        if (Keyword("true")) {
          auto* b = Store->Make<TPDFBoolean>();
          b->Value = true;
          obj = b;
        }
        return obj;
      case 'f':
        if (Keyword("false")) obj = Store->Make<TPDFBoolean>();
        return obj;
      case 'n':
        if (Keyword("null")) obj = Store->Make<TPDFNull>();
        return obj;
      default:
        if (c == '-' || c == '.' || IsPDFDigit(c)) return ScanNumberOrReference();
        return nullptr;
    }
  }

  // The keyword at P, standing alone (the text ends or a terminator follows).
  bool Keyword(std::string_view word) {
    const int64_t len = static_cast<int64_t>(word.size());
    if (N - P + 1 < len || S.substr(static_cast<size_t>(P - 1), word.size()) != word) return false;
    if (N - P + 1 > len && IsPDFRegular(At(P + len))) return false;
    P += len;
    return true;
  }

  struct DepthGuard {
    explicit DepthGuard(Parser& parser) : Owner(parser) {
      if (++Owner.Depth > MaxNestingDepth) Owner.Failed = true;
    }
    ~DepthGuard() { --Owner.Depth; }
    Parser& Owner;
  };

  TPDFObject* ScanDictionary() {
    DepthGuard guard(*this);
    if (Failed) return nullptr;
    P += 2;
    auto* dict = Store->Make<TPDFDictionary>();
    auto& entries = dict->EntryList;
    std::unordered_map<std::string_view, size_t> index;  // only for big dictionaries
    for (;;) {
      SkipWhitespace();
      // A stray "]" where a key belongs (an array whose "[" was lost) ends nothing:
      // the entries after it stay.
      while (P < N && At(P) == ']') {
        ++P;
        SkipWhitespace();
      }
      TPDFObject* key = ScanObject();
      if (Failed) return nullptr;
      auto* name = PDFObjectAs<TPDFName>(key);
      if (name == nullptr) {
        // A number, string or other object where a key belongs, or a stray
        // R (as in "/X 1 0 R 0 R"), is passed over and the entries after it
        // stay; any other keyword (endobj, stream, ...) or the end closes it.
        if (key == nullptr && !Keyword("R")) break;
        continue;
      }
      SkipWhitespace();
      TPDFObject* value = ScanObject();
      if (Failed) return nullptr;
      if (value == nullptr) break;
      // A repeated key replaces the earlier pair where it stood.
      std::string_view k = name->Value;
      size_t at = entries.size();
      if (index.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) {
          if (entries[i].Key->Value == k) {
            at = i;
            break;
          }
        }
      } else if (auto it = index.find(k); it != index.end()) {
        at = it->second;
      }
      if (at < entries.size()) {
        entries[at] = {name, value};
      } else {
        entries.push_back({name, value});
        if (!index.empty()) {
          index.emplace(k, at);
        } else if (entries.size() >= kIndexedDictionarySize) {
          for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].Key->Value, i);
        }
      }
    }
    if (P < N && At(P) == '>' && At(P + 1) == '>') P += 2;
    return dict;
  }

  // Number of "R" from pos up to the first "]" (or the end).
  int32_t CountReferencesAhead(int64_t pos) {
    auto countR = [this](int64_t from, int64_t to) {
      int32_t k = 0;
      for (int64_t q = from; q < to; ++q) k += At(q) == 'R';
      return k;
    };
    if (RScanFrom > 0 && pos >= RScanFrom && pos <= RScanEnd) {
      RScanCount -= countR(RScanFrom, pos);
      RScanFrom = pos;
      return RScanCount;
    }
    int64_t end = pos;
    int32_t k = 0;
    while (end <= N && At(end) != ']') {
      k += At(end) == 'R';
      ++end;
    }
    RScanFrom = pos;
    RScanEnd = end;
    RScanCount = k;
    return k;
  }

  TPDFObject* ScanArray() {
    DepthGuard guard(*this);
    if (Failed) return nullptr;
    P += 1;
    auto* array = Store->Make<TPDFArray>();
    bool first = true;
    for (;;) {
      SkipWhitespace();
      TPDFObject* item = ScanObject();
      if (Failed) return nullptr;
      if (item == nullptr) break;
      array->Add(item);
      if (first) {
        first = false;
        if (item->Kind == TPDFIndRef::KindLetter && P < N && At(P) != ']')
          array->Reserve(std::min(CountReferencesAhead(P + 1), kMaxReserveHint));
      }
    }
    if (P <= N && At(P) == ']') ++P;
    array->Changed = false;
    return array;
  }

  TPDFObject* ScanNumberOrReference() {
    const int64_t start = P;
    bool dot = At(P) == '.';
    bool exponent = false;
    int64_t q = P + 1;
    for (; q <= N; ++q) {
      const char c = At(q);
      if (IsPDFDigit(c)) continue;
      if (c == 'E') {
        exponent = true;
        continue;
      }
      if (c == '.' && !dot) {
        dot = true;
        continue;
      }
      break;
    }
    if (exponent) {
      for (q = P + 1; q <= N; ++q) {
        const char c = At(q);
        if (!(IsPDFDigit(c) || c == '.' || c == '-' || c == 'E')) break;
      }
      dot = S.substr(static_cast<size_t>(P - 1), static_cast<size_t>(q - P)).find('.') != std::string_view::npos;
    }
    const std::string_view token = S.substr(static_cast<size_t>(start - 1), static_cast<size_t>(q - start));
    double value;
    if (exponent)
      value = ParsePDFExponentNumber(std::string(token));
    else if (!dot && token.size() < 9)
      value = ParseIntegerToken(token);
    else
      value = PDFStrToFloat(std::string(token));
    P = q;

    if (!dot) {
      // "12 0 R": a second whole number and an R make a reference.
      SkipWhitespace();
      if (P <= N && IsPDFDigit(At(P))) {
        const int64_t second = P;
        bool dot2 = false;
        int64_t r = P;
        for (; r <= N; ++r) {
          const char c = At(r);
          if (IsPDFDigit(c)) continue;
          if (c == '.' && !dot2) {
            dot2 = true;
            continue;
          }
          break;
        }
        const std::string_view token2 = S.substr(static_cast<size_t>(second - 1), static_cast<size_t>(r - second));
        // A long generation is read as a double: it must not overflow.
        const double generation = dot2 || token2.size() >= 9 ? PDFStrToFloat(std::string(token2)) : ParseIntegerToken(token2);
        P = r;
        SkipWhitespace();
        if (P <= N && At(P) == 'R') {
          ++P;
          auto* ref = Store->Make<TPDFIndRef>();
          ref->TargetNumber = RoundedInt32(value);
          ref->TargetGeneration = RoundedInt32(generation);
          return ref;
        }
      }
      P = q;
    }
    auto* num = Store->Make<TPDFNumeric>();
    num->Value = value;
    // A written copy keeps the decimals the file gave (a matrix or a width must
    // not be rounded by a save).
    if (dot && !exponent) {
      const size_t fraction = token.size() - token.find('.') - 1;
      num->Decimals = static_cast<uint8_t>(std::min<size_t>(fraction, TPDFNumeric::kMaxKeptDecimals));
    }
    return num;
  }

  TPDFObject* ScanLiteralString() {
    if (P == UnclosedLiteralAt) return nullptr;
    int depth = 1;
    int64_t q = P + 1;
    while (depth > 0 && q <= N) {
      const char c = At(q);
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (c == '\\' && q < N - 1) {
        const char next = At(q + 1);
        if (next == '(' || next == ')' || next == '\\') ++q;
      }
      ++q;
    }
    if (depth > 0) {
      UnclosedLiteralAt = P;
      return nullptr;
    }
    // The content lies between P and the closing parenthesis at q - 1.
    const std::string_view content = S.substr(static_cast<size_t>(P), static_cast<size_t>(q - 2 - P));
    auto* str = Store->Make<TPDFString>();
    AppendUnescaped(content, str->Value, LiteralRules::ObjectSyntax);
    P = q;
    return str;
  }

  TPDFObject* ScanHexString() {
    const int64_t open = P;
    int64_t q = open + 1;
    while (q < N && At(q) != '>') ++q;
    // Without a closing ">" the content stops before the last character.
    const int64_t contentEnd = q;
    P = q < N ? q + 1 : N + 1;
    auto* str = Store->Make<TPDFString>();
    str->Mode = 1;
    AppendHexDigits(S.substr(static_cast<size_t>(open), static_cast<size_t>(contentEnd - open - 1)), str->Value);
    return str;
  }

  // Pairs of hex digits become bytes; other characters are dropped and an odd
  // digit at the end is completed with 0.
  static void AppendHexDigits(std::string_view text, std::pmr::string& out) {
    out.reserve(text.size() / 2 + 1);
    int high = -1;
    for (char c : text) {
      if (!IsPDFHexDigit(c)) continue;
      if (high < 0) {
        high = HexValue(c);
      } else {
        out += static_cast<char>(high * 16 + HexValue(c));
        high = -1;
      }
    }
    if (high >= 0) out += static_cast<char>(high * 16);
  }

  TPDFObject* ScanName() {
    int64_t q = P + 1;
    bool escaped = false;
    for (; q <= N; ++q) {
      const char c = At(q);
      if (!IsPDFRegular(c)) break;
      escaped |= c == '#';
    }
    const std::string_view raw = S.substr(static_cast<size_t>(P), static_cast<size_t>(q - P - 1));
    P = q;
    // A name standing alone may become an indirect object or be changed by
    // its caller: it gets an object of its own.
    if (Depth == 0) {
      auto* name = Store->Make<TPDFName>();
      AppendNameBytes(name->Value, raw);
      return name;
    }
    if (!escaped) return Store->ParsedName(raw);
    std::string text;
    AppendNameBytes(text, raw);
    return Store->ParsedName(text);
  }
};

TPDFObject* TPDFStructure::ParseObjectAt(std::string_view text, int64_t& consumed, int64_t start) {
  consumed = 0;
  TPDFObject* obj = nullptr;
  if (!text.empty() && start >= 1) {
    try {
      Parser parser(this, text);
      parser.P = start;
      parser.SkipWhitespace();
      obj = parser.ScanObject();
      if (parser.Failed)
        obj = nullptr;
      else
        consumed = parser.P - start;
    } catch (...) {
      // Damaged or hostile text: nothing comes out and nothing is reported.
      obj = nullptr;
      consumed = 0;
    }
  }
  return obj != nullptr ? obj : NewNull();
}

std::string TPDFStructure::DecodeLiteralString(std::string_view text) {
  std::string out;
  if (text.size() >= 2) AppendUnescaped(text.substr(1, text.size() - 2), out, LiteralRules::ContentStream);
  return out;
}

std::string NameTokenKey(std::string_view token) {
  if (!token.empty() && token[0] == '/') token.remove_prefix(1);
  std::string key;
  AppendNameBytes(key, token);
  return key;
}

std::string HexStringToBytes(std::string_view text) {
  std::string out;
  if (text.size() < 2 || text.front() != '<' || text.back() != '>') return out;
  out.reserve(text.size() / 2);
  int high = -1;
  // Letters and digits pair up; a pair holding a letter beyond F is worth 0.
  auto value = [](char c) { return IsPDFHexDigit(c) ? HexValue(c) : -1; };
  bool bad = false;
  for (char c : text.substr(1, text.size() - 2)) {
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    if (!letter && !IsPDFDigit(c)) continue;
    const int v = value(c);
    if (high < 0) {
      high = v < 0 ? 0 : v;
      bad = v < 0;
    } else {
      out += static_cast<char>(bad || v < 0 ? 0 : high * 16 + v);
      high = -1;
    }
  }
  if (high >= 0) out += static_cast<char>(bad ? 0 : high * 16);
  return out;
}

std::string TPDFStructure::DecodeHexString(std::string_view text) { return HexStringToBytes(text); }
