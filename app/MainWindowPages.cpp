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
const char* const kPasswordTitle = QT_TRANSLATE_NOOP("TMainWindow", "PDF Password");
const char* const kPasswordPrompt =
    QT_TRANSLATE_NOOP("TMainWindow", "This PDF document is encrypted. Enter the password to open the document: ");
const char* const kInvalidPassword =
    QT_TRANSLATE_NOOP("TMainWindow", "Invalid password. Please contact the document owner for the correct password.");

}  // namespace

// ---- Opening and closing ----

void TMainWindow::Open(bool fromDialog) {
  if (fromDialog) {
    QString name = OpenFileName;
    if (!dialogs_->OpenFileName(this, QCoreApplication::translate("FileTypes", kOpenFilter), name)) return;
    OpenFileName = name;
  }
  ShowStatus(tr("Opening PDF document ..."));
  AdjustQuarterTurns = 0;
  if (!Background->Tip.isNull()) {
    Background->Tip = QImage();  // the page goes over the tip
    Background->update();
  }
  DropEmptySelection();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  SelectionTimer->stop();
  CropButton->setChecked(false);
  CropToolTag = 0;
  RestoreCleanPage();

  const std::u16string fileName = OpenFileName.toStdU16String();
  const bool openedAlready = !fromDialog && startup_ && startup_->Opened(fileName);
  QString openedWith;
  const int loaded = openedAlready ? 1 : OpenWithPassword(*PdfApi, fileName, openedWith);
  if (loaded < 0) {
    CloseDocument();
    Notify(tr(kInvalidPassword));
    return;
  }
  if (loaded != 1) {
    // The view keeps the document it showed before, under its own name.
    ShowStatus(kReady);
    Notify(tr("The file \"%1\" could not be opened as a PDF document.")
               .arg(QFileInfo(OpenFileName).fileName()));
    return;
  }

  RememberDocumentPlace();
  DestroyPageScrollBar();
  PageShown = false;
  // The search, the matches and the links were the previous document's.
  navigation_->ForgetDocument();
  history_.Clear();
  SyncHistoryItems();
  DocumentFileName = OpenFileName;
  DocumentPassword = openedWith;
  DocumentWatcher->Watch(DocumentFileName);
  Settings.AddRecentFile(DocumentFileName);
  ShowRecentFiles();
  const QString shortName = QFileInfo(DocumentFileName).fileName();
  StatusPanel[1]->setText(tr("File: %1").arg(shortName));
  PageCount = PdfApi->GetPageTotal();
  if (PageCount <= 0) PageCount = 1;
  CurrentPage = 1;
  // A document opened before opens where it was left.
  const TDocumentPlaces::TPlace* place = DocumentPlaces.Find(DocumentFileName);
  if (place && place->Page > PageCount) place = nullptr;
  if (place) CurrentPage = place->Page;
  if (PageCount >= 2 && PageArea) {
    CreatePageScrollBar();
    const QSignalBlocker block(PageScrollBar);
    PageScrollBar->setValue(CurrentPage);
  }
  if (BoxScrollBar) BoxScrollBar->setVisible(PageCount < 2);
  DocumentBasePath = ViewGeometry::DocumentBase(QString::fromStdU16String(PlatformTempFolder()), DocumentFileName);
  PageQueue->Close();
  ViewQuarterTurns = 0;
  ShowDocumentInLayout();
  PageShown = true;
  PdfApi->ActivatePage(1);
  if (!zoom_.Zoomed()) PageView->resize(FittedSize());
  DisplayDpi = ControlDpi();
  // The page's picture at this resolution gives the aspect that Fit Width
  // keeps; its size is all that is needed of it, Fit Width draws the page.
  int32_t pictureWidth = 0, pictureHeight = 0;
  if (PdfApi->GetPageBitmapSize(PdfApi->GetActivePageNumber(), DisplayDpi, pictureWidth, pictureHeight) != 1)
    pictureWidth = pictureHeight = 0;
  PdfApi->ActivatePage(CurrentPage);
  zoom_.SetPercent(100);
  StatusPanel[2]->setText(PageText());
  OpenPictureHeight = pictureHeight;
  OpenPictureWidth = pictureWidth;
  setWindowTitle(ProductName + QStringLiteral(" - [") + shortName + u']');
  if (PageArea) {
    const QSignalBlocker fittedNext(PageArea);  // Fit Width below fits the page
    PageArea->show();
    // The outline panel takes its room first, so that the page is fitted once.
    navigation_->LoadOutline();
    LoadThumbnails();
    if (layout()) layout()->activate();
  }
  FitAsPlace(place);
  StoreCleanPage();
  if (PageNumberBox) PageNumberBox->setText(QString::number(CurrentPage));
  if (lastRenderOk_) ShowStatus(kReady);
  if (PdfApi->GetRepairedFlag() == 1) {
    ShowStatus(tr("The file is damaged and was repaired: what could not be recovered is missing."));
  }
  // The find bar searches the new document for what it holds.
  navigation_->SearchNewDocument();
}

