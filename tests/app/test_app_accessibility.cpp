// SPDX-License-Identifier: Apache-2.0
// The viewer as a screen reader meets it: every control of the main window
// and of each dialog has a name (and each dialog field a description), the
// page area says which page it shows and offers that page's text, and Tab
// moves through the window in the order of its parts.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "app/FindBar.h"
#include "app/MainWindow.h"
#include "app/OutlinePanel.h"
#include "app/PageDrawQueue.h"
#include "app/PageLayoutView.h"
#include "app/ThumbnailPanel.h"
#include "tests/app/AccessibleNames.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// Runs open, which shows a real modal dialog and waits for it, and returns
// what the walk finds in that dialog; the dialog is closed after the walk.
QStringList WalkModalDialog(const std::function<void()>& open) {
  QStringList found{QStringLiteral("no modal dialog came up")};
  auto* poll = new QTimer;
  poll->setInterval(10);
  int tries = 0;
  QObject::connect(poll, &QTimer::timeout, [&found, &tries, poll] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      if (++tries > 500) poll->stop();
      return;
    }
    poll->stop();
    if (!QTest::qWaitForWindowExposed(modal)) return;
    found = AccessibleNames::Missing(modal, true);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  poll->start();
  open();
  delete poll;
  return found;
}

// Whether every page in view has its picture at the size shown, so that two
// grabs of the page area differ only by what the window draws over it.
bool PagesInViewDrawn(TMainWindow* w) {
  if (!w->CurrentPageDrawn()) return false;
  const TPageLayoutView* view = w->LayoutViewWidget();
  if (!view || !view->isVisible()) return true;
  const QRect room = view->viewport()->rect();
  for (int page = 1; page <= w->PageDrawQueue()->PageCount(); ++page) {
    if (!view->PageInView(page).intersects(room)) continue;
    bool exact = false;
    if (w->PageDrawQueue()->Cached(page, view->PagePixels(page), w->ShownQuarterTurns() * 90, &exact).isNull() ||
        !exact)
      return false;
  }
  return true;
}

// Each control found, on a line of its own (a failure's message is cut short).
void Report(const QStringList& found) {
  for (const QString& line : found) qWarning("%s", qPrintable(line));
}

}  // namespace

class AccessibilityTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void walkFindsANamelessField();
  void mainWindowControlsHaveNames();
  void dialogControlsHaveNamesAndDescriptions();
  void pageAreaSaysItsPageAndText_data();
  void pageAreaSaysItsPageAndText();
  void tabGoesThroughTheWindowInOrder();
  void pageAreaTakesTheKeyboardWhenADocumentOpens();

 private:
  // A window on the navigation document with the find bar, the outline
  // and the thumbnails shown.
  std::unique_ptr<TMainWindow> WindowWithEverythingShown();
  QTemporaryDir dir_;
  QString nav_;
};

void AccessibilityTest::initTestCase() {
  QVERIFY(dir_.isValid());
  nav_ = dir_.filePath("nav.pdf");
  QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                             {QStringLiteral(VELOMIRA_SOURCE_DIR "/tests/app/navigation_pdf.py"), nav_,
                              QStringLiteral("8")}),
           0);
}

void AccessibilityTest::init() { QFile::remove(SettingsFile()); }

std::unique_ptr<TMainWindow> AccessibilityTest::WindowWithEverythingShown() {
  auto w = MakeWindow(nav_);
  if (!w->Widgets().ThumbnailsItem->isChecked()) w->Widgets().ThumbnailsItem->trigger();
  if (!w->Widgets().OutlineItem->isChecked()) w->Widgets().OutlineItem->trigger();
  w->Widgets().FindItem->trigger();
  QCoreApplication::processEvents();
  return w;
}

void AccessibilityTest::walkFindsANamelessField() {
  // A field without a label names nothing; a named one with a tool tip
  // passes, as does one named by the label it is the buddy of.
  QDialog scratch;
  auto* form = new QFormLayout(&scratch);
  auto* nameless = new QLineEdit(&scratch);
  nameless->setObjectName(QStringLiteral("Scratch"));
  form->addRow(nameless);
  auto* labelled = new QLineEdit(&scratch);
  labelled->setToolTip(QStringLiteral("Where the files go"));
  auto* label = new QLabel(QStringLiteral("&Folder:"), &scratch);
  label->setBuddy(labelled);
  form->addRow(label, labelled);
  scratch.show();
  QVERIFY(QTest::qWaitForWindowExposed(&scratch));
  const QStringList found = AccessibleNames::Missing(&scratch, true);
  QCOMPARE(found.size(), 2);
  QVERIFY2(found[0].startsWith(QStringLiteral("no name: QLineEdit#Scratch (EditableText) at QDialog / QLineEdit#Scratch")),
           qPrintable(found[0]));
  QVERIFY2(found[1].startsWith(QStringLiteral("no description: \"\" QLineEdit#Scratch")), qPrintable(found[1]));
  nameless->setAccessibleName(QStringLiteral("Scratch"));
  QCOMPARE(AccessibleNames::Missing(&scratch, false), QStringList());
  QCOMPARE(AccessibleNames::Missing(&scratch, true).size(), 1);
  nameless->setAccessibleDescription(QStringLiteral("A field of the test"));
  QCOMPARE(AccessibleNames::Missing(&scratch, true), QStringList());
  // A hidden control is not met.
  nameless->setAccessibleName(QString());
  nameless->hide();
  QCOMPARE(AccessibleNames::Missing(&scratch, true), QStringList());
}

