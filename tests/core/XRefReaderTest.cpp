// SPDX-License-Identifier: Apache-2.0
#include "core/XRefReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Stream.h"

namespace {

// Events as one line each: "S 120" (section), "n 1 0 15" (kind, number, generation or
// index, offset), "T << /Size 4 >>" (trailer, blanks folded).
struct ChainLog {
  std::vector<std::string> events;
  bool ok = false;
  int64_t start = 0;
  bool streamSeen = false, hybrid = false;
};

std::string Fold(const std::string& s) {
  std::string out;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

ChainLog Read(const std::string& pdf, int64_t baseOffset = 0) {
  TMemoryStream stream(pdf);
  TPDFXRefReader reader(&stream);
  reader.BaseOffset = baseOffset;
  ChainLog run;
  reader.OnXRefSection = [&](int64_t o) { run.events.push_back("S " + std::to_string(o)); };
  reader.OnEntryFound = [&](int32_t n, int32_t g, char k, int64_t o) {
    run.events.push_back(std::string(1, k) + " " + std::to_string(n) + " " + std::to_string(g) +
                         " " + std::to_string(o));
  };
  reader.OnTrailerFound = [&](const std::string& t) { run.events.push_back("T " + Fold(t)); };
  run.start = reader.FindStartXRef();
  run.ok = reader.ReadSection(run.start);
  run.streamSeen = reader.StreamSectionSeen;
  run.hybrid = reader.IsHybrid;
  return run;
}

std::string Pad10(int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%010lld", static_cast<long long>(v));
  return buf;
}

std::string N(int64_t v) { return std::to_string(v); }

// A small document: header, then objects 1..count, each "k 0 obj ... endobj".
struct Doc {
  std::string text = "%PDF-1.4\n";
  std::vector<int64_t> offsets{0};  // offsets[k] is object k's offset

  int64_t Add(const std::string& body) {
    const int64_t at = static_cast<int64_t>(text.size());
    offsets.push_back(at);
    text += N(static_cast<int64_t>(offsets.size()) - 1) + " 0 obj\n" + body + "\nendobj\n";
    return at;
  }
  int64_t Size() const { return static_cast<int64_t>(text.size()); }
};

Doc ThreeObjects() {
  Doc d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  d.Add("(three)");
  return d;
}

// A classic table for objects 0..n-1 of the document, every entry ended by eol.
std::string ClassicTable(const Doc& d, const std::string& eol) {
  std::string t = "xref\n0 " + N(static_cast<int64_t>(d.offsets.size())) + "\n";
  t += "0000000000 65535 f" + eol;
  for (size_t k = 1; k < d.offsets.size(); ++k) t += Pad10(d.offsets[k]) + " 00000 n" + eol;
  return t;
}

std::string Ending(int64_t xref) { return "startxref\n" + N(xref) + "\n%%EOF\n"; }

// The events of a section read from ClassicTable: entries in use, the
// trailer, then the free-list head (free entries come when the section is done).
std::vector<std::string> ClassicEvents(const Doc& d, int64_t xref, const std::string& trailer) {
  std::vector<std::string> e{"S " + N(xref)};
  for (size_t k = 1; k < d.offsets.size(); ++k)
    e.push_back("n " + N(static_cast<int64_t>(k)) + " 0 " + N(d.offsets[k]));
  e.push_back("T " + trailer);
  e.push_back("f 0 65535 0");
  return e;
}

TEST(PDFXRefReader, FindStartXRef) {
  const std::string body = "%PDF-1.4\n1 0 obj 1 endobj\nstartxref\n";
  struct Case {
    const char* what;
    std::string text;
    int64_t expected;
  } cases[] = {
      {"marker at the very end", body + "123\n%%EOF", 123},
      {"marker and a line end", body + "123\n%%EOF\n", 123},
      {"marker and blank lines", body + "123\r\n%%EOF\r\n\r\n\n\n", 123},
      {"cut marker", body + "123\n%%EO", 123},
      {"cut marker, shorter", body + "123\n%%E", 123},
      {"incremental update: the later pair",
       body + "99\n%%EOF\n2 0 obj 2 endobj\nstartxref\n123\n%%EOF\n", 123},
      {"two lines of numbers: the last", body + "77\n123\n%%EOF", 123},
      {"a comment after the number", body + "123 % here\n%%EOF", 123},
      {"marker far before the end", body + "123\n%%EOF\n" + std::string(3000, ' '), 123},
      {"keyword far before the marker",
       "%PDF-1.4\nstartxref 123" + std::string(2000, '\0') + "%%EOF", 123},
      {"not a number", body + "abc\n%%EOF", 0},
      {"no end marker", body + "123\n", 0},
      {"no keyword", "%PDF-1.4\n" + std::string(5000, 'x') + "\n%%EOF", 0},
      {"empty file", "", 0},
      {"a 64-bit offset", body + "5000000000\n%%EOF", 5000000000},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.text);
    TPDFXRefReader r(&s);
    EXPECT_EQ(r.FindStartXRef(), c.expected) << c.what;
  }
}

TEST(PDFXRefReader, ReadBytesAtClampsAndShifts) {
  TMemoryStream s(std::string("0123456789"));
  TPDFXRefReader r(&s);
  EXPECT_EQ(r.ReadBytesAt(3, -5), "012");
  EXPECT_EQ(r.ReadBytesAt(5, 8), "89");
  EXPECT_EQ(r.ReadBytesAt(5, 10), "");
  EXPECT_EQ(r.ReadBytesAt(0, 0), "");
  r.BaseOffset = 4;
  EXPECT_EQ(r.ReadBytesAt(2, 0), "45");
  EXPECT_EQ(r.ReadBytesAt(int64_t{1} << 62, 5), "9");
}

TEST(PDFXRefReader, ClassicTableWithEveryEntryWidth) {
  // 20-byte entries in both standard forms, and the 19- and 21-byte ones that
  // writers produce: all are numbered the same.
  for (const std::string eol : {"\r\n", " \n", " \r", "\n", "\r", " \r\n"}) {
    Doc d = ThreeObjects();
    const int64_t xref = d.Size();
    d.text += ClassicTable(d, eol) + "trailer\n<< /Size 4 /Root 1 0 R >>\n" + Ending(xref);
    const ChainLog run = Read(d.text);
    const auto expected = ClassicEvents(d, xref, "<< /Size 4 /Root 1 0 R >>");
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.events, expected) << (eol.size() + 18) << " bytes";
    EXPECT_FALSE(run.streamSeen);
  }
}

