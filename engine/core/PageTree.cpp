// SPDX-License-Identifier: Apache-2.0
// Page lookup in the /Pages tree, the selected page and its content streams,
// inherited page attributes.
#include "core/PageTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/Objects.h"
#include "core/WritingFont.h"

namespace {

using sv = std::string_view;

// A number item of a box array (a reference followed); anything else counts as 0.
double BoxItem(const TPDFArray* box, int32_t index) {
  if (auto* num = ResolvedAs<TPDFNumeric>(box->GetItem(index))) return num->GetValue();
  return 0;
}

bool Contains(const std::vector<const TPDFDictionary*>& path, const TPDFDictionary* dict) {
  return std::find(path.begin(), path.end(), dict) != path.end();
}

}  // namespace

// ---------------------------------------------------------------------------
// Annotations holder

void TPDFAnnots::SetArray(TPDFArray* array) {
  Reset();
  Annots = array;
}

void TPDFAnnots::Reset() {
  Annots = nullptr;
  CurrentIndex = -1;
  ClearTables();
}

void TPDFAnnots::ClearTables() {
  AnnotPages.clear();
  AnnotDictionaries.clear();
  AnnotReferences.clear();
}

// ---------------------------------------------------------------------------
// Tree

TPDFPageTree::TPDFPageTree(TPDFDictionary* root)
    : Root(root) {
  Structure = root != nullptr ? root->Owner : nullptr;
  if (Root != nullptr) SelectPage(1);
}

TPDFPageTree::~TPDFPageTree() = default;

int32_t TPDFPageTree::GetPageCount() const {
  if (Root == nullptr) return 0;
  return std::max(0, Root->GetInteger("Count", 0));
}

TPDFDictionary* TPDFPageTree::GetPageDictionary(int32_t n) {
  const int32_t count = GetPageCount();
  if (n < 1 || n > count) return nullptr;
  CurrentParent = Root;
  TPDFDictionary* result = nullptr;
  auto* kids = PDFEntry<TPDFArray>(Root, "Kids");
  bool searched = false;
  if (kids != nullptr && kids->GetCount() == count) {
    // As many kids as pages: most likely every kid is a page.
    TPDFObject* item = kids->GetItem(n - 1);
    CurrentReference = item;
    CurrentKids = kids;
    TPDFObject* value = nullptr;
    if (auto* ref = PDFObjectAs<TPDFIndRef>(item)) {
      CurrentNumber = ref->TargetNumber;
      CurrentGeneration = ref->TargetGeneration;
      value = ref->Resolve();
    }
    if (auto* dict = PDFObjectAs<TPDFDictionary>(value)) {
      const sv type = dict->GetTypeName();
      if (type == "Page" || (type != "Pages" && dict->GetValue("Contents") != nullptr)) {
        result = dict;
      } else if (type == "Pages" || (type.empty() && dict->GetValue("Kids") != nullptr)) {
        // Not flat after all (a kid is a Pages node): search the tree instead.
        searched = true;
      }
    }
  } else if (kids != nullptr) {
    searched = true;
  }
  if (searched) {
    int32_t counter = 0;
    result = FindPageInSubtree(kids, n, counter);
  }
  PageCache[n - 1] = result;
  return result;
}

