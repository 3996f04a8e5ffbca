// SPDX-License-Identifier: Apache-2.0
// The page view's arithmetic: rotation, scrolling, zoom steps, fit resolutions and
// the bitmap limits, and the stored options text.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/FlipReverseRotateLibrary.h"
#include "app/ViewGeometry.h"
#include "app/ViewerSettings.h"

using namespace ViewGeometry;

// Qt Test runs each private slot as its own test, and each slot ending in _data fills a table
// whose rows the slot of the same name reads with QFETCH, once per row.
class GeometryTest : public QObject {
  Q_OBJECT
 private slots:
  void rotate_data();
  void rotate();
  void rotateRefusesBadAngles();
  void scroll_data();
  void scroll();
  void zoomSteps();
  void zoomedSizeStaysBounded_data();
  void zoomedSizeStaysBounded();
  void fitDpi_data();
  void fitDpi();
  void boundedDigits_data();
  void boundedDigits();
  void documentBase_data();
  void documentBase();
  void optionsRoundTrip();
};

// A 3 x 2 picture whose pixels carry their own coordinates in red and green.
static QImage Marked() {
  // Red holds the column and green the row, so the colour found at a spot after a turn tells which
  // source pixel went there: qRgb(2, 1, 7) can only have come from (2, 1).
  QImage image(3, 2, QImage::Format_RGB888);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(x, y, 7));
  return image;
}

void GeometryTest::rotate_data() {
  QTest::addColumn<int>("angle");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QPoint>("whereOrigin");  // where source (0, 0) lands
  QTest::addColumn<QPoint>("whereLast");    // where source (2, 1) lands
  QTest::newRow("0") << 0 << QSize(3, 2) << QPoint(0, 0) << QPoint(2, 1);
  // Turning the 3 x 2 picture counter-clockwise stands it 2 wide and 3 high: the top-left source
  // pixel goes to the bottom-left (0, 2), and the bottom-right one goes to the top-right (1, 0).
  QTest::newRow("90 counter-clockwise") << 90 << QSize(2, 3) << QPoint(0, 2) << QPoint(1, 0);
  QTest::newRow("180") << 180 << QSize(3, 2) << QPoint(2, 1) << QPoint(0, 0);
  QTest::newRow("270 clockwise") << 270 << QSize(2, 3) << QPoint(1, 0) << QPoint(0, 2);
  // Whole turns drop out of the angle: 450 lands every pixel where 90 does, and 360 where 0 does.
  QTest::newRow("450 turns like 90") << 450 << QSize(2, 3) << QPoint(0, 2) << QPoint(1, 0);
  QTest::newRow("360 turns like 0") << 360 << QSize(3, 2) << QPoint(0, 0) << QPoint(2, 1);
}

void GeometryTest::rotate() {
  QFETCH(int, angle);
  QFETCH(QSize, size);
  QFETCH(QPoint, whereOrigin);
  QFETCH(QPoint, whereLast);
  // The error pointer is left out here; rotateRefusesBadAngles passes it to read the message.
  const QImage turned = Rotate90(angle, Marked());
  QCOMPARE(turned.size(), size);
  QCOMPARE(turned.pixel(whereOrigin), qRgb(0, 0, 7));
  QCOMPARE(turned.pixel(whereLast), qRgb(2, 1, 7));
  // Two clockwise quarter turns are a half turn.
  if (angle == 270) QCOMPARE(Rotate90(270, turned), Rotate90(180, Marked()));
}

void GeometryTest::rotateRefusesBadAngles() {
  QString error;
  QVERIFY(Rotate90(45, Marked(), &error).isNull());
  QCOMPARE(error, QStringLiteral("Rotate90:  Angle not positive multiple of 90 degrees"));
  // A negative angle is refused even though it is a multiple of 90, and an empty image is refused
  // even with a good angle.
  QVERIFY(Rotate90(-90, Marked()).isNull());
  QVERIFY(Rotate90(90, QImage(), &error).isNull());
}

