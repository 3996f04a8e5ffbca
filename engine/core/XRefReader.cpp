// SPDX-License-Identifier: Apache-2.0
#include "core/XRefReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/CharacterClasses.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "platform/Stream.h"

namespace {

constexpr int kMaxVisitsPerSection = 2;

// A decimal integer as the file writes it; anything else gives def.
int64_t ParseInteger(std::string_view s, int64_t def) {
  return TextToInt64Def(std::string(s), def);
}

std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// A number from the file as an offset or count: rounded half to even, clamped so that
// later arithmetic on it cannot overflow.
int64_t NumberToInt64(double v) {
  if (std::isnan(v)) return -1;
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  if (v >= kLimit) return static_cast<int64_t>(kLimit);
  if (v <= -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(std::nearbyint(v));
}

bool NumericValue(const TPDFDictionary* dict, std::string_view key, int64_t& out) {
  const auto* n = PDFObjectAs<TPDFNumeric>(dict->GetValue(key));
  if (n == nullptr) return false;
  out = NumberToInt64(n->GetValue());
  return true;
}

int64_t ItemInteger(const TPDFArray* a, int32_t i) {
  const auto* n = PDFObjectAs<TPDFNumeric>(a->GetItem(i));
  return n ? NumberToInt64(n->GetValue()) : 0;
}

// First occurrences of the markers that decide whether a cross-reference stream's
// header window is complete. Fed with growing prefixes of one text, it only searches
// what is new, so growing the window stays linear.
class HeaderScan {
 public:
  void Update(std::string_view text) {
    Find(text, "<<", dict_, dictFrom_);
    Find(text, "stream", stream_, streamFrom_);
    Find(text, "/Index", index_, indexFrom_);
    if (index_ != npos) {
      if (indexBracketFrom_ < index_ + 6) indexBracketFrom_ = index_ + 6;
      Find(text, "[", open_, indexBracketFrom_);
      if (open_ != npos) {
        if (closeFrom_ < open_ + 1) closeFrom_ = open_ + 1;
        Find(text, "]", close_, closeFrom_);
      }
    }
  }

  bool Accepts() const {
    if (index_ == npos) return dict_ != npos && stream_ != npos;
    if (open_ == npos || close_ == npos || stream_ == npos) return false;
    return (dict_ == npos || dict_ < index_) && index_ < open_ && open_ < close_ &&
           close_ < stream_;
  }

 private:
  static constexpr size_t npos = std::string_view::npos;

  static void Find(std::string_view text, std::string_view needle, size_t& found,
                   size_t& from) {
    if (found != npos || from >= text.size()) return;
    found = text.find(needle, from);
    if (found == npos && text.size() >= needle.size())
      from = text.size() - needle.size() + 1;
  }

  size_t dict_ = npos, stream_ = npos, index_ = npos, open_ = npos, close_ = npos;
  size_t dictFrom_ = 0, streamFrom_ = 0, indexFrom_ = 0, indexBracketFrom_ = 0,
         closeFrom_ = 0;
};

// Big-endian field of a cross-reference stream entry; widths outside 1..8 read
// nothing and give 0, bytes past the end of the data read as 0. All 64 bits are kept
// so that offsets beyond 4 GiB survive.
uint64_t ReadField(const std::string& data, size_t& cursor, int64_t width) {
  if (width < 1 || width > 8) return 0;
  uint64_t v = 0;
  for (int64_t k = 0; k < width; ++k) {
    const uint8_t b = cursor < data.size() ? static_cast<uint8_t>(data[cursor]) : 0;
    v = (v << 8) | b;
    ++cursor;
  }
  return v;
}

}  // namespace

bool TPDFXRefReader::ValidateXRefStreamHeader(std::string_view text) {
  HeaderScan scan;
  scan.Update(text);
  return scan.Accepts();
}

int64_t TPDFXRefReader::LogicalSize() {
  return Stream ? Stream->Size() - BaseOffset : 0;
}

std::string TPDFXRefReader::ReadBytesAt(int64_t count, int64_t offset) {
  std::string out;
  if (Stream == nullptr || count <= 0) return out;
  int64_t pos = offset;
  if (pos > std::numeric_limits<int64_t>::max() - BaseOffset) return out;
  pos += BaseOffset;
  if (pos < 0) pos = 0;
  const int64_t size = Stream->Size();
  if (pos >= size) return out;
  const int64_t n = std::min(count, size - pos);
  if (Stream->Seek(pos, TSeekOrigin::soBeginning) != pos) return out;
  Stream->ReadString(out, static_cast<size_t>(n));
  return out;
}

int64_t TPDFXRefReader::FindStartXRef() {
  const int64_t size = LogicalSize();
  if (size <= 0) return 0;

  // The end marker. A file cut inside it ("%%EO") still ends in "%%E".
  int64_t end = -1;
  const std::string tail = ReadBytesAt(10, size - 10);
  const size_t cut = tail.find("%%E");
  if (cut != std::string::npos && tail.compare(cut, 5, "%%EOF") != 0) {
    for (int64_t at = size - 2; at >= 0 && at >= size - 10; --at) {
      if (ReadBytesAt(3, at) == "%%E") {
        end = at;
        break;
      }
    }
  }
  if (end < 0) {
    for (int64_t start = size - 1024;; start -= 1020) {
      const int64_t s = std::max<int64_t>(start, 0);
      const std::string window = ReadBytesAt(1024, s);
      const size_t hit = window.rfind("%%EOF");
      if (hit != std::string::npos) {
        end = s + static_cast<int64_t>(hit);
        break;
      }
      if (s == 0) return 0;
    }
  }

  // The keyword before it; windows overlap by 8 bytes so a keyword across their
  // border is seen, and never reach past the end marker.
  int64_t keyword = -1;
  for (int64_t start = end - 1024;; start -= 1016) {
    const int64_t s = std::max<int64_t>(start, 0);
    const std::string window = ReadBytesAt(std::min<int64_t>(1024, end - s), s);
    const size_t hit = window.rfind("startxref");
    if (hit != std::string::npos) {
      keyword = s + static_cast<int64_t>(hit);
      break;
    }
    if (s == 0) return 0;
  }

  // The value: the last non-empty line between keyword and marker, comments cut.
  const std::string text = ReadBytesAt(end - keyword - 9, keyword + 9);
  int64_t value = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t lineEnd = text.find_first_of(std::string_view("\r\n\0", 3), i);
    const size_t stop = lineEnd == std::string::npos ? text.size() : lineEnd;
    if (stop > i) {
      std::string_view line = TrimControls(std::string_view(text).substr(i, stop - i));
      const size_t comment = line.find('%');
      if (comment != std::string_view::npos) line = TrimControls(line.substr(0, comment));
      value = ParseInteger(line, 0);
    }
    i = stop + 1;
  }
  return value;
}