TPDFDictionary* TPDFPageTree::FindPageInSubtree(TPDFArray* kids, int32_t n, int32_t& counter) {
  // A loop rather than recursion, so a tree nested as deep as the file is
  // long costs no stack; each node is entered once, so a node that contains
  // itself ends the search instead of looping.
  std::unordered_set<const TPDFDictionary*> entered{Root};
  for (int32_t i = 0; i < kids->GetCount(); ++i) {
    auto* ref = PDFObjectAs<TPDFIndRef>(kids->GetItem(i));
    if (ref == nullptr) continue;  // a direct kid is not a page
    CurrentReference = ref;
    CurrentKids = kids;
    CurrentNumber = ref->TargetNumber;
    CurrentGeneration = ref->TargetGeneration;
    auto* dict = PDFObjectAs<TPDFDictionary>(ref->Resolve());
    if (dict == nullptr) {
      // Nothing usable there: a blank page takes its place. It counts from the
      // next lookup on, so the numbering of this one stays as it began.
      RepairKid(kids, i);
      continue;
    }
    sv type = dict->GetTypeName();
    if (type.empty() && dict->GetValue("Kids") != nullptr) type = "Pages";
    if (type == "Pages") {
      const int64_t c = static_cast<int64_t>(counter) + std::max(0, dict->GetInteger("Count", 0));
      if (c < n) {
        counter = static_cast<int32_t>(c);
        continue;
      }
      auto* sub = PDFEntry<TPDFArray>(dict, "Kids");
      if (sub == nullptr) continue;
      if (!entered.insert(dict).second) return nullptr;  // a node that contains itself
      CurrentParent = dict;
      kids = sub;
      i = -1;
      continue;
    }
    if (type == "Page") {
      if (counter + 1 == n) return dict;
      ++counter;
    }
  }
  return nullptr;
}

TPDFIndRef* TPDFPageTree::RegisterNew(TPDFObject* obj) {
  int32_t number = 0, generation = 0;
  if (Structure->OnRegisterIndirect) Structure->OnRegisterIndirect(this, number, generation, obj);
  return Structure->NewIndRef(number, generation);
}

TPDFDictionary* TPDFPageTree::NewBlankPage(TPDFStructure& s, const TPDFDictionary* parent) {
  TPDFDictionary* page = s.NewDictionary();
  page->SetValue("Type", s.NewName("Page"));
  if (parent != nullptr && parent->Indirect)
    page->SetValue("Parent", s.NewIndRef(parent->ObjectNumber, parent->Generation));
  page->SetValue("Resources", s.NewDictionary());
  page->SetValue("MediaBox", s.NewArrayOfIntegers({0, 0, 612, 792}));
  page->SetValue("CropBox", s.NewArrayOfIntegers({0, 0, 612, 792}));
  page->SetValue("Rotate", s.NewNumeric(0));
  return page;
}

TPDFDictionary* TPDFPageTree::RepairKid(TPDFArray* kids, int32_t index) {
  TPDFDictionary* page = NewBlankPage(*Structure, CurrentParent);
  TPDFIndRef* ref = RegisterNew(page);
  kids->SetItem(index, ref);
  CurrentReference = ref;
  CurrentNumber = ref->TargetNumber;
  CurrentGeneration = ref->TargetGeneration;
  return page;
}

TPDFObject* TPDFPageTree::GetPageReference(int32_t n) {
  const int32_t number = CurrentNumber, generation = CurrentGeneration;
  TPDFObject* reference = CurrentReference;
  TPDFArray* kids = CurrentKids;
  TPDFDictionary* parent = CurrentParent;
  TPDFObject* result = GetPageDictionary(n) != nullptr ? CurrentReference : nullptr;
  CurrentNumber = number;
  CurrentGeneration = generation;
  CurrentReference = reference;
  CurrentKids = kids;
  CurrentParent = parent;
  return result;
}

// ---------------------------------------------------------------------------
// The selected page

TPDFStream* TPDFPageTree::NewTaggedStream() {
  TPDFStream* stream = Structure->NewStream("", false);
  stream->Dictionary->SetValue("LC", Structure->InternName("zTlw"));
  return stream;
}

