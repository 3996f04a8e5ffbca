// SPDX-License-Identifier: Apache-2.0
// The outline tree walked sibling by sibling, one level of recursion per
// level of the tree.
#include "core/Outline.h"

#include <unordered_set>

#include "core/Document.h"
#include "core/Objects.h"

namespace {

struct TOutlineWalk {
  TPDFLinkResolver& Resolver;
  std::vector<TPDFOutlineItem>& Items;
  std::unordered_set<const TPDFObject*> Seen;

  // The items of one level, starting at first.
  void ReadLevel(TPDFObject* first, int depth) {
    if (depth >= kMaxOutlineDepth) return;
    for (auto* item = ResolvedAs<TPDFDictionary>(first); item;
         item = item->GetDictionary("Next")) {
      if (Items.size() >= size_t(kMaxOutlineItems) || !Seen.insert(item).second) return;
      TPDFOutlineItem entry;
      entry.Depth = depth;
      if (const auto* title = ResolvedAs<TPDFString>(item->GetValue("Title")))
        entry.Title = title->GetText();
      // A NUL ends the title for the producers that wrote one.
      if (const size_t end = entry.Title.find(u'\0'); end != std::u16string::npos) entry.Title.resize(end);
      entry.Count = item->GetInteger("Count", entry.Count);
      entry.Target = Resolver.ItemTarget(item);
      const size_t at = Items.size();
      Items.push_back(std::move(entry));
      ReadLevel(item->GetValue("First"), depth + 1);
      // Children that were all met before (or too deep) leave none.
      Items[at].HasChildren = Items.size() > at + 1;
    }
  }
};

}  // namespace

std::vector<TPDFOutlineItem> ReadOutline(TPDFDocument& document, TPDFLinkResolver& resolver) {
  std::vector<TPDFOutlineItem> items;
  auto* root = ResolvedAs<TPDFDictionary>(document.Trailer ? document.Trailer->GetValue("Root") : nullptr);
  auto* outlines = root ? root->GetDictionary("Outlines") : nullptr;
  if (!outlines) return items;
  TOutlineWalk walk{resolver, items, {}};
  walk.Seen.insert(outlines);
  walk.ReadLevel(outlines->GetValue("First"), 0);
  return items;
}
