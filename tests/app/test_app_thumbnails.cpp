// SPDX-License-Identifier: Apache-2.0
// The thumbnails panel in the window on the offscreen platform: a click goes
// to its page (and back returns), the current page is marked, places of the
// pages' shapes at once, pages drawn only when scrolled into view, and the
// panel following a reload, a close and the View menu's item.
#include <QAction>
#include <QDockWidget>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/PageLayoutView.h"
#include "app/ThumbnailPanel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

class ThumbnailsTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void thumbnailClickGoesToItsPage();
  void currentPageIsMarked();
  void markFollowsTheStripsScrolling();
  void onlyPagesInViewAreDrawn();
  void followsReloadCloseAndTheMenu();

 private:
  QTemporaryDir dir_;
};

void ThumbnailsTest::init() {
  QVERIFY(dir_.isValid());
  QSettings store(SettingsFile(), QSettings::IniFormat);
  store.clear();
  store.setValue(QStringLiteral("ThumbnailsShown"), true);
}

void ThumbnailsTest::thumbnailClickGoesToItsPage() {
  const QString path = dir_.filePath("five.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(5)));
  auto w = MakeWindow(path);
  QVERIFY(w->Widgets().ThumbnailsDock->isVisible());
  TThumbnailPanel* panel = w->Widgets().Thumbnails;
  QCOMPARE(panel->PageCount(), 5);
  // Scrolled down to page 3's thumbnail.
  QScrollBar* bar = panel->verticalScrollBar();
  bar->setValue(bar->value() + panel->ThumbnailRect(3).top() - TThumbnailPanel::kMargin);
  const QRect third = panel->ThumbnailRect(3);
  QVERIFY(panel->viewport()->rect().contains(third.center()));
  QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, third.center());
  QCOMPARE(w->Document().CurrentPage(), 3);
  QCOMPARE(panel->CurrentPage(), 3);
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 3 of 5"));
  // A jump like the others: back returns to the page it left.
  QVERIFY(w->Widgets().backItem_->isEnabled());
  w->Widgets().backItem_->trigger();
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(panel->CurrentPage(), 1);
  // Between the thumbnails nothing is chosen.
  const QPoint gap(panel->ThumbnailRect(1).center().x(), panel->ThumbnailRect(2).top() - 2);
  QVERIFY(panel->viewport()->rect().contains(gap));
  QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, gap);
  QCOMPARE(w->Document().CurrentPage(), 1);
}

