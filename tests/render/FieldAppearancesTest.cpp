// SPDX-License-Identifier: Apache-2.0
// Form fields drawn from their values when the form asks the viewer to make
// their appearances (/NeedAppearances) or a widget has none: pages written
// here are drawn through the API object and checked for ink where the value
// goes and none where it does not; crops draw them as the page does; a save
// after drawing writes the file as it was read; and two corpus files match a
// peer (skipped without the corpus).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

constexpr int kDpi = 144;

std::string Form(const std::string& bbox, const std::string& content) {
  return TestStreamObject("/Type /XObject /Subtype /Form /BBox [" + bbox + "]", content);
}

// A page of 200 x 150 points whose form fields are the objects `fields`
// lists (numbered from 5 up), and its annotations those `widgets` lists
// (without it, the fields are their own widgets); the form's default
// resources name Helvetica (object 4) as /Helv. acroForm adds entries to
// the form.
std::string FieldPage(const std::string& fields, const std::vector<std::string>& objects,
                      const std::string& acroForm = "", const std::string& widgets = "") {
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
          "] /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) " + acroForm + " >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Annots [" + (widgets.empty() ? fields : widgets) +
          "] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  all.insert(all.end(), objects.begin(), objects.end());
  return AssembleTestPDF(all);
}

// A text field's widget on the rectangle with the given entries.
std::string TextField(const std::string& rect, const std::string& entries) {
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /F 4 /Rect [" + rect + "] " + entries + " >>";
}

// A part of the page in points (y upward) and what must be seen there:
// something dark, nothing but white, or the band of a selected option.
enum class TSeen { Ink, Blank, Selected };
struct TRegion {
  double X1, Y1, X2, Y2;
  TSeen Seen;
};

bool Dark(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) < 128; }
bool White(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 215; }
bool SelectionBand(const uint8_t* p) {
  return std::abs(p[0] - 153) < 24 && std::abs(p[1] - 191) < 24 && std::abs(p[2] - 217) < 24;
}

// "" when the region shows what it must; else what it shows.
std::string CheckRegion(const TRGBImage& image, double height, const TRegion& r, double dpi) {
  const double s = dpi / 72;
  int dark = 0, notWhite = 0, band = 0, all = 0;
  for (int y = int((height - r.Y2) * s); y < int((height - r.Y1) * s); ++y)
    for (int x = int(r.X1 * s); x < int(r.X2 * s); ++x) {
      if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) continue;
      const uint8_t* p = image.At(x, y);
      ++all;
      dark += Dark(p);
      notWhite += !White(p);
      band += SelectionBand(p);
    }
  const bool good = r.Seen == TSeen::Ink ? dark > 0 : r.Seen == TSeen::Blank ? notWhite == 0 : band > all / 4;
  if (good) return "";
  return std::to_string(dark) + " dark, " + std::to_string(notWhite) + " not white, " + std::to_string(band) +
         " selected of " + std::to_string(all) + " pixels";
}

struct TFieldCase {
  const char* Name;
  std::string Pdf;
  std::vector<TRegion> Regions;
};

