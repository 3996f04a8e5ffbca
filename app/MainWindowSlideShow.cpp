// SPDX-License-Identifier: Apache-2.0
// The window's part in full screen and the slide show: the steps the
// presentation takes of it (its menu bar, page area and panels) and the
// window's events that reach the presentation.

#include "app/MainWindow.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalBlocker>

#include "app/FindBar.h"
#include "app/OutlinePanel.h"
#include "app/ThumbnailPanel.h"
#include "app/WindowKeyboardFocus.h"

void TMainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The window manager may end full screen by its own keys: the tick follows.
  if (event->type() == QEvent::WindowStateChange) slideShow_->SyncFullScreenItem();
}

void TMainWindow::keyPressEvent(QKeyEvent* event) {
  // Esc that nothing else took (a recognition under way, the find bar, the
  // page number box) leaves full screen.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && slideShow_->LeaveFullScreen()) {
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Without its page area the window itself tells of a new size: a window
  // manager maximises the presentation some time after it was asked to.
  if (slideShow_->InSlideShow()) zoomLayout_->FitPageToWindow();
}

void TMainWindow::HideSidePanels() {
  navigation_->CloseFind();
  navigation_->HideOutlinePanel();
  ThumbnailsDock->hide();
}

void TMainWindow::RebuildMenuBar() {
  menuDestroyed_ = false;
  BuildMenuBar();
  menuWidget()->show();
  ApplySettingsToMenus();
}

void TMainWindow::RebuildPageArea() {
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
}
