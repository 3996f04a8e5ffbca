// SPDX-License-Identifier: Apache-2.0
// The crop tool on the offscreen platform: the selection and its outline,
// panning, the three copy commands and the adjust window, and the arithmetic
// beneath them.
#include <QAction>
#include <QClipboard>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <functional>

#include "app/CropGeometry.h"
#include "app/AdjustDialog.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/MainWindow.h"
#include "app/ViewGeometry.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

using namespace CropGeometry;

namespace {

// The outline's colours along its walk, as a string of B and W.
QString OutlineColours(QPoint a, QPoint b, quint8 phase, int count) {
  QString out;
  for (const TAntsRun& run : AntsOutline(a, b, phase)) {
    const int n = std::max(run.pixels.width(), run.pixels.height());
    out += QString(n, run.white ? u'W' : u'B');
  }
  return out.left(count);
}

// A picture whose every pixel differs from its neighbours.
QImage Numbered(int w, int h) {
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
  }
  return image;
}

}  // namespace

class CropTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  // Arithmetic.
  void normalisesEitherDrag_data();
  void normalisesEitherDrag();
  void antsPattern();
  void outlineCoversTheBorderOnce();
  void panBounds_data();
  void panBounds();
  void cropCutsOneSizeForEveryCommand_data();
  void cropCutsOneSizeForEveryCommand();
  void adjustQuantities();
  void turnedRectanglesMapBack();
  void bilinearResize();
  void digitsReaders_data();
  void digitsReaders();
  // The window.
  void cropButtonAndDrag();
  void outlineIsPaintedOverTheCleanPage();
  void rightPressKeepsTheRectangle();
  void panWithTheToolOff();
  void copyEqualsTheRenderCut_data();
  void copyEqualsTheRenderCut();
  void clickCopiesTheWholePage();
  void onePixelSelectionCopiesItsColumn();
  void copyAsTextLeavesTheClipboardWhenThereIsNoText();
  void adjustWindowSizes();
  void adjustRefusals();
  void adjustCancelAndSameResolution();
  void adjustTabFollowsTheRows();
  void adjustWithinBitmapLimits();
  void turnedViewCopiesTurned();
  void zoomInSwitchesTheToolOff();
  void handlesResizeAndTheInsideMoves();
  void arrowKeysNudgeTheArea_data();
  void arrowKeysNudgeTheArea();
  void copyTakesTheChosenResolution();
  void areaStaysWithItsPage();
  void noDocumentNoCopy();

 private:
  void Drag(TMainWindow& w, QPoint from, QPoint to);
  void Select(TMainWindow& w, QPoint from, QPoint to);
  QImage ClipboardImage() { return Rgb(QGuiApplication::clipboard()->image()); }
  void MarkClipboard() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }
  bool ClipboardUnchanged() {
    return QGuiApplication::clipboard()->text() == QStringLiteral("before") &&
           QGuiApplication::clipboard()->image().isNull();
  }

  QTemporaryDir dir_;
  QString letter_, wide_;
};

void CropTest::init() {
  QVERIFY(dir_.isValid());
  letter_ = dir_.filePath("letter.pdf");
  wide_ = dir_.filePath("wide.pdf");
  QVERIFY(TestPdf::Write(letter_, TestPdf::Make(2)));
  QVERIFY(TestPdf::Write(wide_, TestPdf::Make(1, 400, 300)));
  QFile::remove(SettingsFile());
}

// from and to are pixels of the page bitmap, which the view centres where it
// has room to spare.
void CropTest::Drag(TMainWindow& w, QPoint from, QPoint to) {
  const QPoint origin = w.PageViewWidget()->PictureOrigin().toPoint();
  from += origin;
  to += origin;
  QTest::mousePress(w.PageViewWidget(), Qt::LeftButton, {}, from);
  QTest::mouseMove(w.PageViewWidget(), (from + to) / 2);
  QTest::mouseMove(w.PageViewWidget(), to);
  QTest::mouseRelease(w.PageViewWidget(), Qt::LeftButton, {}, to);
}

void CropTest::Select(TMainWindow& w, QPoint from, QPoint to) {
  if (w.Crop().State() != 1) w.Widgets().CropButton->trigger();
  QCOMPARE(w.Crop().State(), 1);
  Drag(w, from, to);
}

// ---- Arithmetic ----

void CropTest::normalisesEitherDrag_data() {
  QTest::addColumn<QPoint>("a");
  QTest::addColumn<QPoint>("b");
  QTest::addColumn<QRect>("rect");
  QTest::newRow("down-right") << QPoint(10, 10) << QPoint(110, 60) << QRect(10, 10, 100, 50);
  QTest::newRow("up-left") << QPoint(110, 60) << QPoint(10, 10) << QRect(10, 10, 100, 50);
  QTest::newRow("up-right") << QPoint(10, 60) << QPoint(110, 10) << QRect(10, 10, 100, 50);
  QTest::newRow("click") << QPoint(7, 9) << QPoint(7, 9) << QRect(7, 9, 0, 0);
}

void CropTest::normalisesEitherDrag() {
  QFETCH(QPoint, a);
  QFETCH(QPoint, b);
  QFETCH(QRect, rect);
  const QRect r = NormalizeRect(a, b);
  QCOMPARE(QList<int>({r.x(), r.y(), r.width(), r.height()}),
           QList<int>({rect.x(), rect.y(), rect.width(), rect.height()}));
}

