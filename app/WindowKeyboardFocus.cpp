// SPDX-License-Identifier: Apache-2.0
#include "app/WindowKeyboardFocus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "app/PageView.h"

namespace {

// The ring drawn over the page area's edge (over the pages too) while the
// area has the keyboard; the mouse goes through it.
class TPageAreaFocusRing final : public QWidget {
 public:
  explicit TPageAreaFocusRing(QWidget* area) : QWidget(area) {
    setObjectName(QStringLiteral("PageAreaFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

// Shows the ring while the area has the keyboard, and gives the area the
// keyboard when it comes up with a document, unless the user is typing
// elsewhere: only the page number box may have had it then, for want of a
// page.
class TPageAreaFocus final : public QObject {
 public:
  TPageAreaFocus(TPageArea* area, QLineEdit* pageNumberBox)
      : QObject(area), area_(area), ring_(new TPageAreaFocusRing(area)), pageNumberBox_(pageNumberBox) {
    setObjectName(QStringLiteral("PageAreaFocus"));
    area->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != area_) return false;
    switch (event->type()) {
      case QEvent::FocusIn:
        ring_->setGeometry(area_->rect());
        ring_->raise();
        ring_->show();
        break;
      case QEvent::FocusOut:
        ring_->hide();
        break;
      case QEvent::Resize:
        ring_->setGeometry(area_->rect());
        break;
      case QEvent::Show: {
        const QWidget* focus = area_->window()->focusWidget();
        if (!focus || !focus->isVisible() || focus == pageNumberBox_) area_->setFocus(Qt::OtherFocusReason);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  TPageArea* area_;
  TPageAreaFocusRing* ring_;
  QPointer<QLineEdit> pageNumberBox_;
};

// The controls under parent that Tab reaches, in the order they were made.
QList<QWidget*> TabStops(QWidget* parent) {
  QList<QWidget*> stops;
  if (!parent) return stops;
  for (QWidget* child : parent->findChildren<QWidget*>()) {
    if (child->focusPolicy() & Qt::TabFocus) stops << child;
  }
  return stops;
}

}  // namespace

namespace WindowKeyboardFocus {

void Arrange(QLineEdit* pageNumberBox, QWidget* findBar, TPageArea* pageArea, const QList<QWidget*>& sidePanels) {
  QList<QWidget*> order;
  if (pageNumberBox) {
    // Reached by Tab as by a click; the page keys stay with the page area.
    pageNumberBox->setFocusPolicy(Qt::StrongFocus);
    order << pageNumberBox;
  }
  order << TabStops(findBar);
  if (pageArea) {
    pageArea->setFocusPolicy(Qt::StrongFocus);
    if (!pageArea->findChild<TPageAreaFocus*>(QStringLiteral("PageAreaFocus"), Qt::FindDirectChildrenOnly))
      new TPageAreaFocus(pageArea, pageNumberBox);
    order << pageArea;
  }
  for (QWidget* panel : sidePanels) order << TabStops(panel);
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  if (pageArea) pageArea->setFocus(Qt::OtherFocusReason);
}

}  // namespace WindowKeyboardFocus
