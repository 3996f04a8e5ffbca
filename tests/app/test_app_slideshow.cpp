// SPDX-License-Identifier: Apache-2.0
// Full Screen and the slide show on the offscreen platform: full screen on
// and off by its item, F11 and Esc; how the show
// starts (with and without a document), the presentation's layout, its keys
// wherever the focus is, Esc back to the window (or ending the program when
// the settings say so) and what the settings keep when it ends.
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "app/MainWindow.h"
#include "app/ViewGeometry.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

class SlideShowTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void fullScreenToggles();
  void startingTheShow_data();
  void startingTheShow();
  void keysPageAndTheLabelFollows_data();
  void keysPageAndTheLabelFollows();
  void keysOutsideTheShowKeepTheirMeaning();
  void escLeavesTheShowAndKeepsTheBars_data();
  void escLeavesTheShowAndKeepsTheBars();
  void escOrExitEndsTheProgram_data();
  void escOrExitEndsTheProgram();
  void hugePageStaysWithinLimits();

 private:
  QTemporaryDir dir_;
  QString three_, one_;
};

void SlideShowTest::init() {
  QVERIFY(dir_.isValid());
  three_ = dir_.filePath("three.pdf");
  one_ = dir_.filePath("one.pdf");
  QVERIFY(TestPdf::Write(three_, TestPdf::Make(3)));
  QVERIFY(TestPdf::Write(one_, TestPdf::Make(1, 400, 300)));
  QFile::remove(SettingsFile());
}

void SlideShowTest::fullScreenToggles() {
  auto w = MakeWindow({three_});
  const TFitMode fitMode = w->CurrentFitMode();
  QAction* item = w->Widgets().FullScreenItem;
  QVERIFY(item->isCheckable());
  QVERIFY(!item->isChecked());
  QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F11));
  // The item, F11 and Esc, each way; the window back as it was each time.
  struct TWay {
    std::function<void()> on, off;
    const char* name;
  };
  const TWay ways[] = {{[&] { item->trigger(); }, [&] { item->trigger(); }, "the item twice"},
                       {[&] { QTest::keyClick(w.get(), Qt::Key_F11); }, [&] { QTest::keyClick(w.get(), Qt::Key_F11); },
                        "F11 twice"},
                       {[&] { QTest::keyClick(w.get(), Qt::Key_F11); }, [&] { QTest::keyClick(w.get(), Qt::Key_Escape); },
                        "F11, then Esc"}};
  for (const TWay& way : ways) {
    way.on();
    QTRY_VERIFY2(w->isFullScreen(), way.name);
    QVERIFY2(item->isChecked(), way.name);
    // Nothing else changes.
    QCOMPARE(w->CurrentFitMode(), fitMode);
    QVERIFY(w->menuWidget() != nullptr);
    QVERIFY(w->statusBar()->isVisible());
    QVERIFY(!w->SlideShowAndFullScreen().InSlideShow());
    way.off();
    QTRY_VERIFY2(!w->isFullScreen(), way.name);
    QVERIFY2(!item->isChecked(), way.name);
    QVERIFY2(!w->isMaximized(), way.name);
    QVERIFY(w->isVisible());
  }
  // A maximised window comes back maximised.
  w->showMaximized();
  QTRY_VERIFY(w->isMaximized());
  QTest::keyClick(w.get(), Qt::Key_F11);
  QTRY_VERIFY(w->isFullScreen());
  QTest::keyClick(w.get(), Qt::Key_Escape);
  QTRY_VERIFY(!w->isFullScreen());
  QVERIFY(w->isMaximized());
  w->showNormal();
  QTRY_VERIFY(!w->isMaximized());
  // Without the menu bar F11 still works; closed in full screen, the window
  // starts again as it was before it.
  w->ToggleMenuBar();
  QTest::keyClick(w.get(), Qt::Key_F11);
  QTRY_VERIFY(w->isFullScreen());
  w->close();
  w.reset();
  auto again = MakeWindow({three_});
  QVERIFY(!again->isFullScreen());
  QVERIFY(!again->Widgets().FullScreenItem->isChecked());
}