void CropTest::antsPattern() {
  // A 16 x 1 rectangle: the top edge, per phase, and the phases of four ticks.
  const QPoint a(0, 0), b(16, 1);
  QCOMPARE(OutlineColours(a, b, 128, 16), QStringLiteral("BBBBBWWWBBBBBWWW"));
  QCOMPARE(OutlineColours(a, b, 32, 8), QStringLiteral("WWBBBBBW"));
  QCOMPARE(OutlineColours(a, b, 8, 8), QStringLiteral("BWWWBBBB"));
  QCOMPARE(OutlineColours(a, b, 2, 8), QStringLiteral("BBBWWWBB"));
  quint8 phase = 128;
  QList<int> phases;
  for (int tick = 0; tick < 4; ++tick) phases << (phase = NextAntsPhase(phase));
  QCOMPARE(phases, QList<int>({32, 8, 2, 128}));
  // The pattern runs on across corners: edge lengths 16, 1, 16, 1 make 34 pixels.
  QCOMPARE(OutlineColours(a, b, 128, 100).size(), 34);
  QCOMPARE(NextAntsPattern(0x80), quint8(1));
  QVERIFY(AntsWhite(0x20) && !AntsWhite(0x10));
}

void CropTest::outlineCoversTheBorderOnce() {
  // Every border pixel of the rectangle once, whichever way it was dragged.
  for (const auto& [a, b] : {std::pair{QPoint(3, 4), QPoint(12, 9)}, std::pair{QPoint(12, 9), QPoint(3, 4)}}) {
    QImage seen(20, 20, QImage::Format_Grayscale8);
    seen.fill(0);
    for (const TAntsRun& run : AntsOutline(a, b, 128)) {
      for (int y = run.pixels.top(); y <= run.pixels.bottom(); ++y) {
        for (int x = run.pixels.left(); x <= run.pixels.right(); ++x) {
          seen.scanLine(y)[x] += 1;
        }
      }
    }
    const QRect r = NormalizeRect(a, b);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool border = x >= r.x() && x <= r.x() + r.width() && y >= r.y() && y <= r.y() + r.height() &&
                            (x == r.x() || x == r.x() + r.width() || y == r.y() || y == r.y() + r.height());
        QCOMPARE(int(seen.scanLine(y)[x]), border ? 1 : 0);
      }
    }
    // The repaint ring holds the whole outline.
    QRegion ring;
    for (const QRect& part : OutlineRing(a, b)) ring += part;
    for (const TAntsRun& run : AntsOutline(a, b, 128)) QVERIFY(ring.contains(run.pixels));
  }
  QVERIFY(AntsOutline(QPoint(5, 5), QPoint(5, 5), 128).empty());
}

void CropTest::panBounds_data() {
  QTest::addColumn<int>("mouse");
  QTest::addColumn<int>("offset");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("minimum");
  QTest::addColumn<int>("expected");  // -1: no move
  QTest::newRow("left into range") << 40 << 0 << 50 << -200 << -10;
  QTest::newRow("right from 0 stays") << 60 << 0 << 50 << -200 << -1;
  QTest::newRow("exactly 0 refused") << 50 << -10 << 40 << -200 << -1;
  QTest::newRow("exactly the minimum refused") << 0 << -150 << 50 << -200 << -1;
  QTest::newRow("just above the minimum") << 1 << -150 << 50 << -200 << -199;
  QTest::newRow("page smaller than the box") << 40 << 0 << 50 << 100 << -1;
}

void CropTest::panBounds() {
  QFETCH(int, mouse);
  QFETCH(int, offset);
  QFETCH(int, start);
  QFETCH(int, minimum);
  QFETCH(int, expected);
  QCOMPARE(PanStep(mouse, offset, start, minimum).value_or(-1), expected);
}

void CropTest::cropCutsOneSizeForEveryCommand_data() {
  QTest::addColumn<QRect>("selection");
  QTest::addColumn<double>("scale");
  QTest::addColumn<QRect>("cut");
  const QSize bitmap(300, 200);
  // The area as dragged: the outline is drawn over the page, not into it.
  QTest::newRow("101x51") << QRect(10, 20, 101, 51) << 1.0 << QRect(10, 20, 101, 51);
  QTest::newRow("101x51 at twice") << QRect(10, 20, 101, 51) << 2.0 << QRect(20, 40, 202, 102);
  QTest::newRow("halves to even") << QRect(1, 1, 3, 5) << 1.5 << QRect(2, 2, 4, 8);
  QTest::newRow("click: whole page") << QRect(10, 20, 0, 0) << 1.0 << QRect(QPoint(0, 0), bitmap);
  QTest::newRow("zero wide: whole page") << QRect(10, 20, 0, 40) << 2.0 << QRect(QPoint(0, 0), bitmap);
  QTest::newRow("one wide: one column") << QRect(10, 20, 1, 40) << 1.0 << QRect(10, 20, 1, 40);
  QTest::newRow("past a smaller page") << QRect(250, 150, 100, 100) << 1.0 << QRect(250, 150, 50, 50);
  QTest::newRow("off the page") << QRect(400, 300, 10, 10) << 1.0 << QRect();
}

void CropTest::cropCutsOneSizeForEveryCommand() {
  QFETCH(QRect, selection);
  QFETCH(double, scale);
  QFETCH(QRect, cut);
  const QRect got = CropCut(selection, scale, QSize(300, 200));
  if (cut.isEmpty()) {
    QVERIFY(got.isEmpty());
  } else {
    QCOMPARE(got, cut);
  }
}

void CropTest::adjustQuantities() {
  // Display at 96 DPI, a crop area of 200 x 100.
  QCOMPARE(ZoomPercentOf(192, 96), 200);
  QCOMPARE(PixelsOf(192, 200, 96), 400);
  QCOMPARE(PixelsOf(192, 100, 96), 200);
  QCOMPARE(DpiForPixelSize(96, 300, 300, 200, 100), qint64(288));
  QCOMPARE(DpiForPixelSize(96, 400, 200, 200, 100), qint64(192));
  // Products beyond 32 bits, and a source side of 0.
  QCOMPARE(DpiForPixelSize(96, 100000000, 100000000, 200, 100), qint64(96000000));
  QCOMPARE(DpiForPixelSize(96, 300, 300, 0, 100), qint64(288));
  // A 101 x 51 rectangle at twice the display resolution.
  const QRect scaled = ScaledRect(QRect(10, 10, 101, 51), 2.0);
  QCOMPARE(QSize(scaled.width(), scaled.height()), QSize(202, 102));
}

