// SPDX-License-Identifier: Apache-2.0
// The API object: documents and handles, opening files, the last error, and the
// page, unit and origin calls on the selected document.
#include "api/Kestrel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <string_view>

#include "core/DirectAccess.h"
#include "core/Document.h"
#include "core/TextConversion.h"
#include "core/Utilities.h"
#include "fonts/Font.h"
#include "fonts/PageContentWriter.h"
#include "output/PageOutput.h"
#include "output/PagePrint.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformText.h"
#include "platform/Stream.h"
#include "render/Renderer.h"
#include "text/DirectAccessText.h"
#include "text/PageText.h"
#include "text/PageWords.h"
#include "text/TextForms.h"
#include "text/TextFunnel.h"

namespace {

// What the blank document names as its producer and creator.
constexpr std::string_view kProductText = "Orvanta Kestrel PDF Library 11.11 (https://www.orvanta.example)";

// Puts a text entry into the document's information dictionary (made when
// missing), mirrored into its metadata.
void SetInfoEntry(TPDFDocument& doc, std::string_view key, std::string_view value) {
  // The value arrives as narrow text and is widened with AnsiToWide before it is stored, so the
  // constructor can pass plain string literals and the narrow date from GetPDFDateNow.
  doc.SetInfoText(key, AnsiToWide(std::string(value)));
}

// A PDF date made 23 characters long ("D:YYYYMMDDHHmmSS-00'00'") by the
// template's tail; empty when that cannot be done.
std::u16string NormaliseDate(std::u16string date) {
  // A date without the "D:" prefix gets it first, so an empty or missing entry becomes "D:" (2
  // characters) and then falls through to the empty result.
  if (date.compare(0, 2, u"D:") != 0) date.insert(0, u"D:");
  static const std::u16string kTemplate = u"0101000000-00'00'";
  const size_t length = date.size();
  // The template's tail supplies whatever the date lacks after its first `length` characters. A
  // 6-character "D:YYYY" gets all 17 template characters, making 23. A 16-character date ending in
  // seconds gets substr(10), "-00'00'", making 23. A date of 5 characters or fewer, or of more
  // than 23, is left alone and answers empty.
  if (length >= 6 && length <= 22) date += kTemplate.substr(length - 6);
  return date.size() == 23 ? date : std::u16string();
}

// The chosen unit per unit of the selected page's user space: the unit
// measures the page as it is printed, a /UserUnit page being larger (or
// smaller) than its numbers in points.
double PageUnitFactor(TPDFDocument& doc, double perPoint) { return perPoint * doc.PageTree->GetPageUserUnit(); }
// Uses the document's chosen unit. For millimetres (25.4 / 72, about 0.3528 per point) on a page
// with /UserUnit 2, one user-space unit is about 0.7056 mm.
double PageUnitFactor(TPDFDocument& doc) { return PageUnitFactor(doc, doc.UnitFactor); }

// The selected page's MediaBox size in a unit of perPoint units per point.
double PageWidthIn(TPDFDocument& doc, double perPoint) {
  // For a 612-point-wide page asked in inches (perPoint 1/72) with /UserUnit 1, this gives 612 /
  // 72 = 8.5.
  return doc.PageTree->GetPageWidth() * PageUnitFactor(doc, perPoint);
}
double PageHeightIn(TPDFDocument& doc, double perPoint) {
  return doc.PageTree->GetPageHeight() * PageUnitFactor(doc, perPoint);
}

}  // namespace

TKestrel::TKestrel() {
  // The output settings are set before any document exists, because later render and print calls
  // read OutputOptions.
  InitGDIPlusSettings(OutputOptions);
  auto blank = std::make_unique<TPDFDocument>();
  // The parse mode is set before the blank document is built, as OpenDocumentStream sets it before
  // loading.
  blank->ParseMode = ObjectParsingMode;
  blank->InitBlankDocument();
  SetInfoEntry(*blank, "Producer", kProductText);
  SetInfoEntry(*blank, "Creator", kProductText);
  // One timestamp serves both entries, so the blank document's creation and modification dates are
  // equal.
  const std::string now = GetPDFDateNow();
  SetInfoEntry(*blank, "CreationDate", now);
  SetInfoEntry(*blank, "ModDate", now);
  // The raw pointer is taken before the unique_ptr is moved into Documents; after the move,
  // `blank` is empty.
  TPDFDocument* doc = blank.get();
  Documents.push_back(std::move(blank));
  // Handles is still empty here, so the blank document gets the first handle, kHandleBase + 0.
  // ActivateDocument only accepts a document already in Documents, which is why the push comes
  // first.
  ActivateDocument(ObjectToHandle(doc));
  // Must follow ActivateDocument, because ActivatePage works on SelectedDocument's page tree.
  ActivatePage(1);
}

TKestrel::~TKestrel() {
  // A document that fails while being freed must not take the others with it.
  for (auto& doc : Documents) {
    try {
      doc.reset();
    } catch (...) {
    }
  }
}

// ---------------------------------------------------------------------------
// Handles

int32_t TKestrel::AddHandle(THandleEntry entry) {
  // The search is linear, so asking for the handle of the same object twice gives the same handle.
  // Entries are never removed, so an index stays valid for the object's lifetime in the list.
  auto it = std::find(Handles.begin(), Handles.end(), entry);
  if (it == Handles.end()) {
    // The index has to fit in the low 27 bits that HandleEntry masks out; past that, 0 is answered
    // and nothing is added.
    if (Handles.size() > static_cast<size_t>(kHandleIndexMask)) return 0;
    Handles.push_back(entry);
    it = Handles.end() - 1;
  }
  // For example, the fourth object added (index 3) gets 0x58000003.
  return kHandleBase + static_cast<int32_t>(it - Handles.begin());
}

