// SPDX-License-Identifier: Apache-2.0
// The page's layout and size in the page area: fit modes, zoom, rotation of
// the view, the strip's layouts, and placing and panning the page.

#include "app/ZoomAndLayout.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>
#include <optional>

#include "api/Kestrel.h"
#include "app/CropGeometry.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/PageView.h"
#include "app/ViewerDialogs.h"
#include "app/ViewerSettings.h"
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
  host_.PageViewWidget()->resize(ViewGeometry::ZoomedSize(size, 100, host_.PageBitmapLimits()));
  if (place->Zoomed) {
    zoom_.SetState(TZoomState::Zoomed);
    FitPageToWindow();
    return;
  }
  zoom_.SetState(TZoomState::Fitted);
  dpi_ = ControlDpi();
  host_.RenderSelectedPage();
  ActualSize();
}

// The page is fitted by the box that is drawn (the crop box, turned as the
// page asks), not by its media box, which may be larger.
double TZoomAndLayout::PageWidthInches() {
  return ViewGeometry::DrawnPageInches(*host_.PageEngine(), host_.PageEngine()->GetActivePageNumber()).width();
}

double TZoomAndLayout::PageHeightInches() {
  return ViewGeometry::DrawnPageInches(*host_.PageEngine(), host_.PageEngine()->GetActivePageNumber()).height();
}

qreal TZoomAndLayout::PixelRatio() const {
  const qreal ratio = host_.PageViewWidget()->devicePixelRatioF();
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
      return host_.LayoutViewWidget()->FitDpi(LayoutRoom(), zoom_.FitMode() == TFitMode::FitPage, host_.ShownPageNumber(), ratio,
                                        quarterTurns_, host_.PageBitmapLimits());
  }
  const int acrossDpi =
      ViewGeometry::FitDpi(RoundEven(host_.PageViewWidget()->width() * ratio), w, w, h, host_.PageBitmapLimits());
  if (zoom_.FitMode() == TFitMode::FitWidth) return acrossDpi;
  const int downDpi =
      ViewGeometry::FitDpi(RoundEven(host_.PageViewWidget()->height() * ratio), h, w, h, host_.PageBitmapLimits());
  // Fit Page: the whole page in view, across as well as down.
  return zoom_.FitMode() == TFitMode::FitPage ? std::min(acrossDpi, downDpi) : downDpi;
}

QSize TZoomAndLayout::LayoutRoom() const {
  // The strip's room less its vertical scroll bar and the gaps around the pages.
  const int bar = host_.LayoutViewWidget()->verticalScrollBar()->sizeHint().width();
  return {std::max(host_.PageAreaWidget()->width() - bar - 2 * TPageLayoutView::kGap, 1),
          std::max(host_.PageAreaWidget()->height() - 2 * TPageLayoutView::kGap, 1)};
}

QSize TZoomAndLayout::FittedSize() const {
  if (!host_.PageAreaWidget()) {
    // The slide show: the window less a margin, the toolbar's row above the
    // page and the toolbar itself below it.
    const int bar = host_.MainToolBarWidget()->isVisible() ? host_.MainToolBarWidget()->height() + 2 : 0;
    return {std::max(window_.width() - 30, 1), std::max(window_.height() - 2 * bar - 39, 1)};
  }
  if (LayoutShown()) {
    const QSize room = LayoutRoom();
    // Two pages side by side share the width.
    if (settings_.PageLayout >= 2)
      return {std::max((room.width() - TPageLayoutView::kGap) / 2, 1), room.height()};
    return room;
  }
  // Room for the page scroll bar on the right and a small border.
  const int w = host_.PageAreaWidget()->width() - kScrollBarRoom;
  const int h = host_.PageAreaWidget()->height() - 4;
  return {std::max(w, 1), std::max(h, 1)};
}