void CropTest::turnedRectanglesMapBack() {
  // Cutting the unturned bitmap at the mapped rectangle and turning the cut
  // gives what the turned view shows inside the rectangle.
  const QImage page = Numbered(37, 23);
  const QRect onView(5, 3, 11, 7);
  for (int q = 1; q <= 3; ++q) {
    const QImage view = Rotate90(q * 90, page);
    const QRect back = ToUnturned(onView, q, page.size());
    QVERIFY(page.rect().contains(back));
    QCOMPARE(Rotate90(q * 90, page.copy(back)), view.copy(onView));
  }
  QCOMPARE(ToUnturned(onView, 0, page.size()), onView);
}

void CropTest::bilinearResize() {
  // Below 9 pixels a side nothing changes.
  QImage small = Numbered(20, 30);
  ResizeBitmapBilinear(small, 8, 100);
  QCOMPARE(small, Numbered(20, 30));
  // A one-pixel-high source repeats its row; a one-pixel-wide its column.
  QImage row(4, 1, QImage::Format_RGB888);
  for (int x = 0; x < 4; ++x) row.setPixelColor(x, 0, QColor(x * 60, 10, 200));
  ResizeBitmapBilinear(row, 12, 10);
  QCOMPARE(row.size(), QSize(12, 10));
  for (int y = 1; y < 10; ++y) QCOMPARE(row.copy(0, y, 12, 1), row.copy(0, 0, 12, 1));
  QCOMPARE(row.pixelColor(0, 0), QColor(0, 10, 200));
  QImage column(1, 3, QImage::Format_RGB888);
  column.fill(QColor(9, 99, 199));
  ResizeBitmapBilinear(column, 10, 10);
  QCOMPARE(column.size(), QSize(10, 10));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) QCOMPARE(column.pixelColor(x, y), QColor(9, 99, 199));
  }
  // Two columns black and white: the first target column is the source's
  // first, values rise to the right and never leave the source's range.
  QImage two(2, 2, QImage::Format_RGB888);
  two.setPixelColor(0, 0, Qt::black);
  two.setPixelColor(0, 1, Qt::black);
  two.setPixelColor(1, 0, Qt::white);
  two.setPixelColor(1, 1, Qt::white);
  ResizeBitmapBilinear(two, 10, 10);
  QCOMPARE(two.pixelColor(0, 5), QColor(Qt::black));
  for (int x = 1; x < 10; ++x) QVERIFY(two.pixelColor(x, 5).red() >= two.pixelColor(x - 1, 5).red());
  QCOMPARE(two.pixelColor(5, 5).red(), 128);  // halfway: 5 / 10 of the step, rounded
}

void CropTest::digitsReaders_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("allDigits");
  QTest::addColumn<int>("value");  // -1: a conversion error
  QTest::newRow("number") << "250" << true << 250;
  QTest::newRow("padded") << " 250 " << false << 250;
  QTest::newRow("letters") << "25a" << false << 100;
  QTest::newRow("percent") << "100%" << false << 100;
  QTest::newRow("empty") << "" << false << -1;
  QTest::newRow("blank") << "  " << false << -1;
  QTest::newRow("too large") << "99999999999" << true << -1;
}

void CropTest::digitsReaders() {
  QFETCH(QString, text);
  QFETCH(bool, allDigits);
  QFETCH(int, value);
  QCOMPARE(IsAllDigits(text), allDigits);
  QCOMPARE(DigitsOr100(text).value_or(-1), value);
}

// ---- The window ----

void CropTest::cropButtonAndDrag() {
  auto w = MakeWindow(letter_);
  QVERIFY(!w->Widgets().SelectionTimer->isActive());
  w->Widgets().CropButton->trigger();
  QCOMPARE(w->Crop().State(), 1);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Select an area to crop."));
  QVERIFY(w->Widgets().SelectionTimer->isActive());
  QCOMPARE(w->Widgets().SelectionTimer->interval(), 440);
  QCOMPARE(int(w->Crop().AntsPhase()), 128);
  Drag(*w, QPoint(110, 60), QPoint(10, 10));
  QCOMPARE(QList<int>({w->Crop().Anchor().x(), w->Crop().Anchor().y(), w->Crop().Corner().x(), w->Crop().Corner().y()}), QList<int>({110, 60, 10, 10}));
  QCOMPARE(w->Crop().Rect(), QRect(10, 10, 100, 50));
  // A drag beyond the page is kept on the bitmap.
  Drag(*w, QPoint(130, 70), QPoint(w->DisplayedPicture().width() + 50, -30));
  QCOMPARE(QList<int>({w->Crop().Corner().x(), w->Crop().Corner().y()}), QList<int>({w->DisplayedPicture().width() - 1, 0}));
  // Off: the outline goes, the corners stay; on again starts from nothing.
  w->Widgets().CropButton->trigger();
  QCOMPARE(w->Crop().State(), 0);
  QVERIFY(!w->Widgets().SelectionTimer->isActive());
  QVERIFY(!w->PageViewWidget()->OutlineShown());
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
  QCOMPARE(w->Crop().Anchor().x(), 130);
  w->Widgets().CropButton->trigger();
  QCOMPARE(QList<int>({w->Crop().Anchor().x(), w->Crop().Anchor().y(), w->Crop().Corner().x(), w->Crop().Corner().y()}), QList<int>({0, 0, 0, 0}));
  // The tool stays on across pages; opening a document switches it off.
  w->NextPage();
  QCOMPARE(w->Crop().State(), 1);
  w->Document().SetFileToOpen(wide_);
  w->Open(false);
  QCOMPARE(w->Crop().State(), 0);
  QVERIFY(!w->Widgets().CropButton->isChecked());
  QVERIFY(!w->Widgets().SelectionTimer->isActive());
}

