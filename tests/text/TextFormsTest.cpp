// SPDX-License-Identifier: Apache-2.0
// The joined and table forms of a page's text: pages made by LibreOffice (a
// two-column page whose lines end in hyphens, a spreadsheet with and without
// cell borders), a small written table of rules, and the hyphen rule's cases.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"
#include "text/TextForms.h"

namespace {

std::string FixtureBytes(const std::string& name) {
  std::ifstream in(std::string(VELOMIRA_FIXTURES) + "/text_forms/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const TTextTable kSpreadsheetCells = {
    {u"City", u"Country", u"Population", u"Area km2"},
    {u"New York", u"United States", u"8336817", u"783.8"},
    {u"São Paulo", u"Brazil", u"12325232", u"1521"},
    {u"Zürich", u"Switzerland", u"", u"87.88"},
    {u"Cape Town", u"South Africa", u"4005016", u"2446"},
};

}  // namespace

// The paragraphs run on from the first column into the second; a word
// broken by hyphenation is whole, a compound the page also writes whole and
// one whose second part is capitalised keep their hyphens.
TEST(TextForms, TwoColumnPageGivesJoinedParagraphsWithTheWordsWhole) {
  TMemoryStream stream(FixtureBytes("two_columns.pdf"));
  TOrvantaPDFLibrary1111 api;
  ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
  ASSERT_EQ(api.ActivatePage(1), 1);
  const std::u16string layout = api.ExtractActivePageText(8);
  api.TextForm = TKestrel::kTextJoined;
  const std::u16string joined =
      u"The committee met in the old library to discuss the well-known problems of the regional railway network, "
      u"which had grown slowly over many decades without any real coordination between the towns it served.\r\n\r\n"
      u"Members all agreed that a well-known engineer should review the new Franco-German proposal before the next "
      u"meeting, and that the review should cover the tracks, the stations and the accommodation of travellers "
      u"with heavy luggage.\r\n\r\n"
      u"A second report looked at the timetables. Trains that leave every twenty minutes are easy to remember, but "
      u"the connections at the junction make passengers wait far too long in winter.\r\n\r\n"
      u"The chair then thanked the Anglo-Dutch delegation and closed the meeting at nine.\r\n";
  EXPECT_EQ(api.ExtractActivePageText(8), joined);
  // The second column alone (points from the top-left corner), as a crop
  // takes it.
  EXPECT_EQ(api.ExtractPageAreaText(1, 230, 0, 223, 255, 0),
            u"the stations and the accommodation of travellers with heavy luggage.\r\n\r\n"
            u"A second report looked at the timetables. Trains that leave every twenty minutes are easy to "
            u"remember, but the connections at the junction make passengers wait far too long in winter.\r\n\r\n"
            u"The chair then thanked the Anglo-Dutch delegation and closed the meeting at nine.");
  // The layout form is the text as it was.
  api.TextForm = TKestrel::kTextLayout;
  EXPECT_EQ(api.ExtractActivePageText(8), layout);
  EXPECT_NE(layout.find(u"accom-\r\n"), std::u16string::npos);
}

// A spreadsheet printed by LibreOffice gives its cells back, parted by the
// borders drawn around them or, without borders, by the gaps between the
// columns (numbers set flush right beside a column set flush left too).
TEST(TextForms, SpreadsheetAreaGivesItsCells) {
  for (const char* name : {"table_ruled.pdf", "table_plain.pdf"}) {
    TMemoryStream stream(FixtureBytes(name));
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1) << name;
    ASSERT_EQ(api.ActivatePage(1), 1) << name;
    api.ChooseOriginCorner(1);
    // The table without the page's header and footer.
    ASSERT_EQ(api.LimitTextToArea(40, 70, 300, 90), 1) << name;
    EXPECT_EQ(api.ExtractActivePageTable(), kSpreadsheetCells) << name;
    api.TextForm = TKestrel::kTextTable;
    EXPECT_EQ(api.ExtractActivePageText(8), TableText(kSpreadsheetCells)) << name;
    // The crop of the area holds the same, the empty cell still there.
    EXPECT_EQ(api.ExtractPageAreaText(1, 40, 70, 300, 90, 0) + u"\r\n", TableText(kSpreadsheetCells)) << name;
  }
}

