// SPDX-License-Identifier: Apache-2.0
// The object syntax parser and the string decoders.
#include <gtest/gtest.h>

#include <string>

#include "core/Objects.h"

namespace {

// One table row: the input text, the Kind letter expected of the parsed object, its AsString()
// form, and how many characters the parser should report as read. Rows that must fail expect a
// null object ('0') with 0 consumed.
struct ParseCase {
  std::string text;
  char kind;             // kind of the result
  std::string written;   // AsString() of the result
  int64_t consumed;
};

// Rows fix grammar edges. "12 0 R" is a reference only when R follows two integers, so "12 0 obj"
// and "12.5 0 R" stop after the first number. A lowercase e ends a number ("1.5e3" reads 3
// characters). A generation past int32 is written as 2147483647. An unclosed "(abc" or a keyword
// run into a letter ("trueX") fails. A missing ">" or "]" still returns what was read ("[1 2"
// reads 4). A stray token stops the container where it stands ("[1 ) 2]" reads 3).
TEST(PDFObjectParser, Cases) {
  const ParseCase cases[] = {
      {"12 0 R", 'I', "12 0 R", 6},
      {"12 0 obj", 'n', "12", 2},
      {"12.5 0 R", 'n', "12.5", 4},
      {"12 %c\n 0 R x", 'I', "12 0 R", 10},
      {"-.5", 'n', "-0.5", 3},
      {"5.", 'n', "5", 2},
      {"1.5E3", 'n', "1500", 5},
      {"1.5E-3", 'n', "0.0015", 6},
      {"1.5e3", 'n', "1.5", 3},
      {"123456789", 'n', "123456789", 9},
      {"-12345678", 'n', "-12345678", 9},
      {"1.2.3", 'n', "1.2", 3},
      {"-", 'n', "0", 1},
      {"--5", 'n', "0", 1},
      {"+5", '0', "null", 0},
      {"1 99999999999 R", 'I', "1 2147483647 R", 15},
      {"(a\\101b)", 's', "(aAb)", 8},
      {"(a\\8b)", 's', "(a\\\\8b)", 6},
      {"(x\\\ny)", 's', "(xy)", 6},
      {"(x\\\r\ny)", 's', "(xy)", 7},
      {"(a\rb\r\nc\nd)", 's', "(a\\nb\\nc\\nd)", 10},
      {"(a(b)c)", 's', "(a\\(b\\)c)", 7},
      {"(a\\)b)", 's', "(a\\)b)", 6},
      {"(\\0053\\777)", 's', "(\x05" "3\xff)", 11},
      {"(abc", '0', "null", 0},
      {"()", 's', "()", 2},
      {"<48 65 6c 6C 6f>", 's', "<48656C6C6F>", 16},
      {"<414>", 's', "<4140>", 5},
      {"<4x1>", 's', "<41>", 5},
      {"<>", 's', "<>", 2},
      {"<4142", 's', "<4140>", 5},
      {"/A#20B", 'N', "/A#20B", 6},
      {"/A#2", 'N', "/A#232", 4},
      {"/Name}", 'N', "/Name", 5},
      {"/", '0', "null", 0},
      {"/ x", 'N', "/", 1},
      {"true]", 'B', "true", 4},
      {"true", 'B', "true", 4},
      {"trueX", '0', "null", 0},
      {"false/", 'B', "false", 5},
      {"null", '0', "null", 4},
      {"nullx", '0', "null", 0},
      {"  %abcde\n/X", 'N', "/X", 11},
      {"[1 2]", 'A', "[ 1 2 ]", 5},
      {"[1 2", 'A', "[ 1 2 ]", 4},
      {"[1 ) 2]", 'A', "[ 1 ]", 3},
      {"<<>>", 'D', "<<\n>>\n", 4},
      {"<</A 1 /A 2>>", 'D', "<<\n/A 2\n>>\n", 13},
      {"<</A 1 2 3>>", 'D', "<<\n/A 1\n>>\n", 12},
      {"<</A>>", 'D', "<<\n>>\n", 6},
      {"<</Kids 3 0 R] /Count 1>>", 'D', "<<\n/Kids 3 0 R\n/Count 1\n>>\n", 25},
      {"<</A 1 ] ]>>", 'D', "<<\n/A 1\n>>\n", 12},
      {"<</X 1 0 R 0 R /Type /Pages>>", 'D', "<<\n/X 1 0 R\n/Type /Pages\n>>\n", 29},
      {"<</A 1 (s) [2] /B 2>>", 'D', "<<\n/A 1\n/B 2\n>>\n", 21},
      {"<</A 1 endobj", 'D', "<<\n/A 1\n>>\n", 7},
      {"]", '0', "null", 0},
      {"", '0', "null", 0},
  };
  // Each row gets its own store, so names shared by one row's parse are never handed to the next.
  for (const auto& c : cases) {
    TPDFStructure s;
    // Starting from -1 shows the parser writes consumed on every path, because failing rows expect
    // it to become 0.
    int64_t consumed = -1;
    // Position 1 is the first character of the text; StartPositionAndSequence checks 0 and
    // positions past the end.
    TPDFObject* obj = s.ParseObjectAt(c.text, consumed, 1);
    ASSERT_NE(obj, nullptr) << c.text;
    EXPECT_EQ(obj->Kind, c.kind) << c.text;
    EXPECT_EQ(obj->AsString(), c.written) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

// Keys keep their source order. The parser reserves array slots from the "R" tokens it sees ahead,
// and filling them leaves none spare.
TEST(PDFObjectParser, PageDictionary) {
  TPDFStructure s;
  const std::string text = "<< /Type /Page /Kids [ 3 0 R 4 0 R ] /Count 2 >>";
  int64_t consumed = 0;
  auto* d = PDFObjectAs<TPDFDictionary>(s.ParseObjectAt(text, consumed, 1));
  ASSERT_NE(d, nullptr);
  // Consumed reaches the final ">>", so trailing whitespace inside the dictionary counts too.
  EXPECT_EQ(consumed, static_cast<int64_t>(text.size()));
  ASSERT_EQ(d->GetCount(), 3);
  EXPECT_EQ(d->GetEntry(0).Key->Value, "Type");
  EXPECT_EQ(d->GetEntry(1).Key->Value, "Kids");
  EXPECT_EQ(d->GetEntry(2).Key->Value, "Count");
  auto* kids = PDFObjectAs<TPDFArray>(d->GetValue("Kids"));
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->GetCount(), 2);
  EXPECT_EQ(PDFObjectAs<TPDFIndRef>(kids->GetItem(1))->TargetNumber, 4);
  EXPECT_EQ(kids->GetReservedSlots(), 0);  // the one reserved slot was filled
  EXPECT_EQ(d->AsString(), "<<\n/Type /Page\n/Kids [ 3 0 R 4 0 R ]\n/Count 2\n>>\n");
  // Objects fresh from the parser report no change, nested ones included.
  EXPECT_FALSE(d->IsChanged());

  // Every "R" before the closing bracket counts, even inside a string.
  auto* hint = PDFObjectAs<TPDFArray>(s.ParseObject("[ 1 0 R (R R) ]"));
  EXPECT_EQ(hint->GetCount(), 2);
  // Three R's are counted, one of them inside the string, against two items, so one slot stays
  // reserved.
  EXPECT_EQ(hint->GetReservedSlots(), 1);
}

// Start position 9 is the "<" after the 8 characters of "1 0 obj\n". The 16 consumed cover "<< /A
// [ 1 2 ] >>" exactly and stop before the line feed and "endobj".
TEST(PDFObjectParser, StartPositionAndSequence) {
  TPDFStructure s;
  const std::string text = "1 0 obj\n<< /A [ 1 2 ] >>\nendobj";
  int64_t consumed = 0;
  auto* obj = s.ParseObjectAt(text, consumed, 9);
  EXPECT_EQ(obj->Kind, 'D');
  EXPECT_EQ(consumed, 16);
  // Out-of-range start positions give a null object.
  EXPECT_EQ(s.ParseObjectAt(text, consumed, 0)->Kind, '0');
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(s.ParseObjectAt(text, consumed, 1000)->Kind, '0');
  EXPECT_EQ(consumed, 0);
}

// A repeated key replaces the earlier value in its first place, so 102 pairs give 100 entries and
// K5 stays at index 5 with the text "five".
TEST(PDFObjectParser, RepeatedKeysInBigDictionaries) {
  std::string text = "<<";
  for (int i = 0; i < 100; ++i) text += " /K" + std::to_string(i) + " " + std::to_string(i);
  text += " /K5 (five) /K99 (last) >>";
  TPDFStructure s;
  auto* d = PDFObjectAs<TPDFDictionary>(s.ParseObject(text));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCount(), 100);
  EXPECT_EQ(d->GetEntry(5).Key->Value, "K5");
  EXPECT_EQ(d->GetText("K5"), "five");
  EXPECT_EQ(d->GetText("K99"), "last");
  EXPECT_EQ(d->GetInteger("K98", -1), 98);
}

// Exactly MaxNestingDepth levels of arrays still parse and consume the whole text.
TEST(PDFObjectParser, NestingHasALimit) {
  TPDFStructure s;
  int64_t consumed = -1;
  const int limit = TPDFStructure::MaxNestingDepth;
  std::string ok = std::string(limit, '[') + "1" + std::string(limit, ']');
  auto* obj = s.ParseObjectAt(ok, consumed, 1);
  EXPECT_EQ(obj->Kind, 'A');
  EXPECT_EQ(consumed, static_cast<int64_t>(ok.size()));

  // One level more fails like damaged text; so does a flood of brackets.
  for (const std::string& bad : {std::string(limit + 1, '[') + "1" + std::string(limit + 1, ']'),
                                 std::string(1000000, '['), std::string(200000, '<')}) {
    // Each of these inputs fails as a whole, with 0 consumed, and no partial container is
    // returned.
    EXPECT_EQ(s.ParseObjectAt(bad, consumed, 1)->Kind, '0');
    EXPECT_EQ(consumed, 0);
  }
  // 100000 dictionaries, each opened but waiting for the value of /A, nest past the limit through
  // dictionaries instead of arrays.
  std::string dicts;
  for (int i = 0; i < 100000; ++i) dicts += "<</A ";
  EXPECT_EQ(s.ParseObjectAt(dicts, consumed, 1)->Kind, '0');
  EXPECT_EQ(consumed, 0);
}

// The writer's form puts each dictionary entry on its own line ending in LF, and spaces array
// items between "[ " and " ]".
TEST(PDFObjectParser, ParsedTextWritesBackExactly) {
  // Text already in the writer's form comes back byte for byte.
  const char* texts[] = {
      "<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [ 0 0 612 792 ]\n/Resources <<\n/Font <<\n/F1 5 0 R\n>>\n>>\n"
      "/Contents 4 0 R\n>>\n",
      "[ (a\\(b\\)) <00FF> /N#20x true false null -1.25 ]",
      "<<\n/Kids [ 3 0 R 4 0 R ]\n/Count 2\n/Type /Pages\n>>\n",
  };
  // A fresh store per text, so the round trip depends on nothing parsed before it.
  for (const char* t : texts) {
    TPDFStructure s;
    EXPECT_EQ(s.ParseObject(t)->AsString(), t);
  }
}

// Names inside containers are one object per text; a name standing alone is
// its own, and a shared name set to another text is no longer handed out.
TEST(PDFObjectParser, NamesInContainersAreShared) {
  // Both dictionaries come from one store, so names parsed inside containers are shared between
  // them. That covers keys, values and array items, including an escaped name like /F#20x.
  TPDFStructure s;
  auto* a = PDFObjectAs<TPDFDictionary>(s.ParseObject("<< /Subtype /Link /A << /S /URI >> /K [ /Link /F#20x ] >>"));
  auto* b = PDFObjectAs<TPDFDictionary>(s.ParseObject("<< /Subtype /Link /F#20x 1 >>"));
  ASSERT_TRUE(a && b);
  auto* inner = PDFObjectAs<TPDFDictionary>(a->GetValue("A"));
  auto* list = PDFObjectAs<TPDFArray>(a->GetValue("K"));
  ASSERT_TRUE(inner && list);
  EXPECT_EQ(a->GetEntry(0).Key, b->GetEntry(0).Key);
  EXPECT_EQ(a->GetValue("Subtype"), b->GetValue("Subtype"));
  EXPECT_EQ(a->GetValue("Subtype"), list->GetItem(0));
  EXPECT_EQ(list->GetItem(1), b->GetEntry(1).Key);
  EXPECT_TRUE(PDFObjectAs<TPDFName>(list->GetItem(0))->Common);
  // A shared name carries the Common flag, and the store refuses to delete it.
  EXPECT_FALSE(s.DeleteObject(list->GetItem(0)));

  // A name parsed as the top-level object is a new one, not the shared /Link.
  auto* alone = PDFObjectAs<TPDFName>(s.ParseObject("/Link"));
  ASSERT_NE(alone, nullptr);
  EXPECT_NE(static_cast<TPDFObject*>(alone), a->GetValue("Subtype"));
  EXPECT_FALSE(alone->Common);

  // Renaming the shared /URI changes only that entry's text. Afterwards neither "/URI" nor "/GoTo"
  // parses to that object again, as the checks on c show.
  PDFObjectAs<TPDFName>(inner->GetValue("S"))->SetValue("GoTo");
  EXPECT_EQ(a->AsString(), "<<\n/Subtype /Link\n/A <<\n/S /GoTo\n>>\n/K [ /Link /F#20x ]\n>>\n");
  auto* c = PDFObjectAs<TPDFArray>(s.ParseObject("[ /URI /GoTo ]"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->AsString(), "[ /URI /GoTo ]");
  EXPECT_NE(c->GetItem(0), inner->GetValue("S"));
  EXPECT_NE(c->GetItem(1), inner->GetValue("S"));

  // A reset forgets them all.
  s.Reset();
  // After Reset, sharing starts over: both items of one array are the same object.
  auto* d = PDFObjectAs<TPDFArray>(s.ParseObject("[ /Link /Link ]"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetItem(0), d->GetItem(1));
  EXPECT_EQ(d->AsString(), "[ /Link /Link ]");
}

// An unknown escape drops its backslash ("\q" gives q). An octal escape takes at most three digits
// ("\0053" is byte 5 then '3'). A raw CR LF is kept as is, while a backslash before a line end
// removes both. A missing closing parenthesis returns what was read.
TEST(PDFStringDecoders, ContentStreamLiterals) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"(\\q)", "q"},
      {"(\\0053)", std::string("\x05") + "3"},
      {"(a\\nb\\(\\)\\\\)", "a\nb()\\"},
      {"(a\r\nb)", "a\r\nb"},
      {"(a\\\r\nb)", "ab"},
      {"(a\\\nb)", "ab"},
      {"(\\101\\7)", "A\x07"},
      {"(ab\\)", "ab"},
      {"()", ""},
      {"(", ""},
  };
  // DecodeLiteralString is static and works on the text with its parentheses, without a store.
  for (const auto& c : cases) EXPECT_EQ(TPDFStructure::DecodeLiteralString(c.in), c.out) << c.in;
}

// Whitespace and '-' between digits are skipped, and an odd final digit is padded with 0 ("<414>"
// gives 0x41 0x40, "A@"). Text without both angle brackets decodes to an empty string.
TEST(PDFStringDecoders, HexStrings) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<48656c6C6f>", "Hello"},
      {"<48 65\n6c>", "Hel"},
      {"<414>", "A@"},
      {"<4G41>", std::string("\0A", 2)},
      {"<4-1>", "A"},
      {"<>", ""},
      {"4142", ""},
      {"<4142", ""},
  };
  // The free function and the static member must agree on every row.
  for (const auto& c : cases) {
    EXPECT_EQ(HexStringToBytes(c.in), c.out) << c.in;
    EXPECT_EQ(TPDFStructure::DecodeHexString(c.in), c.out) << c.in;
  }
}

}  // namespace
