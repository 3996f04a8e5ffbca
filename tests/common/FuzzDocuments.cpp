// SPDX-License-Identifier: Apache-2.0
#include "tests/common/FuzzDocuments.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/LinkTargets.h"
#include "core/PageTree.h"
#include "output/CompactRewrite.h"
#include "platform/Stream.h"

namespace {

// The pages of a damaged file read, and the objects of its table.
constexpr int32_t kDamagedPages = 16;
constexpr size_t kDamagedObjects = 4000;
// Pages compared after a compact rewrite.
constexpr int32_t kRewrittenPages = 16;
// Nodes of a name tree visited to gather its names.
constexpr int kNameTreeNodes = 512;

// An indirect reference gives what Resolve returns, after one step only; any other object comes
// back as it is.
TPDFObject* Resolved(TPDFObject* object) {
  auto* ref = PDFObjectAs<TPDFIndRef>(object);
  return ref ? ref->Resolve() : object;
}

// The keys of the /Names arrays of a name tree, each node visited once.
void GatherNames(TPDFObject* root, std::vector<TPDFObject*>& names) {
  // The pending list is a stack, so the walk goes depth first; seen keeps a node shared by two
  // parents, or reached through a loop of /Kids, from being read twice.
  std::vector<TPDFObject*> pending{root};
  std::unordered_set<TPDFObject*> seen;
  int nodes = 0;
  // nodes grows on every pop, skipped nodes included, so at most kNameTreeNodes pops happen.
  while (!pending.empty() && nodes++ < kNameTreeNodes && names.size() < size_t(kFuzzNamedDestinations)) {
    auto* node = PDFObjectAs<TPDFDictionary>(Resolved(pending.back()));
    pending.pop_back();
    if (!node || !seen.insert(node).second) continue;
    // Keys sit at even places; i + 1 < count drops a last key without a value, so five items give
    // the keys at 0 and 2.
    if (auto* pairs = PDFObjectAs<TPDFArray>(Resolved(node->GetValue("Names"))))
      for (int32_t i = 0; i + 1 < pairs->GetCount() && names.size() < size_t(kFuzzNamedDestinations); i += 2)
        names.push_back(pairs->GetItem(i));
    if (auto* kids = PDFObjectAs<TPDFArray>(Resolved(node->GetValue("Kids"))))
      for (int32_t i = 0; i < kids->GetCount() && i < kNameTreeNodes; ++i) pending.push_back(kids->GetItem(i));
  }
}

// A page's content, its streams decoded one after another; what does not
// decode is left out.
std::string PageContent(TPDFDictionary* page) {
  std::string content;
  if (!page) return content;
  TPDFObject* contents = Resolved(page->GetValue("Contents"));
  // A single object is the only part; an array is replaced by its items, each resolved.
  std::vector<TPDFObject*> parts{contents};
  if (auto* array = PDFObjectAs<TPDFArray>(contents)) {
    parts.clear();
    for (int32_t i = 0; i < array->GetCount(); ++i) parts.push_back(Resolved(array->GetItem(i)));
  }
  for (TPDFObject* part : parts) {
    std::string data;
    if (auto* stream = PDFObjectAs<TPDFStream>(part); stream && stream->Decode(data)) content += data;
  }
  return content;
}

}  // namespace

TFuzzNavigation ReadFuzzNavigation(const std::string& pdf) {
  TFuzzNavigation read;
  {
    TOrvantaPDFLibrary1111 api;
    TMemoryStream in(pdf);
    // Any answer but 1 returns the result as constructed, with nothing counted.
    if (api.OpenDocumentStream(in, u"") != 1) return read;
    read.Opened = true;
    std::vector<TKestrelOutlineItem> items;
    read.OutlineItems = api.GetOutlineItems(items);
    // Links are counted on pages 1 to kFuzzLinkPages at most; a page whose call does not answer 1
    // adds nothing.
    const int32_t pages = std::min(api.GetPageTotal(), kFuzzLinkPages);
    for (int32_t page = 1; page <= pages; ++page) {
      std::vector<TKestrelLink> links;
      if (api.GetPageLinks(page, links) == 1) read.Links += int32_t(links.size());
    }
  }
  TPDFDocument doc;
  // The names are read from the catalog, so the bytes are loaded again at the object level; a
  // failed load or a missing trailer keeps only the counts above.
  if (doc.LoadFromBorrowedBytes(pdf, u"") != 0 || !doc.Trailer) return read;
  auto* root = PDFObjectAs<TPDFDictionary>(Resolved(doc.Trailer->GetValue("Root")));
  if (!root) return read;
  std::vector<TPDFObject*> names;
  if (auto* tree = PDFObjectAs<TPDFDictionary>(Resolved(root->GetValue("Names"))))
    GatherNames(tree->GetValue("Dests"), names);
  // The older /Dests dictionary adds keys until the list holds twice kFuzzNamedDestinations, so it
  // can add as many again after a full tree.
  if (auto* dests = PDFObjectAs<TPDFDictionary>(Resolved(root->GetValue("Dests"))))
    for (int32_t i = 0; i < dests->GetCount() && names.size() < size_t(kFuzzNamedDestinations) * 2; ++i)
      if (dests->GetEntry(i).Key) names.push_back(dests->GetEntry(i).Key);
  TPDFLinkResolver resolver(doc);
  for (TPDFObject* name : names) {
    ++read.Names;
    if (resolver.DestinationTarget(name).Kind == TPDFLinkTarget::kPage) ++read.NamesToPages;
  }
  // A name no file holds reads the whole tree in vain.
  TPDFObject* absent = doc.Store->ParseObject("(no such destination in any file)");
  resolver.DestinationTarget(absent);
  return read;
}

