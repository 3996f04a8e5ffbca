// SPDX-License-Identifier: Apache-2.0
// The window's side of finding and following: the find bar and the outline
// panel made with the window, the pointer over the page handed to the
// navigation, and what the navigation asks of the page shown.

#include "app/MainWindow.h"

#include <QBoxLayout>
#include <QStatusBar>
#include <cmath>

#include "app/CropGeometry.h"
#include "app/FindBar.h"
#include "app/PageLayoutView.h"

namespace {

// A pixel of a page's picture, turned quarterTurns as the view turns pages
// (unturned: the picture's size before the turn), in inches on the page as
// drawn at dpi: the middle of the pixel.
QPointF PixelToInches(QPoint pixel, int quarterTurns, QSize unturned, double dpi) {
  if (quarterTurns != 0) pixel = CropGeometry::ToUnturned(QRect(pixel, QSize(1, 1)), quarterTurns, unturned).topLeft();
  const double d = dpi > 0 ? dpi : 96;
  return {(pixel.x() + 0.5) / d, (pixel.y() + 0.5) / d};
}

}  // namespace

// ---- The parts, made with the window ----

void TMainWindow::BuildFindAndOutline(QBoxLayout* pageLayout) {
  navigation_ = new TDocumentNavigation(*this, *this, Settings, Background);
  pageLayout->addWidget(navigation_->FindBar());
  connect(PageView, &TPageView::Moved, navigation_, &TDocumentNavigation::PointerMoved);
  connect(PageView, &TPageView::Left, navigation_, &TDocumentNavigation::PointerLeft);
  connect(PageView, &TPageView::Pressed, this, [this](Qt::MouseButton button, QPointF position) {
    navigation_->PointerPressed(button, position, PageView->pos());
  });
  connect(PageView, &TPageView::Released, this, [this](Qt::MouseButton button, QPointF position) {
    navigation_->PointerReleased(button, position, PageView->pos());
  });
}

// ---- The page shown, for the navigation ----

TShownDocument TMainWindow::ShownDocument() const {
  TShownDocument shown;
  if (!document_->IsOpen()) return shown;
  shown.file = document_->File();
  shown.password = document_->Password();
  shown.pageCount = document_->PageCount();
  shown.currentPage = document_->CurrentPage();
  shown.engine = PdfApi.get();
  shown.pageDrawn = !Picture.isNull();
  shown.pageShown = PageShown;
  shown.cropToolOn = crop_->IsOn();
  shown.slideShow = slideShow_->InSlideShow();
  return shown;
}

void TMainWindow::SayStatus(const QString& text) { ShowStatus(text); }

QString TMainWindow::ReadyStatus() const { return kReady; }

QString TMainWindow::PanelStatus() const { return StatusPanel[0]->text(); }

void TMainWindow::SetPanelStatus(const QString& text) { StatusPanel[0]->setText(text); }

void TMainWindow::ShowPageOf(int page) {
  if (page == document_->CurrentPage()) return;
  NoteJump();
  document_->SetCurrentPage(page);
  RenderCurrentPage();
}

void TMainWindow::RevealInches(const QRectF& inches) { ScrollIntoView(InchesToShownPixels(inches)); }

void TMainWindow::JumpToPlace(int page, double x, double y) {
  NoteJump();
  if (page != document_->CurrentPage()) {
    document_->SetCurrentPage(page);
    RenderCurrentPage();
  }
  // The target's point at the top left of the page area, where it gives one.
  const bool hasX = std::isfinite(x), hasY = std::isfinite(y);
  if (!hasX && !hasY) return;
  const QRect at = InchesToShownPixels(QRectF(hasX ? x : 0, hasY ? y : 0, 0, 0));
  const QRect shownPage = zoomLayout_->ShownPageRect();
  const qreal ratio = zoomLayout_->PixelRatio();
  zoomLayout_->PlacePage(hasX ? -int(std::lround(at.x() / ratio)) : shownPage.x(),
                         hasY ? -int(std::lround(at.y() / ratio)) : shownPage.y());
}

void TMainWindow::SetMatchHighlights(const QList<QRectF>& others, const QList<QRectF>& current) {
  QList<QRect> otherPixels, currentPixels;
  for (const QRectF& r : others) otherPixels << InchesToShownPixels(r);
  for (const QRectF& r : current) currentPixels << InchesToShownPixels(r);
  PageView->SetHighlights(otherPixels, currentPixels);
}

