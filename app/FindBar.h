// SPDX-License-Identifier: Apache-2.0
// The find bar: a strip the window shows above or below the page (not a
// dialog), with the text to find, the whole-words and match-accents options,
// previous and next, "Crop to match" and a status line. It only emits what
// the user asks for: a new search as the text or an option changes, next
// (Enter, F3, the button), previous (Shift+Enter, Shift+F3, the button), crop
// to the current match, and closed (Esc, the close button).
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TFindBar : public QWidget {
  Q_OBJECT
 public:
  explicit TFindBar(QWidget* parent = nullptr);

  QString Text() const;
  bool WholeWords() const;
  // Whether accents count ("Match accents"; off: the page's accents are
  // passed over where the text has none).
  bool MatchAccents() const;
  // Sets the option as the settings keep it, without a new search.
  void SetMatchAccents(bool on);
  // Shows the bar with its text selected and the keyboard in it.
  void Open();
  // The status line (progress, "Match 3 of 17.", wrapping, no match).
  void SetStatus(const QString& text);
  QString Status() const;
  // Whether "Crop to match" can be pressed (a match is current).
  void SetCanCrop(bool can);

  QLineEdit* Field() const { return field_; }

 signals:
  void searchChanged(const QString& text, bool wholeWords);
  void nextRequested();
  void previousRequested();
  void cropToMatchRequested();
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // True when the key was one of the bar's.
  bool HandleKey(QKeyEvent* event);
  void Close();

  QLineEdit* field_;
  QCheckBox* wholeWords_;
  QCheckBox* matchAccents_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* crop_;
  QToolButton* close_;
  QLabel* status_;
};