void CropTest::outlineIsPaintedOverTheCleanPage() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(30, 40), QPoint(130, 90));
  QVERIFY(w->PageViewWidget()->OutlineShown());
  const QImage clean = w->DisplayedPicture().convertToFormat(QImage::Format_RGB32);
  QImage shots[5];
  for (int tick = 0; tick < 5; ++tick) {
    if (tick > 0) w->Crop().OnSelectionTimer();
    shots[tick] = w->PageViewWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(w->DisplayedPicture().convertToFormat(QImage::Format_RGB32), clean);  // the bitmap stays clean
  }
  QCOMPARE(int(w->Crop().AntsPhase()), 128);
  QCOMPARE(shots[4], shots[0]);  // four ticks later the outline looks the same
  QVERIFY(shots[1] != shots[0]);
  const QRect r = w->Crop().Rect();
  auto onOutline = [&](int x, int y) {
    return x >= r.left() && x <= r.x() + r.width() && y >= r.top() && y <= r.y() + r.height() &&
           (x == r.x() || x == r.x() + r.width() || y == r.y() || y == r.y() + r.height());
  };
  // Each shot is the page with the outline's colours on the outline and the
  // handles over them, nothing else.
  const int reach = w->PageViewWidget()->HandleReach();
  const quint8 phases[4] = {128, 32, 8, 2};
  for (int tick = 0; tick < 4; ++tick) {
    QImage expected = clean;
    for (const TAntsRun& run : AntsOutline(QPoint(30, 40), QPoint(130, 90), phases[tick])) {
      for (int y = run.pixels.top(); y <= run.pixels.bottom(); ++y) {
        for (int x = run.pixels.left(); x <= run.pixels.right(); ++x) {
          QVERIFY(onOutline(x, y));
          expected.setPixel(x, y, run.white ? 0xFFFFFFFF : 0xFF000000);
        }
      }
    }
    for (const QPoint& c : HandleCentres(QPoint(30, 40), QPoint(130, 90))) {
      for (int y = c.y() - reach; y <= c.y() + reach; ++y) {
        for (int x = c.x() - reach; x <= c.x() + reach; ++x) {
          const bool frame = std::abs(x - c.x()) == reach || std::abs(y - c.y()) == reach;
          expected.setPixel(x, y, frame ? 0xFF000000 : 0xFFFFFFFF);
        }
      }
    }
    QCOMPARE(shots[tick].copy(clean.rect().translated(w->PageViewWidget()->PictureOriginPixels())), expected);
  }
}

void CropTest::rightPressKeepsTheRectangle() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(10, 10), QPoint(110, 60));
  QTest::mousePress(w->PageViewWidget(), Qt::RightButton, {}, QPoint(200, 200));
  QTest::mouseRelease(w->PageViewWidget(), Qt::RightButton, {}, QPoint(200, 200));
  QCOMPARE(w->Crop().Rect(), QRect(10, 10, 100, 50));
  // The popup's copy commands are the window's.
  QCOMPARE(w->Widgets().PageMenuCopyAsText->text(), QStringLiteral("&Copy as text"));
  QCOMPARE(w->Widgets().PageMenuCopyAsImage->text(), QStringLiteral("Copy as &image"));
  QCOMPARE(w->Widgets().PageMenuCopyAsImageAndAdjust->text(), QStringLiteral("Copy as image and adjust size"));
  QCOMPARE(w->Widgets().PageMenuCopyAsImageAndAdjust->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  w->Widgets().PageMenuCopyAsImage->trigger();
  QCOMPARE(ClipboardImage().size(), QSize(100, 50));
}

void CropTest::panWithTheToolOff() {
  auto w = MakeWindow(letter_);
  w->ZoomAndLayout().ZoomIn();
  w->ZoomAndLayout().ZoomIn();  // the page is now larger than its area
  QVERIFY(w->ZoomAndLayout().PanLeftLimit() < 0);
  // The page starts at the area's corner (the control may be a pixel larger than the page).
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().topLeft(), QPoint(0, 0));
  const QPoint start = w->PageViewWidget()->pos();
  QVERIFY(start.x() <= 0 && start.x() > -3 && start.y() <= 0 && start.y() > -3);
  // Dragging right or down from 0 does nothing.
  Drag(*w, QPoint(100, 100), QPoint(150, 150));
  QCOMPARE(w->PageViewWidget()->pos(), start);
  // Dragging left and up moves the page with the mouse.
  QTest::mousePress(w->PageViewWidget(), Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseMove(w->PageViewWidget(), QPoint(170, 180));
  QCOMPARE(w->PageViewWidget()->pos(), start + QPoint(-30, -20));
  QTest::mouseRelease(w->PageViewWidget(), Qt::LeftButton, {}, QPoint(170, 180));
  // Never to the lower limit or beyond.
  QTest::mousePress(w->PageViewWidget(), Qt::LeftButton, {}, QPoint(300, 300));
  QTest::mouseMove(w->PageViewWidget(), QPoint(300 + w->ZoomAndLayout().PanLeftLimit(), 300));
  QVERIFY(w->PageViewWidget()->x() > w->ZoomAndLayout().PanLeftLimit());
  QTest::mouseRelease(w->PageViewWidget(), Qt::LeftButton);
}

