// SPDX-License-Identifier: Apache-2.0
// Save crop area of pages...: the page range dialog's choices, the folder it
// asks for and remembers, one file per page named by its page number, pages
// the area misses, and Cancel.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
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
  void pageFileNames_data();
  void pageFileNames();
  void oddPagesOneFileEach();
  void folderOfItsOwnRemembered();
  void pagesTheAreaMissesAreSkippedAndCounted();
  void cancelKeepsTheFilesWritten();

 private:
  // A window on pdf with the crop area over points (from the page's top-left
  // corner) and the Quick Save type PNG.
  std::unique_ptr<TMainWindow> WindowWithArea(const QString& pdf, const QRectF& points);
  // Answers the range dialog with kind (and from..to), the folder out_ and
  // the names it offers.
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
  settings.FileType = 3;  // PNG
  if (w->Crop().State() != 1) w->Widgets().CropButton->trigger();
  // Pixels of the page bitmap, which the view centres in its room.
  const double scale = w->DisplayResolution() / 72.0;
  const QPointF origin = w->PageViewWidget()->PictureOrigin();
  w->OnPageMouseDown(Qt::LeftButton, points.topLeft() * scale + origin);
  w->OnPageMouseMove(Qt::LeftButton, points.bottomRight() * scale + origin);
  return w;
}

void CropPagesTest::AnswerRange(TPageRangeKind kind, int from, int to) {
  dialogs_->modal = [this, kind, from, to](QDialog& dialog) {
    auto* range = qobject_cast<CropPageRangeDialog*>(&dialog);
    if (!range) return;
    range->Choose(kind, from, to);
    range->SetFolder(out_);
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

void CropPagesTest::pageFileNames_data() {
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<QString>("page12");
  QTest::newRow("page number") << "report-%p" << true << "report-12";
  QTest::newRow("twice") << "%p of %p" << true << "12 of 12";
  QTest::newRow("percent sign") << "100%%-%p" << true << "100%-12";
  QTest::newRow("no number") << "report" << true << "report";
  QTest::newRow("another %") << "report-%d" << false << "";
  QTest::newRow("% at the end") << "report%" << false << "";
}

void CropPagesTest::pageFileNames() {
  QFETCH(QString, pattern);
  QFETCH(bool, valid);
  QFETCH(QString, page12);
  QString name;
  QCOMPARE(PageFileName(pattern, 12, name), valid);
  if (valid) QCOMPARE(name, page12);
}

void CropPagesTest::oddPagesOneFileEach() {
  // Around the words "Page n" in the middle of each page of five.
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make(5, 300, 300)));
  auto w = WindowWithArea(pdf_, QRectF(60, 100, 200, 60));
  AnswerRange(TPageRangeKind::kOdd);
  w->SaveSendPrint().SaveCropAreaOfPages();
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().CropPagesRunning(), 60000);
  // Each file is named by its page, not by its place in the run.
  QCOMPARE(Written(), QStringList({"page-1.png", "page-3.png", "page-5.png"}));
  // Each holds the area of its own page.
  const QImage first(out_ + "/page-1.png"), third(out_ + "/page-3.png");
  QCOMPARE(first.size(), third.size());
  QVERIFY(first != third);
  QVERIFY(w->Widgets().StatusPanel[0]->text().contains("3 files saved to " + out_));
  // Again: the files already there stay, the new ones take names beside them.
  w->SaveSendPrint().SaveCropAreaOfPages();
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().CropPagesRunning(), 60000);
  QCOMPARE(Written().size(), 6);
  QVERIFY(Written().contains("page-3___1___.png"));
}

void CropPagesTest::folderOfItsOwnRemembered() {
  auto w = WindowWithArea(pdf_, QRectF(60, 100, 200, 60));
  // Quick Save is off and has no folder: the dialog asks for one all the same.
  QVERIFY(!w->ViewerSettings().QuickSaveEnabled);
  QVERIFY(w->ViewerSettings().AutoSaveFolder.isEmpty());
  QString offered, problem;
  dialogs_->folderToChoose = out_;
  dialogs_->modal = [&](QDialog& dialog) {
    auto* range = qobject_cast<CropPageRangeDialog*>(&dialog);
    if (!range) return;
    offered = range->Folder();
    // Browse... picks the folder; names without the page number are refused
    // in the dialog, which stays open.
    for (QPushButton* button : range->findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("&Browse...")) button->click();
    }
    range->SetNames("crop");
    range->accept();
    problem = range->ProblemLabel()->text();
    if (dialog.result() == QDialog::Accepted) return;
    range->SetNames("crop-%p");
    range->accept();
  };
  w->SaveSendPrint().SaveCropAreaOfPages();
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().CropPagesRunning(), 60000);
  QCOMPARE(problem, QStringLiteral("The file names need %p for the page number."));
  QCOMPARE(offered, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  QCOMPARE(Written(), QStringList({"crop-1.png", "crop-2.png", "crop-3.png"}));
  // The folder is offered next time, and after a new start.
  w->SaveSendPrint().SaveCropAreaOfPages();
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().CropPagesRunning(), 60000);
  QCOMPARE(offered, out_);
  w->close();
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("CropPagesFolder").toString(), out_);
  // An empty folder is refused in the dialog.
  CropPageRangeDialog dialog(nullptr, 3, 1, QString(), "x-%p");
  QCOMPARE(dialog.Problem(), QStringLiteral("Choose the folder the files are saved in."));
  dialog.SetFolder(out_);
  dialog.SetNames("a/b-%p");
  QCOMPARE(dialog.Problem(), QStringLiteral("The file names are names of files in the folder: no / in them."));
}

void CropPagesTest::pagesTheAreaMissesAreSkippedAndCounted() {
  // A small middle page: an area low on the large pages misses it.
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make({QSizeF(300, 300), QSizeF(100, 100), QSizeF(300, 300)})));
  auto w = WindowWithArea(pdf_, QRectF(150, 200, 130, 80));
  AnswerRange(TPageRangeKind::kAll);
  w->SaveSendPrint().SaveCropAreaOfPages();
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().CropPagesRunning(), 60000);
  QCOMPARE(Written(), QStringList({"page-1.png", "page-3.png"}));
  QVERIFY2(w->Widgets().StatusPanel[0]->text().contains("1 page skipped"), qPrintable(w->Widgets().StatusPanel[0]->text()));
}

void CropPagesTest::cancelKeepsTheFilesWritten() {
  auto w = WindowWithArea(pdf_, QRectF(60, 100, 200, 60));
  AnswerRange(TPageRangeKind::kAll);
  w->SaveSendPrint().SaveCropAreaOfPages();
  auto* job = w->findChild<CropPagesJob*>();
  auto* progress = w->findChild<QProgressDialog*>();
  QVERIFY(job && progress);
  QVERIFY(progress->isVisible());
  // Cancel, as a user clicks it, once the first page's file is written.
  auto* cancel = progress->findChild<QPushButton*>();
  QVERIFY(cancel);
  connect(job, &CropPagesJob::PageDone, cancel, [cancel] { cancel->click(); });
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().CropPagesRunning(), 60000);
  QCOMPARE(Written(), QStringList({"page-1.png"}));
  QVERIFY2(w->Widgets().StatusPanel[0]->text().startsWith("Cancelled"), qPrintable(w->Widgets().StatusPanel[0]->text()));
  QVERIFY(w->Widgets().StatusPanel[0]->text().contains("1 file saved to " + out_));
}

QTEST_MAIN(CropPagesTest)
#include "test_app_crop_pages.moc"
