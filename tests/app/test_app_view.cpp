// SPDX-License-Identifier: Apache-2.0
// The page view on a scaled screen and from the keyboard, on the offscreen
// platform. ctest runs this program at the screen scales 1, 1.5 and 2
// (QT_SCALE_FACTOR): the page is drawn in the screen's own pixels, and the
// crop area, the copies, Quick Save and the adjust window take those pixels,
// while positions in page units stay the same at every scale.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>

#include "app/AdjustDialog.h"
#include "app/CropGeometry.h"
#include "app/MainWindow.h"
#include "app/ViewGeometry.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// A page whose crop box (half the media box's width, a third of its height,
// off its corner) is what the viewer must fit.
QByteArray CroppedPage() {
  QByteArray page = TestPdf::Make(2);
  page.replace("/MediaBox [0 0 612 792]", "/MediaBox [0 0 612 792] /CropBox [100 200 406 464]");
  return page;
}

}  // namespace

class ViewTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void drawsInTheScreensPixels();
  void cropAndQuickSaveTakeTheShownPixels();
  void adjustWindowCountsTheShownPixels();
  void keysPageAndScroll();
  void userShortcutsWinOverTheViewKeys();
  void pageNumberBox();
  void fitsTheDrawnBoxAndCentres();
  void tipDoesNotShowBesideThePage();
  void pageNeverShowsBesideOrUnderItsScrollBars();
  void cropToolMenuItem();

 private:
  QTemporaryDir dir_;
  QString letter_, cropped_;
  QSize windowSize_;
};

void ViewTest::init() {
  QVERIFY(dir_.isValid());
  QFile::remove(SettingsFile());
  // The window is given the size it has at start on a small screen.
  windowSize_ = QSize(801, 482);
  prepareWindow_ = [this](TMainWindow& w) { w.resize(windowSize_); };
  letter_ = dir_.filePath("letter.pdf");
  cropped_ = dir_.filePath("cropped.pdf");
  QVERIFY(TestPdf::Write(letter_, TestPdf::Make(3)));
  QVERIFY(TestPdf::Write(cropped_, CroppedPage()));
  QGuiApplication::clipboard()->clear();
}

void ViewTest::drawsInTheScreensPixels() {
  auto w = MakeWindow(letter_);
  const qreal ratio = w->devicePixelRatioF();
  QCOMPARE(w->ZoomAndLayout().PixelRatio(), ratio);
  qInfo("screen scale %g", ratio);
  // Fit width in the screen's pixels: the resolution fills the control's device width.
  QCOMPARE(w->CurrentFitMode(), TFitMode::FitWidth);
  QCOMPARE(w->DisplayResolution(), ViewGeometry::FitDpi(ViewGeometry::RoundEven(w->PageViewWidget()->width() * ratio), 8.5, 8.5, 11.0));
  QCOMPARE(w->DisplayedPicture().size(), RenderAt(*w, w->DisplayResolution()).size());
  // The whole page within the control, less than an inch's worth of dots narrower.
  const double deviceWidth = w->PageViewWidget()->width() * ratio;
  QVERIFY(w->DisplayedPicture().width() <= std::lround(deviceWidth) && w->DisplayedPicture().width() > deviceWidth - 9);
  // The view shows the bitmap pixel for pixel: nothing scaled, nothing blurred.
  QImage shown = Rgb(w->PageViewWidget()->grab().toImage());
  shown.setDevicePixelRatio(1);
  QCOMPARE(shown.size(), (QSizeF(w->PageViewWidget()->size()) * ratio).toSize());
  const QRect page(w->PageViewWidget()->PictureOriginPixels(), w->DisplayedPicture().size());
  const QRect visible = page.intersected(shown.rect());
  QCOMPARE(shown.copy(visible), Rgb(w->DisplayedPicture()).copy(visible.translated(-page.topLeft())));
  // Copy as image with the tool off: the whole page as shown, in device pixels,
  // which is the engine's own rendering at the display resolution.
  w->CropCopy().CopyAsImage();
  QCOMPARE(Rgb(QGuiApplication::clipboard()->image()), RenderAt(*w, w->DisplayResolution()));
  // Fit Page: the page's height fills the control's device height.
  w->ZoomAndLayout().FitPage();
  const double deviceHeight = w->PageViewWidget()->height() * ratio;
  QVERIFY(w->DisplayedPicture().height() <= std::lround(deviceHeight) && w->DisplayedPicture().height() > deviceHeight - 12);
  QCOMPARE(w->PageViewWidget()->PictureSize(), QSize(int(std::ceil(w->DisplayedPicture().width() / ratio - 1e-9)),
                                             int(std::ceil(w->DisplayedPicture().height() / ratio - 1e-9))));
}