// Tables as LibreOffice prints them, each page a table and nothing else:
// columns as close as a space where one side is set flush against the gap,
// cells whose text wraps over several lines, headings over several lines
// and amounts whose currency sign is set apart from the number.
TEST(TextForms, PrintedTablesGiveTheirCells) {
  struct Case {
    const char* name;
    TTextTable cells;
  };
  const Case cases[] = {
      // Numbers flush right a space from text flush left.
      {"calc_prices.pdf",
       {{u"Item", u"Price", u"Origin", u"Stock"},
        {u"Coffee", u"12.5", u"Brazil", u"140"},
        {u"Tea", u"8.25", u"India", u"75"},
        {u"Cocoa", u"15", u"Ghana", u"32"},
        {u"Sugar", u"2.1", u"Cuba", u"980"}}},
      // Ruled both ways; the first column's cells wrap over two and three
      // lines.
      {"writer_wrapped.pdf",
       {{u"Component", u"Supplier", u"Lead time"},
        {u"Stainless steel hinge with spring return", u"Nordic Metals", u"6 weeks"},
        {u"Tempered glass panel", u"Clearview", u"3 weeks"},
        {u"Oak frame, oiled, with brass corner fittings and screws", u"Wood & Co", u"9 weeks"}}},
      // No rules; the middle column set left, centred and right.
      {"writer_plain.pdf",
       {{u"Station", u"Line", u"Platforms"},
        {u"North Gate", u"Red", u"4"},
        {u"Harbour", u"Blue", u"12"},
        {u"Old Market", u"Green", u"7"},
        {u"University", u"Yellow", u"2"}}},
      // Headings wrapped over up to four lines and set on one baseline; the
      // yen sign flush left in two columns and beside the number in two.
      {"calc_statement.pdf",
       {{u"", u"Share capital", u"Changes in fair value through other comprehensive income",
         u"Changes in fair value through profit or loss", u"Total equity"},
        {u"Balance at 1 April", u"¥ 175,820", u"¥ 12,400", u"¥ 3,150", u"¥ 191,370"},
        {u"Profit for the year", u"¥ 0", u"-¥ 2,315", u"¥ 880", u"-¥ 1,435"},
        {u"Dividends paid", u"-¥ 9,500", u"¥ 0", u"¥ 0", u"-¥ 9,500"},
        {u"Balance at 31 March", u"¥ 166,320", u"¥ 10,085", u"¥ 4,030", u"¥ 180,435"}}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(FixtureBytes(c.name));
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1) << c.name;
    ASSERT_EQ(api.ActivatePage(1), 1) << c.name;
    EXPECT_EQ(api.ExtractActivePageTable(), c.cells) << c.name;
  }
}

