// SPDX-License-Identifier: Apache-2.0
// The page's layout and size in the page area: fit modes, zoom, rotation of
// the view, the strip's layouts, and placing and panning the page.

#include "app/ZoomAndLayout.h"

#include <QAction>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>
#include <optional>

#include "api/Kestrel.h"
#include "app/CropGeometry.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/MainWindow.h"
#include "app/PageLayoutView.h"
#include "app/ViewGeometry.h"

using ViewGeometry::RoundEven;

void TZoomAndLayout::FitAsPlace(const TDocumentPlaces::TPlace* place) {
  if (!place || (place->FitMode == TFitMode::FitWidth && !place->Zoomed)) {
    FitWidth();
    return;
  }
  if (place->FitMode == TFitMode::FitPage && !place->Zoomed) {
    FitPage();
    return;
  }
  if (!place->Zoomed && place->ZoomDpi <= 0) {
    FitPage();
    ActualSize();
    return;
  }
  // Zoomed, or at actual size: the page at the kept resolution.
  zoom_.SetFitMode(place->FitMode);
  zoom_.SetPercent(100);
  const double dpi = place->ZoomDpi;
  const QSize size(std::max(1, qRound(PageWidthInches() * dpi)), std::max(1, qRound(PageHeightInches() * dpi)));
  window_.PageView->resize(ViewGeometry::ZoomedSize(size, 100, window_.BitmapLimits));
  if (place->Zoomed) {
    zoom_.SetState(TZoomState::Zoomed);
    FitPageToWindow();
    return;
  }
  zoom_.SetState(TZoomState::Fitted);
  dpi_ = ControlDpi();
  window_.RenderSelectedPage();
  ActualSize();
}

// The page is fitted by the box that is drawn (the crop box, turned as the
// page asks), not by its media box, which may be larger.
double TZoomAndLayout::PageWidthInches() {
  return ViewGeometry::DrawnPageInches(*window_.PdfApi, window_.PdfApi->GetActivePageNumber()).width();
}

double TZoomAndLayout::PageHeightInches() {
  return ViewGeometry::DrawnPageInches(*window_.PdfApi, window_.PdfApi->GetActivePageNumber()).height();
}

qreal TZoomAndLayout::PixelRatio() const {
  const qreal ratio = window_.PageView->devicePixelRatioF();
  return ratio > 0 ? ratio : 1;
}

int TZoomAndLayout::ControlDpi() {
  // In the screen's own pixels: the control's size in layout units times the ratio.
  double w = PageWidthInches();
  double h = PageHeightInches();
  const qreal ratio = PixelRatio();
  if (LayoutShown()) {
    // The strip turns its pages, and fits them turned; actual size is the
    // screen's own resolution.
    if (quarterTurns_ % 2) std::swap(w, h);
    if (zoom_.FitMode() == TFitMode::ActualSize && !zoom_.Zoomed())
      return std::max(1, RoundEven(window_.logicalDpiX() * ratio));
    // Fitted, every page of the strip fits across (the widest sets the
    // resolution, so that no page is cut and there is no bar across), Fit
    // Page down as well; in Two Pages the spread shown.
    if (!zoom_.Zoomed() && zoom_.FitMode() != TFitMode::ActualSize)
      return window_.LayoutView->FitDpi(LayoutRoom(), zoom_.FitMode() == TFitMode::FitPage, window_.CurrentPage, ratio,
                                        quarterTurns_, window_.BitmapLimits);
  }
  const int acrossDpi =
      ViewGeometry::FitDpi(RoundEven(window_.PageView->width() * ratio), w, w, h, window_.BitmapLimits);
  if (zoom_.FitMode() == TFitMode::FitWidth) return acrossDpi;
  const int downDpi =
      ViewGeometry::FitDpi(RoundEven(window_.PageView->height() * ratio), h, w, h, window_.BitmapLimits);
  // Fit Page: the whole page in view, across as well as down.
  return zoom_.FitMode() == TFitMode::FitPage ? std::min(acrossDpi, downDpi) : downDpi;
}

QSize TZoomAndLayout::LayoutRoom() const {
  // The strip's room less its vertical scroll bar and the gaps around the pages.
  const int bar = window_.LayoutView->verticalScrollBar()->sizeHint().width();
  return {std::max(window_.PageArea->width() - bar - 2 * TPageLayoutView::kGap, 1),
          std::max(window_.PageArea->height() - 2 * TPageLayoutView::kGap, 1)};
}

