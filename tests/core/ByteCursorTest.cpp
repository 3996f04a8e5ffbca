// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/ByteCursor.h"

// IndexOf, IndexOfAny and IndexOfNotAny count from the current position, return -1 when nothing
// matches, and leave the position unchanged.
TEST(ByteCursor, SearchesAreRelativeToThePosition) {
  TByteCursor b;
  b.SetSourceString("abc");
  EXPECT_EQ(b.IndexOf('c'), 2);
  EXPECT_EQ(b.IndexOf('d'), -1);
  EXPECT_EQ(b.ReadString(2), "ab");
  EXPECT_EQ(b.Position(), 2u);
  EXPECT_EQ(b.IndexOf('c'), 0);
  EXPECT_EQ(b.IndexOfAny(MakeByteSet("xc")), 0);
  EXPECT_EQ(b.IndexOfNotAny(MakeByteSet("c")), -1);
  EXPECT_EQ(b.Position(), 2u);
}

TEST(ByteCursor, SearchesLookOnlyOneWindowAhead) {
  TByteCursor b;
  // The 'x' is at offset 2000. From position 0 it lies beyond the window that searches scan; from
  // 1500 it is 500 ahead and is found.
  b.SetSourceString(std::string(2000, ' ') + "x");
  EXPECT_EQ(b.IndexOf('x'), -1);
  EXPECT_EQ(b.IndexOfNotAny(MakeByteSet(" ")), -1);
  b.SetPosition(1500);
  EXPECT_EQ(b.IndexOf('x'), 500);
}

TEST(ByteCursor, ReadsStopAtTheEndAndBadPositionsAreIgnored) {
  TByteCursor b;
  b.SetSourceString("hello");
  b.SetPosition(2);
  EXPECT_EQ(b.ReadString(10), "llo");
  EXPECT_EQ(b.Position(), 5u);
  EXPECT_EQ(b.ReadString(1), "");
  EXPECT_TRUE(b.ReadBytes(4).empty());
  // A position past the length (6 on a 5-byte source) or a negative one is ignored; the length
  // itself is an allowed position.
  b.SetPosition(6);
  b.SetPosition(-1);
  EXPECT_EQ(b.Position(), 5u);
  b.SetPosition(1);
  EXPECT_EQ(b.ReadString(-3), "");
  EXPECT_EQ(b.ReadBytes(2), (std::vector<uint8_t>{'e', 'l'}));
  // After Clear the length is zero, so searches find nothing.
  b.Clear();
  EXPECT_EQ(b.SourceKind(), 2);
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.IndexOf('l'), -1);
}