TEST(PDFXRefReader, ClassicTableVariants) {
  Doc d = ThreeObjects();
  const int64_t xref = d.Size();
  struct Case {
    const char* what;
    std::string table;
    std::vector<std::string> entries;
  } cases[] = {
      {"numbered from 1 but starting with the free-list head",
       "xref\n1 4\n0000000000 65535 f \n" + Pad10(d.offsets[1]) + " 00000 n \n" +
           Pad10(d.offsets[2]) + " 00000 n \n" + Pad10(d.offsets[3]) + " 00000 n \ntrailer",
       {"f 0 65535 0", "n 1 0 " + N(d.offsets[1]), "n 2 0 " + N(d.offsets[2]),
        "n 3 0 " + N(d.offsets[3])}},
      {"two subsections, then comment lines before the trailer",
       "xref\n0 1\n0000000000 65535 f \n3 1\n" + Pad10(d.offsets[3]) +
           " 00002 n \n% a comment\n%another\ntrailer",
       {"f 0 65535 0", "n 3 2 " + N(d.offsets[3])}},
      {"comment lines between the header and the entries and among them",
       "xref\n% 1 2 3 written by hand\n0 4 % four\n% 0000000099 00000 n \n0000000000 65535 f \n" +
           Pad10(d.offsets[1]) + " 00000 n \n%" + std::string(5000, '7') + "\r\n" + Pad10(d.offsets[2]) +
           " 00000 n \n% last\n" + Pad10(d.offsets[3]) + " 00000 n \ntrailer",
       {"f 0 65535 0", "n 1 0 " + N(d.offsets[1]), "n 2 0 " + N(d.offsets[2]), "n 3 0 " + N(d.offsets[3])}},
      {"a comment before a second subsection",
       "xref\n0 1\n0000000000 65535 f \n%9 9\n3 1\n" + Pad10(d.offsets[3]) + " 00000 n \ntrailer",
       {"f 0 65535 0", "n 3 0 " + N(d.offsets[3])}},
      {"a ten-digit offset beyond 4 GiB", "xref\n5 1\n9999999999 00000 n \ntrailer",
       {"n 5 0 9999999999"}},
  };
  for (const auto& c : cases) {
    const std::string pdf = d.text + c.table + "\n<< /Size 4 >>\n" + Ending(xref);
    const ChainLog run = Read(pdf);
    // Entries in use as they stand, then the trailer, then the free ones.
    std::vector<std::string> expected{"S " + N(xref)}, free;
    for (const std::string& e : c.entries) (e[0] == 'f' ? free : expected).push_back(e);
    expected.push_back("T << /Size 4 >>");
    expected.insert(expected.end(), free.begin(), free.end());
    EXPECT_TRUE(run.ok) << c.what;
    EXPECT_EQ(run.events, expected) << c.what;
  }
}

