// SPDX-License-Identifier: Apache-2.0
// "Trim to ink" in the window: the crop area shrinks to the box of what the
// page draws in it, plus the TrimPadding setting's points, from the Copy
// menu and the page's context menu; an area with nothing drawn in it stays;
// the padding comes from the settings file and the general settings, the
// key from the hotkey settings.
#include <QAction>
#include <QDoubleSpinBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "app/MainWindow.h"
#include "app/SaveSettingsDialog.h"
#include "app/ShortcutSettingsDialog.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

class TrimTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void trimsTheAreaToTheInkPlusThePadding();
  void areaWithoutInkStaysAsItWas();
  void paddingAndKeyFromTheSettings();

 private:
  // The area in points of the page (from its top-left corner) as the
  // window's bitmap pixels, selected with the crop tool on.
  void SelectPoints(TMainWindow& w, QRectF points);
  // The selection (or a rectangle of the bitmap) in points of the page.
  QRectF SelectedPoints(const TMainWindow& w) const { return SelectedPointsOf(w, w.Crop().Rect()); }
  QRectF SelectedPointsOf(const TMainWindow& w, const QRect& r) const;

  QTemporaryDir dir_;
  QString boxPage_;
};

void TrimTest::init() {
  QVERIFY(dir_.isValid());
  // A 400 x 300 page: a grey box from (100, 150) to (200, 200) in points
  // from the top-left corner, on a page filled white (which is no ink).
  const QByteArray content = "1 g 0 0 400 300 re f 0.3 g 100 100 100 50 re f";
  boxPage_ = dir_.filePath("box.pdf");
  QVERIFY(TestPdf::Write(
      boxPage_, TestPdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R >>",
                                   "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                                       "\nendstream"})));
  QFile::remove(SettingsFile());
}

void TrimTest::SelectPoints(TMainWindow& w, QRectF points) {
  if (w.Crop().State() != 1) w.CropToolMenuItem()->trigger();
  QCOMPARE(w.Crop().State(), 1);
  const double k = w.DisplayResolution() / 72.0;
  w.Crop().SetSelection(QPoint(qRound(points.left() * k), qRound(points.top() * k)),
                 QPoint(qRound(points.right() * k), qRound(points.bottom() * k)));
}

QRectF TrimTest::SelectedPointsOf(const TMainWindow& w, const QRect& r) const {
  const double k = 72.0 / w.DisplayResolution();
  return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// Each edge within a pixel of the view (the area is whole pixels of it) and
// the trim's quarter point.
#define COMPARE_EDGES(w, got, expected)                                    \
  do {                                                                     \
    const double pixel = 72.0 / (w).DisplayResolution() + 0.3;             \
    QVERIFY2(std::abs((got).left() - (expected).left()) <= pixel, "left"); \
    QVERIFY2(std::abs((got).top() - (expected).top()) <= pixel, "top");    \
    QVERIFY2(std::abs((got).right() - (expected).right()) <= pixel, "right"); \
    QVERIFY2(std::abs((got).bottom() - (expected).bottom()) <= pixel, "bottom"); \
  } while (false)

void TrimTest::trimsTheAreaToTheInkPlusThePadding() {
  auto w = MakeWindow(boxPage_);
  QVERIFY(w->DisplayResolution() > 0);
  QCOMPARE(w->Widgets().TrimToInkItem->text(), QStringLiteral("Trim to ink"));
  QCOMPARE(w->Widgets().PageMenuTrimToInk->text(), QStringLiteral("Trim to ink"));
  // The default padding of 2 points: from the Copy menu.
  SelectPoints(*w, QRectF(20, 20, 300, 260));
  w->Widgets().TrimToInkItem->trigger();
  COMPARE_EDGES(*w, SelectedPoints(*w), QRectF(QPointF(98, 148), QPointF(202, 202)));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Crop area trimmed to its ink."));
  QVERIFY(w->Widgets().SelectionTimer->isActive());
  // The trimmed area is the crop area itself, as the engine gave it back,
  // not the whole pixels that show it; the page drawn again shows it still.
  const TKestrelCropArea area = w->Crop().ViewCropArea(true);
  QVERIFY(std::abs(area.Left - 98) <= 0.3 && std::abs(area.Top - 148) <= 0.3);
  QVERIFY(std::abs(area.Left + area.Width - 202) <= 0.3 && std::abs(area.Top + area.Height - 202) <= 0.3);
  w->ZoomAndLayout().FitPage();
  COMPARE_EDGES(*w, SelectedPoints(*w), QRectF(QPointF(98, 148), QPointF(202, 202)));
  // An area cutting the box keeps its cut edges: the padding never reaches
  // past the area, nor do whole pixels (from the context menu).
  for (const QRectF& cutting : {QRectF(150, 20, 200, 160), QRectF(20, 170.3, 150.7, 100)}) {
    SelectPoints(*w, cutting);
    const QRect before = w->Crop().Rect();
    w->Widgets().PageMenuTrimToInk->trigger();
    QVERIFY2(before.contains(w->Crop().Rect()), "grown");
    const QRectF inked = QRectF(QPointF(98, 148), QPointF(202, 202)).intersected(SelectedPointsOf(*w, before));
    COMPARE_EDGES(*w, SelectedPoints(*w), inked);
  }
  w->ViewerSettingsToChange().TrimPadding = 0;
  SelectPoints(*w, QRectF(150, 20, 200, 160));
  w->Widgets().PageMenuTrimToInk->trigger();
  COMPARE_EDGES(*w, SelectedPoints(*w), QRectF(QPointF(150, 150), QPointF(200, 180)));
  // With the tool off there is no area to trim.
  w->CropToolMenuItem()->trigger();
  const QPoint anchor = w->Crop().Anchor();
  w->Widgets().TrimToInkItem->trigger();
  QCOMPARE(w->Crop().Anchor(), anchor);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Select an area to crop."));
}

void TrimTest::areaWithoutInkStaysAsItWas() {
  auto w = MakeWindow(boxPage_);
  SelectPoints(*w, QRectF(250, 20, 100, 100));
  const QRect before = w->Crop().Rect();
  w->Widgets().TrimToInkItem->trigger();
  QCOMPARE(w->Crop().Rect(), before);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Nothing is drawn in the crop area; it stays as it was."));
}

void TrimTest::paddingAndKeyFromTheSettings() {
  {
    QSettings store(SettingsFile(), QSettings::IniFormat);
    store.setValue("TrimPadding", 6.5);
    store.setValue("TrimToInkKey", 24660);  // Ctrl+Shift+T
  }
  auto w = MakeWindow(boxPage_);
  QCOMPARE(w->ViewerSettings().TrimPadding, 6.5);
  QCOMPARE(w->Widgets().TrimToInkItem->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  SelectPoints(*w, QRectF(20, 20, 300, 260));
  w->Widgets().TrimToInkItem->trigger();
  COMPARE_EDGES(*w, SelectedPoints(*w), QRectF(QPointF(93.5, 143.5), QPointF(206.5, 206.5)));

  // The general settings show and change the padding.
  TSaveSettingsDialog general(*w);
  QCOMPARE(general.TrimPaddingBox->value(), 6.5);
  general.TrimPaddingBox->setValue(1);
  general.OnOk();
  QCOMPARE(w->ViewerSettings().TrimPadding, 1.0);
  // The hotkey settings assign the key, and refuse one another command has.
  TShortcutSettingsDialog hotkeys(*w);
  QCOMPARE(hotkeys.TrimToInkKey->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  hotkeys.TrimToInkKey->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_K));
  hotkeys.OnOk();
  QCOMPARE(dialogs_->messages.last(), QStringLiteral("Hotkey Ctrl+K is in use by two differnt operations."));
  hotkeys.TrimToInkKey->setKeySequence(QKeySequence(Qt::ALT | Qt::Key_T));
  hotkeys.OnOk();
  QCOMPARE(w->ViewerSettings().TrimToInkKey, 32852);  // Alt+T
  QCOMPARE(w->Widgets().TrimToInkItem->shortcut(), QKeySequence(Qt::ALT | Qt::Key_T));
  w->close();
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("TrimPadding").toDouble(), 1.0);
  QCOMPARE(stored.value("TrimToInkKey").toInt(), 32852);
}

QTEST_MAIN(TrimTest)
#include "test_app_trim.moc"
