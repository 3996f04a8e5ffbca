// SPDX-License-Identifier: Apache-2.0
// Back and forward through the places a reader jumped from: a jump (a link,
// an outline item, a find result, a page typed or asked for, the first or
// last page) notes the place it leaves; back returns there, forward undoes
// the back. A new jump after going back drops the places ahead.
#pragma once

#include <QList>
#include <QPoint>
#include <optional>

class TNavigationHistory {
 public:
  // A place in the document: its page and where the page stood in the view.
  struct TPlace {
    int Page = 0;
    QPoint Position;
    bool operator==(const TPlace&) const = default;
  };
  // The places kept each way; the oldest go first.
  static constexpr int kDepth = 100;

  // Before a jump from here: here is the place back returns to.
  void NoteJumpFrom(const TPlace& here);
  // The place to go back (forward) to from here, which forward (back) then
  // returns to; none at the end of the history.
  std::optional<TPlace> Back(const TPlace& here);
  std::optional<TPlace> Forward(const TPlace& here);
  bool CanGoBack() const { return !back_.isEmpty(); }
  bool CanGoForward() const { return !forward_.isEmpty(); }
  // A new document: its places start afresh.
  void Clear();

 private:
  QList<TPlace> back_, forward_;  // the latest last
};