void ThumbnailsTest::currentPageIsMarked() {
  // Page 2 lies on its side: its place is wider than tall at once.
  const QString path = dir_.filePath("mixed.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make({QSizeF(612, 792), QSizeF(792, 612), QSizeF(612, 792)})));
  auto w = MakeWindow(path);
  TThumbnailPanel* panel = w->Widgets().Thumbnails;
  const QRect upright = panel->ThumbnailRect(1), sideways = panel->ThumbnailRect(2);
  QCOMPARE(upright.width(), sideways.width());
  QVERIFY(qAbs(upright.height() * 612.0 / 792 - upright.width()) <= 1);
  QVERIFY(qAbs(sideways.width() * 612.0 / 792 - sideways.height()) <= 1);
  QTRY_VERIFY_WITH_TIMEOUT(panel->PageDrawn(1) && panel->PageDrawn(2), 10000);
  w->NextPage();
  QCOMPARE(panel->CurrentPage(), 2);
  // The mark, in the highlight colour, around page 2's thumbnail only; the
  // thumbnails in the screen's own pixels show their pages.
  const QImage shown = panel->viewport()->grab().toImage();
  const qreal ratio = shown.devicePixelRatio();
  const auto pixel = [&](QPoint at) { return QColor(shown.pixel(QPointF(at * ratio).toPoint())); };
  const QColor mark = panel->palette().color(QPalette::Highlight);
  QCOMPARE(pixel(sideways.topLeft() + QPoint(-2, sideways.height() / 2)), mark);
  QVERIFY(pixel(upright.topLeft() + QPoint(-2, upright.height() / 2)) != mark);
  int dark = 0;
  for (int y = 0; y < upright.height(); ++y) {
    for (int x = 0; x < upright.width(); ++x) dark += qGray(pixel(upright.topLeft() + QPoint(x, y)).rgb()) < 128;
  }
  QVERIFY2(dark > 20, "the thumbnail of page 1 shows nothing of it");
}

void ThumbnailsTest::markFollowsTheStripsScrolling() {
  // In the continuous strip the current page changes by scrolling alone: the
  // mark goes with the status bar's page.
  QSettings(SettingsFile(), QSettings::IniFormat).setValue(QStringLiteral("PageLayout"), 1);
  const QString path = dir_.filePath("five.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(5)));
  auto w = MakeWindow(path);
  TPageLayoutView* strip = w->LayoutViewWidget();
  QVERIFY(strip->isVisible());
  QCOMPARE(w->Widgets().Thumbnails->CurrentPage(), 1);
  QScrollBar* bar = strip->verticalScrollBar();
  bar->setValue(bar->value() + strip->PageInView(3).top());
  QTRY_COMPARE(w->Document().CurrentPage(), 3);
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 3 of 5"));
  QCOMPARE(w->Widgets().Thumbnails->CurrentPage(), 3);
}

void ThumbnailsTest::onlyPagesInViewAreDrawn() {
  const QString path = dir_.filePath("long.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(200)));
  auto w = MakeWindow(path);
  TThumbnailPanel* panel = w->Widgets().Thumbnails;
  QCOMPARE(panel->PageCount(), 200);
  QTRY_VERIFY_WITH_TIMEOUT(panel->PageDrawn(1), 10000);
  const int inView = panel->viewport()->height() / panel->ThumbnailRect(1).height() + 2;
  QVERIFY2(panel->RequestedPages().size() <= inView,
           qPrintable(QStringLiteral("%1 pages asked for, %2 in view").arg(panel->RequestedPages().size()).arg(inView)));
  // The end of the list: its pages are asked for, those in between are not.
  panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
  QVERIFY(panel->RequestedPages().contains(200));
  QVERIFY(!panel->RequestedPages().contains(100));
  QVERIFY(panel->RequestedPages().size() <= 2 * inView);
  QTRY_VERIFY_WITH_TIMEOUT(panel->PageDrawn(200), 10000);
  // The last page from the page view: marked and in view.
  w->LastPage();
  panel->verticalScrollBar()->setValue(0);
  w->FirstPage();
  QVERIFY(panel->viewport()->rect().contains(panel->ThumbnailRect(1)));
  w->LastPage();
  QVERIFY(panel->viewport()->rect().contains(panel->ThumbnailRect(200)));
}

void ThumbnailsTest::followsReloadCloseAndTheMenu() {
  const QString path = dir_.filePath("doc.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(4)));
  auto w = MakeWindow(path);
  TThumbnailPanel* panel = w->Widgets().Thumbnails;
  w->LastPage();
  QTRY_VERIFY_WITH_TIMEOUT(panel->PageDrawn(4), 10000);
  // A new version with fewer pages.
  QVERIFY(TestPdf::Write(path, TestPdf::Make(2)));
  w->Widgets().ReloadItem->trigger();
  QCOMPARE(panel->PageCount(), 2);
  QCOMPARE(panel->CurrentPage(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(panel->PageDrawn(2), 10000);
  // Closed: the panel empties and goes.
  w->CloseDocument();
  QCOMPARE(panel->PageCount(), 0);
  QVERIFY(!w->Widgets().ThumbnailsDock->isVisible());
  // Off by the menu, kept so in the settings file; on again for the next document.
  w->Widgets().ThumbnailsItem->trigger();
  QVERIFY(!w->ViewerSettings().ThumbnailsShown);
  w->Document().SetFileToOpen(path);
  w->Open(false);
  QVERIFY(!w->Widgets().ThumbnailsDock->isVisible());
  w->Widgets().ThumbnailsItem->trigger();
  QVERIFY(w->Widgets().ThumbnailsDock->isVisible());
  QCOMPARE(panel->PageCount(), 2);
  w->Widgets().ThumbnailsItem->trigger();
  w->close();
  QSettings store(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(store.value(QStringLiteral("ThumbnailsShown")).toBool(), false);
}

QTEST_MAIN(ThumbnailsTest)
#include "test_app_thumbnails.moc"
