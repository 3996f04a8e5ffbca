// SPDX-License-Identifier: Apache-2.0
#include "app/CropPageRangeDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

// With no pages the list is empty. A from/to range ignores its order and is clamped to the
// document: from 9 to 3 of 5 pages gives 3, 4, 5. Odd and even pick from all pages.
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

// %p becomes the page number and %% a percent sign. Any other %, a trailing one included, fails.
// "scan-%p.png" with page 7 gives "scan-7.png". The name is cleared first, so a failure leaves it
// partly built.
bool PageFileName(const QString& pattern, int page, QString& name) {
  name.clear();
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%') {
      name += pattern[i];
    } else if (i + 1 < pattern.size() && (pattern[i + 1] == u'p' || pattern[i + 1] == u'%')) {
      // ++i consumes the character after the %, so it is not copied again.
      name += pattern[++i] == u'p' ? QString::number(page) : QStringLiteral("%");
    } else {
      return false;
    }
  }
  return true;
}

CropPageRangeDialog::CropPageRangeDialog(QWidget* parent, int pageCount, int currentPage, const QString& folder,
                                         const QString& names, std::function<bool(QString&)> chooseFolder)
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
  // A document without pages still gets the range 1..1, and the current page is clamped into it.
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
  // All pages is the starting choice. The spin boxes got their starting values before their
  // valueChanged connections, so those values did not select the range. The radio buttons share a
  // parent, so checking one unchecks the others.
  all_->setChecked(true);

  // Where the files go, and what they are called.
  auto* places = new QGridLayout;
  folder_ = new QLineEdit(folder, this);
  folder_->setAccessibleDescription(tr("The folder the files are saved in"));
  auto* folderLabel = new QLabel(tr("&Folder:"), this);
  folderLabel->setBuddy(folder_);
  auto* browse = new QPushButton(tr("&Browse..."), this);
  browse->setAccessibleDescription(tr("Choose the folder the files are saved in"));
  // Browse works only with a non-empty chooser. The chooser starts from the box's trimmed folder,
  // and the box changes only when it returns true.
  browse->setEnabled(static_cast<bool>(chooseFolder));
  browse->setAutoDefault(false);  // Enter in the boxes is OK
  connect(browse, &QPushButton::clicked, this, [this, chooseFolder] {
    QString chosen = folder_->text().trimmed();
    if (chooseFolder && chooseFolder(chosen)) folder_->setText(chosen);
  });
  names_ = new QLineEdit(names, this);
  names_->setAccessibleDescription(tr("The name of each file; %p stands for its page number"));
  auto* namesLabel = new QLabel(tr("File &names:"), this);
  namesLabel->setBuddy(names_);
  //: after the file names box: what %p in it means
  auto* namesHint = new QLabel(tr("%p: the page number"), this);
  places->addWidget(folderLabel, 0, 0);
  places->addWidget(folder_, 0, 1);
  places->addWidget(browse, 0, 2);
  places->addWidget(namesLabel, 1, 0);
  places->addWidget(names_, 1, 1);
  places->addWidget(namesHint, 1, 2);
  layout->addLayout(places);
  // The label stays hidden until accept finds a problem.
  problem_ = new QLabel(this);
  problem_->setWordWrap(true);
  problem_->setVisible(false);
  layout->addWidget(problem_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // accept is virtual, so this connection runs the override below and checks the entries before
  // closing.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// With no button checked, all pages is assumed.
TPageRangeKind CropPageRangeDialog::Kind() const {
  if (odd_->isChecked()) return TPageRangeKind::kOdd;
  if (even_->isChecked()) return TPageRangeKind::kEven;
  if (fromTo_->isChecked()) return TPageRangeKind::kFromTo;
  return TPageRangeKind::kAll;
}

QList<int> CropPageRangeDialog::Pages() const { return PagesInRange(Kind(), from_->value(), to_->value(), pageCount_); }

// Setting the spin boxes fires valueChanged, which checks the range button. The chosen button is
// checked after that, so it wins. setValue keeps the values in the spin boxes' range.
void CropPageRangeDialog::Choose(TPageRangeKind kind, int from, int to) {
  if (kind == TPageRangeKind::kFromTo) {
    from_->setValue(from);
    to_->setValue(to);
  }
  (kind == TPageRangeKind::kOdd ? odd_ : kind == TPageRangeKind::kEven ? even_ : kind == TPageRangeKind::kFromTo ? fromTo_ : all_)
      ->setChecked(true);
}

QString CropPageRangeDialog::Folder() const { return folder_->text().trimmed(); }

QString CropPageRangeDialog::Names() const { return names_->text().trimmed(); }

void CropPageRangeDialog::SetFolder(const QString& folder) { folder_->setText(folder); }

void CropPageRangeDialog::SetNames(const QString& names) { names_->setText(names); }

// The names are built for pages 1 and 2 to test the pattern. If both give the same name, the
// pattern has no %p. That is allowed only when a single page is chosen: "page.png" for pages 1 to
// 3 is refused.
QString CropPageRangeDialog::Problem() const {
  if (Folder().isEmpty()) return tr("Choose the folder the files are saved in.");
  QString first, second;
  if (!PageFileName(Names(), 1, first) || !PageFileName(Names(), 2, second))
    return tr("A % in the file names is %p (the page number) or %% (a percent sign).");
  // An empty name, "." or "..", or a slash would not be a file in the folder.
  if (first.isEmpty() || first == QStringLiteral(".") || first == QStringLiteral("..") || first.contains(u'/'))
    return tr("The file names are names of files in the folder: no / in them.");
  // Without the page number, every page would take one name.
  if (Pages().size() > 1 && first == second) return tr("The file names need %p for the page number.");
  return {};
}

// The problem is shown or hidden on each try. With a problem the dialog stays open.
void CropPageRangeDialog::accept() {
  const QString problem = Problem();
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
  if (problem.isEmpty()) QDialog::accept();
}
