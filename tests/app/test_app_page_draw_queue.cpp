// SPDX-License-Identifier: Apache-2.0
// The page drawing queue: pages drawn on worker threads and handed back to
// the thread that asked, the cache of pictures bounded in bytes, and a picture
// of another size standing in until the right one is drawn.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/PageDrawQueue.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"

class PageDrawQueueTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void drawsOffTheThreadThatAsks();
  void drawsByPriorityAndTurnsThePage();
  void boundsTheCacheInBytes();
  void dropsThePagesFarthestFromTheViewFirst();
  void budgetFollowsTheScreen();
  void standsInWithTheNearestSize();
  void drawsThePixelsAskedForOnPagesOfAnySize();
  void refusesWhatItCannotOpenOrAskFor();

 private:
  QTemporaryDir dir_;
  QString pages_, slow_;
};

void PageDrawQueueTest::initTestCase() {
  QVERIFY(dir_.isValid());
  pages_ = dir_.filePath(QStringLiteral("pages.pdf"));
  slow_ = dir_.filePath(QStringLiteral("slow.pdf"));
  QVERIFY(TestPdf::Write(pages_, TestPdf::Make(6, 200, 300)));
  QVERIFY(TestPdf::Write(slow_, TestPdf::MakeSlow(2, 2, 250000)));
}

void PageDrawQueueTest::drawsOffTheThreadThatAsks() {
  TPageDrawQueue queue(nullptr, 64 << 20, 2);
  QVERIFY(queue.Open(slow_, QString()));
  QSignalSpy drawn(&queue, &TPageDrawQueue::Drawn);
  queue.Request(2, QSize(612, 792), 0, 0);
  // Nothing was drawn on this thread: the picture arrives through the event loop.
  bool exact = true;
  QVERIFY(queue.Cached(2, QSize(612, 792), 0, &exact).isNull());
  QVERIFY(!exact);
  // This thread goes on turning its event loop while the slow page is drawn.
  int turns = 0;
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, [&] { ++turns; });
  ticker.start(0);
  QVERIFY(drawn.wait(120000));
  ticker.stop();
  QVERIFY(turns > 0);
  QCOMPARE(drawn.at(0).at(0).toInt(), 2);
  QCOMPARE(drawn.at(0).at(1).toSize(), QSize(612, 792));
  const QImage page = queue.Cached(2, QSize(612, 792), 0, &exact);
  QVERIFY(exact);
  QCOMPARE(page.size(), QSize(612, 792));
  // The curves are blue; the page is no blank.
  int blue = 0;
  for (int y = 0; y < page.height(); y += 4)
    for (int x = 0; x < page.width(); x += 4) blue += qBlue(page.pixel(x, y)) > 200 && qRed(page.pixel(x, y)) < 150;
  QVERIFY(blue > 100);
}

void PageDrawQueueTest::drawsByPriorityAndTurnsThePage() {
  TPageDrawQueue queue(nullptr, 64 << 20, 1);
  QVERIFY(queue.Open(pages_, QString()));
  QSignalSpy drawn(&queue, &TPageDrawQueue::Drawn);
  // The slow worker is held on page 1 while the rest queue up.
  queue.Request(1, QSize(200, 300), 0, 0);
  queue.Request(5, QSize(200, 300), 0, 9);
  queue.Request(3, QSize(200, 300), 0, 1);
  queue.Request(4, QSize(300, 200), 90, 2);
  queue.Request(5, QSize(200, 300), 0, 3);  // replaces the request of priority 9
  QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), 4, 60000);
  QList<int> order;
  for (const QList<QVariant>& signal : drawn) order << signal.at(0).toInt();
  // Page 1 may have been taken before the others were asked for, or not.
  order.removeOne(1);
  QCOMPARE(order, (QList<int>{3, 4, 5}));
  // Page 4 turned a quarter clockwise: its bar, at the page's lower left,
  // is now at the upper left.
  bool exact = false;
  const QImage turned = queue.Cached(4, QSize(300, 200), 90, &exact);
  QVERIFY(exact);
  QCOMPARE(turned.size(), QSize(300, 200));
  const QImage upright = queue.Cached(4, QSize(300, 200), 0, &exact);
  QVERIFY(upright.isNull());
  auto dark = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 120; };
  QVERIFY(dark(turned.pixel(45, 100)));
  QVERIFY(!dark(turned.pixel(270, 190)));
}

