// SPDX-License-Identifier: Apache-2.0
// The direct-access document: page walk, content and page text.
#include "text/DirectAccessText.h"

#include <cmath>
#include <unordered_set>

#include "core/DirectAccess.h"
#include "core/FormFields.h"
#include "core/PageTree.h"
#include "fonts/FontCollection.h"
#include "render/Renderer.h"
#include "text/DirectTextExtractor.h"
#include "text/PageText.h"
#include "text/TextFunnel.h"

// Each funnel setting is copied across. The area is set only when AreaOn is true, so with it off
// the funnel keeps whatever area it already had. ExtractPageText calls this after setting the page
// extents and may then replace the area with a drawn-page one.
void TSmartPDFTextOptions::ApplyTo(TPDFTextFunnel& f) const {
  f.WordSpacingFactor = WordSpacingFactor;
  f.MergeAcrossFonts = MergeAcrossFonts;
  f.MergeAcrossColors = MergeAcrossColors;
  f.IgnoreMatrixKey = IgnoreMatrixKey;
  f.OrderByPosition = OrderByPosition;
  f.BreakAtDoubleBlank = BreakAtDoubleBlank;
  f.TrimToArea = TrimToArea;
  f.LastBlockOnly = LastBlockOnly;
  f.DropRotatedRuns = DropRotatedRuns;
  f.TrimSpaces = TrimSpaces;
  f.KeepControlChars = KeepControlChars;
  f.ReportCMYK = ReportCMYK;
  f.OmitDescent = OmitDescent;
  f.SkipOverlapping = SkipOverlapping;
  f.SkipOnlyDuplicates = SkipOnlyDuplicates;
  f.ColumnPitch = ColumnPitch;
  f.RowPitch = RowPitch;
  if (AreaOn) f.SetArea(AreaLeft, AreaTop, AreaWidth, AreaHeight);
}

// FLocal is attached first so that Keep can create references in it. Without a trailer or a Root,
// Root and Pages stay null, and GetPageRef then gives null for every page. Pages is taken only
// when the catalog holds it as an indirect reference.
TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader& reader) : FReader(reader) {
  FReader.AttachStructure(FLocal);
  if (!FReader.Trailer) return;
  if (TPDFIndRef* root = FReader.GetTrailerReference("Root")) RootRef = Keep(root);
  Root = FReader.GetTrailerDictionary("Root");
  if (!Root) return;
  if (auto* pages = PDFObjectAs<TPDFIndRef>(Root->GetValue("Pages"))) {
    PagesRef = Keep(pages);
    Pages = PDFObjectAs<TPDFDictionary>(GetObject(pages->TargetNumber));
  }
  AcroForm = PDFEntry<TPDFDictionary>(Root, "AcroForm");
  if (AcroForm) {
    Form = std::make_unique<TPDFForm>();
    Form->Structure = &FReader.Structure();
    // A form whose fields throw while loading is dropped, and the document is still built without
    // it.
    try {
      Form->LoadFields(AcroForm);
    } catch (const std::exception&) {
      Form.reset();
    }
  }
}

TSmartPDFDocument::~TSmartPDFDocument() = default;

// Copies the reference into FLocal with the same object number and generation, so every reference
// handed out is one of this document's own.
TPDFIndRef* TSmartPDFDocument::Keep(const TPDFIndRef* ref) {
  return ref ? FLocal.NewIndRef(ref->TargetNumber, ref->TargetGeneration) : nullptr;
}

TPDFObject* TSmartPDFDocument::GetObject(int32_t number) { return FReader.LoadObject(number, nullptr); }

TPDFDictionary* TSmartPDFDocument::GetDictionary(TPDFIndRef* ref) {
  return ref ? PDFObjectAs<TPDFDictionary>(GetObject(ref->TargetNumber)) : nullptr;
}

// A dictionary that has Contents counts as a page even when its Type is missing or different.
bool TSmartPDFDocument::IsPageObject(TPDFIndRef* ref) {
  TPDFDictionary* d = GetDictionary(ref);
  return d && (d->GetTypeName() == "Page" || d->GetValue("Contents"));
}

