// SPDX-License-Identifier: Apache-2.0
#include "core/CMap.h"

#include <algorithm>
#include <array>


// ---------------------------------------------------------------------------
// Sections and the CMap object

int64_t TCMapSection::Find(uint32_t code) const {
  auto it = std::lower_bound(Codes.begin(), Codes.end(), code);
  if (it == Codes.end() || *it != code) return -1;
  return it - Codes.begin();
}

void TCMap::AddMapping(uint32_t inputSize, uint32_t code, std::string_view target) {
  TCMapSection* section = nullptr;
  for (auto& s : SectionList) {
    if (s.CodeLength == inputSize && s.TargetLength == target.size()) {
      section = &s;
      break;
    }
  }
  if (!section) {
    section = &SectionList.emplace_back();
    section->CodeLength = inputSize;
    section->TargetLength = static_cast<uint32_t>(target.size());
  }
  auto at = std::upper_bound(section->Codes.begin(), section->Codes.end(), code);
  size_t index = static_cast<size_t>(at - section->Codes.begin());
  section->Codes.insert(at, code);
  section->Targets.insert(index * section->TargetLength, target);
}

bool TCMap::MapCode(uint32_t inputSize, uint32_t code, std::string& out) const {
  out.clear();
  if (!IsIdentity) {
    for (uint32_t wanted : {code, uint32_t{32}}) {
      for (const auto& s : SectionList) {
        if (s.CodeLength != inputSize) continue;
        int64_t i = s.Find(wanted);
        if (i >= 0) {
          out.assign(s.Target(static_cast<size_t>(i)));
          return true;
        }
      }
    }
  }
  if (inputSize == 2) {
    out.push_back(static_cast<char>((code >> 8) & 0xFF));
    out.push_back(static_cast<char>(code & 0xFF));
    return true;
  }
  return false;
}

uint16_t TCMap::MapCodeToWord(uint32_t inputSize, uint32_t code) const {
  for (const auto& s : SectionList) {
    if (inputSize != 0 && s.CodeLength != inputSize) continue;
    int64_t i = s.Find(code);
    if (i < 0) continue;
    std::string_view t = s.Target(static_cast<size_t>(i));
    if (t.size() == 1) return static_cast<uint8_t>(t[0]);
    if (t.size() == 2) return static_cast<uint16_t>((static_cast<uint8_t>(t[0]) << 8) | static_cast<uint8_t>(t[1]));
    return 0;
  }
  return 0;
}

bool TCMap::HasCode(uint32_t inputSize, uint32_t code) const {
  if (IsIdentity) return true;
  for (const auto& s : SectionList)
    if (s.CodeLength == inputSize && s.Find(code) >= 0) return true;
  return false;
}