void CropTest::copyEqualsTheRenderCut_data() {
  QTest::addColumn<TFitMode>("fitMode");
  QTest::newRow("fit width") << TFitMode::FitWidth;
  QTest::newRow("actual size") << TFitMode::ActualSize;
  QTest::newRow("fit page") << TFitMode::FitPage;
}

void CropTest::copyEqualsTheRenderCut() {
  QFETCH(TFitMode, fitMode);
  auto w = MakeWindow(letter_);
  if (fitMode == TFitMode::FitPage) w->ZoomAndLayout().FitPage();
  if (fitMode == TFitMode::ActualSize) w->ZoomAndLayout().ActualSize();
  QCOMPARE(w->CurrentFitMode(), fitMode);
  const QImage rendered = RenderAt(*w, w->DisplayResolution());
  QCOMPARE(rendered.size(), w->DisplayedPicture().size());
  Select(*w, QPoint(50, 100), QPoint(151, 151));  // 101 x 51
  w->CropCopy().CopyAsImage();
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Image copied to clipboard."));
  const QImage copied = ClipboardImage();
  QCOMPARE(copied.size(), QSize(101, 51));
  QCOMPARE(copied, rendered.copy(50, 100, 101, 51));
  // Save As of the same area: the same picture, pixel for pixel.
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath(QStringLiteral("same-%1.png").arg(QTest::currentDataTag()));
  w->SaveSendPrint().SaveAs();
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), copied);
  // The reverse drag copies the same (drawn anew: from the old area's corner it would resize it).
  QGuiApplication::clipboard()->clear();
  w->Crop().SetSelection({}, {});
  Drag(*w, QPoint(151, 151), QPoint(50, 100));
  w->CropCopy().CopyAsImage();
  QCOMPARE(ClipboardImage(), copied);
}

void CropTest::clickCopiesTheWholePage() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(40, 40), QPoint(40, 40));
  w->CropCopy().CopyAsImage();
  QCOMPARE(ClipboardImage(), Rgb(w->DisplayedPicture()));
  // With the tool off as well.
  w->Widgets().CropButton->trigger();
  QGuiApplication::clipboard()->clear();
  w->CropCopy().CopyAsImage();
  QCOMPARE(ClipboardImage(), Rgb(w->DisplayedPicture()));
}

void CropTest::onePixelSelectionCopiesItsColumn() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(40, 40), QPoint(41, 140));
  w->CropCopy().CopyAsImage();
  QCOMPARE(ClipboardImage(), Rgb(w->DisplayedPicture()).copy(40, 40, 1, 100));
  QVERIFY(dialogs_->messages.isEmpty());
}

void CropTest::copyAsTextLeavesTheClipboardWhenThereIsNoText() {
  auto w = MakeWindow(letter_);
  // An area on the page without text, and an empty selection.
  Select(*w, QPoint(2, 2), QPoint(12, 12));
  MarkClipboard();
  w->CropCopy().CopyAsText();
  QVERIFY(ClipboardUnchanged());
  QVERIFY(dialogs_->messages.isEmpty());
}

void CropTest::adjustTabFollowsTheRows() {
  // Each way of giving the resolution with its fields, row by row, then the
  // preview and the buttons below it.
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(20, 30), QPoint(121, 81));
  dialogs_->adjust = [&](TAdjustDialog& f) {
    const QList<QWidget*> rows = {f.ModeButtons->button(0), f.DpiEdit, f.DpiSlider, f.ModeButtons->button(1),
                                  f.ZoomEdit, f.ModeButtons->button(2), f.WidthEdit, f.HeightEdit,
                                  f.BasedOnWidthBox, f.BasedOnHeightBox, f.RotateButton, f.OkButton, f.CancelButton};
    QList<QWidget*> tabbed;
    for (QWidget* next = rows.first(); tabbed.size() < rows.size(); next = next->nextInFocusChain()) {
      if (next->focusPolicy() & Qt::TabFocus) tabbed << next;
      QVERIFY(next->nextInFocusChain() != rows.first() || tabbed.size() == rows.size());
    }
    QCOMPARE(tabbed, rows);
    f.reject();
  };
  w->CropCopy().CopyAsImageAndAdjust();
}