// Walks from dict up the Parent links and returns the first value found under key. The seen set
// and the depth bound end a Parent chain that loops, or one deeper than kMaxTreeDepth, with null.
// For example, a page without Resources whose parent has them gets the parent's value.
TPDFObject* TSmartPDFDocument::GetInheritedValue(TPDFDictionary* dict, std::string_view key) {
  std::unordered_set<const TPDFDictionary*> seen;
  for (int depth = 0; dict && depth < kMaxTreeDepth && seen.insert(dict).second; ++depth) {
    if (TPDFObject* v = dict->GetValue(key)) return v;
    auto* parent = PDFObjectAs<TPDFIndRef>(dict->GetValue("Parent"));
    dict = parent ? GetDictionary(parent) : nullptr;
  }
  return nullptr;
}

// Asking for the page just after the last one found goes through the sibling path; any other
// number walks from the root. A null result resets LastPageNumber to 0, so the next call walks
// from the root again. For example, 5 then 6 uses the sibling path, and 5 then 8 walks.
TPDFIndRef* TSmartPDFDocument::GetPageRef(int32_t n) {
  TPDFIndRef* result = n == LastPageNumber + 1 && LastPageRef ? GetNextSiblingPage(n, LastPageRef)
                                                              : FindPageByNumber(n);
  LastPageNumber = result ? n : 0;
  LastPageRef = result;
  return result;
}

// Looks for the page in its parent's Kids and takes the next item when it is a page. When previous
// is the last kid, the next page lies under another parent. That case, like any other failure
// here, falls back to the full walk.
TPDFIndRef* TSmartPDFDocument::GetNextSiblingPage(int32_t n, TPDFIndRef* previous) {
  TPDFDictionary* page = GetDictionary(previous);
  auto* parentRef = page ? PDFObjectAs<TPDFIndRef>(page->GetValue("Parent")) : nullptr;
  TPDFDictionary* parent = GetDictionary(parentRef);
  auto* kids = PDFEntry<TPDFArray>(parent, "Kids");
  const int32_t at = kids ? kids->IndexOfText(previous) : -1;
  if (at >= 0 && at + 1 < kids->GetCount())
    if (auto* next = PDFObjectAs<TPDFIndRef>(kids->GetItem(at + 1)); next && IsPageObject(next)) return Keep(next);
  return FindPageByNumber(n);
}

// Goes down one level at a time, adding up the pages of the kids it skips until the kid holding
// page n is reached. For Kids [Pages Count 3, Page, Pages Count 4] and n = 5: 0+3 < 5 skips the
// first kid (counted 3), and 3+1 < 5 skips the page (counted 4). 4+4 >= 5 descends into the third
// kid, whose first page then gives 4+1 >= 5 and is returned.
TPDFIndRef* TSmartPDFDocument::FindPageByNumber(int32_t n) {
  if (!Pages || !PagesRef || n < 1) return nullptr;
  // A catalog whose Pages is itself a page has that one page.
  if (!Pages->GetValue("Kids") && (Pages->GetTypeName() == "Page" || Pages->GetValue("Contents")))
    return n == 1 ? Keep(PagesRef) : nullptr;
  // The root's number is seeded so that a kid pointing back at the root ends the walk.
  std::unordered_set<int32_t> visited{PagesRef->TargetNumber};
  TPDFDictionary* node = Pages;
  int64_t counted = 0;
  for (int depth = 0; node && depth < kMaxTreeDepth; ++depth) {
    auto* kids = PDFEntry<TPDFArray>(node, "Kids");
    if (!kids) return nullptr;
    TPDFDictionary* next = nullptr;
    for (int32_t i = 0; i < kids->GetCount() && !next; ++i) {
      auto* ref = PDFObjectAs<TPDFIndRef>(kids->GetItem(i));
      TPDFDictionary* kid = ref ? GetDictionary(ref) : nullptr;
      if (!kid) continue;
      // What the kid holds: a node its Count, a page one.
      const std::string_view type = kid->GetTypeName();
      const auto* count = PDFEntry<TPDFNumeric>(kid, "Count");
      bool page = false;
      int64_t pages = 0;
      // A kid with Contents but no Count is taken as a page unless its Type is Pages.
      if (type == "Page" || (type != "Pages" && !count && kid->GetValue("Contents"))) {
        page = true;
        pages = 1;
      } else if (count && count->GetValue() > 0) {
        // Counts are capped so that a huge value converts to int64_t without trouble. A kid with
        // no positive Count holds 0 pages here and is always skipped.
        pages = int64_t(std::min(count->GetValue(), 2.0e9));
      }
      // counted is kept across levels, so inside a descended node the comparison goes on from the
      // pages already passed.
      if (counted + pages < n) {
        counted += pages;
        continue;
      }
      if (page) return Keep(ref);
      // Meeting the same node again means the tree loops, and the walk gives up.
      if (!visited.insert(ref->TargetNumber).second) return nullptr;
      next = kid;
    }
    node = next;
  }
  return nullptr;
}