void SlideShowTest::startingTheShow_data() {
  QTest::addColumn<bool>("withDocument");
  QTest::addColumn<bool>("statusBarBefore");
  QTest::addColumn<bool>("fitWidthBefore");
  QTest::addColumn<QString>("label");
  QTest::newRow("fit width, status bar shown") << true << true << true << "Page 1 of 3";
  QTest::newRow("fit page, status bar hidden before") << true << false << false << "Page 1 of 3";
  QTest::newRow("no document, dialog cancelled") << false << true << false << "Page 0 of 0";
}

void SlideShowTest::startingTheShow() {
  QFETCH(bool, withDocument);
  QFETCH(bool, statusBarBefore);
  QFETCH(bool, fitWidthBefore);
  QFETCH(QString, label);
  auto w = MakeWindow(withDocument ? QStringList{three_} : QStringList{});
  if (!statusBarBefore) w->Widgets().StatusBarItem->trigger();
  if (withDocument && !fitWidthBefore) w->ZoomAndLayout().FitPage();
  QCOMPARE(w->CurrentFitMode(), withDocument && fitWidthBefore ? TFitMode::FitWidth : TFitMode::FitPage);
  w->Widgets().SlideShowItem->trigger();

  // Without a document the open dialog came first; cancelled, the show goes on without a page.
  QCOMPARE(dialogs_->openDialogs, withDocument ? 0 : 1);
  QVERIFY(w->SlideShowAndFullScreen().InSlideShow());
  QVERIFY(w->Widgets().slideShowLabel_->isVisible());
  QCOMPARE(w->Widgets().slideShowLabel_->text(), label);
  QCOMPARE(w->Widgets().slideShowLabel_->font().pixelSize(), 15);
  QVERIFY(w->Widgets().slideShowLabel_->font().bold());
  QCOMPARE(w->Widgets().slideShowLabel_->y(), 8);
  QVERIFY(qAbs(w->Widgets().slideShowLabel_->x() + w->Widgets().slideShowLabel_->width() / 2 - w->width() / 2) <= 1);
  QVERIFY(!w->Widgets().OpenButton->isEnabled());
  QVERIFY(w->windowState() & Qt::WindowMaximized);
  QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
  QVERIFY(w->isVisible());
  // The page area and the page scroll bar are gone, so are the menu and the status bar.
  QVERIFY(!w->PageAreaWidget());
  QVERIFY(!w->PagesScrollBar());
  QCOMPARE(w->menuWidget(), nullptr);
  QVERIFY(!w->statusBar()->isVisible());
  QCOMPARE(w->PageViewWidget()->parentWidget(), static_cast<QWidget*>(w.get()));
  // Fit width went to fit page, then to Actual Size.
  QCOMPARE(w->CurrentFitMode(), TFitMode::ActualSize);
  const int bar = w->MainToolBarWidget()->height();
  QCOMPARE(w->PageViewWidget()->y(), bar + 2);
  QVERIFY(w->MainToolBarWidget()->isVisible());
  QCOMPARE(w->MainToolBarWidget()->y(), w->PageViewWidget()->y() + w->PageViewWidget()->height() + 1);
  QVERIFY(qAbs(w->MainToolBarWidget()->x() + w->MainToolBarWidget()->width() / 2 - w->width() / 2) <= 1);
  QVERIFY(w->MainToolBarWidget()->y() + w->MainToolBarWidget()->height() <= w->height());
  if (withDocument) {
    // The page at its natural width, centred, as tall as the room between the bars.
    QCOMPARE(w->PageViewWidget()->width(), w->DisplayedPicture().width());
    // (the resolution is a whole number of dots per inch: within half an inch's worth)
    QVERIFY(qAbs(w->DisplayedPicture().height() - w->PageViewWidget()->height()) <= w->DisplayResolution() / 2 + 1);
    QVERIFY(qAbs(w->PageViewWidget()->x() + w->PageViewWidget()->width() / 2 - w->width() / 2) <= 1);
  } else {
    QVERIFY(w->DisplayedPicture().isNull());
  }

  // A second Slide Show does nothing.
  const QRect image = w->PageViewWidget()->geometry();
  w->SlideShowAndFullScreen().SlideShow();
  QCOMPARE(w->PageViewWidget()->geometry(), image);
  QCOMPARE(dialogs_->openDialogs, withDocument ? 0 : 1);
  QVERIFY(!w->statusBar()->isVisible());
  // The toolbar's fit and zoom buttons lay the presentation out again around the page.
  for (void (TZoomAndLayout::*command)() :
       {&TZoomAndLayout::FitWidth, &TZoomAndLayout::ZoomIn, &TZoomAndLayout::FitPage}) {
    (w->ZoomAndLayout().*command)();
    QCOMPARE(w->MainToolBarWidget()->y(), w->PageViewWidget()->y() + w->PageViewWidget()->height() + 1);
    QVERIFY(qAbs(w->PageViewWidget()->x() + w->PageViewWidget()->width() / 2 - w->width() / 2) <= 1);
  }
}

