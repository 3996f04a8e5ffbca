// SPDX-License-Identifier: Apache-2.0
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
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/PageDrawQueue.h"
#include "app/PageLayoutView.h"
#include "platform/Bitmap.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// Dialogs whose save dialog answers with a chosen file.
// page of file drawn by the engine at dpi.
QImage EngineRender(const QString& file, int page, int dpi) {
  TKestrel engine;
  std::unique_ptr<TBitmap> bitmap;
  if (engine.OpenDocumentFile(file.toStdU16String(), u"") != 1 || engine.RenderPageToBitmap(page, dpi, bitmap) != 1)
    return {};
  return Rgb(ImageFromBitmap(std::move(bitmap)));
}

}  // namespace

class LayoutsTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void newSettingsStartContinuous();
  void wheelFromPageOneToThreeShowsTwoPagesMeeting();
  void pageKeysStopAtPageTops();
  void twoPagesShowTwoAndThreeBesideTheCover();
  void windowAnswersWhileASlowPageIsDrawn_data();
  void windowAnswersWhileASlowPageIsDrawn();
  void cropCopyAndSavesTakeTheSecondPage();
  void cropAreaOnPageTwoMovesResizesAndStaysWithIt();
  void zoomKeepsThePointUnderThePointer_data();
  void zoomKeepsThePointUnderThePointer();
  void zoomedPageScrollsAcrossAndTurnsBackCentred_data();
  void zoomedPageScrollsAcrossAndTurnsBackCentred();
  void linkClickedFirstThingIsFollowed();
  void fitShowsEveryPageWholeBesideAWiderCover_data();
  void fitShowsEveryPageWholeBesideAWiderCover();

 private:
  // A window of 800 x 600 on args, in layout (-1: as the settings file has it).
  std::unique_ptr<TMainWindow> OpenWindow(const QStringList& args, int layout = -1);
  static void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  QTemporaryDir dir_;
  QString five_;
};

std::unique_ptr<TMainWindow> LayoutsTest::OpenWindow(const QStringList& args, int layout) {
  if (layout >= 0) QSettings(SettingsFile(), QSettings::IniFormat).setValue(QStringLiteral("PageLayout"), layout);
  prepareWindow_ = [](TMainWindow& w) { w.resize(800, 600); };
  return MakeWindow(args);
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
  QFile::remove(SettingsFile());
  onePageView_ = false;
}