// Contents may be a reference to one stream, a reference to an array, or a direct array of
// references. The stream numbers are gathered in that order and then decoded one after another.
// Items that are not streams are skipped.
std::string TSmartPDFDocument::GetPageContent(TPDFIndRef* pageRef) {
  TPDFDictionary* page = GetDictionary(pageRef);
  if (!page) return {};
  std::vector<int32_t> numbers;
  TPDFObject* contents = page->GetValue("Contents");
  if (auto* ref = PDFObjectAs<TPDFIndRef>(contents)) {
    TPDFObject* target = GetObject(ref->TargetNumber);
    if (auto* list = PDFObjectAs<TPDFArray>(target)) {
      contents = list;
    } else {
      numbers.push_back(ref->TargetNumber);
    }
  }
  if (auto* list = PDFObjectAs<TPDFArray>(contents))
    for (int32_t i = 0; i < list->GetCount(); ++i)
      if (auto* ref = PDFObjectAs<TPDFIndRef>(list->GetItem(i))) numbers.push_back(ref->TargetNumber);
  std::string content;
  for (int32_t number : numbers) {
    auto* stream = PDFObjectAs<TPDFStream>(GetObject(number));
    if (!stream) continue;
    std::string data;
    stream->Decode(data);
    // Joined with a blank, so that "ET" and "BT" of two streams stay apart.
    content += ' ';
    content += data;
  }
  return content;
}

// The page's size as the loaded document finds it: the first MediaBox with
// an area on the page or up its Parent chain (items may be references), else
// the page tree root's box, else Letter.
static void PageSizeOf(TSmartPDFDocument& doc, TPDFIndRef* page, double& width, double& height) {
  // Follows one level of reference; anything that is not a number reads as 0.
  auto number = [&](TPDFObject* item) {
    if (auto* ref = PDFObjectAs<TPDFIndRef>(item)) item = doc.GetObject(ref->TargetNumber);
    auto* n = PDFObjectAs<TPDFNumeric>(item);
    return n ? n->GetValue() : 0.0;
  };
  // Uses the absolute differences, so corners in either order work: [612 792 0 0] gives 612 by
  // 792, the same as [0 0 612 792]. A box with a zero or non-finite side is refused, so the search
  // goes on upward.
  auto area = [&](TPDFObject* value) {
    if (auto* ref = PDFObjectAs<TPDFIndRef>(value)) value = doc.GetObject(ref->TargetNumber);
    auto* box = PDFObjectAs<TPDFArray>(value);
    if (!box || box->GetCount() < 4) return false;
    width = std::fabs(number(box->GetItem(2)) - number(box->GetItem(0)));
    height = std::fabs(number(box->GetItem(3)) - number(box->GetItem(1)));
    return width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
  };
  std::unordered_set<const TPDFDictionary*> seen;
  TPDFDictionary* node = doc.GetDictionary(page);
  for (int depth = 0; node && depth < TSmartPDFDocument::kMaxTreeDepth && seen.insert(node).second; ++depth) {
    if (area(node->GetValue("MediaBox"))) return;
    auto* parent = PDFObjectAs<TPDFIndRef>(node->GetValue("Parent"));
    node = parent ? doc.GetDictionary(parent) : nullptr;
  }
  // This is reached only when no dictionary on the page's chain had a usable MediaBox.
  if (doc.Pages && area(doc.Pages->GetValue("MediaBox"))) return;
  width = TPDFPageTree::kDefaultPageWidth;
  height = TPDFPageTree::kDefaultPageHeight;
}