void SlideShowTest::keysPageAndTheLabelFollows_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("focus");
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<QStringList>("labels");
  const QList<int> keys = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End,
                           Qt::Key_Enter};
  QTest::newRow("window") << "three" << "window" << keys
                          << QStringList{"Page 2 of 3", "Page 3 of 3", "Page 3 of 3", "Page 2 of 3", "Page 1 of 3",
                                         "Page 3 of 3", "Page 3 of 3"};
  QTest::newRow("toolbar button has the focus")
      << "three" << "toolbar" << keys
      << QStringList{"Page 2 of 3", "Page 3 of 3", "Page 3 of 3", "Page 2 of 3", "Page 1 of 3", "Page 3 of 3",
                     "Page 3 of 3"};
  QTest::newRow("one page") << "one" << "window" << QList<int>{Qt::Key_Space, Qt::Key_End, Qt::Key_Backspace}
                            << QStringList{"Page 1 of 1", "Page 1 of 1", "Page 1 of 1"};
}

void SlideShowTest::keysPageAndTheLabelFollows() {
  QFETCH(QString, file);
  QFETCH(QString, focus);
  QFETCH(QList<int>, keys);
  QFETCH(QStringList, labels);
  auto w = MakeWindow({file == QStringLiteral("three") ? three_ : one_});
  w->SlideShowAndFullScreen().SlideShow();
  QWidget* target = w.get();
  if (focus == QStringLiteral("toolbar")) {
    // The first enabled button of the toolbar, which Space would otherwise press.
    for (QAction* a : w->MainToolBarWidget()->actions()) {
      if (a->isEnabled() && !a->isSeparator() && a->toolTip() == QStringLiteral("Exit")) {
        target = w->MainToolBarWidget()->widgetForAction(a);
      }
    }
    QVERIFY(target != w.get());
    target->setFocus();
  }
  for (int i = 0; i < keys.size(); ++i) {
    QTest::keyClick(target, static_cast<Qt::Key>(keys[i]));
    QVERIFY(w->isVisible());  // Space or Enter on the Exit button did not press it
    QCOMPARE(w->Widgets().slideShowLabel_->text(), labels[i]);
    QCOMPARE(w->Widgets().StatusPanel[2]->text(), labels[i]);
    // The page stays centred below the label and above the toolbar.
    QVERIFY(qAbs(w->PageViewWidget()->x() + w->PageViewWidget()->width() / 2 - w->width() / 2) <= 1);
    QCOMPARE(w->MainToolBarWidget()->y(), w->PageViewWidget()->y() + w->PageViewWidget()->height() + 1);
  }
}

