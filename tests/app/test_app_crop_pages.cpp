// SPDX-License-Identifier: Apache-2.0
// Save crop area of pages...: the page range dialog's choices, one file per
// page named as Quick Save names them, pages the area misses, and Cancel.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/CropPageRangeDialog.h"
#include "app/CropPagesJob.h"
#include "app/MainWindow.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

class CropPagesTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void rangesOfPages_data();
  void rangesOfPages();
  void oddPagesOneFileEach();
  void pagesTheAreaMissesAreSkippedAndCounted();
  void cancelKeepsTheFilesWritten();

 private:
  // A window on pdf with the crop area over points (from the page's top-left
  // corner) and Quick Save into out_ as PNG, names holding the page number.
  std::unique_ptr<TMainWindow> WindowWithArea(const QString& pdf, const QRectF& points);
  // Answers the range dialog with kind (and from..to).
  void AnswerRange(TPageRangeKind kind, int from = 0, int to = 0);
  QStringList Written() const { return QDir(out_).entryList(QDir::Files | QDir::Hidden); }
  QTemporaryDir dir_;
  QString pdf_, out_;
};

void CropPagesTest::init() {
  QVERIFY(dir_.isValid());
  pdf_ = dir_.filePath("page.pdf");
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make(3, 300, 300)));
  out_ = dir_.filePath("out-" + QString::number(QRandomGenerator::global()->generate(), 16));
}

std::unique_ptr<TMainWindow> CropPagesTest::WindowWithArea(const QString& pdf, const QRectF& points) {
  auto w = MakeWindow(pdf);
  TViewerSettings& settings = w->ViewerSettingsToChange();
  settings.AutoSaveFolder = out_;
  settings.FileType = 3;          // PNG
  settings.NamingConvention = 3;  // page___N___001.png
  if (w->CropToolState() != 1) w->CropButtonAction()->trigger();
  // Pixels of the page bitmap, which the view centres in its room.
  const double scale = w->DisplayResolution() / 72.0;
  const QPointF origin = w->PageViewWidget()->PictureOrigin();
  w->OnPageMouseDown(Qt::LeftButton, points.topLeft() * scale + origin);
  w->OnPageMouseMove(Qt::LeftButton, points.bottomRight() * scale + origin);
  return w;
}

void CropPagesTest::AnswerRange(TPageRangeKind kind, int from, int to) {
  dialogs_->modal = [kind, from, to](QDialog& dialog) {
    auto* range = qobject_cast<CropPageRangeDialog*>(&dialog);
    if (!range) return;
    range->Choose(kind, from, to);
    dialog.accept();
  };
}

void CropPagesTest::rangesOfPages_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<int>("count");
  QTest::addColumn<QList<int>>("pages");
  QTest::newRow("all") << int(TPageRangeKind::kAll) << 0 << 0 << 4 << QList<int>{1, 2, 3, 4};
  QTest::newRow("odd") << int(TPageRangeKind::kOdd) << 0 << 0 << 5 << QList<int>{1, 3, 5};
  QTest::newRow("even") << int(TPageRangeKind::kEven) << 0 << 0 << 5 << QList<int>{2, 4};
  QTest::newRow("even of one page") << int(TPageRangeKind::kEven) << 0 << 0 << 1 << QList<int>{};
  QTest::newRow("from-to") << int(TPageRangeKind::kFromTo) << 2 << 4 << 9 << QList<int>{2, 3, 4};
  QTest::newRow("from-to turned round") << int(TPageRangeKind::kFromTo) << 4 << 2 << 9 << QList<int>{2, 3, 4};
  QTest::newRow("from-to past the end") << int(TPageRangeKind::kFromTo) << 3 << 99 << 4 << QList<int>{3, 4};
  QTest::newRow("no pages") << int(TPageRangeKind::kAll) << 0 << 0 << 0 << QList<int>{};
}

void CropPagesTest::rangesOfPages() {
  QFETCH(int, kind);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(int, count);
  QFETCH(QList<int>, pages);
  QCOMPARE(PagesInRange(TPageRangeKind(kind), from, to, count), pages);
  if (count < 1) return;
  // The dialog gives what its controls show.
  CropPageRangeDialog dialog(nullptr, count, 1);
  dialog.Choose(TPageRangeKind(kind), from, to);
  QCOMPARE(dialog.Pages(), pages);
}

void CropPagesTest::oddPagesOneFileEach() {
  // Around the words "Page n" in the middle of each page.
  auto w = WindowWithArea(pdf_, QRectF(60, 100, 200, 60));
  AnswerRange(TPageRangeKind::kOdd);
  w->SaveCropAreaOfPages();
  QTRY_VERIFY_WITH_TIMEOUT(!w->CropPagesRunning(), 60000);
  QCOMPARE(Written(), QStringList({"page___1___001.png", "page___3___001.png"}));
  // Each holds the area of its own page.
  const QImage first(out_ + "/page___1___001.png"), third(out_ + "/page___3___001.png");
  QCOMPARE(first.size(), third.size());
  QVERIFY(first != third);
  QVERIFY(w->StatusLabel(0)->text().contains("2 files saved to " + out_));
}

void CropPagesTest::pagesTheAreaMissesAreSkippedAndCounted() {
  // A small middle page: an area low on the large pages misses it.
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make({QSizeF(300, 300), QSizeF(100, 100), QSizeF(300, 300)})));
  auto w = WindowWithArea(pdf_, QRectF(150, 200, 130, 80));
  AnswerRange(TPageRangeKind::kAll);
  w->SaveCropAreaOfPages();
  QTRY_VERIFY_WITH_TIMEOUT(!w->CropPagesRunning(), 60000);
  QCOMPARE(Written(), QStringList({"page___1___001.png", "page___3___001.png"}));
  QVERIFY2(w->StatusLabel(0)->text().contains("1 page skipped"), qPrintable(w->StatusLabel(0)->text()));
}

void CropPagesTest::cancelKeepsTheFilesWritten() {
  auto w = WindowWithArea(pdf_, QRectF(60, 100, 200, 60));
  AnswerRange(TPageRangeKind::kAll);
  w->SaveCropAreaOfPages();
  auto* job = w->findChild<CropPagesJob*>();
  auto* progress = w->findChild<QProgressDialog*>();
  QVERIFY(job && progress);
  QVERIFY(progress->isVisible());
  // Cancel, as a user clicks it, once the first page's file is written.
  auto* cancel = progress->findChild<QPushButton*>();
  QVERIFY(cancel);
  connect(job, &CropPagesJob::PageDone, cancel, [cancel] { cancel->click(); });
  QTRY_VERIFY_WITH_TIMEOUT(!w->CropPagesRunning(), 60000);
  QCOMPARE(Written(), QStringList({"page___1___001.png"}));
  QVERIFY2(w->StatusLabel(0)->text().startsWith("Cancelled"), qPrintable(w->StatusLabel(0)->text()));
  QVERIFY(w->StatusLabel(0)->text().contains("1 file saved to " + out_));
}

QTEST_MAIN(CropPagesTest)
#include "test_app_crop_pages.moc"