int32_t TKestrel::ObjectToHandle(TPDFDocument* document) {
  return document != nullptr ? AddHandle(document) : 0;
}

int32_t TKestrel::ObjectToHandle(TPDFFont* font) { return font != nullptr ? AddHandle(font) : 0; }

const TKestrel::THandleEntry* TKestrel::HandleEntry(int32_t handle) const {
  // A handle is accepted when it carries every bit of kHandleBase; its bits under kHandleIndexMask
  // are the index. The mask and the base share no bits, so index 3 is read back from 0x58000003.
  if ((handle & kHandleBase) != kHandleBase) return nullptr;
  const auto index = static_cast<size_t>(handle & kHandleIndexMask);
  return index < Handles.size() ? &Handles[index] : nullptr;
}

TPDFDocument* TKestrel::HandleToDocument(int32_t handle) const {
  const THandleEntry* entry = HandleEntry(handle);
  // get_if answers null when the entry holds the other alternative, so a font handle passed here
  // gives nullptr, and a document handle does the same in HandleToFont.
  auto* const* doc = entry != nullptr ? std::get_if<TPDFDocument*>(entry) : nullptr;
  return doc != nullptr ? *doc : nullptr;
}

TPDFFont* TKestrel::HandleToFont(int32_t handle) const {
  const THandleEntry* entry = HandleEntry(handle);
  auto* const* font = entry != nullptr ? std::get_if<TPDFFont*>(entry) : nullptr;
  return font != nullptr ? *font : nullptr;
}

int32_t TKestrel::TakeErrorCode() {
  // Reading hands the code over and clears it, so a second read answers 0 until another call sets
  // an error.
  const int32_t code = LastError;
  LastError = 0;
  return code;
}

// ---------------------------------------------------------------------------
// Opening and selecting documents

int32_t TKestrel::OpenDocumentFile(const std::u16string& fileName, const std::u16string& password) {
  // Cleared first, so an error left by an earlier call does not show after this one.
  LastError = 0;
  try {
    // A missing path fails with 401 before any stream is opened.
    if (!WideFileExists(fileName)) {
      LastError = kErrorLoad;
      return 0;
    }
    TKestrelWideFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    // OpenDocumentStream sets LastError itself and catches its own exceptions. The handler below
    // is therefore reached by failures in the stream constructor, and there it keeps any code
    // already set.
    return OpenDocumentStream(stream, password);
  } catch (...) {
    // A file that vanished or cannot be read is a failed load like any other.
    if (LastError == 0) LastError = kErrorLoad;
    return 0;
  }
}

int32_t TKestrel::OpenDocumentStream(TStream& stream, const std::u16string& password) {
  LastError = 0;
  try {
    auto doc = std::make_unique<TPDFDocument>();
    doc->ParseMode = ObjectParsingMode;
    // A result of 1 means the password was refused; any other non-zero result is a failed load.
    const int result = doc->LoadFromStream(stream, password);
    if (result != 0) {
      LastError = result == 1 ? kErrorPassword : kErrorLoad;
      return 0;
    }
    TPDFDocument* loaded = doc.get();
    // The password is kept under the document's address so ExportPagesInOrder can load thread
    // copies of the same file.
    OpenPasswords[loaded] = password;
    // Only a loaded document joins Documents. On failure the unique_ptr frees it at return, and
    // the selection and the list stay as they were.
    Documents.push_back(std::move(doc));
    ActivateDocument(ObjectToHandle(loaded));
    return 1;
  } catch (...) {
    LastError = kErrorLoad;
    return 0;
  }
}

int32_t TKestrel::ActivateDocument(int32_t handle) {
  TPDFDocument* doc = HandleToDocument(handle);
  // The handles list never shrinks, so a handle can outlive its document. A document counts only
  // while Documents still owns it.
  const bool loaded = std::any_of(Documents.begin(), Documents.end(),
                                  [doc](const auto& d) { return d.get() == doc; });
  if (doc == nullptr || !loaded) return 0;
  SelectedDocument = doc;
  // Selecting a document also resets the font selection to that document's first font, or to none,
  // so SelectedFont never names a font of another document.
  SelectedFont = doc->Fonts.empty() ? nullptr : AsLibraryFont(doc->Fonts.front().get());
  return 1;
}

// ---------------------------------------------------------------------------
// Pages, units, origin

int32_t TKestrel::GetPageTotal() { return SelectedDocument->PageTree->GetPageCount(); }

int32_t TKestrel::GetActivePageNumber() { return SelectedDocument->PageTree->SelectedPageNumber; }

int32_t TKestrel::ActivatePage(int32_t page) {
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  // The size goes on with the font to the page selected (the selection
  // resets the page's writer).
  const double size = tree.Painter ? PagePainter(tree).FontSize : 0;
  tree.SelectPage(page);
  // ActivateFont lists the font in the new page's resources and sets it at 12. The earlier size is
  // then put back: writing at 18 on page 1 and then selecting page 2 keeps 18.
  if (SelectedFont != nullptr && ActivateFont(ObjectToHandle(SelectedFont)) == 1 && size > 0)
    PagePainter(tree).SetFont(SelectedFont, size);
  // A number outside the pages leaves the selection unchanged. The answer is 1 only when the
  // requested page really is the selected one now.
  return page >= 1 && tree.SelectedPageNumber == page ? 1 : 0;
}