int TMainWindow::OpenWithPassword(TKestrel& engine, const std::u16string& fileName, QString& password) {
  int loaded = engine.OpenDocumentFile(fileName, password.toStdU16String());
  int code = engine.TakeErrorCode();
  if (loaded == 1 || code != TKestrel::kErrorPassword) return loaded == 1 ? 1 : 0;
  QString answer;  // a cancelled prompt tries the previous answer again
  for (int attempts = 0; attempts < 3 && loaded != 1 && code != 0; ++attempts) {
    QString typed;  // never pre-filled with the previous answer
    // Asked again, the prompt says why.
    const QString prompt = attempts == 0 ? tr(kPasswordPrompt)
                                         : tr("The password was wrong. Try again.") + u'\n' + tr(kPasswordPrompt);
    if (dialogs_->InputText(this, tr(kPasswordTitle), prompt, typed, true)) answer = typed;
    loaded = engine.OpenDocumentFile(fileName, answer.toStdU16String());
    code = engine.TakeErrorCode();
    password = answer;
  }
  if (loaded == 1) return 1;
  return code == 0 ? 0 : -1;
}

void TMainWindow::RememberDocumentPlace() {
  if (DocumentFileName.isEmpty() || DocumentBasePath.isEmpty() || CurrentPage < 1) return;
  DocumentPlaces.Remember(DocumentFileName, PlaceOfView());
}

TDocumentPlaces::TPlace TMainWindow::PlaceOfView() const {
  TDocumentPlaces::TPlace place;
  place.Page = CurrentPage;
  // The show's own fit is not the document's.
  place.FitMode = SlideShowActive ? keptFitMode_ : zoom_.FitMode();
  place.Zoomed = zoom_.Zoomed() && !SlideShowActive && DisplayDpi > 0;
  if (place.Zoomed || (place.FitMode == TFitMode::ActualSize && !SlideShowActive && DisplayDpi > 0))
    place.ZoomDpi = DisplayDpi / PixelRatio();
  return place;
}

void TMainWindow::FitAsPlace(const TDocumentPlaces::TPlace* place) {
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
  PageView->resize(ViewGeometry::ZoomedSize(size, 100, BitmapLimits));
  if (place->Zoomed) {
    zoom_.SetState(TZoomState::Zoomed);
    FitPageToWindow();
    return;
  }
  zoom_.SetState(TZoomState::Fitted);
  DisplayDpi = ControlDpi();
  RenderSelectedPage();
  ActualSize();
}

