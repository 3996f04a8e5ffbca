// SPDX-License-Identifier: Apache-2.0
// PDF objects: writers, container operations and the store's ownership rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Objects.h"

namespace {

// Numbers the program makes are rounded to the store's default of four decimals, so 0.00001 writes
// "0" and 1/3 writes "0.3333". Names write space, '#', NUL, parentheses and bytes above 0x7F as
// #xx. NewString's second argument picks the literal form (0) or the hex form (1). In the literal
// form, \b \t \n \f \r, parentheses and backslash are escaped, and other bytes such as 0x01 and
// 0xFF pass through raw.
TEST(PDFObjectWriter, LeafObjects) {
  TPDFStructure s;
  struct Case {
    TPDFObject* obj;
    const char* text;
  } cases[] = {
      {s.NewNumeric(2.5), "2.5"},
      {s.NewNumeric(0.00001), "0"},
      {s.NewNumeric(-0.25), "-0.25"},
      {s.NewNumeric(7), "7"},
      {s.NewNumeric(1.0 / 3), "0.3333"},
      {s.NewNull(), "null"},
      {s.NewBoolean(true), "true"},
      {s.NewBoolean(false), "false"},
      {s.NewIndRef(12, 0), "12 0 R"},
      {s.NewName("A B#"), "/A#20B#23"},
      {s.NewName("\xE9"), "/#E9"},
      {s.NewName(""), "/"},
      {s.NewName(std::string("a\0b(x)", 6)), "/a#00b#28x#29"},
      {s.NewString("a(b)c\\\r", 0), "(a\\(b\\)c\\\\\\r)"},
      {s.NewString("a(b)c\\\r", 1), "<61286229635C0D>"},
      {s.NewString("\b\t\n\f\x01\xff", 0), "(\\b\\t\\n\\f\x01\xff)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.obj->AsString(), c.text) << c.text;
}

// Parsed numbers keep their own digits but are written in normal form. "-." gains a 0, trailing
// zeros go ("1.50000" writes 1.5), and the 20-digit value is cut to 15 significant digits.
TEST(PDFObjectWriter, ParsedNumbersKeepTheirDecimals) {
  // A file's numbers written again unrounded: a matrix or a width saved must not
  // move what it places. Numbers the program sets use the store's precision.
  TPDFStructure s;
  TPDFObject* parsed = s.ParseObject("[0.091272 -.00048828125 1.50000 12 0.12345678901234567890 3.14159]");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->AsString(), "[ 0.091272 -0.00048828125 1.5 12 0.123456789012346 3.14159 ]");
  auto* pi = PDFObjectAs<TPDFNumeric>(PDFObjectAs<TPDFArray>(parsed)->GetItem(5));
  ASSERT_NE(pi, nullptr);
  // After SetValue the store's precision applies: 3.14159 × 2 = 6.28318 writes "6.2832".
  pi->SetValue(pi->GetValue() * 2);
  EXPECT_EQ(pi->AsString(), "6.2832");
}

TEST(PDFObjectWriter, Containers) {
  TPDFStructure s;
  auto* a = s.NewArrayOfIntegers({1, 2});
  EXPECT_EQ(a->AsString(), "[ 1 2 ]");
  EXPECT_EQ(s.NewArray()->AsString(), "[ ]");
  EXPECT_EQ(s.NewDictionary()->AsString(), "<<\n>>\n");

  auto* page = s.NewDictionary();
  page->SetValue("Type", s.NewName("Page"));
  EXPECT_EQ(page->AsString(), "<<\n/Type /Page\n>>\n");

  // A nested dictionary already ends with a line feed; no second one follows.
  auto* outer = s.NewDictionary();
  outer->SetValue("A", s.NewNumeric(1));
  auto* inner = s.NewDictionary();
  inner->SetValue("C", s.NewNumeric(2));
  outer->SetValue("B", inner);
  EXPECT_EQ(outer->AsString(), "<<\n/A 1\n/B <<\n/C 2\n>>\n>>\n");

  // Nested dictionaries inside an array end with LF, so no space follows them.
  auto* mixed = s.NewArrayOfObjects({inner, s.NewNumeric(3)});
  EXPECT_EQ(mixed->AsString(), "[ <<\n/C 2\n>>\n3 ]");

  // The written /Length 3 shows SetRawData keeps Length at the data's size.
  auto* stream = s.NewStreamWith("", s.NewDictionary());
  stream->SetRawData("abc");
  EXPECT_EQ(stream->AsString(), "<<\n/Length 3\n>>\nstream\nabc\nendstream");
}

// Compressing sets /Filter /FlateDecode and a Length equal to the compressed size, and marks the
// stream changed. Inflating the raw data gives back the content.
TEST(PDFStream, DataWithAndWithoutCompression) {
  TPDFStructure s;
  const std::string content = "BT /F1 12 Tf (Hello) Tj ET BT /F1 12 Tf (Hello) Tj ET";
  auto* packed = s.NewStream(content, true);
  // No /Type entry is added, so the type name is empty.
  EXPECT_EQ(packed->Dictionary->GetTypeName(), "");
  EXPECT_EQ(PDFObjectAs<TPDFName>(packed->Dictionary->GetValue("Filter"))->Value, "FlateDecode");
  EXPECT_EQ(packed->Dictionary->GetInteger("Length", -1), static_cast<int32_t>(packed->RawData().size()));
  EXPECT_EQ(DecompressString(std::string(packed->RawData())), content);
  EXPECT_TRUE(packed->Changed);

  // Storing uncompressed data removes the Filter entry and sets Length to 5.
  packed->SetData("plain", false);
  EXPECT_EQ(packed->RawData(), "plain");
  EXPECT_EQ(packed->Dictionary->GetValue("Filter"), nullptr);
  EXPECT_EQ(packed->AsString(), "<<\n/Length 5\n>>\nstream\nplain\nendstream");
}

TEST(PDFString, TextOfTextStrings) {
  TPDFStructure s;
  // Bytes starting with the FE FF marker decode as UTF-16BE, and the surrogate pair gives U+1F600.
  // Without the marker, each byte is taken as a character.
  EXPECT_EQ(s.NewString(std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8), 1)->GetText(), u"A\U0001F600");
  EXPECT_EQ(s.NewString("Plain", 0)->GetText(), u"Plain");
}

// A line break comes after an item's trailing space once the current line is longer than 80
// characters. "[ " plus 16 items of 5 characters makes 82, so the first line ends after 1015, and
// the LF is character 83.
TEST(PDFObjectWriter, LongArraysBreakLines) {
  TPDFStructure s;
  std::vector<int32_t> values;
  for (int i = 0; i < 40; ++i) values.push_back(1000 + i);
  std::string text = s.NewArrayOfIntegers(values)->AsString();
  // "[ " then 40 items of 5 characters: a break once more than 80 were written.
  std::string expected = "[ ";
  size_t lineStart = 0;
  for (int i = 0; i < 40; ++i) {
    expected += std::to_string(1000 + i) + " ";
    if (expected.size() - lineStart > 80) {
      expected += "\n";
      lineStart = expected.size();
    }
  }
  expected += "]";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.substr(0, 83), "[ 1000 1001 1002 1003 1004 1005 1006 1007 1008 1009 1010 1011 1012 1013 1014 1015 \n");
}

