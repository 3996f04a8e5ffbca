// SPDX-License-Identifier: Apache-2.0
// The pages that Save crop area of pages... writes: all, the odd or the even
// ones, or those from one page to another; the folder they go to and the
// names they take, "%p" standing for each page's number.
#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

enum class TPageRangeKind { kAll, kOdd, kEven, kFromTo };

// The pages of 1..pageCount that a choice takes, in order; from and to
// (kFromTo) are clamped to the document and taken either way round.
QList<int> PagesInRange(TPageRangeKind kind, int from, int to, int pageCount);

// The file name (without extension) of page n: "%p" in pattern becomes the
// number and "%%" a percent sign. False for any other "%".
bool PageFileName(const QString& pattern, int page, QString& name);

class CropPageRangeDialog : public QDialog {
  Q_OBJECT

 public:
  // chooseFolder shows the folder picker (its argument holds the start and
  // receives the choice; false when cancelled).
  CropPageRangeDialog(QWidget* parent, int pageCount, int currentPage, const QString& folder = QString(),
                      const QString& names = QStringLiteral("%p"),
                      std::function<bool(QString&)> chooseFolder = nullptr);

  // What is chosen, as the dialog's controls show it.
  TPageRangeKind Kind() const;
  QList<int> Pages() const;
  QString Folder() const;
  QString Names() const;
  // Sets the controls as a user would.
  void Choose(TPageRangeKind kind, int from = 0, int to = 0);
  void SetFolder(const QString& folder);
  void SetNames(const QString& names);
  // Why the choice cannot be taken (shown in the dialog on OK); empty when it can.
  QString Problem() const;
  // The line that says it.
  QLabel* ProblemLabel() const { return problem_; }

  void accept() override;

 private:
  int pageCount_;
  QRadioButton* all_;
  QRadioButton* odd_;
  QRadioButton* even_;
  QRadioButton* fromTo_;
  QSpinBox* from_;
  QSpinBox* to_;
  QLineEdit* folder_;
  QLineEdit* names_;
  QLabel* problem_;
};