double TKestrel::GetActivePageWidth() { return PageWidthIn(*SelectedDocument, ChosenUnits().PerPoint); }

double TKestrel::GetActivePageHeight() { return PageHeightIn(*SelectedDocument, ChosenUnits().PerPoint); }

double TKestrel::GetActivePageWidth(int32_t units) {
  return PageWidthIn(*SelectedDocument, CallerUnits(units, kCornerBottomLeft).PerPoint);
}

double TKestrel::GetActivePageHeight(int32_t units) {
  return PageHeightIn(*SelectedDocument, CallerUnits(units, kCornerBottomLeft).PerPoint);
}

TCallerUnits TKestrel::CallerUnits(int32_t units, int32_t corner) {
  double perPoint = 1.0;
  // 25.4 mm per inch over 72 points per inch gives about 0.3528 mm per point. Any unit code other
  // than millimetres or inches stays at 1, meaning points.
  if (units == kUnitMillimetres) perPoint = 25.4 / 72;
  if (units == kUnitInches) perPoint = 1.0 / 72;
  // Corners outside 0..3 fall back to bottom-left; ChooseOriginCorner relies on this to clean its
  // argument.
  return {perPoint, corner >= 0 && corner <= 3 ? corner : int32_t(kCornerBottomLeft)};
}

TCallerUnits TKestrel::ChosenUnits() const { return {SelectedDocument->UnitFactor, SelectedDocument->OriginCorner}; }

int32_t TKestrel::ChooseUnits(int32_t units) {
  // Stored as a factor per point, not as a code; this is the value PageUnitFactor multiplies by
  // the page's /UserUnit.
  SelectedDocument->UnitFactor = CallerUnits(units, kCornerBottomLeft).PerPoint;
  return 1;
}

int32_t TKestrel::ChooseOriginCorner(int32_t corner) {
  // The unit code is passed only to satisfy CallerUnits; the corner is the part that is kept.
  SelectedDocument->OriginCorner = CallerUnits(kUnitPoints, corner).Corner;
  return 1;
}

double TKestrel::UserXToPoints(double x) {
  // Dividing by the unit factor turns the caller's unit into page units. In millimetres, x = 10
  // gives about 10 / 0.3528 = 28.35.
  const double points = x / PageUnitFactor(*SelectedDocument);
  const int32_t corner = SelectedDocument->OriginCorner;
  if (corner == kCornerTopRight || corner == kCornerBottomRight)
    return SelectedDocument->PageTree->GetPageWidth() - points;
  return points;
}

double TKestrel::UserYToPoints(double y) {
  const double points = y / PageUnitFactor(*SelectedDocument);
  const int32_t corner = SelectedDocument->OriginCorner;
  // Corners on the top measure y downward from the top edge, so the value is mirrored against the
  // page height.
  if (corner == kCornerTopLeft || corner == kCornerTopRight)
    return SelectedDocument->PageTree->GetPageHeight() - points;
  return points;
}

// A length has no origin, so only the unit is converted and the corner is ignored.
double TKestrel::LengthToPoints(double length) { return length / PageUnitFactor(*SelectedDocument); }

// ---------------------------------------------------------------------------
// Information and security

int32_t TKestrel::GetEncryptionKind() { return SelectedDocument->GetEncryptionKind(); }

int32_t TKestrel::GetLinearizedFlag() {
  LastError = 0;
  return SelectedDocument->Linearized ? 1 : 0;
}

int32_t TKestrel::GetRepairedFlag() {
  LastError = 0;
  return SelectedDocument->Repaired ? 1 : 0;
}

std::u16string TKestrel::GetDocInfoItem(int32_t item) {
  LastError = 0;
  static const char* const kKeys[] = {"Author", "Title", "Subject", "Keywords", "Creator", "Producer",
                                      "CreationDate", "ModDate"};
  TPDFDocument& doc = *SelectedDocument;
  // Item 0 is the version string, not an Info entry, so it bypasses the key table and the date
  // handling.
  if (item == 0) return AnsiToWide(doc.Version);
  if (item < 1 || item > 8) return {};
  // Items 1..8 map onto kKeys at item - 1; for example, item 7 reads "CreationDate".
  std::u16string text = doc.GetInfoText(kKeys[item - 1]);
  if (item >= 7) {
    // Items 7 and 8 are dates. A missing date reads as empty, NormaliseDate turns it into an empty
    // string, and the call reports 999.
    text = NormaliseDate(text);
    if (text.empty()) LastError = kErrorDate;
  }
  return text;
}

int32_t TKestrel::GetEncryptionKeyBits() { return SelectedDocument->GetEncryptionKeyBits(); }

const char* TKestrel::SecurityItemLabel(int32_t item) {
  static const char* const kLabels[] = {"Security Method",
                                        "User Password",
                                        "Master Password",
                                        "Printing",
                                        "Changing the Document",
                                        "Content Copying or Extraction",
                                        "Authoring Comments and Form Fields",
                                        "Form Field Fill-in or Signing",
                                        "Content Accessibility",
                                        "Document Assembly",
                                        "Encryption Level"};
  // The bounds come from the table itself, so the 11 labels set the valid range 0..10.
  return item >= 0 && item < int32_t(std::size(kLabels)) ? kLabels[item] : nullptr;
}

