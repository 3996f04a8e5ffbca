// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/Utilities.h"

namespace {

std::vector<std::string> Texts(const TKestrelStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetString(i));
  return out;
}

// A sorted list that ignores case keeps only the first of two texts that differ only in case.
// Adding "B" returns the index of the existing "b", which is 1 because "a" was inserted before it,
// and the count stays at 2. The case-sensitive list keeps both texts and expects "b" before "B",
// so its comparison is not plain byte order, where 'B' (0x42) sorts before 'b' (0x62).
TEST(StringList, SortedAddKeepsOneOfEqualTexts) {
  TKestrelStringList folded;
  folded.SetSorted(true);
  int objs[3];
  EXPECT_EQ(folded.AddObject("b", &objs[0]), 0);
  EXPECT_EQ(folded.AddObject("a", &objs[1]), 0);
  EXPECT_EQ(folded.AddObject("B", &objs[2]), 1);  // equal to "b" ignoring case
  EXPECT_EQ(Texts(folded), (std::vector<std::string>{"a", "b"}));
  // The object stored with the first "b" survives; the object passed with "B" is not stored.
  EXPECT_EQ(folded.GetObject(1), &objs[0]);
  EXPECT_EQ(folded.IndexOf("A"), 0);

  TKestrelCaseSensitiveStringList exact;
  exact.SetSorted(true);
  for (const char* t : {"b", "a", "B"}) exact.Add(t);
  EXPECT_EQ(Texts(exact), (std::vector<std::string>{"a", "b", "B"}));
  EXPECT_EQ(exact.IndexOf("B"), 2);
  EXPECT_EQ(exact.IndexOf("A"), -1);
}

// The texts are added unsorted, and then SetSorted(true) is expected to order them as alpha,
// charlie, delta before Find runs a search on them.
TEST(StringList, FindGivesInsertPosition) {
  TKestrelStringList list;
  for (const char* t : {"delta", "alpha", "charlie"}) list.Add(t);
  list.SetSorted(true);
  int index = -1;
  // A miss returns false and sets index to the insert position: "bravo" goes between alpha and
  // charlie at 1, and "zulu" goes at 3, which equals the count.
  EXPECT_FALSE(list.Find("bravo", index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(list.Find("CHARLIE", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("zulu", index));
  EXPECT_EQ(index, 3);
}

TEST(StringList, SortMatchesFindOnManyItems) {
  // Every item must be found again after sorting, including case variants and
  // texts that are not UTF-8.
  TKestrelCaseSensitiveStringList list;
  // A fixed seed makes every run build the same 2000 strings.
  std::mt19937 rng(7);
  // The bytes above 0x7F are picked one at a time, so many of the strings are not well-formed
  // UTF-8.
  const std::string alphabet = "aAbBzZ09_\xC3\xA9\xC3\x89\xFF";
  for (int i = 0; i < 2000; ++i) {
    std::string s;
    // k counts down from rng() % 6 to 0, so each string has 1 to 6 bytes.
    for (int k = rng() % 6; k >= 0; --k) s += alphabet[rng() % alphabet.size()];
    list.Add(s);
  }
  list.Sort();
  // Every adjacent pair must be non-decreasing under the list's own CompareStrings.
  for (int i = 1; i < list.GetCount(); ++i)
    ASSERT_LE(list.CompareStrings(list.GetString(i - 1), list.GetString(i)), 0) << i;
  list.SetSorted(true);
  for (int i = 0; i < list.GetCount(); ++i) {
    int index;
    // Duplicates are likely with 2000 short strings, so Find may land on another copy. That is why
    // texts are compared, not indexes.
    ASSERT_TRUE(list.Find(list.GetString(i), index));
    EXPECT_EQ(list.GetString(index), list.GetString(i));
  }
}

TEST(StringList, TextLinesAndValues) {
  TKestrelStringList list;
  // SetText splits at CR LF, lone LF, lone CR and NUL, and drops empty lines. GetText joins with
  // CR LF and ends with one.
  list.SetText("one\r\n\r\ntwo");
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(list.GetText(), "one\r\ntwo\r\n");
  // The explicit length 7 keeps the embedded NUL and the trailing CR in the input.
  list.SetText(std::string("a\0b\n\nc\r", 7));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
  list.SetText("");
  // Empty text gives one empty line, not an empty list.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{""}));

  list.SetText("K=1\nKey=Val=2\nkey2=x");
  // The value is everything after the first '=', and names match ignoring case but only whole, so
  // "Ke" matches neither "K" nor "Key".
  EXPECT_EQ(list.GetValue("Key"), "Val=2");
  EXPECT_EQ(list.GetValue("KEY"), "Val=2");
  EXPECT_EQ(list.IndexOfName("key2"), 2);
  EXPECT_EQ(list.GetValue("Ke"), "");
}

// Out-of-range Insert, Delete and PutString calls change nothing, and out-of-range reads give ""
// or nullptr. Insert accepts an index equal to the count, which appends.
TEST(StringList, RangeChecksAndEditing) {
  TKestrelStringList list;
  list.Add("a");
  list.Insert(5, "x");   // ignored
  list.Insert(-1, "x");  // ignored
  list.Insert(1, "c");
  list.Insert(1, "b");
  list.Delete(7);
  list.PutString(9, "q");
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.GetObject(3), nullptr);
  EXPECT_EQ(list.GetString(3), "");
  EXPECT_EQ(list.GetString(-1), "");
  int o;
  list.PutObject(2, &o);
  EXPECT_EQ(list.IndexOfObject(&o), 2);
  list.Delete(0);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"b", "c"}));
  TKestrelStringList other;
  other.Add("z");
  other.AddStrings(list);
  // Adding a list to itself appends its three items once, and each item's object comes along, so
  // "c" at index 2 still holds &o.
  other.AddStrings(other);
  EXPECT_EQ(Texts(other), (std::vector<std::string>{"z", "b", "c", "z", "b", "c"}));
  EXPECT_EQ(other.GetObject(2), &o);
  other.Clear();
  EXPECT_EQ(other.GetCount(), 0);
}

