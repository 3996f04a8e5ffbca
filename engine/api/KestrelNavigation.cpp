// SPDX-License-Identifier: Apache-2.0
// The API object's calls for finding and following: a page's words, text
// found on a page, a page's links and the document's outline, with their
// boxes and positions given on the page as drawn, in the document's unit and
// corner or in those the caller names.
#include <cmath>
#include <exception>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/Outline.h"
#include "core/PageTree.h"
#include "render/Renderer.h"
#include "text/PageWords.h"
#include "text/TextSearch.h"

namespace {

// Marks a target value the document does not give; Zoom, X and Y take it when they have no value.
constexpr double kUnset = TPDFLinkTarget::kUnset;

}  // namespace

// One resolver per document, made on first use and kept in LinkResolvers under the document's
// address, so links and outline items of the same document share it.
TPDFLinkResolver& TKestrel::LinkResolverOf(TPDFDocument& document) {
  std::unique_ptr<TPDFLinkResolver>& resolver = LinkResolvers[&document];
  if (!resolver) resolver = std::make_unique<TPDFLinkResolver>(document);
  return *resolver;
}

// Takes a box on the drawn page as left, bottom, right, top and returns it as the caller's x, y,
// width and height. A point is passed as a box whose two corners are the same.
TKestrelRect TKestrel::DrawnBoxToUser(const TCallerUnits& units, const TDrawnPage& page, double left,
                                      double bottom, double right, double top) {
  TKestrelRect r;
  units.BoxForCaller(page, {left, bottom, right, top}, r.X, r.Y, r.Width, r.Height);
  return r;
}

// Copies the target's kind, page and view; a zoom of zero or less becomes kUnset. Only a page
// target gets a position; every other kind returns with X and Y unset.
TKestrelTarget TKestrel::TargetToUser(const TCallerUnits& units, const TPDFLinkTarget& target) {
  TKestrelTarget out;
  out.Kind = TKestrelTarget::TKind(target.Kind);
  out.Page = target.Page;
  out.View = target.View;
  out.Zoom = target.Zoom > 0 ? target.Zoom : kUnset;
  out.X = out.Y = kUnset;
  switch (target.Kind) {
    case TPDFLinkTarget::kUri: out.Text = target.Uri; break;
    case TPDFLinkTarget::kOtherFile:
    case TPDFLinkTarget::kLaunch:
      out.Text = target.File;
      out.Name = target.Name;
      break;
    case TPDFLinkTarget::kOtherAction: out.Text.assign(target.Action.begin(), target.Action.end()); break;
    default: break;
  }
  if (target.Kind != TPDFLinkTarget::kPage) return out;
  // A page number the tree cannot find leaves X and Y unset.
  TPDFDictionary* page = SelectedDocument->PageTree->PageKeepingSelection(target.Page);
  if (!page) return out;
  const TDrawnPage frame = DrawnPageOf(page, PageBoxCode);
  const TPDFMatrix& m = frame.ToDrawn;
  // The drawn page's x comes from the page's x unless a quarter turn swaps them.
  const bool straight = std::fabs(m.a) >= std::fabs(m.c);
  // A coordinate the target leaves out is taken as 0 only so the point can be transformed; the
  // matching output stays kUnset.
  const bool hasLeft = std::isfinite(target.Left), hasTop = std::isfinite(target.Top);
  const TPDFPoint d = TransformByMatrix(m, {hasLeft ? target.Left : 0, hasTop ? target.Top : 0});
  const TKestrelRect at = DrawnBoxToUser(units, frame, d.x, d.y, d.x, d.y);
  // Under a quarter turn the drawn x comes from the page's y. For example, with /Rotate 90 m.a is
  // 0 and |m.c| is 1, so a target with only Top gets X and not Y.
  if (straight ? hasLeft : hasTop) out.X = at.X;
  if (straight ? hasTop : hasLeft) out.Y = at.Y;
  // A FitR area is given only when all four of its sides are finite; it is mapped from the page's
  // box onto the drawn page first.
  if (target.View == "FitR" && std::isfinite(target.Left) && std::isfinite(target.Bottom) &&
      std::isfinite(target.Right) && std::isfinite(target.Top)) {
    const TPDFBox area = frame.PageBoxOnDrawnPage({target.Left, target.Bottom, target.Right, target.Top});
    out.Area = DrawnBoxToUser(units, frame, area.X0, area.Y0, area.X1, area.Y1);
  }
  return out;
}

// Returns 0 and an empty list for a page out of range, a page whose lines cannot be read, or a
// throw. Each word keeps the line index CutWords gave it.
int32_t TKestrel::GetPageWords(int32_t page, std::vector<TKestrelWord>& words) {
  words.clear();
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  if (page < 1 || page > tree.GetPageCount()) return 0;
  try {
    TPDFPageLines lines;
    if (!ReadPageLines(tree, page, PageBoxCode, lines)) return 0;
    const TCallerUnits units = ChosenUnits();
    for (TPDFPageWord& word : CutWords(lines.Lines))
      words.push_back({std::move(word.Text),
                       DrawnBoxToUser(units, lines.Frame, word.Box.Left, word.Box.Bottom, word.Box.Right, word.Box.Top),
                       word.Line});
    return 1;
  } catch (const std::exception&) {
    words.clear();
    return 0;
  }
}

