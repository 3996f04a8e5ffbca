// SPDX-License-Identifier: Apache-2.0
// The page list of a damaged file: when the page tree is gone or broken, the
// pages are the page objects the file still holds, in file order.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Document.h"
#include "core/Objects.h"
#include "core/PageTree.h"

namespace {

using sv = std::string_view;

// Levels of Pages nodes a walk enters; real trees have a handful.
constexpr int kMaxTreeDepth = 256;

// What a walk of a page tree met.
struct TTreeWalk {
  std::unordered_set<const TPDFDictionary*> Pages;  // the page dictionaries reached
  bool Broken = false;  // a kid that is no page or node, a loop, a count that disagrees
};

// The type of a page tree member: its /Type, or Pages for a node that only has /Kids.
sv MemberType(const TPDFDictionary* dict) {
  const sv type = dict->GetTypeName();
  return type.empty() && dict->GetValue("Kids") != nullptr ? sv("Pages") : type;
}

void WalkNode(TPDFDictionary* node, int depth, std::unordered_set<const TPDFDictionary*>& path, TTreeWalk& walk) {
  auto* kids = PDFEntry<TPDFArray>(node, "Kids");
  if (kids == nullptr || depth > kMaxTreeDepth || !path.insert(node).second) {
    walk.Broken = true;
    return;
  }
  const size_t before = walk.Pages.size();
  for (int32_t i = 0; i < kids->GetCount(); ++i) {
    TPDFObject* kid = kids->GetItem(i);
    if (auto* ref = PDFObjectAs<TPDFIndRef>(kid)) kid = ref->Resolve();
    auto* dict = PDFObjectAs<TPDFDictionary>(kid);
    const sv type = dict != nullptr ? MemberType(dict) : sv();
    if (type == "Pages") {
      WalkNode(dict, depth + 1, path, walk);
    } else if (type == "Page" || (dict != nullptr && dict->GetValue("Contents") != nullptr)) {
      walk.Pages.insert(dict);
    } else {
      walk.Broken = true;  // a kid whose object is missing, or no page at all
    }
  }
  if (static_cast<size_t>(node->GetInteger("Count", -1)) != walk.Pages.size() - before) walk.Broken = true;
  path.erase(node);
}

// The pages under node as look-ups find them, its /Count set to that; a kid
// whose object is gone becomes a blank page (standIn gives it).
int64_t RecountNode(TPDFStructure& store, TPDFDictionary* node, int depth,
                    std::unordered_set<const TPDFDictionary*>& path,
                    std::unordered_map<const TPDFDictionary*, int64_t>& counted,
                    const std::function<TPDFIndRef*(const TPDFDictionary*)>& standIn) {
  if (auto it = counted.find(node); it != counted.end()) return it->second;
  auto* kids = PDFEntry<TPDFArray>(node, "Kids");
  if (kids == nullptr || depth > kMaxTreeDepth || !path.insert(node).second) return 0;
  int64_t pages = 0;
  for (int32_t i = 0; i < kids->GetCount(); ++i) {
    auto* ref = PDFObjectAs<TPDFIndRef>(kids->GetItem(i));
    if (ref == nullptr) continue;  // a direct kid is no page
    auto* dict = PDFObjectAs<TPDFDictionary>(ref->Resolve());
    if (dict == nullptr) {
      kids->SetItem(i, standIn(node));
      ++pages;
      continue;
    }
    const sv type = MemberType(dict);
    if (type == "Pages") pages += RecountNode(store, dict, depth + 1, path, counted, standIn);
    else if (type == "Page") ++pages;
  }
  path.erase(node);
  pages = std::min<int64_t>(pages, INT32_MAX);
  if (node->GetInteger("Count", -1) != pages) node->SetValue("Count", store.NewNumeric(static_cast<double>(pages)));
  counted.emplace(node, pages);
  return pages;
}

// Every place in data where the name /Page stands whole (not /Pages, /PageMode ...).
std::vector<int64_t> PageNamePositions(sv data) {
  std::vector<int64_t> out;
  for (size_t at = data.find("/Page"); at != sv::npos; at = data.find("/Page", at + 5)) {
    const size_t end = at + 5;
    const unsigned char next = end < data.size() ? static_cast<unsigned char>(data[end]) : ' ';
    const bool nameGoesOn = next > ' ' && next < 0x7F && std::strchr("()<>[]{}/%", next) == nullptr;
    if (!nameGoesOn) out.push_back(static_cast<int64_t>(at));
  }
  return out;
}

}  // namespace