TEST(IntegerList, SortsExtremesInOrder) {
  TKestrelIntegerList list;
  // Both int32_t extremes are included to check that ordering does not wrap at the ends of the
  // range.
  for (int32_t v : {5, INT32_MIN, 1, INT32_MAX, -3}) list.Add(v);
  EXPECT_EQ(list.IndexOf(1), 2);
  EXPECT_EQ(list.IndexOf(42), -1);
  list.Sort();
  EXPECT_EQ(list.Get(0), INT32_MIN);
  EXPECT_EQ(list.Get(4), INT32_MAX);
  // Reading past the end gives 0.
  EXPECT_EQ(list.Get(5), 0);
}

// NextAbove returns the smallest element strictly above the query, or the largest element when
// none is above (99 gives 30). It returns -1 on an empty list. Tracing the cases: 15 gives 20, and
// 20 skips both copies of 20 and gives 30.
TEST(SortedInt64List, NextAbove) {
  TSortedInt64List list;
  EXPECT_EQ(list.NextAbove(5), -1);
  for (int64_t v : {30, 20, 10, 20}) list.Add(v);
  list.Sort();
  const std::pair<int64_t, int64_t> cases[] = {{20, 30}, {15, 20}, {30, 30}, {99, 30}, {0, 10}, {10, 20}};
  for (const auto& [query, want] : cases) EXPECT_EQ(list.NextAbove(query), want) << query;

  TSortedInt64List big;
  // The values run from -5 to 998999999999995, are added in descending order and go far beyond 32
  // bits. The next value above -5 is the one for v = 1, which is 1000000000000 - 5.
  for (int64_t v = 999; v >= 0; --v) big.Add(v * 1000000000000LL - 5);
  big.Sort();
  EXPECT_EQ(big.NextAbove(-5), 999999999995LL);
  EXPECT_EQ(big.NextAbove(-6), -5);
}

TEST(WordPairList, FindAfterSort) {
  TWordPairList map;
  const uint16_t keys[] = {900, 3, 65535, 70, 0, 512, 40000};
  // Each key's value is the key XOR 0x5555, so every pair has a distinct value that can be
  // checked.
  for (uint16_t k : keys) map.Add(k, static_cast<uint16_t>(k ^ 0x5555));
  map.Sort();
  for (uint16_t k : keys) {
    EXPECT_EQ(map.Find(k), static_cast<uint16_t>(k ^ 0x5555)) << k;
    EXPECT_TRUE(map.Found);
  }
  // A missing key gives 0, and Found is what tells it apart from a stored 0.
  EXPECT_EQ(map.Find(4), 0);
  EXPECT_FALSE(map.Found);
}

// Add returns true only for a value not yet present. The values 0 and 4294967295 test both ends of
// the uint32 range, and Clear empties the set so that values can be added again.
TEST(UniqueIntegerSet, AddAndContains) {
  TSortedUniqueIntegerList set;
  EXPECT_TRUE(set.Add(70000));
  EXPECT_FALSE(set.Add(70000));
  EXPECT_TRUE(set.Contains(70000));
  EXPECT_FALSE(set.Contains(70001));
  EXPECT_FALSE(set.Contains(4294967295u));
  EXPECT_TRUE(set.Add(0));
  EXPECT_TRUE(set.Add(4294967295u));
  EXPECT_FALSE(set.Add(4294967295u));
  EXPECT_TRUE(set.Contains(0));
  set.Clear();
  EXPECT_FALSE(set.Contains(70000));
  EXPECT_TRUE(set.Add(70000));
}

}  // namespace