void LayoutsTest::newSettingsStartContinuous() {
  auto w = OpenWindow({five_});
  QCOMPARE(w->ViewerSettings().PageLayout, 1);
  QVERIFY(w->ZoomAndLayout().LayoutShown());
  QVERIFY(w->LayoutViewWidget()->isVisible());
  QVERIFY(w->Widgets().PageLayoutItems[1]->isChecked());
  // Real scroll bars beside the pages, not over them.
  QVERIFY(w->LayoutViewWidget()->verticalScrollBar()->isVisible());
  QVERIFY(w->LayoutViewWidget()->viewport()->geometry().right() <
          w->LayoutViewWidget()->verticalScrollBar()->mapTo(w->LayoutViewWidget(), QPoint()).x());
  w->close();
  QSettings kept(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(kept.value("PageLayout").toInt(), 1);
}

void LayoutsTest::wheelFromPageOneToThreeShowsTwoPagesMeeting() {
  auto w = OpenWindow({five_});
  TPageLayoutView* view = w->LayoutViewWidget();
  QCOMPARE(w->Document().CurrentPage(), 1);
  bool meeting = false;
  for (int notch = 0; notch < 400 && w->Document().CurrentPage() < 3; ++notch) {
    Wheel(view->viewport(), -120);
    const QRect shown = view->viewport()->rect();
    for (int page = 1; page < 5; ++page) {
      if (shown.contains(view->PageInView(page).bottomLeft()) && shown.contains(view->PageInView(page + 1).topLeft()))
        meeting = true;
    }
    // The status bar's page is the page most in view.
    QCOMPARE(w->Document().CurrentPage(), view->PageMostInView());
    QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page %1 of 5").arg(w->Document().CurrentPage()));
  }
  QCOMPARE(w->Document().CurrentPage(), 3);
  QVERIFY(meeting);
  // The page view rides on the current page's place.
  QCOMPARE(w->PageViewWidget()->geometry(), view->PageInView(3));
}

void LayoutsTest::pageKeysStopAtPageTops() {
  auto w = OpenWindow({five_});
  w->ZoomAndLayout().FitWidth();
  TPageLayoutView* view = w->LayoutViewWidget();
  // Screens down: each step either moves a screen or stops at a page's top.
  const int room = view->viewport()->height();
  int lastTop = -1;
  for (int step = 0; step < 40 && w->Document().CurrentPage() < 3; ++step) {
    const int before = view->verticalScrollBar()->value();
    w->PageDownKey();
    const int moved = view->verticalScrollBar()->value() - before;
    QVERIFY(moved > 0);
    QVERIFY(moved <= room);
    const int top = view->PageInView(w->Document().CurrentPage()).top();
    if (moved < room - ViewGeometry::kScrollLinePixels) {
      // Stopped short: a page's top is at the top of the view.
      QVERIFY2(std::abs(top - 0) <= TPageLayoutView::kGap, qPrintable(QString::number(top)));
      lastTop = w->Document().CurrentPage();
    }
  }
  QVERIFY(lastTop >= 2);
  // End and Home go to the last and first page.
  w->LastPage();
  QCOMPARE(w->Document().CurrentPage(), 5);
  QVERIFY(view->viewport()->rect().intersects(view->PageInView(5)));
  w->FirstPage();
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(view->PageInView(1).top(), 0);
}

void LayoutsTest::twoPagesShowTwoAndThreeBesideTheCover() {
  for (int layout : {2, 3}) {
    // Each layout from a new settings file: the page the last window was
    // left at is not where this one opens.
    QFile::remove(SettingsFile());
    auto w = OpenWindow({five_}, layout);
    w->ZoomAndLayout().FitPage();
    TPageLayoutView* view = w->LayoutViewWidget();
    QVERIFY(w->ZoomAndLayout().LayoutShown());
    // The cover alone, centred.
    const QRect one = view->PageInView(1);
    QVERIFY(!one.isEmpty());
    QVERIFY(std::abs(one.center().x() - view->viewport()->width() / 2) <= 2);
    QCOMPARE(w->Document().CurrentPage(), 1);
    w->NextPage();
    QCOMPARE(w->Document().CurrentPage(), 2);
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

void LayoutsTest::windowAnswersWhileASlowPageIsDrawn_data() {
  QTest::addColumn<int>("layout");
  QTest::newRow("continuous") << 1;
  QTest::newRow("single page") << 0;
}

void LayoutsTest::windowAnswersWhileASlowPageIsDrawn() {
  QFETCH(int, layout);
  const QString slow = dir_.filePath("slow.pdf");
  if (layout == 0) {
    // The last page is slow; from page 1 only page 2 is drawn ahead.
    QVERIFY(TestPdf::Write(slow, TestPdf::MakeSlow(3, 3, 250000)));
    auto w = OpenWindow({slow}, layout);
    w->LastPage();
    // Not drawn on the window's thread: a stand-in holds its place, and the
    // window goes on taking events while the page is drawn.
    QCOMPARE(w->Document().CurrentPage(), 3);
    QVERIFY(!w->CurrentPageDrawn());
    QVERIFY(!w->PageViewWidget()->PictureSize().isEmpty());
    bool ticked = false;
    QTimer::singleShot(0, w.get(), [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    // Shown when it arrives, the pixels the engine draws.
    QTRY_VERIFY_WITH_TIMEOUT(w->CurrentPageDrawn(), 120000);
    QCOMPARE(Rgb(w->DisplayedPicture()), EngineRender(slow, 3, w->DisplayResolution()));
    // The page before it was drawn ahead: shown at once.
    const QSize two = w->DisplayedPicture().size();
    QTRY_VERIFY_WITH_TIMEOUT(!w->PageDrawQueue()->Cached(2, two, 0).isNull(), 120000);
    w->PreviousPage();
    QVERIFY(w->CurrentPageDrawn());
    QCOMPARE(Rgb(w->DisplayedPicture()), EngineRender(slow, 2, w->DisplayResolution()));
    return;
  }
  QVERIFY(TestPdf::Write(slow, TestPdf::MakeSlow(3, 2, 250000)));
  auto w = OpenWindow({slow}, layout);
  QSignalSpy drawn(w->PageDrawQueue(), &TPageDrawQueue::Drawn);
  // Page 2 is asked for and being drawn while the window goes on.
  w->NextPage();
  QCOMPARE(w->Document().CurrentPage(), 2);
  bool exact = true;
  QVERIFY(w->PageDrawQueue()->Cached(2, w->LayoutViewWidget()->PagePixels(2), 0, &exact).isNull() || !exact);
  // A click and keys are handled before the page arrives.
  QTest::keyClick(w.get(), Qt::Key_End);
  QCOMPARE(w->Document().CurrentPage(), 3);
  QTest::mouseClick(w->MainToolBarWidget()->widgetForAction(w->Widgets().CropButton), Qt::LeftButton);
  QCOMPARE(w->Crop().State(), 1);
  QTest::keyClick(w.get(), Qt::Key_Home);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QVERIFY(w->PageViewWidget()->isVisible());
  // And the page arrives in the end.
  w->NextPage();
  QTRY_VERIFY_WITH_TIMEOUT(!w->PageDrawQueue()->Cached(2, w->LayoutViewWidget()->PagePixels(2), 0).isNull(), 120000);
}

void LayoutsTest::cropCopyAndSavesTakeTheSecondPage() {
  auto w = OpenWindow({five_});
  dialogs_->confirmAnswer = true;
  w->ZoomAndLayout().FitWidth();
  TPageLayoutView* view = w->LayoutViewWidget();
  // Page 1 current, the top of page 2 in view below it.
  while (view->PageInView(2).top() > view->viewport()->height() * 2 / 3) Wheel(view->viewport(), -120);
  QCOMPARE(w->Document().CurrentPage(), 1);
  w->Widgets().CropButton->trigger();
  QCOMPARE(w->Crop().State(), 1);
  // A drag that starts on page 2 and ends beyond its right edge selects on page 2, cut at its edge.
  const QRect two = view->PageInView(2);
  const QPoint from = two.topLeft() + QPoint(30, 20), to(two.right() + 40, two.top() + 70);
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(view->viewport(), to);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 2 of 5"));
  const QRect crop = w->Crop().Rect();
  const qreal ratio = w->ZoomAndLayout().PixelRatio();
  QVERIFY(!crop.isEmpty());
  QVERIFY(crop.right() >= w->DisplayedPicture().width() - 2 && crop.right() < w->DisplayedPicture().width());
  QVERIFY(std::abs(crop.left() - qRound(30 * ratio)) <= 1);
  // The cut of page 2 as the engine draws it.
  // The copy and the files take the whole crop area.
  const QImage page = EngineRender(five_, 2, w->DisplayResolution());
  const QImage saved = page.copy(crop);
  QVERIFY(!saved.isNull());
  QVERIFY(w->CropCopy().CopyAsImage());
  QCOMPARE(Rgb(QGuiApplication::clipboard()->image()), saved);
  // Save As and Quick Save write the crop area of page 2.
  dialogs_->saveFilter = 4;  // PNG
  dialogs_->saveName = dir_.filePath("cut.png");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), saved);
  const QString quick = dir_.filePath("quick");
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  w->ViewerSettingsToChange().AutoSaveFolder = quick;
  w->ViewerSettingsToChange().FileType = 3;  // PNG
  w->SaveSendPrint().SaveAs();
  const QStringList written = QDir(quick).entryList(QDir::Files);
  QVERIFY2(written.size() == 1, qPrintable(written.join(u',') + u' ' + w->Widgets().StatusPanel[0]->text()));
  QCOMPARE(Rgb(QImage(quick + u'/' + written.first())), saved);
  // With the tool off, Copy takes the whole page most in view.
  w->Widgets().CropButton->trigger();
  QCOMPARE(w->Crop().State(), 0);
  QVERIFY(w->CropCopy().CopyAsImage());
  QCOMPARE(Rgb(QGuiApplication::clipboard()->image()), EngineRender(five_, 2, w->DisplayResolution()));
}

void LayoutsTest::cropAreaOnPageTwoMovesResizesAndStaysWithIt() {
  auto w = OpenWindow({five_});
  w->ZoomAndLayout().FitWidth();
  TPageLayoutView* view = w->LayoutViewWidget();
  while (view->PageInView(2).top() > view->viewport()->height() / 3) Wheel(view->viewport(), -120);
  w->Widgets().CropButton->trigger();
  // Drags of the left button over the strip's viewport, in its units.
  const auto drag = [view](QPoint from, QPoint to) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
  };
  const int r = qRound(w->ZoomAndLayout().PixelRatio());
  const QPoint two = view->PageInView(2).topLeft();
  drag(two + QPoint(40, 40), two + QPoint(140, 100));
  QCOMPARE(w->Document().CurrentPage(), 2);
  const QRect drawn = w->Crop().Rect();
  QCOMPARE(drawn.size(), QSize(100 * r, 60 * r));
  // Inside: moved; on the bottom-right handle: resized.
  drag(two + QPoint(90, 70), two + QPoint(110, 80));
  QCOMPARE(w->Crop().Rect(), drawn.translated(20 * r, 10 * r));
  const QPoint corner = two + QPoint(160, 110);
  drag(corner, corner + QPoint(30, 20));
  QCOMPARE(w->Crop().Rect(), QRect(drawn.topLeft() + QPoint(20 * r, 10 * r), QSize(130 * r, 80 * r)));
  // Shift+Down: ten of the screen's pixels down.
  QTest::keyClick(w.get(), Qt::Key_Down, Qt::ShiftModifier);
  const QRect kept = w->Crop().Rect();
  QCOMPARE(kept, QRect(drawn.topLeft() + QPoint(20 * r, 10 * r + 10), QSize(130 * r, 80 * r)));
  // Zoomed, the area stays on page 2 where it was on the page.
  const double before = w->DisplayResolution();
  Wheel(view->viewport(), 120, Qt::ControlModifier);
  QCOMPARE(w->Document().CurrentPage(), 2);
  const double s = w->DisplayResolution() / before;
  QVERIFY(s > 1.05);
  const QRect zoomed = w->Crop().Rect();
  QVERIFY2(std::abs(zoomed.x() - kept.x() * s) <= 1 && std::abs(zoomed.y() - kept.y() * s) <= 1 &&
               std::abs(zoomed.width() - kept.width() * s) <= 1 && std::abs(zoomed.height() - kept.height() * s) <= 1,
           qPrintable(QStringLiteral("%1,%2 %3x%4 at %5").arg(zoomed.x()).arg(zoomed.y()).arg(zoomed.width()).arg(zoomed.height()).arg(s)));
  // What is copied is page 2's part under the area.
  QVERIFY(w->CropCopy().CopyAsImage());
  QCOMPARE(Rgb(QGuiApplication::clipboard()->image()),
           EngineRender(five_, 2, w->DisplayResolution()).copy(zoomed));
}

void LayoutsTest::zoomKeepsThePointUnderThePointer_data() {
  QTest::addColumn<int>("layout");
  QTest::addColumn<bool>("keys");
  // How the view stands first: zoomed wider than the view, fitted to its
  // width, or fitted with the pointer over the page below the current one.
  QTest::addColumn<QString>("start");
  QTest::newRow("continuous, Ctrl+wheel") << 1 << false << "zoomed";
  QTest::newRow("continuous, Ctrl+plus") << 1 << true << "zoomed";
  QTest::newRow("single page, Ctrl+wheel") << 0 << false << "zoomed";
  QTest::newRow("single page, Ctrl+plus") << 0 << true << "zoomed";
  QTest::newRow("continuous, Ctrl+wheel from fit width") << 1 << false << "fit width";
  QTest::newRow("single page, Ctrl+wheel from fit width") << 0 << false << "fit width";
  QTest::newRow("continuous, Ctrl+wheel over the next page") << 1 << false << "next page";
  QTest::newRow("two pages continuous, Ctrl+wheel over the next page") << 3 << false << "next page";
}

void LayoutsTest::zoomKeepsThePointUnderThePointer() {
  QFETCH(int, layout);
  QFETCH(bool, keys);
  QFETCH(QString, start);
  auto w = OpenWindow({five_}, layout);
  TPageLayoutView* view = w->ZoomAndLayout().LayoutShown() ? w->LayoutViewWidget() : nullptr;
  if (start == "zoomed") {
    w->ZoomAndLayout().FitPage();
    // Wider than the view first: a page that fits is centred, wherever the pointer is.
    for (int step = 0; step < 4; ++step)
      w->ZoomAndLayout().ZoomStepAbout(1, QRect(QPoint(), w->ZoomAndLayout().PageRoom()).center());
    QVERIFY(w->ZoomAndLayout().ShownPageRect().width() > w->ZoomAndLayout().PageRoom().width());
  } else {
    w->ZoomAndLayout().FitWidth();
  }
  // The room less the bars the page now has.
  const QSize room = w->ZoomAndLayout().PageRoom();
  QPoint about = keys ? QRect(QPoint(), room).center() : QPoint(room.width() * 3 / 4, room.height() * 3 / 4);
  if (start == "next page") {
    // The top of the page below in the lower third of the view, its page
    // above still the current one; the pointer over the page below.
    QVERIFY(view);
    const QList<int> below = view->Spread(view->Spread(1).last() + 1);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + view->PageInView(below.first()).top() -
                                        room.height() * 2 / 3);
    QCOMPARE(w->Document().CurrentPage(), 1);
    about = QPoint(view->PageInView(below.last()).center().x(), room.height() * 7 / 8);
  }
  QWidget* target = layout == 0 ? static_cast<QWidget*>(w->PageAreaWidget()) : w->LayoutViewWidget()->viewport();
  // The page under the pointer and the point of it there, as a share of its
  // size: that point stays under the pointer.
  const int page = view ? view->PageAt(about) : w->Document().CurrentPage();
  QVERIFY(page > 0);
  const auto pageRect = [&] { return view ? view->PageInView(page) : w->ZoomAndLayout().ShownPageRect(); };
  const QRect before = pageRect();
  const QPointF share(double(about.x() - before.x()) / before.width(), double(about.y() - before.y()) / before.height());
  for (int step = 0; step < 3; ++step) {
    if (keys) {
      QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
    } else {
      QWheelEvent event(QPointF(about), target->mapToGlobal(QPointF(about)), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &event);
    }
    const QRect after = pageRect();
    const QPointF drift((double(about.x() - after.x()) / after.width() - share.x()) * after.width(),
                        (double(about.y() - after.y()) / after.height() - share.y()) * after.height());
    QVERIFY2(std::abs(drift.x()) <= 2 && std::abs(drift.y()) <= 2,
             qPrintable(QStringLiteral("step %1: %2, %3 pixels off").arg(step + 1).arg(drift.x()).arg(drift.y())));
  }
  QVERIFY(pageRect().width() > before.width() * 9 / 5);
}

void LayoutsTest::zoomedPageScrollsAcrossAndTurnsBackCentred_data() {
  QTest::addColumn<int>("layout");
  QTest::newRow("continuous") << 1;
  QTest::newRow("single page") << 0;
}

void LayoutsTest::zoomedPageScrollsAcrossAndTurnsBackCentred() {
  QFETCH(int, layout);
  auto w = OpenWindow({five_}, layout);
  w->ZoomAndLayout().FitPage();
  QCOMPARE(w->ZoomAndLayout().LayoutShown(), layout != 0);
  const auto middle = [&w] { return w->ZoomAndLayout().PageRoom().width() / 2; };
  QVERIFY(std::abs(w->ZoomAndLayout().ShownPageRect().center().x() - middle()) <= 1);
  // Turned a quarter and back: centred as before.
  w->ZoomAndLayout().RotateDisplayedPage(90);
  QVERIFY(std::abs(w->ZoomAndLayout().ShownPageRect().center().x() - middle()) <= 1);
  w->ZoomAndLayout().RotateDisplayedPage(270);
  QCOMPARE(w->ShownQuarterTurns(), 0);
  QVERIFY2(
      std::abs(w->ZoomAndLayout().ShownPageRect().center().x() - middle()) <= 1,
      qPrintable(QStringLiteral("%1 against %2").arg(w->ZoomAndLayout().ShownPageRect().center().x()).arg(middle())));
  // Zoomed wider than the view: a horizontal scroll bar, which moves the page.
  for (int step = 0; step < 4; ++step)
    w->ZoomAndLayout().ZoomStepAbout(1, QRect(QPoint(), w->ZoomAndLayout().PageRoom()).center());
  QVERIFY(w->ZoomAndLayout().ShownPageRect().width() > w->ZoomAndLayout().PageRoom().width());
  QScrollBar* across = layout == 0 ? w->AcrossScrollBar() : w->LayoutViewWidget()->horizontalScrollBar();
  QVERIFY(across);
  QTRY_VERIFY(across->isVisible());
  QVERIFY(across->maximum() > 0);
  // The bar lies under the room the page is seen in, not over it.
  const QRect bar(across->mapTo(w.get(), QPoint()), across->size());
  const QWidget* pageParent = w->PageViewWidget()->parentWidget();
  QVERIFY(!bar.intersects(QRect(pageParent->mapTo(w.get(), QPoint()), w->ZoomAndLayout().PageRoom())));
  int left = w->ZoomAndLayout().ShownPageRect().x();
  across->setValue(across->value() + 50);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().x(), left - 50);
  // The arrows and a drag move the page and the bar with it.
  const int line = ViewGeometry::kScrollLinePixels;
  int value = across->value();
  QTest::keyClick(w.get(), Qt::Key_Right);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().x(), left - 50 - line);
  QCOMPARE(across->value(), value + line);
  QWidget* target = layout == 0 ? static_cast<QWidget*>(w->PageViewWidget()) : w->LayoutViewWidget()->viewport();
  const QPoint from = QRect(QPoint(), w->ZoomAndLayout().PageRoom()).center() - target->mapTo(pageParent, QPoint());
  // Dragged left a little at a time up to where it stops: the bar follows
  // every step, and the drag brings the page's right edge into view rather
  // than stopping with it under the bar beside it.
  for (int step = 0; step < 1000; ++step) {
    left = w->ZoomAndLayout().ShownPageRect().x();
    value = across->value();
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    QTest::mouseMove(target, from - QPoint(7, 0));
    QTest::mouseRelease(target, Qt::LeftButton, {}, from - QPoint(7, 0));
    const int moved = left - w->ZoomAndLayout().ShownPageRect().x();
    if (moved == 0) break;
    QCOMPARE(across->value(), value + moved);
  }
  QVERIFY2(across->value() >= across->maximum() - 7,
           qPrintable(QStringLiteral("%1 of %2").arg(across->value()).arg(across->maximum())));
}