// Each call measures the page again, and the height found with the width is discarded.
double TSmartPDFDocument::GetPageWidth(TPDFIndRef* page) {
  double width = 0, height = 0;
  PageSizeOf(*this, page, width, height);
  return width;
}

double TSmartPDFDocument::GetPageHeight(TPDFIndRef* page) {
  double width = 0, height = 0;
  PageSizeOf(*this, page, width, height);
  return height;
}

// Types outside 3 to 8 go to the direct extractor on the joined content streams. Types 3 to 8
// render the page into a text-capture device that feeds a funnel. A missing page or empty content
// gives empty text.
std::u16string TSmartPDFDocument::ExtractPageText(TPDFIndRef* pageRef, int32_t type,
                                                  const TSmartPDFTextOptions& options) {
  std::u16string text;
  TPDFDictionary* page = GetDictionary(pageRef);
  if (!page) return text;
  if (type == 1) type = 2;
  TPDFFontCollection fonts;
  fonts.LoadGlyphs = true;
  if (type < 3 || type > 8) {
    const std::string content = GetPageContent(pageRef);
    if (content.empty()) return text;
    TPDFObject* resources = GetInheritedValue(page, "Resources");
    // Resources found by inheritance may be a reference and are resolved once. A value that is not
    // a dictionary reaches the extractor as null, and the extractor then gives empty text.
    if (auto* ref = PDFObjectAs<TPDFIndRef>(resources)) resources = GetObject(ref->TargetNumber);
    TPDFExtractor extractor(PDFObjectAs<TPDFDictionary>(resources), &fonts);
    extractor.ExtractText(content, type, text);
    return text;
  }
  TPDFTextFunnel funnel;
  // The extents are set before ApplyTo, and the drawn-page area below is applied after it so that
  // it replaces the area ApplyTo set.
  funnel.PageExtentX = GetPageWidth(pageRef);
  funnel.PageExtentY = GetPageHeight(pageRef);
  options.ApplyTo(funnel);
  if (options.AreaOn && options.AreaOnDrawnPage) {
    const TDrawnPage drawn = DrawnPageOf(page, options.AreaPageBoxCode);
    const double u = drawn.UserUnit;
    // Values are divided by UserUnit to get page units. With AreaFromTop the top is measured down
    // from the drawn height: height 792, UserUnit 1 and AreaTop 100 give top 692.
    const double top = options.AreaFromTop ? drawn.Height - options.AreaTop / u : options.AreaTop / u;
    const TPDFBox box =
        drawn.AreaInPageSpace(options.AreaLeft / u, top, options.AreaWidth / u, options.AreaHeight / u);
    // An area that does not map to finite page coordinates gives empty text.
    if (!IsFiniteBox(box)) return text;
    funnel.SetArea(box.X0, box.Y1, box.X1 - box.X0, box.Y1 - box.Y0);
  }
  SetFunnelForType(funnel, type);
  TPDFRenderer renderer(&fonts);
  TTextCaptureDevice device(&funnel);
  TRenderOptions render;
  render.Page = page;
  render.AcroForm = AcroForm;
  renderer.RenderPage(device, render);
  WriteFunnelText(funnel, type, text);
  return text;
}
