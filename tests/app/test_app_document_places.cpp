// SPDX-License-Identifier: Apache-2.0
// Where the window starts and where a document opens again: the first
// window's size on a screen (VELOMIRA_TEST_SCREEN=WxH names the screen the
// platform was given), and each document reopened at the page and the fit or
// zoom it was left at, kept in the settings file for the last files.
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/DocumentPlaces.h"
#include "app/MainWindow.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

class DocumentPlacesTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void firstWindowTakesTwoThirdsOfTheScreen();
  void firstWindowSizeOnScreens_data();
  void firstWindowSizeOnScreens();
  void reopenedAtPageAndZoom_data();
  void reopenedAtPageAndZoom();
  void reopenedInTheSameWindow();
  void keepsTheLastFilesAndSkipsBrokenEntries();
  void keepsFitModesAsTheirNumbers();

 private:
  QTemporaryDir dir_;
  QString three_, four_;
};

void DocumentPlacesTest::init() {
  QVERIFY(dir_.isValid());
  three_ = dir_.filePath("three.pdf");
  four_ = dir_.filePath("four.pdf");
  QVERIFY(TestPdf::Write(three_, TestPdf::Make(3)));
  QVERIFY(TestPdf::Write(four_, TestPdf::Make(4, 400, 300)));
  QFile::remove(SettingsFile());
}

void DocumentPlacesTest::firstWindowTakesTwoThirdsOfTheScreen() {
  // The platform's screen: 1400x1000 when the test is run with that screen.
  const QByteArray screenSize = qgetenv("VELOMIRA_TEST_SCREEN");
  auto w = MakeWindow();
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  if (!screenSize.isEmpty()) QCOMPARE(QStringLiteral("%1x%2").arg(room.width()).arg(room.height()), QString::fromLatin1(screenSize));
  QCOMPARE(w->size(), TMainWindow::FirstWindowSize(room.size()));
  // Centred, within the frame's few pixels.
  QVERIFY(qAbs(w->frameGeometry().center().x() - room.center().x()) <= 4);
  QVERIFY(qAbs(w->frameGeometry().center().y() - room.center().y()) <= 4);
  // A settings file with the window's place keeps that place instead.
  w->resize(700, 450);
  w->close();
  auto again = MakeWindow();
  QCOMPARE(again->size(), QSize(700, 450));
}

void DocumentPlacesTest::firstWindowSizeOnScreens_data() {
  QTest::addColumn<QSize>("available");
  QTest::addColumn<QSize>("expected");
  QTest::newRow("1400x1000") << QSize(1400, 1000) << QSize(933, 666);
  QTest::newRow("1920x1050") << QSize(1920, 1050) << QSize(1280, 700);
  QTest::newRow("small: never below the old start size") << QSize(1024, 600) << QSize(801, 482);
  QTest::newRow("tiny: never above the room") << QSize(640, 400) << QSize(640, 400);
}

void DocumentPlacesTest::firstWindowSizeOnScreens() {
  QFETCH(QSize, available);
  QFETCH(QSize, expected);
  QCOMPARE(TMainWindow::FirstWindowSize(available), expected);
}

void DocumentPlacesTest::reopenedAtPageAndZoom_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<TFitMode>("fitMode");
  QTest::addColumn<int>("zoomSteps");
  QTest::newRow("fit page, page 2") << 2 << TFitMode::FitPage << 0;
  QTest::newRow("fit width, last page") << 3 << TFitMode::FitWidth << 0;
  QTest::newRow("actual size, page 2") << 2 << TFitMode::ActualSize << 0;
  QTest::newRow("fit page zoomed in twice, page 3") << 3 << TFitMode::FitPage << 2;
  QTest::newRow("fit width zoomed in, page 2") << 2 << TFitMode::FitWidth << 1;
}

void DocumentPlacesTest::reopenedAtPageAndZoom() {
  QFETCH(int, page);
  QFETCH(TFitMode, fitMode);
  QFETCH(int, zoomSteps);
  int dpi = 0;
  QSize pictureSize;
  {
    auto w = MakeWindow({three_});
    QCOMPARE(w->Document().CurrentPage(), 1);
    if (fitMode == TFitMode::FitPage) w->ZoomAndLayout().FitPage();
    if (fitMode == TFitMode::ActualSize) {
      w->ZoomAndLayout().FitPage();
      w->ZoomAndLayout().ActualSize();
    }
    if (fitMode == TFitMode::FitWidth) w->ZoomAndLayout().FitWidth();
    for (int i = 0; i < zoomSteps; ++i) w->ZoomAndLayout().ZoomIn();
    while (w->Document().CurrentPage() < page) w->NextPage();
    dpi = w->DisplayResolution();
    pictureSize = w->DisplayedPicture().size();
    w->close();
  }
  // A new window, as at the next start: the file opens where it was left.
  auto w = MakeWindow({three_});
  QCOMPARE(w->Document().CurrentPage(), page);
  QCOMPARE(w->CurrentFitMode(), fitMode);
  QCOMPARE(w->CurrentZoomState() == TZoomState::Zoomed, zoomSteps > 0);
  QCOMPARE(w->Widgets().PageNumberBox->text(), QString::number(page));
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page %1 of 3").arg(page));
  QVERIFY(w->PagesScrollBar());
  QCOMPARE(w->PagesScrollBar()->value(), page);
  QVERIFY(qAbs(w->DisplayResolution() - dpi) <= 1);
  QVERIFY(qAbs(w->DisplayedPicture().width() - pictureSize.width()) <= 2);
  QVERIFY(qAbs(w->DisplayedPicture().height() - pictureSize.height()) <= 2);
  QVERIFY(!w->DisplayedPicture().isNull());
}

