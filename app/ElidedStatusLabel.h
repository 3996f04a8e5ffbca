// SPDX-License-Identifier: Apache-2.0
// A panel of the status bar whose text may be longer than the panel (a long
// file name, a message in a wordier language): it shows the beginning that
// fits, where a message says what happened, ended by "…", and the whole
// text in its tool tip. text() and what assistive technology reads stay the
// whole text.
#pragma once

#include <QLabel>
#include <QString>

class TElidedStatusLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedStatusLabel(const QString& text, QWidget* parent = nullptr);

  // The text as the panel shows it at its present width: on one line, whole
  // when it fits, cut with "…" at its end otherwise.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The room the text is drawn in: the contents less the indent.
  QRect TextRect() const;
  QString OneLine() const;
};