void GeometryTest::scroll_data() {
  QTest::addColumn<int>("view");
  QTest::addColumn<int>("page");
  QTest::addColumn<int>("offset");
  QTest::addColumn<int>("delta");
  QTest::addColumn<int>("action");
  QTest::addColumn<int>("newOffset");
  using S = TScrollStep;
  // A page of 1000 in a view of 600 scrolls between offsets 0 and -400.
  QTest::newRow("on down the page") << 600 << 1000 << 0 << -60 << int(S::None) << -60;
  // The offset moves by the wheel's delta: -100 + 60 = -40, still inside 0..-400, so the page is
  // not turned.
  QTest::newRow("back up the page") << 600 << 1000 << -100 << 60 << int(S::None) << -40;
  // -380 - 60 = -440 would go past the end, so it stops at view - page = -400 without turning.
  QTest::newRow("stops at the end") << 600 << 1000 << -380 << -60 << int(S::None) << -400;
  // Already at -400, a further step down turns to the next page and leaves the offset where it is.
  QTest::newRow("at the end turns the page") << 600 << 1000 << -400 << -60 << int(S::NextPage) << -400;
  QTest::newRow("stops at the start") << 600 << 1000 << -20 << 60 << int(S::None) << 0;
  QTest::newRow("at the start turns back") << 600 << 1000 << 0 << 60 << int(S::PreviousPage) << 0;
  // -900 is first clamped to -400, so the step counts as one made at the end and turns the page.
  QTest::newRow("beyond the end counts as at it") << 600 << 1000 << -900 << -1 << int(S::NextPage) << -400;
  // A page that fits is centred and turns at every step either way.
  QTest::newRow("fitting page, on") << 600 << 500 << 50 << -60 << int(S::NextPage) << 50;
  // A 500 page in a 600 view is centred at (600 - 500) / 2 = 50, whatever offset came in, so 0
  // becomes 50.
  QTest::newRow("fitting page, back") << 600 << 500 << 0 << 60 << int(S::PreviousPage) << 50;
  QTest::newRow("no step") << 600 << 1000 << -100 << 0 << int(S::None) << -100;
}

void GeometryTest::scroll() {
  QFETCH(int, view);
  QFETCH(int, page);
  QFETCH(int, offset);
  QFETCH(int, delta);
  QFETCH(int, action);
  QFETCH(int, newOffset);
  const TScrollStep step = ScrollStep(view, page, offset, delta);
  QCOMPARE(int(step.action), action);
  QCOMPARE(step.newOffset, newOffset);
  // The expected value restates the rule: a fitting page is centred, and a longer one is kept
  // between view - page and 0. For "beyond the end", clamp(-900, -400, 0) gives -400.
  QCOMPARE(ClampOffset(view, page, offset), page <= view ? (view - page) / 2 : std::clamp(offset, view - page, 0));
}

void GeometryTest::zoomSteps() {
  QCOMPARE(ZoomInPercent(100), 125);
  QCOMPARE(ZoomInPercent(125), 125);  // a second Zoom In multiplies by 1.25 again
  QCOMPARE(ZoomInPercent(300), 300);
  QCOMPARE(ZoomOutPercent(125), 100);
  QCOMPARE(ZoomOutPercent(300), 300);
  // Zoom In twice from a fitted 400 x 500 control: 1.25 x 1.25 of it.
  const QSize twice = ZoomedSize(ZoomedSize(QSize(400, 500), 125), 125);
  QCOMPARE(twice, QSize(625, 781));  // 781.25 rounds to 781
  QCOMPARE(ZoomedSize(QSize(2, 6), 125), QSize(2, 8));  // 2.5 rounds to the even 2, 7.5 to 8
}

void GeometryTest::zoomedSizeStaysBounded_data() {
  QTest::addColumn<QSize>("start");
  QTest::addColumn<int>("percent");
  QTest::addColumn<int>("repeats");
  QTest::newRow("many resizes at 125") << QSize(800, 1000) << 125 << 200;
  QTest::newRow("one huge rate") << QSize(800, 1000) << 6400 << 3;
  QTest::newRow("very wide page") << QSize(19000, 10) << 400 << 5;
  // At 1 percent, 800 x 1000 drops to 8 x 10 after one step and below a pixel after two, so every
  // side must be held at 1.
  QTest::newRow("shrinking to nothing") << QSize(800, 1000) << 1 << 5;
}

void GeometryTest::zoomedSizeStaysBounded() {
  QFETCH(QSize, start);
  QFETCH(int, percent);
  QFETCH(int, repeats);
  QSize size = start;
  for (int i = 0; i < repeats; ++i) size = ZoomedSize(size, percent);
  QVERIFY(size.width() >= 1 && size.height() >= 1);
  QVERIFY(size.width() <= kMaxSide && size.height() <= kMaxSide);
  // The product is taken in qint64 because two sides up to kMaxSide can overflow int.
  QVERIFY(qint64(size.width()) * size.height() <= kMaxPixels);
}