void TZoomAndLayout::FitPageToWindow() {
  if (!host_.PageEngine()) return;
  if (host_.PageAreaWidget()) fittedBoxSize_ = host_.PageAreaWidget()->size();
  window_.centralWidget()->update();
  if (zoom_.Zoomed()) {
    host_.PageViewWidget()->resize(
        ViewGeometry::ZoomedSize(host_.PageViewWidget()->size(), zoom_.Percent(), host_.PageBitmapLimits()));
  } else {
    host_.PageViewWidget()->resize(FittedSize());
  }
  if (!host_.PagePictureShown()) {
    host_.PlaceSlideShow();
    return;
  }
  dpi_ = ControlDpi();
  if (zoom_.FitMode() == TFitMode::FitWidth) {
    // Keep the aspect of the first picture (of the page itself when none was drawn).
      const QSize open = host_.OpenPictureSize();
    const double aspect = open.width() > 0 && open.height() > 0 ? static_cast<double>(open.height()) / open.width()
                                                                : PageHeightInches() / PageWidthInches();
    host_.PageViewWidget()->resize(host_.PageViewWidget()->width(),
                                   std::clamp(RoundEven(host_.PageViewWidget()->width() * aspect), 1,
                                                                   host_.PageBitmapLimits().maxSide));
  }
  host_.RenderSelectedPage();
  host_.StoreCleanPage();
  if (host_.SlideShowRunning() || !host_.PageAreaWidget()) {
    // The presentation is laid out again around the page as now drawn.
    host_.PlaceSlideShow();
    return;
  }
  if (LayoutShown()) {
    // The current page from its top, centred across.
    PlacePage(ShownPageRect().x(), 0);
    return;
  }
  // The page's top-left corner at the area's, or centred on a side it leaves room on.
  host_.PageViewWidget()->move(0, 0);
  PlacePage(0, 0);
  host_.PlacePageScrollBar();
  host_.SyncBoxScrollBar();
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
  if (host_.DisplayedPicture().isNull()) return;
  host_.PageViewWidget()->resize(host_.PageViewWidget()->PictureSize().width(), host_.PageViewWidget()->height());
  const int room = host_.PageAreaWidget() ? PageRoom().width() : window_.width();
  host_.PageViewWidget()->move((room - host_.PageViewWidget()->width()) / 2, host_.PageViewWidget()->y());
  host_.SyncBoxScrollBar();
  SetPanLimits();
}

void TZoomAndLayout::ZoomIn() {
  host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Zooming in..."));
  zoom_.ZoomIn();
  // The tool goes off below, taking its area along in its own steps.
  const bool cropToolOn = host_.CropToolOn();
  if (cropToolOn) host_.ForgetCropArea();
  FitPageToWindow();
  if (cropToolOn) {
    // The tool goes off, and the page pans towards the enlarged rectangle
    // as a drag from its moving corner to its anchor at the old size would.
    host_.CropToolOff();
    const auto grown = [](QPoint p) { return QPoint(RoundEven(p.x() * 1.25), RoundEven(p.y() * 1.25)); };
    const QPoint anchor = grown(host_.SelectionAnchor()), corner = grown(host_.SelectionCorner());
    host_.MoveSelection(anchor, corner);
    PanPage(corner, QPoint(RoundEven(anchor.x() / 1.25), RoundEven(anchor.y() / 1.25)));
  }
  if (host_.LastDrawSucceeded() || !host_.PagePictureShown()) host_.ShowStatus(host_.ReadyStatus());
}

void TZoomAndLayout::PanPage(QPoint from, QPoint to) {
  if (LayoutShown()) {
    host_.LayoutViewWidget()->PanBy(to - from);
    return;
  }
  const std::optional<int> left = CropGeometry::PanStep(to.x(), host_.PageViewWidget()->x(), from.x(), panMinLeft_);
  const std::optional<int> top = CropGeometry::PanStep(to.y(), host_.PageViewWidget()->y(), from.y(), panMinTop_);
  if (left || top) {
    host_.PageViewWidget()->move(left.value_or(host_.PageViewWidget()->x()), top.value_or(host_.PageViewWidget()->y()));
    host_.SyncBoxScrollBar();
  }
}

void TZoomAndLayout::ZoomOut() {
  host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Zooming out..."));
  zoom_.ZoomOut();
  FitPageToWindow();
  if (host_.LastDrawSucceeded() || !host_.PagePictureShown()) host_.ShowStatus(host_.ReadyStatus());
}