std::vector<TFieldCase> Cases() {
  using enum TSeen;
  std::vector<TFieldCase> c;
  // "Hello" at 14 points is about 32 points wide, placed by /Q in a box
  // 180 wide; the widgets have no appearance.
  c.push_back({"text on the left",
               FieldPage("5 0 R", {TextField("10 100 190 130", "/V (Hello) /DA (/Helv 14 Tf 0 g)")}),
               {{14, 105, 40, 125, Ink}, {60, 101, 189, 129, Blank}}});
  c.push_back({"text centred",
               FieldPage("5 0 R", {TextField("10 100 190 130", "/V (Hello) /DA (/Helv 14 Tf 0 g) /Q 1")}),
               {{88, 105, 112, 125, Ink}, {11, 101, 70, 129, Blank}, {130, 101, 189, 129, Blank}}});
  // The form asks for appearances: the value is drawn on the right and the
  // stale appearance (a block on the left) is not.
  c.push_back({"text on the right over a stale appearance",
               FieldPage("5 0 R",
                         {TextField("10 100 190 130", "/V (Hello) /DA (/Helv 14 Tf 0 g) /Q 2 /AP << /N 6 0 R >>"),
                          Form("0 0 180 30", "0 g 0 0 40 30 re f")},
                         "/NeedAppearances true"),
               {{160, 105, 186, 125, Ink}, {11, 101, 100, 129, Blank}}});
  // Size 0: as large as the box allows, so the letters reach well above
  // the middle of a box 60 high.
  c.push_back({"text of automatic size",
               FieldPage("5 0 R", {TextField("10 20 190 80", "/V (Hello) /DA (/Helv 0 Tf 0 g)")}),
               {{12, 60, 120, 66, Ink}, {11, 72, 189, 79, Blank}}});
  // Five digits in five cells of 36 points, each centred in its cell: the
  // cell borders stay clear, the last cell is used.
  c.push_back({"comb of five cells",
               FieldPage("5 0 R", {TextField("10 60 190 90", "/Ff 16777216 /MaxLen 5 /V (12345)")}),
               {{15, 65, 40, 85, Ink}, {159, 65, 184, 85, Ink}, {38, 61, 54, 89, Blank}, {110, 61, 126, 89, Blank}}});
  // Words wrapped into lines from the top of the box down; nothing in the
  // lower part, where one line in the middle would be.
  c.push_back({"multiline text wrapped at spaces",
               FieldPage("5 0 R", {TextField("10 10 190 140",
                                             "/Ff 4096 /DA (/Helv 12 Tf 0 g) /V (one two three four five six "
                                             "seven eight nine ten eleven twelve)")}),
               {{12, 128, 150, 137, Ink}, {12, 116, 100, 123, Ink}, {11, 12, 189, 85, Blank}}});
  // A check box without /AS: the value names the state, whose own
  // appearance draws it.
  c.push_back({"check box on by its value",
               FieldPage("5 0 R", {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (c) /F 4 /V /Yes "
                                   "/Rect [20 40 60 80] /AP << /N << /Yes 6 0 R /Off 7 0 R >> >> >>",
                                   Form("0 0 40 40", "0 g 5 5 30 30 re f"), Form("0 0 40 40", "")}),
               {{30, 50, 50, 70, Ink}}});
  // Check boxes without an on-appearance: the /MK /CA character in
  // ZapfDingbats for the one that is on, the border alone for the one off.
  c.push_back({"check boxes without appearances",
               FieldPage("5 0 R 6 0 R",
                         {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (c) /F 4 /AS /Yes /V /Yes "
                          "/Rect [20 40 60 80] /MK << /CA (8) >> /AP << /N << /Off 7 0 R >> >> >>",
                          "<< /Type /Annot /Subtype /Widget /FT /Btn /T (d) /F 4 /AS /Off "
                          "/Rect [100 40 140 80] /MK << /BC [0 0 1] >> /BS << /W 2 >> >>",
                          Form("0 0 40 40", "")}),
               {{35, 55, 45, 65, Ink}, {100, 40, 102, 80, Ink}, {106, 46, 134, 74, Blank}}});
  // A radio group whose value picks the second button (neither has /AS).
  c.push_back({"radio group by its value",
               FieldPage("5 0 R",
                         {"<< /FT /Btn /Ff 49152 /T (r) /V /B /Kids [6 0 R 7 0 R] >>",
                          "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /F 4 /Rect [20 40 60 80] "
                          "/AP << /N << /A 8 0 R /Off 9 0 R >> >> >>",
                          "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /F 4 /Rect [100 40 140 80] "
                          "/AP << /N << /B 8 0 R /Off 9 0 R >> >> >>",
                          Form("0 0 40 40", "0 g 10 10 20 20 re f"), Form("0 0 40 40", "")},
                         "", "6 0 R 7 0 R"),
               {{110, 50, 130, 70, Ink}, {21, 41, 59, 79, Blank}}});
  // A radio button without an appearance: a round background and a dot.
  c.push_back({"radio button without appearance",
               FieldPage("5 0 R", {"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 49152 /T (r) /F 4 /AS /On "
                                   "/Rect [20 40 60 80] /MK << /BG [1 1 0] >> >>"}),
               {{37, 57, 43, 63, Ink}, {20.5, 40.5, 23, 43, Blank}}});
  // A combo box shows the text its option pairs with the value.
  c.push_back({"combo box",
               FieldPage("5 0 R", {"<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (k) /F 4 "
                                   "/Rect [10 100 190 130] /DA (/Helv 14 Tf 0 g) "
                                   "/Opt [[(e1) (First)] [(e2) (Second choice)]] /V (e2) >>"}),
               {{70, 105, 100, 125, Ink}, {120, 101, 189, 129, Blank}}});
  // A list box: its options from the top, the selected one on a band.
  c.push_back({"list box",
               FieldPage("5 0 R", {"<< /Type /Annot /Subtype /Widget /FT /Ch /T (l) /F 4 /Rect [10 10 190 140] "
                                   "/DA (/Helv 12 Tf 0 g) /Opt [(Apple) (Banana) (Cherry)] /V (Banana) >>"}),
               {{12, 128, 50, 138, Ink}, {12, 114, 50, 124, Ink}, {150, 114, 188, 124, Selected},
                {150, 128, 188, 138, Blank}, {11, 12, 189, 90, Blank}}});
  return c;
}

