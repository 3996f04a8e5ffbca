// SPDX-License-Identifier: Apache-2.0
// PDF dates and page ranges.
#include "core/Utilities.h"

#include <algorithm>
#include <cstdlib>

#include "platform/PlatformTime.h"

// Builds "D:YYYYMMDDHHmmSS" from local time, then appends the UTC offset in minutes. An offset of
// 0, or a failed platform call, gives the suffix "Z".
std::string GetPDFDateNow() {
  TSystemTime t{};
  int offset = 0;
  if (!PlatformLocalTimeNow(t, offset)) offset = 0;
  std::string s = "D:" + IntToZeroPaddedText(t.wYear, 4) + IntToZeroPaddedText(t.wMonth, 2) +
                  IntToZeroPaddedText(t.wDay, 2) + IntToZeroPaddedText(t.wHour, 2) +
                  IntToZeroPaddedText(t.wMinute, 2) + IntToZeroPaddedText(t.wSecond, 2);
  if (offset == 0) return s + "Z";
  s += offset > 0 ? "+" : "-";
  const int a = std::abs(offset);
  // Example: offset -330 gives a = 330, so the suffix is "-05'30'".
  return s + IntToZeroPaddedText(a / 60, 2) + "'" + IntToZeroPaddedText(a % 60, 2) + "'";
}

// Reads a comma list such as "7,1-3" into pages within first..last, in text order unless sort is
// set. Any tripped fail flag clears pages and returns false. Otherwise the result is whether any
// page was found.
bool ParsePageRangeList(const std::string& text, int first, int last, bool failOutOfRange,
                        bool failOtherCharacters, bool failDuplicate, bool allowDuplicates,
                        bool sort, TKestrelPageList& pages) {
  pages.clear();
  bool ok = true;
  std::string kept;
  // Any character other than a digit, comma or dash is dropped, so "1 - 3" reads as "1-3". Such
  // characters fail the parse only when failOtherCharacters is set.
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == ',' || c == '-')
      kept.push_back(c);
    else if (failOtherCharacters)
      ok = false;
  }
  if (kept.empty()) ok = false;
  // Membership of the pages so far, so that long ranges stay linear.
  TSortedUniqueIntegerList seen;
  size_t pos = 0;
  while (ok && pos < kept.size()) {
    size_t comma = kept.find(',', pos);
    if (comma == std::string::npos) comma = kept.size();
    const std::string part = kept.substr(pos, comma - pos);
    pos = comma + 1;
    const size_t dash = part.find('-');
    const int a = TextToIntDef(part.substr(0, dash), -1);
    const int b = dash == std::string::npos ? a : TextToIntDef(part.substr(dash + 1), -1);
    // A part whose number reads as negative, the -1 default, is skipped rather than failing the
    // whole parse.
    if (a < 0 || b < 0) continue;
    // Only the part of the range inside first..last can add pages; walking the rest
    // would let a text such as 1-2000000000 stall the caller.
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    if (failOutOfRange && (lo < first || hi > last)) {
      ok = false;
      break;
    }
    const int64_t from = std::max<int64_t>(lo, first), to = std::min<int64_t>(hi, last);
    if (from > to) continue;
    // A reversed range such as "5-3" is walked downward, adding 5, 4, 3 in that order.
    const int64_t step = b < a ? -1 : 1;
    for (int64_t i = step > 0 ? from : to;; i += step) {
      const bool found = seen.Contains(static_cast<uint32_t>(i));
      if (found && failDuplicate) {
        ok = false;
        break;
      }
      // A repeat is appended again only with allowDuplicates. Otherwise it is dropped without
      // error, unless failDuplicate has already stopped the parse.
      if (!found || allowDuplicates) {
        pages.push_back(static_cast<int32_t>(i));
        seen.Add(static_cast<uint32_t>(i));
      }
      // The end test sits here rather than in the loop header, so the last value is included
      // without stepping past it.
      if (i == (step > 0 ? to : from)) break;
    }
  }
  if (!ok) {
    pages.clear();
    return false;
  }
  if (sort) std::stable_sort(pages.begin(), pages.end());
  return !pages.empty();
}