void TZoomAndLayout::ZoomTo() {
  QString answer = QString::number(zoom_.Percent());
  if (!host_.Dialogs().InputText(&window_, QCoreApplication::translate("TMainWindow", "Zoom To..."),
                                   QCoreApplication::translate("TMainWindow", "Zoom Rate (in percentage):"), answer, false)) {
    return;
  }
  int percent = 0;
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, ViewGeometry::kMaxZoomPercent, percent)) {
    host_.ShowStatus(
        QCoreApplication::translate("TMainWindow", "Zoom rate must be a whole number from 1 to %1.")
            .arg(ViewGeometry::kMaxZoomPercent));
    return;
  }
  zoom_.ZoomTo(percent);
  FitPageToWindow();
}

void TZoomAndLayout::RotateDisplayedPage(int angle) {
  host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Rotating ..."));
  if (LayoutShown()) {
    // Every page turns; the view refits them and stays centred on the current page.
    quarterTurns_ = (quarterTurns_ + angle / 90) % 4;
    FitPageToWindow();
    host_.StoreCleanPage();
    host_.ShowStatus(host_.ReadyStatus());
    return;
  }
  // The page's own pixels are turned, not its stand-in.
  const QImage& picture = host_.DisplayedPicture();
  if (!picture.isNull()) {
    // The turned page is centred across where the page was, from the same top.
    const QRect unturned = ShownPageRect();
    // The control's height in the bitmap's pixels.
    host_.PageViewWidget()->resize(host_.PageViewWidget()->PictureSize().width(), host_.PageViewWidget()->height());
    QImage canvas(picture.width(), std::max(1, RoundEven(host_.PageViewWidget()->height() * PixelRatio())),
                  QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
      QPainter painter(&canvas);
      painter.drawImage(0, 0, picture);
    }
    QString error;
    const QImage rotated = Rotate90(angle, canvas, &error);
    if (rotated.isNull()) {
      host_.ShowStatus(error);
      return;
    }
    if (quarterTurns_ == 0) unturnedSize_ = canvas.size();
    quarterTurns_ = (quarterTurns_ + angle / 90) % 4;
    host_.ReplaceDisplayedPicture(rotated);
    host_.ShowFindHighlights();
    host_.PageViewWidget()->resize(host_.PageViewWidget()->PictureSize());
    if (host_.PageAreaWidget()) {
      const QRect turned = ShownPageRect();
      PlacePage(unturned.center().x() - turned.width() / 2,
                ViewGeometry::ClampOffset(PageRoom().height(), turned.height(), unturned.y()));
      SetPanLimits();
    }
    // The turned page is what the crop tool now outlines and copies.
    host_.StoreCleanPage();
    host_.SyncBoxScrollBar();
  }
  host_.ShowStatus(host_.ReadyStatus());
}

QSize TZoomAndLayout::PageRoom() const {
  if (!host_.PageAreaWidget()) return window_.size();
  if (LayoutShown()) return host_.LayoutViewWidget()->Room();
  int w = host_.PageAreaWidget()->width();
  for (const QScrollBar* bar : {host_.PagesScrollBar(), host_.PageAreaScrollBar()}) {
    if (bar && !bar->isHidden()) w = std::min(w, bar->x());
  }
  int h = host_.PageAreaWidget()->height();
  if (const QScrollBar* across = host_.AcrossScrollBar(); across && !across->isHidden()) h = std::min(h, across->y());
  return {std::max(1, w), std::max(1, h)};
}

QRect TZoomAndLayout::ShownPageRect() const {
  // The strip's viewport lies at the page area's corner.
  if (LayoutShown()) return host_.LayoutViewWidget()->PageInView(host_.ShownPageNumber());
  const QSize picture = host_.PageViewWidget()->PictureSize();
  const QPointF origin = host_.PageViewWidget()->PictureOrigin();
  return {host_.PageViewWidget()->x() + qRound(origin.x()), host_.PageViewWidget()->y() + qRound(origin.y()),
          picture.isEmpty() ? host_.PageViewWidget()->width() : picture.width(),
          picture.isEmpty() ? host_.PageViewWidget()->height() : picture.height()};
}