void TMainWindow::CloseDocument() {
  RememberDocumentPlace();
  DocumentBasePath.clear();
  PageShown = false;
  PageView->clear();
  Picture = QImage();
  setWindowTitle(ProductName);
  if (PageArea) PageArea->hide();
  DestroyPageScrollBar();
  if (BoxScrollBar) BoxScrollBar->hide();
  if (acrossScrollBar_) acrossScrollBar_->hide();
  PageCount = 0;
  CurrentPage = 0;
  DocumentFileName.clear();
  DocumentPassword.clear();
  DocumentWatcher->Stop();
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

// The page is fitted by the box that is drawn (the crop box, turned as the
// page asks), not by its media box, which may be larger.
double TMainWindow::PageWidthInches() { return ViewGeometry::DrawnPageInches(*PdfApi, PdfApi->GetActivePageNumber()).width(); }

double TMainWindow::PageHeightInches() { return ViewGeometry::DrawnPageInches(*PdfApi, PdfApi->GetActivePageNumber()).height(); }

qreal TMainWindow::PixelRatio() const {
  const qreal ratio = PageView->devicePixelRatioF();
  return ratio > 0 ? ratio : 1;
}

int TMainWindow::ControlDpi() {
  // In the screen's own pixels: the control's size in layout units times the ratio.
  double w = PageWidthInches();
  double h = PageHeightInches();
  const qreal ratio = PixelRatio();
  if (LayoutShown()) {
    // The strip turns its pages, and fits them turned; actual size is the
    // screen's own resolution.
    if (ViewQuarterTurns % 2) std::swap(w, h);
    if (zoom_.FitMode() == TFitMode::ActualSize && !zoom_.Zoomed()) return std::max(1, RoundEven(logicalDpiX() * ratio));
    // Fitted, every page of the strip fits across (the widest sets the
    // resolution, so that no page is cut and there is no bar across), Fit
    // Page down as well; in Two Pages the spread shown.
    if (!zoom_.Zoomed() && zoom_.FitMode() != TFitMode::ActualSize)
      return LayoutView->FitDpi(LayoutRoom(), zoom_.FitMode() == TFitMode::FitPage, CurrentPage, ratio, ViewQuarterTurns,
                                BitmapLimits);
  }
  const int acrossDpi = ViewGeometry::FitDpi(RoundEven(PageView->width() * ratio), w, w, h, BitmapLimits);
  if (zoom_.FitMode() == TFitMode::FitWidth) return acrossDpi;
  const int downDpi = ViewGeometry::FitDpi(RoundEven(PageView->height() * ratio), h, w, h, BitmapLimits);
  // Fit Page: the whole page in view, across as well as down.
  return zoom_.FitMode() == TFitMode::FitPage ? std::min(acrossDpi, downDpi) : downDpi;
}

QSize TMainWindow::LayoutRoom() const {
  // The strip's room less its vertical scroll bar and the gaps around the pages.
  const int bar = LayoutView->verticalScrollBar()->sizeHint().width();
  return {std::max(PageArea->width() - bar - 2 * TPageLayoutView::kGap, 1),
          std::max(PageArea->height() - 2 * TPageLayoutView::kGap, 1)};
}

QSize TMainWindow::FittedSize() const {
  if (!PageArea) {
    // The slide show: the window less a margin, the toolbar's row above the
    // page and the toolbar itself below it.
    const int bar = MainToolBar->isVisible() ? MainToolBar->height() + 2 : 0;
    return {std::max(width() - 30, 1), std::max(height() - 2 * bar - 39, 1)};
  }
  if (LayoutShown()) {
    const QSize room = LayoutRoom();
    // Two pages side by side share the width.
    if (Settings.PageLayout >= 2) return {std::max((room.width() - TPageLayoutView::kGap) / 2, 1), room.height()};
    return room;
  }
  // Room for the page scroll bar on the right and a small border.
  const int w = PageArea->width() - kScrollBarRoom;
  const int h = PageArea->height() - 4;
  return {std::max(w, 1), std::max(h, 1)};
}

QImage TMainWindow::RenderPageImage(int page, int dpi) {
  // The image takes the engine's bitmap over: nothing is copied or encoded.
  std::unique_ptr<TBitmap> bitmap = startup_ ? startup_->TakePage(page, dpi) : nullptr;
  if (!bitmap && PdfApi->RenderPageToBitmap(page, dpi, bitmap) != 1) return QImage();
  return ImageFromBitmap(std::move(bitmap));
}

bool TMainWindow::RenderSelectedPage() {
  if (LayoutShown()) return ShowPageFromQueue();
  ViewQuarterTurns = 0;
  if (OnePageFromQueue()) return ShowOnePageFromQueue();
  // The slide show draws its page here.
  const QImage image = RenderPageImage(PdfApi->GetActivePageNumber(), DisplayDpi);
  pictureExact_ = true;
  lastRenderOk_ = !image.isNull();
  if (!lastRenderOk_) {
    Picture = QImage();
    PageView->clear();
    ShowStatus(kRenderFailed);
    return false;
  }
  Picture = image;
  PageView->SetPicture(Picture, PixelRatio());
  if (navigation_) navigation_->ShowFindHighlights();
  PlaceCropAreaOnPage();
  return true;
}

bool TMainWindow::OnePageFromQueue() const {
  return PageArea && !SlideShowActive && !LayoutShown() && !DocumentBasePath.isEmpty();
}

bool TMainWindow::ShowOnePageFromQueue() {
  if (!PageQueue->IsOpen()) PageQueue->Open(DocumentFileName, DocumentPassword);
  const int page = PdfApi->GetActivePageNumber();
  int32_t w = 0, h = 0;
  if (!PageQueue->IsOpen() || PdfApi->GetPageBitmapSize(page, DisplayDpi, w, h) != 1 || w <= 0 || h <= 0) {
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
    const QImage first = ImageFromBitmap(startup_->TakePage(page, DisplayDpi));
    if (first.size() == pixels) {
      PageQueue->Put(page, pixels, 0, first);
      image = first;
      exact = true;
    }
  }
  if (!exact) {
    PageQueue->Request(page, pixels, 0, -1, DisplayDpi);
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
    if (next >= 1 && next <= PageCount && PdfApi->GetPageBitmapSize(next, DisplayDpi, nw, nh) == 1 && nw > 0 && nh > 0)
      PageQueue->Request(next, QSize(nw, nh), 0, next > page ? 1 : 2, DisplayDpi);
  }
  pictureExact_ = exact;
  lastRenderOk_ = true;
  onePageShown_ = page;
  Picture = image;
  PageView->SetPicture(Picture, PixelRatio());
  if (navigation_) navigation_->ShowFindHighlights();
  PlaceCropAreaOnPage();
  return true;
}

void TMainWindow::StoreCleanPage() { CleanPage = Picture; }

void TMainWindow::FitPageBudgetToScreen() {
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const QSize pixels = shown ? (QSizeF(shown->size()) * shown->devicePixelRatio()).toSize() : QSize();
  PageQueue->SetCacheLimit(TPageDrawQueue::BudgetForScreen(pixels));
}

QString TMainWindow::PageText() const {
  return tr("Page %1 of %2").arg(CurrentPage).arg(PageCount);
}

void TMainWindow::RenderCurrentPage() {
  if (DocumentBasePath.isEmpty()) return;
  PageShown = true;
  PdfApi->ActivatePage(CurrentPage);
  DisplayDpi = ControlDpi();
  ShowStatus(tr("Loading page ..."));
  RenderSelectedPage();
  StatusPanel[2]->setText(PageText());
  Thumbnails->SetCurrentPage(CurrentPage);
  if (PageScrollBar && !SlideShowActive && PageScrollBar->isVisible()) {
    const QSignalBlocker block(PageScrollBar);
    PageScrollBar->setValue(CurrentPage);
  }
  // A new page is shown from its top.
  if (PageArea && !SlideShowActive) PlacePage(ShownPageRect().x(), 0);
  SyncBoxScrollBar();
  PlaceSlideShow();
  if (PageNumberBox) PageNumberBox->setText(QString::number(CurrentPage));
  if (lastRenderOk_) ShowStatus(kReady);
  StoreCleanPage();
}

void TMainWindow::FitPageToWindow() {
  if (!PdfApi) return;
  if (PageArea) fittedBoxSize_ = PageArea->size();
  centralWidget()->update();
  if (zoom_.Zoomed()) {
    PageView->resize(ViewGeometry::ZoomedSize(PageView->size(), zoom_.Percent(), BitmapLimits));
  } else {
    PageView->resize(FittedSize());
  }
  if (!PageShown) {
    PlaceSlideShow();
    return;
  }
  DisplayDpi = ControlDpi();
  if (zoom_.FitMode() == TFitMode::FitWidth) {
    // Keep the aspect of the first picture (of the page itself when none was drawn).
    const double aspect = OpenPictureWidth > 0 && OpenPictureHeight > 0
                              ? static_cast<double>(OpenPictureHeight) / OpenPictureWidth
                              : PageHeightInches() / PageWidthInches();
    PageView->resize(PageView->width(), std::clamp(RoundEven(PageView->width() * aspect), 1, BitmapLimits.maxSide));
  }
  RenderSelectedPage();
  StoreCleanPage();
  if (SlideShowActive || !PageArea) {
    // The presentation is laid out again around the page as now drawn.
    PlaceSlideShow();
    return;
  }
  if (LayoutShown()) {
    // The current page from its top, centred across.
    PlacePage(ShownPageRect().x(), 0);
    return;
  }
  // The page's top-left corner at the area's, or centred on a side it leaves room on.
  PageView->move(0, 0);
  PlacePage(0, 0);
  PlacePageScrollBar();
  SyncBoxScrollBar();
  SetPanLimits();
}

// ---- Fit, zoom and rotation ----

void TMainWindow::FitPage() {
  zoom_.Fit(TFitMode::FitPage);
  FitPageToWindow();
}

void TMainWindow::FitWidth() {
  zoom_.Fit(TFitMode::FitWidth);
  FitPageToWindow();
}

void TMainWindow::ActualSize() {
  zoom_.SetFitMode(TFitMode::ActualSize);
  if (LayoutShown()) {
    zoom_.SetState(TZoomState::Fitted);
    FitPageToWindow();
    return;
  }
  if (Picture.isNull()) return;
  PageView->resize(PageView->PictureSize().width(), PageView->height());
  const int room = PageArea ? PageRoom().width() : width();
  PageView->move((room - PageView->width()) / 2, PageView->y());
  SyncBoxScrollBar();
  SetPanLimits();
}

void TMainWindow::ZoomIn() {
  ShowStatus(tr("Zooming in..."));
  zoom_.ZoomIn();
  // The tool goes off below, taking its area along in its own steps.
  if (CropToolTag == 1) cropArea_.Page = 0;
  FitPageToWindow();
  if (CropToolTag == 1) {
    // The tool goes off, and the page pans towards the enlarged rectangle
    // as a drag from its moving corner to its anchor at the old size would.
    CropButton->setChecked(false);
    OnCropButton();
    SelX1 = RoundEven(SelX1 * 1.25);
    SelX2 = RoundEven(SelX2 * 1.25);
    SelY1 = RoundEven(SelY1 * 1.25);
    SelY2 = RoundEven(SelY2 * 1.25);
    PanPage(QPoint(SelX2, SelY2), QPoint(RoundEven(SelX1 / 1.25), RoundEven(SelY1 / 1.25)));
  }
  if (lastRenderOk_ || !PageShown) ShowStatus(kReady);
}

void TMainWindow::PanPage(QPoint from, QPoint to) {
  if (LayoutShown()) {
    LayoutView->PanBy(to - from);
    return;
  }
  const std::optional<int> left = CropGeometry::PanStep(to.x(), PageView->x(), from.x(), PanMinLeft);
  const std::optional<int> top = CropGeometry::PanStep(to.y(), PageView->y(), from.y(), PanMinTop);
  if (left || top) {
    PageView->move(left.value_or(PageView->x()), top.value_or(PageView->y()));
    SyncBoxScrollBar();
  }
}

void TMainWindow::ZoomOut() {
  ShowStatus(tr("Zooming out..."));
  zoom_.ZoomOut();
  FitPageToWindow();
  if (lastRenderOk_ || !PageShown) ShowStatus(kReady);
}

void TMainWindow::ZoomTo() {
  QString answer = QString::number(zoom_.Percent());
  if (!dialogs_->InputText(this, tr("Zoom To..."), tr("Zoom Rate (in percentage):"), answer,
                           false)) {
    return;
  }
  int percent = 0;
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, ViewGeometry::kMaxZoomPercent, percent)) {
    ShowStatus(tr("Zoom rate must be a whole number from 1 to %1.").arg(ViewGeometry::kMaxZoomPercent));
    return;
  }
  zoom_.ZoomTo(percent);
  FitPageToWindow();
}

