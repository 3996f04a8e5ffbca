// SPDX-License-Identifier: Apache-2.0
// Full screen and the slide show: the window as a borderless presentation of
// the page, and the keys that move through it.

#include "app/SlideShowAndFullScreen.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include "app/OpenDocument.h"
#include "app/PageView.h"
#include "app/ViewerSettings.h"
#include "app/WindowWidgets.h"
#include "app/ZoomAndLayout.h"

TSlideShowAndFullScreen::TSlideShowAndFullScreen(QMainWindow& window, TSlideShowHost& host,
                                                 const TWindowWidgets& widgets, TViewerSettings& settings,
                                                 TZoomAndLayout& zoomLayout, TOpenDocument& document)
    : window_(window), host_(host), widgets_(widgets), settings_(settings), zoomLayout_(zoomLayout), document_(document) {}

TSlideShowAndFullScreen::~TSlideShowAndFullScreen() {
  if (active_ && qApp) qApp->removeEventFilter(this);
}

void TSlideShowAndFullScreen::FullScreen() {
  if (active_) return;
  if (LeaveFullScreen()) return;
  stateBeforeFullScreen_ = window_.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMinimized);
  geometryBeforeFullScreen_ = window_.saveGeometry();
  window_.showFullScreen();
  SyncFullScreenItem();
}

bool TSlideShowAndFullScreen::LeaveFullScreen() {
  if (active_ || !window_.isFullScreen()) return false;
  if (stateBeforeFullScreen_ & Qt::WindowMaximized) {
    window_.showMaximized();
  } else {
    // Maximised, then not: a window manager that still holds the slide
    // show's maximised state is told to drop it as well.
    window_.showMaximized();
    window_.showNormal();
    // Its place and size as before.
    if (!geometryBeforeFullScreen_.isEmpty()) window_.restoreGeometry(geometryBeforeFullScreen_);
  }
  SyncFullScreenItem();
  return true;
}

void TSlideShowAndFullScreen::SyncFullScreenItem() {
  if (widgets_.fullScreenAction_) widgets_.fullScreenAction_->setChecked(window_.isFullScreen());
}

void TSlideShowAndFullScreen::SlideShow() {
  TPageView* const pageView = widgets_.PageView;
  QToolBar* const toolBar = widgets_.MainToolBar;
  widgets_.OpenButton->setEnabled(false);
  if (widgets_.slideShowLabel_->isVisible() || active_) return;
  if (document_.File().isEmpty()) host_.OpenFromDialog();
  keptGeometry_ = window_.saveGeometry();
  keptWindowState_ = window_.windowState();
  keptFitMode_ = zoomLayout_.Zoom().FitMode();
  keptMenuDestroyed_ = host_.MenuBarDestroyed();
  window_.showMaximized();
  if (zoomLayout_.Zoom().FitMode() == TFitMode::FitWidth) zoomLayout_.FitPage();
  keptOptions_ = {settings_.ToolBarTicked, settings_.StatusBarTicked,
                  widgets_.MaximizeMainItem ? widgets_.MaximizeMainItem->isChecked() : settings_.MaximizeMainWindow,
                  widgets_.MaximizePreviewItem ? widgets_.MaximizePreviewItem->isChecked()
                                               : settings_.MaximizePreviewWindow};
  active_ = true;
  // The page leaves its area for the window itself; the area, and the page
  // scroll bar in it, go.
  const QPoint at = pageView->pos();
  pageView->setParent(&window_);
  pageView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  pageView->move(at.x(), toolBar->height() + 2);
  pageView->show();
  host_.DestroyPageScrollBar();
  delete widgets_.PageArea.data();
  // The status bar goes whatever its state; the menu bar is destroyed.
  window_.statusBar()->hide();
  host_.HideSidePanels();
  host_.DestroyMenuBar();
  // The toolbar leaves its dock and is placed by hand below the page.
  window_.removeToolBar(toolBar);
  toolBar->setParent(&window_);
  toolBar->setVisible(keptOptions_.toolBar);
  // No caption bar. The flag goes to the window system directly: through
  // setWindowFlags the window would be hidden and shown again, and a window
  // manager forgets the maximised state of a window it saw withdrawn.
  const Qt::WindowFlags flags = window_.windowFlags() | Qt::FramelessWindowHint;
  window_.overrideWindowFlags(flags);
  if (QWindow* handle = window_.windowHandle()) handle->setFlags(flags);
  window_.show();
  widgets_.slideShowLabel_->show();
  zoomLayout_.ActualSize();
  zoomLayout_.FitPageToWindow();
  // The keys reach the show whatever has the focus, or when nothing has.
  qApp->installEventFilter(this);
  window_.activateWindow();
}