void TPDFPageTree::SelectPage(int32_t n) {
  WidthCached = false;
  HeightCached = false;
  PageReady = false;
  if (Root == nullptr) return;
  if (n < 1 || n > GetPageCount()) n = SelectedPageNumber;
  TPDFDictionary* page = nullptr;
  if (auto it = PageCache.find(n - 1); it != PageCache.end() && it->second != nullptr)
    page = it->second;
  else
    page = GetPageDictionary(n);
  if (page == nullptr) return;

  SelectedPageNumber = n;
  SelectedPage = page;
  EmptyResources = nullptr;
  ContentStreams.clear();
  ContentsArray = nullptr;
  if (auto* annots = PDFEntry<TPDFArray>(page, "Annots"))
    Annotations.SetArray(annots);
  else
    Annotations.Reset();

  TPDFStructure& s = *Structure;
  TPDFObject* contents = page->GetValue("Contents");
  TPDFArray* array = nullptr;
  // The stream added for drawing, if any.
  TPDFIndRef* added = nullptr;
  TPDFStream* addedStream = nullptr;
  if (contents == nullptr) {
    array = s.NewArray();
    addedStream = NewTaggedStream();
    added = RegisterNew(addedStream);
    array->Add(added);
    page->SetValue("Contents", array);
  } else if (auto* ref = PDFObjectAs<TPDFIndRef>(contents)) {
    array = PDFObjectAs<TPDFArray>(ref->Resolve());
    if (array == nullptr) {
      array = s.NewArray();
      array->Add(ref);
      page->SetValue("Contents", array);
    }
  } else {
    array = PDFObjectAs<TPDFArray>(contents);
    if (array == nullptr) {
      array = s.NewArray();
      array->Add(contents);
      page->SetValue("Contents", array);
    }
  }

  // Drawing goes into a stream of our own at the end: reuse the last one when it
  // is ours and not too big yet.
  auto* last = ResolvedAs<TPDFStream>(array->GetItem(array->GetCount() - 1));
  bool reuse = false;
  if (last != nullptr && last->RawData().size() <= kMaxTaggedStreamSize) {
    const auto* tag = PDFObjectAs<TPDFName>(last->Dictionary->GetValue("LC"));
    reuse = tag != nullptr && tag->GetValue() == "zTlw";
  }
  if (!reuse) {
    addedStream = NewTaggedStream();
    added = RegisterNew(addedStream);
    array->Add(added);
  }

  bool repaired = false;
  for (int32_t i = 0; i < array->GetCount(); ++i) {
    auto* stream = ResolvedAs<TPDFStream>(array->GetItem(i));
    if (stream == nullptr) {
      stream = s.NewStream("", false);
      array->SetItem(i, RegisterNew(stream));
      repaired = true;
    }
    ContentStreams.push_back(stream);
  }
  // A repaired array is the page's for good; otherwise the added stream can be
  // left out of a save as long as nothing is drawn into it.
  if (added != nullptr && !repaired) {
    TSelectionStream record;
    record.Page = page;
    record.OldContents = contents;
    record.Array = array;
    record.Reference = added;
    record.Stream = addedStream;
    SelectionStreams.push_back(record);
  }
  ContentsArray = array;
  CurrentStreamIndex = static_cast<int32_t>(ContentStreams.size());
  PageReady = true;
  if (Painter) PreparePainter();
}

std::vector<int32_t> TPDFPageTree::SetAsideUnusedStreams() {
  std::vector<int32_t> numbers;
  for (auto it = SelectionStreams.rbegin(); it != SelectionStreams.rend(); ++it) {
    TSelectionStream& r = *it;
    if (r.Aside || !r.Stream->RawData().empty()) continue;
    const int32_t count = r.Array->GetCount();
    if (count < 1 || r.Array->GetItem(count - 1) != r.Reference) continue;
    TPDFObject* current = r.Page->GetValue("Contents");
    if (current != r.OldContents && current != r.Array) continue;
    r.Array->DeleteItem(count - 1);
    r.ContentsReplaced = current != r.OldContents;
    if (r.ContentsReplaced) {
      if (r.OldContents != nullptr)
        r.Page->SetValue("Contents", r.OldContents);
      else
        r.Page->RemoveEntry("Contents");
    }
    r.Aside = true;
    numbers.push_back(r.Reference->TargetNumber);
  }
  return numbers;
}

void TPDFPageTree::PutBackUnusedStreams() {
  for (TSelectionStream& r : SelectionStreams) {
    if (!r.Aside) continue;
    r.Array->Add(r.Reference);
    if (r.ContentsReplaced) r.Page->SetValue("Contents", r.Array);
    r.Aside = false;
  }
}

