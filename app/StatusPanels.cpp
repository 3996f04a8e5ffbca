// SPDX-License-Identifier: Apache-2.0
#include "app/StatusPanels.h"

#include <QResizeEvent>
#include <algorithm>

#include "app/ElidedStatusLabel.h"

// widths[1] and widths[2] are the fixed widths of panels 1 and 2; widths[0] counts only toward
// sizeHint.
TStatusPanels::TStatusPanels(QWidget* parent, const int (&widths)[3], const QString (&texts)[3])
    : QWidget(parent) {
  for (int i = 0; i < 3; ++i) {
    widths_[i] = widths[i];
    Panel[i] = new TElidedStatusLabel(texts[i], this);
    Panel[i]->setFrameShape(QFrame::StyledPanel);
    Panel[i]->setFrameShadow(QFrame::Sunken);
    Panel[i]->setIndent(3);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TStatusPanels::sizeHint() const {
  return {widths_[0] + widths_[1] + widths_[2], Panel[0]->sizeHint().height()};
}

// A minimum width of 0 lets the layout shrink the bar as far as it likes.
QSize TStatusPanels::minimumSizeHint() const { return {0, Panel[0]->sizeHint().height()}; }

void TStatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = height();
  // With width 500 and widths 120 and 80, panel 0 gets 300; at width 150, first is clamped to 0
  // and panel 2 spans 120 to 200, past the right edge.
  const int first = std::max(0, width() - widths_[1] - widths_[2]);
  Panel[0]->setGeometry(0, 0, first, h);
  Panel[1]->setGeometry(first, 0, widths_[1], h);
  Panel[2]->setGeometry(first + widths_[1], 0, widths_[2], h);
}