template <class TRange>
int64_t TCMap::FindRange(const std::vector<TRange>& ranges, TRangeIndex& index, uint32_t code, uint32_t length) {
  constexpr size_t kLinearLimit = 16;
  auto key = [](uint32_t len, uint32_t value) { return (uint64_t(len) << 32) | value; };
  if (index.Count != ranges.size()) {
    index.Count = ranges.size();
    index.Lengths = 0;
    for (const TRange& r : ranges) index.Lengths |= 1u << (r.Length & 31);
    index.ByLow.clear();
    index.Disjoint = false;
    if (ranges.size() > kLinearLimit) {
      // Ordered by length first, keeping list order (a counting sort), then
      // by Low within each length; the ranges of a predefined CMap mostly
      // come in that order already.
      index.ByLow.resize(ranges.size());
      std::array<size_t, 257> starts{};
      for (const TRange& r : ranges) ++starts[size_t(r.Length) + 1];
      for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
      std::array<size_t, 256> next;
      std::copy(starts.begin(), starts.end() - 1, next.begin());
      for (size_t i = 0; i < ranges.size(); ++i) index.ByLow[next[ranges[i].Length]++] = static_cast<uint32_t>(i);
      auto byLow = [&](uint32_t a, uint32_t b) { return ranges[a].Low < ranges[b].Low; };
      for (size_t k = 0; k + 1 < starts.size(); ++k) {
        const auto first = index.ByLow.begin() + ptrdiff_t(starts[k]), last = index.ByLow.begin() + ptrdiff_t(starts[k + 1]);
        if (!std::is_sorted(first, last, byLow)) std::stable_sort(first, last, byLow);
      }
      index.Disjoint = true;
      for (size_t i = 0; i < ranges.size(); ++i) {
        const TRange& r = ranges[index.ByLow[i]];
        if (r.Low > r.High) {
          index.Disjoint = false;
          break;
        }
        if (i + 1 < ranges.size()) {
          const TRange& n = ranges[index.ByLow[i + 1]];
          if (n.Length == r.Length && r.High >= n.Low) {
            index.Disjoint = false;
            break;
          }
        }
      }
    }
  }
  // The range of one length holding the code, or -1.
  auto findOfLength = [&](uint32_t len) -> int64_t {
    if (len > 31 || !(index.Lengths & (1u << len))) return -1;
    if (index.Disjoint) {
      // The last range starting at or below the code is the only one that can hold it.
      const uint64_t k = key(len, code);
      auto it = std::upper_bound(index.ByLow.begin(), index.ByLow.end(), k, [&](uint64_t c, uint32_t pos) {
        return c < key(ranges[pos].Length, ranges[pos].Low);
      });
      if (it == index.ByLow.begin()) return -1;
      const TRange& r = ranges[*(it - 1)];
      return r.Length == len && code <= r.High ? static_cast<int64_t>(*(it - 1)) : -1;
    }
    // Ranges that overlap: the narrowest holding the code, the first of
    // equal ones. A broken wide range (<00FF> <01FF>) does not hide the
    // single codes mapped after it.
    int64_t best = -1;
    for (size_t i = 0; i < ranges.size(); ++i) {
      const TRange& r = ranges[i];
      if (r.Length != len || code < r.Low || r.High < code) continue;
      if (best < 0 || r.High - r.Low < ranges[size_t(best)].High - ranges[size_t(best)].Low) best = int64_t(i);
    }
    return best;
  };
  if (length > 0) {
    const int64_t i = findOfLength(length);
    if (i >= 0) return i;
  }
  if ((index.Lengths & ~1u) == 0) return findOfLength(0);
  // Any length: the first holding range in list order.
  int64_t best = -1;
  for (uint32_t len = 0; len < 32; ++len) {
    if (len == length && length > 0) continue;
    const int64_t i = findOfLength(len);
    if (i >= 0 && (best < 0 || i < best)) best = i;
  }
  return best;
}

int TCMap::MapCodeByRanges(uint32_t code, uint16_t units[4], uint32_t length) const {
  std::fill(units, units + 4, uint16_t{0});
  if (IsIdentity) {
    units[0] = static_cast<uint16_t>(code);
    return 1;
  }
  // A CMap that does not say what it maps but has only CID ranges is read as
  // a code-to-CID CMap too.
  if (MapKind == 2 || (MapKind == 0 && BfRangeList.empty() && CIDRangeCount() > 0)) {
    if (CompiledCIDRanges.Count > 0) {
      const int64_t i = CompiledCIDRanges.Find(code);
      if (i < 0) return -1;
      const TCMapCIDRange r = CompiledCIDRanges.At(static_cast<size_t>(i));
      units[0] = static_cast<uint16_t>(r.FirstCID + (code - r.Low));
      return 1;
    }
    if (!CidRangeList.empty()) {
      int64_t i = FindRange(CidRangeList, FCidIndex, code, length);
      if (i < 0) return -1;
      const TCMapCIDRange& r = CidRangeList[static_cast<size_t>(i)];
      units[0] = static_cast<uint16_t>(r.FirstCID + (code - r.Low));
      return 1;
    }
  }
  int64_t i = FindRange(BfRangeList, FBfIndex, code, length);
  if (i < 0) return -1;
  const TCMapBFRange& r = BfRangeList[static_cast<size_t>(i)];
  const int n = std::min<int>(r.Count, 4);
  for (int k = 0; k < n; ++k) units[k] = r.Starts[k];
  // Along a range only the last unit of the target counts up, so that a
  // surrogate pair or a ligature keeps its leading units.
  if (r.Count > 0 && r.Count <= 4) units[r.Count - 1] = static_cast<uint16_t>(r.Starts[r.Count - 1] + (code - r.Low));
  return n;
}