const char* TKestrel::SecurityCodeText(int32_t code) {
  static const char* const kTexts[] = {"None",
                                       "Adobe Standard Security",
                                       "No",
                                       "Yes",
                                       "Fully Allowed",
                                       "Not Allowed",
                                       "Allowed",
                                       "40-bit RC4 (Acrobat 3.x, 4.x)",
                                       "128-bit RC4 (Acrobat 5.x)",
                                       "Unknown",
                                       "Low Resolution",
                                       "Not Available",
                                       "128-bit AES (Acrobat 7.x)",
                                       "256-bit AES (Acrobat 9.x)"};
  // The 14 texts set the valid range 0..13; any other code answers nullptr.
  return code >= 0 && code < int32_t(std::size(kTexts)) ? kTexts[code] : nullptr;
}

int32_t TKestrel::GetSecurityItemCode(int32_t item) {
  LastError = 0;
  return SelectedDocument->GetSecurityItemCode(item);
}

// ---------------------------------------------------------------------------
// Page output and printing

int32_t TKestrel::RunOnPage(int32_t page, const std::function<int32_t(TPDFPageTree&, int32_t)>& run) {
  // Cleared first, so a page run that fails without a renderer message does not report an earlier
  // one.
  RenderErrorText.clear();
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  // The operation may select other pages. The page selected on entry is remembered and restored
  // whatever happens.
  const int32_t selected = tree.SelectedPageNumber;
  const int32_t count = tree.GetPageCount();
  if (page < 1) page = 1;
  // Out-of-range pages are clamped: 0 becomes 1, and 12 on a 10-page document becomes 10. In a
  // document without pages, 1 is then clamped to 0.
  if (page > count) page = count;
  int32_t result = 0;
  try {
    result = run(tree, page);
  } catch (...) {
    result = 0;
  }
  // Restoring goes through ActivatePage, which also puts the selected font and its size back on
  // the page.
  ActivatePage(selected);
  return result == 0 ? 0 : 1;
}

int32_t TKestrel::RenderPageToImageStream(int32_t page, int32_t format, double resolution,
                                          TStream& stream) {
  return RunOnPage(page, [&](TPDFPageTree& tree, int32_t n) {
    // The caller's resolution is multiplied by RenderScale: 96 dpi with a RenderScale of 2 draws
    // at 192. The view states of optional content decide which layers appear.
    return RenderPageToStream(tree, n, format, SelectedDocument->GetViewOCGStates(), PageBoxCode, RenderErrorText, stream, OutputOptions,
                              JpegQuality, resolution * RenderScale);
  });
}

int32_t TKestrel::RenderPageToBitmap(int32_t page, double resolution, std::unique_ptr<TBitmap>& bitmap) {
  return RunOnPage(page, [&](TPDFPageTree& tree, int32_t n) {
    return ::RenderPageToBitmap(tree, n, SelectedDocument->GetViewOCGStates(), PageBoxCode, RenderErrorText,
                                OutputOptions, resolution * RenderScale, bitmap);
  });
}

int32_t TKestrel::GetPageBitmapSize(int32_t page, double resolution, int32_t& width, int32_t& height) {
  // Zeroed first, so a clamped-away page or an operation that throws leaves 0 by 0.
  width = height = 0;
  return RunOnPage(page, [&](TPDFPageTree& tree, int32_t n) {
    return ::PageBitmapSize(tree, n, PageBoxCode, resolution * RenderScale, width, height);
  });
}

int32_t TKestrel::RenderPageToImageStreamByBackEnd(int32_t page, int32_t format, double resolution,
                                                   TStream& stream, int32_t backEnd,
                                                   const std::u16string& library) {
  // Only the two listed back ends are accepted; any other value answers 0 before RunOnPage, so
  // RenderErrorText is not touched.
  if (backEnd != TPageBackEnd::kCairo && backEnd != TPageBackEnd::kExternalRenderer) return 0;
  // Built outside the lambda so its address, passed to RenderPageToStream, stays valid for the
  // whole run.
  const TPageBackEnd target{TPageBackEnd::TKind(backEnd), library};
  return RunOnPage(page, [&](TPDFPageTree& tree, int32_t n) {
    return RenderPageToStream(tree, n, format, SelectedDocument->GetViewOCGStates(), PageBoxCode, RenderErrorText,
                              stream, OutputOptions, JpegQuality, resolution * RenderScale, &target);
  });
}

int32_t TKestrel::ListPageImages(int32_t page, TPDFImageList& list) {
  return RunOnPage(page, [&](TPDFPageTree& tree, int32_t n) {
    return ::ListPageImages(tree, n, SelectedDocument->GetViewOCGStates(), PageBoxCode, RenderErrorText, list, OutputOptions);
  });
}

// A PageWorkers value of 0 or below means the machine default.
int32_t TKestrel::PageRunWorkers() const { return PageWorkers > 0 ? PageWorkers : DefaultPageWorkers(); }