// PutEntry with a key that already exists replaces both key and value at the old index, leaving
// the order A, B, C.
TEST(PDFDictionary, EntriesKeepTheirPlace) {
  TPDFStructure s;
  auto* d = s.NewDictionary();
  d->SetValue("A", s.NewNumeric(1));
  d->SetValue("B", s.NewNumeric(2));
  d->SetValue("C", s.NewNumeric(3));
  auto* newKey = s.NewName("B");
  auto* newValue = s.NewNumeric(20);
  d->PutEntry(newKey, newValue);
  ASSERT_EQ(d->GetCount(), 3);
  EXPECT_EQ(d->GetEntry(1).Key, newKey);
  EXPECT_EQ(d->GetEntry(1).Value, newValue);
  EXPECT_EQ(d->AsString(), "<<\n/A 1\n/B 20\n/C 3\n>>\n");
  // Indexes outside 0..count-1 return an entry whose key and value are null.
  EXPECT_EQ(d->GetEntry(3).Key, nullptr);
  EXPECT_EQ(d->GetEntry(-1).Value, nullptr);

  // A dictionary is never stored inside itself, but the attempt counts as a change.
  d->SetChanged(false);
  d->SetValue("Self", d);
  EXPECT_EQ(d->GetCount(), 3);
  EXPECT_TRUE(d->Changed);

  // Removing an entry moves the later ones up; lookups by key still work.
  d->RemoveEntry("A");
  EXPECT_EQ(d->AsString(), "<<\n/B 20\n/C 3\n>>\n");
  EXPECT_EQ(d->GetInteger("C", -1), 3);
  EXPECT_EQ(d->GetInteger("Missing", -1), -1);
  EXPECT_EQ(d->GetValue("Missing"), nullptr);
}