std::string CutAndFlippedPDF(const uint8_t* data, size_t size) {
  if (size < 3) return std::string();
  // Bytes 0 and 1 set the share cut off the end, the low three bits of byte 2 the number of flips
  // (0 to 7), and each flip takes three more bytes: with two flips the PDF starts at byte 9.
  const size_t flips = data[2] & 7;
  const size_t head = 3 + 3 * flips;
  if (size < head) return std::string();
  std::string pdf(reinterpret_cast<const char*>(data + head), size - head);
  // The share is the 16-bit value over 65536: 0x8000 on 1000 bytes cuts 500, and the cut stays
  // below the length of any non-empty PDF.
  const size_t cut = size_t((uint64_t(data[0]) << 8 | data[1]) * pdf.size() / 65536);
  pdf.resize(pdf.size() - cut);
  for (size_t i = 0; i < flips && !pdf.empty(); ++i) {
    const uint8_t* flip = data + 3 + 3 * i;
    // The flip's first two bytes place it within what is left in the same way, so at stays in
    // range, and its third byte is XORed into that character.
    const size_t at = size_t((uint64_t(flip[0]) << 8 | flip[1]) * pdf.size() / 65536);
    pdf[at] = char(uint8_t(pdf[at]) ^ flip[2]);
  }
  return pdf;
}

int32_t ReadDamagedPDF(const std::string& pdf) {
  TPDFDocument doc;
  if (doc.LoadFromBorrowedBytes(pdf, u"") != 0) return -1;
  // GetObject is called on each of the first kDamagedObjects table entries, whether a page uses
  // them or not, and its result is discarded.
  for (size_t i = 0; i < doc.IndirectObjects.size() && i < kDamagedObjects; ++i) doc.IndirectObjects[i]->GetObject();
  // A file that loads without a page tree reads as 0 pages, told apart from a failed load's -1.
  if (!doc.PageTree) return 0;
  const int32_t pages = std::min(doc.PageTree->GetPageCount(), kDamagedPages);
  int32_t read = 0;
  for (int32_t n = 1; n <= pages; ++n) {
    // As the viewer shows a page: selected, measured, its content read.
    doc.PageTree->SelectPage(n);
    doc.PageTree->GetPageWidth();
    doc.PageTree->GetPageHeight();
    TPDFDictionary* page = doc.PageTree->GetPageDictionary(n);
    if (!page) continue;
    PageContent(page);
    ++read;
  }
  return read;
}

bool CompactRewriteKeepsPages(std::string_view pdf) {
  std::string compact;
  // A rewrite that does not succeed passes the check; only one that produced output is compared.
  if (!RewriteCompactPDF(pdf, compact)) return true;
  TPDFDocument before, after;
  if (before.LoadFromBorrowedBytes(pdf, u"") != 0 || after.LoadFromBorrowedBytes(compact, u"") != 0 ||
      !before.PageTree || !after.PageTree)
    return false;
  const int32_t pages = before.PageTree->GetPageCount();
  if (after.PageTree->GetPageCount() != pages) return false;
  // Page counts must agree over the whole file, but decoded content is compared on the first
  // kRewrittenPages pages only.
  for (int32_t n = 1; n <= std::min(pages, kRewrittenPages); ++n)
    if (PageContent(before.PageTree->GetPageDictionary(n)) != PageContent(after.PageTree->GetPageDictionary(n)))
      return false;
  return true;
}