void TMainWindow::RotateDisplayedPage(int angle) {
  ShowStatus(tr("Rotating ..."));
  if (LayoutShown()) {
    // Every page turns; the view refits them and stays centred on the current page.
    ViewQuarterTurns = (ViewQuarterTurns + angle / 90) % 4;
    FitPageToWindow();
    StoreCleanPage();
    ShowStatus(kReady);
    return;
  }
  // The page's own pixels are turned, not its stand-in.
  DrawCurrentPageNow();
  if (!Picture.isNull()) {
    // The turned page is centred across where the page was, from the same top.
    const QRect unturned = ShownPageRect();
    // The control's height in the bitmap's pixels.
    PageView->resize(PageView->PictureSize().width(), PageView->height());
    QImage canvas(Picture.width(), std::max(1, RoundEven(PageView->height() * PixelRatio())), QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
      QPainter painter(&canvas);
      painter.drawImage(0, 0, Picture);
    }
    QString error;
    const QImage rotated = Rotate90(angle, canvas, &error);
    if (rotated.isNull()) {
      ShowStatus(error);
      return;
    }
    if (ViewQuarterTurns == 0) viewUnturnedSize_ = canvas.size();
    ViewQuarterTurns = (ViewQuarterTurns + angle / 90) % 4;
    Picture = rotated;
    PageView->SetPicture(Picture, PixelRatio());
    if (navigation_) navigation_->ShowFindHighlights();
    PageView->resize(PageView->PictureSize());
    if (PageArea) {
      const QRect turned = ShownPageRect();
      PlacePage(unturned.center().x() - turned.width() / 2,
                ViewGeometry::ClampOffset(PageRoom().height(), turned.height(), unturned.y()));
      SetPanLimits();
    }
    // The turned page is what the crop tool now outlines and copies.
    StoreCleanPage();
    SyncBoxScrollBar();
  }
  ShowStatus(kReady);
}

