// SPDX-License-Identifier: Apache-2.0
// Finding and following in the main window on the offscreen platform (also
// run at the screen scale 2): the find bar's keys and search, the marks of
// the matches in the screen's pixels, Crop to match, the find key in the
// hotkey settings, links under the pointer, the outline panel and the word
// on a repaired file.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/FindBar.h"
#include "app/MainWindow.h"
#include "app/OutlinePanel.h"
#include "app/PageLayoutView.h"
#include "app/ShortcutSettingsDialog.h"
#include "app/TextSearcher.h"
#include "app/ViewGeometry.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

constexpr int kWordPage = 7, kLinkPage = 3;

}  // namespace

class FindWindowTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void findShowsTheMatchAndStepsWrapping();
  void cropToMatchTakesTheMatch_data();
  void cropToMatchTakesTheMatch();
  void longSearchLeavesTheWindowResponsive();
  void findKeyInTheHotkeySettings();
  void linksUnderThePointer();
  void linkHandOverEveryPageOfTheStrip_data();
  void linkHandOverEveryPageOfTheStrip();
  void outlinePanelFollowsAndKeepsItsState();
  void matchAccentsCountsAndIsKept();
  void repairedFileIsSaid();

 private:
  // Types text into the find bar and presses Enter; waits for the page of
  // the match to be shown.
  void Search(TMainWindow& w, const QString& text);
  // The centre of a rectangle in inches on the shown page, in page view units.
  static QPoint ViewPoint(TMainWindow& w, const QRectF& inches);
  // The pointer moved over the page view with no button held.
  static void Hover(TMainWindow& w, QPoint at);
  QTemporaryDir dir_;
  QString nav_;
};

void FindWindowTest::initTestCase() {
  QVERIFY(dir_.isValid());
  nav_ = dir_.filePath("nav.pdf");
  QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                             {QStringLiteral(VELOMIRA_SOURCE_DIR "/tests/app/navigation_pdf.py"), nav_,
                              QStringLiteral("8"), QStringLiteral("quetzal"), QString::number(kWordPage),
                              QString::number(kLinkPage)}),
           0);
}

void FindWindowTest::init() { QFile::remove(SettingsFile()); }

void FindWindowTest::Search(TMainWindow& w, const QString& text) {
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  QVERIFY(w.Navigation().FindBar()->isVisible());
  QVERIFY(w.Navigation().FindBar()->Field()->hasFocus());
  QTest::keyClicks(w.Navigation().FindBar()->Field(), text);
  QTest::keyClick(w.Navigation().FindBar()->Field(), Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(w.Navigation().FindMatches().Current() != nullptr, 60000);
  QTRY_COMPARE(w.Document().CurrentPage(), w.Navigation().FindMatches().Current()->Page);
}

QPoint FindWindowTest::ViewPoint(TMainWindow& w, const QRectF& inches) {
  const QRect pixels = w.InchesToShownPixels(inches);
  return ((QPointF(pixels.center()) + w.PageViewWidget()->PictureOriginPixels()) / w.PageViewWidget()->Ratio()).toPoint();
}

void FindWindowTest::Hover(TMainWindow& w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w.PageViewWidget()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w.PageViewWidget(), &move);
}