void ViewTest::cropAndQuickSaveTakeTheShownPixels() {
  auto w = MakeWindow(letter_);
  const qreal ratio = w->ZoomAndLayout().PixelRatio();
  const QImage rendered = RenderAt(*w, w->DisplayResolution());
  w->Widgets().CropButton->trigger();
  // A drag of 100 x 50 layout units from (40, 60): ratio times as many pixels.
  const QPointF origin = w->PageViewWidget()->PictureOrigin();
  QTest::mousePress(w->PageViewWidget(), Qt::LeftButton, {}, (QPointF(40, 60) + origin).toPoint());
  QTest::mouseMove(w->PageViewWidget(), (QPointF(140, 110) + origin).toPoint());
  QTest::mouseRelease(w->PageViewWidget(), Qt::LeftButton, {}, (QPointF(140, 110) + origin).toPoint());
  const QRect area = w->Crop().Rect();
  QVERIFY2(std::abs(area.width() - 100 * ratio) <= 2 && std::abs(area.height() - 50 * ratio) <= 2,
           qPrintable(QStringLiteral("%1x%2").arg(area.width()).arg(area.height())));
  QVERIFY(std::abs(area.x() - 40 * ratio) <= 2 && std::abs(area.y() - 60 * ratio) <= 2);
  // The copy is the whole area, as the engine draws it (the outline is drawn
  // over the page, not into it).
  w->CropCopy().CopyAsImage();
  QCOMPARE(Rgb(QGuiApplication::clipboard()->image()), rendered.copy(area));
  // Positions in page units stay right at every scale: an area round the
  // page's label (an inch from the left, half way down) holds its text, one
  // above it holds none.
  auto selectInches = [&](double left, double top, double right, double bottom) {
    const double d = w->DisplayResolution() / ratio;  // layout units per inch
    w->OnPageMouseDown(Qt::LeftButton, origin + QPointF(left * d, top * d));
    w->OnPageMouseMove(Qt::LeftButton, origin + QPointF(right * d, bottom * d));
    QString text, error;
    return w->CropCopy().ReadPageText(true, text, error) ? text.trimmed() : error;
  };
  QCOMPARE(selectInches(0.5, 4.6, 4.5, 5.8), QStringLiteral("Page 1"));
  QCOMPARE(selectInches(0.5, 1.0, 4.5, 3.0), QString());
  w->OnPageMouseDown(Qt::LeftButton, (QPointF(40, 60) + origin).toPoint());
  w->OnPageMouseMove(Qt::LeftButton, (QPointF(140, 110) + origin).toPoint());
  QCOMPARE(w->Crop().Rect(), area);
  // Quick Save writes the crop area in the same pixels.
  const QString out = dir_.filePath("quick");
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  w->ViewerSettingsToChange().AutoSaveFolder = out;
  w->ViewerSettingsToChange().FileType = 3;  // PNG
  w->SaveSendPrint().SaveAs();
  const QStringList saved = QDir(out).entryList({QStringLiteral("*.png")});
  QCOMPARE(saved.size(), qsizetype(1));
  const QImage file = Rgb(QImage(out + u'/' + saved.first()));
  QCOMPARE(file, rendered.copy(area));
}