// ---------------------------------------------------------------------------
// Writing

void TPDFPageTree::AttachPainter(std::unique_ptr<TPDFContentWriter> painter) {
  Painter = std::move(painter);
  if (Painter) PreparePainter();
}

void TPDFPageTree::PreparePainter() {
  Painter->Precision = Structure != nullptr ? Structure->PrecisionDigits : 4;
  // The reset must not write the empty buffer over the page's stream.
  Painter->OnChange = nullptr;
  Painter->Reset();
  Painter->OnChange = [this] { FlushPainterText(); };
  std::string text;
  if (PageReady && !ContentStreams.empty()) text = ContentStreams.back()->GetDecodedData();
  OwnContent = ContentStreams.size() > 1 || text.find_first_not_of(" \t\r\n\f") != std::string::npos;
  PainterFresh = true;
  Painter->LoadContentText(text);
}

void TPDFPageTree::BracketPageContent() {
  if (ContentsArray == nullptr) return;
  TPDFStream* open = Structure->NewStream("q\n", false);
  TPDFIndRef* ref = RegisterNew(open);
  // Put in front: the array has no insert, so every item moves up one.
  const int32_t count = ContentsArray->GetCount();
  ContentsArray->Add(ContentsArray->GetItem(count - 1));
  for (int32_t i = count - 1; i > 0; --i) ContentsArray->SetItem(i, ContentsArray->GetItem(i - 1));
  ContentsArray->SetItem(0, ref);
  ContentStreams.insert(ContentStreams.begin(), open);
  ++CurrentStreamIndex;
  Painter->PrependContentText("Q\n");
}

void TPDFPageTree::FlushPainterText() {
  if (!Painter || CurrentStreamIndex < 1 || CurrentStreamIndex > static_cast<int32_t>(ContentStreams.size()))
    return;
  if (PainterFresh) {
    PainterFresh = false;
    if (OwnContent) BracketPageContent();
  }
  ContentStreams[static_cast<size_t>(CurrentStreamIndex - 1)]->SetData(Painter->GetContentText(), false);
}

// ---------------------------------------------------------------------------
// Size

TPDFObject* TPDFPageTree::FindInheritedValue(TPDFDictionary* page, sv key) {
  std::vector<const TPDFDictionary*> seen;
  TPDFDictionary* node = page;
  for (int depth = 0; node != nullptr && depth <= kMaxTreeDepth; ++depth) {
    if (TPDFObject* value = node->GetValue(key, true)) return value;
    seen.push_back(node);
    node = PDFEntry<TPDFDictionary>(node, "Parent");
    if (node != nullptr && Contains(seen, node)) return nullptr;
  }
  return nullptr;
}

void TPDFPageTree::ReadDefaultPageSize() {
  DefaultWidth = kDefaultPageWidth;
  DefaultHeight = kDefaultPageHeight;
  if (Root == nullptr) return;
  if (auto* box = PDFObjectAs<TPDFArray>(Root->GetValue("MediaBox"))) {
    const double w = std::fabs(BoxItem(box, 2) - BoxItem(box, 0));
    const double h = std::fabs(BoxItem(box, 3) - BoxItem(box, 1));
    if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
      DefaultWidth = w;
      DefaultHeight = h;
    }
  }
}

void TPDFPageTree::ComputeSize() {
  // The first MediaBox that is an array, on the page or up its /Parent chain. A
  // box without area is damage (nothing could be shown on such a page): it is
  // passed over like a missing one.
  bool found = false;
  std::vector<const TPDFDictionary*> seen;
  TPDFDictionary* node = SelectedPage;
  for (int depth = 0; node != nullptr && depth <= kMaxTreeDepth && !found; ++depth) {
    if (const auto* box = PDFEntry<TPDFArray>(node, "MediaBox")) {
      Width = std::fabs(BoxItem(box, 2) - BoxItem(box, 0));
      Height = std::fabs(BoxItem(box, 3) - BoxItem(box, 1));
      found = Width > 0 && Height > 0 && std::isfinite(Width) && std::isfinite(Height);
    }
    seen.push_back(node);
    node = PDFEntry<TPDFDictionary>(node, "Parent");
    if (node != nullptr && Contains(seen, node)) break;
  }
  if (!found) {
    ReadDefaultPageSize();
    Width = DefaultWidth;
    Height = DefaultHeight;
    TPDFStructure& s = *Structure;
    SelectedPage->RemoveKey("MediaBox");
    SelectedPage->SetValue("MediaBox", s.NewArrayOfDoubles({0, 0, Width, Height}));
  }
  WidthCached = true;
  HeightCached = true;
}

