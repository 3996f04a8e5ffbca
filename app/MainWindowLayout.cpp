// SPDX-License-Identifier: Apache-2.0
// The page layouts: the open document in the scrolled strip of pages, the
// current page following the page most in view, zoom about a point, and the
// View > Page Layout menu.

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "app/MainWindow.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/PageDrawQueue.h"
#include "app/PageLayoutView.h"
#include "app/ThumbnailPanel.h"
#include "api/Kestrel.h"

void TMainWindow::ShowDocumentInLayout() {
  if (!LayoutView || !PageArea) return;
  const bool strip = Settings.PageLayout != 0 && document_->IsOpen() && !slideShow_->InSlideShow();
  if (strip && PageQueue->IsOpen() == false) PageQueue->Open(document_->File(), document_->Password());
  if (!strip || !PageQueue->IsOpen()) {
    // The one-page view: the page view back in the page area.
    LayoutView->hide();
    LayoutView->SetCurrentPageWidget(nullptr);
    if (PageView->parentWidget() != PageArea) {
      PageView->setParent(PageArea);
      PageView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      PageView->show();
    }
    if (PageScrollBar) PageScrollBar->show();
    return;
  }
  // Every page's place at once: their sizes as drawn, not their pictures.
  QList<QSizeF> inches;
  inches.reserve(document_->PageCount());
  for (int page = 1; page <= document_->PageCount(); ++page) inches << ViewGeometry::DrawnPageInches(*PdfApi, page);
  LayoutView->setGeometry(PageArea->rect());
  LayoutView->SetLayout(TPageLayout(Settings.PageLayout), Settings.FirstPageAlone);
  LayoutView->SetPages(inches);
  LayoutView->SetCurrentPage(document_->CurrentPage());
  if (PageView->parentWidget() != LayoutView->viewport()) {
    PageView->setParent(LayoutView->viewport());
    // The strip takes the mouse and hands it on, so that a drag may start on any page.
    PageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
  LayoutView->SetCurrentPageWidget(PageView);
  if (PageScrollBar) PageScrollBar->hide();
  if (BoxScrollBar) BoxScrollBar->hide();
  if (acrossScrollBar_) acrossScrollBar_->hide();
  LayoutView->show();
  LayoutView->raise();
}

bool TMainWindow::ShowPageFromQueue() {
  const int rotation = (4 - zoomLayout_->QuarterTurns()) % 4 * 90;
  LayoutView->SetScale(zoomLayout_->Dpi(), zoomLayout_->PixelRatio(), (4 - zoomLayout_->QuarterTurns()) % 4);
  LayoutView->SetCurrentPage(document_->CurrentPage());
  const QSize pixels = LayoutView->PagePixels(document_->CurrentPage());
  bool exact = false;
  QImage image = PageQueue->Cached(document_->CurrentPage(), pixels, rotation, &exact);
  if (image.isNull() && startup_ && zoomLayout_->QuarterTurns() == 0) {
    // The page the start-up work drew before the window was made, fitted to
    // the one-page view: shown scaled at once while the strip's size is drawn.
    image = ImageFromBitmap(startup_->TakePage(document_->CurrentPage(), 0));
    exact = !image.isNull() && image.size() == pixels;
    if (exact) PageQueue->Put(document_->CurrentPage(), pixels, rotation, image);
  }
  if (image.isNull()) {
    image = QImage(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
  } else if (!exact) {
    image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (!exact) PageQueue->Request(document_->CurrentPage(), pixels, rotation, -1);
  pictureExact_ = exact;
  lastRenderOk_ = true;
  Picture = image;
  // Find marks and crop areas map between the page and the turned view
  // through the page's upright size: each page of the strip has its own.
  zoomLayout_->SetUnturnedSize(zoomLayout_->QuarterTurns() % 2 ? Picture.size().transposed() : Picture.size());
  PageView->SetPicture(Picture, zoomLayout_->PixelRatio());
  navigation_->ShowFindHighlights();
  crop_->PlaceCropAreaOnPage();
  return true;
}

void TMainWindow::DrawCurrentPageNow() {
  if (pictureExact_) return;
  if (OnePageFromQueue()) {
    const QImage image = RenderPageImage(document_->CurrentPage(), zoomLayout_->Dpi());
    if (image.isNull() || image.size() != onePagePixels_) return;
    PageQueue->Put(document_->CurrentPage(), onePagePixels_, 0, image);
    ShowOnePageFromQueue();
    StoreCleanPage();
    return;
  }
  if (!zoomLayout_->LayoutShown()) return;
  QImage image = RenderPageImage(document_->CurrentPage(), zoomLayout_->Dpi());
  if (image.isNull()) return;
  if (zoomLayout_->QuarterTurns() != 0) image = Rotate90(zoomLayout_->QuarterTurns() * 90, image);
  if (image.isNull()) return;
  const int page = document_->CurrentPage();
  PageQueue->Put(page, LayoutView->PagePixels(page), (4 - zoomLayout_->QuarterTurns()) % 4 * 90, image);
  ShowPageFromQueue();
  StoreCleanPage();
}

void TMainWindow::OnPageMostInView(int page) {
  if (!zoomLayout_->LayoutShown() || page < 1 || page > document_->PageCount() || page == document_->CurrentPage()) return;
  // A crop area being drawn keeps its page.
  if (crop_->IsOn() && PageView->OutlineShown()) return;
  document_->SetCurrentPage(page);
  PdfApi->ActivatePage(document_->CurrentPage());
  ShowPageFromQueue();
  StoreCleanPage();
  StatusPanel[2]->setText(PageText());
  if (PageNumberBox) PageNumberBox->setText(QString::number(document_->CurrentPage()));
  Thumbnails->SetCurrentPage(document_->CurrentPage());
}

void TMainWindow::ShowPageLayoutChoice(int layout, bool firstAlone) {
  for (int i = 0; i < 4; ++i) {
    if (PageLayoutItems[i]) PageLayoutItems[i]->setChecked(i == layout);
  }
  if (FirstPageAloneItem) FirstPageAloneItem->setChecked(firstAlone);
}

void TMainWindow::ReplaceDisplayedPicture(const QImage& picture) {
  Picture = picture;
  PageView->SetPicture(Picture, zoomLayout_->PixelRatio());
}

void TMainWindow::ShowFindHighlights() {
  if (navigation_) navigation_->ShowFindHighlights();
}

void TMainWindow::CropToolOff() {
  CropButton->setChecked(false);
  crop_->OnCropButton();
}

void TMainWindow::MoveSelection(QPoint anchor, QPoint corner) {
  crop_->SetShownSelection(anchor, corner);
}

bool TMainWindow::DocumentOpen() const { return document_->IsOpen(); }
int TMainWindow::ShownPageNumber() const { return document_->CurrentPage(); }
QSize TMainWindow::OpenPictureSize() const { return document_->OpenPictureSize(); }
