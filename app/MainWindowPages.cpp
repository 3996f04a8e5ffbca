// SPDX-License-Identifier: Apache-2.0
// Opening and showing pages: opening and closing a document, drawing the
// current page fitted to the window, zoom, rotation of the view, moving
// between pages and the page scroll bar.

#include "app/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <algorithm>
#include <limits>

#include "app/CropGeometry.h"
#include "app/ThumbnailPanel.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/PageDrawQueue.h"
#include "app/PageLayoutView.h"
#include "app/StartupWork.h"
#include "app/ViewGeometry.h"
#include "platform/Bitmap.h"
#include "platform/PlatformFile.h"
#include "api/Kestrel.h"

using ViewGeometry::RoundEven;

namespace {

const char* const kOpenFilter = QT_TRANSLATE_NOOP("FileTypes", "PDF File (*.pdf)");
const char* const kInvalidPassword =
    QT_TRANSLATE_NOOP("TMainWindow", "Invalid password. Please contact the document owner for the correct password.");

}  // namespace

// ---- Opening and closing ----

void TMainWindow::Open(bool fromDialog) {
  if (fromDialog) {
    QString name = document_->FileToOpen();
    if (!dialogs_->OpenFileName(this, QCoreApplication::translate("FileTypes", kOpenFilter), name)) return;
    document_->SetFileToOpen(name);
  }
  ShowStatus(tr("Opening PDF document ..."));
  crop_->ForgetAdjustTurns();
  if (!Background->Tip.isNull()) {
    Background->Tip = QImage();  // the page goes over the tip
    Background->update();
  }
  crop_->DropEmptySelection();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  SelectionTimer->stop();
  CropButton->setChecked(false);
  crop_->SetOn(false);
  crop_->RestoreCleanPage();

  const std::u16string fileName = document_->FileToOpen().toStdU16String();
  const bool openedAlready = !fromDialog && startup_ && startup_->Opened(fileName);
  QString openedWith;
  const int loaded = openedAlready ? 1 : document_->OpenWithPassword(*PdfApi, fileName, openedWith);
  if (loaded < 0) {
    CloseDocument();
    Notify(tr(kInvalidPassword));
    return;
  }
  if (loaded != 1) {
    // The view keeps the document it showed before, under its own name.
    ShowStatus(kReady);
    Notify(tr("The file \"%1\" could not be opened as a PDF document.")
               .arg(QFileInfo(document_->FileToOpen()).fileName()));
    return;
  }

  RememberDocumentPlace();
  DestroyPageScrollBar();
  PageShown = false;
  // The search, the matches and the links were the previous document's.
  navigation_->ForgetDocument();
  document_->Opened(document_->FileToOpen(), openedWith);
  SyncHistoryItems();
  ShowRecentFiles();
  const QString shortName = QFileInfo(document_->File()).fileName();
  StatusPanel[1]->setText(tr("File: %1").arg(shortName));
  const TDocumentPlaces::TPlace* place = document_->TakePages(PdfApi->GetPageTotal());
  if (document_->PageCount() >= 2 && PageArea) {
    CreatePageScrollBar();
    const QSignalBlocker block(PageScrollBar);
    PageScrollBar->setValue(document_->CurrentPage());
  }
  if (BoxScrollBar) BoxScrollBar->setVisible(document_->PageCount() < 2);
  document_->Shown(QString::fromStdU16String(PlatformTempFolder()));
  PageQueue->Close();
  zoomLayout_->SetQuarterTurns(0);
  ShowDocumentInLayout();
  PageShown = true;
  PdfApi->ActivatePage(1);
  if (!zoomLayout_->Zoom().Zoomed()) PageView->resize(zoomLayout_->FittedSize());
  zoomLayout_->SetDpi(zoomLayout_->ControlDpi());
  // The page's picture at this resolution gives the aspect that Fit Width
  // keeps; its size is all that is needed of it, Fit Width draws the page.
  int32_t pictureWidth = 0, pictureHeight = 0;
  if (PdfApi->GetPageBitmapSize(PdfApi->GetActivePageNumber(), zoomLayout_->Dpi(), pictureWidth, pictureHeight) != 1)
    pictureWidth = pictureHeight = 0;
  PdfApi->ActivatePage(document_->CurrentPage());
  zoomLayout_->Zoom().SetPercent(100);
  StatusPanel[2]->setText(PageText());
  document_->SetOpenPictureSize(QSize(pictureWidth, pictureHeight));
  setWindowTitle(ProductName + QStringLiteral(" - [") + shortName + u']');
  if (PageArea) {
    const QSignalBlocker fittedNext(PageArea);  // Fit Width below fits the page
    PageArea->show();
    // The outline panel takes its room first, so that the page is fitted once.
    navigation_->LoadOutline();
    LoadThumbnails();
    if (layout()) layout()->activate();
  }
  zoomLayout_->FitAsPlace(place);
  StoreCleanPage();
  if (PageNumberBox) PageNumberBox->setText(QString::number(document_->CurrentPage()));
  if (lastRenderOk_) ShowStatus(kReady);
  if (PdfApi->GetRepairedFlag() == 1) {
    ShowStatus(tr("The file is damaged and was repaired: what could not be recovered is missing."));
  }
  // The find bar searches the new document for what it holds.
  navigation_->SearchNewDocument();
}