// GetText gives the text of a string or a name and the written form of an array. A number gives an
// empty string.
TEST(PDFDictionary, AccessorsAndResolving) {
  TPDFStructure s;
  auto* d = PDFObjectAs<TPDFDictionary>(
      s.ParseObject("<< /Type /Font /N (str) /Arr [ 1 /x ] /Ref 7 0 R /Num 2.5 >>"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetTypeName(), "Font");
  EXPECT_EQ(d->GetText("Type"), "Font");
  EXPECT_EQ(d->GetText("N"), "str");
  EXPECT_EQ(d->GetText("Arr"), "[ 1 /x ]");
  EXPECT_EQ(d->GetText("Num"), "");
  // GetInteger rounds 2.5 to 2, half to even.
  EXPECT_EQ(d->GetInteger("Num", 0), 2);  // halves to even

  // Without a handler a reference resolves to nothing.
  EXPECT_EQ(d->GetValue("Ref", true), nullptr);
  EXPECT_NE(PDFObjectAs<TPDFIndRef>(d->GetValue("Ref")), nullptr);
  auto* target = s.NewNumeric(42);
  // The handler gets the reference's number and generation and answers through its out parameter;
  // here only 7 0 R resolves.
  s.OnResolveIndirect = [&](TPDFIndRef*, int32_t number, int32_t gen, TPDFObject*& result) {
    result = number == 7 && gen == 0 ? target : nullptr;
  };
  EXPECT_EQ(d->GetValue("Ref", true), target);
  // GetInteger follows the reference to the number 42.
  EXPECT_EQ(d->GetInteger("Ref", 0), 42);
}

// The typed getters follow a reference (to the kind asked, or nothing), and a
// rectangle is four finite numbers, references among them, corners put in
// order.
TEST(PDFDictionary, TypedGettersFollowReferences) {
  // The object number is the index into objects. Number 0 and numbers past the end resolve to
  // nothing, and 1e308 × 10 overflows to infinity.
  TPDFStructure s;
  std::vector<TPDFObject*> objects = {nullptr, s.ParseObject("[ 1 2 ]"), s.ParseObject("<< /K 1 >>"),
                                      s.NewNumeric(300), s.ParseObject("[ 10 20 30 40 ]"), s.NewNumeric(1e308 * 10)};
  s.OnResolveIndirect = [&](TPDFIndRef*, int32_t number, int32_t, TPDFObject*& result) {
    result = number > 0 && number < int32_t(objects.size()) ? objects[size_t(number)] : nullptr;
  };
  auto* d = PDFObjectAs<TPDFDictionary>(s.ParseObject(
      "<< /A 1 0 R /D 2 0 R /N 3 0 R /Direct 7 /Name /x /Missing 9 0 R /Huge 5 0 R >>"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetArray("A"), objects[1]);
  EXPECT_EQ(d->GetDictionary("D"), objects[2]);
  EXPECT_EQ(d->GetArray("D"), nullptr);
  EXPECT_EQ(d->GetDictionary("Missing"), nullptr);
  EXPECT_EQ(d->GetArray("Absent"), nullptr);
  double v = -1;
  // GetNumber follows references and accepts direct numbers. It writes v only when it returns
  // true.
  EXPECT_TRUE(d->GetNumber("N", v));
  EXPECT_EQ(v, 300);
  EXPECT_TRUE(d->GetNumber("Direct", v));
  EXPECT_EQ(v, 7);
  for (const char* key : {"Name", "Missing", "Absent", "Huge"}) EXPECT_FALSE(d->GetNumber(key, v)) << key;
  EXPECT_EQ(v, 7);  // untouched

  struct Case {
    const char* rect;
    bool read;
    double x0, y0, x1, y1;
  } cases[] = {
      {"[ 0 0 612 792 ]", true, 0, 0, 612, 792},
      {"[ 612 792 0 0 ]", true, 0, 0, 612, 792},
      {"[ 5 40 -5 -40 ]", true, -5, -40, 5, 40},
      {"[ 3 0 R 1 2 4 ]", true, 2, 1, 300, 4},  // an item through a reference
      {"4 0 R", true, 10, 20, 30, 40},          // the array through one
      {"[ 1 2 3 4 5 ]", true, 1, 2, 3, 4},      // items past the fourth are left
      {"[ 1 2 3 ]", false, 0, 0, 0, 0},
      {"[ 0 0 /W 5 ]", false, 0, 0, 0, 0},
      {"[ 0 0 9 0 R 5 ]", false, 0, 0, 0, 0},
      {"[ 0 0 5 0 R 1 ]", false, 0, 0, 0, 0},  // not finite
      {"<< /Rect 1 >>", false, 0, 0, 0, 0},
  };
  // GetRectangle follows a reference to the array or to any item and orders each pair: "[ 3 0 R 1
  // 2 4 ]" reads 300 1 2 4 and gives x 2..300, y 1..4. It fails on fewer than four numbers, a
  // name, an unresolved or infinite item, or a non-array, and then leaves r alone.
  for (const Case& c : cases) {
    auto* annot = PDFObjectAs<TPDFDictionary>(s.ParseObject(std::string("<< /Rect ") + c.rect + " >>"));
    ASSERT_NE(annot, nullptr) << c.rect;
    // The -1 values detect whether a failed read wrote anything.
    double r[4] = {-1, -1, -1, -1};
    ASSERT_EQ(annot->GetRectangle("Rect", r), c.read) << c.rect;
    if (c.read) {
      EXPECT_EQ(r[0], c.x0) << c.rect;
      EXPECT_EQ(r[1], c.y0) << c.rect;
      EXPECT_EQ(r[2], c.x1) << c.rect;
      EXPECT_EQ(r[3], c.y1) << c.rect;
    } else {
      EXPECT_EQ(r[0], -1) << c.rect;  // untouched
    }
  }
}

TEST(PDFDictionary, AssignAcrossStores) {
  TPDFStructure a, b;
  auto* src = PDFObjectAs<TPDFDictionary>(a.ParseObject("<< /K [ 1 2 ] /S (x) >>"));
  auto* same = a.NewDictionary();
  // Assign inside one store puts the same value objects into both dictionaries.
  same->Assign(src);
  EXPECT_EQ(same->GetValue("K"), src->GetValue("K"));  // same objects
  auto* other = b.NewDictionary();
  // Across stores the values are copies owned by b, with the same written form.
  other->Assign(src);
  EXPECT_EQ(other->AsString(), src->AsString());
  EXPECT_EQ(other->GetValue("K")->Owner, &b);
}

// IsChanged looks through nested containers, while Changed is the container's own flag. Editing a
// nested value sets only the nested one.
TEST(PDFObjects, ChangedFlags) {
  TPDFStructure s;
  auto* d = PDFObjectAs<TPDFDictionary>(s.ParseObject("<< /A << /B 1 >> /C [ 1 << /D 2 >> ] >>"));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsChanged());
  PDFObjectAs<TPDFDictionary>(d->GetValue("A"))->SetValue("B", s.NewNumeric(5));
  EXPECT_TRUE(d->IsChanged());
  EXPECT_FALSE(d->Changed);

  auto* arr = PDFObjectAs<TPDFArray>(d->GetValue("C"));
  EXPECT_FALSE(arr->IsChanged());
  PDFObjectAs<TPDFNumeric>(arr->GetItem(0))->SetValue(3);
  EXPECT_TRUE(arr->IsChanged());
  EXPECT_FALSE(arr->Changed);

  // Renumbering marks containers, once per item: an empty array stays unchanged.
  auto* empty = PDFObjectAs<TPDFArray>(s.ParseObject("[ ]"));
  empty->OffsetObjectNumbers(5);
  EXPECT_FALSE(empty->Changed);
  auto* refs = PDFObjectAs<TPDFArray>(s.ParseObject("[ 1 0 R << /P 2 0 R >> ]"));
  refs->OffsetObjectNumbers(10);
  EXPECT_TRUE(refs->Changed);
  EXPECT_EQ(refs->AsString(), "[ 11 0 R <<\n/P 12 0 R\n>>\n]");
}

// Reserve adds spare slots without adding items, and Add uses one up. Deleting an item gives its
// slot back, so the reserve goes from 1 to 2.
TEST(PDFArray, ItemsAndReservedSlots) {
  TPDFStructure s;
  auto* a = s.NewArrayOfIntegers({1, 2, 3});
  a->Reserve(2);
  EXPECT_EQ(a->GetCount(), 3);
  EXPECT_EQ(a->GetReservedSlots(), 2);
  a->Add(s.NewNumeric(4));
  EXPECT_EQ(a->GetReservedSlots(), 1);
  a->DeleteItem(0);
  EXPECT_EQ(a->AsString(), "[ 2 3 4 ]");
  EXPECT_EQ(a->GetReservedSlots(), 2);
  // Out-of-range DeleteItem and SetItem calls leave the array as it was.
  a->DeleteItem(7);
  a->SetItem(-1, nullptr);
  a->SetItem(1, s.NewName("x"));
  EXPECT_EQ(a->AsString(), "[ 2 /x 4 ]");
  EXPECT_EQ(a->GetItem(3), nullptr);
  EXPECT_FALSE(a->IsAllNumeric());
  EXPECT_TRUE(s.NewArray()->IsAllNumeric());
  // ContainsText and IndexOfText compare written forms. So "x" does not match the name /x, and a
  // separate 4 is found at index 2.
  EXPECT_TRUE(a->ContainsText("/x"));
  EXPECT_FALSE(a->ContainsText("x"));
  EXPECT_EQ(a->IndexOfText(s.NewNumeric(4)), 2);
  EXPECT_EQ(a->IndexOfText(s.NewNumeric(5)), -1);
}

// TPDFRectangle accepts only exactly four numbers; five are rejected, unlike GetRectangle. Left
// and Top give the ordered corners, while the array itself keeps its order.
TEST(PDFRectangle, OrdersCornersAndRejectsBadArrays) {
  TPDFStructure s;
  TPDFRectangle r(PDFObjectAs<TPDFArray>(s.ParseObject("[ 612 792 0 0 ]")));
  ASSERT_NE(r.Rect, nullptr);
  EXPECT_EQ(r.GetWidth(), 612);
  EXPECT_EQ(r.GetHeight(), 792);
  EXPECT_EQ(r.Left->Value, 0);
  EXPECT_EQ(r.Top->Value, 792);
  EXPECT_EQ(r.Rect->AsString(), "[ 612 792 0 0 ]");  // the array is untouched
  for (const char* bad : {"[ 1 2 3 ]", "[ 0 0 /W 5 ]", "[ 0 0 1 2 3 ]"}) {
    TPDFRectangle b(PDFObjectAs<TPDFArray>(s.ParseObject(bad)));
    EXPECT_EQ(b.Rect, nullptr) << bad;
    EXPECT_EQ(b.GetWidth(), 0);
  }
  EXPECT_EQ(TPDFRectangle(nullptr).Rect, nullptr);
}

// For names that IsCommonName accepts, InternName returns one object. For others it returns a new
// Common name on each call.
TEST(PDFStore, InternedNames) {
  TPDFStructure s;
  auto* t1 = s.InternName("Type");
  auto* t2 = s.InternName("Type");
  EXPECT_EQ(t1, t2);
  EXPECT_TRUE(t1->Common);
  auto* f1 = s.InternName("Foo");
  auto* f2 = s.InternName("Foo");
  EXPECT_NE(f1, f2);
  EXPECT_TRUE(f1->Common && f2->Common);
  EXPECT_TRUE(TPDFStructure::IsCommonName("Kestrel"));
  EXPECT_FALSE(TPDFStructure::IsCommonName("Typ"));

  // A parsed name that came first is the one shared.
  TPDFStructure p;
  auto* parsed = PDFObjectAs<TPDFDictionary>(p.ParseObject("<< /Length 5 >>"));
  EXPECT_EQ(p.InternName("Length"), parsed->GetEntry(0).Key);
}

// DeleteObject refuses interned names, objects held by a container, objects of another store and
// null. Deleting the loose name brings the count back to its earlier value.
TEST(PDFStore, DeletionIsRefusedWhileHeld) {
  TPDFStructure s;
  auto* interned = s.InternName("Type");
  int32_t count = s.GetCount();
  EXPECT_FALSE(s.DeleteObject(interned));
  EXPECT_EQ(s.GetCount(), count);

  auto* loose = s.NewName("Loose");
  EXPECT_TRUE(s.DeleteObject(loose));
  EXPECT_EQ(s.GetCount(), count);

  auto* d = s.NewDictionary();
  auto* n = s.NewNumeric(1);
  d->SetValue("Key", n);
  EXPECT_FALSE(s.DeleteObject(n));
  d->RemoveEntry("Key");
  // Once the entry is removed, the number is held by nothing and can be deleted.
  EXPECT_TRUE(s.DeleteObject(n));

  TPDFStructure other;
  EXPECT_FALSE(s.DeleteObject(other.NewNull()));
  EXPECT_FALSE(s.DeleteObject(nullptr));

  // Deleting an array frees the array; its items stay in the store.
  auto* a = PDFObjectAs<TPDFArray>(s.ParseObject("[ 1 2 3 ]"));
  count = s.GetCount();
  a->Delete();
  EXPECT_EQ(s.GetCount(), count - 1);
  for (int32_t i = 0; i < s.GetCount(); ++i) EXPECT_NE(s.GetObject(i), a);
}

TEST(PDFStore, DeletingADictionaryThatHoldsAStream) {
  // The stream stays (the outer dictionary still holds it), so its own
  // dictionary must stay too.
  TPDFStructure s;
  auto* outer = s.NewDictionary();
  auto* stream = s.NewStreamWith("xyz", s.NewDictionary());
  stream->SetRawData("xyz");
  outer->SetValue("S", stream);
  auto* holder = s.NewArrayOfObjects({outer});
  outer->Delete();  // refused: the array holds it
  stream->Delete();  // refused: the dictionary holds it
  EXPECT_EQ(stream->AsString(), "<<\n/Length 3\n>>\nstream\nxyz\nendstream");
  holder->DeleteItem(0);
  outer->Delete();  // now freed; the stream is still held by nobody but stays valid
  EXPECT_EQ(stream->AsString(), "<<\n/Length 3\n>>\nstream\nxyz\nendstream");
  int32_t count = s.GetCount();
  // Deleting the stream frees it and its own dictionary: two objects.
  stream->Delete();  // frees the stream and then its dictionary
  EXPECT_EQ(s.GetCount(), count - 2);
  // Creating and deleting one more object shows the store's list is still consistent after the
  // frees.
  EXPECT_TRUE(s.DeleteObject(s.NewNull()));  // the store still walks its objects safely
}

TEST(PDFStore, FreeingTreesLeavesTheRestInOrder) {
  TPDFStructure s;
  auto* before = s.NewNumeric(1);
  auto* tree = PDFObjectAs<TPDFDictionary>(
      s.ParseObject("<< /Type /XObject /BBox [0 0 10 10] /R << /Sh << /C0 [1 0 0] >> >> /S (x) >>"));
  ASSERT_NE(tree, nullptr);
  auto* stream = s.NewStreamWith("abc", PDFObjectAs<TPDFDictionary>(s.ParseObject("<< /Length 3 /D [1 2] >>")));
  auto* after = s.ParseObject("[ /Type 7 ]");
  const int32_t count = s.GetCount();
  // Live objects plus spare slots: freeing must turn objects into slots without changing this
  // total.
  const int32_t slots = count + s.GetReservedSlots();
  // The dictionary, its array and four numbers, two inner dictionaries, an
  // array and three numbers, a string; the stream, its dictionary, a number,
  // an array and two numbers. The names stay: the parser shares them.
  EXPECT_EQ(s.FreeTrees({tree, stream, nullptr}), 19);
  EXPECT_EQ(s.GetCount(), count - 19);
  EXPECT_EQ(s.GetCount() + s.GetReservedSlots(), slots);
  // The remaining objects keep their relative order: before stays first, and after moves down.
  EXPECT_EQ(s.GetObject(0), before);
  EXPECT_EQ(s.GetObject(s.GetCount() - 2), after);
  EXPECT_EQ(after->AsString(), "[ /Type 7 ]");
  // An empty list frees nothing and returns 0.
  EXPECT_EQ(s.FreeTrees({}), 0);
  // Freed memory is reused and the store keeps counting right.
  auto* again = s.ParseObject("<< /Type /XObject /BBox [0 0 10 10] >>");
  EXPECT_EQ(again->AsString(), "<<\n/Type /XObject\n/BBox [ 0 0 10 10 ]\n>>\n");
  // The reparse adds 6 objects: the dictionary, the array and its four numbers. Its names are
  // shared ones.
  EXPECT_EQ(s.GetCount(), count - 19 + 6);
}

// The first object takes 1000 slots. The total stays 1000 through the 901st object and grows to
// 1901 at the 902nd.
TEST(PDFStore, SlotsGrowInSteps) {
  TPDFStructure s;
  s.NewNull();
  EXPECT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.GetReservedSlots(), 999);
  for (int i = 2; i <= 901; ++i) s.NewNull();
  EXPECT_EQ(s.GetCount() + s.GetReservedSlots(), 1000);
  s.NewNull();  // the 902nd
  EXPECT_EQ(s.GetCount() + s.GetReservedSlots(), 1901);
}

// Reset empties the store and restores four-digit precision with the pattern "0.0000", but keeps
// OnResolveIndirect.
TEST(PDFStore, ResetRestoresPrecision) {
  TPDFStructure s;
  s.PrecisionDigits = 8;
  s.PrecisionPattern = "0.00000000";
  EXPECT_EQ(s.NewNumeric(1.0 / 3)->AsString(), "0.33333333");
  bool called = false;
  s.OnResolveIndirect = [&](TPDFIndRef*, int32_t, int32_t, TPDFObject*& r) { called = true; r = nullptr; };
  s.Reset();
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(s.PrecisionPattern, "0.0000");
  EXPECT_EQ(s.NewNumeric(1.0 / 3)->AsString(), "0.3333");
  // A reference made after the reset still reaches the handler set before it.
  s.NewIndRef(1, 0)->Resolve();
  EXPECT_TRUE(called);  // the events survive a reset
}

}  // namespace
