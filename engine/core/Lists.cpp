// SPDX-License-Identifier: Apache-2.0
// The engine's lists.
#include <algorithm>
#include <cmath>

#include "core/Utilities.h"

// ---------------------------------------------------------------------------------
// TKestrelStringList

int TKestrelStringList::CompareStrings(const std::string& a, const std::string& b) const {
  // Every lookup, Find and sort goes through this one comparison, so whether the list is searched
  // and ordered with or without case follows MatchCase.
  return MatchCase ? CompareTextCaseSensitive(a, b) : CompareTextIgnoreCase(a, b);
}

void TKestrelStringList::Grow() {
  const size_t cap = Items.capacity();
  if (Items.size() < cap) return;
  // Capacity grows only when the list is full: by a quarter above 64 items, by 16 above 8, else by
  // 4; for example 100 becomes 125, 10 becomes 26 and 0 becomes 4.
  size_t delta = cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4);
  Items.reserve(cap + delta);
}

void TKestrelStringList::MakeRoomFor(size_t count) {
  const size_t need = Items.size() + count;
  // At least doubling the capacity keeps repeated calls cheap; with 10 items, capacity 12 and
  // count 5, the need of 15 gives max(15, 24) = 24.
  if (need > Items.capacity()) Items.reserve(std::max(need, Items.capacity() * 2));
}

int TKestrelStringList::Add(const std::string& text) { return AddObject(text, nullptr); }

int TKestrelStringList::AddObject(const std::string& text, void* obj) {
  int index = GetCount();
  // In a sorted list, a text that compares equal to an item gives that item's index, and neither
  // the text nor obj is stored; otherwise Find leaves index at the place that keeps the order. An
  // unsorted list appends.
  if (IsSorted && Find(text, index)) return index;
  Grow();
  Items.insert(Items.begin() + index, TKestrelStringItem{text, obj});
  return index;
}

void TKestrelStringList::AddStrings(const TKestrelStringList& other) {
  // Inserting into Items while walking it would invalidate the walk, so adding a list to itself
  // walks a copy.
  if (&other == this) {
    const std::vector<TKestrelStringItem> copy = other.Items;
    for (const auto& item : copy) AddObject(item.Text, item.Obj);
    return;
  }
  for (const auto& item : other.Items) AddObject(item.Text, item.Obj);
}

void TKestrelStringList::Clear() {
  Items.clear();
  // With the memory released, Grow starts again from its small steps.
  Items.shrink_to_fit();
}

void TKestrelStringList::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  Items.erase(Items.begin() + index);
}

void TKestrelStringList::Insert(int index, const std::string& text) {
  InsertObject(index, text, nullptr);
}

void TKestrelStringList::InsertObject(int index, const std::string& text, void* obj) {
  // An index equal to the count appends; any index outside 0..count is ignored.
  if (index < 0 || index > GetCount()) return;
  Grow();
  Items.insert(Items.begin() + index, TKestrelStringItem{text, obj});
}

const std::string& TKestrelStringList::GetString(int index) const {
  // A static empty string lets an out-of-range index still return a reference.
  static const std::string kEmpty;
  return index >= 0 && index < GetCount() ? Items[index].Text : kEmpty;
}

void TKestrelStringList::PutString(int index, const std::string& text) {
  if (index >= 0 && index < GetCount()) Items[index].Text = text;
}

void TKestrelStringList::PutObject(int index, void* obj) {
  if (index >= 0 && index < GetCount()) Items[index].Obj = obj;
}

void* TKestrelStringList::GetObject(int index) const {
  return index >= 0 && index < GetCount() ? Items[index].Obj : nullptr;
}

int TKestrelStringList::IndexOf(const std::string& text) const {
  if (IsSorted) {
    int index;
    return Find(text, index) ? index : -1;
  }
  const int n = GetCount();
  // An empty text skips the first-byte filter and is compared item by item below.
  if (MatchCase && !text.empty()) {
    // Case-sensitive equality needs equal bytes, so the first byte filters cheaply.
    for (int i = 0; i < n; ++i) {
      const std::string& t = Items[i].Text;
      if ((t.empty() || t[0] == text[0]) && CompareStrings(t, text) == 0) return i;
    }
    return -1;
  }
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Items[i].Text, text) == 0) return i;
  return -1;
}

