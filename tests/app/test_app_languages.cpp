// SPDX-License-Identifier: Apache-2.0
// The viewer in the desktop's language: run once under a German desktop and
// once under C (VELOMIRA_TEST_LANGUAGE says which is expected). The window's
// menus, a dialog, a message and Qt's own buttons speak that language, and
// within each menu no two items share a shortcut letter.
#include <QAction>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/AdjustDialog.h"
#include "app/MainWindow.h"
#include "app/Translations.h"
#include "app/SendTo.h"
#include "app/ViewGeometry.h"
#include "app/ViewerDialogs.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// "where: letter x of "A" and "B"" for every two visible entries of texts
// (titles of one menu, or of the menu bar) that share a shortcut letter.
QStringList SharedLetters(const QString& where, const QList<QAction*>& actions) {
  QStringList clashes;
  QHash<QChar, QString> taken;
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible()) continue;
    const QChar letter = SendTo::ShortcutLetter(action->text());
    if (letter.isNull()) continue;
    if (taken.contains(letter))
      clashes << QStringLiteral("%1: letter %2 of \"%3\" and \"%4\"").arg(where, letter, taken[letter], action->text());
    else
      taken.insert(letter, action->text());
  }
  return clashes;
}

// The same for a menu and, each on its own, its submenus.
QStringList SharedLettersInMenu(const QString& where, const QMenu& menu) {
  QStringList clashes = SharedLetters(where, menu.actions());
  for (QAction* action : menu.actions())
    if (action->menu() && action->isVisible())
      clashes += SharedLettersInMenu(where + QStringLiteral(" > ") + action->text(), *action->menu());
  return clashes;
}

}  // namespace

class LanguagesTest : public TWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void languageFollowsThePreferenceOrder_data();
  void languageFollowsThePreferenceOrder();
  void menuBarSpeaksTheDesktopLanguage();
  void noTwoItemsOfAMenuShareAShortcutLetter();
  void dialogAndMessagesSpeakTheDesktopLanguage();
  void qtButtonsSpeakTheDesktopLanguage();

 private:
  bool German() const { return language_ == QLatin1String("de"); }
  // Checks that shown is source as the desktop's language has it: the
  // English source under C, its German translation (which must differ)
  // under German. args fill the %1... placeholders.
  void CheckSpeaks(const QString& shown, const char* context, const char* source, const QStringList& args = {});

  QString language_;
  QTemporaryDir dir_;
  QString pdf_;
};

void LanguagesTest::initTestCase() {
  language_ = Translations::InstallForDesktop(*QCoreApplication::instance());
  QCOMPARE(language_, qEnvironmentVariable("VELOMIRA_TEST_LANGUAGE"));
  QVERIFY(dir_.isValid());
  pdf_ = dir_.filePath(QStringLiteral("letter.pdf"));
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make(2)));
}

void LanguagesTest::CheckSpeaks(const QString& shown, const char* context, const char* source,
                                const QStringList& args) {
  QString expected = German() ? QCoreApplication::translate(context, source) : QString::fromUtf8(source);
  if (German()) {
    QVERIFY2(expected != QString::fromUtf8(source), qPrintable(QStringLiteral("no German for \"%1\" in %2")
                                                                    .arg(QString::fromUtf8(source),
                                                                         QString::fromLatin1(context))));
  }
  for (const QString& arg : args) expected = expected.arg(arg);
  QCOMPARE(shown, expected);
}

void LanguagesTest::languageFollowsThePreferenceOrder_data() {
  QTest::addColumn<QStringList>("preferred");
  QTest::addColumn<QStringList>("available");
  QTest::addColumn<QString>("chosen");
  const QStringList de{QStringLiteral("de")};
  QTest::newRow("German desktop") << QStringList{QStringLiteral("de-DE")} << de << QStringLiteral("de");
  QTest::newRow("Austrian German") << QStringList{QStringLiteral("de-AT"), QStringLiteral("de")} << de
                                   << QStringLiteral("de");
  QTest::newRow("C") << QStringList{QStringLiteral("C")} << de << QString();
  QTest::newRow("English desktop") << QStringList{QStringLiteral("en-US")} << de << QString();
  // English first: the texts' own language wins over a translation further down.
  QTest::newRow("English before German") << QStringList{QStringLiteral("en-GB"), QStringLiteral("de-DE")} << de
                                         << QString();
  // A language without a translation is passed over for the next one.
  QTest::newRow("French, then German") << QStringList{QStringLiteral("fr-FR"), QStringLiteral("de-DE")} << de
                                       << QStringLiteral("de");
  QTest::newRow("French only") << QStringList{QStringLiteral("fr-FR")} << de << QString();
  // A translation for a country is taken before the language's own.
  QTest::newRow("Brazilian Portuguese")
      << QStringList{QStringLiteral("pt-BR")} << QStringList{QStringLiteral("pt"), QStringLiteral("pt_BR")}
      << QStringLiteral("pt_BR");
  QTest::newRow("Portuguese of Portugal")
      << QStringList{QStringLiteral("pt-PT")} << QStringList{QStringLiteral("pt"), QStringLiteral("pt_BR")}
      << QStringLiteral("pt");
  QTest::newRow("nothing preferred") << QStringList{} << de << QString();
}