void TSlideShowAndFullScreen::PlaceSlideShow() {
  if (!active_) return;
  QLabel* const label = widgets_.slideShowLabel_;
  TPageView* const pageView = widgets_.PageView;
  QToolBar* const toolBar = widgets_.MainToolBar;
  label->setText(host_.PageText());
  label->adjustSize();
  label->move((window_.width() - label->width()) / 2, 8);
  label->raise();
  const int bar = toolBar->isVisible() ? toolBar->height() : 0;
  const QSize picture = host_.ShownPictureSize();
  if (!picture.isEmpty()) pageView->resize(picture.width(), pageView->height());
  pageView->move((window_.width() - pageView->width()) / 2, bar + 2);
  pageView->raise();
  toolBar->resize(toolBar->sizeHint());
  toolBar->move((window_.width() - toolBar->width()) / 2, pageView->y() + pageView->height() + 1);
  toolBar->raise();
}

void TSlideShowAndFullScreen::EndSlideShow() {
  if (!active_) return;
  qApp->removeEventFilter(this);
  active_ = false;
  widgets_.slideShowLabel_->hide();
  widgets_.OpenButton->setEnabled(true);
  // The frame back, as it went: on the window system's window directly.
  const Qt::WindowFlags flags = window_.windowFlags() & ~Qt::FramelessWindowHint;
  window_.overrideWindowFlags(flags);
  if (QWindow* handle = window_.windowHandle()) handle->setFlags(flags);
  // The bars as the user had them.
  settings_.ToolBarTicked = keptOptions_.toolBar;
  settings_.StatusBarTicked = keptOptions_.statusBar;
  window_.addToolBar(widgets_.MainToolBar);
  widgets_.MainToolBar->setVisible(keptOptions_.toolBar);
  window_.statusBar()->setVisible(keptOptions_.statusBar);
  if (!keptMenuDestroyed_ && host_.MenuBarDestroyed()) host_.RebuildMenuBar();
  if (widgets_.MaximizeMainItem) widgets_.MaximizeMainItem->setChecked(keptOptions_.maximizeMain);
  if (widgets_.MaximizePreviewItem) widgets_.MaximizePreviewItem->setChecked(keptOptions_.maximizePreview);
  host_.RebuildPageArea();
  if (!keptGeometry_.isEmpty()) window_.restoreGeometry(keptGeometry_);
  // The window manager may have forgotten the maximised state with the frame.
  if (keptWindowState_ & Qt::WindowMaximized) {
    window_.showMaximized();
  } else {
    window_.setWindowState(keptWindowState_);
  }
  if (window_.layout()) window_.layout()->activate();
  if (window_.centralWidget()->layout()) window_.centralWidget()->layout()->activate();
  // The page the show was on, in the fit mode of before.
  zoomLayout_.Zoom().Fit(keptFitMode_ == TFitMode::ActualSize ? TFitMode::FitPage : keptFitMode_);
  zoomLayout_.FitPageToWindow();
  if (keptFitMode_ == TFitMode::ActualSize) zoomLayout_.ActualSize();
  window_.activateWindow();
}

bool TSlideShowAndFullScreen::SlideShowKey(int key) {
  if (!widgets_.slideShowLabel_->isVisible()) return false;
  switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      host_.NextPage();
      return true;
    case Qt::Key_Backspace:
      host_.PreviousPage();
      return true;
    case Qt::Key_Home:
      host_.FirstPage();
      return true;
    case Qt::Key_End:
      host_.LastPage();
      return true;
    case Qt::Key_Escape:
      if (settings_.EscEndsSlideShowProgram) {
        window_.close();
      } else {
        EndSlideShow();
      }
      return true;
    default:
      return false;
  }
}

bool TSlideShowAndFullScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == &window_) {
    if (SlideShowKey(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return QObject::eventFilter(watched, event);
}

void TSlideShowAndFullScreen::KeepWindowForNextStart() {
  if (active_) {
    // The show took the bars away, not the user: the next start looks as before it.
    settings_.MenuBarTicked = true;
    settings_.ToolBarTicked = keptOptions_.toolBar;
    settings_.StatusBarTicked = keptOptions_.statusBar;
    settings_.MaximizeMainWindow = keptOptions_.maximizeMain;
    settings_.MaximizePreviewWindow = keptOptions_.maximizePreview;
  }
  settings_.WindowGeometry = active_ ? keptGeometry_ : window_.saveGeometry();
  // Full screen is not kept for the next start: the window as it was before.
  const bool fullScreen = active_ ? bool(keptWindowState_ & Qt::WindowFullScreen) : window_.isFullScreen();
  if (fullScreen && !geometryBeforeFullScreen_.isEmpty()) settings_.WindowGeometry = geometryBeforeFullScreen_;
}