int TCMap::MapCodeToText(uint32_t code, std::u16string& text, uint32_t length) const {
  uint16_t units[4];
  const int n = MapCodeByRanges(code, units, length);
  text.clear();
  if (n <= 0) return n;
  text.assign(units, units + n);
  if (IsIdentity || n < 4) return n;
  const int64_t i = FindRange(BfRangeList, FBfIndex, code, length);
  if (i < 0) return n;
  const TCMapBFRange& r = BfRangeList[static_cast<size_t>(i)];
  if (r.Count <= 4 || size_t(r.More) + r.Count - 4 > LongTargets.size()) return n;
  text.append(LongTargets, r.More, r.Count - 4u);
  text.back() = static_cast<char16_t>(text.back() + (code - r.Low));
  return static_cast<int>(text.size());
}

uint32_t TCMap::CodeLengthAt(std::string_view bytes, const TCMap* parent) const {
  const std::vector<TCMapCodespaceRange>& ranges =
      CodeSpaceList.empty() && parent ? parent->CodeSpaceList : CodeSpaceList;
  uint32_t value = 0;
  for (uint32_t n = 1; n <= 4 && n <= bytes.size(); ++n) {
    value = (value << 8) | static_cast<uint8_t>(bytes[n - 1]);
    for (const TCMapCodespaceRange& r : ranges)
      if (r.Length == n && r.Low <= value && value <= r.High) return n;
  }
  return 0;
}

void TCMap::AddCodespaceRange(uint32_t low, uint32_t high, uint8_t length) {
  CodeSpaceList.push_back({low, high, length});
}

void TCMap::AddCIDRange(uint32_t low, uint32_t high, uint32_t firstCID, uint8_t length) {
  CidRangeList.push_back({low, high, firstCID, length});
}

void TCMap::AddBFRange(uint32_t low, uint32_t high, std::u16string_view target, uint8_t length) {
  TCMapBFRange r;
  r.Low = low;
  r.High = high;
  r.Length = length;
  target = target.substr(0, kMaxTargetUnits);
  r.Count = static_cast<uint16_t>(target.size());
  for (size_t i = 0; i < target.size() && i < 4; ++i) r.Starts[i] = target[i];
  if (target.size() > 4) {
    r.More = static_cast<uint32_t>(LongTargets.size());
    LongTargets.append(target.substr(4));
  }
  BfRangeList.push_back(r);
}

// ---------------------------------------------------------------------------
// The parser

