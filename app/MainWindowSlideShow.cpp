// SPDX-License-Identifier: Apache-2.0
// Full screen and the slide show: the window as a borderless presentation of
// the page, and the keys that move through it.

#include "app/MainWindow.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include "app/FindBar.h"
#include "app/OutlinePanel.h"
#include "app/ThumbnailPanel.h"
#include "app/WindowKeyboardFocus.h"

void TMainWindow::FullScreen() {
  if (SlideShowActive) return;
  if (LeaveFullScreen()) return;
  stateBeforeFullScreen_ = windowState() & ~(Qt::WindowFullScreen | Qt::WindowMinimized);
  geometryBeforeFullScreen_ = saveGeometry();
  showFullScreen();
  if (fullScreenAction_) fullScreenAction_->setChecked(isFullScreen());
}

bool TMainWindow::LeaveFullScreen() {
  if (SlideShowActive || !isFullScreen()) return false;
  if (stateBeforeFullScreen_ & Qt::WindowMaximized) {
    showMaximized();
  } else {
    // Maximised, then not: a window manager that still holds the slide
    // show's maximised state is told to drop it as well.
    showMaximized();
    showNormal();
    // Its place and size as before.
    if (!geometryBeforeFullScreen_.isEmpty()) restoreGeometry(geometryBeforeFullScreen_);
  }
  if (fullScreenAction_) fullScreenAction_->setChecked(isFullScreen());
  return true;
}

void TMainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The window manager may end full screen by its own keys: the tick follows.
  if (event->type() == QEvent::WindowStateChange && fullScreenAction_)
    fullScreenAction_->setChecked(isFullScreen());
}