void ViewTest::adjustWindowCountsTheShownPixels() {
  auto w = MakeWindow(letter_);
  w->Widgets().CropButton->trigger();
  w->OnPageMouseDown(Qt::LeftButton, w->PageViewWidget()->PictureOrigin() + QPointF(10, 10));
  w->OnPageMouseMove(Qt::LeftButton, w->PageViewWidget()->PictureOrigin() + QPointF(110, 60));
  const QRect area = w->Crop().Rect();
  int sourceWidth = 0, zoomAtDisplay = 0;
  dialogs_->adjust = [&](TAdjustDialog& form) {
    sourceWidth = int(form.SourceWidth);
    zoomAtDisplay = CropGeometry::ZoomPercentOf(w->DisplayResolution(), w->DisplayResolution());
    form.DpiEdit->setText(QString::number(2 * w->DisplayResolution()));
    form.OnDpiEdited();
    form.OnOk();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QCOMPARE(sourceWidth, area.width());
  QCOMPARE(zoomAtDisplay, 100);
  // Twice the display's resolution: twice the pixels of the area as shown.
  const QImage copied = QGuiApplication::clipboard()->image();
  QVERIFY(std::abs(copied.width() - 2 * area.width()) <= 1 && std::abs(copied.height() - 2 * area.height()) <= 1);
}

void ViewTest::keysPageAndScroll() {
  auto w = MakeWindow(letter_);
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w.get(), k, m); };
  const int room = w->ZoomAndLayout().PageRoom().height();
  QVERIFY(w->ZoomAndLayout().ShownPageRect().height() > room);  // fit width: taller than the view
  // Page Down scrolls by a screen, then at the page's end turns to the next page.
  key(Qt::Key_PageDown);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().y(), -(room - ViewGeometry::kScrollLinePixels));
  while (w->ZoomAndLayout().ShownPageRect().bottom() + 1 > room) key(Qt::Key_PageDown);
  key(Qt::Key_PageDown);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().y(), 0);
  // Page Up at the top: the previous page, at its end.
  key(Qt::Key_PageUp);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().bottom() + 1, room);
  // The arrows scroll a line, then turn at the edge.
  key(Qt::Key_Up);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().bottom() + 1, room + ViewGeometry::kScrollLinePixels);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  QCOMPARE(w->Document().CurrentPage(), 2);
  // End, Home, Ctrl+End, Ctrl+Home: the last and first pages.
  key(Qt::Key_End);
  QCOMPARE(w->Document().CurrentPage(), 3);
  key(Qt::Key_Home);
  QCOMPARE(w->Document().CurrentPage(), 1);
  key(Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(w->Document().CurrentPage(), 3);
  key(Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(w->Document().CurrentPage(), 1);
  // Fit Page: the page fits, so Page Down, Down and Right turn it; Left and Up turn back.
  w->ZoomAndLayout().FitPage();
  for (Qt::Key k : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Right}) {
    key(Qt::Key_Home);
    key(k);
    QCOMPARE(w->Document().CurrentPage(), 2);
  }
  for (Qt::Key k : {Qt::Key_PageUp, Qt::Key_Up, Qt::Key_Left}) {
    key(Qt::Key_End);
    key(k);
    QCOMPARE(w->Document().CurrentPage(), 2);
  }
  // Ctrl+plus and Ctrl+minus zoom a step each way; Ctrl+0 fits again.
  const QSize control = w->PageViewWidget()->size();
  key(Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(w->PageViewWidget()->size(), ViewGeometry::ZoomedSize(control, 125));
  key(Qt::Key_Minus, Qt::ControlModifier);
  key(Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(w->PageViewWidget()->size(),
           ViewGeometry::ZoomedSize(ViewGeometry::ZoomedSize(ViewGeometry::ZoomedSize(control, 125), 80), 80));
  key(Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(w->CurrentZoomState(), TZoomState::Fitted);
  QCOMPARE(w->PageViewWidget()->size(), control);
  // The Parts' own keys keep their meaning.
  key(Qt::Key_Home);
  key(Qt::Key_Space);
  QCOMPARE(w->Document().CurrentPage(), 2);
  key(Qt::Key_Backspace);
  QCOMPARE(w->Document().CurrentPage(), 1);
  key(Qt::Key_Insert);
  QCOMPARE(w->CurrentZoomState(), TZoomState::Zoomed);
}

void ViewTest::userShortcutsWinOverTheViewKeys() {
  {
    QSettings store(SettingsFile(), QSettings::IniFormat);
    // Copy as text on End (35), Copy as image on Ctrl+Right (0x4000 + 39).
    store.setValue("Keys", "35|16423|16457|16467|16453|49239|49232|49221|49238|49218|49217|49225|49219");
  }
  auto w = MakeWindow(letter_);
  QTest::keyClick(w.get(), Qt::Key_End);
  QCOMPARE(w->Document().CurrentPage(), 1);  // End copied the text instead of paging
  QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("Page 1")));
  QTest::keyClick(w.get(), Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(w->Document().CurrentPage(), 3);  // the other key of the last page stays
}

void ViewTest::pageNumberBox() {
  auto w = MakeWindow(letter_);
  QLineEdit* box = w->Widgets().PageNumberBox;
  QVERIFY(box);
  QCOMPARE(box->text(), QStringLiteral("1"));
  QVERIFY(!box->hasFocus());  // the page's keys work from the start
  QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
  QVERIFY(box->hasFocus());
  QTest::keyClicks(box, QStringLiteral("3"));
  QTest::keyClick(box, Qt::Key_Return);
  QCOMPARE(w->Document().CurrentPage(), 3);
  QVERIFY(!box->hasFocus());
  w->PreviousPage();
  QCOMPARE(box->text(), QStringLiteral("2"));
  // What was typed is said as typed, even where it looks like a placeholder.
  for (const QString& wrong : {QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("%2")}) {
    box->setFocus();
    box->setText(wrong);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(w->Document().CurrentPage(), 2);
    QCOMPARE(w->Widgets().StatusPanel[0]->text(),
             QStringLiteral("There is no page \"%1\" in this document: type a number from 1 to 3.").arg(wrong));
  }
  // Esc puts the page shown back and leaves the box.
  QVERIFY(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Escape);
  QCOMPARE(box->text(), QStringLiteral("2"));
  QVERIFY(!box->hasFocus());
}

void ViewTest::fitsTheDrawnBoxAndCentres() {
  windowSize_ = QSize(900, 700);
  auto w = MakeWindow(cropped_);
  const qreal ratio = w->ZoomAndLayout().PixelRatio();
  const QSize room = w->ZoomAndLayout().PageRoom();
  // Fit Width: the drawn box (306 x 264 points) spans the control, not 306/612 of it.
  QCOMPARE(w->CurrentFitMode(), TFitMode::FitWidth);
  QVERIFY(w->DisplayedPicture().width() <= std::lround(w->PageViewWidget()->width() * ratio));
  QCOMPARE(w->DisplayResolution(), ViewGeometry::FitDpi(ViewGeometry::RoundEven(w->PageViewWidget()->width() * ratio), 306 / 72.0, 306 / 72.0, 264 / 72.0));
  // Fit Page: its height fills the area, centred across it.
  w->ZoomAndLayout().FitPage();
  QVERIFY(w->DisplayedPicture().height() <= std::lround(w->PageViewWidget()->height() * ratio));
  const QRect page = w->ZoomAndLayout().ShownPageRect();
  QVERIFY2(std::abs(page.center().x() - room.width() / 2) <= 2, qPrintable(QStringLiteral("page at %1").arg(page.x())));
  QVERIFY(std::abs(page.center().y() - room.height() / 2) <= 2);
  // Actual Size and zoomed out: centred too.
  w->ZoomAndLayout().ZoomStep(-1);
  const QRect smaller = w->ZoomAndLayout().ShownPageRect();
  QVERIFY(smaller.width() < page.width());
  QVERIFY(std::abs(smaller.center().x() - room.width() / 2) <= 2 && std::abs(smaller.center().y() - room.height() / 2) <= 2);
}

void ViewTest::tipDoesNotShowBesideThePage() {
  windowSize_ = QSize(900, 700);
  auto w = MakeWindow(cropped_);
  w->ZoomAndLayout().FitPage();                            // room on both sides of the page
  QTRY_VERIFY_WITH_TIMEOUT(w->CurrentPageDrawn(), 60000);  // drawn at the new size off the window's thread
  // What the window shows over the page area, its background included.
  auto area = [&] { return w->Widgets().Background->grab(w->PageAreaWidget()->geometry()).toImage(); };
  const QImage plain = area();
  w->SettingsAndShortcuts().ShowTipsOfTheDay(1);
  QVERIFY(!w->Widgets().Background->Tip.isNull());
  QCoreApplication::processEvents();
  // The page area keeps the plain gradient beside and below the page.
  QCOMPARE(area(), plain);
  // Without a document the tip is on the background, as before.
  w->CloseDocument();
  QVERIFY(!w->PageAreaWidget()->isVisible());
}

void ViewTest::pageNeverShowsBesideOrUnderItsScrollBars() {
  auto w = MakeWindow(letter_);
  // Zoomed past the room on both sides: the page reaches under the page
  // scroll bar on the right and the bar across at the foot.
  for (int step = 0; step < 4; ++step)
    w->ZoomAndLayout().ZoomStepAbout(1, QRect(QPoint(), w->ZoomAndLayout().PageRoom()).center());
  const QSize room = w->ZoomAndLayout().PageRoom();
  const QRect page = w->ZoomAndLayout().ShownPageRect();
  QVERIFY(page.right() >= w->PageAreaWidget()->width() && page.bottom() >= w->PageAreaWidget()->height());
  QVERIFY(w->PagesScrollBar() && w->PagesScrollBar()->isVisible());
  QVERIFY(w->AcrossScrollBar()->isVisible());
  QCOMPARE(room, QSize(w->PagesScrollBar()->x(), w->AcrossScrollBar()->y()));
  // Right of the room and below it the area looks the same with the page as
  // without it: the bars and the gaps beside them show none of the page.
  const QImage withPage = Rgb(w->PageAreaWidget()->grab().toImage());
  w->PageViewWidget()->hide();
  const QImage without = Rgb(w->PageAreaWidget()->grab().toImage());
  w->PageViewWidget()->show();
  const qreal ratio = w->ZoomAndLayout().PixelRatio();
  // From the first whole pixel past the room at this scale.
  const int right = int(std::ceil((room.width() + 1) * ratio)), foot = int(std::ceil((room.height() + 1) * ratio));
  const QRect beside(right, 0, withPage.width() - right, withPage.height());
  const QRect under(0, foot, withPage.width(), withPage.height() - foot);
  QCOMPARE(withPage.copy(beside), without.copy(beside));
  QCOMPARE(withPage.copy(under), without.copy(under));
}

void ViewTest::cropToolMenuItem() {
  auto w = MakeWindow(letter_);
  QVERIFY(w->CropToolMenuItem());
  QVERIFY(w->CropToolMenuItem()->isCheckable());
  QCOMPARE(w->CropToolMenuItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
  QCOMPARE(w->Widgets().CropButton->toolTip(), QStringLiteral("Velomira"));
  QTest::keyClick(w.get(), Qt::Key_K, Qt::ControlModifier);
  QCOMPARE(w->Crop().State(), 1);
  QVERIFY(w->Widgets().CropButton->isChecked());
  QVERIFY(w->CropToolMenuItem()->isChecked());
  w->Widgets().CropButton->trigger();  // the button and the item stay in step
  QCOMPARE(w->Crop().State(), 0);
  QVERIFY(!w->CropToolMenuItem()->isChecked());
}

QTEST_MAIN(ViewTest)
#include "test_app_view.moc"