bool TMainWindow::PagePointAt(QPointF position, int& page, QPointF& inches) const {
  if (zoomLayout_->LayoutShown()) {
    // The strip hands the pointer on in the current page's coordinates; it
    // may be over any page of the strip, each drawn at the view's resolution
    // and turn.
    const QPointF inView = position + QPointF(PageView->pos());
    const int under = LayoutView->PageAt(QPoint(int(std::floor(inView.x())), int(std::floor(inView.y()))));
    if (under == 0) return false;
    const QPointF offset = (inView - QPointF(LayoutView->PageInView(under).topLeft())) * zoomLayout_->PixelRatio();
    const QPoint pixel(int(std::floor(offset.x())), int(std::floor(offset.y())));
    const QSize turned = LayoutView->PagePixels(under);
    if (!QRect(QPoint(), turned).contains(pixel)) return false;
    page = under;
    inches = PixelToInches(pixel, zoomLayout_->QuarterTurns(),
                           zoomLayout_->QuarterTurns() % 2 ? turned.transposed() : turned, zoomLayout_->Dpi());
    return true;
  }
  const QPoint pixel = PageView->ToBitmap(position);
  if (!Picture.rect().contains(pixel)) return false;
  page = document_->CurrentPage();
  inches = ShownPixelToInches(pixel);
  return true;
}

void TMainWindow::SetLinkPointer(bool hand) {
  // In the strip the pages' viewport takes the mouse, and so shows the pointer.
  QWidget* under = zoomLayout_->LayoutShown() ? LayoutView->viewport() : PageView;
  if (hand) {
    under->setCursor(Qt::PointingHandCursor);
    return;
  }
  // The crop tool's pointer, set as the pointer moved, stays.
  if (crop_->IsOn()) return;
  PageView->unsetCursor();
  if (LayoutView) LayoutView->viewport()->unsetCursor();
}

void TMainWindow::OpenAddress(const QUrl& url) { settingsAndShortcuts_->OpenWithDesktop(url); }

void TMainWindow::CropToInches(const QRectF& inches, int marginPixels) {
  const QRect area = InchesToShownPixels(inches)
                         .adjusted(-marginPixels, -marginPixels, marginPixels, marginPixels)
                         .intersected(Picture.rect());
  if (area.isEmpty()) return;
  if (!crop_->IsOn()) {
    CropButton->setChecked(true);
    crop_->OnCropButton();
  }
  crop_->InvalidateSelectionOutline();
  crop_->SetSelection(area.topLeft(), QPoint(area.right() + 1, area.bottom() + 1));
  crop_->ShowSelectionOutline();
  ShowStatus(tr("The match is the crop area."));
}

QRect TMainWindow::InchesToShownPixels(const QRectF& inches) const {
  const double d = zoomLayout_->Dpi();
  const QRect pixels = QRectF(inches.x() * d, inches.y() * d, inches.width() * d, inches.height() * d).toAlignedRect();
  if (zoomLayout_->QuarterTurns() == 0) return pixels;
  // Turned as the view is: the way back of a turn the other way.
  const QSize turned =
      zoomLayout_->QuarterTurns() % 2 ? zoomLayout_->UnturnedSize().transposed() : zoomLayout_->UnturnedSize();
  return CropGeometry::ToUnturned(pixels, 4 - zoomLayout_->QuarterTurns(), turned);
}

QPointF TMainWindow::ShownPixelToInches(QPoint pixel) const {
  return PixelToInches(pixel, zoomLayout_->QuarterTurns(), zoomLayout_->UnturnedSize(), zoomLayout_->Dpi());
}

void TMainWindow::ScrollIntoView(const QRect& pixels) {
  if (!PageArea || slideShow_->InSlideShow() || pixels.isEmpty()) return;
  const qreal ratio = zoomLayout_->PixelRatio();
  const QRect page = zoomLayout_->ShownPageRect();
  const QRectF shown(QPointF(page.topLeft()) + QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
  const QSize room = zoomLayout_->PageRoom();
  int left = page.x(), top = page.y();
  // Out of view on an axis: brought to a third of the height, the middle of the width.
  if (shown.top() < 0 || shown.bottom() > room.height()) top = page.y() + int(std::lround(room.height() / 3.0 - shown.top()));
  if (shown.left() < 0 || shown.right() > room.width())
    left = page.x() + int(std::lround(room.width() / 2.0 - shown.center().x()));
  if (left != page.x() || top != page.y()) zoomLayout_->PlacePage(left, top);
}