void LayoutsTest::linkClickedFirstThingIsFollowed() {
  // Five pages; on page 1 a link to page 4 over 72..272 x 82..142 points
  // from the page's top left.
  QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 10 0 R 12 0 R] /Count 5 >>",
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int page = 1; page <= 5; ++page) {
    const QByteArray content = "BT /F1 48 Tf 72 600 Td (Page " + QByteArray::number(page) + ") Tj ET";
    objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                   QByteArray::number(3 + 2 * page) + " 0 R" + (page == 1 ? " /Annots [14 0 R]" : "") + " >>"
            << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
  }
  objects << "<< /Type /Annot /Subtype /Link /Rect [72 650 272 710] /Dest [10 0 R /XYZ null null null] >>";
  const QString file = dir_.filePath("link.pdf");
  QVERIFY(TestPdf::Write(file, TestPdf::Assemble(objects)));
  auto w = OpenWindow({file});
  TPageLayoutView* view = w->LayoutViewWidget();
  QVERIFY(w->ZoomAndLayout().LayoutShown());
  // A press and release on the link with nothing before them over the page:
  // its links are read then, and the click is followed.
  const QRect page = view->PageInView(1);
  const double unitsPerPoint = page.width() / 612.0;
  const QPoint link = page.topLeft() + QPoint(qRound(172 * unitsPerPoint), qRound(112 * unitsPerPoint));
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, link);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, link);
  QCOMPARE(w->Document().CurrentPage(), 4);
}

