// SPDX-License-Identifier: Apache-2.0
// Link targets: destinations and the navigating actions, read from the
// document's objects without changing them.
#include "core/LinkTargets.h"

#include <algorithm>
#include <cmath>

#include "core/Document.h"
#include "core/Objects.h"
#include "core/PageTree.h"
#include "core/TextConversion.h"

namespace {

using sv = std::string_view;

// The bytes of a name or a string; empty for anything else.
bool KeyBytes(const TPDFObject* object, std::string& key) {
  if (const auto* name = PDFObjectAs<TPDFName>(object)) {
    key.assign(name->GetValue());
    return true;
  }
  if (const auto* string = PDFObjectAs<TPDFString>(object)) {
    key.assign(string->GetValue());
    return true;
  }
  return false;
}

// A number of a destination array; NaN for null or anything else.
double DestinationNumber(TPDFObject* object) {
  const auto* number = PDFObjectAs<TPDFNumeric>(object);
  return number && std::isfinite(number->GetValue()) ? number->GetValue() : TPDFLinkTarget::kUnset;
}

// A text string of the file: UTF-16 with its mark or PDFDocEncoding.
std::u16string TextOf(const TPDFObject* object) {
  const auto* string = PDFObjectAs<TPDFString>(object);
  return string ? string->GetText() : std::u16string();
}

// An address: a byte string, UTF-8 in practice (UTF-16 with a mark also
// seen); control characters go, so that an address never carries a line
// break into a status line or a command.
std::u16string AddressOf(const TPDFObject* object) {
  const auto* string = PDFObjectAs<TPDFString>(object);
  if (!string) return {};
  const std::string bytes(string->GetValue());
  std::u16string text = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF
                            ? PDFTextToWide(bytes)
                            : UTF8ToWide(bytes);
  std::erase_if(text, [](char16_t c) { return c < 0x20 || c == 0x7F; });
  while (!text.empty() && text.back() == u' ') text.pop_back();
  const size_t start = text.find_first_not_of(u' ');
  return start == std::u16string::npos ? std::u16string() : text.substr(start);
}

}  // namespace

TPDFLinkResolver::TPDFLinkResolver(TPDFDocument& document) : FDocument(document) {}
TPDFLinkResolver::~TPDFLinkResolver() = default;

TPDFObject* TPDFLinkResolver::Resolve(TPDFObject* object) {
  // A reference that leads to a reference is followed a few steps only.
  for (int i = 0; i < 8; ++i) {
    auto* ref = PDFObjectAs<TPDFIndRef>(object);
    if (!ref) return object;
    object = ref->Resolve();
  }
  return nullptr;
}

int32_t TPDFLinkResolver::PageOf(TPDFObject* pageEntry) {
  TPDFPageTree* tree = FDocument.PageTree.get();
  if (!tree) return 0;
  if (!FPagesRead) {
    FPagesRead = true;
    // No numbering can run past the objects the file has, however large its /Count.
    FPageCount = int32_t(std::min<int64_t>(tree->GetPageCount(), int64_t(FDocument.IndirectObjects.size())));
    for (int32_t n = 1; n <= FPageCount; ++n)
      if (auto* ref = PDFObjectAs<TPDFIndRef>(tree->GetPageReference(n)))
        FPageByReference.emplace(std::make_pair(ref->TargetNumber, ref->TargetGeneration), n);
  }
  if (auto* ref = PDFObjectAs<TPDFIndRef>(pageEntry)) {
    auto it = FPageByReference.find({ref->TargetNumber, ref->TargetGeneration});
    if (it != FPageByReference.end()) return it->second;
    // A reference of another generation to a page's object: the object
    // number alone still names the page.
    auto near = FPageByReference.lower_bound({ref->TargetNumber, INT32_MIN});
    return near != FPageByReference.end() && near->first.first == ref->TargetNumber ? near->second : 0;
  }
  if (auto* number = PDFObjectAs<TPDFNumeric>(pageEntry)) {
    const double index = number->GetValue();
    if (std::isfinite(index) && index >= 0 && index < FPageCount && index == std::floor(index))
      return int32_t(index) + 1;
  }
  return 0;
}