void FindWindowTest::findShowsTheMatchAndStepsWrapping() {
  auto w = MakeWindow(nav_);
  Search(*w, QStringLiteral("quetzal"));
  QCOMPARE(w->Document().CurrentPage(), kWordPage);
  // The match is marked where the page shows the word: its ink lies inside
  // the mark, in the screen's own pixels.
  QCOMPARE(w->PageViewWidget()->CurrentHighlights().size(), 1);
  const QRect mark = w->PageViewWidget()->CurrentHighlights().first();
  QVERIFY(w->DisplayedPicture().rect().contains(mark));
  int dark = 0;
  for (int y = mark.top(); y <= mark.bottom(); ++y)
    for (int x = mark.left(); x <= mark.right(); ++x) dark += qGray(w->DisplayedPicture().pixel(x, y)) < 100;
  QVERIFY2(dark > mark.width() * mark.height() / 20, qPrintable(QString::number(dark)));
  QCOMPARE(w->InchesToShownPixels(w->Navigation().FindMatches().Current()->Box), mark);
  // Scrolled into view: the mark lies inside the page area.
  const QRect page = w->ZoomAndLayout().ShownPageRect();
  const QRectF inArea(QPointF(page.topLeft()) + QPointF(mark.topLeft()) / w->ZoomAndLayout().PixelRatio(),
                      QSizeF(mark.size()) / w->ZoomAndLayout().PixelRatio());
  QVERIFY2(inArea.top() >= 0 && inArea.bottom() <= w->ZoomAndLayout().PageRoom().height(),
           qPrintable(QStringLiteral("%1..%2 of %3")
                          .arg(inArea.top())
                          .arg(inArea.bottom())
                          .arg(w->ZoomAndLayout().PageRoom().height())));
  // One match only: the next one wraps round to it, and the status bar says so.
  QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_F3);
  QVERIFY2(w->Widgets().StatusPanel[0]->text().startsWith(QStringLiteral("Reached the end of the document")),
           qPrintable(w->Widgets().StatusPanel[0]->text()));
  // Esc closes the bar and takes the marks away; the page stays.
  QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_Escape);
  QVERIFY(!w->Navigation().FindBar()->isVisible());
  QVERIFY(w->PageViewWidget()->CurrentHighlights().isEmpty());
  QCOMPARE(w->Document().CurrentPage(), kWordPage);

  // A text on every page: every match of the page marked; Shift+F3 from the
  // first goes back over the beginning to the last page.
  w->FirstPage();
  Search(*w, QStringLiteral("chapter text"));
  QTRY_VERIFY_WITH_TIMEOUT(!w->Navigation().Searching(), 60000);
  QCOMPARE(w->Navigation().FindMatches().Count(), 8);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(w->PageViewWidget()->CurrentHighlights().size(), 1);
  QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_Return, Qt::ShiftModifier);
  QCOMPARE(w->Document().CurrentPage(), 8);
  QVERIFY2(w->Widgets().StatusPanel[0]->text().startsWith(QStringLiteral("Reached the beginning of the document")),
           qPrintable(w->Widgets().StatusPanel[0]->text()));
  QCOMPARE(w->Navigation().FindBar()->Status(), QStringLiteral("Reached the beginning of the document, continued from the end. Match 8 of 8."));
  // Nothing found: said in the bar and the status bar.
  w->Navigation().FindBar()->Field()->setText(QStringLiteral("xylophone"));
  QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(!w->Navigation().Searching(), 60000);
  QCOMPARE(w->Navigation().FindBar()->Status(), QStringLiteral("No match."));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("\"xylophone\" is not found in the document."));
  QVERIFY(w->PageViewWidget()->CurrentHighlights().isEmpty() && w->PageViewWidget()->Highlights().isEmpty());
}

void FindWindowTest::cropToMatchTakesTheMatch_data() {
  QTest::addColumn<int>("layout");
  QTest::newRow("single page") << 0;
  QTest::newRow("continuous") << 1;
}

void FindWindowTest::cropToMatchTakesTheMatch() {
  QFETCH(int, layout);
  QSettings(SettingsFile(), QSettings::IniFormat).setValue(QStringLiteral("PageLayout"), layout);
  auto w = MakeWindow(nav_);
  Search(*w, QStringLiteral("quetzal"));
  auto* crop = w->Navigation().FindBar()->findChild<QToolButton*>(QStringLiteral("CropToMatch"));
  QVERIFY(crop && crop->isEnabled());
  QTest::mouseClick(crop, Qt::LeftButton);
  QCOMPARE(w->Crop().State(), 1);
  QVERIFY(w->Crop().Rect().contains(w->InchesToShownPixels(w->Navigation().FindMatches().Current()->Box)));
  QGuiApplication::clipboard()->clear();
  w->CropCopy().CopyAsText();
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quetzal"));
  // The view turned: the mark and the area are the match as the view now shows it.
  const QRect upright = w->PageViewWidget()->CurrentHighlights().value(0);
  w->ZoomAndLayout().RotateDisplayedPage(90);
  QCOMPARE(w->PageViewWidget()->CurrentHighlights().size(), 1);
  const QRect turned = w->PageViewWidget()->CurrentHighlights().first();
  QVERIFY2(w->DisplayedPicture().rect().contains(turned), qPrintable(QStringLiteral("mark at %1,%2 on a %3x%4 page")
                                                              .arg(turned.x()).arg(turned.y())
                                                              .arg(w->DisplayedPicture().width()).arg(w->DisplayedPicture().height())));
  // The word stands on end (the strip refits the turned page, so its size may change).
  QVERIFY(upright.width() > upright.height() && turned.width() < turned.height());
  QTest::mouseClick(crop, Qt::LeftButton);
  QGuiApplication::clipboard()->clear();
  w->CropCopy().CopyAsText();
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quetzal"));
}