int32_t TKestrel::ExportPagesInOrder(const std::vector<TPageToDraw>& pages, int32_t format,
                                     const TPageRunTaker& take) {
  RenderErrorText.clear();
  FailedPage = 0;
  TPDFDocument& document = *SelectedDocument;
  TPDFPageTree& tree = *document.PageTree;
  const int32_t selected = tree.SelectedPageNumber;
  // The run's output settings are captured once, so every page of the run is drawn with the same
  // format, quality, background and layer states.
  const TPageRunFormat run{format, JpegQuality, BackgroundColor, TransparentBackground, document.GetViewOCGStates()};
  std::vector<TPageToDraw> scaled = pages;
  // The caller's list is copied before scaling, so their resolutions are left untouched.
  for (TPageToDraw& page : scaled) page.Resolution *= RenderScale;
  // Copies are made from the file's bytes, so a document that text has been
  // written into since it was loaded (it then holds fonts for writing) is
  // drawn here, on one thread.
  const bool changed = !document.Fonts.empty();
  // Only documents that were loaded have an entry. The blank document made by the constructor has
  // none, so it also gets no copier.
  const auto password = OpenPasswords.find(&document);
  // A view, not a copy, of the loaded bytes. It and the copier that captures it must not be used
  // after this call returns.
  const std::string_view bytes = document.Data;
  const int32_t parseMode = document.ParseMode;
  const int32_t pageCount = tree.GetPageCount();
  TPageRunCopier copy;
  if (!changed && password != OpenPasswords.end()) {
    // The password is copied into the lambda, so a copy can be made on any thread without touching
    // OpenPasswords.
    copy = [bytes, parseMode, pageCount, secret = password->second]() -> std::unique_ptr<TPDFDocument> {
      // The copy reads the file's bytes where this document holds them: the
      // run ends before the document can be closed or changed.
      auto own = std::make_unique<TPDFDocument>();
      own->ParseMode = parseMode;
      // A copy that cannot load, has no page tree, or counts a different number of pages than this
      // document is refused with nullptr.
      if (own->LoadFromBorrowedBytes(bytes, secret) != 0 || !own->PageTree || own->PageTree->GetPageCount() != pageCount)
        return nullptr;
      return own;
    };
  }
  int32_t result = 0;
  try {
    result = DrawPagesInOrder(tree, scaled, run, PageRunWorkers(), bytes, copy,
                              [&](int32_t page, const std::string& drawn, const std::string& errorText) {
                                // The error text is recorded on this thread before take sees the
                                // page, so RenderErrorText matches the last page handed over.
                                RenderErrorText = errorText;
                                return take(page, drawn, errorText);
                              },
                              FailedPage);
  } catch (...) {
    result = 0;
  }
  // The selection is restored even after an exception, as in RunOnPage.
  ActivatePage(selected);
  return result == 0 ? 0 : 1;
}

int32_t TKestrel::ExportPageRangeImages(int32_t firstPage, int32_t lastPage, double resolution,
                                        int32_t format, const std::u16string& fileName) {
  RenderErrorText.clear();
  FailedPage = 0;
  const int32_t count = SelectedDocument->PageTree->GetPageCount();
  // A reversed range is swapped and then clamped. For example, 5..2 on a 3-page document becomes
  // 2..5, then 2..3.
  if (lastPage < firstPage) std::swap(firstPage, lastPage);
  if (firstPage < 1) firstPage = 1;
  if (lastPage > count) lastPage = count;
  std::vector<TPageToDraw> pages;
  for (int32_t p = firstPage; p <= lastPage; ++p) pages.push_back({p, resolution});
  // An empty range, such as 7..9 on a 3-page document (clamped to 7..3), answers 1 with no file
  // written.
  if (pages.empty()) return 1;
  int32_t unwritten = 0;
  const int32_t result = ExportPagesInOrder(pages, format, [&](int32_t page, const std::string& bytes, const std::string&) {
    const std::u16string name = PageOutputFileName(fileName, page);
    bool written = false;
    try {
      // Each page gets a file of its own name, made through PageOutputFileName from the pattern
      // and the page number.
      TKestrelWideFileStream file(name, uint16_t(fmCreate));
      written = file.WriteString(bytes);
    } catch (const std::exception&) {
      // A file that cannot be created fails the page.
    }
    // A page that could not be written leaves no file behind; a device, a pipe
    // or a link given as the name is not ours to remove.
    if (!written) {
      // Removal goes through PlatformDeleteRegularFile, so only a regular file of that name is
      // deleted.
      PlatformDeleteRegularFile(name);
      // Returning false stops the run. ExportPagesInOrder leaves FailedPage 0 when take stops it,
      // so the page is remembered here.
      unwritten = page;
    }
    return written;
  });
  if (unwritten) FailedPage = unwritten;
  return result;
}

int32_t TKestrel::BuildPrintOptionWord(int32_t scaling, int32_t autoRotate,
                                       const std::u16string& title) {
  // Every call adds a title, even a repeated one; the title's index in the list is carried in the
  // word.
  const int32_t index = PrintTitles.Add(WideToUTF8(title));
  int32_t word = scaling & 0x0F;
  if (autoRotate != 0) word |= 0x10;
  if (autoRotate == -1) word |= 0x20;
  // Example: the first title (index 0) with scaling 1 and autoRotate -1 gives 450 = 0x1C2 shifted
  // to 0x1C200, ORed with 0x01, 0x10 and 0x20, which is 0x1C231. RunPrintJob reads index 0 back
  // from bits 8-23.
  word |= ((450 + index) << 8) & 0xFFFF00;
  return word;
}

int32_t TKestrel::NotifyPrintStage(int32_t stage) { return NotifyPrintProgress(OutputOptions, stage); }

TPrinter& TKestrel::GetPrinterObject() { return OwnPrinter ? *OwnPrinter : Printer(); }

bool TKestrel::IsKnownPrinter(const std::u16string& printerName) {
  const std::string name = WideToUTF8(printerName);
  std::string upper = name;
  // The name is upper-cased byte by byte, because StoredPrinters holds its names upper-cased.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  if (StoredPrinters.IndexOf(upper) >= 0) return true;
  TKestrelStringList names;
  ListPrinterNames(names);
  // Names from the scheduler are compared as given, not upper-cased, and an empty name never
  // matches.
  return !name.empty() && names.IndexOf(name) >= 0;
}