bool TPDFXRefReader::ReadSection(int64_t offset) {
  if (OnXRefSection) OnXRefSection(offset);
  bool ok = false;
  // A chain that keeps coming back to the same sections (Prev or XRefStm naming an
  // earlier section) is cut off here; the Prev comparison below only catches a
  // section that names itself.
  if (++visits_[offset] <= kMaxVisitsPerSection && depth_ < kMaxChainDepth) {
    ++depth_;
    // An offset into the white space before a section (padding that some
    // writers leave) stands for the section after it.
    int64_t at = offset;
    const std::string lead = ReadBytesAt(256, offset);
    size_t blanks = 0;
    while (blanks < lead.size() && std::string_view(" \t\r\n\f", 5).find(lead[blanks]) != std::string_view::npos) ++blanks;
    if (blanks < lead.size()) at += static_cast<int64_t>(blanks);
    const int64_t start = at < 10 ? 0 : at - 10;
    const std::string window = ReadBytesAt(40, start);
    const size_t txref = window.find("txref");
    size_t xref = window.find("xref");
    if (xref != std::string::npos && txref != std::string::npos && xref == txref + 1)
      xref = std::string::npos;  // the tail of "startxref"
    const size_t obj = window.find(" obj");
    if (xref == std::string::npos && obj != std::string::npos)
      ok = ReadXRefStream(start + static_cast<int64_t>(obj) + 4);
    else if (xref != std::string::npos && (obj == std::string::npos || xref < obj))
      ok = ReadXRefTable(start + static_cast<int64_t>(xref) + 4);
    --depth_;
  }
  if (depth_ == 0) FireDeferredFreeEntries();  // those of a section that failed
  if (!ok && OnXRefSection) OnXRefSection(-offset);
  return ok;
}

void TPDFXRefReader::FireEntry(int32_t number, int32_t generation, char kind,
                               int64_t offset) {
  if (kind == 'f') {
    deferredFree_.push_back({number, generation, offset});
    return;
  }
  if (OnEntryFound) OnEntryFound(number, generation, kind, offset);
}

void TPDFXRefReader::FireDeferredFreeEntries() {
  std::vector<TFreeEntry> entries;
  entries.swap(deferredFree_);
  if (OnEntryFound)
    for (const TFreeEntry& e : entries) OnEntryFound(e.Number, e.Generation, 'f', e.NextFree);
}