void DocumentPlacesTest::reopenedInTheSameWindow() {
  auto w = MakeWindow({three_});
  w->LastPage();
  w->Document().SetFileToOpen(four_);
  w->Open(false);
  QCOMPARE(w->Document().CurrentPage(), 1);  // never opened before
  w->NextPage();
  w->Document().SetFileToOpen(three_);
  w->Open(false);
  QCOMPARE(w->Document().CurrentPage(), 3);
  // Closed, then opened: where it was when closed.
  w->PreviousPage();
  w->CloseDocument();
  w->Document().SetFileToOpen(three_);
  w->Open(false);
  QCOMPARE(w->Document().CurrentPage(), 2);
  // A file that has fewer pages now than the kept page opens at its first.
  QVERIFY(TestPdf::Write(four_, TestPdf::Make(4, 400, 300)));
  w->Document().SetFileToOpen(four_);
  w->Open(false);
  QCOMPARE(w->Document().CurrentPage(), 2);
  w->LastPage();
  w->CloseDocument();
  QVERIFY(TestPdf::Write(four_, TestPdf::Make(2, 400, 300)));
  w->Document().SetFileToOpen(four_);
  w->Open(false);
  QCOMPARE(w->Document().CurrentPage(), 1);
}

void DocumentPlacesTest::keepsTheLastFilesAndSkipsBrokenEntries() {
  TDocumentPlaces places;
  for (int i = 0; i <= TDocumentPlaces::kFileCount; ++i) places.Remember(dir_.filePath(QStringLiteral("f%1.pdf").arg(i)), {i + 1, TFitMode::FitPage, false, 0});
  places.Remember(dir_.filePath("f5.pdf"), {7, TFitMode::FitWidth, true, 150});  // again: the latest, once
  {
    QSettings store(SettingsFile(), QSettings::IniFormat);
    places.Save(store);
  }
  {
    QSettings store(SettingsFile(), QSettings::IniFormat);
    QCOMPARE(store.value("DocumentPlaces/size").toInt(), TDocumentPlaces::kFileCount);
    // Entries a hand or another program broke (the store counts from 1).
    store.setValue("DocumentPlaces/3/Page", "x");
    store.setValue("DocumentPlaces/4/FitMode", 9);
    store.setValue("DocumentPlaces/5/File", "");
  }
  QSettings store(SettingsFile(), QSettings::IniFormat);
  TDocumentPlaces loaded;
  loaded.Load(store);
  QVERIFY(!loaded.Find(dir_.filePath("f0.pdf")));  // the oldest went
  QVERIFY(loaded.Find(dir_.filePath("f1.pdf")));
  const TDocumentPlaces::TPlace* again = loaded.Find(dir_.filePath("f5.pdf"));
  QVERIFY(again);
  QCOMPARE(again->Page, 7);
  QCOMPARE(again->FitMode, TFitMode::FitWidth);
  QVERIFY(again->Zoomed);
  QCOMPARE(again->ZoomDpi, 150.0);
  // Found by its absolute path from a relative name as well.
  QDir::setCurrent(dir_.path());
  QVERIFY(loaded.Find(QStringLiteral("f100.pdf")));
  int broken = 0;
  for (int i = 0; i <= TDocumentPlaces::kFileCount; ++i)
    if (!loaded.Find(dir_.filePath(QStringLiteral("f%1.pdf").arg(i)))) ++broken;
  QCOMPARE(broken, 1 + 3);  // the oldest and the three broken ones
}

void DocumentPlacesTest::keepsFitModesAsTheirNumbers() {
  // The numbers the settings file has always held for the fit modes.
  const QList<std::pair<TFitMode, int>> modes = {
      {TFitMode::FitPage, 1}, {TFitMode::ActualSize, 2}, {TFitMode::FitWidth, 3}};
  TDocumentPlaces places;
  for (const auto& [mode, number] : modes) places.Remember(dir_.filePath(QStringLiteral("m%1.pdf").arg(number)), {1, mode, false, 96});
  {
    QSettings store(SettingsFile(), QSettings::IniFormat);
    places.Save(store);
  }
  QSettings store(SettingsFile(), QSettings::IniFormat);
  TDocumentPlaces loaded;
  loaded.Load(store);
  for (int i = 0; i < modes.size(); ++i) {
    // The latest first: the store's entry 1 is the last remembered.
    const auto& [mode, number] = modes[modes.size() - 1 - i];
    QCOMPARE(store.value(QStringLiteral("DocumentPlaces/%1/FitMode").arg(i + 1)).toInt(), number);
    const TDocumentPlaces::TPlace* place = loaded.Find(dir_.filePath(QStringLiteral("m%1.pdf").arg(number)));
    QVERIFY(place);
    QCOMPARE(place->FitMode, mode);
  }
}

QTEST_MAIN(DocumentPlacesTest)
#include "test_app_document_places.moc"
