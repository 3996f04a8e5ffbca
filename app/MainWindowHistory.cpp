// SPDX-License-Identifier: Apache-2.0
// Back and forward: the places the reader jumped from, and the commands that
// return to them.

#include "app/MainWindow.h"

#include <QAction>

TNavigationHistory::TPlace TMainWindow::PlaceShown() const {
  return {CurrentPage, PageArea && !SlideShowActive ? zoomLayout_->ShownPageRect().topLeft() : QPoint()};
}

void TMainWindow::NoteJump() {
  if (DocumentBasePath.isEmpty() || CurrentPage < 1) return;
  history_.NoteJumpFrom(PlaceShown());
  SyncHistoryItems();
}

void TMainWindow::GoBack() {
  if (DocumentBasePath.isEmpty()) return;
  if (const std::optional<TNavigationHistory::TPlace> place = history_.Back(PlaceShown())) ShowPlace(*place);
  SyncHistoryItems();
}

void TMainWindow::GoForward() {
  if (DocumentBasePath.isEmpty()) return;
  if (const std::optional<TNavigationHistory::TPlace> place = history_.Forward(PlaceShown())) ShowPlace(*place);
  SyncHistoryItems();
}

void TMainWindow::ShowPlace(const TNavigationHistory::TPlace& place) {
  if (place.Page < 1 || place.Page > PageCount) return;
  if (place.Page != CurrentPage) {
    CurrentPage = place.Page;
    RenderCurrentPage();
  }
  if (PageArea && !SlideShowActive) zoomLayout_->PlacePage(place.Position.x(), place.Position.y());
}

void TMainWindow::SyncHistoryItems() {
  if (backItem_) backItem_->setEnabled(history_.CanGoBack());
  if (forwardItem_) forwardItem_->setEnabled(history_.CanGoForward());
}
