// SPDX-License-Identifier: Apache-2.0
#include "app/WindowKeyboardFocus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegion>

#include "app/PageView.h"

namespace {

// How far the ring reaches out from the page area: it lies in the margin
// round the area, so that it never covers a pixel of the page.
constexpr int kRingWidth = 2;

// The ring round the page area while the area has the keyboard; the mouse
// goes through it.
class TPageAreaFocusRing final : public QWidget {
 public:
  explicit TPageAreaFocusRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PageAreaFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }
  // Round area (in the parent's coordinates).
  void Surround(const QRect& area) {
    const QRect outer = area.adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth);
    setGeometry(outer);
    setMask(QRegion(rect()) - QRegion(rect().adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
  }
};

// Shows the ring while the area has the keyboard, and gives the area the
// keyboard when it comes up with a document, unless the user is typing in
// a field (the page number box aside, which had nothing to say without a
// page).
class TPageAreaFocus final : public QObject {
 public:
  TPageAreaFocus(TPageArea* area, QLineEdit* pageNumberBox)
      : QObject(area), area_(area), ring_(new TPageAreaFocusRing(area->parentWidget())), pageNumberBox_(pageNumberBox) {
    setObjectName(QStringLiteral("PageAreaFocus"));
    area->installEventFilter(this);
  }
  // The ring lives beside the area, in its margin, and goes with it.
  ~TPageAreaFocus() override { delete ring_.data(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != area_ || !ring_) return false;
    switch (event->type()) {
      case QEvent::FocusIn:
        ring_->Surround(area_->geometry());
        ring_->raise();
        ring_->show();
        break;
      case QEvent::FocusOut:
      case QEvent::Hide:
        ring_->hide();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        ring_->Surround(area_->geometry());
        break;
      case QEvent::Show: {
        const QWidget* focus = area_->window()->focusWidget();
        if (!qobject_cast<const QLineEdit*>(focus) || focus == pageNumberBox_ || !focus->isVisible())
          area_->setFocus(Qt::OtherFocusReason);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  TPageArea* area_;
  QPointer<TPageAreaFocusRing> ring_;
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