// ---- Navigation ----

void TMainWindow::FirstPage() {
  if (DocumentBasePath.isEmpty()) return;
  CurrentPage = 1;
  RenderCurrentPage();
}

void TMainWindow::LastPage() {
  if (DocumentBasePath.isEmpty()) return;
  CurrentPage = PageCount;
  RenderCurrentPage();
}

void TMainWindow::NextPage() {
  if (DocumentBasePath.isEmpty() || CurrentPage == PageCount) return;
  ++CurrentPage;
  RenderCurrentPage();
}

void TMainWindow::PreviousPage() {
  if (DocumentBasePath.isEmpty() || CurrentPage == 1) return;
  --CurrentPage;
  RenderCurrentPage();
}

void TMainWindow::GoToPage() {
  if (DocumentBasePath.isEmpty()) return;
  QString answer = QString::number(CurrentPage);
  if (!dialogs_->InputText(this, tr("Go To..."), tr("Page Number (1-%1):").arg(PageCount),
                           answer, false)) {
    return;
  }
  int page = 0;
  if (!ViewGeometry::ParseBoundedDigits(answer, 1, PageCount, page)) return;
  NoteJump();
  CurrentPage = page;
  RenderCurrentPage();
}

void TMainWindow::PageScrollBarScroll(int position) {
  if (DocumentBasePath.isEmpty() || CurrentPage < 1 || CurrentPage > PageCount) return;
  if (position == CurrentPage) return;
  CurrentPage = position;
  RenderCurrentPage();
}

