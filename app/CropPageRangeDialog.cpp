// SPDX-License-Identifier: Apache-2.0
#include "app/CropPageRangeDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

QList<int> PagesInRange(TPageRangeKind kind, int from, int to, int pageCount) {
  QList<int> pages;
  if (pageCount < 1) return pages;
  int first = 1, last = pageCount;
  if (kind == TPageRangeKind::kFromTo) {
    first = std::clamp(std::min(from, to), 1, pageCount);
    last = std::clamp(std::max(from, to), 1, pageCount);
  }
  for (int p = first; p <= last; ++p) {
    if ((kind == TPageRangeKind::kOdd && p % 2 == 0) || (kind == TPageRangeKind::kEven && p % 2 == 1)) continue;
    pages << p;
  }
  return pages;
}

CropPageRangeDialog::CropPageRangeDialog(QWidget* parent, int pageCount, int currentPage)
    : QDialog(parent), pageCount_(pageCount) {
  setWindowTitle(tr("Save crop area of pages"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Save the crop area of these pages, one file each:"), this));
  all_ = new QRadioButton(tr("&All pages"), this);
  odd_ = new QRadioButton(tr("&Odd pages"), this);
  even_ = new QRadioButton(tr("&Even pages"), this);
  fromTo_ = new QRadioButton(tr("&Pages from"), this);
  all_->setAccessibleDescription(tr("Every page of the document"));
  odd_->setAccessibleDescription(tr("Pages 1, 3, 5 and so on"));
  even_->setAccessibleDescription(tr("Pages 2, 4, 6 and so on"));
  fromTo_->setAccessibleDescription(tr("The pages from the first to the last page given"));
  from_ = new QSpinBox(this);
  to_ = new QSpinBox(this);
  for (QSpinBox* box : {from_, to_}) box->setRange(1, std::max(pageCount, 1));
  from_->setValue(std::clamp(currentPage, 1, std::max(pageCount, 1)));
  to_->setValue(std::max(pageCount, 1));
  from_->setAccessibleName(tr("First page"));
  from_->setAccessibleDescription(tr("The first page of the range"));
  to_->setAccessibleName(tr("Last page"));
  to_->setAccessibleDescription(tr("The last page of the range"));
  auto* grid = new QGridLayout;
  grid->addWidget(all_, 0, 0, 1, 4);
  grid->addWidget(odd_, 1, 0, 1, 4);
  grid->addWidget(even_, 2, 0, 1, 4);
  grid->addWidget(fromTo_, 3, 0);
  grid->addWidget(from_, 3, 1);
  //: Between the first and the last page of a range: "Pages from [1] to [9]"
  auto* toLabel = new QLabel(tr("to"), this);
  toLabel->setBuddy(to_);
  grid->addWidget(toLabel, 3, 2);
  grid->addWidget(to_, 3, 3);
  layout->addLayout(grid);
  // Typing a page chooses the range it belongs to.
  for (QSpinBox* box : {from_, to_})
    connect(box, &QSpinBox::valueChanged, this, [this] { fromTo_->setChecked(true); });
  all_->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

TPageRangeKind CropPageRangeDialog::Kind() const {
  if (odd_->isChecked()) return TPageRangeKind::kOdd;
  if (even_->isChecked()) return TPageRangeKind::kEven;
  if (fromTo_->isChecked()) return TPageRangeKind::kFromTo;
  return TPageRangeKind::kAll;
}

QList<int> CropPageRangeDialog::Pages() const { return PagesInRange(Kind(), from_->value(), to_->value(), pageCount_); }

void CropPageRangeDialog::Choose(TPageRangeKind kind, int from, int to) {
  if (kind == TPageRangeKind::kFromTo) {
    from_->setValue(from);
    to_->setValue(to);
  }
  (kind == TPageRangeKind::kOdd ? odd_ : kind == TPageRangeKind::kEven ? even_ : kind == TPageRangeKind::kFromTo ? fromTo_ : all_)
      ->setChecked(true);
}