void TMainWindow::RememberDocumentPlace() { document_->RememberPlace(PlaceOfView()); }

TDocumentPlaces::TPlace TMainWindow::PlaceOfView() const {
  TDocumentPlaces::TPlace place;
  place.Page = document_->CurrentPage();
  // The show's own fit is not the document's.
  place.FitMode = slideShow_->InSlideShow() ? slideShow_->FitModeBeforeShow() : zoomLayout_->Zoom().FitMode();
  place.Zoomed = zoomLayout_->Zoom().Zoomed() && !slideShow_->InSlideShow() && zoomLayout_->Dpi() > 0;
  if (place.Zoomed || (place.FitMode == TFitMode::ActualSize && !slideShow_->InSlideShow() && zoomLayout_->Dpi() > 0))
    place.ZoomDpi = zoomLayout_->Dpi() / zoomLayout_->PixelRatio();
  return place;
}

void TMainWindow::CloseDocument() {
  RememberDocumentPlace();
  document_->Closed();
  PageShown = false;
  PageView->clear();
  Picture = QImage();
  setWindowTitle(ProductName);
  if (PageArea) PageArea->hide();
  DestroyPageScrollBar();
  if (BoxScrollBar) BoxScrollBar->hide();
  if (acrossScrollBar_) acrossScrollBar_->hide();
  PageQueue->Close();
  ShowDocumentInLayout();
  StatusPanel[0]->setText(kReady);
  StatusPanel[1]->setText(tr("File: N/A"));
  StatusPanel[2]->clear();
  if (PageNumberBox) PageNumberBox->clear();
  navigation_->DocumentClosed();
  LoadThumbnails();
}

// ---- Rendering and fitting ----

QImage TMainWindow::RenderPageImage(int page, int dpi) {
  // The image takes the engine's bitmap over: nothing is copied or encoded.
  std::unique_ptr<TBitmap> bitmap = startup_ ? startup_->TakePage(page, dpi) : nullptr;
  if (!bitmap && PdfApi->RenderPageToBitmap(page, dpi, bitmap) != 1) return QImage();
  return ImageFromBitmap(std::move(bitmap));
}

bool TMainWindow::RenderSelectedPage() {
  if (zoomLayout_->LayoutShown()) return ShowPageFromQueue();
  zoomLayout_->SetQuarterTurns(0);
  if (OnePageFromQueue()) return ShowOnePageFromQueue();
  // The slide show draws its page here.
  const QImage image = RenderPageImage(PdfApi->GetActivePageNumber(), zoomLayout_->Dpi());
  pictureExact_ = true;
  lastRenderOk_ = !image.isNull();
  if (!lastRenderOk_) {
    Picture = QImage();
    PageView->clear();
    ShowStatus(kRenderFailed);
    return false;
  }
  Picture = image;
  PageView->SetPicture(Picture, zoomLayout_->PixelRatio());
  if (navigation_) navigation_->ShowFindHighlights();
  crop_->PlaceCropAreaOnPage();
  return true;
}

bool TMainWindow::OnePageFromQueue() const {
  return PageArea && !slideShow_->InSlideShow() && !zoomLayout_->LayoutShown() && document_->IsOpen();
}