QSize TZoomAndLayout::FittedSize() const {
  if (!window_.PageArea) {
    // The slide show: the window less a margin, the toolbar's row above the
    // page and the toolbar itself below it.
    const int bar = window_.MainToolBar->isVisible() ? window_.MainToolBar->height() + 2 : 0;
    return {std::max(window_.width() - 30, 1), std::max(window_.height() - 2 * bar - 39, 1)};
  }
  if (LayoutShown()) {
    const QSize room = LayoutRoom();
    // Two pages side by side share the width.
    if (window_.Settings.PageLayout >= 2)
      return {std::max((room.width() - TPageLayoutView::kGap) / 2, 1), room.height()};
    return room;
  }
  // Room for the page scroll bar on the right and a small border.
  const int w = window_.PageArea->width() - TMainWindow::kScrollBarRoom;
  const int h = window_.PageArea->height() - 4;
  return {std::max(w, 1), std::max(h, 1)};
}

void TZoomAndLayout::FitPageToWindow() {
  if (!window_.PdfApi) return;
  if (window_.PageArea) fittedBoxSize_ = window_.PageArea->size();
  window_.centralWidget()->update();
  if (zoom_.Zoomed()) {
    window_.PageView->resize(ViewGeometry::ZoomedSize(window_.PageView->size(), zoom_.Percent(), window_.BitmapLimits));
  } else {
    window_.PageView->resize(FittedSize());
  }
  if (!window_.PageShown) {
    window_.PlaceSlideShow();
    return;
  }
  dpi_ = ControlDpi();
  if (zoom_.FitMode() == TFitMode::FitWidth) {
    // Keep the aspect of the first picture (of the page itself when none was drawn).
    const double aspect = window_.OpenPictureWidth > 0 && window_.OpenPictureHeight > 0
                              ? static_cast<double>(window_.OpenPictureHeight) / window_.OpenPictureWidth
                              : PageHeightInches() / PageWidthInches();
    window_.PageView->resize(window_.PageView->width(), std::clamp(RoundEven(window_.PageView->width() * aspect), 1,
                                                                   window_.BitmapLimits.maxSide));
  }
  window_.RenderSelectedPage();
  window_.StoreCleanPage();
  if (window_.SlideShowActive || !window_.PageArea) {
    // The presentation is laid out again around the page as now drawn.
    window_.PlaceSlideShow();
    return;
  }
  if (LayoutShown()) {
    // The current page from its top, centred across.
    PlacePage(ShownPageRect().x(), 0);
    return;
  }
  // The page's top-left corner at the area's, or centred on a side it leaves room on.
  window_.PageView->move(0, 0);
  PlacePage(0, 0);
  window_.PlacePageScrollBar();
  window_.SyncBoxScrollBar();
  SetPanLimits();
}

void TZoomAndLayout::FitPage() {
  zoom_.Fit(TFitMode::FitPage);
  FitPageToWindow();
}

void TZoomAndLayout::FitWidth() {
  zoom_.Fit(TFitMode::FitWidth);
  FitPageToWindow();
}

void TZoomAndLayout::ActualSize() {
  zoom_.SetFitMode(TFitMode::ActualSize);
  if (LayoutShown()) {
    zoom_.SetState(TZoomState::Fitted);
    FitPageToWindow();
    return;
  }
  if (window_.Picture.isNull()) return;
  window_.PageView->resize(window_.PageView->PictureSize().width(), window_.PageView->height());
  const int room = window_.PageArea ? PageRoom().width() : window_.width();
  window_.PageView->move((room - window_.PageView->width()) / 2, window_.PageView->y());
  window_.SyncBoxScrollBar();
  SetPanLimits();
}

void TZoomAndLayout::ZoomIn() {
  window_.ShowStatus(TMainWindow::tr("Zooming in..."));
  zoom_.ZoomIn();
  // The tool goes off below, taking its area along in its own steps.
  if (window_.CropToolTag == 1) window_.cropArea_.Page = 0;
  FitPageToWindow();
  if (window_.CropToolTag == 1) {
    // The tool goes off, and the page pans towards the enlarged rectangle
    // as a drag from its moving corner to its anchor at the old size would.
    window_.CropButton->setChecked(false);
    window_.OnCropButton();
    window_.SelX1 = RoundEven(window_.SelX1 * 1.25);
    window_.SelX2 = RoundEven(window_.SelX2 * 1.25);
    window_.SelY1 = RoundEven(window_.SelY1 * 1.25);
    window_.SelY2 = RoundEven(window_.SelY2 * 1.25);
    PanPage(QPoint(window_.SelX2, window_.SelY2),
            QPoint(RoundEven(window_.SelX1 / 1.25), RoundEven(window_.SelY1 / 1.25)));
  }
  if (window_.lastRenderOk_ || !window_.PageShown) window_.ShowStatus(TMainWindow::kReady);
}

