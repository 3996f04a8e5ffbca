// SPDX-License-Identifier: Apache-2.0
// The thumbnails panel at the side of the page (View > Thumbnails), a tab
// beside the outline when both are shown.

#include "app/MainWindow.h"

#include <QAction>
#include <QDockWidget>

#include "app/SidePanelDock.h"
#include "app/ThumbnailPanel.h"
#include "api/Kestrel.h"

namespace {

constexpr int kThumbnailsDockWidth = 170;

}  // namespace

void TMainWindow::BuildThumbnails() {
  Thumbnails = new TThumbnailPanel(this);
  ThumbnailsDock = AddSidePanelDock(*this, tr("Thumbnails"), QStringLiteral("ThumbnailsDock"), Thumbnails, [this] {
    Settings.ThumbnailsShown = false;
    if (ThumbnailsItem) ThumbnailsItem->setChecked(false);
  });
  tabifyDockWidget(navigation_->OutlineDock(), ThumbnailsDock);
  connect(Thumbnails, &TThumbnailPanel::PageChosen, this, &TMainWindow::GoToThumbnailPage);
}

void TMainWindow::ToggleThumbnailsPanel() {
  Settings.ThumbnailsShown = ThumbnailsItem ? ThumbnailsItem->isChecked() : !Settings.ThumbnailsShown;
  ShowThumbnailsPanel();
}

void TMainWindow::ShowThumbnailsPanel() {
  if (ThumbnailsItem) ThumbnailsItem->setChecked(Settings.ThumbnailsShown);
  const bool show = Settings.ThumbnailsShown && document_->IsOpen() && !slideShow_->InSlideShow();
  if (show == ThumbnailsDock->isVisible()) return;
  if (!show) {
    ThumbnailsDock->hide();
    return;
  }
  // The pages' shapes are read when the panel is first shown for the document.
  if (Thumbnails->PageCount() == 0) LoadThumbnails();
  ThumbnailsDock->show();
  ThumbnailsDock->raise();
  if (!navigation_->OutlineDock()->isVisible()) resizeDocks({ThumbnailsDock}, {kThumbnailsDockWidth}, Qt::Horizontal);
}

void TMainWindow::LoadThumbnails() {
  QList<QSizeF> sizes;
  const bool wanted = Settings.ThumbnailsShown && document_->IsOpen();
  if (wanted) {
    // The shape of every page, from its size in pixels at 72 dpi (the box
    // drawn, turned as the page asks).
    sizes.reserve(document_->PageCount());
    for (int page = 1; page <= document_->PageCount(); ++page) {
      int32_t w = 0, h = 0;
      if (PdfApi->GetPageBitmapSize(page, 72, w, h) != 1 || w <= 0 || h <= 0) w = h = 0;
      sizes.append(QSizeF(w, h));
    }
  }
  Thumbnails->SetDocument(wanted ? document_->File() : QString(), document_->Password(), sizes);
  Thumbnails->SetCurrentPage(document_->CurrentPage());
  ShowThumbnailsPanel();
}

void TMainWindow::GoToThumbnailPage(int page) {
  if (!document_->IsOpen() || page < 1 || page > document_->PageCount() || page == document_->CurrentPage()) return;
  NoteJump();
  document_->SetCurrentPage(page);
  RenderCurrentPage();
}
