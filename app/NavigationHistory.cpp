// SPDX-License-Identifier: Apache-2.0
#include "app/NavigationHistory.h"

namespace {

// Adds place unless it equals the latest entry, so several jumps from one place leave a single
// entry; past kDepth the oldest is dropped, so the 101st push removes the first.
void PushKept(QList<TNavigationHistory::TPlace>& places, const TNavigationHistory::TPlace& place) {
  if (!places.isEmpty() && places.last() == place) return;
  places.append(place);
  while (places.size() > TNavigationHistory::kDepth) places.removeFirst();
}

}  // namespace

// A new jump clears the places ahead, as a browser does after going back.
void TNavigationHistory::NoteJumpFrom(const TPlace& here) {
  PushKept(back_, here);
  forward_.clear();
}

// Here goes onto the forward list so that Forward returns to it; the latest back entry is taken
// off and returned.
std::optional<TNavigationHistory::TPlace> TNavigationHistory::Back(const TPlace& here) {
  if (back_.isEmpty()) return std::nullopt;
  PushKept(forward_, here);
  return back_.takeLast();
}

std::optional<TNavigationHistory::TPlace> TNavigationHistory::Forward(const TPlace& here) {
  if (forward_.isEmpty()) return std::nullopt;
  PushKept(back_, here);
  return forward_.takeLast();
}

void TNavigationHistory::Clear() {
  back_.clear();
  forward_.clear();
}