void SlideShowTest::keysOutsideTheShowKeepTheirMeaning() {
  auto w = MakeWindow({three_});
  QTest::keyClick(w.get(), Qt::Key_Escape);
  QVERIFY(w->isVisible());
  QTest::keyClick(w.get(), Qt::Key_Space);  // Next Page, through its menu item
  QCOMPARE(w->Document().CurrentPage(), 2);
  QTest::keyClick(w.get(), Qt::Key_Return);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QTest::keyClick(w.get(), Qt::Key_End);  // the page view's key for the last page
  QCOMPARE(w->Document().CurrentPage(), 3);
  QVERIFY(!w->Widgets().slideShowLabel_->isVisible());
  QVERIFY(!w->SlideShowAndFullScreen().InSlideShow());
}

void SlideShowTest::escLeavesTheShowAndKeepsTheBars_data() {
  QTest::addColumn<QString>("storedOptions");
  QTest::addColumn<QString>("savedOptions");
  QTest::newRow("defaults") << QString() << "11101010000";
  QTest::newRow("status bar hidden, maximised") << "11001010010" << "11001010010";
  QTest::newRow("toolbar hidden") << "10101010001" << "10101010001";
}

void SlideShowTest::escLeavesTheShowAndKeepsTheBars() {
  QFETCH(QString, storedOptions);
  QFETCH(QString, savedOptions);
  if (!storedOptions.isEmpty()) {
    QSettings stored(SettingsFile(), QSettings::IniFormat);
    stored.setValue("Options", storedOptions);
  }
  {
    auto w = MakeWindow({three_});
    w->ZoomAndLayout().FitWidth();
    const bool maximisedBefore = w->windowState() & Qt::WindowMaximized;
    w->SlideShowAndFullScreen().SlideShow();
    QCOMPARE(w->MainToolBarWidget()->isVisible(), savedOptions.at(1) == u'1');
    QTest::keyClick(w.get(), Qt::Key_Space);
    QCOMPARE(w->Document().CurrentPage(), 2);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    // Back in the window, at the page the show was on, as the window was before.
    QVERIFY(w->isVisible());
    QVERIFY(!w->SlideShowAndFullScreen().InSlideShow());
    QVERIFY(!w->Widgets().slideShowLabel_->isVisible());
    QCOMPARE(w->Document().CurrentPage(), 2);
    QVERIFY(w->PageAreaWidget() && w->PageAreaWidget()->isVisible());
    QCOMPARE(w->PageViewWidget()->parentWidget(), w->PageAreaWidget());
    QVERIFY(w->PagesScrollBar() && w->PagesScrollBar()->isVisible());
    QCOMPARE(w->PagesScrollBar()->value(), 2);
    QVERIFY(w->menuWidget() != nullptr && w->menuWidget()->isVisible());
    QVERIFY(!(w->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(bool(w->windowState() & Qt::WindowMaximized), maximisedBefore);
    QCOMPARE(w->toolBarArea(w->MainToolBarWidget()), Qt::TopToolBarArea);
    QCOMPARE(w->MainToolBarWidget()->isVisible(), savedOptions.at(1) == u'1');
    QCOMPARE(w->statusBar()->isVisible(), savedOptions.at(2) == u'1');
    QVERIFY(w->Widgets().OpenButton->isEnabled());
    QCOMPARE(w->CurrentFitMode(), TFitMode::FitWidth);
    QVERIFY(!w->DisplayedPicture().isNull());
    QCOMPARE(w->Widgets().PageNumberBox->text(), QStringLiteral("2"));
    QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 2 of 3"));
    // The keys and the rebuilt menu items have their usual meaning again.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QTest::keyClick(w.get(), Qt::Key_Space);  // Next Page, through its new menu item
    QCOMPARE(w->Document().CurrentPage(), 3);
    QVERIFY(w->Widgets().SlideShowItem);
    w->Widgets().SlideShowItem->trigger();
    QVERIFY(w->SlideShowAndFullScreen().InSlideShow());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->SlideShowAndFullScreen().InSlideShow());
    QCOMPARE(w->Document().CurrentPage(), 3);
    w->close();
  }
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("Options").toString(), savedOptions);

  // A cancelled open dialog leaves a show without a page, which Esc still leaves.
  {
    auto w = MakeWindow();
    w->SlideShowAndFullScreen().SlideShow();
    QVERIFY(w->SlideShowAndFullScreen().InSlideShow());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QVERIFY(!w->SlideShowAndFullScreen().InSlideShow());
    QVERIFY(w->PageAreaWidget() && !w->PageAreaWidget()->isVisible());
  }
}

