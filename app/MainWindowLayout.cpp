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

bool TMainWindow::LayoutShown() const {
  return LayoutView && PageArea && !SlideShowActive && Settings.PageLayout != 0 && !DocumentBasePath.isEmpty();
}

void TMainWindow::ShowDocumentInLayout() {
  if (!LayoutView || !PageArea) return;
  const bool strip = Settings.PageLayout != 0 && !DocumentBasePath.isEmpty() && !SlideShowActive;
  if (strip && PageQueue->IsOpen() == false) PageQueue->Open(DocumentFileName, DocumentPassword);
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
  inches.reserve(PageCount);
  for (int page = 1; page <= PageCount; ++page) inches << ViewGeometry::DrawnPageInches(*PdfApi, page);
  LayoutView->setGeometry(PageArea->rect());
  LayoutView->SetLayout(TPageLayout(Settings.PageLayout), Settings.FirstPageAlone);
  LayoutView->SetPages(inches);
  LayoutView->SetCurrentPage(CurrentPage);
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
  const int rotation = (4 - ViewQuarterTurns) % 4 * 90;
  LayoutView->SetScale(DisplayDpi, PixelRatio(), (4 - ViewQuarterTurns) % 4);
  LayoutView->SetCurrentPage(CurrentPage);
  const QSize pixels = LayoutView->PagePixels(CurrentPage);
  bool exact = false;
  QImage image = PageQueue->Cached(CurrentPage, pixels, rotation, &exact);
  if (image.isNull() && startup_ && ViewQuarterTurns == 0) {
    // The page the start-up work drew before the window was made, fitted to
    // the one-page view: shown scaled at once while the strip's size is drawn.
    image = ImageFromBitmap(startup_->TakePage(CurrentPage, 0));
    exact = !image.isNull() && image.size() == pixels;
    if (exact) PageQueue->Put(CurrentPage, pixels, rotation, image);
  }
  if (image.isNull()) {
    image = QImage(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
  } else if (!exact) {
    image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (!exact) PageQueue->Request(CurrentPage, pixels, rotation, -1);
  pictureExact_ = exact;
  lastRenderOk_ = true;
  Picture = image;
  // Find marks and crop areas map between the page and the turned view
  // through the page's upright size: each page of the strip has its own.
  viewUnturnedSize_ = ViewQuarterTurns % 2 ? Picture.size().transposed() : Picture.size();
  PageView->SetPicture(Picture, PixelRatio());
  navigation_->ShowFindHighlights();
  PlaceCropAreaOnPage();
  return true;
}

void TMainWindow::DrawCurrentPageNow() {
  if (pictureExact_) return;
  if (OnePageFromQueue()) {
    const QImage image = RenderPageImage(CurrentPage, DisplayDpi);
    if (image.isNull() || image.size() != onePagePixels_) return;
    PageQueue->Put(CurrentPage, onePagePixels_, 0, image);
    ShowOnePageFromQueue();
    StoreCleanPage();
    return;
  }
  if (!LayoutShown()) return;
  QImage image = RenderPageImage(CurrentPage, DisplayDpi);
  if (image.isNull()) return;
  if (ViewQuarterTurns != 0) image = Rotate90(ViewQuarterTurns * 90, image);
  if (image.isNull()) return;
  PageQueue->Put(CurrentPage, LayoutView->PagePixels(CurrentPage), (4 - ViewQuarterTurns) % 4 * 90, image);
  ShowPageFromQueue();
  StoreCleanPage();
}

void TMainWindow::OnPageMostInView(int page) {
  if (!LayoutShown() || page < 1 || page > PageCount || page == CurrentPage) return;
  // A crop area being drawn keeps its page.
  if (CropToolTag == 1 && PageView->OutlineShown()) return;
  CurrentPage = page;
  PdfApi->ActivatePage(CurrentPage);
  ShowPageFromQueue();
  StoreCleanPage();
  StatusPanel[2]->setText(PageText());
  if (PageNumberBox) PageNumberBox->setText(QString::number(CurrentPage));
  Thumbnails->SetCurrentPage(CurrentPage);
}

void TMainWindow::SetPageLayout(int layout, bool firstAlone) {
  if (layout < 0 || layout > 3) return;
  Settings.PageLayout = layout;
  Settings.FirstPageAlone = firstAlone;
  for (int i = 0; i < 4; ++i) {
    if (PageLayoutItems[i]) PageLayoutItems[i]->setChecked(i == layout);
  }
  if (FirstPageAloneItem) FirstPageAloneItem->setChecked(firstAlone);
  if (DocumentBasePath.isEmpty() || SlideShowActive) return;
  ShowDocumentInLayout();
  FitPageToWindow();
  PlacePage(ShownPageRect().x(), 0);
}

void TMainWindow::ZoomStepAbout(int direction, QPoint about) {
  if (DocumentBasePath.isEmpty()) return;
  // The page under about (in the strip, any page: the gaps between pages do
  // not grow with them), and the point of it there as a share of its size.
  const int under = LayoutShown() ? LayoutView->PageAt(about) : 0;
  const int page = under != 0 ? under : CurrentPage;
  const auto pageRect = [&] { return LayoutShown() ? LayoutView->PageInView(page) : ShownPageRect(); };
  const QRect before = pageRect();
  const QPointF share(before.width() > 0 ? double(about.x() - before.x()) / before.width() : 0.5,
                      before.height() > 0 ? double(about.y() - before.y()) / before.height() : 0.5);
  ZoomStep(direction);
  const QRect after = pageRect();
  if (after == before) return;
  const QPoint corner(qRound(about.x() - share.x() * after.width()), qRound(about.y() - share.y() * after.height()));
  if (LayoutShown()) {
    LayoutView->ScrollTo(LayoutView->PagePlace(page).topLeft(), corner);
    return;
  }
  PlacePage(corner.x(), corner.y());
}