bool TMainWindow::ShowOnePageFromQueue() {
  if (!PageQueue->IsOpen()) PageQueue->Open(document_->File(), document_->Password());
  const int page = PdfApi->GetActivePageNumber();
  int32_t w = 0, h = 0;
  if (!PageQueue->IsOpen() || PdfApi->GetPageBitmapSize(page, zoomLayout_->Dpi(), w, h) != 1 || w <= 0 || h <= 0) {
    pictureExact_ = true;
    lastRenderOk_ = false;
    onePageShown_ = 0;
    Picture = QImage();
    PageView->clear();
    ShowStatus(kRenderFailed);
    return false;
  }
  const QSize pixels(w, h);
  onePagePixels_ = pixels;
  // The page and its neighbours, the page first; the pages farther away
  // leave the cache first.
  PageQueue->CancelAll();
  PageQueue->SetView(page, page, 1);
  bool exact = false;
  QImage image = PageQueue->Cached(page, pixels, 0, &exact);
  if (!exact && startup_) {
    // The page the start-up work drew before the window was made.
    const QImage first = ImageFromBitmap(startup_->TakePage(page, zoomLayout_->Dpi()));
    if (first.size() == pixels) {
      PageQueue->Put(page, pixels, 0, first);
      image = first;
      exact = true;
    }
  }
  if (!exact) {
    PageQueue->Request(page, pixels, 0, -1, zoomLayout_->Dpi());
    // Until it is drawn: the page at another size, else the page as shown
    // now (a reload keeps the old version in view), scaled, else its blank place.
    if (image.isNull() && onePageShown_ == page && Picture.size() == pixels) image = Picture;
    if (image.isNull()) {
      image = QImage(pixels, QImage::Format_RGB32);
      image.fill(Qt::white);
    } else if (image.size() != pixels) {
      image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
  }
  for (int next : {page + 1, page - 1}) {
    int32_t nw = 0, nh = 0;
    if (next >= 1 && next <= document_->PageCount() && PdfApi->GetPageBitmapSize(next, zoomLayout_->Dpi(), nw, nh) == 1 && nw > 0 &&
        nh > 0)
      PageQueue->Request(next, QSize(nw, nh), 0, next > page ? 1 : 2, zoomLayout_->Dpi());
  }
  pictureExact_ = exact;
  lastRenderOk_ = true;
  onePageShown_ = page;
  Picture = image;
  PageView->SetPicture(Picture, zoomLayout_->PixelRatio());
  if (navigation_) navigation_->ShowFindHighlights();
  crop_->PlaceCropAreaOnPage();
  return true;
}

void TMainWindow::StoreCleanPage() { CleanPage = Picture; }

void TMainWindow::FitPageBudgetToScreen() {
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const QSize pixels = shown ? (QSizeF(shown->size()) * shown->devicePixelRatio()).toSize() : QSize();
  PageQueue->SetCacheLimit(TPageDrawQueue::BudgetForScreen(pixels));
}

QString TMainWindow::PageText() const {
  return tr("Page %1 of %2").arg(document_->CurrentPage()).arg(document_->PageCount());
}

void TMainWindow::RenderCurrentPage() {
  if (!document_->IsOpen()) return;
  PageShown = true;
  PdfApi->ActivatePage(document_->CurrentPage());
  zoomLayout_->SetDpi(zoomLayout_->ControlDpi());
  ShowStatus(tr("Loading page ..."));
  RenderSelectedPage();
  StatusPanel[2]->setText(PageText());
  Thumbnails->SetCurrentPage(document_->CurrentPage());
  if (PageScrollBar && !slideShow_->InSlideShow() && PageScrollBar->isVisible()) {
    const QSignalBlocker block(PageScrollBar);
    PageScrollBar->setValue(document_->CurrentPage());
  }
  // A new page is shown from its top.
  if (PageArea && !slideShow_->InSlideShow()) zoomLayout_->PlacePage(zoomLayout_->ShownPageRect().x(), 0);
  SyncBoxScrollBar();
  PlaceSlideShow();
  if (PageNumberBox) PageNumberBox->setText(QString::number(document_->CurrentPage()));
  if (lastRenderOk_) ShowStatus(kReady);
  StoreCleanPage();
}

// ---- Fit, zoom and rotation ----

// ---- Navigation ----

void TMainWindow::FirstPage() {
  if (!document_->IsOpen()) return;
  document_->SetCurrentPage(1);
  RenderCurrentPage();
}

void TMainWindow::LastPage() {
  if (!document_->IsOpen()) return;
  document_->SetCurrentPage(document_->PageCount());
  RenderCurrentPage();
}

void TMainWindow::NextPage() {
  if (!document_->IsOpen() || document_->CurrentPage() == document_->PageCount()) return;
  document_->SetCurrentPage(document_->CurrentPage() + 1);
  RenderCurrentPage();
}

void TMainWindow::PreviousPage() {
  if (!document_->IsOpen() || document_->CurrentPage() == 1) return;
  document_->SetCurrentPage(document_->CurrentPage() - 1);
  RenderCurrentPage();
}

void TMainWindow::GoToPage() {
  if (!document_->IsOpen()) return;
  QString answer = QString::number(document_->CurrentPage());
  if (!dialogs_->InputText(this, tr("Go To..."), tr("Page Number (1-%1):").arg(document_->PageCount()),
                           answer, false)) {
    return;
  }
  int page = 0;
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, document_->PageCount(), page)) return;
  NoteJump();
  document_->SetCurrentPage(page);
  RenderCurrentPage();
}