void AccessibilityTest::mainWindowControlsHaveNames() {
  auto w = WindowWithEverythingShown();
  QVERIFY(w->Navigation().FindBar()->isVisible());
  QVERIFY(w->Navigation().OutlineDock()->isVisible());
  QVERIFY(w->Widgets().ThumbnailsDock->isVisible());
  QStringList found;
  for (const int layout : {0, 1}) {
    w->ZoomAndLayout().SetPageLayout(layout, true);
    QCoreApplication::processEvents();
    for (const QString& line : AccessibleNames::Missing(w.get(), false))
      found << QStringLiteral("layout %1: %2").arg(layout).arg(line);
  }
  Report(found);
  QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 nameless controls, listed above").arg(found.size())));
}

void AccessibilityTest::dialogControlsHaveNamesAndDescriptions() {
  auto w = MakeWindow(nav_);
  QStringList found;
  auto note = [&found](const QString& dialog, const QStringList& lines) {
    for (const QString& line : lines) found << dialog + QStringLiteral(": ") + line;
  };
  // The program's own dialogs, shown by the window's commands and walked
  // when the window would wait for them.
  QString dialogName;
  int shown = 0;
  dialogs_->modal = [&](QDialog& dialog) {
    ++shown;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
      found << dialogName + QStringLiteral(": not shown");
      return;
    }
    note(dialogName, AccessibleNames::Missing(&dialog, true));
  };
  w->ViewerSettingsToChange().AutoSaveFolder = dir_.filePath("out");
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"General Settings", [&] { w->SettingsAndShortcuts().GeneralSettings(); }},
      {"Hotkey Settings", [&] { w->SettingsAndShortcuts().HotkeySettings(); }},
      {"Email Settings", [&] { w->SaveSendPrint().EmailSettings(); }},
      {"About", [&] { w->SettingsAndShortcuts().About(); }},
      {"Adjust", [&] { w->CropCopy().CopyAsImageAndAdjust(); }},
      {"Save crop area of pages", [&] {
         w->Widgets().CropButton->trigger();
         const QPointF origin = w->PageViewWidget()->PictureOrigin();
         w->OnPageMouseDown(Qt::LeftButton, origin + QPointF(20, 20));
         w->OnPageMouseMove(Qt::LeftButton, origin + QPointF(120, 90));
         w->SaveSendPrint().SaveCropAreaOfPages();
         w->Widgets().CropButton->trigger();
       }},
  };
  for (const auto& [name, command] : commands) {
    dialogName = QString::fromLatin1(name);
    const int before = shown;
    command();
    if (shown == before) found << dialogName + QStringLiteral(": did not come up (%1)").arg(dialogs_->messages.join(u'|'));
  }
  // The questions asked in Qt's own input and message boxes, asked again
  // in the real boxes with the same words.
  w->GoToPage();
  w->ZoomAndLayout().ZoomTo();
  w->SaveSendPrint().Properties();
  const QString open = dir_.filePath("open.pdf");
  const QString locked = dir_.filePath("locked.pdf");
  QVERIFY(TestPdf::Write(open, TestPdf::Make(2)));
  if (QProcess::execute("qpdf", {"--encrypt", "user", "owner", "256", "--", open, locked}) == 0) {
    w->Document().SetFileToOpen(locked);
    w->Open(false);
  } else {
    qWarning("qpdf is not installed: the password prompt is not walked");
  }
  TQtViewerDialogs real;
  QStringList titles;  // the password is asked up to three times in the same box
  for (const TScriptedDialogs::TPrompt& prompt : dialogs_->prompts) {
    if (titles.contains(prompt.title)) continue;
    titles << prompt.title;
    note(prompt.title, WalkModalDialog([&] {
           QString value = prompt.offered;
           real.InputText(w.get(), prompt.title, prompt.prompt, value, prompt.secret);
         }));
  }
  for (int i = 0; i < dialogs_->messages.size(); ++i) {
    note(dialogs_->messageTitles[i],
         WalkModalDialog([&] { real.ShowMessage(w.get(), dialogs_->messageTitles[i], dialogs_->messages[i]); }));
  }
  QVERIFY(dialogs_->prompts.size() >= 2);
  Report(found);
  QVERIFY2(found.isEmpty(),
           qPrintable(QStringLiteral("%1 controls without a name or description, listed above").arg(found.size())));
}

