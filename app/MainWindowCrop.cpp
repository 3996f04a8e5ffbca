// SPDX-License-Identifier: Apache-2.0
// The page's pointer and context menu: the crop tool's drag while it is on,
// panning while it is off, and what the crop controllers ask of the window
// (the adjust window, the largest resolution a page is drawn at).

#include "app/MainWindow.h"
#include "app/PageLayoutView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QtMath>

#include "app/AdjustDialog.h"
#include "app/ViewGeometry.h"

// ---- The pointer on the page ----

void TMainWindow::OnPageMouseDown(Qt::MouseButton button, QPointF position) {
  // The mouse's back and forward buttons walk the history, whatever the tool.
  if (button == Qt::BackButton || button == Qt::ForwardButton) {
    if (button == Qt::BackButton) GoBack(); else GoForward();
    return;
  }
  if (crop_->PagePressed(button, position)) return;
  PanStartX = qFloor(position.x());
  PanStartY = qFloor(position.y());
}

void TMainWindow::OnPageMouseMove(Qt::MouseButtons buttons, QPointF position) {
  if (crop_->PagePointerMoved(buttons, position)) return;
  if (!(buttons & Qt::LeftButton)) return;
  if (zoomLayout_->LayoutShown()) {
    LayoutView->Pan(PageView->mapToGlobal(position).toPoint());
    return;
  }
  zoomLayout_->PanPage(QPoint(PanStartX, PanStartY), QPoint(qFloor(position.x()), qFloor(position.y())));
}

void TMainWindow::OnPageMouseUp(Qt::MouseButton, QPointF) {
  // The pointer is not confined while dragging (positions are kept on the
  // bitmap instead), so there is nothing to release.
}

void TMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (centralWidget() && centralWidget()->geometry().contains(event->pos())) {
    PageMenu->exec(event->globalPos());
    event->accept();
    return;
  }
  QMainWindow::contextMenuEvent(event);
}

// ---- What copying asks of the window ----

bool TMainWindow::RunAdjustWindow() {
  TAdjustDialog adjust(*this);
  return dialogs_->RunModal(adjust) == QDialog::Accepted;
}

int TMainWindow::LargestDpi() {
  return ViewGeometry::MaxDpi(zoomLayout_->PageWidthInches(), zoomLayout_->PageHeightInches(), BitmapLimits);
}