void LayoutsTest::fitShowsEveryPageWholeBesideAWiderCover_data() {
  QTest::addColumn<int>("layout");
  QTest::addColumn<bool>("fitPage");
  QTest::addColumn<int>("windowWidth");
  QTest::newRow("continuous, fit width") << 1 << false << 800;
  QTest::newRow("continuous, fit page") << 1 << true << 800;
  QTest::newRow("continuous, fit page, narrow window") << 1 << true << 420;
  QTest::newRow("two pages, fit width") << 2 << false << 800;
  QTest::newRow("two pages continuous, fit width") << 3 << false << 800;
  QTest::newRow("single page, fit width") << 0 << false << 800;
  QTest::newRow("single page, fit page, narrow window") << 0 << true << 420;
}

void LayoutsTest::fitShowsEveryPageWholeBesideAWiderCover() {
  QFETCH(int, layout);
  QFETCH(bool, fitPage);
  QFETCH(int, windowWidth);
  // A book whose cover is wider than its pages (489.6 against 396.5 points).
  const QString book = dir_.filePath("book.pdf");
  QList<QSizeF> sizes{QSizeF(489.6, 612)};
  for (int page = 2; page <= 8; ++page) sizes << QSizeF(396.5, 612);
  QVERIFY(TestPdf::Write(book, TestPdf::Make(sizes)));
  const auto fitted = [&](TMainWindow& w, const char* when) {
    const QSize room = w.ZoomAndLayout().PageRoom();
    // A page of the strip other than the current one must fit as well.
    QList<QRect> pages{w.ZoomAndLayout().ShownPageRect()};
    if (w.ZoomAndLayout().LayoutShown()) {
      for (int page : {1, w.Document().CurrentPage()}) pages << w.LayoutViewWidget()->PageInView(page);
    }
    for (const QRect& page : pages) {
      const QString where = QStringLiteral("%1: page at %2..%3 across, room %4 wide")
                                .arg(when).arg(page.left()).arg(page.right()).arg(room.width());
      if (page.isEmpty()) continue;  // Two Pages: the cover is not in the spread shown
      QVERIFY2(page.left() >= 0 && page.right() < room.width(), qPrintable(where));
      if (fitPage) QVERIFY2(page.height() <= room.height(), qPrintable(where));
    }
    QScrollBar* across =
        w.ZoomAndLayout().LayoutShown() ? w.LayoutViewWidget()->horizontalScrollBar() : w.AcrossScrollBar();
    QVERIFY2(!across || across->maximum() == 0 || across->isHidden(), when);
  };
  {
    auto w = OpenWindow({book}, layout);
    w->resize(windowWidth, 600);
    QTRY_COMPARE(w->width(), windowWidth);
    fitPage ? w->ZoomAndLayout().FitPage() : w->ZoomAndLayout().FitWidth();
    fitted(*w, "page 1");
    if (!fitPage && layout == 1) {
      // The widest page fills the width: a larger resolution would not fit it.
      const QRect cover = w->LayoutViewWidget()->PageInView(1);
      QVERIFY2(cover.width() + cover.width() / w->DisplayResolution() + 2 * TPageLayoutView::kGap >=
                   w->ZoomAndLayout().PageRoom().width() - 1,
               qPrintable(QStringLiteral("%1 of %2").arg(cover.width()).arg(w->ZoomAndLayout().PageRoom().width())));
    }
    dialogs_->answers.push_back(QStringLiteral("6"));
    w->GoToPage();
    QCOMPARE(w->Document().CurrentPage(), 6);
    fitted(*w, "page 6");
    w->close();
  }
  // Opened again at page 6, as fitted as before.
  auto w = OpenWindow({book}, layout);
  w->resize(windowWidth, 600);
  QTRY_COMPARE(w->width(), windowWidth);
  QCOMPARE(w->Document().CurrentPage(), 6);
  QCOMPARE(w->CurrentFitMode(), fitPage ? TFitMode::FitPage : TFitMode::FitWidth);
  fitted(*w, "page 6 again");
}

QTEST_MAIN(LayoutsTest)
#include "test_app_layouts.moc"