void TMainWindow::PageScrollBarScroll(int position) {
  if (!document_->IsOpen() || document_->CurrentPage() < 1 || document_->CurrentPage() > document_->PageCount()) return;
  if (position == document_->CurrentPage()) return;
  document_->SetCurrentPage(position);
  RenderCurrentPage();
}

void TMainWindow::WheelOverPage(int delta, bool zoom, QPoint at) {
  if (!document_->IsOpen() || delta == 0) return;
  if (zoom) {
    // About the pointer when it is over the page area, else its centre.
    const QRect room(QPoint(), zoomLayout_->PageRoom());
    zoomLayout_->ZoomStepAbout(delta > 0 ? 1 : -1, room.contains(at) ? at : room.center());
    return;
  }
  // The desktop's lines per notch, as in any scrolled view; a touchpad sends
  // parts of a notch.
  const int lines = std::max(1, QApplication::wheelScrollLines());
  const int pixels = static_cast<int>(static_cast<qint64>(delta) * lines * ViewGeometry::kScrollLinePixels / 120);
  ScrollOrTurn(Qt::Vertical, pixels != 0 ? pixels : (delta > 0 ? 1 : -1));
}

// ---- Scrolling, keys and the page number box ----

void TMainWindow::ScrollOrTurn(Qt::Orientation orientation, int pixels) {
  if (!document_->IsOpen()) return;
  if (!PageArea || slideShow_->InSlideShow()) {
    pixels < 0 ? NextPage() : PreviousPage();
    return;
  }
  if (zoomLayout_->LayoutShown()) {
    LayoutView->ScrollBy(orientation, -pixels);
    return;
  }
  const bool vertical = orientation == Qt::Vertical;
  const QSize room = zoomLayout_->PageRoom();
  const QRect page = zoomLayout_->ShownPageRect();
  const ViewGeometry::TScrollStep step =
      vertical ? ViewGeometry::ScrollStep(room.height(), page.height(), page.y(), pixels)
               : ViewGeometry::ScrollStep(room.width(), page.width(), page.x(), pixels);
  switch (step.action) {
    case ViewGeometry::TScrollStep::NextPage:
      // The next page from its start, the previous one up to its end.
      if (document_->CurrentPage() < document_->PageCount()) NextPage();
      break;
    case ViewGeometry::TScrollStep::PreviousPage:
      if (document_->CurrentPage() > 1) {
        PreviousPage();
        const QRect shown = zoomLayout_->ShownPageRect();
        if (vertical) {
          zoomLayout_->PlacePage(shown.x(), room.height() - shown.height());
        } else {
          zoomLayout_->PlacePage(room.width() - shown.width(), shown.y());
        }
      }
      break;
    case ViewGeometry::TScrollStep::None:
      vertical ? zoomLayout_->PlacePage(page.x(), step.newOffset) : zoomLayout_->PlacePage(step.newOffset, page.y());
      break;
  }
}

void TMainWindow::PageDownKey() {
  if (!PageArea) {
    NextPage();
    return;
  }
  if (zoomLayout_->LayoutShown()) {
    LayoutView->StepScreen(
        std::max(ViewGeometry::kScrollLinePixels, zoomLayout_->PageRoom().height() - ViewGeometry::kScrollLinePixels));
    return;
  }
  // A screen less a line, so that the line at the bottom is seen again at the top.
  ScrollOrTurn(Qt::Vertical, -std::max(ViewGeometry::kScrollLinePixels,
                                       zoomLayout_->PageRoom().height() - ViewGeometry::kScrollLinePixels));
}

void TMainWindow::PageUpKey() {
  if (!PageArea) {
    PreviousPage();
    return;
  }
  if (zoomLayout_->LayoutShown()) {
    LayoutView->StepScreen(
        -std::max(ViewGeometry::kScrollLinePixels, zoomLayout_->PageRoom().height() - ViewGeometry::kScrollLinePixels));
    return;
  }
  ScrollOrTurn(Qt::Vertical, std::max(ViewGeometry::kScrollLinePixels,
                                      zoomLayout_->PageRoom().height() - ViewGeometry::kScrollLinePixels));
}

