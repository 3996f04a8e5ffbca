// SPDX-License-Identifier: Apache-2.0
// A panel of the status bar whose text may be longer than the panel (a long
// file name, a message in a wordier language): it shows what fits with the
// middle left out ("…"), so that both what the message is about and how it
// ends stay readable, and the whole text in its tool tip. text() and what
// assistive technology reads stay the whole text.
#pragma once

#include <QLabel>
#include <QString>

class TElidedStatusLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedStatusLabel(const QString& text, QWidget* parent = nullptr);

  // The text as the panel shows it at its present width: on one line, whole
  // when it fits, elided in the middle otherwise.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The room the text is drawn in: the contents less the indent.
  QRect TextRect() const;
  QString OneLine() const;
};
