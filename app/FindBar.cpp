// SPDX-License-Identifier: Apache-2.0
#include "app/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

TFindBar::TFindBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FindBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(QStringLiteral("Find:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("FindText"));
  field_->setClearButtonEnabled(true);
  field_->setMinimumWidth(120);
  label->setBuddy(field_);
  auto button = [this](const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
  };
  previous_ = button(QStringLiteral("FindPrevious"), QStringLiteral("Previous"),
                     QStringLiteral("Previous match (Shift+F3)"));
  next_ = button(QStringLiteral("FindNext"), QStringLiteral("Next"), QStringLiteral("Next match (F3)"));
  wholeWords_ = new QCheckBox(QStringLiteral("&Whole words"), this);
  wholeWords_->setObjectName(QStringLiteral("FindWholeWords"));
  matchAccents_ = new QCheckBox(QStringLiteral("Match &accents"), this);
  matchAccents_->setObjectName(QStringLiteral("FindMatchAccents"));
  matchAccents_->setToolTip(QStringLiteral("Off: \"resume\" also finds \"r\u00E9sum\u00E9\""));
  crop_ = button(QStringLiteral("CropToMatch"), QStringLiteral("Crop to match"),
                 QStringLiteral("Make the current match the crop area"));
  crop_->setEnabled(false);
  close_ = button(QStringLiteral("FindClose"), QStringLiteral("\u00D7"), QStringLiteral("Close the find bar (Esc)"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FindStatus"));
  // The status gives way in a narrow window: the page area beside the
  // outline panel is no wider than the window leaves it.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(label);
  layout->addWidget(field_);
  layout->addWidget(previous_);
  layout->addWidget(next_);
  layout->addWidget(wholeWords_);
  layout->addWidget(matchAccents_);
  layout->addWidget(crop_);
  layout->addWidget(status_, 1);
  layout->addWidget(close_);

  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textChanged, this, [this] { emit searchChanged(Text(), WholeWords()); });
  connect(wholeWords_, &QCheckBox::toggled, this, [this] { emit searchChanged(Text(), WholeWords()); });
  connect(matchAccents_, &QCheckBox::toggled, this, [this] { emit searchChanged(Text(), WholeWords()); });
  connect(next_, &QToolButton::clicked, this, &TFindBar::nextRequested);
  connect(previous_, &QToolButton::clicked, this, &TFindBar::previousRequested);
  connect(crop_, &QToolButton::clicked, this, &TFindBar::cropToMatchRequested);
  connect(close_, &QToolButton::clicked, this, &TFindBar::Close);
}

QString TFindBar::Text() const { return field_->text(); }
bool TFindBar::WholeWords() const { return wholeWords_->isChecked(); }
bool TFindBar::MatchAccents() const { return matchAccents_->isChecked(); }

void TFindBar::SetMatchAccents(bool on) {
  const QSignalBlocker quiet(matchAccents_);
  matchAccents_->setChecked(on);
}

void TFindBar::SetStatus(const QString& text) { status_->setText(text); }
QString TFindBar::Status() const { return status_->text(); }
void TFindBar::SetCanCrop(bool can) { crop_->setEnabled(can); }

void TFindBar::Open() {
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void TFindBar::Close() {
  // The keyboard goes back to the window's own keys, not to the next
  // widget that takes it.
  field_->clearFocus();
  hide();
  emit closed();
}

bool TFindBar::HandleKey(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
      if (shift) emit previousRequested();
      else emit nextRequested();
      return true;
    case Qt::Key_Escape:
      Close();
      return true;
    default: return false;
  }
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TFindBar::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event)) QWidget::keyPressEvent(event);
}