namespace {

enum class TBlock { None, CMap, CodeSpace, BfChar, BfRange, CidChar, CidRange };

struct TBlockKeyword {
  const char* Begin;
  const char* End;
  TBlock Block;
};

constexpr TBlockKeyword kBlocks[] = {
    {"begincodespacerange", "endcodespacerange", TBlock::CodeSpace},
    {"beginbfchar", "endbfchar", TBlock::BfChar},
    {"beginbfrange", "endbfrange", TBlock::BfRange},
    {"begincidchar", "endcidchar", TBlock::CidChar},
    {"begincidrange", "endcidrange", TBlock::CidRange},
};

// What a byte is to the tokeniser.
enum : uint8_t {
  kBlank = 1,     // separates tokens
  kNameStop = 2,  // ends a name: blanks, %, [ and ]
};
// What a byte is inside a hex string: its value, or one of these.
constexpr uint8_t kHexSkip = 0x10;  // white space (not NUL)
constexpr uint8_t kHexBad = 0xFF;

struct TCharTable {
  uint8_t Kind[256] = {};
  uint8_t Hex[256] = {};
  constexpr TCharTable() {
    for (unsigned char c : {'\0', '\t', '\f', ' ', '\n', '\r'}) Kind[c] |= kBlank | kNameStop;
    for (unsigned char c : {'%', '[', ']'}) Kind[c] |= kNameStop;
    for (int c = 0; c < 256; ++c)
      Hex[c] = c >= '0' && c <= '9'   ? uint8_t(c - '0')
               : c >= 'a' && c <= 'f' ? uint8_t(c - 'a' + 10)
               : c >= 'A' && c <= 'F' ? uint8_t(c - 'A' + 10)
                                      : kHexBad;
    for (unsigned char c : {'\t', '\f', ' ', '\n', '\r'}) Hex[c] = kHexSkip;
  }
  uint8_t KindOf(char c) const { return Kind[static_cast<uint8_t>(c)]; }
  uint8_t HexOf(char c) const { return Hex[static_cast<uint8_t>(c)]; }
};
constexpr TCharTable kChars;

bool IsHexToken(std::string_view t) { return t.size() >= 2 && t.front() == '<' && t.back() == '>'; }

// Calls Digit with the value of each hex digit between the brackets, white
// space skipped; false on any other character. Returns the number of digits
// in Count.
template <typename F>
bool ForEachHexDigit(std::string_view token, size_t& Count, F&& Digit) {
  Count = 0;
  const char* p = token.data() + 1;
  const char* const end = token.data() + token.size() - 1;
  for (; p < end; ++p) {
    const uint8_t d = kChars.HexOf(*p);
    if (d < 16) {
      ++Count;
      Digit(d);
    } else if (d != kHexSkip) {
      return false;
    }
  }
  return true;
}

// A non-negative decimal integer of at most 32 bits.
bool ParseDecimal(std::string_view t, uint32_t& value) {
  if (t.empty() || t.size() > 10) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// A code or number: hexadecimal in angle brackets (up to 16 digits, the low
// 32 bits used) or decimal. Text that is not a number fails. Length, when
// asked for, is the byte length of the code as written (<20> one byte,
// <0020> two), 0 for a decimal code or one longer than four bytes.
bool ParseCode(std::string_view t, uint32_t& value, uint8_t* length = nullptr) {
  if (length) *length = 0;
  if (IsHexToken(t)) {
    uint64_t v = 0;
    size_t count = 0;
    if (!ForEachHexDigit(t, count, [&v](int d) { v = (v << 4) | static_cast<uint64_t>(d); }) || count == 0 ||
        count > 16)
      return false;
    value = static_cast<uint32_t>(v);
    if (length && count <= 8) *length = static_cast<uint8_t>((count + 1) / 2);
    return true;
  }
  return ParseDecimal(t, value);
}

// A bf target: UTF-16 units, four hex digits each (fewer than four digits give
// no units), or one decimal unit.
bool ParseTarget(std::string_view t, std::u16string& units) {
  units.clear();
  if (IsHexToken(t)) {
    unsigned u = 0;
    size_t count = 0;
    const bool ok = ForEachHexDigit(t, count, [&](int d) {
      u = (u << 4) | static_cast<unsigned>(d);
      if (count % 4 == 0) {
        units.push_back(static_cast<char16_t>(u));
        u = 0;
      }
    });
    if (!ok) units.clear();
    return ok;
  }
  uint32_t v;
  if (!ParseDecimal(t, v)) return false;
  units.push_back(static_cast<char16_t>(v));
  return true;
}

bool IsOneByteHex(std::string_view t) { return t.size() == 4 && IsHexToken(t); }

}  // namespace

std::string_view TCMapParser::NextToken() {
  const size_t size = FText.size();
  size_t pos = FPosition;
  const size_t blanksEnd = std::min(size, pos + kSearchWindow);
  while (pos < blanksEnd && (kChars.KindOf(FText[pos]) & kBlank)) ++pos;
  if (pos >= blanksEnd) return {};
  FPosition = pos;
  const std::string_view window = FText.substr(pos, std::min(kSearchWindow, size - pos));
  // A token that runs to the end of the text ends there; one that runs past
  // the search window is not read.
  const bool windowReachesEnd = pos + window.size() == size;
  auto take = [&](size_t n) {
    FPosition += n;
    return window.substr(0, n);
  };
  // Up to the first byte of the kind, or to the end of a window that ends the text.
  auto upTo = [&](uint8_t kind) -> std::string_view {
    for (size_t i = 0; i < window.size(); ++i)
      if (kChars.KindOf(window[i]) & kind) return take(i);
    return windowReachesEnd ? take(window.size()) : std::string_view();
  };
  const char c = window[0];
  if (c == '%') {
    const size_t end = window.find_first_of("\n\r");
    if (end != std::string_view::npos) return take(end);
    return windowReachesEnd ? take(window.size()) : std::string_view();
  }
  if (c == '[' || c == ']') return take(1);
  if (c == '<') {
    if (window.size() > 1 && window[1] == '<') {
      size_t end = window.find(">>", 2);
      return end == std::string_view::npos ? std::string_view() : take(end + 2);
    }
    size_t end = window.find('>', 1);
    return end == std::string_view::npos ? std::string_view() : take(end + 1);
  }
  return upTo(kNameStop);
}

std::unique_ptr<TCMap> TCMapParser::Parse(std::string_view text) {
  using namespace std::string_view_literals;
  auto cmap = std::make_unique<TCMap>();
  FText = text;
  FPosition = 0;
  TCMap* const target = cmap.get();

  TBlock state = TBlock::None;
  const TBlockKeyword* block = nullptr;
  uint32_t remaining = 0;
  // Tokens are views of the text, which stays as it is while the parse runs.
  std::string_view entry[3];
  size_t entrySize = 0;
  std::string_view previous;
  bool expectCMapType = false;
  // A bf range whose target is an array: the codes still to be given.
  bool inArray = false, arrayUsable = false;
  uint64_t arrayCode = 0, arrayHigh = 0;
  uint8_t arrayLength = 0;
  std::u16string units;

  auto noteSingleByte = [&](std::string_view low) {
    if (IsOneByteHex(low)) target->IsSingleByte = true;
  };

  for (;;) {
    const std::string_view token = NextToken();
    if (token.empty()) break;
    // Every keyword starts with a small letter or a slash; codes and numbers
    // are not compared with them.
    const bool word = (token[0] >= 'a' && token[0] <= 'z') || token[0] == '/';
    if (word && token == "endcmap"sv) break;

    if (expectCMapType) {
      expectCMapType = false;
      if (token == "0"sv || token == "1"sv) target->MapKind = 2;
      else if (token == "2"sv) target->MapKind = 1;
    }

    if (word && token == "/CMapType"sv) {
      expectCMapType = true;
    } else if (word && token == "usecmap"sv) {
      if (!previous.empty()) target->ParentCMapName = std::string(previous.substr(1));
    } else if (word && token == "begincmap"sv) {
      state = TBlock::CMap;
    } else if (word && state != TBlock::None && token.starts_with("begin"sv) &&
               std::any_of(std::begin(kBlocks), std::end(kBlocks),
                           [&](const TBlockKeyword& k) { return token == k.Begin; })) {
      for (const auto& k : kBlocks)
        if (token == k.Begin) block = &k;
      state = block->Block;
      uint32_t count = 0;
      remaining = ParseDecimal(previous, count) ? count : 0;
      entrySize = 0;
      inArray = false;
    } else if (word && block && state == block->Block && token == block->End) {
      state = TBlock::CMap;
      block = nullptr;
      inArray = false;
    } else if (inArray) {
      if (token == "]"sv) {
        inArray = false;
        if (remaining > 0) --remaining;
      } else if (arrayUsable && arrayCode <= arrayHigh) {
        if (ParseTarget(token, units))
          target->AddBFRange(static_cast<uint32_t>(arrayCode), static_cast<uint32_t>(arrayCode), units,
                             arrayLength);
        ++arrayCode;
      }
    } else if (state > TBlock::CMap && remaining > 0) {
      entry[entrySize++] = token;
      const size_t need = (state == TBlock::BfRange || state == TBlock::CidRange) ? 3 : 2;
      if (entrySize == need) {
        const std::string_view low = entry[0];
        const std::string_view high = need == 3 ? entry[1] : entry[0];
        const std::string_view to = entry[need - 1];
        uint32_t lo = 0, hi = 0, value = 0;
        uint8_t length = 0;
        bool ok = ParseCode(low, lo, &length) && ParseCode(high, hi) && low.size() == high.size() && lo <= hi;
        bool done = true;
        switch (state) {
          case TBlock::CodeSpace:
            // Both tokens are codes here: low, high.
            ok = ParseCode(entry[0], lo, &length) && ParseCode(entry[1], hi) && entry[0].size() == entry[1].size();
            if (ok) {
              noteSingleByte(entry[0]);
              target->AddCodespaceRange(lo, hi, length);
            }
            break;
          case TBlock::BfChar:
          case TBlock::BfRange:
            if (to == "["sv) {
              if (state == TBlock::BfRange) {
                inArray = true;
                arrayUsable = ok;
                arrayCode = lo;
                arrayHigh = hi;
                arrayLength = length;
                done = false;  // the entry ends at "]"
                if (ok) noteSingleByte(low);
              }
            } else if (ok && ParseTarget(to, units)) {
              noteSingleByte(low);
              target->AddBFRange(lo, hi, units, length);
            }
            break;
          case TBlock::CidChar:
          case TBlock::CidRange:
            if (to == "["sv) {
              if (state == TBlock::CidRange) remaining = 1;  // not valid here: the block is given up
            } else if (ok && ParseCode(to, value)) {
              noteSingleByte(low);
              target->AddCIDRange(lo, hi, value, length);
            }
            break;
          default:
            break;
        }
        entrySize = 0;
        if (done && remaining > 0) --remaining;
      }
    }
    previous = token;
  }
  FText = {};
  return cmap;
}

std::unique_ptr<TCMap> ParseCMap(std::string_view /*name*/, std::string_view text) {
  TCMapParser parser;
  return parser.Parse(text);
}

// ---------------------------------------------------------------------------
// The compiled form
//
//   "VCM2", MapKind, IsSingleByte (1 byte each)
//   the parent's name: its length (1 byte) and its bytes
//   codespace ranges: their count (1 byte), then Length (1 byte), Low, High
//   CID ranges: their count, the Low of every range ascending, then for
//   every range (High - Low) | FirstCID << 16
// Numbers are 32-bit little-endian. The CID ranges are searched where they
// lie: a look-up reads only the words it halves through.

namespace {

constexpr std::string_view kCompiledMagic = "VCM2";
constexpr size_t kCompiledCodespaceSize = 9;

uint32_t ReadLE32(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
         uint32_t(uint8_t(p[3])) << 24;
}

void PutLE32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
}

}  // namespace