void TZoomAndLayout::PanPage(QPoint from, QPoint to) {
  if (LayoutShown()) {
    window_.LayoutView->PanBy(to - from);
    return;
  }
  const std::optional<int> left = CropGeometry::PanStep(to.x(), window_.PageView->x(), from.x(), panMinLeft_);
  const std::optional<int> top = CropGeometry::PanStep(to.y(), window_.PageView->y(), from.y(), panMinTop_);
  if (left || top) {
    window_.PageView->move(left.value_or(window_.PageView->x()), top.value_or(window_.PageView->y()));
    window_.SyncBoxScrollBar();
  }
}

void TZoomAndLayout::ZoomOut() {
  window_.ShowStatus(TMainWindow::tr("Zooming out..."));
  zoom_.ZoomOut();
  FitPageToWindow();
  if (window_.lastRenderOk_ || !window_.PageShown) window_.ShowStatus(TMainWindow::kReady);
}

void TZoomAndLayout::ZoomTo() {
  QString answer = QString::number(zoom_.Percent());
  if (!window_.dialogs_->InputText(&window_, TMainWindow::tr("Zoom To..."),
                                   TMainWindow::tr("Zoom Rate (in percentage):"), answer, false)) {
    return;
  }
  int percent = 0;
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, ViewGeometry::kMaxZoomPercent, percent)) {
    window_.ShowStatus(
        TMainWindow::tr("Zoom rate must be a whole number from 1 to %1.").arg(ViewGeometry::kMaxZoomPercent));
    return;
  }
  zoom_.ZoomTo(percent);
  FitPageToWindow();
}

void TZoomAndLayout::RotateDisplayedPage(int angle) {
  window_.ShowStatus(TMainWindow::tr("Rotating ..."));
  if (LayoutShown()) {
    // Every page turns; the view refits them and stays centred on the current page.
    quarterTurns_ = (quarterTurns_ + angle / 90) % 4;
    FitPageToWindow();
    window_.StoreCleanPage();
    window_.ShowStatus(TMainWindow::kReady);
    return;
  }
  // The page's own pixels are turned, not its stand-in.
  window_.DrawCurrentPageNow();
  if (!window_.Picture.isNull()) {
    // The turned page is centred across where the page was, from the same top.
    const QRect unturned = ShownPageRect();
    // The control's height in the bitmap's pixels.
    window_.PageView->resize(window_.PageView->PictureSize().width(), window_.PageView->height());
    QImage canvas(window_.Picture.width(), std::max(1, RoundEven(window_.PageView->height() * PixelRatio())),
                  QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
      QPainter painter(&canvas);
      painter.drawImage(0, 0, window_.Picture);
    }
    QString error;
    const QImage rotated = Rotate90(angle, canvas, &error);
    if (rotated.isNull()) {
      window_.ShowStatus(error);
      return;
    }
    if (quarterTurns_ == 0) unturnedSize_ = canvas.size();
    quarterTurns_ = (quarterTurns_ + angle / 90) % 4;
    window_.Picture = rotated;
    window_.PageView->SetPicture(window_.Picture, PixelRatio());
    if (window_.navigation_) window_.navigation_->ShowFindHighlights();
    window_.PageView->resize(window_.PageView->PictureSize());
    if (window_.PageArea) {
      const QRect turned = ShownPageRect();
      PlacePage(unturned.center().x() - turned.width() / 2,
                ViewGeometry::ClampOffset(PageRoom().height(), turned.height(), unturned.y()));
      SetPanLimits();
    }
    // The turned page is what the crop tool now outlines and copies.
    window_.StoreCleanPage();
    window_.SyncBoxScrollBar();
  }
  window_.ShowStatus(TMainWindow::kReady);
}

QSize TZoomAndLayout::PageRoom() const {
  if (!window_.PageArea) return window_.size();
  if (LayoutShown()) return window_.LayoutView->Room();
  int w = window_.PageArea->width();
  for (const QScrollBar* bar : {window_.PageScrollBar.data(), window_.BoxScrollBar.data()}) {
    if (bar && !bar->isHidden()) w = std::min(w, bar->x());
  }
  int h = window_.PageArea->height();
  if (window_.acrossScrollBar_ && !window_.acrossScrollBar_->isHidden()) h = std::min(h, window_.acrossScrollBar_->y());
  return {std::max(1, w), std::max(1, h)};
}

QRect TZoomAndLayout::ShownPageRect() const {
  // The strip's viewport lies at the page area's corner.
  if (LayoutShown()) return window_.LayoutView->PageInView(window_.CurrentPage);
  const QSize picture = window_.PageView->PictureSize();
  const QPointF origin = window_.PageView->PictureOrigin();
  return {window_.PageView->x() + qRound(origin.x()), window_.PageView->y() + qRound(origin.y()),
          picture.isEmpty() ? window_.PageView->width() : picture.width(),
          picture.isEmpty() ? window_.PageView->height() : picture.height()};
}