int32_t TKestrel::PrintToPrinter(const std::u16string& printerName, int32_t firstPage,
                                 int32_t lastPage, int32_t options) {
  PrintErrorText.clear();
  if (!IsKnownPrinter(printerName)) {
    PrintErrorText = "the printer " + WideToUTF8(printerName) + " is not known";
    return 0;
  }
  RenderErrorText.clear();
  TPrinter& printer = GetPrinterObject();
  std::string upper = WideToUTF8(printerName);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  const int stored = StoredPrinters.IndexOf(upper);
  // A stored entry supplies the real printer name and its saved settings; any other name is used
  // as given.
  const auto* entry = stored >= 0 ? static_cast<const TPrinterSettingsEntry*>(StoredPrinters.GetObject(stored)) : nullptr;
  if (!entry) {
    printer.SetPrinter(WideToUTF8(printerName));
  } else {
    printer.SetPrinter(WideToUTF8(entry->PrinterName));
    ApplyPrinterSettings(*entry, printer, PrinterSettingsText);
  }
  return RunPrintJob(printer, firstPage, lastPage, options);
}

int32_t TKestrel::RunPrintJob(TPrinter& printer, int32_t firstPage, int32_t lastPage,
                              int32_t options) {
  RenderErrorText.clear();
  RecordedJobId = 0;
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  const int32_t selected = tree.SelectedPageNumber;
  int32_t result = 1;
  // Clamping example: 0..0 on 10 pages prints page 1 only, and 4..99 prints pages 4..10.
  if (firstPage < 1) firstPage = 1;
  if (lastPage < firstPage) lastPage = firstPage;
  if (lastPage > tree.GetPageCount()) lastPage = tree.GetPageCount();
  // Printing to a file, recording the job, or starting paused needs a device context of the job's
  // own.
  const bool ownDC = !PrintToFileName.empty() || RecordJobSwitch || StartPausedSwitch;
  try {
    TPrintTarget job(&printer, ownDC, PrintToFileName);
    if (PreviewSwitch) job.SetPreviewSize(PreviewSize);
    if (StartPausedSwitch) job.SetStartPaused(true);
    // A word made without BuildPrintOptionWord, such as 0x11, decodes to index 0 - 450. That index
    // is out of range, so the default title is used.
    const int32_t index = ((options & 0xFFFF00) >> 8) - 450;
    job.SetTitle(index >= 0 && index < PrintTitles.GetCount() ? PrintTitles.GetString(index)
                                                              : std::string("Kestrel PDF Library Document"));
    job.BeginDoc();
    // Stage 1020 is reported after BeginDoc, whether or not printing started.
    NotifyPrintStage(1020);
    if (job.IsPrinting()) {
      try {
        // Printing uses the optional content states for print, not those for viewing. Only the low
        // byte of the options (scaling and rotation bits) reaches PrintPages.
        if (!PrintPages(tree, job, firstPage, SelectedDocument->GetPrintOCGStates(), OutputOptions,
                        uint8_t(options & 0xFF), lastPage))
          result = 0;
      } catch (...) {
        result = 0;
      }
      // EndDoc runs even after a failed or thrown PrintPages, so the job is closed. Its error text
      // replaces nothing unless EndDoc itself fails.
      if (!job.EndDoc()) {
        result = 0;
        PrintErrorText = job.LastError();
      }
      NotifyPrintStage(1090);
    } else {
      result = 0;
      PrintErrorText = job.LastError().empty() ? "the printer did not start" : job.LastError();
      NotifyPrintStage(1080);
    }
    // The job id and the preview are collected after the job whatever its result, but only when
    // the matching switch is on.
    if (RecordJobSwitch) {
      RecordedJobId = job.GetJobId();
      JobPrinterName = job.GetPrinterName();
    }
    if (PreviewSwitch) PreviewResult = job.GetPreviewData();
  } catch (...) {
    result = 0;
  }
  ActivatePage(selected);
  return result;
}

// ---------------------------------------------------------------------------
// Text

int32_t TKestrel::LimitTextToArea(double left, double top, double width, double height) {
  TPDFDocument& doc = *SelectedDocument;
  // A zero width or height turns the area off; the values already stored stay in the document but
  // are not used.
  doc.TextAreaOn = width != 0 && height != 0;
  if (!doc.TextAreaOn) return 2;
  // The area is given on the page as drawn, as the viewer shows it and as
  // the crop and word calls take it; it is kept in points of the drawn page
  // from its bottom-left corner, y upward (left and top edges).
  const TDrawnPage drawn = DrawnPageOf(doc.PageTree->SelectedPage, PageBoxCode);
  // Converts the four values in place from the chosen unit and corner into the kept form.
  ChosenUnits().AreaOnDrawnPage(drawn, left, top, width, height);
  // The area is kept per document. KeptTextArea maps it back through whichever page is selected at
  // extraction, so one area serves every page.
  doc.TextAreaLeft = left;
  doc.TextAreaTop = top;
  doc.TextAreaWidth = width;
  doc.TextAreaHeight = height;
  return 1;
}

std::u16string TKestrel::ExtractActivePageText(int32_t options) {
  LastError = 0;
  if (options < 0 || options > 8) return {};
  // Options 0..2 read content operators and ignore any area.
  if (!SelectedDocument->TextAreaOn || options < 3) return SelectedPageText(options, nullptr);
  double box[4];
  // An area that cannot be mapped back to the page answers empty rather than the whole page.
  return KeptTextArea(box) ? SelectedPageText(options, box) : std::u16string();
}