TEST(TextForms, CellNumbers) {
  struct Case {
    std::u16string cell;
    bool number;
    double value;
    int32_t decimals;
    bool grouped, percent;
  };
  const Case cases[] = {
      {u"¥ 175,820", true, 175820, 0, true, false},
      {u"-¥ 2,315", true, -2315, 0, true, false},
      {u"¥-2,315", true, -2315, 0, true, false},
      {u"(1,234.50)", true, -1234.5, 2, true, false},
      {u"1.234.567,89 €", true, 1234567.89, 2, true, false},
      {u"12.5%", true, 0.125, 1, false, true},
      {u"−3.25", true, -3.25, 2, false, false},
      {u"12,5", true, 12.5, 1, false, false},
      {u"0.5", true, 0.5, 1, false, false},
      {u"2024", true, 2024, 0, false, false},
      {u"12 15", false, 0, 0, false, false},
      {u"1,23,456", false, 0, 0, false, false},
      {u"12.5.3", false, 0, 0, false, false},
      {u"12,", false, 0, 0, false, false},
      {u"Area km2", false, 0, 0, false, false},
      {u"--5", false, 0, 0, false, false},
      {u"(5", false, 0, 0, false, false},
      {u"¥", false, 0, 0, false, false},
      {u"", false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    TCellNumber number;
    const std::string name(c.cell.begin(), c.cell.end());
    ASSERT_EQ(ReadCellNumber(c.cell, number), c.number) << name;
    if (!c.number) continue;
    EXPECT_DOUBLE_EQ(number.Value, c.value) << name;
    EXPECT_EQ(number.Decimals, c.decimals) << name;
    EXPECT_EQ(number.Grouped, c.grouped) << name;
    EXPECT_EQ(number.Percent, c.percent) << name;
  }
}

// Rules the page draws as thin filled rectangles part the columns, and
// where rules part most rows, a cell's text that wraps onto a second line
// stays in its row. Without the rules a line of one column runs on from the
// cell above when that cell's line is full; after a short one it is a row of
// its own (a row whose other cells are empty).
TEST(TextForms, DrawnRulesPartCellsAndKeepWrappedText) {
  const std::string rules =
      "0 g 49.75 600 0.5 100 re 149.75 600 0.5 100 re 249.75 600 0.5 100 re f "
      "0.5 w 50 700 m 250 700 l 50 675 m 250 675 l S 50 600 m 250 600 l S ";
  const auto text = [](const char* first) {
    return std::string("BT /F1 10 Tf 55 684 Td (Name) Tj 100 0 Td (Note) Tj ET "
                       "BT /F1 10 Tf 55 660 Td (") +
           first + ") Tj 100 0 Td (x) Tj ET BT /F1 10 Tf 55 647 Td (wrapped cell) Tj ET";
  };
  struct Case {
    const char* name;
    std::string content;
    TTextTable cells;
  };
  const Case cases[] = {
      {"ruled", rules + text("first line of a"), {{u"Name", u"Note"}, {u"first line of a wrapped cell", u"x"}}},
      {"unruled", text("first line of a"), {{u"Name", u"Note"}, {u"first line of a wrapped cell", u"x"}}},
      {"unruled after a short line",
       text("short"),
       {{u"Name", u"Note"}, {u"short", u"x"}, {u"wrapped cell", u""}}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(AssembleTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> >> >>",
         TestStreamObject("", c.content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1) << c.name;
    ASSERT_EQ(api.ActivatePage(1), 1) << c.name;
    EXPECT_EQ(api.ExtractActivePageTable(), c.cells) << c.name;
  }
}

TEST(TextForms, HyphenAtALineEnd) {
  const std::unordered_set<std::u16string> page = {u"well-known", u"mcdonald", u"railway"};
  struct Case {
    const char* why;
    std::u16string head, tail, word;
  };
  const Case cases[] = {
      {"a soft hyphen goes", u"accom\u00AD", u"modation", u"accommodation"},
      {"the compound the page writes keeps it", u"well-", u"known", u"well-known"},
      {"whatever the case and punctuation", u"(Well-", u"known),", u"(Well-known),"},
      {"the whole word the page writes loses it", u"Mc-", u"Donald", u"McDonald"},
      {"a capital keeps it", u"Anglo-", u"Dutch", u"Anglo-Dutch"},
      {"a digit keeps it", u"1990-", u"1995", u"1990-1995"},
      {"otherwise it goes", u"time-", u"tables.", u"timetables."},
      {"the Unicode hyphen too", u"rail\u2010", u"way", u"railway"},
      {"a dash on its own is no break", u"-", u"word", u""},
      {"nor a hyphen before punctuation", u"word-", u"(next", u""},
      {"nor a line without a hyphen", u"word", u"next", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinHyphenatedWord(c.head, c.tail, page), c.word) << c.why;
}