void TPDFLinkResolver::ReadNameTree(TPDFObject* node, int depth, std::unordered_set<const TPDFObject*>& read) {
  auto* dict = PDFObjectAs<TPDFDictionary>(Resolve(node));
  if (!dict || depth > kMaxNameTreeDepth || FNames.size() >= size_t(kMaxNames)) return;
  // A node met again (a loop, or kids that several nodes share) adds
  // nothing: the first of equal names wins. Read path by path, shared kids
  // would double the work at every level.
  if (!read.insert(dict).second) return;
  if (auto* names = PDFObjectAs<TPDFArray>(Resolve(dict->GetValue("Names")))) {
    std::string key;
    for (int32_t i = 0; i + 1 < names->GetCount() && FNames.size() < size_t(kMaxNames); i += 2)
      if (KeyBytes(Resolve(names->GetItem(i)), key)) FNames.emplace(key, names->GetItem(i + 1));
  }
  if (auto* kids = PDFObjectAs<TPDFArray>(Resolve(dict->GetValue("Kids"))))
    for (int32_t i = 0; i < kids->GetCount(); ++i) ReadNameTree(kids->GetItem(i), depth + 1, read);
}

TPDFObject* TPDFLinkResolver::NamedDestination(const std::string& name) {
  auto* root = PDFObjectAs<TPDFDictionary>(Resolve(FDocument.Trailer ? FDocument.Trailer->GetValue("Root") : nullptr));
  if (!root) return nullptr;
  if (!FNamesRead) {
    FNamesRead = true;
    if (auto* names = PDFObjectAs<TPDFDictionary>(Resolve(root->GetValue("Names")))) {
      std::unordered_set<const TPDFObject*> read;
      ReadNameTree(names->GetValue("Dests"), 0, read);
    }
  }
  if (auto it = FNames.find(name); it != FNames.end()) return it->second;
  // The catalog's /Dests of PDF 1.1, keyed by name.
  if (auto* dests = PDFObjectAs<TPDFDictionary>(Resolve(root->GetValue("Dests"))))
    return dests->GetValue(name);
  return nullptr;
}

void TPDFLinkResolver::ExplicitDestination(TPDFObject* destination, TPDFLinkTarget& target, bool otherFile) {
  auto* array = PDFObjectAs<TPDFArray>(Resolve(destination));
  if (!array || array->GetCount() < 1) return;
  // A page of this document by its reference; the other file's by its index.
  TPDFObject* pageEntry = array->GetItem(0);
  if (otherFile) {
    const auto* index = PDFObjectAs<TPDFNumeric>(Resolve(pageEntry));
    target.Page = index && index->GetValue() >= 0 && index->GetValue() < 1e9 ? int32_t(index->GetValue()) + 1 : 0;
  } else {
    target.Page = PageOf(PDFObjectAs<TPDFIndRef>(pageEntry) ? pageEntry : Resolve(pageEntry));
    if (target.Page == 0) return;
    target.Kind = TPDFLinkTarget::kPage;
  }
  const auto* view = PDFObjectAs<TPDFName>(Resolve(array->GetItem(1)));
  if (!view) return;
  target.View.assign(view->GetValue());
  auto number = [&](int32_t i) { return DestinationNumber(Resolve(array->GetItem(i))); };
  const sv kind = view->GetValue();
  if (kind == "XYZ") {
    target.Left = number(2);
    target.Top = number(3);
    target.Zoom = number(4);
  } else if (kind == "FitH" || kind == "FitBH") {
    target.Top = number(2);
  } else if (kind == "FitV" || kind == "FitBV") {
    target.Left = number(2);
  } else if (kind == "FitR") {
    target.Left = number(2);
    target.Bottom = number(3);
    target.Right = number(4);
    target.Top = number(5);
    if (target.Left > target.Right) std::swap(target.Left, target.Right);
    if (target.Bottom > target.Top) std::swap(target.Bottom, target.Top);
  } else if (kind != "Fit" && kind != "FitB") {
    target.View.clear();
  }
}

TPDFLinkTarget TPDFLinkResolver::DestinationTarget(TPDFObject* destination) {
  TPDFLinkTarget target;
  TPDFObject* value = Resolve(destination);
  std::string name;
  for (int hop = 0; value && hop <= kMaxNameHops; ++hop) {
    if (auto* dict = PDFObjectAs<TPDFDictionary>(value)) {
      value = Resolve(dict->GetValue("D"));
      continue;
    }
    if (!KeyBytes(value, name)) break;
    value = Resolve(NamedDestination(name));
  }
  if (PDFObjectAs<TPDFArray>(value)) ExplicitDestination(value, target, false);
  return target;
}

