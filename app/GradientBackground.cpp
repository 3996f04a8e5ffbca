// SPDX-License-Identifier: Apache-2.0
#include "app/GradientBackground.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// Gradient colours, red-green-blue.
constexpr QRgb kGradientTop = 0xDAEAFD;
constexpr QRgb kGradientBottom = 0x88AEE4;

int Channel(int top, int bottom, int p) {
  // Moves p percent of the way from top to bottom: top 200, bottom 100 and p 50 give 150; integer
  // division rounds toward top.
  return top > bottom ? top - (top - bottom) * p / 100 : top + (bottom - top) * p / 100;
}

}  // namespace

void TGradientBackground::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Dropping the tip makes the next paint draw the gradient again.
  Tip = QImage();  // a tip lasts until the window changes size
}

void TGradientBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!Tip.isNull()) {
    painter.drawImage(0, 0, Tip);
    return;
  }
  PaintGradient(painter, width(), height(), painter.device()->depth());
}

void TGradientBackground::PaintGradient(QPainter& painter, int w, int H, int depth) {
  if (H <= 0) return;
  // At most 250 bands; an 8-bit screen gets at most 50 and a screen below 8 bits 4.
  int n = H < 250 ? H : 250;
  if (depth == 8 && n > 50) n = 50;
  if (depth < 8) n = 4;
  // Example: H 600 and n 250 give bands 3 pixels high; the +1 and the loop's n+1 bands make them
  // reach past the bottom edge.
  const int band = H / n + 1;
  for (int e = 0; e <= n; ++e) {
    // p runs from 0 at the top band to 100 at the last.
    const int p = e * 100 / n;
    const QColor colour(Channel(qRed(kGradientTop), qRed(kGradientBottom), p),
                        Channel(qGreen(kGradientTop), qGreen(kGradientBottom), p),
                        Channel(qBlue(kGradientTop), qBlue(kGradientBottom), p));
    painter.fillRect(0, e * band, w, band, colour);
  }
}