void CropTest::adjustWindowSizes() {
  auto w = MakeWindow(letter_);
  const int D = w->DisplayResolution();
  Select(*w, QPoint(20, 30), QPoint(121, 81));  // 101 x 51
  // Twice the display resolution: the render cut at twice the rectangle.
  dialogs_->adjust = [&](TAdjustDialog& f) {
    QCOMPARE(f.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(f.SourceWidth, 101.0);
    QCOMPARE(f.DpiEdit->text(), QString::number(D));  // OutputDpi 0 starts at the display's
    QCOMPARE(f.ZoomEdit->text(), QStringLiteral("100%"));
    f.ModeButtons->button(0)->click();
    QVERIFY(f.DpiEdit->isEnabled() && f.DpiSlider->isEnabled() && !f.ZoomEdit->isEnabled());
    f.DpiEdit->setText(QString::number(2 * D));
    f.OnDpiEdited();
    QCOMPARE(f.DpiSlider->value(), 2 * D);
    QCOMPARE(f.ZoomEdit->text(), QStringLiteral("200%"));
    QCOMPARE(f.WidthEdit->text(), QStringLiteral("202"));  // "Based on Width" is ticked
    QCOMPARE(f.HeightEdit->text(), QStringLiteral("102"));
    QCOMPARE(f.Preview.size(), QSize(202, 102));
    f.OnOk();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QCOMPARE(w->Crop().AdjustChoices().outputDpi, 2 * D);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Enlarged image copied to clipboard."));
  QCOMPARE(ClipboardImage(), RenderAt(*w, 2 * D).copy(40, 60, 202, 102));

  // Pixel size: 300 x 300 for a 200 x 100 area asks for the larger ratio.
  w->Crop().SetSelection({}, {});
  Drag(*w, QPoint(20, 30), QPoint(220, 130));
  dialogs_->adjust = [&](TAdjustDialog& f) {
    QCOMPARE(f.DpiEdit->text(), QString::number(2 * D));  // the last choice is offered again
    f.ModeButtons->button(2)->click();
    f.BasedOnWidthBox->click();  // untick "Based on Width": width and height apart
    QVERIFY(!f.BasedOnHeightBox->isChecked() && !f.BasedOnWidthBox->isChecked());
    f.WidthEdit->setText(QStringLiteral("300"));
    f.OnWidthEdited();
    f.HeightEdit->setText(QStringLiteral("300"));
    f.OnHeightEdited();
    QCOMPARE(f.Preview.size(), QSize(300, 300));  // the preview is resized to the size asked
    for (int i = 0; i < 5; ++i) f.OnRotate();
    f.OnOk();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QCOMPARE(w->Crop().AdjustChoices().mode, 2);
  QCOMPARE(w->Crop().AdjustChoices().outputDpi, CropGeometry::DpiForPixelSize(D, 300, 300, 200, 100));
  QCOMPARE(w->Crop().AdjustChoices().quarterTurns, 1);
  QCOMPARE(w->Crop().AdjustChoices().pixelWidth, 300);
  QVERIFY(w->Crop().AdjustChoices().basedOnHeight);
  const QImage turned = ClipboardImage();
  const QRect cut = ScaledRect(QRect(20, 30, 200, 100), static_cast<double>(w->Crop().AdjustChoices().outputDpi) / D);
  QCOMPARE(turned, Rotate90(90, RenderAt(*w, w->Crop().AdjustChoices().outputDpi).copy(cut)));

  // "Based on Width": typing a width sets the height in the area's proportion.
  dialogs_->adjust = [&](TAdjustDialog& f) {
    QCOMPARE(f.ModeIndex(), 2);
    f.BasedOnWidthBox->click();
    QVERIFY(f.BasedOnWidthBox->isChecked() && !f.BasedOnHeightBox->isChecked());
    f.WidthEdit->setText(QStringLiteral("500"));
    const int before = f.PreviewRenders;
    f.OnWidthEdited();
    QCOMPARE(f.HeightEdit->text(), QStringLiteral("250"));
    QCOMPARE(f.PreviewRenders, before + 1);  // one render per keystroke
  };
  w->CropCopy().CopyAsImageAndAdjust();
}

void CropTest::adjustRefusals() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(20, 30), QPoint(220, 130));
  MarkClipboard();
  dialogs_->adjust = [&](TAdjustDialog& f) {
    f.ModeButtons->button(0)->click();
    for (const char* bad : {"1", "721"}) {
      f.DpiEdit->setText(QString::fromLatin1(bad));
      f.OnDpiEdited();
      QCOMPARE(dialogs_->messages.last(), QStringLiteral("This value should between 2 and 720"));
      QCOMPARE(f.DpiEdit->text(), QString::number(w->DisplayResolution()));
    }
    f.DpiEdit->setText(QStringLiteral("12x"));
    f.OnDpiEdited();
    QCOMPARE(dialogs_->messages.last(), QStringLiteral("Enter a valid number please"));
    // OK with 721 still in the edit is refused and keeps the window open.
    f.DpiEdit->setText(QStringLiteral("721"));
    dialogs_->messages.clear();
    f.OnOk();
    QCOMPARE(dialogs_->messages, QStringList{QStringLiteral("This value should between 2 and 720")});
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(w->Crop().AdjustChoices().outputDpi, w->DisplayResolution());  // corrected when the window opened, not chosen
    // A zoom without a percent sign.
    f.ModeButtons->button(1)->click();
    f.ZoomEdit->setText(QStringLiteral("150"));
    f.OnZoomEdited();
    QCOMPARE(dialogs_->messages.last(), QStringLiteral("This value should in percentage like 100% or 52% or 147%"));
    QCOMPARE(f.ZoomEdit->text(), QStringLiteral("100%"));
    QCOMPARE(f.DpiEdit->text(), QStringLiteral("72"));
    // Sizes below one pixel.
    f.ModeButtons->button(2)->click();
    f.BasedOnWidthBox->click();
    f.WidthEdit->setText(QStringLiteral("0"));
    f.HeightEdit->setText(QStringLiteral("0"));
    dialogs_->messages.clear();
    f.OnOk();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY(dialogs_->messages.first().contains(QStringLiteral("at least 1 pixel")));
    // Letters in the width edit are refused and cleared.
    f.WidthEdit->setText(QStringLiteral("3a"));
    f.OnWidthEdited();
    QCOMPARE(dialogs_->messages.last(), QStringLiteral("A valid value for width is needed\r\n3a"));
    QVERIFY(f.WidthEdit->text().isEmpty());
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QVERIFY(ClipboardUnchanged());
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Adjust image size and/or DPI"));
}

void CropTest::adjustCancelAndSameResolution() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(20, 30), QPoint(121, 81));
  MarkClipboard();
  dialogs_->adjust = [&](TAdjustDialog& f) {
    f.reject();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Cancelled by user."));
  QVERIFY(ClipboardUnchanged());
  // The display's resolution and a quarter turn: the displayed cut-out turned.
  dialogs_->adjust = [&](TAdjustDialog& f) {
    f.ModeButtons->button(0)->click();
    f.OnRotate();
    f.OnOk();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Image copied to clipboard."));
  QCOMPARE(ClipboardImage(), Rotate90(90, Rgb(w->DisplayedPicture()).copy(20, 30, 101, 51)));
  // A click (away from the area, which it would move) and then adjust: the
  // tool goes off and the page is taken whole.
  Drag(*w, QPoint(300, 300), QPoint(300, 300));
  dialogs_->adjust = [&](TAdjustDialog& f) {
    QCOMPARE(f.SourceWidth, double(w->DisplayedPicture().width()));
    f.OnOk();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QCOMPARE(w->Crop().State(), 0);
  QCOMPARE(ClipboardImage(), Rgb(w->DisplayedPicture()));
}

void CropTest::adjustWithinBitmapLimits() {
  auto w = MakeWindow(letter_);
  // A page at the limit for this window: no more than 2000 pixels a side.
  w->SetPageBitmapLimits({2000, 4'000'000});
  const int largest = ViewGeometry::MaxDpi(8.5, 11, w->PageBitmapLimits());
  QCOMPARE(w->LargestDpi(), largest);
  Select(*w, QPoint(20, 30), QPoint(220, 130));
  MarkClipboard();
  dialogs_->adjust = [&](TAdjustDialog& f) {
    f.ModeButtons->button(0)->click();
    f.DpiEdit->setText(QStringLiteral("720"));
    f.OnDpiEdited();
    QVERIFY(f.Preview.isNull());
    QVERIFY(f.StatusLabel->text().contains(QString::number(largest)));
    dialogs_->messages.clear();
    f.OnOk();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY(dialogs_->messages.first().contains(QStringLiteral("largest possible is %1 DPI").arg(largest)));
    // 100000 x 100000 pixels.
    f.ModeButtons->button(2)->click();
    f.BasedOnWidthBox->click();
    f.WidthEdit->setText(QStringLiteral("100000"));
    f.HeightEdit->setText(QStringLiteral("100000"));
    f.OnHeightEdited();
    QVERIFY(f.Preview.isNull());
    dialogs_->messages.clear();
    f.OnOk();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY(dialogs_->messages.first().contains(QStringLiteral("largest possible")));
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QVERIFY(ClipboardUnchanged());
  // Asked directly, the copy says so and keeps the clipboard too.
  ChooseOutputDpi(*w, 720);
  QImage image;
  QString error;
  QVERIFY(!w->CropCopy().RenderSelection(720, image, error));
  QVERIFY(error.contains(QString::number(largest)));
}

void CropTest::turnedViewCopiesTurned() {
  auto w = MakeWindow(wide_);
  w->ZoomAndLayout().FitPage();
  const QImage upright = Rgb(w->DisplayedPicture());
  w->ZoomAndLayout().RotateDisplayedPage(90);
  QCOMPARE(w->ShownQuarterTurns(), 1);
  QCOMPARE(Rgb(w->CleanPagePicture()), Rgb(w->DisplayedPicture()));  // the turned page is the clean page
  Select(*w, QPoint(10, 20), QPoint(71, 61));
  w->CropCopy().CopyAsImage();
  QCOMPARE(ClipboardImage(), Rgb(w->DisplayedPicture()).copy(10, 20, 61, 41));
  // At twice the resolution: the page rendered upright, cut where the
  // rectangle lies on it, and turned like the view.
  const int D = w->DisplayResolution();
  dialogs_->adjust = [&](TAdjustDialog& f) {
    f.ModeButtons->button(0)->click();
    f.DpiEdit->setText(QString::number(2 * D));
    f.OnDpiEdited();
    f.OnOk();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  const QImage big = RenderAt(*w, 2 * D);
  // The view's (10, 20, 61 x 41) on an upright page W wide: x from W - 20 - 41.
  const int W = upright.width();
  const QImage expected = Rotate90(90, big.copy(2 * (W - 61), 2 * 10, 2 * 41, 2 * 61));
  QCOMPARE(ClipboardImage(), expected);
  // A render brings the page upright again.
  w->ZoomAndLayout().FitPage();
  QCOMPARE(w->ShownQuarterTurns(), 0);
}

void CropTest::zoomInSwitchesTheToolOff() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(40, 40), QPoint(80, 60));
  w->ZoomAndLayout().ZoomIn();
  QCOMPARE(w->Crop().State(), 0);
  QVERIFY(!w->Widgets().CropButton->isChecked());
  QVERIFY(!w->Widgets().SelectionTimer->isActive());
  QCOMPARE(QList<int>({w->Crop().Anchor().x(), w->Crop().Anchor().y(), w->Crop().Corner().x(), w->Crop().Corner().y()}), QList<int>({50, 50, 100, 75}));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
}

void CropTest::handlesResizeAndTheInsideMoves() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(40, 40), QPoint(140, 100));
  TPageView* view = w->PageViewWidget();
  const QPoint origin = view->PictureOrigin().toPoint();
  // The pointer over the area says what a press would do.
  const struct {
    QPoint at;
    Qt::CursorShape shape;
  } pointers[] = {{{40, 40}, Qt::SizeFDiagCursor},  {{140, 100}, Qt::SizeFDiagCursor}, {{140, 40}, Qt::SizeBDiagCursor},
                  {{90, 100}, Qt::SizeVerCursor},   {{40, 70}, Qt::SizeHorCursor},     {{90, 70}, Qt::SizeAllCursor},
                  {{300, 300}, Qt::ArrowCursor}};
  for (const auto& pointer : pointers) {
    QTest::mouseMove(view, pointer.at + origin);
    QCOMPARE(view->cursor().shape(), pointer.shape);
  }
  // A corner takes two edges, an edge one, the inside the whole area.
  Drag(*w, QPoint(140, 100), QPoint(170, 130));
  QCOMPARE(w->Crop().Rect(), QRect(40, 40, 130, 90));
  Drag(*w, QPoint(40, 70), QPoint(20, 75));
  QCOMPARE(w->Crop().Rect(), QRect(20, 40, 150, 90));
  Drag(*w, QPoint(90, 80), QPoint(120, 90));
  QCOMPARE(w->Crop().Rect(), QRect(50, 50, 150, 90));
  // A move stops at the page's edge with its size kept; an edge dragged past
  // the opposite one turns the area over.
  Drag(*w, QPoint(100, 100), QPoint(-500, 100));
  QCOMPARE(w->Crop().Rect(), QRect(0, 50, 150, 90));
  w->Crop().SetSelection(QPoint(100, 50), QPoint(200, 140));
  Drag(*w, QPoint(100, 100), QPoint(250, 100));
  QCOMPARE(w->Crop().Rect(), QRect(200, 50, 50, 90));
  // A drag outside draws a new area.
  w->Crop().SetSelection(QPoint(40, 40), QPoint(140, 100));
  Drag(*w, QPoint(200, 200), QPoint(260, 240));
  QCOMPARE(w->Crop().Rect(), QRect(200, 200, 60, 40));
  // What is copied is what the moved area holds.
  const QImage rendered = RenderAt(*w, w->DisplayResolution());
  Drag(*w, QPoint(230, 220), QPoint(250, 250));
  QVERIFY(w->CropCopy().CopyAsImage());
  QCOMPARE(ClipboardImage(), rendered.copy(220, 230, 60, 40));
}

void CropTest::arrowKeysNudgeTheArea_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QRect>("area");  // after one press on (40, 40) 100 x 60
  QTest::newRow("right") << int(Qt::Key_Right) << 0 << QRect(41, 40, 100, 60);
  QTest::newRow("up") << int(Qt::Key_Up) << 0 << QRect(40, 39, 100, 60);
  QTest::newRow("shift+down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QRect(40, 50, 100, 60);
  QTest::newRow("shift+left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QRect(30, 40, 100, 60);
  QTest::newRow("ctrl+right widens") << int(Qt::Key_Right) << int(Qt::ControlModifier) << QRect(40, 40, 101, 60);
  QTest::newRow("ctrl+up lowers the height") << int(Qt::Key_Up) << int(Qt::ControlModifier) << QRect(40, 40, 100, 59);
  QTest::newRow("ctrl+shift+left narrows by ten")
      << int(Qt::Key_Left) << int(Qt::ControlModifier | Qt::ShiftModifier) << QRect(40, 40, 90, 60);
}

void CropTest::arrowKeysNudgeTheArea() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QRect, area);
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(40, 40), QPoint(140, 100));
  QTest::keyClick(w.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(w->Crop().Rect(), area);
  // At the page's edge the area stops, its size kept.
  for (int i = 0; i < 10; ++i) QTest::keyClick(w.get(), Qt::Key_Left, Qt::ShiftModifier);
  QCOMPARE(w->Crop().Rect(), QRect(0, area.y(), area.width(), area.height()));
}