// The search runs beside the window: the window handles what the user does
// while the search is still under way. A faster machine may finish a
// search before the next event, so the document grows until one was seen
// running; a search that held the window would never be.
void FindWindowTest::longSearchLeavesTheWindowResponsive() {
  bool seenRunning = false;
  for (int pages = 500; pages <= 16000 && !seenRunning; pages *= 4) {
    const QString book = dir_.filePath(QStringLiteral("book%1.pdf").arg(pages));
    QVERIFY(TestPdf::Write(book, TestPdf::Make(pages)));
    auto w = MakeWindow(book);
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(w->Navigation().FindBar()->Field(), QStringLiteral("nowhere"));
    QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_Return);
    bool handled = false, runningThen = false;
    QTimer::singleShot(0, w.get(), [&] {
      runningThen = w->Navigation().Searching();
      w->NextPage();
      handled = true;
    });
    QTRY_VERIFY(handled);
    QCOMPARE(w->Document().CurrentPage(), 2);
    // A key the window holds, while the search may still run.
    QTest::keyClick(w.get(), Qt::Key_End);
    QCOMPARE(w->Document().CurrentPage(), pages);
    seenRunning = runningThen;
    // Esc stops the search; nothing of it comes after.
    QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_Escape);
    QVERIFY(!w->Navigation().Searching());
  }
  QVERIFY(seenRunning);
}

void FindWindowTest::findKeyInTheHotkeySettings() {
  {
    auto w = MakeWindow(QString());
    QCOMPARE(w->Widgets().FindItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // The dialog lists it after the crop tool's; its value is stored apart.
    dialogs_->modal = [&](QDialog& dialog) {
      auto& form = static_cast<TShortcutSettingsDialog&>(dialog);
      QVERIFY(form.FindKey);
      QCOMPARE(form.FindKey->objectName(), QStringLiteral("hkFind"));
      QCOMPARE(form.FindKey->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_F));
      // Taken by another operation: refused as a duplicate.
      form.FindKey->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_C));
      form.OnOk();
      QCOMPARE(dialogs_->messages.last(), QStringLiteral("Hotkey Ctrl+C is in use by two differnt operations."));
      form.FindKey->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
      form.OnOk();
    };
    w->SettingsAndShortcuts().HotkeySettings();
    QCOMPARE(w->Widgets().FindItem->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    w->close();
  }
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("FindKey").toInt(), 0x6000 | 'F');
  QCOMPARE(stored.value("Keys").toString(), kDefaultKeysText);
  // A key the user gave another operation wins over the find key.
  stored.setValue("FindKey", kDefaultFindKey);
  stored.setValue("Keys", QStringLiteral("16454|16472|16457|16467|16453|49239|49232|49221|49238|49218|49217|49225|49219"));
  stored.sync();
  auto w = MakeWindow(QString());
  QVERIFY(w->Widgets().FindItem->shortcut().isEmpty());
  QCOMPARE(w->Widgets().CopyAsTextItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
}