int64_t TCMap::TCompiledCIDRanges::Find(uint32_t code) const {
  // The last range starting at or below the code is the only one that can hold it.
  size_t first = 0, count = Count;
  while (count > 0) {
    const size_t half = count / 2;
    if (ReadLE32(Lows + 4 * (first + half)) <= code) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (first == 0) return -1;
  const size_t i = first - 1;
  return code - ReadLE32(Lows + 4 * i) <= (ReadLE32(Entries + 4 * i) & 0xFFFF) ? static_cast<int64_t>(i) : -1;
}

TCMapCIDRange TCMap::TCompiledCIDRanges::At(size_t i) const {
  const uint32_t low = ReadLE32(Lows + 4 * i), entry = ReadLE32(Entries + 4 * i);
  return {low, low + (entry & 0xFFFF), entry >> 16, 0};
}

bool WriteCompiledCMap(const TCMap& cmap, std::string& out) {
  out.clear();
  if (!cmap.BfRangeList.empty() || !cmap.LongTargets.empty() || !cmap.SectionList.empty() || cmap.IsIdentity ||
      cmap.ParentCMapIndex >= 0 || cmap.CompiledCIDRanges.Count > 0 || cmap.ParentCMapName.size() > 0xFF ||
      cmap.CodeSpaceList.size() > 0xFF || cmap.CidRangeList.size() > 0xFFFFFFFFu)
    return false;
  // Ordered by Low, ranges must not share a code: the look-up then finds the
  // one range that holds a code whatever the code's byte length, which is
  // what the parsed CMap answers too.
  std::vector<TCMapCIDRange> ranges = cmap.CidRangeList;
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const TCMapCIDRange& a, const TCMapCIDRange& b) { return a.Low < b.Low; });
  for (size_t i = 0; i < ranges.size(); ++i) {
    const TCMapCIDRange& r = ranges[i];
    if (r.High < r.Low || r.High - r.Low > 0xFFFF || r.FirstCID > 0xFFFF) return false;
    if (i + 1 < ranges.size() && r.High >= ranges[i + 1].Low) return false;
  }
  out += kCompiledMagic;
  out.push_back(static_cast<char>(cmap.MapKind));
  out.push_back(static_cast<char>(cmap.IsSingleByte ? 1 : 0));
  out.push_back(static_cast<char>(cmap.ParentCMapName.size()));
  out += cmap.ParentCMapName;
  out.push_back(static_cast<char>(cmap.CodeSpaceList.size()));
  for (const TCMapCodespaceRange& r : cmap.CodeSpaceList) {
    out.push_back(static_cast<char>(r.Length));
    PutLE32(out, r.Low);
    PutLE32(out, r.High);
  }
  PutLE32(out, static_cast<uint32_t>(ranges.size()));
  for (const TCMapCIDRange& r : ranges) PutLE32(out, r.Low);
  for (const TCMapCIDRange& r : ranges) PutLE32(out, (r.High - r.Low) | r.FirstCID << 16);
  return true;
}