void TZoomAndLayout::PlacePage(int left, int top) {
  if (!window_.PageArea || window_.SlideShowActive) return;
  if (LayoutShown()) {
    window_.LayoutView->ScrollTo(window_.LayoutView->PagePlace(window_.CurrentPage).topLeft(), QPoint(left, top));
    return;
  }
  const QSize room = PageRoom();
  const QRect page = ShownPageRect();
  // A side the page overfills stays where it is when asked to.
  const int x = page.width() > room.width() && left == page.x()
                    ? left
                    : ViewGeometry::ClampOffset(room.width(), page.width(), left);
  const int y = page.height() > room.height() && top == page.y()
                    ? top
                    : ViewGeometry::ClampOffset(room.height(), page.height(), top);
  window_.PageView->move(window_.PageView->x() + x - page.x(), window_.PageView->y() + y - page.y());
  window_.SyncBoxScrollBar();
}

void TZoomAndLayout::ZoomStep(int direction) {
  if (window_.DocumentBasePath.isEmpty()) return;
  const int percent = direction > 0 ? ViewGeometry::kZoomStepInPercent : ViewGeometry::kZoomStepOutPercent;
  const QSize next = ViewGeometry::ZoomedSize(window_.PageView->size(), percent, window_.BitmapLimits);
  if (direction < 0 && std::min(next.width(), next.height()) < ViewGeometry::kSmallestZoomedSide) return;
  window_.ShowStatus(direction > 0 ? TMainWindow::tr("Zooming in...") : TMainWindow::tr("Zooming out..."));
  zoom_.ZoomBy(percent);
  FitPageToWindow();
  if (window_.lastRenderOk_) window_.ShowStatus(TMainWindow::kReady);
}

void TZoomAndLayout::ZoomToFit() {
  if (window_.DocumentBasePath.isEmpty()) return;
  zoom_.Unzoom();
  FitPageToWindow();
}

void TZoomAndLayout::SetPanLimits() {
  if (!window_.PageArea) return;
  // Never past the room's edges, where the page would slip under a bar.
  const QSize room = PageRoom();
  panMinLeft_ = room.width() - window_.PageView->width();
  panMinTop_ = room.height() - window_.PageView->height();
}

bool TZoomAndLayout::LayoutShown() const {
  return window_.LayoutView && window_.PageArea && !window_.SlideShowActive && window_.Settings.PageLayout != 0 &&
         !window_.DocumentBasePath.isEmpty();
}

void TZoomAndLayout::SetPageLayout(int layout, bool firstAlone) {
  if (layout < 0 || layout > 3) return;
  window_.Settings.PageLayout = layout;
  window_.Settings.FirstPageAlone = firstAlone;
  for (int i = 0; i < 4; ++i) {
    if (window_.PageLayoutItems[i]) window_.PageLayoutItems[i]->setChecked(i == layout);
  }
  if (window_.FirstPageAloneItem) window_.FirstPageAloneItem->setChecked(firstAlone);
  if (window_.DocumentBasePath.isEmpty() || window_.SlideShowActive) return;
  window_.ShowDocumentInLayout();
  FitPageToWindow();
  PlacePage(ShownPageRect().x(), 0);
}

void TZoomAndLayout::ZoomStepAbout(int direction, QPoint about) {
  if (window_.DocumentBasePath.isEmpty()) return;
  // The page under about (in the strip, any page: the gaps between pages do
  // not grow with them), and the point of it there as a share of its size.
  const int under = LayoutShown() ? window_.LayoutView->PageAt(about) : 0;
  const int page = under != 0 ? under : window_.CurrentPage;
  const auto pageRect = [&] { return LayoutShown() ? window_.LayoutView->PageInView(page) : ShownPageRect(); };
  const QRect before = pageRect();
  const QPointF share(before.width() > 0 ? double(about.x() - before.x()) / before.width() : 0.5,
                      before.height() > 0 ? double(about.y() - before.y()) / before.height() : 0.5);
  ZoomStep(direction);
  const QRect after = pageRect();
  if (after == before) return;
  const QPoint corner(qRound(about.x() - share.x() * after.width()), qRound(about.y() - share.y() * after.height()));
  if (LayoutShown()) {
    window_.LayoutView->ScrollTo(window_.LayoutView->PagePlace(page).topLeft(), corner);
    return;
  }
  PlacePage(corner.x(), corner.y());
}