// Uses the document's chosen unit and corner; the overload below takes the caller's.
int32_t TKestrel::FindPageText(int32_t page, const std::u16string& what, int32_t options,
                               std::vector<TKestrelTextMatch>& matches) {
  return FindPageTextIn(ChosenUnits(), page, what, options, matches);
}

int32_t TKestrel::FindPageText(int32_t page, const std::u16string& what, int32_t options,
                               std::vector<TKestrelTextMatch>& matches, int32_t units, int32_t corner) {
  return FindPageTextIn(CallerUnits(units, corner), page, what, options, matches);
}

// A search text that prepares to nothing, or a page out of range, returns 0 with LastError left at
// 0. An unreadable page or a throw sets kErrorLoad. A page with no match still returns 1.
int32_t TKestrel::FindPageTextIn(const TCallerUnits& units, int32_t page, const std::u16string& what,
                                 int32_t options, std::vector<TKestrelTextMatch>& matches) {
  matches.clear();
  LastError = 0;
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  const std::u32string prepared = PrepareSearchText(what);
  if (prepared.empty() || page < 1 || page > tree.GetPageCount()) return 0;
  try {
    TPDFPageLines lines;
    if (!ReadPageLines(tree, page, PageBoxCode, lines)) {
      LastError = kErrorLoad;
      return 0;
    }
    TPDFFindOptions findOptions;
    findOptions.WholeWords = (options & kFindWholeWords) != 0;
    findOptions.MatchAccents = (options & kFindMatchAccents) != 0;
    for (const TPDFTextHit& hit : FindInLines(lines.Lines, prepared, findOptions)) {
      // A hit without boxes has nothing to place and is skipped.
      if (hit.Boxes.empty()) continue;
      TKestrelTextMatch match;
      match.Page = page;
      // Parts holds each box of the hit, so a match running over two lines has two parts. Box is
      // their union, grown from the first box.
      TPDFTextBox all = hit.Boxes.front();
      for (const TPDFTextBox& box : hit.Boxes) {
        all = UniteBoxes(all, box);
        match.Parts.push_back(DrawnBoxToUser(units, lines.Frame, box.Left, box.Bottom, box.Right, box.Top));
      }
      match.Box = DrawnBoxToUser(units, lines.Frame, all.Left, all.Bottom, all.Right, all.Top);
      matches.push_back(std::move(match));
    }
    return 1;
  } catch (const std::exception&) {
    matches.clear();
    LastError = kErrorLoad;
    return 0;
  }
}

int32_t TKestrel::GetPageLinks(int32_t page, std::vector<TKestrelLink>& links) {
  return GetPageLinksIn(ChosenUnits(), page, links);
}

int32_t TKestrel::GetPageLinks(int32_t page, std::vector<TKestrelLink>& links, int32_t units, int32_t corner) {
  return GetPageLinksIn(CallerUnits(units, corner), page, links);
}

// Link rectangles are read in the page's own space and turned onto the drawn page before they are
// converted. A page the tree cannot return gives 0 like a page out of range.
int32_t TKestrel::GetPageLinksIn(const TCallerUnits& units, int32_t page, std::vector<TKestrelLink>& links) {
  links.clear();
  TPDFPageTree& tree = *SelectedDocument->PageTree;
  if (page < 1 || page > tree.GetPageCount()) return 0;
  try {
    TPDFDictionary* dict = tree.PageKeepingSelection(page);
    if (!dict) return 0;
    const TDrawnPage frame = DrawnPageOf(dict, PageBoxCode);
    for (const TPDFPageLink& link : ReadPageLinks(LinkResolverOf(*SelectedDocument), dict)) {
      const TPDFBox box = frame.PageBoxOnDrawnPage({link.Left, link.Bottom, link.Right, link.Top});
      links.push_back({DrawnBoxToUser(units, frame, box.X0, box.Y0, box.X1, box.Y1), TargetToUser(units, link.Target)});
    }
    return 1;
  } catch (const std::exception&) {
    links.clear();
    return 0;
  }
}

int32_t TKestrel::GetOutlineItems(std::vector<TKestrelOutlineItem>& items) {
  return GetOutlineItemsIn(ChosenUnits(), items);
}

int32_t TKestrel::GetOutlineItems(std::vector<TKestrelOutlineItem>& items, int32_t units, int32_t corner) {
  return GetOutlineItemsIn(CallerUnits(units, corner), items);
}

// Returns the number of items. A throw empties the list and returns 0, the same as a document
// without an outline.
int32_t TKestrel::GetOutlineItemsIn(const TCallerUnits& units, std::vector<TKestrelOutlineItem>& items) {
  items.clear();
  try {
    for (const TPDFOutlineItem& item : ReadOutline(*SelectedDocument, LinkResolverOf(*SelectedDocument)))
      items.push_back({item.Depth, item.Title, item.Count, item.HasChildren, TargetToUser(units, item.Target)});
  } catch (const std::exception&) {
    items.clear();
  }
  return int32_t(items.size());
}