void TMainWindow::WheelOverPage(int delta, bool zoom, QPoint at) {
  if (DocumentBasePath.isEmpty() || delta == 0) return;
  if (zoom) {
    // About the pointer when it is over the page area, else its centre.
    const QRect room(QPoint(), PageRoom());
    ZoomStepAbout(delta > 0 ? 1 : -1, room.contains(at) ? at : room.center());
    return;
  }
  // The desktop's lines per notch, as in any scrolled view; a touchpad sends
  // parts of a notch.
  const int lines = std::max(1, QApplication::wheelScrollLines());
  const int pixels = static_cast<int>(static_cast<qint64>(delta) * lines * ViewGeometry::kScrollLinePixels / 120);
  ScrollOrTurn(Qt::Vertical, pixels != 0 ? pixels : (delta > 0 ? 1 : -1));
}

// ---- Scrolling, keys and the page number box ----

QSize TMainWindow::PageRoom() const {
  if (!PageArea) return size();
  if (LayoutShown()) return LayoutView->Room();
  int w = PageArea->width();
  for (const QScrollBar* bar : {PageScrollBar.data(), BoxScrollBar.data()}) {
    if (bar && !bar->isHidden()) w = std::min(w, bar->x());
  }
  int h = PageArea->height();
  if (acrossScrollBar_ && !acrossScrollBar_->isHidden()) h = std::min(h, acrossScrollBar_->y());
  return {std::max(1, w), std::max(1, h)};
}