double TPDFPageTree::GetPageWidth() {
  if (!WidthCached && SelectedPage != nullptr) ComputeSize();
  return Width;
}

double TPDFPageTree::GetPageHeight() {
  if (!HeightCached && SelectedPage != nullptr) ComputeSize();
  return Height;
}

double TPDFPageTree::GetPageUserUnit() {
  return PageUserUnit(SelectedPage);
}

double PageUserUnit(const TPDFDictionary* page) {
  double unit = 1;
  return page && page->GetNumber("UserUnit", unit) && unit > 0 ? unit : 1.0;
}

// ---------------------------------------------------------------------------
// Resources

TPDFDictionary* TPDFPageTree::FindResources(bool attach) {
  if (SelectedPage == nullptr) return nullptr;
  TPDFStructure& s = *Structure;
  TPDFObject* value = SelectedPage->GetValue("Resources");
  if (value == nullptr) {
    // Inherited: the parent that held the page first, then the ancestors above.
    GetPageDictionary(SelectedPageNumber);
    if (CurrentParent != nullptr) value = CurrentParent->GetValue("Resources");
    if (value == nullptr) value = FindInheritedValue(SelectedPage, "Resources");
  }
  if (auto* dict = ResolvedAs<TPDFDictionary>(value)) return dict;
  // None, or not a dictionary. Only a page that is written to gets the empty
  // dictionary stored; reading a page leaves the document as it was.
  if (!attach) {
    if (EmptyResources == nullptr) EmptyResources = s.NewDictionary();
    return EmptyResources;
  }
  TPDFDictionary* fresh = s.NewDictionary();
  SelectedPage->SetValue("Resources", fresh);
  return fresh;
}

TPDFDictionary* TPDFPageTree::GetResources() { return FindResources(false); }

void TPDFPageTree::AddFontResource(const TPDFWritingFont& font) {
  TPDFDictionary* resources = FindResources(true);
  if (resources == nullptr || font.Reference == nullptr) return;
  TPDFStructure& s = *Structure;
  auto* fonts = PDFEntry<TPDFDictionary>(resources, "Font");
  if (fonts == nullptr) {
    fonts = s.NewDictionary();
    resources->SetValue("Font", fonts);
  }
  TPDFObject* existing = fonts->GetValue(font.ResourceName);
  const TPDFIndRef& target = *font.Reference;
  if (existing == nullptr) {
    fonts->SetValue(font.ResourceName, s.NewIndRef(target.TargetNumber, target.TargetGeneration));
  } else if (auto* ref = PDFObjectAs<TPDFIndRef>(existing)) {
    if (ref->TargetNumber != target.TargetNumber || ref->TargetGeneration != target.TargetGeneration)
      fonts->SetValue(font.ResourceName, s.NewIndRef(target.TargetNumber, target.TargetGeneration));
  }
}

TPDFDictionary* TPDFPageTree::PageKeepingSelection(int32_t n) {
  // The lookup moves the tree's current position; page output must leave the
  // selected page as it is.
  TPDFObject* const reference = CurrentReference;
  TPDFArray* const kids = CurrentKids;
  TPDFDictionary* const parent = CurrentParent;
  const int32_t number = CurrentNumber, generation = CurrentGeneration;
  TPDFDictionary* page = GetPageDictionary(n);
  CurrentReference = reference;
  CurrentKids = kids;
  CurrentParent = parent;
  CurrentNumber = number;
  CurrentGeneration = generation;
  return page;
}