// A cross-reference stream object "number 0 obj" with raw (unfiltered) data.
std::string XRefStream(int number, const std::string& dictEntries, const std::string& data) {
  return N(number) + " 0 obj\n<< /Type /XRef " + dictEntries + " /Length " +
         N(static_cast<int64_t>(data.size())) + " >>\nstream\r\n" + data +
         "\nendstream\nendobj\n";
}

// Big-endian bytes of v in width bytes.
std::string Be(uint64_t v, int width) {
  std::string out(static_cast<size_t>(width), '\0');
  for (int i = width - 1; i >= 0; --i, v >>= 8) out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

TEST(PDFXRefReader, CrossReferenceStreams) {
  Doc d = ThreeObjects();
  const int64_t xref = d.Size();
  {
    // W [1 2 1] without Index: entries 0 .. Size-1, every type.
    const std::string data = Be(0, 1) + Be(0, 2) + Be(255, 1) +               // 0 free
                             Be(1, 1) + Be(d.offsets[1], 2) + Be(0, 1) +      // 1 in use
                             Be(2, 1) + Be(4, 2) + Be(7, 1) +                 // 2 in stream 4
                             Be(9, 1) + Be(1, 2) + Be(1, 1) +                 // 3 unknown type
                             Be(1, 1) + Be(xref, 2) + Be(0, 1);               // 4 itself
    const std::string pdf = d.text + XRefStream(4, "/Size 5 /W [1 2 1] /Root 1 0 R", data) + Ending(xref);
    const ChainLog run = Read(pdf);
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.streamSeen);
    // The trailer is the whole stream dictionary; the free entry comes last.
    EXPECT_EQ(run.events, (std::vector<std::string>{"S " + N(xref), "n 1 0 " + N(d.offsets[1]), "c 2 7 4", "  3 0 0",
                                                    "n 4 0 " + N(xref),
                                                    "T << /Type /XRef /Size 5 /W [ 1 2 1 ] /Root 1 0 R /Length 20 >>",
                                                    "f 0 255 0"}));
  }
  {
    // W [0 3 0]: every entry in use with generation 0; Index with two runs; an
    // offset past 4 GiB in an 8-byte field.
    const std::string data = Be(d.offsets[2], 3) + Be(d.offsets[3], 3) + Be(5000000000ULL, 3);
    const std::string pdf =
        d.text + XRefStream(9, "/Size 10 /W [0 3 0] /Index [2 2 7 1]", data) + Ending(xref);
    const ChainLog run = Read(pdf);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(std::vector<std::string>(run.events.begin() + 1, run.events.end() - 1),
              (std::vector<std::string>{"n 2 0 " + N(d.offsets[2]), "n 3 0 " + N(d.offsets[3]),
                                        "n 7 0 " + N(5000000000LL & 0xFFFFFF)}));
    const std::string wide = Be(1, 1) + Be(5000000000ULL, 8) + Be(3, 2);
    const ChainLog big = Read(d.text + XRefStream(9, "/Size 7 /W [1 8 2] /Index [6 1]", wide) + Ending(xref));
    EXPECT_EQ(big.events[1], "n 6 3 5000000000");
  }
  {
    // A writer that put the stream's own number where its offset belongs: the
    // offset of the stream's data is reported instead.
    const std::string data = Be(1, 1) + Be(12, 2) + Be(0, 1);
    const std::string pdf = d.text + XRefStream(12, "/Size 13 /W [1 2 1] /Index [12 1]", data) + Ending(xref);
    const ChainLog run = Read(pdf);
    const int64_t dataStart = static_cast<int64_t>(pdf.find("stream\r\n")) + 8;
    EXPECT_EQ(run.events[1], "n 12 0 " + N(dataStart));
  }
  {
    // An offset to the padding in front of the section (as some linearizing
    // writers leave it) reads the section after the padding.
    const std::string data = Be(1, 1) + Be(d.offsets[1], 2) + Be(0, 1);
    const std::string pdf = d.text + std::string(40, ' ') + "\r\n" +
                            XRefStream(4, "/Size 5 /W [1 2 1] /Index [1 1]", data) + Ending(xref);
    const ChainLog run = Read(pdf);
    EXPECT_TRUE(run.ok);
    ASSERT_GE(run.events.size(), 2u);
    EXPECT_EQ(run.events[1], "n 1 0 " + N(d.offsets[1]));
  }
  {
    // Not an XRef dictionary: the section fails without any entry or trailer.
    const std::string pdf = d.text + "4 0 obj\n<< /Type /Foo /Size 1 /W [1 1 1] /Length 3 >>\nstream\n\x01\x01\x00\nendstream\nendobj\n" + Ending(xref);
    const ChainLog run = Read(pdf);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.events, (std::vector<std::string>{"S " + N(xref), "S -" + N(xref)}));
  }
}