int TKestrelStringList::IndexOfName(const std::string& name) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i) {
    const std::string& t = Items[i].Text;
    // Only the first '=' splits name from value, so "a=b=c" has the name "a"; items without '='
    // never match.
    const size_t eq = t.find('=');
    if (eq != std::string::npos && CompareStrings(t.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TKestrelStringList::GetValue(const std::string& name) const {
  const int i = IndexOfName(name);
  // A missing name and an empty value both give an empty string.
  if (i < 0) return {};
  const std::string& t = Items[i].Text;
  // Cut at the item's own "=": a name equal when folded may differ in byte length.
  return t.substr(t.find('=') + 1);
}

int TKestrelStringList::IndexOfObject(const void* obj) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (Items[i].Obj == obj) return i;
  return -1;
}

bool TKestrelStringList::Find(const std::string& text, int& index) const {
  int lo = 0, hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    // On an equal item the search stops at once with index there; with [b, d, f], "d" gives 1 at
    // the first probe, and "e" gives 2 as the insertion point after d < e and f > e. Where several
    // equal items exist, the one hit first is returned, not necessarily the lowest.
    const int c = CompareStrings(Items[mid].Text, text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// Hoare partitioning around the middle item, following the pivot when it moves.
// The smaller side is sorted by recursion and the larger one in the loop, so the
// depth stays logarithmic whatever the input order.
void TKestrelStringList::QuickSort(int lo, int hi) {
  while (lo < hi) {
    int i = lo, j = hi, p = lo + (hi - lo) / 2;
    do {
      while (CompareStrings(Items[i].Text, Items[p].Text) < 0) ++i;
      while (CompareStrings(Items[j].Text, Items[p].Text) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(Items[i], Items[j]);
        // The pivot is compared by its position, so when a swap moves the pivot item, p follows it
        // and later comparisons keep using the same value.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // The side with fewer items is the one recursed on.
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(lo, j);
      lo = i;
    } else {
      if (i < hi) QuickSort(i, hi);
      hi = j;
    }
  }
}

void TKestrelStringList::Sort() {
  if (GetCount() > 1) QuickSort(0, GetCount() - 1);
}

void TKestrelStringList::SetSorted(bool flag) {
  // Turning sorting off keeps the current order; turning it on sorts once, and sorted Add and Find
  // then rely on that order.
  if (flag == IsSorted) return;
  if (flag) Sort();
  IsSorted = flag;
}

std::string TKestrelStringList::GetText() const {
  std::string out;
  size_t size = 0;
  // Two bytes per item for the CR LF that follows each item, the last one included.
  for (const auto& item : Items) size += item.Text.size() + 2;
  out.reserve(size);
  for (const auto& item : Items) {
    out += item.Text;
    out += "\r\n";
  }
  return out;
}

void TKestrelStringList::SetText(const std::string& text) {
  Clear();
  if (text.empty()) {
    // Empty text gives a list of one empty item, not an empty list.
    Add({});
    return;
  }
  // CR, LF and NUL all end a line, and runs of them collapse, so "a\r\n\r\nb" gives "a" and "b"
  // and blank lines are dropped; each line goes through Add, so a sorted list also drops
  // duplicates.
  const auto isBreak = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && isBreak(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && !isBreak(text[pos])) ++pos;
    if (pos > start) Add(text.substr(start, pos - start));
  }
}

// ---------------------------------------------------------------------------------
// TKestrelIntegerList

int32_t TKestrelIntegerList::Get(int index) const {
  // An index out of range gives 0, the same as a stored 0.
  return index >= 0 && index < Count() ? Values[index] : 0;
}

int TKestrelIntegerList::Add(int32_t value) {
  Values.push_back(value);
  return Count() - 1;
}

int TKestrelIntegerList::IndexOf(int32_t value) const {
  const auto it = std::find(Values.begin(), Values.end(), value);
  return it == Values.end() ? -1 : static_cast<int>(it - Values.begin());
}

// Compared as values: a difference of two 32-bit numbers can overflow and misorder.
void TKestrelIntegerList::Sort() { std::sort(Values.begin(), Values.end()); }

// ---------------------------------------------------------------------------------
// TSortedInt64List

void TSortedInt64List::Add(int64_t value) { SortedValues.push_back(value); }

void TSortedInt64List::Sort() { std::sort(SortedValues.begin(), SortedValues.end()); }

int64_t TSortedInt64List::NextAbove(int64_t value) const {
  const auto& v = SortedValues;
  if (v.empty()) return -1;
  const size_t last = v.size() - 1;
  // Needs Sort first; lower_bound finds the first value not below the one asked for.
  size_t pos = static_cast<size_t>(std::lower_bound(v.begin(), v.end(), value) - v.begin());
  // With [10, 20, 30], 25 and 40 both give 30: when no greater value exists the largest one is
  // returned.
  if (pos >= last) return v[last];
  if (v[pos] == value)
    while (pos < last && v[pos] == value) ++pos;
  return v[pos];
}

// ---------------------------------------------------------------------------------
// TWordPairList

void TWordPairList::Add(uint16_t key, uint16_t value) {
  PairKeys.push_back(key);
  PairValues.push_back(value);
}

// Tables read from resources and files come mostly in key order already.
void TWordPairList::Sort() {
  if (std::is_sorted(PairKeys.begin(), PairKeys.end())) return;
  std::vector<uint32_t> pairs(PairKeys.size());
  // The key goes in the high 16 bits and the value in the low 16, so key 3 with value 7 packs to
  // 0x00030007; the stable sort by key keeps the added order of values under equal keys.
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = uint32_t(PairKeys[i]) << 16 | PairValues[i];
  std::stable_sort(pairs.begin(), pairs.end(), [](uint32_t a, uint32_t b) { return a >> 16 < b >> 16; });
  for (size_t i = 0; i < pairs.size(); ++i) {
    PairKeys[i] = uint16_t(pairs[i] >> 16);
    PairValues[i] = uint16_t(pairs[i]);
  }
}

void TWordPairList::ViewIndexed(std::string_view values) {
  PairKeys.clear();
  PairValues.clear();
  // The view is cut to at most 65536 little-endian 16-bit words and to an even byte count, so 5
  // bytes give keys 0 and 1; the bytes must stay in place while Find is used.
  IndexedValues = values.substr(0, std::min<size_t>(values.size(), 0x10000 * 2) & ~size_t{1});
}

uint16_t TWordPairList::Find(uint16_t key) {
  if (!IndexedValues.empty()) {
    // Found tells a present key from a missing one, since 0 is also a valid value; the bytes 0x34
    // 0x12 at key 0 give 0x1234.
    Found = size_t(key) * 2 < IndexedValues.size();
    return Found ? static_cast<uint16_t>(uint8_t(IndexedValues[2 * size_t(key)]) |
                                         uint8_t(IndexedValues[2 * size_t(key) + 1]) << 8)
                 : 0;
  }
  // Pair mode searches PairKeys by lower_bound, so Sort must run after the last Add.
  const size_t pos =
      static_cast<size_t>(std::lower_bound(PairKeys.begin(), PairKeys.end(), key) - PairKeys.begin());
  Found = pos < PairKeys.size() && PairKeys[pos] == key;
  return Found ? PairValues[pos] : 0;
}

// ---------------------------------------------------------------------------------
// TSortedUniqueIntegerList
//
// One bit per number: a file that scatters object numbers over many blocks of 65536
// costs 8 KiB per block touched, not 64 KiB.

TSortedUniqueIntegerList::TSortedUniqueIntegerList() = default;
TSortedUniqueIntegerList::~TSortedUniqueIntegerList() = default;

bool TSortedUniqueIntegerList::Add(uint32_t n) {
  // The high 16 bits choose the block and the low 16 a bit in it: 70000 falls in block 1, word
  // 4464 >> 6 = 69, bit 70000 & 63 = 48.
  const size_t page = n >> 16;
  if (Pages.size() <= page) Pages.resize(page + 1);
  if (!Pages[page]) Pages[page] = std::make_unique<Page>(Page{});
  uint64_t& word = (*Pages[page])[(n & 0xFFFF) >> 6];
  const uint64_t bit = uint64_t{1} << (n & 63);
  // True only when the bit was not yet set, so a number added again gives false.
  const bool added = (word & bit) == 0;
  word |= bit;
  return added;
}

bool TSortedUniqueIntegerList::Contains(uint32_t n) const {
  const size_t page = n >> 16;
  if (page >= Pages.size() || !Pages[page]) return false;
  return ((*Pages[page])[(n & 0xFFFF) >> 6] >> (n & 63)) & 1;
}

void TSortedUniqueIntegerList::Clear() { Pages.clear(); }
