// SPDX-License-Identifier: Apache-2.0
// The API's crop-area calls: an area of a page as SVG, PDF, pixels or text,
// and the text recognised in what it draws.
#include <algorithm>
#include <cmath>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/Objects.h"
#include "core/PageTree.h"
#include "core/PngCodec.h"
#include "core/TextConversion.h"
#include "output/InvisibleTextLayer.h"
#include "output/PageCrop.h"
#include "output/TrimToInk.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/Renderer.h"
#include "text/PageWords.h"
#include "text/TextRecognition.h"

namespace {

// Leading and trailing blanks and control characters go, as the viewer
// trims a crop area's text; a table's text loses only the line ends around
// it, its tabs standing for empty cells.
std::u16string TrimmedText(const std::u16string& text, bool table = false) {
  const auto blank = [table](char16_t c) { return table ? c == u'\r' || c == u'\n' : c <= u' '; };
  size_t start = 0, end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The words of the page whose middle lies in the area (llx, lly, urx, ury
// of the page's own space), a line's words parted by spaces and lines by
// CR LF. Empty when there are none.
std::u16string WordsInArea(const TPageCropSource& source, const double box[4]) {
  TPDFPageLines lines;
  if (!ReadPageLines(*source.Tree, source.Page, source.PageBoxCode, lines)) return {};
  // The area as drawn: its corners taken as the words' boxes are.
  const TPDFBox drawn = TransformBox(lines.Frame.ToDrawn, {box[0], box[1], box[2], box[3]});
  if (!IsFiniteBox(drawn)) return {};
  const double left = drawn.X0, bottom = drawn.Y0, right = drawn.X1, top = drawn.Y1;
  std::u16string text;
  int32_t line = -1;
  for (const TPDFPageWord& word : CutWords(lines.Lines)) {
    const double x = (word.Box.Left + word.Box.Right) / 2, y = (word.Box.Bottom + word.Box.Top) / 2;
    if (x < left || x > right || y < bottom || y > top) continue;
    if (line >= 0) text += word.Line == line ? u" " : u"\r\n";
    text += word.Text;
    line = word.Line;
  }
  return text;
}

TPageArea PointsOf(const TKestrelCropArea& area) { return {area.Left, area.Top, area.Width, area.Height}; }

// Page n of the tree as the crop calls draw it: the document's optional
// content, the API's page box and the view's turn.
TPageCropSource CropSource(const TKestrel& api, TPDFPageTree& tree, int32_t n, int32_t viewRotation) {
  return {&tree, n, api.SelectedDocument->GetViewOCGStates(), api.PageBoxCode, viewRotation};
}

// The crop area as a rectangle of the page's own space: llx, lly, urx, ury
// into box, and the page it lies on (a number out of range taken to the
// nearest page) into source. False without pages or when the area misses
// the page.
bool CropAreaInPageSpace(TKestrel& api, const TKestrelCropArea& area, TPageCropSource& source, double box[4]) {
  TPDFPageTree& tree = *api.SelectedDocument->PageTree;
  const int32_t count = tree.GetPageCount();
  if (count < 1) return false;
  source = CropSource(api, tree, std::clamp(area.Page, 1, count), area.ViewRotation);
  TPageArea points = PointsOf(area);
  return ClipAreaToPage(source, points) && AreaInPageSpace(source, points, box[0], box[1], box[2], box[3]);
}

// The most pixels a page is drawn with for text recognition: an A2 sheet at
// 300 dpi.
constexpr double kMaxRecognitionPixels = 36e6;

// The area's own text: the page's text of it, or else the words whose
// middle it holds. Recognition never stands in for text the page has. The
// page's text of an area is the runs that start in it: an area that cuts off
// the start of a line has text there still, its words.
std::u16string AreaOwnText(TKestrel& api, const TKestrelCropArea& area) {
  std::u16string text = api.ExtractPageAreaText(area);
  if (!text.empty()) return text;
  TPageCropSource source;
  double box[4] = {0, 0, 0, 0};
  if (CropAreaInPageSpace(api, area, source, box)) {
    try {
      text = TrimmedText(WordsInArea(source, box));
    } catch (const std::exception&) {
      text.clear();
    }
  }
  return text;
}

}  // namespace

int32_t TKestrel::GetDrawnPageSize(int32_t page, int32_t viewRotation, double& width, double& height) {
  width = height = 0;
  TPDFPageTree* tree = SelectedDocument->PageTree.get();
  if (!tree || page < 1 || page > tree->GetPageCount()) return 0;
  const TPageCropSource source = CropSource(*this, *tree, page, viewRotation);
  try {
    return DrawnPageSize(source, width, height) ? 1 : 0;
  } catch (const std::exception&) {
    width = height = 0;
    return 0;
  }
}

int32_t TKestrel::LimitTextToArea(const TKestrelCropArea& area) {
  TPDFDocument& doc = *SelectedDocument;
  doc.TextAreaOn = area.Width != 0 && area.Height != 0;
  if (!doc.TextAreaOn) return 2;
  // Kept as the other form keeps it: on the page as drawn without a view's
  // turn, in its units from the bottom-left corner, y upward.
  TPDFPageTree& tree = *doc.PageTree;
  TPageArea unturned = PointsOf(area);
  if (area.ViewRotation % 360 != 0) {
    const TPageCropSource source = CropSource(*this, tree, tree.SelectedPageNumber, area.ViewRotation);
    if (!TurnArea(source, PointsOf(area), 0, unturned)) unturned = PointsOf(area);
  }
  const TDrawnPage drawn = DrawnPageOf(tree.SelectedPage, PageBoxCode);
  doc.TextAreaLeft = unturned.Left / drawn.UserUnit;
  doc.TextAreaTop = drawn.Height - unturned.Top / drawn.UserUnit;
  doc.TextAreaWidth = unturned.Width / drawn.UserUnit;
  doc.TextAreaHeight = unturned.Height / drawn.UserUnit;
  return 1;
}

TKestrelCropArea TKestrel::CropAreaFromUnits(int32_t page, double left, double top, double width, double height,
                                             int32_t viewRotation) const {
  // The unit measures the page as drawn, and a /UserUnit page is drawn at
  // its printed size: the area is not in the page's own units, and not in
  // the selected page's (the area may lie on another page).
  const TCallerUnits units{SelectedDocument->UnitFactor, kCornerTopLeft};
  return {page, units.Points(left), units.Points(top), units.Points(width), units.Points(height), viewRotation};
}

TKestrelCropArea TKestrel::TurnCropArea(const TKestrelCropArea& area, int32_t viewRotation) {
  TKestrelCropArea turned = area;
  TPDFPageTree* tree = SelectedDocument->PageTree.get();
  if (!tree || tree->GetPageCount() < 1 || area.ViewRotation == viewRotation) return turned;
  const TPageCropSource source =
      CropSource(*this, *tree, std::clamp(area.Page, 1, tree->GetPageCount()), area.ViewRotation);
  TPageArea points;
  if (!TurnArea(source, PointsOf(area), viewRotation, points)) return turned;
  turned = {area.Page, points.Left, points.Top, points.Width, points.Height, viewRotation};
  return turned;
}

int32_t TKestrel::RenderPageAreaToStream(int32_t page, int32_t format, double resolution, double left, double top,
                                         double width, double height, int32_t viewRotation, TStream& stream) {
  return RenderPageAreaToStream(CropAreaFromUnits(page, left, top, width, height, viewRotation), format, resolution,
                                stream);
}

int32_t TKestrel::RenderPageAreaToStream(const TKestrelCropArea& area, int32_t format, double resolution,
                                         TStream& stream) {
  if (format == kAreaPNG) {
    std::unique_ptr<TBitmap> bitmap;
    if (!RenderPageAreaToBitmap(area, resolution, bitmap) || !bitmap) return 0;
    TPNGWriter png(*bitmap);
    png.SetDPI(int32_t(std::lround(resolution * RenderScale)));
    return png.SaveToStream(stream) ? 1 : 0;
  }
  if (format != kAreaSVG && format != kAreaPDF) return 0;
  const TPageArea points = PointsOf(area);
  return RunOnPage(area.Page, [&](TPDFPageTree& tree, int32_t n) {
    const TPageCropSource source = CropSource(*this, tree, n, area.ViewRotation);
    std::string bytes;
    const int32_t vectorFormat = format == kAreaSVG ? kVectorCropSVG : kVectorCropPDF;
    if (!RenderPageAreaToVector(source, points, vectorFormat, OutputOptions, bytes, RenderErrorText, nullptr,
                                resolution * RenderScale))
      return 0;
    return stream.WriteString(bytes) ? 1 : 0;
  });
}

int32_t TKestrel::TrimPageAreaToInk(int32_t page, double resolution, double padding, double& left, double& top,
                                    double& width, double& height, int32_t viewRotation) {
  const double perPoint = SelectedDocument->UnitFactor;
  TKestrelCropArea area = CropAreaFromUnits(page, left, top, width, height, viewRotation);
  const int32_t result = TrimPageAreaToInk(area, resolution, padding / perPoint);
  if (result == kTrimmed) {
    left = area.Left * perPoint, top = area.Top * perPoint;
    width = area.Width * perPoint, height = area.Height * perPoint;
  }
  return result;
}

int32_t TKestrel::TrimPageAreaToInk(TKestrelCropArea& area, double resolution, double padding) {
  TPageArea points = PointsOf(area);
  TTrimResult result = TTrimResult::kFailed;
  RunOnPage(area.Page, [&](TPDFPageTree& tree, int32_t n) {
    const TPageCropSource source = CropSource(*this, tree, n, area.ViewRotation);
    result = TrimAreaToInk(source, points, padding, resolution * RenderScale, OutputOptions, RenderErrorText);
    return result == TTrimResult::kFailed ? 0 : 1;
  });
  if (result == TTrimResult::kTrimmed)
    area.Left = points.Left, area.Top = points.Top, area.Width = points.Width, area.Height = points.Height;
  return int32_t(result);
}

int32_t TKestrel::RenderPageAreaToBitmap(int32_t page, double resolution, double left, double top, double width,
                                         double height, int32_t viewRotation, std::unique_ptr<TBitmap>& bitmap) {
  return RenderPageAreaToBitmap(CropAreaFromUnits(page, left, top, width, height, viewRotation), resolution, bitmap);
}

int32_t TKestrel::RenderPageAreaToBitmap(const TKestrelCropArea& area, double resolution,
                                         std::unique_ptr<TBitmap>& bitmap) {
  const TPageArea points = PointsOf(area);
  return RunOnPage(area.Page, [&](TPDFPageTree& tree, int32_t n) {
    const TPageCropSource source = CropSource(*this, tree, n, area.ViewRotation);
    return ::RenderPageAreaToBitmap(source, points, resolution * RenderScale, OutputOptions, bitmap,
                                    RenderErrorText);
  });
}

int32_t TKestrel::AreaMeetsPage(int32_t page, double left, double top, double width, double height,
                                int32_t viewRotation) {
  return AreaMeetsPage(CropAreaFromUnits(page, left, top, width, height, viewRotation));
}

int32_t TKestrel::AreaMeetsPage(const TKestrelCropArea& area) {
  TPDFPageTree* tree = SelectedDocument->PageTree.get();
  if (!tree || area.Page < 1 || area.Page > tree->GetPageCount()) return 0;
  TPageCropSource source;
  double box[4] = {0, 0, 0, 0};
  return CropAreaInPageSpace(*this, area, source, box) ? 1 : 0;
}

std::u16string TKestrel::ExtractPageAreaText(int32_t page, double left, double top, double width, double height,
                                             int32_t viewRotation) {
  return ExtractPageAreaText(CropAreaFromUnits(page, left, top, width, height, viewRotation));
}

std::u16string TKestrel::ExtractPageAreaText(const TKestrelCropArea& area) {
  TPageCropSource source;
  double box[4] = {0, 0, 0, 0};
  if (!CropAreaInPageSpace(*this, area, source, box)) return {};
  // The area in the page's own space goes to the text calls as it is; the
  // caller's page and text area stay as they were.
  const int32_t selected = source.Tree->SelectedPageNumber;
  LastError = 0;
  ActivatePage(source.Page);
  const std::u16string text = SelectedPageText(8, box);
  ActivatePage(selected);
  return TrimmedText(text, TextForm == kTextTable);
}

std::u16string TKestrel::RecognisePageAreaText(int32_t page, double left, double top, double width, double height,
                                               int32_t viewRotation, const std::atomic<bool>* cancel,
                                               const std::function<void(int32_t)>& progress) {
  return RecogniseArea(CropAreaFromUnits(page, left, top, width, height, viewRotation), cancel, progress, nullptr);
}

std::u16string TKestrel::RecognisePageAreaText(const TKestrelCropArea& area, const std::atomic<bool>* cancel,
                                               const std::function<void(int32_t)>& progress) {
  return RecogniseArea(area, cancel, progress, nullptr);
}

std::u16string TKestrel::RecogniseArea(const TKestrelCropArea& wanted, const std::atomic<bool>* cancel,
                                       const std::function<void(int32_t)>& progress,
                                       std::vector<TInvisibleWord>* words) {
  LastError = 0;
  RecognitionNotice.clear();
  if (words) words->clear();
  std::unique_ptr<TBitmap> picture;
  double resolution = RecognitionResolution > 0 ? RecognitionResolution : 300;
  // The whole page is drawn before the area is cut from it: a poster or a
  // drawing sheet at 300 dpi would take gigabytes, or more than a picture may
  // hold. Such a page is read at the resolution that keeps it within
  // kMaxRecognitionPixels; its text is large enough for that.
  TPageArea area = PointsOf(wanted);
  if (TPDFPageTree* tree = SelectedDocument->PageTree.get(); tree && tree->GetPageCount() > 0) {
    const TPageCropSource source =
        CropSource(*this, *tree, std::clamp(wanted.Page, 1, tree->GetPageCount()), wanted.ViewRotation);
    TPageArea whole{0, 0, 1e9, 1e9};
    if (ClipAreaToPage(source, whole)) {
      const double pixels = whole.Width * whole.Height * (resolution / 72) * (resolution / 72);
      if (pixels > kMaxRecognitionPixels) resolution *= std::sqrt(kMaxRecognitionPixels / pixels);
    }
    if (!ClipAreaToPage(source, area)) area = {};
  }
  if (!RenderPageAreaToBitmap(wanted, resolution / RenderScale, picture) || !picture) return {};
  if (cancel && cancel->load()) {
    LastError = 502;
    return {};
  }
  if (progress) progress(5);
  std::string language;
  if (TPDFDictionary* root = SelectedDocument->GetRootDictionary())
    if (const TPDFString* lang = PDFObjectAs<TPDFString>(root->GetValue("Lang", true)))
      language = WideToUTF8(lang->GetText());
  std::vector<std::string> missing;
  const std::string languages = RecognitionLanguagesFor(RecognitionLanguages, language, &missing);
  for (const std::string& name : missing)
    RecognitionNotice += (RecognitionNotice.empty() ? "not installed: " : ", ") + name;
  std::u16string text;
  std::vector<TRecognisedWord> read;
  // The reading's per cents follow the drawing's five.
  std::function<void(int32_t)> readingProgress;
  if (progress) readingProgress = [&progress](int32_t percent) { progress(5 + percent * 95 / 100); };
  switch (RecognisePictureText(*picture, resolution, languages, cancel, readingProgress, text,
                               words ? &read : nullptr)) {
    case TRecognitionResult::kUnavailable: LastError = 501; return {};
    case TRecognitionResult::kCancelled: LastError = 502; return {};
    case TRecognitionResult::kRecognised: break;
  }
  if (words && picture->Width() > 0 && picture->Height() > 0) {
    // The picture's pixels span the area.
    const double kx = area.Width / picture->Width(), ky = area.Height / picture->Height();
    for (TRecognisedWord& word : read)
      words->push_back({std::move(word.Text), word.Left * kx, word.Top * ky, word.Right * kx, word.Bottom * ky,
                        word.Turns});
  }
  return TrimmedText(text);
}

int32_t TKestrel::RenderPageAreaToSearchablePDF(int32_t page, double left, double top, double width, double height,
                                                int32_t viewRotation, TStream& stream, bool& recognised,
                                                const std::atomic<bool>* cancel,
                                                const std::function<void(int32_t)>& progress) {
  return RenderPageAreaToSearchablePDF(CropAreaFromUnits(page, left, top, width, height, viewRotation), stream,
                                       recognised, cancel, progress);
}

int32_t TKestrel::RenderPageAreaToSearchablePDF(const TKestrelCropArea& area, TStream& stream, bool& recognised,
                                                const std::atomic<bool>* cancel,
                                                const std::function<void(int32_t)>& progress) {
  recognised = false;
  LastError = 0;
  std::vector<TInvisibleWord> words;
  // An area with text of its own keeps it in the crop: nothing to read.
  if (AreaOwnText(*this, area).empty()) {
    RecogniseArea(area, cancel, progress, &words);
    if (LastError != 0) return 0;
    recognised = !words.empty();
  }
  const TPageArea points = PointsOf(area);
  return RunOnPage(area.Page, [&](TPDFPageTree& tree, int32_t n) {
    const TPageCropSource source = CropSource(*this, tree, n, area.ViewRotation);
    std::string bytes;
    if (!RenderPageAreaToVector(source, points, kVectorCropPDF, OutputOptions, bytes, RenderErrorText, &words))
      return 0;
    return stream.WriteString(bytes) ? 1 : 0;
  });
}

std::u16string TKestrel::ExtractPageAreaOwnText(int32_t page, double left, double top, double width,
                                                double height, int32_t viewRotation) {
  return AreaOwnText(*this, CropAreaFromUnits(page, left, top, width, height, viewRotation));
}

std::u16string TKestrel::ExtractPageAreaOwnText(const TKestrelCropArea& area) { return AreaOwnText(*this, area); }

std::vector<std::string> TKestrel::InstalledRecognitionLanguages() { return ::InstalledRecognitionLanguages(); }

std::u16string TKestrel::ExtractOrRecognisePageAreaText(int32_t page, double left, double top, double width,
                                                        double height, int32_t viewRotation, bool& recognised,
                                                        const std::atomic<bool>* cancel,
                                                        const std::function<void(int32_t)>& progress) {
  return ExtractOrRecognisePageAreaText(CropAreaFromUnits(page, left, top, width, height, viewRotation), recognised,
                                        cancel, progress);
}

std::u16string TKestrel::ExtractOrRecognisePageAreaText(const TKestrelCropArea& area, bool& recognised,
                                                        const std::atomic<bool>* cancel,
                                                        const std::function<void(int32_t)>& progress) {
  recognised = false;
  std::u16string text = AreaOwnText(*this, area);
  if (!text.empty()) return text;
  text = RecognisePageAreaText(area, cancel, progress);
  recognised = !text.empty();
  return text;
}