std::unique_ptr<TCMap> ReadCompiledCMap(std::string_view bytes) {
  if (!bytes.starts_with(kCompiledMagic)) return nullptr;
  size_t at = kCompiledMagic.size();
  // Each step checks that what it reads is there.
  auto has = [&](size_t n) { return bytes.size() - at >= n; };
  if (!has(3)) return nullptr;
  auto cmap = std::make_unique<TCMap>();
  cmap->MapKind = static_cast<uint8_t>(bytes[at]);
  cmap->IsSingleByte = bytes[at + 1] != 0;
  const size_t nameLength = static_cast<uint8_t>(bytes[at + 2]);
  at += 3;
  if (!has(nameLength + 1)) return nullptr;
  cmap->ParentCMapName.assign(bytes.substr(at, nameLength));
  at += nameLength;
  const size_t spaces = static_cast<uint8_t>(bytes[at++]);
  if (!has(spaces * kCompiledCodespaceSize + 4)) return nullptr;
  cmap->CodeSpaceList.reserve(spaces);
  for (size_t i = 0; i < spaces; ++i, at += kCompiledCodespaceSize) {
    const char* p = bytes.data() + at;
    cmap->CodeSpaceList.push_back({ReadLE32(p + 1), ReadLE32(p + 5), static_cast<uint8_t>(p[0])});
  }
  const size_t ranges = ReadLE32(bytes.data() + at);
  at += 4;
  if ((bytes.size() - at) / 8 != ranges || (bytes.size() - at) % 8 != 0) return nullptr;
  cmap->CompiledCIDRanges = {bytes.data() + at, bytes.data() + at + 4 * ranges, ranges};
  return cmap;
}
