// SPDX-License-Identifier: Apache-2.0
// The window's background: a vertical gradient, painted as well by the page
// area and the strip of pages where no page covers it.
#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

// The central widget: a vertical gradient behind the page area, and over it
// the tip of the day until the next resize.
class TGradientBackground : public QWidget {
 public:
  using QWidget::QWidget;
  // The gradient for an area of w x h pixels at the given colour depth.
  static void PaintGradient(QPainter& painter, int w, int h, int depth);
  // The background with the tip drawn on it; null when none is shown.
  QImage Tip;
 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