void FindWindowTest::linksUnderThePointer() {
  // The desktop's opener is a script that notes what it was given.
  const QString bin = dir_.filePath("bin"), record = dir_.filePath("opened.txt");
  QDir().mkpath(bin);
  QFile opener(bin + "/xdg-open");
  QVERIFY(opener.open(QIODevice::WriteOnly));
  opener.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.toUtf8() + "'\n");
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ':' + path);
  auto restore = qScopeGuard([&] { qputenv("PATH", path); });

  auto w = MakeWindow(nav_);
  std::vector<TKestrelLink> links;
  QCOMPARE(w->Engine().GetPageLinks(1, links, ViewGeometry::kPageUnits, ViewGeometry::kPageCorner), 1);
  QCOMPARE(links.size(), size_t(2));
  const TKestrelLink uri = links[0], internal = links[1];
  QCOMPARE(internal.Target.Kind, TKestrelTarget::kPage);
  const QRectF uriBox(uri.Box.X, uri.Box.Y, uri.Box.Width, uri.Box.Height);
  const QRectF internalBox(internal.Box.X, internal.Box.Y, internal.Box.Width, internal.Box.Height);

  // Over a link: a hand, and where it goes in the status bar; off it, neither.
  Hover(*w, ViewPoint(*w, internalBox));
  QTRY_COMPARE(w->PageViewWidget()->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Go to page %1").arg(kLinkPage));
  Hover(*w, ViewPoint(*w, internalBox.translated(0, 3)));
  QTRY_COMPARE(w->PageViewWidget()->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), TMainWindow::kReady);
  // Leaving the page from a link takes its words away as well.
  Hover(*w, ViewPoint(*w, internalBox));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Go to page %1").arg(kLinkPage));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w->PageViewWidget(), &leave);
  QCOMPARE(w->PageViewWidget()->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), TMainWindow::kReady);

  // The crop tool on: links are not followed, the press starts an area.
  w->Widgets().CropButton->setChecked(true);
  w->Crop().OnCropButton();
  QTest::mouseClick(w->PageViewWidget(), Qt::LeftButton, {}, ViewPoint(*w, internalBox));
  QCOMPARE(w->Document().CurrentPage(), 1);
  QVERIFY(w->PageViewWidget()->cursor().shape() != Qt::PointingHandCursor);
  w->Widgets().CropButton->setChecked(false);
  w->Crop().OnCropButton();

  // A click goes to the target page.
  QTest::mouseClick(w->PageViewWidget(), Qt::LeftButton, {}, ViewPoint(*w, internalBox));
  QCOMPARE(w->Document().CurrentPage(), kLinkPage);

  // An address goes to the opener as its one argument.
  w->FirstPage();
  Hover(*w, ViewPoint(*w, uriBox));
  QTRY_COMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("https://example.org/velomira?find=1"));
  QTest::mouseClick(w->PageViewWidget(), Qt::LeftButton, {}, ViewPoint(*w, uriBox));
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 20000);
  QFile noted(record);
  QVERIFY(noted.open(QIODevice::ReadOnly));
  QCOMPARE(noted.readAll(), QByteArray("1|https://example.org/velomira?find=1\n"));

  // Targets that are only named: another file, an address of another scheme.
  TKestrelTarget other;
  other.Kind = TKestrelTarget::kOtherFile;
  other.Text = u"report.pdf";
  w->Navigation().FollowTarget(other);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Link to another file: report.pdf"));
  TKestrelTarget script;
  script.Kind = TKestrelTarget::kUri;
  script.Text = u"file:///bin/sh";
  w->Navigation().FollowTarget(script);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("file:///bin/sh is not opened: only web and mail addresses are."));
  QCOMPARE(w->Document().CurrentPage(), 1);
}

void FindWindowTest::linkHandOverEveryPageOfTheStrip_data() {
  QTest::addColumn<int>("layout");
  QTest::newRow("continuous") << 1;
  QTest::newRow("two pages") << 2;
  QTest::newRow("two pages continuous") << 3;
}

void FindWindowTest::linkHandOverEveryPageOfTheStrip() {
  QFETCH(int, layout);
  {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("PageLayout"), layout);
    settings.setValue(QStringLiteral("FirstPageAlone"), false);
  }
  auto w = MakeWindow(nav_);
  QVERIFY(w->ZoomAndLayout().LayoutShown());
  w->ZoomAndLayout().FitPage();
  TPageLayoutView* view = w->LayoutViewWidget();
  QWidget* viewport = view->viewport();
  // Page 2 is the current page; page 1, with the links, is in view beside or above it.
  w->OnPageMostInView(2);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QVERIFY(viewport->rect().contains(view->PageInView(1).topLeft()));
  std::vector<TKestrelLink> links;
  QCOMPARE(w->Engine().GetPageLinks(1, links, ViewGeometry::kPageUnits, ViewGeometry::kPageCorner), 1);
  QCOMPARE(links.size(), size_t(2));
  const QRectF link(links[1].Box.X, links[1].Box.Y, links[1].Box.Width, links[1].Box.Height);
  // A point of page 1 in the viewport, and the pointer moved there.
  const auto onPageOne = [&](QPointF inches) {
    return view->PageInView(1).topLeft() +
           (inches * w->DisplayResolution() / w->ZoomAndLayout().PixelRatio()).toPoint();
  };
  const auto hover = [&](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  };
  // Over the link the pointer is the hand and the status bar says where it goes.
  hover(onPageOne(link.center()));
  QTRY_COMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Go to page %1").arg(kLinkPage));
  // Just below it, and on the current page, neither.
  hover(onPageOne(QPointF(link.center().x(), link.bottom() + 0.1)));
  QTRY_COMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), TMainWindow::kReady);
  hover(view->PageInView(2).center());
  QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
  // Leaving the strip from the link takes the hand away.
  hover(onPageOne(link.center()));
  QTRY_COMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), TMainWindow::kReady);
  // With the crop tool on, links are not pointed at.
  w->Widgets().CropButton->setChecked(true);
  w->Crop().OnCropButton();
  hover(onPageOne(link.center()));
  QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
  w->Widgets().CropButton->setChecked(false);
  w->Crop().OnCropButton();
  // A click on the link of the other page follows it.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, onPageOne(link.center()));
  QCOMPARE(w->Document().CurrentPage(), kLinkPage);
}

