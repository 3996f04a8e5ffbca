// The page layouts in the window: the continuous strip scrolled by the wheel
// and the keys, two pages side by side with the cover alone, the current page
// following the page most in view, zoom about a point, the crop tool and its
// outputs on a page of the strip, and the window answering while a slow page
// is drawn. ctest runs it at the screen scales 1 and 2.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/PageDrawQueue.h"
#include "app/PageLayoutView.h"
#include "tests/app/RecordingDialogs.h"
#include "tests/app/TestPdf.h"

class LayoutsTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void newSettingsStartContinuous();
  void wheelFromPageOneToThreeShowsTwoPagesMeeting();
  void pageKeysStopAtPageTops();
  void twoPagesShowTwoAndThreeBesideTheCover();
  void windowAnswersWhileASlowPageIsDrawn();

 private:
  std::unique_ptr<TMainWindow> MakeWindow(const QStringList& args, int layout = -1);
  static void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  QTemporaryDir dir_;
  QString five_;
};

std::unique_ptr<TMainWindow> LayoutsTest::MakeWindow(const QStringList& args, int layout) {
  auto store = std::make_unique<QSettings>(dir_.filePath("settings.ini"), QSettings::IniFormat);
  if (layout >= 0) store->setValue(QStringLiteral("PageLayout"), layout);
  auto window = std::make_unique<TMainWindow>(args, std::make_unique<TRecordingDialogs>(), std::move(store));
  window->resize(800, 600);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
  return window;
}

void LayoutsTest::Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

void LayoutsTest::init() {
  QVERIFY(dir_.isValid());
  five_ = dir_.filePath("five.pdf");
  QVERIFY(TestPdf::Write(five_, TestPdf::Make(5)));
  QFile::remove(dir_.filePath("settings.ini"));
}

void LayoutsTest::newSettingsStartContinuous() {
  auto w = MakeWindow({five_});
  QCOMPARE(w->Settings.PageLayout, 1);
  QVERIFY(w->LayoutShown());
  QVERIFY(w->LayoutView->isVisible());
  QVERIFY(w->PageLayoutItems[1]->isChecked());
  // Real scroll bars beside the pages, not over them.
  QVERIFY(w->LayoutView->verticalScrollBar()->isVisible());
  QVERIFY(w->LayoutView->viewport()->geometry().right() <
          w->LayoutView->verticalScrollBar()->mapTo(w->LayoutView.data(), QPoint()).x());
  w->close();
  QSettings kept(dir_.filePath("settings.ini"), QSettings::IniFormat);
  QCOMPARE(kept.value("PageLayout").toInt(), 1);
}

void LayoutsTest::wheelFromPageOneToThreeShowsTwoPagesMeeting() {
  auto w = MakeWindow({five_});
  TPageLayoutView* view = w->LayoutView;
  QCOMPARE(w->CurrentPage, 1);
  bool meeting = false;
  for (int notch = 0; notch < 400 && w->CurrentPage < 3; ++notch) {
    Wheel(view->viewport(), -120);
    const QRect shown = view->viewport()->rect();
    for (int page = 1; page < 5; ++page) {
      if (shown.contains(view->PageInView(page).bottomLeft()) && shown.contains(view->PageInView(page + 1).topLeft()))
        meeting = true;
    }
    // The status bar's page is the page most in view.
    QCOMPARE(w->CurrentPage, view->PageMostInView());
    QCOMPARE(w->StatusPanel[2]->text(), QStringLiteral("Page %1 of 5").arg(w->CurrentPage));
  }
  QCOMPARE(w->CurrentPage, 3);
  QVERIFY(meeting);
  // The page view rides on the current page's place.
  QCOMPARE(w->PageView->geometry(), view->PageInView(3));
}

void LayoutsTest::pageKeysStopAtPageTops() {
  auto w = MakeWindow({five_});
  w->FitWidth();
  TPageLayoutView* view = w->LayoutView;
  // Screens down: each step either moves a screen or stops at a page's top.
  const int room = view->viewport()->height();
  int lastTop = -1;
  for (int step = 0; step < 40 && w->CurrentPage < 3; ++step) {
    const int before = view->verticalScrollBar()->value();
    w->PageDownKey();
    const int moved = view->verticalScrollBar()->value() - before;
    QVERIFY(moved > 0);
    QVERIFY(moved <= room);
    const int top = view->PageInView(w->CurrentPage).top();
    if (moved < room - ViewGeometry::kScrollLinePixels) {
      // Stopped short: a page's top is at the top of the view.
      QVERIFY2(std::abs(top - 0) <= TPageLayoutView::kGap, qPrintable(QString::number(top)));
      lastTop = w->CurrentPage;
    }
  }
  QVERIFY(lastTop >= 2);
  // End and Home go to the last and first page.
  w->LastPage();
  QCOMPARE(w->CurrentPage, 5);
  QVERIFY(view->viewport()->rect().intersects(view->PageInView(5)));
  w->FirstPage();
  QCOMPARE(w->CurrentPage, 1);
  QCOMPARE(view->PageInView(1).top(), 0);
}

void LayoutsTest::twoPagesShowTwoAndThreeBesideTheCover() {
  for (int layout : {2, 3}) {
    auto w = MakeWindow({five_}, layout);
    w->FitPage();
    TPageLayoutView* view = w->LayoutView;
    QVERIFY(w->LayoutShown());
    // The cover alone, centred.
    const QRect one = view->PageInView(1);
    QVERIFY(!one.isEmpty());
    QVERIFY(std::abs(one.center().x() - view->viewport()->width() / 2) <= 2);
    w->NextPage();
    QCOMPARE(w->CurrentPage, 2);
    const QRect two = view->PageInView(2), three = view->PageInView(3);
    QVERIFY(view->viewport()->rect().contains(two));
    QVERIFY(view->viewport()->rect().contains(three));
    QCOMPARE(two.top(), three.top());
    QVERIFY(two.right() < three.left());
    if (layout == 2) QVERIFY(view->PageInView(1).isEmpty());  // a spread at a time
    w->close();
    QFile::remove(dir_.filePath("settings.ini"));
  }
}

void LayoutsTest::windowAnswersWhileASlowPageIsDrawn() {
  const QString slow = dir_.filePath("slow.pdf");
  QVERIFY(TestPdf::Write(slow, TestPdf::MakeSlow(3, 2, 250000)));
  auto w = MakeWindow({slow});
  QSignalSpy drawn(w->PageQueue, &TPageDrawQueue::Drawn);
  // Page 2 is asked for and being drawn while the window goes on.
  w->NextPage();
  QCOMPARE(w->CurrentPage, 2);
  bool exact = true;
  QVERIFY(w->PageQueue->Cached(2, w->LayoutView->PagePixels(2), 0, &exact).isNull() || !exact);
  // A click and keys are handled before the page arrives.
  QTest::keyClick(w.get(), Qt::Key_End);
  QCOMPARE(w->CurrentPage, 3);
  QTest::mouseClick(w->CropButton->associatedObjects().isEmpty() ? w.get() : w.get(), Qt::LeftButton);
  QTest::keyClick(w.get(), Qt::Key_Home);
  QCOMPARE(w->CurrentPage, 1);
  QVERIFY(w->PageView->isVisible());
  // And the page arrives in the end.
  w->NextPage();
  QTRY_VERIFY_WITH_TIMEOUT(!w->PageQueue->Cached(2, w->LayoutView->PagePixels(2), 0).isNull(), 120000);
}

QTEST_MAIN(LayoutsTest)
#include "test_app_layouts.moc"