TEST(PDFXRefReader, HybridFileOrder) {
  // Original classic section, then an update whose classic table carries XRefStm:
  // table entries, its trailer, the stream's entries and trailer, then the Prev chain.
  Doc d = ThreeObjects();
  const int64_t first = d.Size();
  d.text += ClassicTable(d, "\r\n") + "trailer\n<< /Size 4 >>\n" + Ending(first);
  const int64_t five = d.Add("(compressed holder)");  // object 4
  (void)five;
  const int64_t stm = d.Size();
  d.text += XRefStream(5, "/Size 7 /W [1 2 1] /Index [5 2]",
                       Be(1, 1) + Be(stm, 2) + Be(0, 1) + Be(2, 1) + Be(4, 2) + Be(0, 1));
  const int64_t second = d.Size();
  d.text += "xref\n0 1\n0000000000 65535 f\r\n4 1\n" + Pad10(d.offsets[4]) +
            " 00000 n\r\ntrailer\n<< /Size 7 /Prev " + N(first) + " /XRefStm " + N(stm) +
            " >>\n" + Ending(second);
  const ChainLog run = Read(d.text);
  EXPECT_TRUE(run.ok);
  EXPECT_TRUE(run.hybrid);
  // A section's free entries come once it and its XRefStm are read, before
  // the older sections: the stream's objects are not shadowed by the table.
  std::vector<std::string> expected{
      "S " + N(second), "n 4 0 " + N(d.offsets[4]),
      "T << /Size 7 /Prev " + N(first) + " /XRefStm " + N(stm) + " >>",
      "S " + N(stm), "n 5 0 " + N(stm), "c 6 0 4",
      "T << /Type /XRef /Size 7 /W [ 1 2 1 ] /Index [ 5 2 ] /Length 8 >>",
      "f 0 65535 0", "S " + N(first)};
  Doc original = d;
  original.offsets.resize(4);
  auto tail = ClassicEvents(original, first, "<< /Size 4 >>");
  expected.insert(expected.end(), tail.begin() + 1, tail.end());
  EXPECT_EQ(run.events, expected);
}

TEST(PDFXRefReader, LoopingChainsEnd) {
  Doc d = ThreeObjects();
  const int64_t xref = d.Size();
  {
    // A trailer whose Prev names its own section: read twice, then the chain fails.
    const std::string pdf = d.text + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev " +
                            N(xref) + " >>\n" + Ending(xref);
    const ChainLog run = Read(pdf);
    EXPECT_FALSE(run.ok);
    int sections = 0, entries = 0;
    for (const auto& e : run.events) {
      sections += e == "S " + N(xref);
      entries += e == "f 0 65535 0";
    }
    EXPECT_EQ(sections, 2);
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(run.events.back(), "S -" + N(xref));
  }
  {
    // Two sections naming each other.
    const int64_t a = xref;
    std::string pdf = d.text;
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev ";
    const int64_t b = static_cast<int64_t>(pdf.size()) + 14;  // after "NNNNNNNNNN >>\n"
    pdf += Pad10(b) + " >>\n";
    ASSERT_EQ(static_cast<int64_t>(pdf.size()), b);
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev " + N(a) + " >>\n" + Ending(b);
    const ChainLog run = Read(pdf);
    EXPECT_FALSE(run.ok);
    EXPECT_LE(run.events.size(), 60u);
  }
  {
    // Cross-reference streams whose Prev comes back to themselves.
    const std::string pdf =
        d.text + XRefStream(4, "/Size 5 /W [1 2 1] /Index [4 1] /Prev " + N(xref),
                            Be(1, 1) + Be(xref, 2) + Be(0, 1)) + Ending(xref);
    const ChainLog run = Read(pdf);
    EXPECT_FALSE(run.ok);
    // Read twice, refused the third time; every level reports its failure.
    EXPECT_EQ(run.events.size(), 10u);
    EXPECT_EQ(run.events[6], "S " + N(xref));
    EXPECT_EQ(run.events[7], "S -" + N(xref));
  }
  {
    // A classic section whose XRefStm names the section itself.
    const std::string pdf = d.text + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /XRefStm " +
                            N(xref) + " >>\n" + Ending(xref);
    const ChainLog run = Read(pdf);
    EXPECT_TRUE(run.ok);  // the XRefStm result does not count
    EXPECT_TRUE(run.hybrid);
  }
}