std::vector<std::vector<std::u16string>> TKestrel::ExtractActivePageTable() {
  LastError = 0;
  double box[4];
  // With the area on but unmappable the table is empty; with the area off the whole page is read.
  if (SelectedDocument->TextAreaOn && !KeptTextArea(box)) return {};
  TPDFPageLines lines;
  TPDFTextBox area;
  // Passing true reads the ruling lines too, because TableOfWords uses them to find cells.
  if (!SelectedPageLines(SelectedDocument->TextAreaOn ? box : nullptr, true, lines, area)) return {};
  return TableOfWords(lines, SelectedDocument->TextAreaOn ? &area : nullptr);
}

bool TKestrel::KeptTextArea(double (&box)[4]) {
  // The kept area turned back into the page's own space, where text is
  // found.
  TPDFDocument& doc = *SelectedDocument;
  const TDrawnPage drawn = DrawnPageOf(doc.PageTree->SelectedPage, PageBoxCode);
  const TPDFBox area =
      drawn.AreaInPageSpace(doc.TextAreaLeft, doc.TextAreaTop, doc.TextAreaWidth, doc.TextAreaHeight);
  // A non-finite result, such as one from a degenerate page frame, is refused.
  if (!IsFiniteBox(area)) return false;
  box[0] = area.X0, box[1] = area.Y0, box[2] = area.X1, box[3] = area.Y1;
  return true;
}

bool TKestrel::SelectedPageLines(const double* box, bool drawnLines, TPDFPageLines& lines, TPDFTextBox& area) {
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  try {
    // No selected page, a failed read, or a std::exception all answer false; other exception types
    // are not caught here.
    if (!tree.SelectedPage ||
        !ReadPageLines(tree, tree.SelectedPageNumber, PageBoxCode, lines, drawnLines))
      return false;
  } catch (const std::exception&) {
    return false;
  }
  if (box) {
    // The area as drawn, as the words' boxes are.
    const TPDFBox drawn = TransformBox(lines.Frame.ToDrawn, {box[0], box[1], box[2], box[3]});
    if (!IsFiniteBox(drawn)) return false;
    area = {drawn.X0, drawn.Y0, drawn.X1, drawn.Y1};
  }
  return true;
}

