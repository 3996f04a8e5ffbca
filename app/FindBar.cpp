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
  auto* label = new QLabel(tr("Find:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("FindText"));
  field_->setClearButtonEnabled(true);
  field_->setMinimumWidth(120);
  field_->setAccessibleName(tr("Text to find"));
  field_->setAccessibleDescription(
      tr("The document is searched as you type. Enter goes to the next match, Shift+Enter to the previous one."));
  label->setBuddy(field_);
  // Each tool button of the bar is made the same way: named, with its text and tip, and flat until
  // the pointer is over it.
  auto button = [this](const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
  };
  previous_ = button(QStringLiteral("FindPrevious"), tr("Previous"), tr("Previous match (Shift+F3)"));
  next_ = button(QStringLiteral("FindNext"), tr("Next"), tr("Next match (F3)"));
  // The & in each check box text marks its Alt shortcut letter.
  wholeWords_ = new QCheckBox(tr("&Whole words"), this);
  wholeWords_->setAccessibleDescription(tr("Finds the text only where it stands as whole words"));
  wholeWords_->setObjectName(QStringLiteral("FindWholeWords"));
  matchAccents_ = new QCheckBox(tr("Match &accents"), this);
  matchAccents_->setObjectName(QStringLiteral("FindMatchAccents"));
  //: The example shows a word found with and without its accents.
  matchAccents_->setToolTip(tr("Off: \"resume\" also finds \"r\u00E9sum\u00E9\""));
  crop_ = button(QStringLiteral("CropToMatch"), tr("Crop to match"), tr("Make the current match the crop area"));
  // Crop to match stays off until SetCanCrop turns it on.
  crop_->setEnabled(false);
  // The close button's text is the multiplication sign, drawn as a cross.
  close_ = button(QStringLiteral("FindClose"), QStringLiteral("\u00D7"), tr("Close the find bar (Esc)"));
  // The button shows only a cross: a screen reader says what it does.
  close_->setAccessibleName(tr("Close find bar"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FindStatus"));
  status_->setAccessibleDescription(tr("How the search is going and which match is shown"));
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
  // The status takes the spare width (stretch 1), which keeps the close button at the right end.
  layout->addWidget(status_, 1);
  layout->addWidget(close_);
  // Tab goes through the bar as it is laid out, the status line left out.
  setTabOrder(field_, previous_);
  setTabOrder(previous_, next_);
  setTabOrder(next_, wholeWords_);
  setTabOrder(wholeWords_, matchAccents_);
  setTabOrder(matchAccents_, crop_);
  setTabOrder(crop_, close_);

  // The filter sees keys before the line edit does, so Enter, F3 and Escape typed in the field
  // reach HandleKey instead of the line edit's own handling.
  field_->installEventFilter(this);
  // A change of the text or of either option emits searchChanged; the accents option is not among
  // its arguments and is read through MatchAccents.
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
  // The blocker keeps toggled from firing, so setting the option from code emits no searchChanged.
  const QSignalBlocker quiet(matchAccents_);
  matchAccents_->setChecked(on);
}

void TFindBar::SetStatus(const QString& text) { status_->setText(text); }
QString TFindBar::Status() const { return status_->text(); }
void TFindBar::SetCanCrop(bool can) { crop_->setEnabled(can); }

void TFindBar::Open() {
  show();
  // The previous text is selected, so typing replaces it while Enter goes to the next match of it.
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void TFindBar::Close() {
  // The keyboard goes back to the window's own keys, not to the next
  // widget that takes it.
  field_->clearFocus();
  hide();
  // closed is emitted after hiding, whether Escape or the close button closed the bar.
  emit closed();
}

bool TFindBar::HandleKey(QKeyEvent* event) {
  // Shift reverses the direction for Return, the keypad Enter and F3 alike: Shift+F3 emits
  // previousRequested.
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
    // Other keys return false, so the field or the bar handles them as usual.
    default: return false;
  }
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the field are taken; a handled one returns true and the line edit never
  // sees it.
  if (watched == field_ && event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TFindBar::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the bar itself, such as with a button focused, follow the same rules; others
  // pass to QWidget.
  if (!HandleKey(event)) QWidget::keyPressEvent(event);
}