TEST(FieldAppearances, FieldsAreDrawnFromTheirValues) {
  for (const TFieldCase& c : Cases()) {
    TRGBImage image;
    std::string error;
    ASSERT_TRUE(RenderPageThroughApi(c.Pdf, kDpi, image, error)) << c.Name;
    EXPECT_EQ(error, "") << c.Name;
    for (const TRegion& r : c.Regions)
      EXPECT_EQ(CheckRegion(image, 150, r, kDpi), "")
          << c.Name << ": region " << r.X1 << " " << r.Y1 << " " << r.X2 << " " << r.Y2;
  }
}

// A crop draws the fields as the page does: bitmap and PDF areas of the
// page's top half, which holds a right-aligned text field.
TEST(FieldAppearances, CropsDrawTheFields) {
  const std::string pdf = FieldPage("5 0 R", {TextField("10 100 190 130", "/V (Hello) /DA (/Helv 14 Tf 0 g) /Q 2")});
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  api.ChooseUnits(TKestrel::kUnitPoints);
  std::unique_ptr<TBitmap> bitmap;
  ASSERT_EQ(api.RenderPageAreaToBitmap(1, kDpi, 0, 0, 200, 75, 0, bitmap), 1);
  const TRGBImage area = RGBImageFromBitmap(*bitmap);
  // The area's top is the page's top: its height in points is 75.
  const double shift = 150 - 75;
  EXPECT_EQ(CheckRegion(area, 75, {160, 105 - shift, 186, 125 - shift, TSeen::Ink}, kDpi), "");
  EXPECT_EQ(CheckRegion(area, 75, {11, 101 - shift, 100, 129 - shift, TSeen::Blank}, kDpi), "");

  TMemoryStream vector;
  ASSERT_EQ(api.RenderPageAreaToStream(1, TKestrel::kAreaPDF, kDpi, 0, 0, 200, 75, 0, vector), 1);
  TRGBImage drawn;
  if (!RenderPDFBytesWithPdftoppm(vector.Bytes(), kDpi, drawn)) GTEST_SKIP() << "pdftoppm is not available";
  EXPECT_EQ(CheckRegion(drawn, 75, {160, 105 - shift, 186, 125 - shift, TSeen::Ink}, kDpi), "");
  EXPECT_EQ(CheckRegion(drawn, 75, {11, 101 - shift, 100, 129 - shift, TSeen::Blank}, kDpi), "");
}