void TMainWindow::OnPageNumberEntered() {
  if (!document_->IsOpen()) {
    PageNumberBox->clear();
    return;
  }
  int page = 0;
  if (!ViewGeometry::ParseBoundedDigits(PageNumberBox->text().trimmed(), 1, document_->PageCount(), page)) {
    // One pass over both: what was typed may itself hold a "%2".
    ShowStatus(tr("There is no page \"%1\" in this document: type a number from 1 to %2.")
                   .arg(PageNumberBox->text().trimmed(), QString::number(document_->PageCount())));
    PageNumberBox->selectAll();
    return;
  }
  if (page != document_->CurrentPage()) {
    NoteJump();
    document_->SetCurrentPage(page);
    RenderCurrentPage();
  }
  PageNumberBox->setText(QString::number(document_->CurrentPage()));
}

// ---- The page scroll bar ----

void TMainWindow::CreatePageScrollBar() {
  auto* bar = new QScrollBar(Qt::Vertical, PageArea);
  bar->setRange(1, document_->PageCount());
  bar->setValue(1);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setFocusPolicy(Qt::NoFocus);
  connect(bar, &QScrollBar::valueChanged, this, &TMainWindow::PageScrollBarScroll);
  PageScrollBar = bar;
  PlacePageScrollBar();
  bar->show();
}

void TMainWindow::DestroyPageScrollBar() {
  if (PageScrollBar) delete PageScrollBar.data();
  PageScrollBar = nullptr;
}

void TMainWindow::SyncBoxScrollBar() {
  SyncAcrossScrollBar();
  if (!BoxScrollBar || !PageArea || BoxScrollBar->isHidden()) return;
  const int w = BoxScrollBar->sizeHint().width();
  BoxScrollBar->setGeometry(PageArea->width() - w - 1, 0, w, PageArea->height());
  BoxScrollBar->raise();
  const QSignalBlocker block(BoxScrollBar);
  const int roomHeight = zoomLayout_->PageRoom().height();
  BoxScrollBar->setRange(0, std::max(0, PageView->height() - roomHeight));
  BoxScrollBar->setPageStep(std::max(1, roomHeight));
  BoxScrollBar->setValue(-PageView->y());
}

QScrollBar* TMainWindow::AcrossScrollBar() const { return acrossScrollBar_; }

void TMainWindow::SyncAcrossScrollBar() {
  const bool onePage =
      PageArea && !slideShow_->InSlideShow() && !zoomLayout_->LayoutShown() && PageView->parentWidget() == PageArea;
  if (acrossScrollBar_) {
    const QRect page = zoomLayout_->ShownPageRect();
    const QSize room = zoomLayout_->PageRoom();
    const bool wanted = onePage && PageShown && document_->IsOpen() && page.width() > room.width();
    if (wanted == acrossScrollBar_->isHidden()) {
      acrossScrollBar_->setVisible(wanted);
      if (onePage) {
        // The room's height changed with the bar: the page placed again in it
        // (which comes back here with the bar as it now is).
        zoomLayout_->PlacePage(page.x(),
                               ViewGeometry::ClampOffset(zoomLayout_->PageRoom().height(), page.height(), page.y()));
        return;
      }
    }
    if (wanted) {
      // Along the area's foot, under the room only, a pixel off the edge as the bars beside it are.
      const int h = acrossScrollBar_->sizeHint().height();
      acrossScrollBar_->setGeometry(0, PageArea->height() - h - 1, room.width(), h);
      acrossScrollBar_->raise();
      const QSignalBlocker block(acrossScrollBar_);
      acrossScrollBar_->setRange(0, page.width() - room.width());
      acrossScrollBar_->setPageStep(room.width());
      acrossScrollBar_->setSingleStep(ViewGeometry::kScrollLinePixels);
      acrossScrollBar_->setValue(-page.x());
    }
  }
  PageView->SetRoomInArea(onePage ? QRect(QPoint(), zoomLayout_->PageRoom()) : QRect());
}

void TMainWindow::PlacePageScrollBar() {
  if (document_->PageCount() <= 1 || !PageScrollBar || !PageArea) return;
  const int w = PageScrollBar->sizeHint().width();
  PageScrollBar->setGeometry(PageArea->width() - w - 1, 0, w, PageArea->height());
  PageScrollBar->raise();
}