void PageDrawQueueTest::boundsTheCacheInBytes() {
  // Room for two pictures of 200 x 300 pixels at 4 bytes each, not three.
  const qint64 picture = 200 * 300 * 4;
  TPageDrawQueue queue(nullptr, 2 * picture + picture / 2, 2);
  QVERIFY(queue.Open(pages_, QString()));
  QSignalSpy drawn(&queue, &TPageDrawQueue::Drawn);
  for (int page = 1; page <= 6; ++page) {
    queue.Request(page, QSize(200, 300), 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), page, 60000);
    QVERIFY(queue.CachedBytes() <= queue.CacheLimit());
    // Page 1 used after page 2 was drawn: page 2 is the one to go.
    if (page == 2) QVERIFY(!queue.Cached(1, QSize(200, 300), 0).isNull());
    if (page == 3) {
      QVERIFY(!queue.Cached(1, QSize(200, 300), 0).isNull());
      QVERIFY(queue.Cached(2, QSize(200, 300), 0).isNull());
    }
  }
  QCOMPARE(queue.CachedBytes(), 2 * picture);
  QVERIFY(!queue.Cached(6, QSize(200, 300), 0).isNull());
  QVERIFY(queue.Cached(2, QSize(200, 300), 0).isNull());
  // A page the cache lost is drawn again when asked for.
  queue.Request(2, QSize(200, 300), 0, 0);
  QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), 7, 60000);
  QVERIFY(!queue.Cached(2, QSize(200, 300), 0).isNull());
}

void PageDrawQueueTest::dropsThePagesFarthestFromTheViewFirst() {
  const qint64 picture = 200 * 300 * 4;
  TPageDrawQueue queue(nullptr, 64 << 20, 2);
  QVERIFY(queue.Open(pages_, QString()));
  QSignalSpy drawn(&queue, &TPageDrawQueue::Drawn);
  for (int page = 1; page <= 6; ++page) queue.Request(page, QSize(200, 300), 0, 0);
  QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), 6, 60000);
  auto held = [&] {
    QList<int> pages;
    for (int page = 1; page <= 6; ++page)
      if (!queue.Cached(page, QSize(200, 300), 0).isNull()) pages << page;
    return pages;
  };
  // Page 1 used last of all: of pages 1 and 5, two pages from the view, 5 goes.
  queue.Cached(1, QSize(200, 300), 0);
  queue.SetView(3, 3, 1);
  queue.SetCacheLimit(4 * picture + picture / 2);
  QCOMPARE(held(), (QList<int>{1, 2, 3, 4}));
  QCOMPARE(queue.CachedBytes(), 4 * picture);
  // What the view shows and draws ahead stays whatever the bound.
  queue.SetCacheLimit(0);
  QCOMPARE(held(), (QList<int>{2, 3, 4}));
  // Of a page's pictures only the one shown last: after a zoom the old size goes.
  queue.Request(3, QSize(100, 150), 0, 0);
  QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), 7, 60000);
  bool exact = false;
  QCOMPARE(queue.Cached(3, QSize(100, 150), 0, &exact).size(), QSize(100, 150));
  QVERIFY(exact);
  queue.SetCacheLimit(0);
  QCOMPARE(queue.CachedBytes(), 2 * picture + 100 * 150 * 4);
  QCOMPARE(queue.Cached(3, QSize(200, 300), 0, &exact).size(), QSize(100, 150));
  // A view moved on lets the pages it left go, the farthest first.
  queue.SetView(6, 6, 0);
  queue.SetCacheLimit(picture);
  QCOMPARE(held(), (QList<int>{4}));
}

void PageDrawQueueTest::budgetFollowsTheScreen() {
  const struct {
    QSize screen;
    qint64 bytes;
  } cases[] = {
      {{1280, 1024}, 4 * 4 * 1280 * 1024},
      {{1920, 1080}, 4 * 4 * 1920 * 1080},
      {{3840, 2160}, 4 * 4 * 3840 * 2160},  // a 4K screen, or a 1920 x 1080 one at a scale of 2
      {{640, 480}, 16 << 20},               // never less than a few small pages
      {{}, 16 << 20},
  };
  for (const auto& c : cases) QCOMPARE(TPageDrawQueue::BudgetForScreen(c.screen), c.bytes);
  // Far below the fixed quarter of a gigabyte it used to hold on an ordinary screen.
  QVERIFY(TPageDrawQueue::BudgetForScreen({1920, 1080}) < qint64(64) << 20);
}