int64_t TPDFXRefReader::CommentLength(int64_t position) {
  for (int64_t length = 0;;) {
    const std::string chunk = ReadBytesAt(4096, position + length);
    const size_t end = chunk.find_first_of("\r\n");
    if (end != std::string::npos) return length + static_cast<int64_t>(end);
    length += static_cast<int64_t>(chunk.size());
    if (chunk.size() < 4096) return length;
  }
}

void TPDFXRefReader::SkipCommentLines(int64_t& position) {
  // Each round moves past blanks and one comment; "%%EOF" ends the table.
  for (;;) {
    const std::string w = ReadBytesAt(256, position);
    size_t i = 0;
    while (i < w.size() && (w[i] == ' ' || w[i] == '\t' || w[i] == '\r' || w[i] == '\n' || w[i] == '\f')) ++i;
    position += static_cast<int64_t>(i);
    if (i >= w.size() || w[i] != '%' || w.compare(i, 5, "%%EOF") == 0) return;
    position += CommentLength(position);
  }
}

bool TPDFXRefReader::ParseSubsectionHeader(int64_t& position, int32_t& first,
                                           int32_t& count) {
  SkipCommentLines(position);
  const std::string w = ReadBytesAt(20, position);
  if (w.substr(0, 3).find('%') != std::string::npos) return false;
  if (w.find("trailer") != std::string::npos) return false;
  const size_t n = w.size();
  size_t j = 0;
  while (j < n && !IsPDFDigit(w[j])) ++j;
  const size_t a = j;
  while (j < n && IsPDFDigit(w[j])) ++j;
  const std::string_view firstText = std::string_view(w).substr(a, j - a);
  while (j < n && !IsPDFDigit(w[j])) ++j;
  const size_t b = j;
  while (j < n && IsPDFDigit(w[j])) ++j;
  const std::string_view countText = std::string_view(w).substr(b, j - b);
  ++j;
  while (j < n && !IsPDFDigit(w[j]) && w[j] != '%') ++j;
  position += static_cast<int64_t>(j);
  const int64_t f = ParseInteger(firstText, -1);
  const int64_t c = ParseInteger(countText, 0);
  if (f < 0 || f > std::numeric_limits<int32_t>::max() || c <= 0 ||
      c > std::numeric_limits<int32_t>::max())
    return false;
  first = static_cast<int32_t>(f);
  count = static_cast<int32_t>(c);
  return true;
}

bool TPDFXRefReader::ReadXRefTable(int64_t position) {
  int32_t first = 0, count = 0;
  while (ParseSubsectionHeader(position, first, count)) {
    // Room for 21-byte entries (" \r\n" line ends), so that the last ones of such a
    // table are not cut off; the block is sized by the file, not by the count it
    // claims.
    const int64_t remaining = std::max<int64_t>(0, LogicalSize() - position);
    std::string block = ReadBytesAt(std::min<int64_t>(int64_t{count} * 21, remaining), position);
    size_t real = block.size();
    static constexpr std::string_view kSentinel = "trailer";
    block += kSentinel;  // stops the blank skipping at the end of the block
    auto at = [&](size_t i) { return i < block.size() ? block[i] : '\0'; };
    auto field = [&](size_t i, size_t len) {
      std::string_view s;
      if (i < block.size()) s = std::string_view(block).substr(i, len);
      return s.size() == len ? ParseInteger(s, 0) : 0;
    };
    // Comment lines between entries are taken out of the block, which is
    // then topped up from the file by as many bytes; dropped counts them
    // for the position after the table.
    int64_t dropped = 0;
    auto skipComments = [&](size_t i) {
      while (i < real && block[i] == '%' && block.compare(i, 5, "%%EOF") != 0) {
        const int64_t comment = position + dropped + static_cast<int64_t>(i);
        const int64_t length = CommentLength(comment);
        block.resize(i);
        block += ReadBytesAt(static_cast<int64_t>(real - i), comment + length);
        real = block.size();
        block += kSentinel;
        dropped += length;
        while (at(i) == ' ' || at(i) == '\r' || at(i) == '\n') ++i;
      }
      return i;
    };
    size_t i = skipComments(0);
    // A table numbered from 1 whose first entry is the head of the free list.
    if (first == 1 && field(i, 10) == 0 && field(i + 11, 5) == 65535) first = 0;

    try {
      for (int64_t e = 0; e < count; ++e) {
        // Entries that the file does not hold are not invented.
        if (i >= real) break;
        const int64_t number = int64_t{first} + e;
        if (number > std::numeric_limits<int32_t>::max()) break;
        const int64_t offset = field(i, 10);
        const int64_t generation = field(i + 11, 5);
        FireEntry(static_cast<int32_t>(number), static_cast<int32_t>(generation), at(i + 17),
                  offset);
        // 18 bytes of entry, then whatever line end it has: 19-, 20- and 21-byte
        // entries all land on the next one.
        i += 18;
        while (at(i) == ' ' || at(i) == '\r' || at(i) == '\n') ++i;
        i = skipComments(i);
      }
    } catch (...) {
      return false;
    }
    position += static_cast<int64_t>(i) + dropped;
  }
  return ReadClassicTrailer(FindTrailerKeyword(position));
}