std::u16string TPDFLinkResolver::FileSpecification(TPDFObject* spec) {
  spec = Resolve(spec);
  if (PDFObjectAs<TPDFString>(spec)) return TextOf(spec);
  auto* dict = PDFObjectAs<TPDFDictionary>(spec);
  if (!dict) return {};
  for (sv key : {"UF", "F", "Unix", "DOS", "Mac"})
    if (std::u16string name = TextOf(Resolve(dict->GetValue(key))); !name.empty()) return name;
  return {};
}

TPDFLinkTarget TPDFLinkResolver::ActionTarget(TPDFObject* action) {
  TPDFLinkTarget target;
  auto* dict = PDFObjectAs<TPDFDictionary>(Resolve(action));
  if (!dict) return target;
  const auto* type = PDFObjectAs<TPDFName>(Resolve(dict->GetValue("S")));
  const sv kind = type ? type->GetValue() : sv();
  if (kind == "GoTo") return DestinationTarget(dict->GetValue("D"));
  if (kind == "URI") {
    target.Uri = AddressOf(Resolve(dict->GetValue("URI")));
    if (!target.Uri.empty()) target.Kind = TPDFLinkTarget::kUri;
    return target;
  }
  if (kind == "GoToR" || kind == "Launch") {
    target.File = FileSpecification(dict->GetValue("F"));
    // A launch may name its file only for one system.
    if (target.File.empty() && kind == "Launch")
      if (auto* win = PDFObjectAs<TPDFDictionary>(Resolve(dict->GetValue("Win"))))
        target.File = TextOf(Resolve(win->GetValue("F")));
    target.Kind = kind == "GoToR" ? TPDFLinkTarget::kOtherFile : TPDFLinkTarget::kLaunch;
    if (kind == "GoToR") {
      // A named destination of the other file is kept by name only.
      TPDFObject* destination = Resolve(dict->GetValue("D"));
      std::string name;
      if (KeyBytes(destination, name)) target.Name = PDFTextToWide(name);
      else ExplicitDestination(destination, target, true);
    }
    return target;
  }
  if (kind == "Named") {
    // The first and the last page are places in the document; the other
    // named actions depend on where the reader is and are only named.
    const auto* name = PDFObjectAs<TPDFName>(Resolve(dict->GetValue("N")));
    const sv which = name ? name->GetValue() : sv();
    if ((which == "FirstPage" || which == "LastPage") && FDocument.PageTree) {
      PageOf(nullptr);
      target.Page = which == "FirstPage" ? std::min(FPageCount, 1) : FPageCount;
      if (target.Page > 0) target.Kind = TPDFLinkTarget::kPage;
      return target;
    }
  }
  if (!kind.empty()) {
    target.Kind = TPDFLinkTarget::kOtherAction;
    target.Action.assign(kind);
  }
  return target;
}

TPDFLinkTarget TPDFLinkResolver::ItemTarget(TPDFDictionary* item) {
  if (!item) return {};
  if (TPDFObject* destination = item->GetValue("Dest")) return DestinationTarget(destination);
  return ActionTarget(item->GetValue("A"));
}

std::vector<TPDFPageLink> ReadPageLinks(TPDFLinkResolver& resolver, TPDFDictionary* page) {
  std::vector<TPDFPageLink> links;
  if (!page) return links;
  auto* annots = page->GetArray("Annots");
  if (!annots) return links;
  for (int32_t i = 0; i < annots->GetCount(); ++i) {
    auto* annot = ResolvedAs<TPDFDictionary>(annots->GetItem(i));
    const auto* subtype = annot ? ResolvedAs<TPDFName>(annot->GetValue("Subtype")) : nullptr;
    if (!subtype || subtype->GetValue() != "Link") continue;
    double rect[4];
    if (!annot->GetRectangle("Rect", rect)) continue;
    TPDFPageLink link;
    link.Left = rect[0];
    link.Bottom = rect[1];
    link.Right = rect[2];
    link.Top = rect[3];
    link.Target = resolver.ItemTarget(annot);
    if (link.Target.Kind != TPDFLinkTarget::kNone) links.push_back(std::move(link));
  }
  return links;
}
