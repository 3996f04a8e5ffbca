// SPDX-License-Identifier: Apache-2.0
#include "app/FindResults.h"

#include <algorithm>

// Setting current_ to -1 makes the next Next or Previous choose its match from fromPage_ instead
// of stepping on from a current one.
void TFindResults::Reset(int fromPage) {
  matches_.clear();
  current_ = -1;
  fromPage_ = fromPage;
}

void TFindResults::Add(const QList<TSearchMatch>& matches) {
  // An empty batch changes nothing; otherwise the first match's page stands for the whole batch,
  // so each call is taken to hold one page's matches.
  if (matches.isEmpty()) return;
  const int page = matches.front().Page;
  // Pages arrive from fromPage on and then wrap, so a page goes before the
  // first kept page that comes after it in the document.
  auto at = std::find_if(matches_.begin(), matches_.end(), [page](const TSearchMatch& m) { return m.Page > page; });
  // Example: kept matches on pages 2, 2 and 7 and a batch for page 5 arrives; the first match past
  // page 5 is at index 2, so the batch is inserted there.
  const int index = int(at - matches_.begin());
  // A current match at or past the insertion point shifts by the batch size so current_ still
  // names the same match: current 2, three matches inserted at 2, becomes 5.
  if (current_ >= index) current_ += int(matches.size());
  for (int i = 0; i < matches.size(); ++i) matches_.insert(index + i, matches[i]);
}

TFindResults::TStep TFindResults::Next() {
  if (matches_.isEmpty()) return TStep::None;
  if (current_ < 0) {
    auto at = std::find_if(matches_.begin(), matches_.end(),
                           [this](const TSearchMatch& m) { return m.Page >= fromPage_; });
    // With no match at or after fromPage_, the document's first match is taken instead.
    current_ = at == matches_.end() ? 0 : int(at - matches_.begin());
    // Going back to the first match counts as wrapping only when the search began after page 1.
    return at == matches_.end() && fromPage_ > 1 ? TStep::WrappedToStart : TStep::Moved;
  }
  if (current_ + 1 < matches_.size()) {
    ++current_;
    return TStep::Moved;
  }
  current_ = 0;
  return TStep::WrappedToStart;
}

TFindResults::TStep TFindResults::Previous() {
  if (matches_.isEmpty()) return TStep::None;
  if (current_ < 0) {
    auto at = std::find_if(matches_.rbegin(), matches_.rend(),
                           [this](const TSearchMatch& m) { return m.Page < fromPage_; });
    // A reverse iterator at distance d from rend stands for forward index d-1: with five matches
    // and the hit one step from rbegin, rend-at is 4 and the index is 3.
    current_ = at == matches_.rend() ? int(matches_.size()) - 1 : int(matches_.rend() - at) - 1;
    // With nothing before fromPage_, the last match is taken and the step is reported as a wrap to
    // the end.
    return at == matches_.rend() ? TStep::WrappedToEnd : TStep::Moved;
  }
  if (current_ > 0) {
    --current_;
    return TStep::Moved;
  }
  // Stepping back from the first match lands on the last one.
  current_ = int(matches_.size()) - 1;
  return TStep::WrappedToEnd;
}

const TSearchMatch* TFindResults::Current() const {
  // The bounds check also covers current_ being -1 after a reset.
  return current_ >= 0 && current_ < matches_.size() ? &matches_[current_] : nullptr;
}

int TFindResults::CurrentNumber() const { return Current() ? current_ + 1 : 0; }

// A linear scan over every kept match, keeping their order on the page.
QList<TSearchMatch> TFindResults::OnPage(int page) const {
  QList<TSearchMatch> out;
  for (const TSearchMatch& m : matches_)
    if (m.Page == page) out.append(m);
  return out;
}

QString TFindResults::StatusText(TStep step) const {
  if (step == TStep::None) return tr("No match.");
  // Reads the state the step left behind, so it is called after Next or Previous with that step's
  // result.
  const int number = CurrentNumber(), count = Count();
  if (step == TStep::WrappedToStart)
    return tr("Reached the end of the document, continued from the beginning. Match %1 of %2.").arg(number).arg(count);
  if (step == TStep::WrappedToEnd)
    return tr("Reached the beginning of the document, continued from the end. Match %1 of %2.").arg(number).arg(count);
  return tr("Match %1 of %2.").arg(number).arg(count);
}