int64_t TPDFXRefReader::FindTrailerKeyword(int64_t position) {
  // The first "trailer" from position on; without one, the end of the file.
  constexpr int64_t kStep = 4096;
  static constexpr std::string_view kKey = "trailer";
  for (int64_t at = position;; at += kStep - static_cast<int64_t>(kKey.size()) + 1) {
    const std::string chunk = ReadBytesAt(kStep, at);
    const size_t hit = chunk.find(kKey);
    if (hit != std::string::npos) return at + static_cast<int64_t>(hit);
    if (chunk.size() < static_cast<size_t>(kStep)) return std::max(position, LogicalSize());
  }
}

bool TPDFXRefReader::ReadClassicTrailer(int64_t position) {
  for (int k = 1; k <= 5; ++k) {
    std::string text = ReadBytesAt(2048 * k, position);
    const size_t keyword = text.find("trailer");
    if (keyword != std::string::npos) text.erase(0, keyword + 7);
    if (text.find("<<") == std::string::npos || text.find(">>") == std::string::npos) continue;
    TPDFStructure store;
    const auto* dict = PDFObjectAs<TPDFDictionary>(store.ParseObject(text));
    if (dict == nullptr) continue;
    if (OnTrailerFound) OnTrailerFound(dict->AsString());
    int64_t xrefStm = 0;
    if (NumericValue(dict, "XRefStm", xrefStm)) {
      IsHybrid = true;
      ReadSection(xrefStm);
    }
    FireDeferredFreeEntries();
    int64_t prev = 0;
    if (!NumericValue(dict, "Prev", prev)) return true;
    if (prev == LastPrev) continue;  // a section naming itself again
    LastPrev = prev;
    if (ReadSection(prev)) return true;
  }
  FireDeferredFreeEntries();
  return false;
}

int32_t TPDFXRefReader::OwnObjectNumber(int64_t position) {
  // The header in front of the stream: "<number> <generation> obj".
  std::string t = ReadBytesAt(21, position - 20);
  auto endsWith = [&](std::string_view s) {
    return t.size() >= s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0;
  };
  auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
  };
  while (!t.empty() && !endsWith("obj")) t.pop_back();
  while (!t.empty() && !endsWith("0")) t.pop_back();
  while (!t.empty() && !isBlank(t.back())) t.pop_back();
  while (!t.empty() && isBlank(t.back())) t.pop_back();
  size_t k = t.size();
  while (k > 1 && IsPDFDigit(t[k - 1])) --k;  // the first byte never belongs to the run
  const int64_t v = ParseInteger(std::string_view(t).substr(k), 0);
  return v <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(v) : 0;
}