void TMainWindow::keyPressEvent(QKeyEvent* event) {
  // Esc that nothing else took (a recognition under way, the find bar, the
  // page number box) leaves full screen.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && LeaveFullScreen()) {
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TMainWindow::SlideShow() {
  OpenButton->setEnabled(false);
  if (slideShowLabel_->isVisible() || SlideShowActive) return;
  if (document_->File().isEmpty()) Open(true);
  keptGeometry_ = saveGeometry();
  keptWindowState_ = windowState();
  keptFitMode_ = zoomLayout_->Zoom().FitMode();
  keptMenuDestroyed_ = menuDestroyed_;
  showMaximized();
  if (zoomLayout_->Zoom().FitMode() == TFitMode::FitWidth) zoomLayout_->FitPage();
  keptOptions_ = {Settings.ToolBarTicked, Settings.StatusBarTicked,
                  MaximizeMainItem ? MaximizeMainItem->isChecked() : Settings.MaximizeMainWindow,
                  MaximizePreviewItem ? MaximizePreviewItem->isChecked() : Settings.MaximizePreviewWindow};
  SlideShowActive = true;
  // The page leaves its area for the window itself; the area, and the page
  // scroll bar in it, go.
  const QPoint at = PageView->pos();
  PageView->setParent(this);
  PageView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  PageView->move(at.x(), MainToolBar->height() + 2);
  PageView->show();
  DestroyPageScrollBar();
  delete PageArea.data();
  // The status bar goes whatever its state; the menu bar is destroyed.
  statusBar()->hide();
  navigation_->CloseFind();
  navigation_->HideOutlinePanel();
  ThumbnailsDock->hide();
  ToggleMenuBar();
  // The toolbar leaves its dock and is placed by hand below the page.
  removeToolBar(MainToolBar);
  MainToolBar->setParent(this);
  MainToolBar->setVisible(keptOptions_.toolBar);
  // No caption bar. The flag goes to the window system directly: through
  // setWindowFlags the window would be hidden and shown again, and a window
  // manager forgets the maximised state of a window it saw withdrawn.
  const Qt::WindowFlags flags = windowFlags() | Qt::FramelessWindowHint;
  overrideWindowFlags(flags);
  if (QWindow* handle = windowHandle()) handle->setFlags(flags);
  show();
  slideShowLabel_->show();
  zoomLayout_->ActualSize();
  zoomLayout_->FitPageToWindow();
  // The keys reach the show whatever has the focus, or when nothing has.
  qApp->installEventFilter(this);
  activateWindow();
}

void TMainWindow::PlaceSlideShow() {
  if (!SlideShowActive) return;
  slideShowLabel_->setText(PageText());
  slideShowLabel_->adjustSize();
  slideShowLabel_->move((width() - slideShowLabel_->width()) / 2, 8);
  slideShowLabel_->raise();
  const int bar = MainToolBar->isVisible() ? MainToolBar->height() : 0;
  if (!Picture.isNull()) PageView->resize(Picture.width(), PageView->height());
  PageView->move((width() - PageView->width()) / 2, bar + 2);
  PageView->raise();
  MainToolBar->resize(MainToolBar->sizeHint());
  MainToolBar->move((width() - MainToolBar->width()) / 2, PageView->y() + PageView->height() + 1);
  MainToolBar->raise();
}

void TMainWindow::EndSlideShow() {
  if (!SlideShowActive) return;
  qApp->removeEventFilter(this);
  SlideShowActive = false;
  slideShowLabel_->hide();
  OpenButton->setEnabled(true);
  // The frame back, as it went: on the window system's window directly.
  const Qt::WindowFlags flags = windowFlags() & ~Qt::FramelessWindowHint;
  overrideWindowFlags(flags);
  if (QWindow* handle = windowHandle()) handle->setFlags(flags);
  // The bars as the user had them.
  Settings.ToolBarTicked = keptOptions_.toolBar;
  Settings.StatusBarTicked = keptOptions_.statusBar;
  addToolBar(MainToolBar);
  MainToolBar->setVisible(keptOptions_.toolBar);
  statusBar()->setVisible(keptOptions_.statusBar);
  if (!keptMenuDestroyed_ && menuDestroyed_) {
    menuDestroyed_ = false;
    BuildMenuBar();
    menuWidget()->show();
    ApplySettingsToMenus();
  }
  if (MaximizeMainItem) MaximizeMainItem->setChecked(keptOptions_.maximizeMain);
  if (MaximizePreviewItem) MaximizePreviewItem->setChecked(keptOptions_.maximizePreview);
  BuildPageArea();
  WindowKeyboardFocus::Arrange(PageNumberBox, navigation_->FindBar(), PageArea, {navigation_->Outline(), Thumbnails});
  PageArea->setVisible(document_->IsOpen());
  if (document_->PageCount() >= 2 && document_->IsOpen()) {
    CreatePageScrollBar();
    const QSignalBlocker block(PageScrollBar);
    PageScrollBar->setValue(document_->CurrentPage());
  }
  if (BoxScrollBar) BoxScrollBar->setVisible(document_->PageCount() < 2 && document_->IsOpen());
  ShowDocumentInLayout();
  navigation_->ShowOutlinePanel();
  ShowThumbnailsPanel();
  if (!keptGeometry_.isEmpty()) restoreGeometry(keptGeometry_);
  // The window manager may have forgotten the maximised state with the frame.
  if (keptWindowState_ & Qt::WindowMaximized) {
    showMaximized();
  } else {
    setWindowState(keptWindowState_);
  }
  if (layout()) layout()->activate();
  if (centralWidget()->layout()) centralWidget()->layout()->activate();
  // The page the show was on, in the fit mode of before.
  zoomLayout_->Zoom().Fit(keptFitMode_ == TFitMode::ActualSize ? TFitMode::FitPage : keptFitMode_);
  zoomLayout_->FitPageToWindow();
  if (keptFitMode_ == TFitMode::ActualSize) zoomLayout_->ActualSize();
  activateWindow();
}

bool TMainWindow::SlideShowKey(int key) {
  if (!slideShowLabel_->isVisible()) return false;
  switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      NextPage();
      return true;
    case Qt::Key_Backspace:
      PreviousPage();
      return true;
    case Qt::Key_Home:
      FirstPage();
      return true;
    case Qt::Key_End:
      LastPage();
      return true;
    case Qt::Key_Escape:
      if (Settings.EscEndsSlideShowProgram) {
        close();
      } else {
        EndSlideShow();
      }
      return true;
    default:
      return false;
  }
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    if (SlideShowKey(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Without its page area the window itself tells of a new size: a window
  // manager maximises the presentation some time after it was asked to.
  if (SlideShowActive) zoomLayout_->FitPageToWindow();
}