void PageDrawQueueTest::standsInWithTheNearestSize() {
  TPageDrawQueue queue(nullptr, 64 << 20, 2);
  QVERIFY(queue.Open(pages_, QString()));
  QSignalSpy drawn(&queue, &TPageDrawQueue::Drawn);
  queue.Request(2, QSize(100, 150), 0, 0);
  queue.Request(2, QSize(400, 600), 0, 0);
  QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), 2, 60000);
  const struct {
    QSize asked;
    QSize given;
    bool exact;
  } cases[] = {
      {{100, 150}, {100, 150}, true},
      {{400, 600}, {400, 600}, true},
      {{120, 180}, {100, 150}, false},  // zoomed in a step: the smaller stands in
      {{360, 540}, {400, 600}, false},
      {{2000, 3000}, {400, 600}, false},
  };
  for (const auto& c : cases) {
    bool exact = !c.exact;
    const QImage image = queue.Cached(2, c.asked, 0, &exact);
    QCOMPARE(image.size(), c.given);
    QCOMPARE(exact, c.exact);
  }
  // No stand-in from another page or another rotation.
  QVERIFY(queue.Cached(3, QSize(100, 150), 0).isNull());
  QVERIFY(queue.Cached(2, QSize(150, 100), 90).isNull());
  // Closing lets everything go.
  queue.Close();
  QCOMPARE(queue.CachedBytes(), 0);
  QVERIFY(queue.Cached(2, QSize(100, 150), 0).isNull());
}

void PageDrawQueueTest::drawsThePixelsAskedForOnPagesOfAnySize() {
  // Pages whose sides are no whole number of pixels at any usual resolution:
  // each size the engine draws them at, asked for by its pixels alone, comes
  // back exactly that size.
  const QString odd = dir_.filePath(QStringLiteral("odd.pdf"));
  const QList<QSizeF> sizes = {{595.276, 841.89}, {100.3, 250.7}, {1000.01, 13.7}, {3.3, 3.3}};
  QVERIFY(TestPdf::Write(odd, TestPdf::Make(sizes)));
  TKestrel engine;
  QCOMPARE(engine.OpenDocumentFile(odd.toStdU16String(), u""), 1);
  TPageDrawQueue queue(nullptr, 256 << 20, 2);
  QVERIFY(queue.Open(odd, QString()));
  QSignalSpy drawn(&queue, &TPageDrawQueue::Drawn);
  QList<QPair<int, QSize>> asked;
  for (int page = 1; page <= int(sizes.size()); ++page) {
    for (double dpi : {17.0, 72.0, 96.5, 133.33, 300.0}) {
      int32_t w = 0, h = 0;
      QCOMPARE(engine.GetPageBitmapSize(page, dpi, w, h), 1);
      const QSize pixels(w, h);
      if (asked.contains(qMakePair(page, pixels))) continue;
      asked << qMakePair(page, pixels);
      queue.Request(page, pixels, 0, 0);
      QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), int(asked.size()), 60000);
      bool exact = false;
      QCOMPARE(queue.Cached(page, pixels, 0, &exact).size(), pixels);
      QVERIFY(exact);
    }
  }
}

void PageDrawQueueTest::refusesWhatItCannotOpenOrAskFor() {
  TPageDrawQueue queue(nullptr, 64 << 20, 2);
  const QString notPdf = dir_.filePath(QStringLiteral("not.pdf"));
  QVERIFY(TestPdf::Write(notPdf, "this is no PDF file"));
  QVERIFY(!queue.Open(notPdf, QString()));
  QVERIFY(!queue.Open(dir_.filePath(QStringLiteral("missing.pdf")), QString()));
  QVERIFY(!queue.IsOpen());
  queue.Request(1, QSize(10, 10), 0, 0);  // nothing open: nothing asked
  QCOMPARE(queue.QueuedCount(), 0);
  // Pages outside the document and empty sizes are not asked for.
  QVERIFY(queue.Open(pages_, QString()));
  QCOMPARE(queue.PageCount(), 6);
  queue.CancelAll();
  for (int page : {0, -1, 7, 99}) queue.Request(page, QSize(200, 300), 0, 0);
  queue.Request(1, QSize(0, 300), 0, 0);
  QCOMPARE(queue.QueuedCount(), 0);
}

QTEST_MAIN(PageDrawQueueTest)
#include "test_app_page_draw_queue.moc"
