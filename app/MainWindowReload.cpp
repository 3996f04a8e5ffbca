// SPDX-License-Identifier: Apache-2.0
// Reloading: the open document read again when its file changes on disk (a
// TeX or Typst run, an editor saving it) or when the user asks (View >
// Reload), and shown where the reader was.

#include "app/MainWindow.h"
#include "app/PageDrawQueue.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "app/FindBar.h"
#include "app/TextSearcher.h"
#include "api/Kestrel.h"

void TMainWindow::ReloadDocument() {
  if (!document_->IsOpen() || document_->File().isEmpty()) return;
  if (!document_->BeginReload()) return;
  const QString shortName = QFileInfo(document_->File()).fileName();
  // The new version is read into an engine of its own: the one that drew the
  // pages shown stays until the new one has the document whole.
  auto engine = std::make_unique<TOrvantaPDFLibrary1111>();
  QString password = document_->Password();
  const int loaded = document_->OpenWithPassword(*engine, document_->File().toStdU16String(), password);
  // What was read (or tried) is the version seen: a later change is read again.
  document_->Watcher().NoteCurrentVersion();
  if (loaded == 1 && engine->GetRepairedFlag() == 1 && PdfApi->GetRepairedFlag() != 1) {
    // A file being written reads as a damaged one, its end missing: the
    // document whole is shown when the writer is done.
    ShowStatus(tr("\"%1\" changed on disk and is incomplete or damaged: the last good pages stay shown.")
                   .arg(shortName));
  } else if (loaded < 0) {
    ShowStatus(tr("\"%1\" changed on disk and did not open with the password given: the last good "
                  "pages stay shown.")
                   .arg(shortName));
  } else if (loaded != 1) {
    ShowStatus(tr("\"%1\" changed on disk and could not be read: the last good pages stay shown.")
                   .arg(shortName));
  } else if (document_->IsOpen()) {  // not closed while the password was asked for
    ShowReloadedDocument(std::move(engine), password);
  }
  if (document_->EndReload()) ReloadDocument();
}

void TMainWindow::ShowReloadedDocument(std::unique_ptr<TKestrel> engine, const QString& password) {
  const TNavigationHistory::TPlace shown = PlaceShown();
  const TDocumentPlaces::TPlace view = PlaceOfView();
  const int quarterTurns = zoomLayout_->QuarterTurns();
  // Searches and page text read the file by its name with this password.
  navigation_->StopSearch();
  PdfApi = std::move(engine);
  // The page is kept when the new version still has it, else the last page
  // is shown; a crop area on a page that is gone goes with it.
  if (document_->Reloaded(password, static_cast<int>(PdfApi->GetPageTotal()))) {
    crop_->ClearSelection();
    crop_->ShowSelectionOutline();
  }
  if (PageArea) {
    if (document_->PageCount() < 2) DestroyPageScrollBar();
    if (document_->PageCount() >= 2 && !PageScrollBar) CreatePageScrollBar();
    if (PageScrollBar) {
      const QSignalBlocker block(PageScrollBar);
      PageScrollBar->setRange(1, document_->PageCount());
      PageScrollBar->setValue(document_->CurrentPage());
    }
    if (BoxScrollBar) BoxScrollBar->setVisible(document_->PageCount() < 2);
  }
  // Fit Width keeps the first page's aspect, which may have changed.
  int32_t pictureWidth = 0, pictureHeight = 0;
  if (PdfApi->GetPageBitmapSize(1, std::max(zoomLayout_->Dpi(), 1), pictureWidth, pictureHeight) == 1) {
    document_->SetOpenPictureSize(QSize(pictureWidth, pictureHeight));
  }
  PdfApi->ActivatePage(document_->CurrentPage());
  // The strip's workers read the new version too.
  if (PageQueue && PageQueue->IsOpen()) {
    PageQueue->Close();
    ShowDocumentInLayout();
  }
  navigation_->DocumentReloaded();
  LoadThumbnails();
  // The new page is drawn before it takes the old one's place, at the zoom
  // and turn shown and where the page stood.
  if (slideShow_->InSlideShow() || !PageArea) {
    RenderCurrentPage();
  } else {
    zoomLayout_->FitAsPlace(&view);
    if (quarterTurns != 0) zoomLayout_->RotateDisplayedPage(90 * quarterTurns);
    zoomLayout_->PlacePage(shown.Position.x(), shown.Position.y());
  }
  StatusPanel[2]->setText(PageText());
  if (PageNumberBox) PageNumberBox->setText(QString::number(document_->CurrentPage()));
  navigation_->SearchReloadedDocument(document_->CurrentPage());
  if (lastRenderOk_) ShowStatus(kReady);
  if (PdfApi->GetRepairedFlag() == 1)
    ShowStatus(tr("The file is damaged and was repaired: what could not be recovered is missing."));
}