QRect TMainWindow::ShownPageRect() const {
  // The strip's viewport lies at the page area's corner.
  if (LayoutShown()) return LayoutView->PageInView(CurrentPage);
  const QSize picture = PageView->PictureSize();
  const QPointF origin = PageView->PictureOrigin();
  return {PageView->x() + qRound(origin.x()), PageView->y() + qRound(origin.y()),
          picture.isEmpty() ? PageView->width() : picture.width(),
          picture.isEmpty() ? PageView->height() : picture.height()};
}

void TMainWindow::PlacePage(int left, int top) {
  if (!PageArea || SlideShowActive) return;
  if (LayoutShown()) {
    LayoutView->ScrollTo(LayoutView->PagePlace(CurrentPage).topLeft(), QPoint(left, top));
    return;
  }
  const QSize room = PageRoom();
  const QRect page = ShownPageRect();
  // A side the page overfills stays where it is when asked to.
  const int x = page.width() > room.width() && left == page.x() ? left
                                                                 : ViewGeometry::ClampOffset(room.width(), page.width(), left);
  const int y = page.height() > room.height() && top == page.y() ? top
                                                                  : ViewGeometry::ClampOffset(room.height(), page.height(), top);
  PageView->move(PageView->x() + x - page.x(), PageView->y() + y - page.y());
  SyncBoxScrollBar();
}

void TMainWindow::ScrollOrTurn(Qt::Orientation orientation, int pixels) {
  if (DocumentBasePath.isEmpty()) return;
  if (!PageArea || SlideShowActive) {
    pixels < 0 ? NextPage() : PreviousPage();
    return;
  }
  if (LayoutShown()) {
    LayoutView->ScrollBy(orientation, -pixels);
    return;
  }
  const bool vertical = orientation == Qt::Vertical;
  const QSize room = PageRoom();
  const QRect page = ShownPageRect();
  const ViewGeometry::TScrollStep step =
      vertical ? ViewGeometry::ScrollStep(room.height(), page.height(), page.y(), pixels)
               : ViewGeometry::ScrollStep(room.width(), page.width(), page.x(), pixels);
  switch (step.action) {
    case ViewGeometry::TScrollStep::NextPage:
      // The next page from its start, the previous one up to its end.
      if (CurrentPage < PageCount) NextPage();
      break;
    case ViewGeometry::TScrollStep::PreviousPage:
      if (CurrentPage > 1) {
        PreviousPage();
        const QRect shown = ShownPageRect();
        if (vertical) {
          PlacePage(shown.x(), room.height() - shown.height());
        } else {
          PlacePage(room.width() - shown.width(), shown.y());
        }
      }
      break;
    case ViewGeometry::TScrollStep::None:
      vertical ? PlacePage(page.x(), step.newOffset) : PlacePage(step.newOffset, page.y());
      break;
  }
}

void TMainWindow::PageDownKey() {
  if (!PageArea) {
    NextPage();
    return;
  }
  if (LayoutShown()) {
    LayoutView->StepScreen(std::max(ViewGeometry::kScrollLinePixels, PageRoom().height() - ViewGeometry::kScrollLinePixels));
    return;
  }
  // A screen less a line, so that the line at the bottom is seen again at the top.
  ScrollOrTurn(Qt::Vertical, -std::max(ViewGeometry::kScrollLinePixels, PageRoom().height() - ViewGeometry::kScrollLinePixels));
}