void AccessibilityTest::pageAreaSaysItsPageAndText_data() {
  QTest::addColumn<int>("layout");
  QTest::newRow("single page") << 0;
  QTest::newRow("continuous") << 1;
}

void AccessibilityTest::pageAreaSaysItsPageAndText() {
  QFETCH(int, layout);
  const QString file = dir_.filePath("three.pdf");
  QVERIFY(TestPdf::Write(file, TestPdf::Make(3)));
  auto w = MakeWindow(file);
  w->ZoomAndLayout().SetPageLayout(layout, false);
  QCoreApplication::processEvents();
  QAccessibleInterface* area = QAccessible::queryAccessibleInterface(w->PageAreaWidget());
  QVERIFY(area);
  QCOMPARE(area->role(), QAccessible::Document);
  QCOMPARE(area->text(QAccessible::Name), QStringLiteral("Page 1 of 3"));
  QAccessibleTextInterface* text = area->textInterface();
  QVERIFY(text);
  // The text comes from a thread of its own: at first there may be none.
  QTRY_VERIFY(text->text(0, text->characterCount()).contains(QStringLiteral("Page 1")));

  w->NextPage();
  QCOMPARE(area->text(QAccessible::Name), QStringLiteral("Page 2 of 3"));
  QTRY_VERIFY(text->text(0, text->characterCount()).contains(QStringLiteral("Page 2")));
  QVERIFY(!text->text(0, text->characterCount()).contains(QStringLiteral("Page 1")));
  // Back on page 1 the text is there at once: it was kept.
  w->PreviousPage();
  QCOMPARE(area->text(QAccessible::Name), QStringLiteral("Page 1 of 3"));
  QVERIFY(text->text(0, text->characterCount()).contains(QStringLiteral("Page 1")));
  int start = -1, end = -1;
  QCOMPARE(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), QStringLiteral("Page"));
}

void AccessibilityTest::tabGoesThroughTheWindowInOrder() {
  auto w = WindowWithEverythingShown();
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  QWidget* area = w->PageAreaWidget();
  QWidget* pageBox = w->Widgets().PageNumberBox;
  QWidget* findField = w->Navigation().FindBar()->Field();
  QWidget* outline = w->Navigation().Outline()->Tree();
  // The pages are drawn off the window's thread: the grabs below compare
  // once they are all there.
  QTRY_VERIFY_WITH_TIMEOUT(PagesInViewDrawn(w.get()), 120000);
  QCoreApplication::processEvents();
  // The area with the margin round it, where the focus ring goes.
  const QRect withMargin = area->geometry().adjusted(-4, -4, 4, 4);
  const QImage unfocused = area->parentWidget()->grab(withMargin).toImage();
  const QRect areaInWindow(area->mapTo(w.get(), QPoint()), area->size());
  const QImage page = w->grab(areaInWindow).toImage();
  pageBox->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), pageBox);
  QList<QWidget*> order{pageBox};
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (now == pageBox || !now) break;
    order << now;
  }
  QCOMPARE(QApplication::focusWidget(), pageBox);  // round to the start
  QStringList names;
  for (const QWidget* widget : order)
    names << QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
  const qsizetype fieldAt = order.indexOf(findField), areaAt = order.indexOf(area), outlineAt = order.indexOf(outline);
  QVERIFY2(fieldAt > 0 && areaAt > fieldAt && outlineAt > areaAt, qPrintable(names.join(QStringLiteral(", "))));
  // Only the find bar's controls lie between its field and the page area.
  for (qsizetype i = fieldAt; i < areaAt; ++i)
    QVERIFY2(w->Navigation().FindBar()->isAncestorOf(order[i]) || order[i] == findField, qPrintable(names.join(u',')));

  // The page area shows that it has the keyboard, and stops showing it when
  // the keyboard moves on.
  area->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  QVERIFY(area->hasFocus());
  QVERIFY(area->parentWidget()->grab(withMargin).toImage() != unfocused);
  QCOMPARE(w->grab(areaInWindow).toImage(), page);  // the ring covers nothing of the page
  QTest::keyClick(area, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), outline);
  QCOMPARE(area->parentWidget()->grab(withMargin).toImage(), unfocused);
}

void AccessibilityTest::pageAreaTakesTheKeyboardWhenADocumentOpens() {
  // Without a page the keyboard is elsewhere; the page's keys belong to the
  // page once it is there.
  auto w = MakeWindow(QString());
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  w->Document().SetFileToOpen(nav_);
  w->Open(false);
  QCOMPARE(w->Document().PageCount(), 8);
  QTRY_VERIFY(w->PageAreaWidget()->hasFocus());
}

QTEST_MAIN(AccessibilityTest)
#include "test_app_accessibility.moc"