TEST(PDFXRefReader, CountsFromTheFileAreBoundedByItsLength) {
  Doc d = ThreeObjects();
  const int64_t xref = d.Size();
  struct Case {
    const char* what;
    std::string section;
    size_t maxEvents;
  } cases[] = {
      {"subsection count of two billion",
       "xref\n0 2000000000\n0000000000 65535 f \n" + Pad10(d.offsets[1]) + " 00000 n \ntrailer\n<< /Size 2 >>\n",
       20},
      {"stream Size of two billion, no Index",
       XRefStream(4, "/Size 2000000000 /W [1 2 1]", Be(1, 1) + Be(d.offsets[1], 2) + Be(0, 1)), 4},
      {"Index count of two billion with zero-width fields",
       XRefStream(4, "/Size 3 /W [0 0 0] /Index [0 2000000000]", ""), 1000},
      {"Length far past the end",
       "4 0 obj\n<< /Type /XRef /Size 1 /W [1 2 1] /Length 99999999999999 >>\nstream\n\x01\x00\x09\x00\nendstream\nendobj\n",
       4},
      {"huge widths",
       XRefStream(4, "/Size 2 /W [1 99999999999 -5]", Be(1, 1) + Be(1, 1)), 5},
  };
  for (const auto& c : cases) {
    const std::string pdf = d.text + c.section + Ending(xref);
    const ChainLog run = Read(pdf);
    // No more entries than the file has bytes, whatever the section claims.
    EXPECT_LE(run.events.size(), c.maxEvents) << c.what;
    EXPECT_LE(run.events.size(), pdf.size() + 2) << c.what;
  }
}

TEST(PDFXRefReader, LongPrevChainsAndBaseOffset) {
  // A chain of many small updates reads through; one deeper than the reader follows
  // ends as a failure instead of exhausting the stack.
  auto chain = [](int sections) {
    std::string pdf = "%PDF-1.4\n";
    int64_t prev = -1;
    for (int i = 0; i < sections; ++i) {
      const int64_t at = static_cast<int64_t>(pdf.size());
      pdf += "xref\n" + N(i) + " 1\n0000000009 00000 n \ntrailer\n<< /Size 1" +
             (prev >= 0 ? " /Prev " + N(prev) : std::string()) + " >>\n";
      prev = at;
    }
    return pdf + Ending(prev);
  };
  const ChainLog shortRun = Read(chain(300));
  EXPECT_TRUE(shortRun.ok);
  EXPECT_EQ(shortRun.events.size(), 900u);
  EXPECT_FALSE(Read(chain(TPDFXRefReader::kMaxChainDepth + 5)).ok);

  // Leading junk: with the base offset set, offsets from the file read as written.
  Doc d = ThreeObjects();
  const int64_t xref = d.Size();
  d.text += ClassicTable(d, " \n") + "trailer\n<< /Size 4 >>\n" + Ending(xref);
  const ChainLog plain = Read(d.text);
  const ChainLog shifted = Read("JUNK!" + d.text, 5);
  EXPECT_TRUE(shifted.ok);
  EXPECT_EQ(shifted.events, plain.events);
}

TEST(PDFXRefReader, ValidateXRefStreamHeader) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"<< /Type /XRef >> stream", true},
      {"<< /Type /XRef >>", false},
      {"stream", false},
      {"<< /Index [0 3] >> stream", true},
      {"<< /Index [0 3 stream", false},
      {"/Index [0 3] << stream", false},
      {"/Index [0 3] stream", true},
      {"<< /Index ] [ stream", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPDFXRefReader::ValidateXRefStreamHeader(c.text), c.ok) << c.text;
}

}  // namespace
