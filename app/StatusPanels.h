// SPDX-License-Identifier: Apache-2.0
// The status bar's panels.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// The status bar's three panels. Panels 1 and 2 keep their widths and panel 0
// takes what is left; a narrow window cuts the panels off on the right instead
// of refusing to shrink.
class TStatusPanels : public QWidget {
 public:
  TStatusPanels(QWidget* parent, const int (&widths)[3], const QString (&texts)[3]);
  QLabel* Panel[3] = {};
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
 protected:
  void resizeEvent(QResizeEvent* event) override;
 private:
  int widths_[3];
};
