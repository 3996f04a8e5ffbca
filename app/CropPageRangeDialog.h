// SPDX-License-Identifier: Apache-2.0
// The pages that Save crop area of pages... writes: all, the odd or the even
// ones, or those from one page to another.
#pragma once

#include <QDialog>
#include <QList>

class QRadioButton;
class QSpinBox;

enum class TPageRangeKind { kAll, kOdd, kEven, kFromTo };

// The pages of 1..pageCount that a choice takes, in order; from and to
// (kFromTo) are clamped to the document and taken either way round.
QList<int> PagesInRange(TPageRangeKind kind, int from, int to, int pageCount);

class CropPageRangeDialog : public QDialog {
  Q_OBJECT

 public:
  CropPageRangeDialog(QWidget* parent, int pageCount, int currentPage);

  // What is chosen, as the dialog's controls show it.
  TPageRangeKind Kind() const;
  QList<int> Pages() const;
  // Sets the controls as a user would.
  void Choose(TPageRangeKind kind, int from = 0, int to = 0);

 private:
  int pageCount_;
  QRadioButton* all_;
  QRadioButton* odd_;
  QRadioButton* even_;
  QRadioButton* fromTo_;
  QSpinBox* from_;
  QSpinBox* to_;
};