bool TPDFXRefReader::ReadXRefStream(int64_t position) {
  StreamSectionSeen = true;
  const int64_t size = LogicalSize();

  // The dictionary window grows in 20480-byte steps until it looks complete.
  std::string window;
  HeaderScan scan;
  for (;;) {
    const std::string more = ReadBytesAt(20480, position + static_cast<int64_t>(window.size()));
    window += more;
    scan.Update(window);
    if (scan.Accepts() || more.size() < 20480) break;
  }

  TPDFStructure store;
  int64_t consumed = 0;
  auto* dict = PDFObjectAs<TPDFDictionary>(store.ParseObjectAt(window, consumed, 1));
  if (dict == nullptr) return false;
  const auto* type = PDFObjectAs<TPDFName>(dict->GetValue("Type"));
  int64_t declaredSize = 0;
  if (type == nullptr || type->GetValue() != "XRef" || !NumericValue(dict, "Size", declaredSize))
    return false;

  const int32_t ownNumber = OwnObjectNumber(position);

  // (first, count) pairs.
  std::vector<std::pair<int64_t, int64_t>> pairs;
  if (const auto* index = PDFObjectAs<TPDFArray>(dict->GetValue("Index"))) {
    for (int32_t i = 0; i + 1 < index->GetCount(); i += 2)
      pairs.emplace_back(ItemInteger(index, i), ItemInteger(index, i + 1));
  } else {
    pairs.emplace_back(0, declaredSize);
  }
  int64_t prev = 0;
  NumericValue(dict, "Prev", prev);
  const auto* wArray = PDFObjectAs<TPDFArray>(dict->GetValue("W"));

  if (wArray != nullptr && wArray->GetCount() >= 3) {
    const int64_t w0 = ItemInteger(wArray, 0), w1 = ItemInteger(wArray, 1),
                  w2 = ItemInteger(wArray, 2);

    // Where the data starts: past the dictionary text and any ">>" before "stream".
    const size_t parsed = std::min(window.size(), static_cast<size_t>(std::max<int64_t>(0, consumed)));
    std::fill(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(parsed), ' ');
    size_t from = 0, kw = window.find("stream");
    for (size_t close = window.find(">>"); close != std::string::npos && kw != std::string::npos &&
                                           close < kw;
         close = window.find(">>", from)) {
      std::fill(window.begin() + static_cast<std::ptrdiff_t>(from),
                window.begin() + static_cast<std::ptrdiff_t>(close + 2), ' ');
      from = close + 2;
      kw = window.find("stream", from);
    }
    int64_t dataStart = -1;
    if (kw != std::string::npos) {
      int64_t at = position + static_cast<int64_t>(kw) + 6;
      const std::string after = ReadBytesAt(64, at);
      size_t j = 0;
      while (j < after.size() && (after[j] == 0 || after[j] == 9 || after[j] == 12 || after[j] == 32))
        ++j;
      if (j < after.size() && after[j] == '\r') {
        ++j;
        if (j < after.size() && after[j] == '\n') ++j;
        dataStart = at + static_cast<int64_t>(j);
      } else if (j < after.size() && after[j] == '\n') {
        dataStart = at + static_cast<int64_t>(j) + 1;
      }
    }

    const auto* length = PDFObjectAs<TPDFNumeric>(dict->GetValue("Length"));
    if (dataStart >= 0 && length != nullptr) {
      const int64_t len = std::clamp<int64_t>(NumberToInt64(length->GetValue()), 0,
                                              std::max<int64_t>(0, size - dataStart));
      TPDFStream* stream = store.NewStreamWith(ReadBytesAt(len, dataStart), dict);
      const std::string data = stream->GetDecodedData();

      // Every entry takes entryWidth bytes; one that would start past the data is not
      // in the file. No section can list more entries than the file has bytes.
      auto width = [](int64_t w) { return w >= 1 && w <= 8 ? w : 0; };
      const int64_t entryWidth = width(w0) + width(w1) + width(w2);
      int64_t budget = size;
      size_t cursor = 0;
      bool done = false;
      for (const auto& [firstNumber, count] : pairs) {
        for (int64_t e = 0; e < count && !done; ++e) {
          if (budget-- <= 0 || (entryWidth > 0 && cursor >= data.size())) {
            done = true;
            break;
          }
          const int64_t number = firstNumber + e;
          const uint64_t kind = w0 == 0 ? 1 : ReadField(data, cursor, w0);
          const uint64_t f2 = ReadField(data, cursor, w1);
          const uint64_t f3 = ReadField(data, cursor, w2);
          if (number < 0 || number > std::numeric_limits<int32_t>::max()) continue;
          const auto n32 = static_cast<int32_t>(number);
          if (kind == 0) {
            FireEntry(n32, static_cast<int32_t>(f3), 'f', static_cast<int64_t>(f2));
          } else if (kind == 1) {
            int64_t offset = static_cast<int64_t>(f2);
            // Some writers put the stream's own object number where its offset belongs.
            if (n32 == ownNumber && offset == number) {
              const std::string digits = std::to_string(number);
              if (ReadBytesAt(static_cast<int64_t>(digits.size()), offset) != digits)
                offset = dataStart;
            }
            FireEntry(n32, w2 == 0 ? 0 : static_cast<int32_t>(f3), 'n', offset);
          } else if (kind == 2) {
            FireEntry(n32, static_cast<int32_t>(f3), 'c', static_cast<int64_t>(f2));
          } else {
            FireEntry(n32, 0, ' ', 0);
          }
        }
        if (done) break;
      }
    }
  }

  if (OnTrailerFound) OnTrailerFound(dict->AsString());
  FireDeferredFreeEntries();
  if (prev > 0) return ReadSection(prev);
  return true;
}
