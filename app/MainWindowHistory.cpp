// SPDX-License-Identifier: Apache-2.0
// Back and forward: the places the reader jumped from, and the commands that
// return to them.

#include "app/MainWindow.h"

#include <QAction>

// Records and revisits places in the document for back and forward commands. A place is the
// current page plus the top-left of the shown page rectangle, or the origin in the page layout or
// slide show. NoteJump stores the place before a jump. GoBack and GoForward pass the place shown
// now to the history and show the place it returns. Every path ends by enabling or disabling the
// Back and Forward items to match the history.
TNavigationHistory::TPlace TMainWindow::PlaceShown() const {
  return {document_->CurrentPage(), PageArea && !slideShow_->InSlideShow() ? zoomLayout_->ShownPageRect().topLeft() : QPoint()};
}

void TMainWindow::NoteJump() {
  // With no page shown yet, there is no place to come back to.
  if (!document_->IsOpen() || document_->CurrentPage() < 1) return;
  document_->History().NoteJumpFrom(PlaceShown());
  SyncHistoryItems();
}

void TMainWindow::GoBack() {
  if (!document_->IsOpen()) return;
  // An empty result leaves the view unchanged, but the items are still synced.
  if (const std::optional<TNavigationHistory::TPlace> place = document_->History().Back(PlaceShown())) ShowPlace(*place);
  SyncHistoryItems();
}

void TMainWindow::GoForward() {
  if (!document_->IsOpen()) return;
  if (const std::optional<TNavigationHistory::TPlace> place = document_->History().Forward(PlaceShown())) ShowPlace(*place);
  SyncHistoryItems();
}

void TMainWindow::ShowPlace(const TNavigationHistory::TPlace& place) {
  // A stored page outside the document's range is ignored.
  if (place.Page < 1 || place.Page > document_->PageCount()) return;
  if (place.Page != document_->CurrentPage()) {
    document_->SetCurrentPage(place.Page);
    RenderCurrentPage();
  }
  // This runs after RenderCurrentPage, which puts a new page at its top, so the stored position is
  // what stays.
  if (PageArea && !slideShow_->InSlideShow()) zoomLayout_->PlacePage(place.Position.x(), place.Position.y());
}

void TMainWindow::SyncHistoryItems() {
  // Either item may be missing.
  if (backItem_) backItem_->setEnabled(document_->History().CanGoBack());
  if (forwardItem_) forwardItem_->setEnabled(document_->History().CanGoForward());
}