std::vector<TPDFDictionary*> TPDFDocument::PageObjectsInFile() {
  std::vector<TPDFDictionary*> pages;
  std::unordered_set<const TPDFIndObj*> tried;
  auto take = [&](TPDFIndObj* obj) {
    if (obj == nullptr || !tried.insert(obj).second) return;
    // Of a number held twice, only the object that look-ups give.
    if (FindIndObj(obj->ObjectNumber) != obj) return;
    auto* dict = PDFObjectAs<TPDFDictionary>(obj->GetObject());
    if (dict != nullptr && dict->GetTypeName() == "Page") pages.push_back(dict);
  };
  // Plain objects: only those whose text holds the name are parsed.
  const std::vector<TPDFIndObj*> byOffset = PlainObjectsByOffset();
  for (int64_t at : PageNamePositions(Data)) {
    auto it = std::upper_bound(byOffset.begin(), byOffset.end(), at,
                               [](int64_t p, const TPDFIndObj* obj) { return p < obj->Offset; });
    if (it != byOffset.begin()) take(*(it - 1));
  }
  // Members of object streams: their streams come first in the table, by number.
  std::vector<TPDFIndObj*> members;
  for (const auto& obj : IndirectObjects)
    if (obj->Compressed) members.push_back(obj.get());
  std::stable_sort(members.begin(), members.end(), [](const TPDFIndObj* a, const TPDFIndObj* b) {
    return a->StreamOffset != b->StreamOffset ? a->StreamOffset < b->StreamOffset : a->StreamIndex < b->StreamIndex;
  });
  for (TPDFIndObj* obj : members)
    if (GetStreamMemberText(*obj).find("/Page") != std::string::npos) take(obj);
  return pages;
}

void TPDFDocument::RecountPageTree(TPDFDictionary* root) {
  std::unordered_set<const TPDFDictionary*> path;
  std::unordered_map<const TPDFDictionary*, int64_t> counted;
  const auto standIn = [this](const TPDFDictionary* parent) {
    TPDFDictionary* page = TPDFPageTree::NewBlankPage(*Store, parent);
    AddIndirectObject(page, true);
    return Store->NewIndRef(page->ObjectNumber, page->Generation);
  };
  RecountNode(*Store, root, 0, path, counted, standIn);
}

TPDFDictionary* TPDFDocument::RepairPageList(TPDFDictionary* root) {
  TTreeWalk walk;
  if (root != nullptr) {
    std::unordered_set<const TPDFDictionary*> path;
    WalkNode(root, 0, path, walk);
    if (!walk.Broken) return root;
  }
  std::vector<TPDFDictionary*> pages = PageObjectsInFile();
  const bool treeMissesPages = std::any_of(pages.begin(), pages.end(), [&](const TPDFDictionary* page) {
    return walk.Pages.count(page) == 0;
  });
  if (pages.empty() || (root != nullptr && !walk.Pages.empty() && !treeMissesPages)) {
    // The tree holds every page there is: only its counts may be wrong.
    if (root != nullptr) RecountPageTree(root);
    return root;
  }

  // A flat tree over the pages found; a page whose parent is lost is given the
  // new root (one whose parent node is still there keeps what it inherits).
  TPDFStructure& s = *Store;
  TPDFDictionary* pagesRoot = s.NewDictionary();
  pagesRoot->SetValue("Type", s.NewName("Pages"));
  TPDFArray* kids = s.NewArray();
  pagesRoot->SetValue("Kids", kids);
  pagesRoot->SetValue("Count", s.NewNumeric(static_cast<double>(pages.size())));
  AddIndirectObject(pagesRoot, true);
  for (TPDFDictionary* page : pages) {
    kids->Add(s.NewIndRef(page->ObjectNumber, page->Generation));
    if (PDFObjectAs<TPDFDictionary>(page->GetValue("Parent", true)) == nullptr)
      page->SetValue("Parent", s.NewIndRef(pagesRoot->ObjectNumber, pagesRoot->Generation));
  }
  TPDFDictionary* catalog = GetRootDictionary();
  if (catalog->GetTypeName().empty()) catalog->SetValue("Type", s.NewName("Catalog"));
  catalog->SetValue("Pages", s.NewIndRef(pagesRoot->ObjectNumber, pagesRoot->Generation));
  Repaired = PageListRebuilt = true;
  return pagesRoot;
}
