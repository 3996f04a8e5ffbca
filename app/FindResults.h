// SPDX-License-Identifier: Apache-2.0
// The matches of the search under way, in the order the searcher reports
// them (pages from where the search began, wrapping), and the current one:
// next and previous step through them, wrapping at the ends of the
// document, and say when they wrapped so that the window can tell the user.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

#include "app/TextSearcher.h"

class TFindResults {
  Q_DECLARE_TR_FUNCTIONS(TFindResults)

 public:
  // Forgets every match; the next search reports from page fromPage on.
  void Reset(int fromPage);
  // A page's matches, as the searcher reports them.
  void Add(const QList<TSearchMatch>& matches);

  enum class TStep { None, Moved, WrappedToStart, WrappedToEnd };
  // Moves to the next (or previous) match in document order and says
  // whether that went past the last (first) page. The first Next after a
  // reset picks the first match at or after the search's first page. None
  // when there is no match yet.
  TStep Next();
  TStep Previous();

  const TSearchMatch* Current() const;
  // The current match's place among all (1-based), 0 when none.
  int CurrentNumber() const;
  int Count() const { return int(matches_.size()); }
  // Every match of a page, for highlighting.
  QList<TSearchMatch> OnPage(int page) const;
  // "Match N of M", or the status of a step that wrapped.
  QString StatusText(TStep step) const;

 private:
  // The matches in document order (page, then as found on the page).
  QList<TSearchMatch> matches_;
  int current_ = -1;
  int fromPage_ = 1;
};