void GeometryTest::fitDpi_data() {
  QTest::addColumn<int>("control");
  QTest::addColumn<double>("side");
  QTest::addColumn<double>("width");
  QTest::addColumn<double>("height");
  QTest::addColumn<int>("dpi");
  // 792 / 11 inches = 72 dots per inch.
  QTest::newRow("letter page into 792 pixels") << 792 << 11.0 << 8.5 << 11.0 << 72;
  QTest::newRow("halves round to even") << 165 << 2.0 << 2.0 << 2.0 << 82;  // 82.5
  // 181 would draw a letter page 1539 pixels wide, a column more than the control.
  QTest::newRow("never wider than the control") << 1538 << 8.5 << 8.5 << 11.0 << 180;
  // A control of zero pixels still yields 1 dpi, not 0.
  QTest::newRow("tiny control still renders") << 0 << 11.0 << 8.5 << 11.0 << 1;
  // A zero height is replaced by the 11 inches of a letter page, so 1100 / 11 = 100.
  QTest::newRow("zero-height page uses letter") << 1100 << 0.0 << 8.5 << 0.0 << 100;
  // The limits leave a pixel to spare for the renderer's rounding up.
  QTest::newRow("bounded by the side limit") << 20000 << 1.0 << 1.0 << 100.0 << 199;
  QTest::newRow("bounded by the pixel limit") << 100000 << 10.0 << 10.0 << 10.0 << 499;
}

void GeometryTest::fitDpi() {
  QFETCH(int, control);
  QFETCH(double, side);
  QFETCH(double, width);
  QFETCH(double, height);
  QFETCH(int, dpi);
  QCOMPARE(FitDpi(control, side, width, height), dpi);
  // The page rendered at that resolution, its sides rounded up, stays within the limits.
  const qint64 w = qCeil(dpi * (width > 0 ? width : 8.5));
  const qint64 h = qCeil(dpi * (height > 0 ? height : 11.0));
  QVERIFY(w <= kMaxSide && h <= kMaxSide);
  QVERIFY(w * h <= kMaxPixels);
}

void GeometryTest::boundedDigits_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("value");
  QTest::newRow("plain") << "150" << true << 150;
  QTest::newRow("leading zeros") << "007" << true << 7;
  QTest::newRow("zero") << "0" << false << 0;
  QTest::newRow("percent sign") << "150%" << false << 0;
  QTest::newRow("empty") << "" << false << 0;
  QTest::newRow("sign") << "-5" << false << 0;
  QTest::newRow("space") << " 5" << false << 0;
  QTest::newRow("letters") << "abc" << false << 0;
  QTest::newRow("above the limit") << "6401" << false << 0;
  QTest::newRow("digits beyond any integer") << "99999999999999999999999" << false << 0;
  // Only ASCII digits are taken; other Unicode digits fail even though they are digits.
  QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << false << 0;
}

void GeometryTest::boundedDigits() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(int, value);
  // got starts at -1 and is checked only when parsing succeeds, so the value column of failing
  // rows is never compared.
  int got = -1;
  QCOMPARE(ParseBoundedDigits(text, 1, kMaxZoomPercent, got), ok);
  if (ok) QCOMPARE(got, value);
}

void GeometryTest::documentBase_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("base");
  QTest::newRow("plain") << "/home/a/report.pdf" << "/tmp/v/report";
  // Only the name up to the first ".pdf", matched in any case, is kept, so "Annual.PDF.pdf"
  // becomes "Annual".
  QTest::newRow("first .pdf in any case") << "/x/Annual.PDF.pdf" << "/tmp/v/Annual";
  QTest::newRow("no extension") << "/x/notes" << "/tmp/v/notes";
}

void GeometryTest::documentBase() {
  QFETCH(QString, file);
  QFETCH(QString, base);
  QCOMPARE(DocumentBase(QStringLiteral("/tmp/v/"), file), base);
}

void GeometryTest::optionsRoundTrip() {
  TViewerSettings defaults;
  // The defaults give eleven characters, one per option.
  QCOMPARE(defaults.OptionsText(), QStringLiteral("11101010000"));
  QTemporaryDir dir;
  // Saving and loading go through this same QSettings object, so the values are read back without
  // a sync to the file.
  QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
  TViewerSettings changed;
  changed.ToolBarTicked = false;
  changed.SilentMode = true;
  changed.MenuBarTicked = false;
  changed.Tips = 4;
  changed.Save(store);
  TViewerSettings loaded;
  loaded.Load(store);
  QCOMPARE(loaded.ToolBarTicked, false);
  QCOMPARE(loaded.SilentMode, true);
  QCOMPARE(loaded.MenuBarTicked, true);  // the menu bar always comes back
  QCOMPARE(loaded.Tips, 4);
  // A short options text is ignored whole.
  TViewerSettings shortText;
  // Ten characters is one short of the eleven, so the whole text is ignored and every default
  // stays.
  shortText.ApplyOptionsText(QStringLiteral("0000000000"));
  QCOMPARE(shortText.OptionsText(), defaults.OptionsText());
}

// No widgets are shown, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(GeometryTest)
#include "test_app_geometry.moc"