void TZoomAndLayout::PlacePage(int left, int top) {
  if (!host_.PageAreaWidget() || host_.SlideShowRunning()) return;
  if (LayoutShown()) {
    host_.LayoutViewWidget()->ScrollTo(host_.LayoutViewWidget()->PagePlace(host_.ShownPageNumber()).topLeft(),
                                       QPoint(left, top));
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
  host_.PageViewWidget()->move(host_.PageViewWidget()->x() + x - page.x(), host_.PageViewWidget()->y() + y - page.y());
  host_.SyncBoxScrollBar();
}

void TZoomAndLayout::ZoomStep(int direction) {
  if (!host_.DocumentOpen()) return;
  const int percent = direction > 0 ? ViewGeometry::kZoomStepInPercent : ViewGeometry::kZoomStepOutPercent;
  const QSize next = ViewGeometry::ZoomedSize(host_.PageViewWidget()->size(), percent, host_.PageBitmapLimits());
  if (direction < 0 && std::min(next.width(), next.height()) < ViewGeometry::kSmallestZoomedSide) return;
  host_.ShowStatus(direction > 0 ? QCoreApplication::translate("TMainWindow", "Zooming in...")
                                 : QCoreApplication::translate("TMainWindow", "Zooming out..."));
  zoom_.ZoomBy(percent);
  FitPageToWindow();
  if (host_.LastDrawSucceeded()) host_.ShowStatus(host_.ReadyStatus());
}

void TZoomAndLayout::ZoomToFit() {
  if (!host_.DocumentOpen()) return;
  zoom_.Unzoom();
  FitPageToWindow();
}

void TZoomAndLayout::SetPanLimits() {
  if (!host_.PageAreaWidget()) return;
  // Never past the room's edges, where the page would slip under a bar.
  const QSize room = PageRoom();
  panMinLeft_ = room.width() - host_.PageViewWidget()->width();
  panMinTop_ = room.height() - host_.PageViewWidget()->height();
}

bool TZoomAndLayout::LayoutShown() const {
  return host_.LayoutViewWidget() && host_.PageAreaWidget() && !host_.SlideShowRunning() && settings_.PageLayout != 0 &&
         !!host_.DocumentOpen();
}

void TZoomAndLayout::SetPageLayout(int layout, bool firstAlone) {
  if (layout < 0 || layout > 3) return;
  settings_.PageLayout = layout;
  settings_.FirstPageAlone = firstAlone;
  host_.ShowPageLayoutChoice(layout, firstAlone);
  if (!host_.DocumentOpen() || host_.SlideShowRunning()) return;
  host_.ShowDocumentInLayout();
  FitPageToWindow();
  PlacePage(ShownPageRect().x(), 0);
}

void TZoomAndLayout::ZoomStepAbout(int direction, QPoint about) {
  if (!host_.DocumentOpen()) return;
  // The page under about (in the strip, any page: the gaps between pages do
  // not grow with them), and the point of it there as a share of its size.
  const int under = LayoutShown() ? host_.LayoutViewWidget()->PageAt(about) : 0;
  const int page = under != 0 ? under : host_.ShownPageNumber();
  const auto pageRect = [&] { return LayoutShown() ? host_.LayoutViewWidget()->PageInView(page) : ShownPageRect(); };
  const QRect before = pageRect();
  const QPointF share(before.width() > 0 ? double(about.x() - before.x()) / before.width() : 0.5,
                      before.height() > 0 ? double(about.y() - before.y()) / before.height() : 0.5);
  ZoomStep(direction);
  const QRect after = pageRect();
  if (after == before) return;
  const QPoint corner(qRound(about.x() - share.x() * after.width()), qRound(about.y() - share.y() * after.height()));
  if (LayoutShown()) {
    host_.LayoutViewWidget()->ScrollTo(host_.LayoutViewWidget()->PagePlace(page).topLeft(), corner);
    return;
  }
  PlacePage(corner.x(), corner.y());
}