void TMainWindow::PageUpKey() {
  if (!PageArea) {
    PreviousPage();
    return;
  }
  if (LayoutShown()) {
    LayoutView->StepScreen(-std::max(ViewGeometry::kScrollLinePixels, PageRoom().height() - ViewGeometry::kScrollLinePixels));
    return;
  }
  ScrollOrTurn(Qt::Vertical, std::max(ViewGeometry::kScrollLinePixels, PageRoom().height() - ViewGeometry::kScrollLinePixels));
}

void TMainWindow::ZoomStep(int direction) {
  if (DocumentBasePath.isEmpty()) return;
  const int percent = direction > 0 ? ViewGeometry::kZoomStepInPercent : ViewGeometry::kZoomStepOutPercent;
  const QSize next = ViewGeometry::ZoomedSize(PageView->size(), percent, BitmapLimits);
  if (direction < 0 && std::min(next.width(), next.height()) < ViewGeometry::kSmallestZoomedSide) return;
  ShowStatus(direction > 0 ? tr("Zooming in...") : tr("Zooming out..."));
  zoom_.ZoomBy(percent);
  FitPageToWindow();
  if (lastRenderOk_) ShowStatus(kReady);
}

void TMainWindow::ZoomToFit() {
  if (DocumentBasePath.isEmpty()) return;
  zoom_.Unzoom();
  FitPageToWindow();
}

void TMainWindow::OnPageNumberEntered() {
  if (DocumentBasePath.isEmpty()) {
    PageNumberBox->clear();
    return;
  }
  int page = 0;
  if (!ViewGeometry::ParseBoundedDigits(PageNumberBox->text().trimmed(), 1, PageCount, page)) {
    // One pass over both: what was typed may itself hold a "%2".
    ShowStatus(tr("There is no page \"%1\" in this document: type a number from 1 to %2.")
                   .arg(PageNumberBox->text().trimmed(), QString::number(PageCount)));
    PageNumberBox->selectAll();
    return;
  }
  if (page != CurrentPage) {
    NoteJump();
    CurrentPage = page;
    RenderCurrentPage();
  }
  PageNumberBox->setText(QString::number(CurrentPage));
}

// ---- The page scroll bar ----

void TMainWindow::CreatePageScrollBar() {
  auto* bar = new QScrollBar(Qt::Vertical, PageArea);
  bar->setRange(1, PageCount);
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
  const int roomHeight = PageRoom().height();
  BoxScrollBar->setRange(0, std::max(0, PageView->height() - roomHeight));
  BoxScrollBar->setPageStep(std::max(1, roomHeight));
  BoxScrollBar->setValue(-PageView->y());
}

QScrollBar* TMainWindow::AcrossScrollBar() const { return acrossScrollBar_; }

void TMainWindow::SyncAcrossScrollBar() {
  const bool onePage = PageArea && !SlideShowActive && !LayoutShown() && PageView->parentWidget() == PageArea;
  if (acrossScrollBar_) {
    const QRect page = ShownPageRect();
    const QSize room = PageRoom();
    const bool wanted = onePage && PageShown && !DocumentBasePath.isEmpty() && page.width() > room.width();
    if (wanted == acrossScrollBar_->isHidden()) {
      acrossScrollBar_->setVisible(wanted);
      if (onePage) {
        // The room's height changed with the bar: the page placed again in it
        // (which comes back here with the bar as it now is).
        PlacePage(page.x(), ViewGeometry::ClampOffset(PageRoom().height(), page.height(), page.y()));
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
  PageView->SetRoomInArea(onePage ? QRect(QPoint(), PageRoom()) : QRect());
}

void TMainWindow::SetPanLimits() {
  if (!PageArea) return;
  // Never past the room's edges, where the page would slip under a bar.
  const QSize room = PageRoom();
  PanMinLeft = room.width() - PageView->width();
  PanMinTop = room.height() - PageView->height();
}

void TMainWindow::PlacePageScrollBar() {
  if (PageCount <= 1 || !PageScrollBar || !PageArea) return;
  const int w = PageScrollBar->sizeHint().width();
  PageScrollBar->setGeometry(PageArea->width() - w - 1, 0, w, PageArea->height());
  PageScrollBar->raise();
}
