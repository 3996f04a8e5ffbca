// SPDX-License-Identifier: Apache-2.0
#include "core/DamagedFileScan.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/Stream.h"

namespace {

using Header = std::tuple<int32_t, int32_t, int64_t>;

// Headers collects each header's object number, generation and offset, in the order the scanner
// stores them.
std::vector<Header> Headers(const TDamagedFileScan& a) {
  std::vector<Header> out;
  for (int32_t i = 0; i < a.HeaderCount; ++i)
    out.emplace_back(a.GetObjectNumber(i), a.GetGeneration(i), a.GetOffset(i));
  return out;
}

// Scan runs the scanner over the bytes held in a memory stream and returns it with its results.
TDamagedFileScan Scan(const std::string& bytes) {
  TMemoryStream stream(bytes);
  TDamagedFileScan a;
  a.Scan(stream);
  return a;
}

TEST(DamagedFileScan, FindsHeadersInFileOrder) {
  const std::string pdf =
      "%PDF-1.4\n"                                    // 9 bytes: object 1 starts at 9
      "1 0 obj\n<< /Type /Catalog >>\nendobj\n"       // 9
      "2  0\r\nobj\n(x)\nendobj\n"                    // 45: blanks, CR LF between the parts
      "3\t12\tobj 5 endobj"                           // 66: tabs
      "4 0 obj 6 endobj\n"                            // glued to "endobj": not a header
      "1 0 obj (again) endobj\n"
      "99999999999 0 obj null endobj\n";              // number too long
  const auto a = Scan(pdf);
  // Offsets point at the object number. A repeated number is listed again. An overlong number is
  // kept as -1, and "4 0 obj" is skipped because no blank comes before it.
  EXPECT_EQ(Headers(a), (std::vector<Header>{{1, 0, 9},
                                             {2, 0, 45},
                                             {3, 12, 66},
                                             {1, 0, int64_t(pdf.find("1 0 obj (again)"))},
                                             {-1, 0, int64_t(pdf.find("99999"))}}));
  // An index outside 0 to HeaderCount-1 gives 0 at either end.
  EXPECT_EQ(a.GetObjectNumber(-1), 0);
  EXPECT_EQ(a.GetOffset(a.HeaderCount), 0);
  // Without a trailer keyword the trailer text stays empty.
  EXPECT_EQ(a.TrailerText, "");
}

TEST(DamagedFileScan, HeadersAcrossChunkBordersAndInsideStreamData) {
  // A header straddling the 2048-byte read boundary, and one inside stream data
  // between blanks, which the scan takes like any other.
  std::string pdf = "%PDF-1.7\n" + std::string(2030, ' ') + "\n7 0 obj\n";
  // The header is 9 bytes, followed by 2030 blanks and one newline: 9 + 2030 + 1 = 2040, across
  // the 2048 boundary.
  const int64_t seven = 2040;
  ASSERT_EQ(pdf.find("7 0 obj"), static_cast<size_t>(seven));
  pdf += "<< /Length 20 >>\nstream\n\x01\x02 8 0 obj \x03\nendstream\nendobj\n";
  const auto a = Scan(pdf);
  ASSERT_EQ(a.HeaderCount, 2);
  EXPECT_EQ(Headers(a)[0], Header(7, 0, seven));
  // The header inside stream data is counted like any other header.
  EXPECT_EQ(a.GetObjectNumber(1), 8);
}

// Trailer text starts at "<<" after the last trailer keyword and ends at the first ">>", whatever
// the nesting; with no close within 2048 bytes it stays empty.
TEST(DamagedFileScan, LastTrailerUpToFirstClose) {
  struct Case {
    const char* what;
    std::string tail;
    std::string expected;
  } cases[] = {
      {"two trailers: the later one",
       "trailer\n<< /Size 3 >>\nstartxref\n0\n%%EOF\ntrailer << /Size 9 /Prev 5 >>\n%%EOF",
       "<< /Size 9 /Prev 5 >>"},
      {"dictionary glued to the keyword", "trailer<</Size 4>>", "<</Size 4>>"},
      {"nested dictionary cut at the inner close",
       "trailer\n<< /Size 2 /Info << /A 1 >> /Root 1 0 R >>", "<< /Size 2 /Info << /A 1 >>"},
      {"no dictionary after the keyword", "trailer\n", ""},
      {"no close within 2048 bytes", "trailer\n<< /Size 2 " + std::string(3000, ' ') + ">>", ""},
  };
  // Each tail follows a header and one complete object.
  for (const auto& c : cases)
    EXPECT_EQ(Scan("%PDF-1.4\n1 0 obj 1 endobj\n" + c.tail).TrailerText, c.expected) << c.what;
}

TEST(DamagedFileScan, EmptyAndTinyInputs) {
  for (const std::string& s : {std::string(), std::string("o"), std::string("obj"),
                               std::string("1 0 obj"), std::string(" 1 0 obj")}) {
    const auto a = Scan(s);
    // A header needs a blank in front of its number.
    EXPECT_EQ(a.HeaderCount, s == " 1 0 obj" ? 1 : 0) << s;
  }
}

}  // namespace