// A saved file with the time of the save (the info dictionary's and the
// metadata's modification dates) written as zeros.
std::string WithoutSaveTime(const std::string& file) {
  static const std::regex kDates("D:[0-9]{14}|[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(file, kDates, "0");
}

// The appearances are made for drawing only: a save after the page was
// drawn writes what a save without drawing writes.
TEST(FieldAppearances, SaveWritesTheFieldsAsRead) {
  for (const TFieldCase& c : Cases()) {
    std::string saved[2];
    for (int drawn = 0; drawn < 2; ++drawn) {
      TOrvantaPDFLibrary1111 api;
      TMemoryStream in(c.Pdf);
      ASSERT_EQ(api.OpenDocumentStream(in, u""), 1) << c.Name;
      if (drawn) {
        TMemoryStream bmp;
        ASSERT_EQ(api.RenderPageToImageStream(1, 0, 72, bmp), 1) << c.Name;
      }
      TestTempFile out("");
      ASSERT_FALSE(out.path.empty());
      ASSERT_EQ(api.WriteDocumentFile(out.Wide()), 1) << c.Name;
      saved[drawn] = WithoutSaveTime(ReadWholeFile(out.path));
    }
    EXPECT_EQ(saved[1], saved[0]) << c.Name;
    EXPECT_EQ(saved[1].find("/Tx BMC"), std::string::npos) << c.Name;
  }
}

// The part of an image that an area of the page covers, in points from the
// drawn page's top-left corner.
TRGBImage Cut(const TRGBImage& image, double left, double top, double width, double height, double dpi) {
  const double s = dpi / 72;
  TRGBImage part;
  const int x0 = int(left * s), y0 = int(top * s);
  part.Width = std::max(0, std::min(int(width * s), image.Width - x0));
  part.Height = std::max(0, std::min(int(height * s), image.Height - y0));
  for (int y = 0; y < part.Height; ++y)
    for (int x = 0; x < part.Width; ++x) {
      const uint8_t* p = image.At(x0 + x, y0 + y);
      part.Pixels.insert(part.Pixels.end(), p, p + 3);
    }
  return part;
}

// Corpus files whose fields have values and no (or stale) appearances, on
// page 1 next to pdftoppm, or mutool draw where pdftoppm disagrees (it draws
// the stale appearance of the first): the area of the fields, in points
// from the top-left corner of the page as drawn.
TEST(FieldAppearances, CorpusFormsMatchAPeer) {
  struct TCorpusForm {
    const char* Name;
    double Left, Top, Width, Height;
  };
  // The first page is its one field; the second page's fields are small
  // on a large page.
  const TCorpusForm forms[] = {{"render/bug1844583.pdf", 0, 0, 177.6, 54},
                               {"structure/form-no-need-appearances-filled.pdf", 139.5, 134.2, 130.6, 19.1},
                               {"structure/form-no-need-appearances-filled.pdf", 142.9, 231, 145.6, 19.8}};
  const std::string root = CorpusRoot();
  for (const TCorpusForm& form : forms) {
    const std::string path = root + "/" + form.Name;
    const std::string pdf = ReadWholeFile(path);
    if (pdf.empty()) GTEST_SKIP() << "corpus not found at " << root;
    TRGBImage ours, theirs;
    std::string error;
    ASSERT_TRUE(RenderPageThroughApi(pdf, 150, ours, error)) << form.Name;
    // The page as drawn is its crop box, which pdftoppm draws when asked.
    TestTempFile drawn("");
    ASSERT_FALSE(drawn.path.empty());
    CommandOutput("pdftoppm -cropbox -r 150 -f 1 -l 1 -singlefile '" + path + "' '" + drawn.path + "' 2>/dev/null");
    const bool read = LoadPNM(drawn.path + ".ppm", theirs);
    std::remove((drawn.path + ".ppm").c_str());
    if (!read) GTEST_SKIP() << "pdftoppm is not available";
    auto area = [&](const TRGBImage& image) { return Cut(image, form.Left, form.Top, form.Width, form.Height, 150); };
    double agreement = ImageAgreement(area(ours), area(theirs));
    TRGBImage mutool;
    if (agreement < kMatchShare && RenderWithMutool(path, 150, mutool))
      agreement = std::max(agreement, ImageAgreement(area(ours), area(mutool)));
    EXPECT_GE(agreement, kMatchShare) << form.Name;
  }
}

}  // namespace
