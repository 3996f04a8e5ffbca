// SPDX-License-Identifier: Apache-2.0
#include "app/ElidedStatusLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElidedStatusLabel::TElidedStatusLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Messages carry file names and addresses: never read as markup.
  setTextFormat(Qt::PlainText);
}

QRect TElidedStatusLabel::TextRect() const {
  QRect room = contentsRect();
  // A negative indent, QLabel's automatic one, is ignored here; a positive one is taken off both
  // sides.
  if (indent() > 0) room.adjust(indent(), 0, -indent(), 0);
  return room;
}

QString TElidedStatusLabel::OneLine() const {
  QString line = text();
  // "\r\n" is replaced before the lone characters, so a Windows line end becomes one space, not
  // two.
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  line.replace(u'\n', u' ');
  line.replace(u'\r', u' ');
  return line;
}

QString TElidedStatusLabel::ShownText() const {
  // Elided against the width of TextRect, the same room paintEvent draws in, so what this returns
  // is what is painted.
  return fontMetrics().elidedText(OneLine(), Qt::ElideRight, TextRect().width());
}

bool TElidedStatusLabel::event(QEvent* event) {
  // A tool tip set explicitly, and every other event, goes to QLabel unchanged.
  if (event->type() != QEvent::ToolTip || !toolTip().isEmpty()) return QLabel::event(event);
  // The whole text where the panel shows only part of it.
  const auto* help = static_cast<QHelpEvent*>(event);
  // The tip gets text() with its line breaks kept; when nothing is cut, a tip already showing is
  // hidden.
  if (ShownText() != OneLine()) QToolTip::showText(help->globalPos(), text(), this);
  else QToolTip::hideText();
  return true;
}

void TElidedStatusLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  // visualAlignment swaps left and right for a right-to-left layout.
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
  style()->drawItemText(&painter, TextRect(), int(align), palette(), isEnabled(), ShownText(), foregroundRole());
}