void CropTest::copyTakesTheChosenResolution() {
  auto w = MakeWindow(letter_);
  const int D = w->DisplayResolution();
  Select(*w, QPoint(50, 100), QPoint(151, 151));
  // The resolution chosen for pictures serves Copy as image as it serves Save As.
  ChooseOutputDpi(*w, 2 * D);
  QVERIFY(w->CropCopy().CopyAsImage());
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Image copied to clipboard."));
  QCOMPARE(ClipboardImage(), RenderAt(*w, 2 * D).copy(100, 200, 202, 102));
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("same.png");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), ClipboardImage());
  // The settings file keeps it for the next start.
  w->close();
  w.reset();
  QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value("OutputDpi").toInt(), 2 * D);
  auto again = MakeWindow(letter_);
  QCOMPARE(again->DisplayResolution(), D);
  Select(*again, QPoint(50, 100), QPoint(151, 151));
  QVERIFY(again->CropCopy().CopyAsImage());
  QCOMPARE(ClipboardImage().size(), QSize(202, 102));
}

void CropTest::areaStaysWithItsPage() {
  auto w = MakeWindow(letter_);
  w->ZoomAndLayout().FitWidth();
  const int D = w->DisplayResolution();
  Select(*w, QPoint(60, 80), QPoint(260, 180));
  // Zoomed out (Fit Page): the same place of the page, in the new pixels.
  w->ZoomAndLayout().FitPage();
  const double s = double(w->DisplayResolution()) / D;
  QVERIFY(s < 0.9);
  const QRect fitted = w->Crop().Rect();
  QVERIFY2(std::abs(fitted.x() - qRound(60 * s)) <= 1 && std::abs(fitted.y() - qRound(80 * s)) <= 1 &&
               std::abs(fitted.width() - qRound(200 * s)) <= 1 && std::abs(fitted.height() - qRound(100 * s)) <= 1,
           qPrintable(QStringLiteral("%1 %2 %3 %4 at %5").arg(fitted.x()).arg(fitted.y()).arg(fitted.width()).arg(fitted.height()).arg(s)));
  // The next page has no area; back on the first the area is there again.
  w->NextPage();
  QCOMPARE(w->Document().CurrentPage(), 2);
  QVERIFY(w->Crop().Rect().isEmpty());
  w->PreviousPage();
  QCOMPARE(w->Crop().Rect(), fitted);
  w->ZoomAndLayout().FitWidth();
  QCOMPARE(w->Crop().Rect(), QRect(60, 80, 200, 100));
}

void CropTest::noDocumentNoCopy() {
  auto w = MakeWindow(QString());
  MarkClipboard();
  w->CropCopy().CopyAsImage();
  w->CropCopy().CopyAsText();
  w->CropCopy().CopyAsImageAndAdjust();
  QVERIFY(ClipboardUnchanged());
}

QTEST_MAIN(CropTest)
#include "test_app_crop.moc"