std::u16string TKestrel::SelectedPageText(int32_t options, const double* box) {
  TPDFDocument& doc = *SelectedDocument;
  TPDFPageTree& tree = *doc.PageTree;
  // Only options 7 and 8 with TextForm 1 or 2 go this way; TextForm 0 and unknown values take the
  // funnel path below.
  if ((options == 7 || options == 8) && (TextForm == kTextJoined || TextForm == kTextTable)) {
    TPDFPageLines lines;
    TPDFTextBox area;
    // Drawn lines are read only for the table form, which needs them for cells.
    if (!SelectedPageLines(box, TextForm == kTextTable, lines, area)) return {};
    const TPDFTextBox* within = box ? &area : nullptr;
    return TextForm == kTextJoined ? JoinedText(lines, within) : TableText(TableOfWords(lines, within));
  }
  try {
    if (options < 3) return GetPageText(tree, options, nullptr);
    // The document's text settings are the funnel's defaults.
    TPDFTextFunnel funnel;
    // The funnel takes the document's corner, unit and the page's size, so its output coordinates
    // match the other calls.
    funnel.Origin = doc.OriginCorner;
    funnel.Scale = doc.UnitFactor;
    funnel.PageExtentX = tree.GetPageWidth();
    funnel.PageExtentY = tree.GetPageHeight();
    // The box (llx, lly, urx, ury) becomes left, top, width, height. For example, (100, 200, 300,
    // 500) becomes SetArea(100, 500, 200, 300).
    if (box) funnel.SetArea(box[0], box[3], box[2] - box[0], box[3] - box[1]);
    SetFunnelForType(funnel, options);
    return GetPageText(tree, options, &funnel);
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

// Opens the file for the direct-access reader and hands its document to read;
// last error 409 when its structure cannot be read, 404 when the password is
// refused, 401 when reading failed.
void ReadFileDirectly(const std::u16string& fileName, const std::u16string& password, int32_t& lastError,
                      const std::function<void(TSmartPDFDocument&)>& read) {
  // Cleared on entry, so the caller's LastError reflects only this read.
  lastError = 0;
  try {
    TKestrelWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    TSmartPDFReader reader(&file);
    // A non-zero reader status means the file's structure could not be read (409).
    if (reader.Status != 0) {
      lastError = TKestrel::kErrorDirectRead;
      return;
    }
    TSmartPDFInfo info(reader, false, u"");
    // An unencrypted file (state 0) goes on. State 1 needs a password that CheckPassword accepts,
    // and any other state is refused with 404.
    if (info.EncryptionState != 0 && !(info.EncryptionState == 1 && info.CheckPassword(password))) {
      lastError = TKestrel::kErrorPassword;
      return;
    }
    info.SetPassword(password);
    info.ReadAll();
    TSmartPDFDocument document(reader);
    // The info object is local, and document points at it. Both live only during this call, so
    // read must not keep the document.
    document.Info = &info;
    read(document);
  } catch (...) {
    lastError = TKestrel::kErrorLoad;
  }
}

}  // namespace

std::u16string TKestrel::ExtractFilePageText(const std::u16string& fileName, const std::u16string& password,
                                             int32_t page, int32_t options) {
  std::u16string text;
  ReadFileDirectly(fileName, password, LastError, [&](TSmartPDFDocument& document) {
    // An area on the page as drawn is measured on the box the other calls use.
    TSmartPDFTextOptions textOptions = DirectTextOptions;
    textOptions.AreaPageBoxCode = PageBoxCode;
    // The page number is handed on unchecked; GetPageRef decides what a missing page gives.
    text = document.ExtractPageText(document.GetPageRef(page), options, textOptions);
  });
  return text;
}

int32_t TKestrel::GetFilePageTotal(const std::u16string& fileName, const std::u16string& password) {
  int32_t total = 0;
  ReadFileDirectly(fileName, password, LastError, [&](TSmartPDFDocument& document) {
    // The last page the walk finds: the tree's /Count is where to look
    // first, and a damaged count is searched past, up or down.
    const auto has = [&](int64_t n) { return n >= 1 && n <= INT32_MAX && document.GetPageRef(int32_t(n)); };
    const auto* count = document.Pages ? PDFEntry<TPDFNumeric>(document.Pages, "Count") : nullptr;
    int64_t found = 0, missing = 0;
    // A /Count below 1 or missing starts at 1. A huge count is capped at 2e9 so the cast stays in
    // range, and a fraction such as 3.7 starts at 3.
    const int64_t hint = count && count->GetValue() >= 1 ? int64_t(std::min(count->GetValue(), 2.0e9)) : 1;
    if (has(hint)) {
      found = hint;
      // Doubling steps past the hint. With /Count 10 on 13 pages: 11 is found (step 1), 13 is
      // found (step 2), and 17 is missing (step 4).
      for (int64_t step = 1; missing == 0; step *= 2)
        if (has(found + step)) found += step;
        else missing = found + step;
    } else {
      missing = hint;
    }
    // Bisection between the last found and the first missing page. From 13 and 17, it checks 15
    // (missing), then 14 (missing), and stops at 13. With /Count 10 on 6 pages, it checks 5, 7 and
    // 6, ending at 6. A file without page 1 ends at 0.
    while (missing - found > 1) {
      const int64_t middle = found + (missing - found) / 2;
      (has(middle) ? found : missing) = middle;
    }
    total = int32_t(found);
  });
  return total;
}

// ---------------------------------------------------------------------------
// Writing

int32_t TKestrel::AddStandardFontByIndex(int32_t index) {
  TPDFFont* font = AddStandardFont(*SelectedDocument, index);
  // An index that is not a standard font answers 0 without touching the selection.
  if (font == nullptr) return 0;
  const int32_t handle = ObjectToHandle(font);
  // The new font belongs to the selected document, so selecting it succeeds unless it has no
  // dictionary.
  ActivateFont(handle);
  return handle;
}

void TKestrel::EnsureFontChosen() {
  // Helvetica (index 4) is added both when no font is selected and when the document lists no
  // fonts.
  if (SelectedFont == nullptr || SelectedDocument->Fonts.empty()) AddStandardFontByIndex(4);
}

int32_t TKestrel::ActivateFont(int32_t handle) {
  TPDFFont* font = HandleToFont(handle);
  // The font must belong to the selected document and have a dictionary, since the page's
  // resources refer to it.
  if (font == nullptr || !SelectedDocument->HasFont(font) || font->Reference == nullptr) return 0;
  SelectedFont = font;
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  tree.AddFontResource(*font);
  // Selecting a font always resets the size to 12; ActivatePage and ApplyFontSize set another size
  // afterwards.
  PagePainter(tree).SetFont(font, 12);
  return 1;
}

// Asking for the handle adds the font to the handles list if it is not there yet.
int32_t TKestrel::GetActiveFontHandle() { return ObjectToHandle(SelectedFont); }

int32_t TKestrel::ApplyFontSize(double size) {
  EnsureFontChosen();
  // Adding Helvetica can fail, leaving no font, and that answers 0.
  if (SelectedFont == nullptr) return 0;
  PagePainter(*SelectedDocument->PageTree).SetFont(SelectedFont, size);
  return 1;
}

double TKestrel::GetActiveFontSize() {
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  // Without a writer on the page, no size has been set, so 0 is answered.
  return tree.Painter ? PagePainter(tree).FontSize : 0;
}

int32_t TKestrel::WriteTextAt(double x, double y, const std::u16string& text) {
  // Empty text returns before EnsureFontChosen, so no font is added.
  if (text.empty()) return 1;
  EnsureFontChosen();
  // No font means nothing is drawn, yet the answer is still 1.
  if (SelectedFont == nullptr) return 1;
  // The point is converted with the chosen unit and corner before drawing, because the writer
  // works in points from the bottom-left.
  const double px = UserXToPoints(x), py = UserYToPoints(y);
  PagePainter(*SelectedDocument->PageTree).DrawText(SelectedFont->GetDrawableText(text), px, py);
  return 1;
}

int32_t TKestrel::WriteDocumentFile(const std::u16string& fileName) {
  LastError = 0;
  // The font is forgotten before saving, so the next write adds a fresh Helvetica through
  // EnsureFontChosen.
  SelectedFont = nullptr;
  try {
    // ModDate is set before the save so the file carries it. The entry stays changed in memory
    // even when the save fails.
    SelectedDocument->SetInfoText("ModDate", AnsiToWide(GetPDFDateNow()));
    return SelectedDocument->SaveToFile(fileName) ? 1 : 0;
  } catch (...) {
    // A thrown save answers 0 and leaves LastError at 0.
    return 0;
  }
}