void LanguagesTest::languageFollowsThePreferenceOrder() {
  QFETCH(QStringList, preferred);
  QFETCH(QStringList, available);
  QFETCH(QString, chosen);
  QCOMPARE(Translations::ChooseLanguage(preferred, available), chosen);
  // German is built in, whatever the desktop's language.
  QVERIFY(Translations::Available().contains(QStringLiteral("de")));
}

void LanguagesTest::menuBarSpeaksTheDesktopLanguage() {
  auto w = MakeWindow();
  QStringList titles;
  for (QAction* action : w->menuBar()->actions())
    if (action->isVisible()) titles << action->text();
  const QStringList expected =
      German() ? QStringList{"&Datei", "&Ansicht", "&Seite", "&Kopieren", "Se&nden", "&Optionen", "E&xtras",
                             "&Fenster", "&Hilfe"}
               : QStringList{"&File", "&View", "&Page", "&Copy", "&Send", "&Options", "&Tools", "&Window", "&Help"};
  QCOMPARE(titles, expected);
}

void LanguagesTest::noTwoItemsOfAMenuShareAShortcutLetter() {
  auto w = MakeWindow(pdf_);
  QStringList clashes = SharedLetters(QStringLiteral("menu bar"), w->menuBar()->actions());
  for (QAction* action : w->menuBar()->actions())
    if (action->menu()) clashes += SharedLettersInMenu(action->text(), *action->menu());
  QVERIFY(w->Widgets().PageMenu);
  clashes += SharedLettersInMenu(QStringLiteral("the page's context menu"), *w->Widgets().PageMenu);
  // The adjust window's context menu on its preview, opened on a crop area.
  if (w->Crop().State() != 1) w->Widgets().CropButton->trigger();
  const QPoint origin = w->PageViewWidget()->PictureOrigin().toPoint();
  QTest::mousePress(w->PageViewWidget(), Qt::LeftButton, {}, origin + QPoint(20, 30));
  QTest::mouseMove(w->PageViewWidget(), origin + QPoint(120, 80));
  QTest::mouseRelease(w->PageViewWidget(), Qt::LeftButton, {}, origin + QPoint(220, 130));
  bool adjusted = false;
  dialogs_->adjust = [&](TAdjustDialog& f) {
    adjusted = true;
    QVERIFY(f.PreviewMenu);
    clashes += SharedLettersInMenu(QStringLiteral("the adjust window's preview menu"), *f.PreviewMenu);
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QVERIFY(adjusted);
  QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
}

void LanguagesTest::dialogAndMessagesSpeakTheDesktopLanguage() {
  auto w = MakeWindow(pdf_);
  // A dialog of the viewer's own.
  QString title;
  dialogs_->modal = [&](QDialog& d) { title = d.windowTitle(); };
  w->SettingsAndShortcuts().GeneralSettings();
  CheckSpeaks(title, "TSaveSettingsDialog", "General Settings");
  // An input box and the status bar's answer to a wrong value.
  dialogs_->answers = {QStringLiteral("0")};
  w->ZoomAndLayout().ZoomTo();
  QVERIFY(!dialogs_->prompts.empty());
  CheckSpeaks(dialogs_->prompts.back().title, "TMainWindow", "Zoom To...");
  CheckSpeaks(w->Widgets().StatusPanel[0]->text(), "TMainWindow", "Zoom rate must be a whole number from 1 to %1.",
              {QString::number(ViewGeometry::kMaxZoomPercent)});
  // A message box.
  const QString broken = dir_.filePath(QStringLiteral("broken.pdf"));
  QVERIFY(TestPdf::Write(broken, QByteArray("not a PDF file")));
  dialogs_->fileToOpen = broken;
  w->Open(true);
  QVERIFY(!dialogs_->messages.isEmpty());
  CheckSpeaks(dialogs_->messages.last(), "TMainWindow", "The file \"%1\" could not be opened as a PDF document.",
              {QStringLiteral("broken.pdf")});
}

void LanguagesTest::qtButtonsSpeakTheDesktopLanguage() {
  // The viewer's real input box (Go To, Zoom To) with Qt's own buttons.
  QStringList buttons;
  QTimer::singleShot(0, [&buttons] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    if (auto* row = box->findChild<QDialogButtonBox*>())
      for (QAbstractButton* button : row->buttons()) buttons << button->text().remove(QLatin1Char('&'));
    qobject_cast<QDialog*>(box)->reject();
  });
  TQtViewerDialogs dialogs;
  QString value;
  QVERIFY(!dialogs.InputText(nullptr, QStringLiteral("Go To..."), QStringLiteral("Page:"), value, false));
  QVERIFY2(buttons.contains(German() ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel")),
           qPrintable(buttons.join(QStringLiteral(", "))));
}

QTEST_MAIN(LanguagesTest)
#include "test_app_languages.moc"