void SlideShowTest::escOrExitEndsTheProgram_data() {
  QTest::addColumn<bool>("escEndsProgram");
  QTest::addColumn<bool>("exitButton");
  QTest::newRow("Esc with EscEndsSlideShowProgram") << true << false;
  QTest::newRow("the toolbar's Exit") << false << true;
}

void SlideShowTest::escOrExitEndsTheProgram() {
  QFETCH(bool, escEndsProgram);
  QFETCH(bool, exitButton);
  {
    QSettings stored(SettingsFile(), QSettings::IniFormat);
    stored.setValue("EscEndsSlideShowProgram", escEndsProgram);
  }
  {
    auto w = MakeWindow({three_});
    w->SlideShowAndFullScreen().SlideShow();
    if (exitButton) {
      QAction* exit = nullptr;
      for (QAction* a : w->MainToolBarWidget()->actions())
        if (a->toolTip() == QStringLiteral("Exit")) exit = a;
      QVERIFY(exit);
      exit->trigger();
    } else {
      QTest::keyClick(w.get(), Qt::Key_Escape);
    }
    QVERIFY(!w->isVisible());
  }
  // The settings are written as before the show, and the setting kept.
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("Options").toString(), QStringLiteral("11101010000"));
  QCOMPARE(stored.value("EscEndsSlideShowProgram").toBool(), escEndsProgram);
}

void SlideShowTest::hugePageStaysWithinLimits() {
  // 200 x 200 inches, the largest page a PDF file can describe, and a long strip.
  const QString huge = dir_.filePath("huge.pdf");
  QVERIFY(TestPdf::Write(huge, TestPdf::Make(3, 14400, 14400)));
  const QString strip = dir_.filePath("strip.pdf");
  QVERIFY(TestPdf::Write(strip, TestPdf::Make(2, 14400, 144)));
  const ViewGeometry::TBitmapLimits limits{3000, 4'000'000};
  for (const QString& file : {huge, strip}) {
    auto w = MakeWindow({file});
    w->SetPageBitmapLimits(limits);
    w->SlideShowAndFullScreen().SlideShow();
    for (int key : {Qt::Key_Space, Qt::Key_End, Qt::Key_Home}) {
      QTest::keyClick(w.get(), static_cast<Qt::Key>(key));
      QVERIFY(!w->DisplayedPicture().isNull());
      QVERIFY(w->DisplayedPicture().width() <= limits.maxSide && w->DisplayedPicture().height() <= limits.maxSide);
      QVERIFY(qint64(w->DisplayedPicture().width()) * w->DisplayedPicture().height() <= limits.maxPixels);
      QVERIFY(w->PageViewWidget()->width() <= limits.maxSide && w->PageViewWidget()->height() <= limits.maxSide);
      // Centred, also when wider than the window (a negative left).
      QVERIFY(qAbs(w->PageViewWidget()->x() + w->PageViewWidget()->width() / 2 - w->width() / 2) <= 1);
    }
    QCOMPARE(w->Widgets().slideShowLabel_->text(), file == huge ? QStringLiteral("Page 1 of 3") : QStringLiteral("Page 1 of 2"));
    if (file == strip) QVERIFY(w->PageViewWidget()->x() < 0);
  }
}

QTEST_MAIN(SlideShowTest)
#include "test_app_slideshow.moc"