void FindWindowTest::outlinePanelFollowsAndKeepsItsState() {
  const QString plain = dir_.filePath("plain.pdf");
  QVERIFY(TestPdf::Write(plain, TestPdf::Make(3)));
  {
    auto w = MakeWindow(nav_);
    QVERIFY(w->Navigation().OutlineDock()->isVisible());
    QVERIFY(w->Widgets().OutlineItem->isChecked());
    QTreeWidget* tree = w->Navigation().Outline()->Tree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    // Opened as its /Count asks.
    QVERIFY(tree->topLevelItem(1)->isExpanded());
    QTreeWidgetItem* section = tree->topLevelItem(1)->child(0);
    QCOMPARE(section->text(0), QStringLiteral("Section B.1"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(section).center());
    QCOMPARE(w->Document().CurrentPage(), 5);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QCOMPARE(w->Document().CurrentPage(), 2);
    // A document without an outline: no panel, whatever the choice.
    w->Document().SetFileToOpen(plain);
    w->Open(false);
    QVERIFY(!w->Navigation().OutlineDock()->isVisible());
    QVERIFY(w->Widgets().OutlineItem->isChecked());
    w->Document().SetFileToOpen(nav_);
    w->Open(false);
    QVERIFY(w->Navigation().OutlineDock()->isVisible());
    // Turned off from the View menu, and so kept.
    w->Widgets().OutlineItem->trigger();
    QVERIFY(!w->Navigation().OutlineDock()->isVisible());
    w->close();
  }
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("OutlinePanelShown").toBool(), false);
  QVERIFY(stored.value("OutlinePanelWidth").toInt() > 40);
  stored.setValue("OutlinePanelShown", true);
  stored.setValue("OutlinePanelWidth", 300);
  stored.sync();
  auto w = MakeWindow(nav_);
  QVERIFY(w->Navigation().OutlineDock()->isVisible());
  QTRY_VERIFY(std::abs(w->Navigation().OutlineDock()->width() - 300) <= 10);
  // Its close button turns it off as the menu item does.
  w->Navigation().OutlineDock()->close();
  QVERIFY(!w->Widgets().OutlineItem->isChecked());
  QVERIFY(!w->ViewerSettings().OutlinePanelShown);
}

void FindWindowTest::matchAccentsCountsAndIsKept() {
  const QString accented = dir_.filePath("accented.pdf");
  QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                             {QStringLiteral(VELOMIRA_SOURCE_DIR "/tests/app/navigation_pdf.py"), accented,
                              QStringLiteral("3"), QStringLiteral("r\u00E9sum\u00E9"), QStringLiteral("2"),
                              QStringLiteral("1")}),
           0);
  {
    auto w = MakeWindow(accented);
    auto* box = w->Navigation().FindBar()->findChild<QCheckBox*>(QStringLiteral("FindMatchAccents"));
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    // Off by default: the page's accents are passed over.
    Search(*w, QStringLiteral("RESUME"));
    QCOMPARE(w->Document().CurrentPage(), 2);
    // On: the accents must be typed.
    box->setChecked(true);
    QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w->Navigation().FindBar()->Status(), QStringLiteral("No match."), 60000);
    w->Navigation().FindBar()->Field()->setText(QStringLiteral("R\u00C9SUM\u00C9"));
    QTest::keyClick(w->Navigation().FindBar()->Field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(w->Navigation().FindMatches().Current() != nullptr, 60000);
    QCOMPARE(w->Navigation().FindMatches().Current()->Page, 2);
    w->close();
  }
  // Kept in the settings and given back to the bar, which starts no search for it.
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("FindMatchAccents").toBool(), true);
  auto w = MakeWindow(accented);
  QVERIFY(w->Navigation().FindBar()->MatchAccents());
  QVERIFY(!w->Navigation().Searching());
}

void FindWindowTest::repairedFileIsSaid() {
  QByteArray broken = TestPdf::Make(3);
  broken.replace("startxref\n", "startxref\n9");  // the chain points nowhere
  const QString file = dir_.filePath("broken.pdf");
  QVERIFY(TestPdf::Write(file, broken));
  auto w = MakeWindow(file);
  QCOMPARE(w->Document().PageCount(), 3);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(),
           QStringLiteral("The file is damaged and was repaired: what could not be recovered is missing."));
  w->Document().SetFileToOpen(nav_);
  w->Open(false);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), TMainWindow::kReady);
}

QTEST_MAIN(FindWindowTest)
#include "test_app_find_window.moc"
