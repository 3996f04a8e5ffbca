// SPDX-License-Identifier: Apache-2.0
// Settings and the dialogs around them on the offscreen platform: the stored
// values and their readers, the shortcut keys, the general settings and
// hotkey dialogs, the sound player, tips of the day, the about box, the PDF
// association in a private home folder and the launchers.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QPainter>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTextDocument>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <functional>

#include "app/DesktopIntegration.h"
#include "app/ShortcutSettingsDialog.h"
#include "app/SaveSettingsDialog.h"
#include "app/TipsOfTheDay.h"
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/ViewerSettings.h"
#include "tests/app/WindowFixture.h"

namespace {

// The sound service's calls, recorded instead of played.
class TRecordingPlayer final : public TSoundPlayer {
 public:
  QStringList calls;

 protected:
  void PlayEvent(const QString& name) override { calls << QStringLiteral("event ") + name; }
  void PlayWaveFile(const QString& file) override { calls << QStringLiteral("wave ") + file; }
  void CancelSounds() override { calls << QStringLiteral("cancel"); }
};

// An unopenable or missing file reads as an empty string, so QTRY_COMPARE polling on a record file
// simply keeps waiting until the writer has produced it.
QString ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The body is shell text behind a "#!/bin/sh" line, and the owner-execute bit is added so a PATH
// lookup finds the file runnable. Returns false if the file cannot be opened or its permissions
// cannot be set.
bool WriteScript(const QString& path, const QByteArray& body) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write("#!/bin/sh\n" + body);
  file.close();
  return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Creates or truncates the file with the single byte "x" and is true only when that byte was
// written; a later test reads the "x" back to show a file was left alone.
bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// A home folder of its own for the desktop's files: HOME, XDG_DATA_HOME (made
// and returned) and XDG_CONFIG_HOME point into it.
QString UsePrivateHome(const QString& home) {
  // Only the data folder is created here; the config folder is left for the code under test to
  // make, so a test can check that nothing was written there.
  const QString data = home + "/.local/share";
  QDir().mkpath(data);
  // These variables change the whole process for the rest of the run, so each desktop test calls
  // this again with a home folder of its own.
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_DATA_HOME", data.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
  return data;
}

// Runs a program and gives what it printed (empty when it failed).
QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // The wait is capped at 30 seconds; a timeout, a failed start or a non-zero exit all give an
  // empty string, so a missing tool makes the caller's comparison fail instead of hanging.
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

// Builds on the window fixture, which supplies MakeWindow, the recorded dialogs in dialogs_, the
// prepareWindow_ hook and the settings folder and file. Each test starts from an absent settings
// file unless it writes one with WriteSettings.
class SettingsTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  // Stored values.
  void optionsText();
  void wronglyTypedValuesCountAsMissing();
  void keysReader_data();
  void keysReader();
  void shortcutValuesAndKeys();
  void keysAtStartUp();
  void unwritableSettingsAreReported();
  // Dialogs.
  void hotkeyChecks_data();
  void hotkeyChecks();
  void hotkeyDialog();
  void hotkeyDialogEscAndEnter_data();
  void hotkeyDialogEscAndEnter();
  void generalSettingsDialog();
  void namingLength_data();
  void namingLength();
  void testSound();
  // Tips, about box.
  void tipNumbers();
  void tipsAtStartUp_data();
  void tipsAtStartUp();
  void tipKeepsTheGradientAroundItsText();
  void aboutBoxPictures();
  void aboutBoxSaysTheLicence();
  // Desktop.
  void associationInAPrivateHome();
  void associationOfAnInstalledProgram();
  void associationFailuresChangeNothing();
  void launchersOpenTheirTargets();
  void launchersSayWhenNothingStarted_data();
  void launchersSayWhenNothingStarted();

 private:
  // Writes the given keys and string values into the INI settings file that the next window made
  // will read.
  void WriteSettings(const QMap<QString, QString>& values);

  // One temporary folder serves the whole run; tests use differently named subfolders in it so
  // their files do not meet.
  QTemporaryDir dir_;
  // The PATH the run started with, kept so every test that swaps in a folder of fake programs can
  // put it back.
  QByteArray path_;
};

void SettingsTest::initTestCase() {
  path_ = qgetenv("PATH");
  // Every window made here gets a recording player in place of the real sound service; testSound's
  // static_cast to TRecordingPlayer depends on this.
  prepareWindow_ = [](TMainWindow& w) { w.SetSoundPlayer(std::make_unique<TRecordingPlayer>()); };
}

void SettingsTest::init() {
  QVERIFY(dir_.isValid());
  UseSettingsFolder(dir_.path());
  // Removing the file makes every test start from the built-in defaults unless it writes its own
  // values first.
  QFile::remove(SettingsFile());
  // PATH is restored here as well as in cleanup, because a failing check returns from a test
  // before its own restore line runs.
  qputenv("PATH", path_);
}

void SettingsTest::cleanup() { qputenv("PATH", path_); }

void SettingsTest::WriteSettings(const QMap<QString, QString>& values) {
  QSettings store(SettingsFile(), QSettings::IniFormat);
  // Values go in as strings, which is how the wrongly typed cases can put text where a number is
  // expected; sync flushes them before the window reads the file.
  for (auto it = values.begin(); it != values.end(); ++it) store.setValue(it.key(), it.value());
  store.sync();
}

// ---- Stored values ----

void SettingsTest::optionsText() {
  // Ten characters are ignored whole.
  WriteSettings({{"Options", "1101110011"}});
  {
    // With the ten-character text ignored, the status bar stays visible and tips and Silent Mode
    // stay off, as with no Options at all.
    auto w = MakeWindow();
    QVERIFY(w->statusBar()->isVisible());
    QVERIFY(!w->ViewerSettings().ShowTipsAtStartup);
    QVERIFY(!w->ViewerSettings().SilentMode);
  }
  // Eleven: keep the toolbar, hide the status bar, tips, preview copying, Quick
  // Save and Silent Mode on, result and sound off, main window maximised.
  WriteSettings({{"Options", "11011100110"}});
  auto w = MakeWindow();
  QVERIFY(w->MainToolBarWidget()->isVisible());
  QVERIFY(!w->statusBar()->isVisible());
  QVERIFY(w->ViewerSettings().ShowTipsAtStartup && w->ViewerSettings().AllowPreviewCopySave && w->ViewerSettings().QuickSaveEnabled);
  QVERIFY(!w->ViewerSettings().ShowResultOnStatusBar && !w->ViewerSettings().PlaySoundOnSave);
  QVERIFY(w->Widgets().SilentModeItem->isChecked());
  QVERIFY(w->Widgets().MaximizeMainItem->isChecked() && !w->Widgets().MaximizePreviewItem->isChecked());
  QVERIFY(w->Widgets().tipTimer_->isActive());
  // Quick Save at start: the menu item and the button say so.
  QCOMPARE(w->SaveAsMenuItem()->text(), QStringLiteral("Quick &Save"));
  // Image 34 is the save button's picture for Quick Save; generalSettingsDialog expects the same
  // number once Quick Save is turned on there.
  QCOMPARE(w->Widgets().saveButtonImage_, 34);
  // Closing the window writes the settings back; the eleven-character Options text must come out
  // exactly as it went in.
  w->close();
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("Options").toString(), QStringLiteral("11011100110"));
}

void SettingsTest::wronglyTypedValuesCountAsMissing() {
  // "twenty" is no number, so NamingLength reads as 20; the valid "3" is taken; "1e3" is not a
  // plain integer, so Tips reads as 0.
  WriteSettings({{"NamingLength", "twenty"}, {"FileType", "3"}, {"Tips", "1e3"}, {"EmailProgram", "1"}});
  auto w = MakeWindow();
  QCOMPARE(w->ViewerSettings().NamingLength, 20);
  QCOMPARE(w->ViewerSettings().FileType, 3);
  QCOMPARE(w->ViewerSettings().Tips, 0);
  QCOMPARE(w->Widgets().emailButtonImage_, 19);
}

void SettingsTest::keysReader_data() {
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QList<int>>("values");
  QTest::addColumn<int>("count");
  // Every row expects exactly kShortcutCount values; slots the text does not fill stay 0, meaning
  // no shortcut.
  const QList<int> none(kShortcutCount, 0);
  QList<int> defaults(kDefaultShortcuts.begin(), kDefaultShortcuts.end());
  QTest::newRow("default") << kDefaultKeysText << defaults << 13;
  QList<int> first = none;
  first[0] = 16451;
  // Reading stops at the first empty part: only 16451 is taken, the 16457 after "||" is not, and
  // the count is 1.
  QTest::newRow("empty part ends") << "16451||16457" << first << 1;
  // A leading bar makes the first part empty, so nothing at all is read.
  QTest::newRow("leading bar") << "|16451" << none << 0;
  QTest::newRow("empty") << "" << none << 0;
  QList<int> junk = none;
  junk[0] = 16451;
  junk[3] = 16457;
  junk[4] = 12;
  // Bad parts still use up a slot: 70000 and "abc" give 0 in slots 1 and 2, 16457 lands in slot 3,
  // and " 1x2 " keeps its digits to give 12, so five parts are counted.
  QTest::newRow("junk and large values one by one") << "16451|70000|abc|16457| 1x2 " << junk << 5;
  QList<int> long14 = defaults;
  // Parts past the thirteenth are dropped and the count stays at 13.
  QTest::newRow("beyond thirteen") << kDefaultKeysText + "|16463|16468" << long14 << 13;
  // A number too large for an int gives 0 in its slot but still counts, so 16451 lands in slot 1
  // and two parts are read.
  QTest::newRow("overflow") << "99999999999999999999|16451" << QList<int>({0, 16451, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                            << 2;
}

void SettingsTest::keysReader() {
  QFETCH(QString, keys);
  QFETCH(QList<int>, values);
  QFETCH(int, count);
  // Starting from -1 shows that ParseKeys really wrote the count, since 0 is a valid result.
  int read = -1;
  const TShortcutValues got = ParseKeys(keys, &read);
  QCOMPARE(QList<int>(got.begin(), got.end()), values);
  QCOMPARE(read, count);
  // DigitsToInt keeps only the digits: " a1b2 " becomes "12", which is 12; text with no digits
  // gives 0. The junk row above relies on this.
  QCOMPARE(DigitsToInt(QStringLiteral(" a1b2 ")), 12);
  QCOMPARE(DigitsToInt(QStringLiteral("none")), 0);
}

void SettingsTest::shortcutValuesAndKeys() {
  const QStringList texts = {"Ctrl+C",     "Ctrl+X",     "Ctrl+I",     "Ctrl+S",     "Ctrl+E",
                             "Ctrl+Alt+W", "Ctrl+Alt+P", "Ctrl+Alt+E", "Ctrl+Alt+V", "Ctrl+Alt+B",
                             "Ctrl+Alt+A", "Ctrl+Alt+I", "Ctrl+Alt+C"};
  // Each default value must turn into the listed key text and back into the same number, so the
  // two conversions are exact inverses for all thirteen defaults.
  for (int i = 0; i < kShortcutCount; ++i) {
    const QKeySequence sequence = ShortcutToKeySequence(kDefaultShortcuts[i]);
    QCOMPARE(sequence.toString(QKeySequence::PortableText), texts[i]);
    QCOMPARE(KeySequenceToShortcut(sequence), kDefaultShortcuts[i]);
  }
  // The Shift bit is 0x2000 and F5 is stored as code 0x74; both directions are checked.
  QCOMPARE(KeySequenceToShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5)), 0x2000 | 0x74);
  QCOMPARE(ShortcutToKeySequence(0x2000 | 0x74), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  QVERIFY(ShortcutToKeySequence(0).isEmpty());
  QVERIFY(ShortcutToKeySequence(0x4000 | 0x07).isEmpty());  // no key of that code
  QCOMPARE(KeySequenceToShortcut(QKeySequence()), 0);
}

void SettingsTest::keysAtStartUp() {
  // Since reading stops at the empty part, only the first operation gets a shortcut and every
  // other slot is 0.
  WriteSettings({{"Keys", "16451||16457"}});
  auto w = MakeWindow();
  // The copy-as-text command in the menu bar and in the page menu share one stored value, so both
  // show Ctrl+C.
  QCOMPARE(w->Widgets().CopyAsTextItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  QCOMPARE(w->Widgets().PageMenuCopyAsText->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  const TWindowWidgets& widgets = w->Widgets();
  for (QAction* item : std::initializer_list<QAction*>{widgets.CopyAsImageItem, widgets.PageMenuCopyAsImage,
                                                       widgets.CopyAsImageAndAdjustItem, widgets.PageMenuCopyAsImageAndAdjust,
                                                       widgets.SaveAsItem, widgets.SendAsEmailItem, widgets.SendToWordItem,
                                                       widgets.SendToCorelItem}) {
    // The item's text is printed on failure to name the action that still has a shortcut.
    QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->text()));
  }
  // The Keys text comes back as it was.
  w->close();
  // The stored text is not rebuilt from the parsed values, so the empty part survives the round
  // trip.
  QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value("Keys").toString(), QStringLiteral("16451||16457"));
}

void SettingsTest::unwritableSettingsAreReported() {
  // The settings file's folder is a file: nothing can be written there.
  QVERIFY(Touch(dir_.filePath("not-a-folder")));
  UseSettingsFolder(dir_.filePath("not-a-folder"));
  auto w = MakeWindow();
  w->close();
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY(dialogs_->messages.first().startsWith(QStringLiteral("The settings could not be saved")));
}

// ---- Dialogs ----

void SettingsTest::hotkeyChecks_data() {
  QTest::addColumn<QList<int>>("values");
  QTest::addColumn<QString>("message");
  QList<int> defaults(kDefaultShortcuts.begin(), kDefaultShortcuts.end());
  // With the defaults there is no clash, and an empty message means the values are accepted.
  QTest::newRow("defaults") << defaults << QString();
  QList<int> v = defaults;
  v[4] = kShortcutGoTo;
  // Slot 4 set to the key reserved for Go To Page is refused with a message that names both the
  // key and that operation.
  QTest::newRow("Ctrl+G") << v << "Ctrl+G is in use by Go To Page operation.";
  v = defaults;
  v[12] = kShortcutOpen;
  v[2] = kShortcutZoomTo;
  // Two slots now use reserved keys; the message names the one met first, slot 2 with Zoom To
  // Ratio's key, not slot 12 with Open's.
  QTest::newRow("first in order") << v << "Ctrl+T is in use by Zoom To Ratio operation.";
  v = defaults;
  v[1] = v[9] = v[11] = 0;
  // Several slots at 0 do not count as duplicates of one another.
  QTest::newRow("several without a shortcut") << v << QString();
  v = defaults;
  v[1] = v[0];
  v[5] = v[7];
  // Two pairs clash, (0,1) and (5,7); the message names the key of the pair found last, slot 7's
  // Ctrl+Alt+E.
  QTest::newRow("the last pair is named") << v << "Hotkey Ctrl+Alt+E is in use by two differnt operations.";
}

void SettingsTest::hotkeyChecks() {
  QFETCH(QList<int>, values);
  QFETCH(QString, message);
  // The array is zero-filled first so any slot the row does not give reads as no shortcut.
  TShortcutValues array{};
  std::copy(values.begin(), values.end(), array.begin());
  QCOMPARE(CheckShortcuts(array), message);
}

void SettingsTest::hotkeyDialog() {
  // The dialog is expected to show Ctrl+D in the first field and the default Ctrl+X in the second.
  WriteSettings({{"Keys", "16452||16457"}});  // Ctrl+D for copy as text; the rest stays as it was
  auto w = MakeWindow();
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TShortcutSettingsDialog&>(d);
    QCOMPARE(f.windowTitle(), QStringLiteral("Hotkey Settings"));
    QCOMPARE(f.HotKeys[0]->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QCOMPARE(f.HotKeys[1]->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_X));
    // Ctrl+G is refused and the window stays open.
    f.HotKeys[6]->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Pressing OK with a reserved key shows the refusal and leaves the dialog open, not accepted.
    f.OnOk();
    QCOMPARE(dialogs_->messages.last(), QStringLiteral("Ctrl+G is in use by Go To Page operation."));
    QCOMPARE(f.result(), int(QDialog::Rejected));
    // OnDefaults puts all thirteen fields back to kDefaultShortcuts, which also drops the refused
    // Ctrl+G.
    f.OnDefaults();
    QCOMPARE(f.Values(), kDefaultShortcuts);
    f.HotKeys[3]->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    f.HotKeys[12]->clear();
    // This OK carries Ctrl+Shift+S for Save and nothing for the last operation, so the dialog is
    // accepted.
    f.OnOk();
  };
  w->SettingsAndShortcuts().HotkeySettings();
  QCOMPARE(w->SaveAsMenuItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  QVERIFY(w->Widgets().SendToCorelItem->shortcut().isEmpty());
  QCOMPARE(w->Widgets().CopyAsTextItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  // Slot 3 now reads 24659, the Ctrl and Shift bits plus S, and the cleared slot 12 reads 0; the
  // first slot is back to its default after OnDefaults.
  QCOMPARE(w->ViewerSettings().Keys,
           QStringLiteral("16451|16472|16457|24659|16453|49239|49232|49221|49238|49218|49217|49225|0"));
  // The general settings dialog names the new Save key.
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TSaveSettingsDialog&>(d);
    // The Quick Save checkbox text quotes whatever key Save now has, not a fixed one.
    QCOMPARE(f.QuickSaveBox->text(),
             QStringLiteral("Enable Quick Save (bypassing save-as dialog when Ctrl+Shift+S is triggered)"));
  };
  w->SettingsAndShortcuts().GeneralSettings();
  w->close();
  // On close the Keys text kept in memory is the one written to the file.
  QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value("Keys").toString(), w->ViewerSettings().Keys);
}

void SettingsTest::hotkeyDialogEscAndEnter_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("result");
  QTest::addColumn<int>("stored");  // the first operation's shortcut afterwards
  // Unmodified Esc and Enter close the dialog at once, leaving the first field at its default
  // 16451.
  QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << 0 << int(QDialog::Rejected) << 16451;
  QTest::newRow("Enter confirms") << int(Qt::Key_Return) << 0 << int(QDialog::Accepted) << 16451;
  QTest::newRow("keypad Enter confirms") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(QDialog::Accepted)
                                         << 16451;
  // With a modifier they are hotkeys like any other.
  QTest::newRow("Ctrl+Enter is a hotkey") << int(Qt::Key_Return) << int(Qt::ControlModifier) << -1 << 0x4000 + 0x0D;
}

void SettingsTest::hotkeyDialogEscAndEnter() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, result);
  QFETCH(int, stored);
  auto w = MakeWindow();
  TShortcutSettingsDialog form(*w);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.HotKeys[0]->setFocus();
  // The key goes to the focused shortcut field, which has to pass Esc and Enter on to the dialog
  // rather than record them.
  QTest::keyClick(form.HotKeys[0], Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(form.isVisible(), result == -1);
  if (result != -1) QCOMPARE(form.result(), result);
  QCOMPARE(form.Values()[0], stored);
  // Ctrl+Enter left the dialog open, so the crop tool part does not apply to it.
  if (result == -1) return;
  // The crop tool's field, below the operations, acts on the dialog the same way.
  TShortcutSettingsDialog again(*w);
  again.show();
  QVERIFY(QTest::qWaitForWindowExposed(&again));
  const QKeySequence cropToolKey = again.CropToolKey->keySequence();
  again.CropToolKey->setFocus();
  QTest::keyClick(again.CropToolKey, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QVERIFY(!again.isVisible());
  QCOMPARE(again.result(), result);
  // The key that closed the dialog must not have been stored in the crop tool's field.
  QCOMPARE(again.CropToolKey->keySequence(), cropToolKey);
}

void SettingsTest::generalSettingsDialog() {
  auto w = MakeWindow();
  const QString folder = dir_.filePath("out");
  QDir().mkpath(folder);
  // The recorded dialogs hand back this folder when the dialog's folder button asks for one.
  dialogs_->folderToChoose = folder;
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TSaveSettingsDialog&>(d);
    QCOMPARE(f.windowTitle(), QStringLiteral("General Settings"));
    QVERIFY(!f.QuickSaveBox->isChecked());
    QVERIFY(!f.CRLFLineEndsBox->isChecked());  // LF unless asked
    // The folder, sound and test button stay disabled until Quick Save is checked, and clicking it
    // below enables all three.
    QVERIFY(!f.FolderEdit->isEnabled() && !f.SoundCombo->isEnabled() && !f.TestSoundButton->isEnabled());
    QCOMPARE(f.FormatCombo->count(), 11);
    // A new settings file starts with format index 1 selected.
    QCOMPARE(f.FormatCombo->currentIndex(), 1);
    QCOMPARE(f.FormatCombo->itemText(8), QStringLiteral("TIFF File (*.tif)"));
    QCOMPARE(f.FormatCombo->itemText(9), QStringLiteral("SVG File (*.svg)"));
    QCOMPARE(f.FormatCombo->itemText(10), QStringLiteral("PDF File (*.pdf)"));
    QCOMPARE(f.FileNamingCombo->itemText(3), QStringLiteral("PDF page number followed by sequence number"));
    f.QuickSaveBox->click();
    QVERIFY(f.FolderEdit->isEnabled() && f.SoundCombo->isEnabled() && f.TestSoundButton->isEnabled());
    f.OnFolderButton();
    QCOMPARE(f.FolderEdit->text(), folder);
    f.FormatCombo->setCurrentIndex(3);
    f.FileNamingCombo->setCurrentIndex(4);
    // The spaces around the name are trimmed on saving, so the stored sound is "complete".
    f.SoundCombo->setEditText(QStringLiteral("  complete  "));
    f.ShowTipsBox->click();
    f.CRLFLineEndsBox->click();
    f.OnOk();
  };
  w->SettingsAndShortcuts().GeneralSettings();
  QVERIFY(w->ViewerSettings().QuickSaveEnabled);
  QVERIFY(w->ViewerSettings().CRLFLineEnds);
  QCOMPARE(w->SaveAsMenuItem()->text(), QStringLiteral("Quick &Save"));
  QCOMPARE(w->Widgets().saveButtonImage_, 34);
  QCOMPARE(w->ViewerSettings().AutoSaveFolder, folder);
  QCOMPARE(w->ViewerSettings().FileType, 3);
  QCOMPARE(w->ViewerSettings().NamingConvention, 4);
  QCOMPARE(w->ViewerSettings().SoundFile, QStringLiteral("complete"));
  // Cancel keeps everything.
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TSaveSettingsDialog&>(d);
    QVERIFY(f.QuickSaveBox->isChecked());
    QCOMPARE(f.SoundCombo->currentText(), QStringLiteral("complete"));
    // Unchecking Quick Save and then cancelling must leave the setting on.
    f.QuickSaveBox->click();
    f.reject();
  };
  w->SettingsAndShortcuts().GeneralSettings();
  QVERIFY(w->ViewerSettings().QuickSaveEnabled);
  w->close();
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  // The Options text reflects the two checkbox changes confirmed with OK, not the one cancelled
  // later.
  QCOMPARE(stored.value("Options").toString(), QStringLiteral("11111110000"));
  QCOMPARE(stored.value("AutoSaveFolder").toString(), folder);
  QCOMPARE(stored.value("FileType").toInt(), 3);
  QCOMPARE(stored.value("SoundFile").toString(), QStringLiteral("complete"));
  QCOMPARE(stored.value("CRLFLineEnds").toBool(), true);
  // Read back by the next window.
  QVERIFY(MakeWindow()->ViewerSettings().CRLFLineEnds);
}

void SettingsTest::namingLength_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<int>("length");
  // "15" comes out as 20 and "25" as 25; answers are read with their digits only, so "long" gives
  // 0 and ends up as 20, and "a3b0" reads as 30.
  QTest::newRow("15 gives 20") << "15" << 20;
  QTest::newRow("25") << "25" << 25;
  QTest::newRow("no digits") << "long" << 20;
  QTest::newRow("digits among letters") << "a3b0" << 30;
}

void SettingsTest::namingLength() {
  QFETCH(QString, answer);
  QFETCH(int, length);
  auto w = MakeWindow();
  // Starting from 7 shows that the answer was applied, not that the earlier value survived.
  w->ViewerSettingsToChange().NamingLength = 7;
  dialogs_->answers = {answer};
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TSaveSettingsDialog&>(d);
    // While files are named by sequence number the label asks nothing, so the prepared answer is
    // still waiting.
    f.OnFileNamingLabel();  // naming by sequence number: not asked
    QCOMPARE(dialogs_->answers.size(), size_t(1));
    // Index 2 is a naming scheme that asks for a length, so the next call uses up the answer.
    f.FileNamingCombo->setCurrentIndex(2);
    f.OnFileNamingLabel();
    // Cancelling the dialog does not undo the length, which was set when it was asked for.
    f.reject();  // the length holds all the same
  };
  w->SettingsAndShortcuts().GeneralSettings();
  QCOMPARE(w->ViewerSettings().NamingLength, length);
}

void SettingsTest::testSound() {
  auto w = MakeWindow();
  // The cast is valid because initTestCase made every window's player a TRecordingPlayer.
  auto* player = static_cast<TRecordingPlayer*>(&w->SoundPlayer());
  // A fake MIDI player on the path: it records its arguments and waits.
  const QString bin = dir_.filePath("bin");
  QDir().mkpath(bin);
  const QString record = dir_.filePath("midi-args");
  // The fake MIDI player writes its arguments one per line into the record and then sleeps for 30
  // seconds, so it is still running when the dialog closes.
  QVERIFY(WriteScript(bin + "/timidity", "printf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\nexec sleep 30\n"));
  qputenv("PATH", bin.toUtf8() + ':' + path_);
  // The space and the "$1" in the name check that the file reaches the player as one argument,
  // without being split or expanded.
  const QString midi = dir_.filePath("tune $1.mid");
  QVERIFY(Touch(midi));
  dialogs_->fileToOpen = midi;
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TSaveSettingsDialog&>(d);
    f.QuickSaveBox->click();
    QVERIFY(f.SoundCombo->count() > 0);  // the sound theme's events
    QVERIFY(f.SoundCombo->findText(QStringLiteral("complete")) >= 0);
    // With an empty sound name the test button only shows a message and plays nothing.
    f.SoundCombo->setEditText(QString());
    f.OnTestSoundButton();
    QCOMPARE(dialogs_->messages.last(), QStringLiteral("Please select a sound alias from the list."));
    // A name from the theme's list is played as an event; the path ending in ".WAV" is played as a
    // wave file despite its capital extension.
    f.SoundCombo->setCurrentIndex(f.SoundCombo->findText(QStringLiteral("bell")));
    f.OnTestSoundButton();
    f.SoundCombo->setEditText(QStringLiteral("/usr/share/sounds/x.WAV"));
    f.OnTestSoundButton();
    QCOMPARE(player->calls, QStringList({"event bell", "wave /usr/share/sounds/x.WAV"}));
    // A .mid file, chosen with the file button, goes to the player program.
    f.OnSoundFileButton();
    QCOMPARE(f.SoundCombo->currentText(), midi);
    f.OnTestSoundButton();
    // The player program starts asynchronously, so the record is polled until it holds the file
    // name.
    QTRY_COMPARE(ReadAll(record), midi + u'\n');
    QCOMPARE(player->LastPlayedMidiFile(), midi);
    f.reject();
  };
  w->SettingsAndShortcuts().GeneralSettings();
  // Closing the dialog stopped the sound and the player.
  QCOMPARE(player->calls.last(), QStringLiteral("cancel"));
  QVERIFY(player->LastPlayedMidiFile().isEmpty());
  // A missing .mid file plays nothing.
  QFile::remove(record);
  // For a missing file no player program is started, so no record file appears.
  player->Play(dir_.filePath("missing.mid"));
  QVERIFY(player->LastPlayedMidiFile().isEmpty());
  QVERIFY(!QFile::exists(record));
}

// ---- Tips and the about box ----

void SettingsTest::tipNumbers() {
  // Counters up to 1 give tip 1; above that the tips wrap every 30, with multiples of 30 giving
  // 30: 31 gives 1, 45 gives 15, 90 gives 30.
  const QList<QPair<int, int>> cases = {{-5, 1}, {0, 1}, {1, 1}, {30, 30}, {31, 1}, {45, 15}, {60, 30}, {90, 30}};
  for (const auto& [counter, tip] : cases) QCOMPARE(TipsOfTheDay::TipNumber(counter), tip);
  QCOMPARE(QString::fromUtf8(TipsOfTheDay::Tip(1).title), QStringLiteral("How to open a PDF document for velomiring?"));
  QCOMPARE(TipsOfTheDay::Tip(7).lines.size(), size_t(13));
  QCOMPARE(QString::fromUtf8(TipsOfTheDay::Tip(30).lines.back().text), QStringLiteral("5) Launch the program again"));
  QCOMPARE(TipsOfTheDay::Tip(30).frameBottom, 360);
}

void SettingsTest::tipsAtStartUp_data() {
  QTest::addColumn<QString>("options");
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("shown");  // 0: none
  QTest::addColumn<int>("next");
  // The stored counter chooses the tip through TipNumber, and the counter saved back is that tip
  // plus one: 0 shows tip 1 and stores 2, 60 shows tip 30 and stores 31.
  QTest::newRow("first") << "11110000000" << 0 << 1 << 2;
  QTest::newRow("thirtieth") << "11110000000" << 30 << 30 << 31;
  QTest::newRow("sixty") << "11110000000" << 60 << 30 << 31;
  // With tips off, no tip is drawn and the counter stays at 5.
  QTest::newRow("off") << "11100000000" << 5 << 0 << 5;
}

void SettingsTest::tipsAtStartUp() {
  QFETCH(QString, options);
  QFETCH(int, stored);
  QFETCH(int, shown);
  QFETCH(int, next);
  WriteSettings({{"Options", options}, {"Tips", QString::number(stored)}});
  auto w = MakeWindow();
  QCOMPARE(w->Widgets().tipTimer_->isActive(), shown != 0);
  if (shown) {
    // The tip is drawn after a 600 ms timer; the "off" row waits 700 ms so that timer would
    // already have fired.
    QCOMPARE(w->Widgets().tipTimer_->interval(), 600);
    QTRY_VERIFY(!w->Widgets().Background->Tip.isNull());
    // The tip's own frame: its bottom edge where the tip's table puts it.
    const QImage& tip = w->Widgets().Background->Tip;
    const int bottom = TipsOfTheDay::Tip(shown).frameBottom;
    // The pixel just above the tip frame's bottom edge, at the window's horizontal middle, must be
    // the black frame line.
    QCOMPARE(tip.pixelColor(w->Widgets().Background->width() / 2, bottom - 1), QColor(Qt::black));
  } else {
    QTest::qWait(700);
    QVERIFY(w->Widgets().Background->Tip.isNull());
  }
  QCOMPARE(w->ViewerSettings().Tips, next);
  // A resize takes the tip away.
  w->resize(w->width() + 40, w->height());
  QTRY_VERIFY(w->Widgets().Background->Tip.isNull());
}

void SettingsTest::tipKeepsTheGradientAroundItsText() {
  QImage gradient(700, 500, QImage::Format_RGB32);
  {
    QPainter painter(&gradient);
    // The gradient is painted once and kept as the reference that every unchanged pixel of the
    // canvas is compared with.
    TGradientBackground::PaintGradient(painter, gradient.width(), gradient.height(), 32);
  }
  QImage canvas = gradient;
  // The callback gives a key text only for tip 10's hotkey; DrawTip returns the rectangles it drew
  // text into, ten for this tip.
  const std::vector<QRect> boxes =
      TipsOfTheDay::DrawTip(canvas, 10, [](int tip) { return tip == 10 ? QStringLiteral("Ctrl+Alt+W") : QString(); });
  QCOMPARE(boxes.size(), size_t(2 + 8));
  QRegion changed;
  for (const QRect& box : boxes) {
    QVERIFY(!box.isEmpty());
    changed += box;
  }
  // The frame from (30, 50) to (650, 480).
  changed += QRect(30, 50, 620, 1);
  changed += QRect(30, 479, 620, 1);
  changed += QRect(30, 50, 1, 430);
  changed += QRect(649, 50, 1, 430);
  int textPixels = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // Inside the boxes and frame, changed pixels are only counted; everywhere else the canvas
      // must still equal the gradient pixel for pixel.
      if (changed.contains(QPoint(x, y))) {
        textPixels += canvas.pixel(x, y) != gradient.pixel(x, y);
        continue;
      }
      QCOMPARE(canvas.pixel(x, y), gradient.pixel(x, y));
    }
  }
  QVERIFY(textPixels > 1000);
  QCOMPARE(canvas.pixelColor(30, 300), QColor(Qt::black));
  QCOMPARE(canvas.pixelColor(649, 300), QColor(Qt::black));
  // Smoothing leaves grey steps at the glyphs' edges.
  QSet<QRgb> greys;
  // One row through the middle of the first text box must hold more than four distinct colours,
  // which a text drawn in two colours only could not give.
  for (int x = boxes[0].left(); x <= boxes[0].right(); ++x) greys << canvas.pixel(x, boxes[0].center().y());
  QVERIFY(greys.size() > 4);
}

void SettingsTest::aboutBoxPictures() {
  auto w = MakeWindow();
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TAboutBox&>(d);
    QCOMPARE(f.windowTitle(), QStringLiteral("About"));
    QCOMPARE(f.size(), QSize(310, 251));
    QCOMPARE(f.VersionLabel->text(), QStringLiteral("Version: 3.5"));
    QList<int> shown;
    // The first click shows -1, each following click moves one picture on from 24 to 34, and
    // further clicks stay at 34.
    for (int click = 1; click <= 14; ++click) {
      QTest::mouseClick(f.ProductPicture, Qt::LeftButton);
      shown << f.ShownImage;
    }
    QCOMPARE(shown, QList<int>({-1, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 34, 34}));
  };
  w->SettingsAndShortcuts().About();
}

void SettingsTest::aboutBoxSaysTheLicence() {
  auto w = MakeWindow();
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TAboutBox&>(d);
    QLabel* licence = f.LicenceLabel;
    QTextDocument shown;
    // Parsing the label's HTML gives the visible text, which must be the licence sentence with no
    // other words around it.
    shown.setHtml(licence->text());
    QCOMPARE(shown.toPlainText(), QStringLiteral("Licensed under the Apache License, Version 2.0"));
    QVERIFY2(licence->text().contains(QStringLiteral("href=\"https://www.apache.org/licenses/LICENSE-2.0\"")),
             qPrintable(licence->text()));
    QVERIFY(licence->openExternalLinks());
    QVERIFY(licence->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    // Whole inside the box, clear of the texts and the button around it.
    QVERIFY(f.rect().contains(licence->geometry()));
    // The label's height is enough for its wrapped text at its present width, so no line is cut
    // off.
    QVERIFY(licence->heightForWidth(licence->width()) <= licence->height());
    for (QWidget* other : std::initializer_list<QWidget*>{f.VersionLabel, f.CopyrightLabel, f.ProductPicture, f.OkButton})
      QVERIFY(!licence->geometry().intersects(other->geometry()));
  };
  w->SettingsAndShortcuts().About();
}

// ---- The desktop ----

void SettingsTest::associationInAPrivateHome() {
  const QString home = dir_.filePath("home");
  const QString data = UsePrivateHome(home);
  // A program whose path holds spaces, quotes, a dollar and a backslash.
  const QString folder = dir_.filePath("it's a \"$HOME\" folder");
  QDir().mkpath(folder);
  const QString program = folder + "/viewer \\ prog";
  const QString record = dir_.filePath("launched");
  // The script records its own path and arguments, so a launch through the written entry shows
  // exactly what the desktop ran.
  QVERIFY(WriteScript(program, "printf '%s\\n' \"$0\" \"$@\" > '" + record.toUtf8() + "'\n"));
  // An empty string from AssociatePdf means it succeeded; failures return a message.
  QCOMPARE(DesktopIntegration::AssociatePdf(program, data), QString());
  const QString entry = data + "/applications/com.tesselby.velomira.desktop";
  const QString first = ReadAll(entry);
  QVERIFY(first.contains(QStringLiteral("MimeType=application/pdf;")));
  QCOMPARE(Output("xdg-mime", {"query", "default", "application/pdf"}), QStringLiteral("com.tesselby.velomira.desktop"));
  // The package's entry with this program in it: every other key the same.
  const auto keys = [](const QString& text) {
    QMap<QString, QString> values;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
      const qsizetype equals = line.indexOf(u'=');
      if (equals > 0) values[line.left(equals)] = line.mid(equals + 1);
    }
    return values;
  };
  QMap<QString, QString> written = keys(first);
  QMap<QString, QString> packaged = keys(ReadAll(VELOMIRA_SOURCE_DIR "/packaging/com.tesselby.velomira.desktop"));
  // Only Exec, the association marker and the package's TryExec differ; after taking those out,
  // every other key must equal the packaged entry.
  QCOMPARE(written.take("Exec"), DesktopIntegration::ExecArgument(program) + " %f");
  QCOMPARE(packaged.take("Exec"), QStringLiteral("velomira %f"));
  QCOMPARE(written.value("Icon"), QStringLiteral("com.tesselby.velomira"));  // no icon beside this program
  QCOMPARE(written.take("X-Velomira-Association"), QStringLiteral("true"));
  packaged.remove("TryExec");
  QCOMPARE(written, packaged);
  // The validator and the gio launcher are used only when they are installed; a clean validation
  // prints nothing.
  if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    QVERIFY(validate.waitForFinished(30000));
    QCOMPARE(validate.exitCode(), 0);
    QCOMPARE(validate.readAll(), QByteArray());
  }
  if (!QStandardPaths::findExecutable("gio").isEmpty()) {
    QProcess launch;
    // The file name with a space must arrive as one argument after the program's own path.
    launch.start("gio", {"launch", entry, "/tmp/some file.pdf"});
    QVERIFY(launch.waitForFinished(30000));
    QTRY_COMPARE(ReadAll(record), program + "\n/tmp/some file.pdf\n");
  }
  // Twice gives the same files.
  const QString mimeapps = ReadAll(home + "/.config/mimeapps.list");
  QCOMPARE(DesktopIntegration::AssociatePdf(program, data), QString());
  QCOMPARE(ReadAll(entry), first);
  QCOMPARE(ReadAll(home + "/.config/mimeapps.list"), mimeapps);
  QCOMPARE(QDir(data + "/applications").entryList(QDir::Files),
           QStringList({"com.tesselby.velomira.desktop", "mimeinfo.cache"}));
  // From the menu: the success message, and with no document open a sample
  // document in the temporary folder that carries the sample sentence.
  auto w = MakeWindow();
  const QString sample = QDir(w->TempFolder()).filePath("sample.pdf");
  // The sample is removed first so that its existence afterwards shows the menu command made it.
  QFile::remove(sample);
  w->SettingsAndShortcuts().AssociatePdfExtension();
  QCOMPARE(dialogs_->messages, QStringList{"Velomira has been associated with .PDF extension now."});
  QVERIFY(QFileInfo::exists(sample));
  // The sample sentence is checked by extracting the document's text with pdftotext.
  QVERIFY(Output("pdftotext", {sample, "-"}).contains(QStringLiteral("This is a sample PDF document.")));
  // The window's program runs from the build folder: its entry shows the
  // icon that the build folder holds.
  QCOMPARE(keys(ReadAll(entry)).value("Icon"),
           QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           "/../share/icons/hicolor/scalable/apps/com.tesselby.velomira.svg"));
  QVERIFY(QFileInfo(DesktopIntegration::IconFile(QCoreApplication::applicationDirPath(), 0)).isFile());
}

void SettingsTest::associationOfAnInstalledProgram() {
  const QString data = UsePrivateHome(dir_.filePath("installed-home"));
  // A package installed under prefix: the program and its entry.
  const QString prefix = dir_.filePath("prefix");
  QVERIFY(QDir().mkpath(prefix + "/bin") && QDir().mkpath(prefix + "/share/applications"));
  const QString program = prefix + "/bin/velomira";
  QVERIFY(WriteScript(program, "true\n"));
  const QString packaged = prefix + "/share/applications/com.tesselby.velomira.desktop";
  QVERIFY(QFile::copy(VELOMIRA_SOURCE_DIR "/packaging/com.tesselby.velomira.desktop", packaged));
  const QString userEntry = data + "/applications/com.tesselby.velomira.desktop";
  // Where the desktop does not read entries, or the program's name finds
  // another program, the package's entry is not the program's, and the
  // program is associated as one run from elsewhere.
  const QString other = dir_.filePath("other-bin");
  QVERIFY(QDir().mkpath(other) && WriteScript(other + "/velomira", "true\n"));
  // Two cases where PackageEntry finds nothing: the desktop's data folders do not include the
  // prefix's share folder, or a program of the same name comes earlier on PATH.
  qputenv("PATH", (prefix + "/bin:").toUtf8() + path_);
  qputenv("XDG_DATA_DIRS", "/usr/share");
  QCOMPARE(DesktopIntegration::PackageEntry(program), QString());
  qputenv("XDG_DATA_DIRS", (prefix + "/share:/usr/share").toUtf8());
  qputenv("PATH", (other + ":" + prefix + "/bin:").toUtf8() + path_);
  QCOMPARE(DesktopIntegration::PackageEntry(program), QString());
  QCOMPARE(DesktopIntegration::AssociatePdf(program, data), QString());
  // Such a program is associated with an entry of its own whose Exec holds its full path.
  QVERIFY(ReadAll(userEntry).contains("Exec=" + program + " %f"));
  // The package's: the entry written above for the program elsewhere goes,
  // no entry is written, and the package's is the default.
  qputenv("PATH", (prefix + "/bin:").toUtf8() + path_);
  QCOMPARE(DesktopIntegration::PackageEntry(program), packaged);
  QCOMPARE(DesktopIntegration::AssociatePdf(program, data), QString());
  // The entry written for the program elsewhere is removed, no new one is written, and the
  // packaged entry becomes the default.
  QVERIFY(!QFileInfo::exists(userEntry));
  QCOMPARE(Output("xdg-mime", {"query", "default", "application/pdf"}), QStringLiteral("com.tesselby.velomira.desktop"));
  QCOMPARE(QDir(data + "/applications").entryList(QDir::Files), QStringList({"mimeinfo.cache"}));
  QCOMPARE(DesktopIntegration::AssociatePdf(program, data), QString());  // twice: the same
  QCOMPARE(QDir(data + "/applications").entryList(QDir::Files), QStringList({"mimeinfo.cache"}));
  // An entry of that name that the user made stays: it is the user's way of
  // starting the program.
  QFile own(userEntry);
  // An entry the user wrote under the same file name is not removed or rewritten by the
  // association.
  QVERIFY(own.open(QIODevice::WriteOnly) && own.write("[Desktop Entry]\nType=Application\nName=Mine\nExec=velomira %f\n") > 0);
  own.close();
  QCOMPARE(DesktopIntegration::AssociatePdf(program, data), QString());
  QVERIFY(ReadAll(userEntry).contains("Name=Mine"));
  // Removes the variable so later tests do not see the prefix's share folder.
  qunsetenv("XDG_DATA_DIRS");
}

void SettingsTest::associationFailuresChangeNothing() {
  const QString home = dir_.filePath("locked-home");
  const QString data = UsePrivateHome(home);
  // No xdg-mime on the path.
  const QString bin = dir_.filePath("empty-bin");
  QDir().mkpath(bin);
  // PATH holds only an empty folder, so xdg-mime cannot be found and the message names it.
  qputenv("PATH", bin.toUtf8());
  QVERIFY(DesktopIntegration::AssociatePdf("/usr/bin/velomira", data).contains(QStringLiteral("xdg-mime")));
  qputenv("PATH", path_);
  auto w = MakeWindow();
  const QString sample = QDir(w->TempFolder()).filePath("sample.pdf");
  QFile::remove(sample);
  // The menu command runs with the same empty PATH; PATH is restored right after so later window
  // code can run.
  qputenv("PATH", bin.toUtf8());
  w->SettingsAndShortcuts().AssociatePdfExtension();
  qputenv("PATH", path_);
  // On failure no sample document is made, one message is shown, and no applications folder
  // appears.
  QVERIFY(!QFileInfo::exists(sample));
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY(dialogs_->messages.first().startsWith(QStringLiteral("Not enough privilege to complete this operation.\n")));
  QVERIFY(!QFileInfo::exists(data + "/applications"));
  // A folder that cannot be written: the applications folder's place holds a file.
  QVERIFY(Touch(data + "/applications"));
  const QString failed = DesktopIntegration::AssociatePdf("/usr/bin/velomira", data);
  QVERIFY(failed.contains(data + "/applications"));
  // The failure leaves the data folder holding only that file, with its "x" intact, and writes no
  // mimeapps.list.
  QCOMPARE(QDir(data).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"applications"});
  QCOMPARE(ReadAll(data + "/applications"), QStringLiteral("x"));
  QVERIFY(!QFileInfo::exists(home + "/.config/mimeapps.list"));
}

void SettingsTest::launchersOpenTheirTargets() {
  const QString bin = dir_.filePath("open-bin");
  QDir().mkpath(bin);
  const QString record = dir_.filePath("opened");
  // The fake opener appends its first argument as one line, so every opened address can be read
  // back from the record.
  QVERIFY(WriteScript(bin + "/xdg-open", "printf '%s\\n' \"$1\" >> '" + record.toUtf8() + "'\n"));
  qputenv("PATH", bin.toUtf8() + ':' + path_);
  qunsetenv("BROWSER");
  qunsetenv("DEFAULT_BROWSER");
  auto w = MakeWindow();
  using DesktopIntegration::TLauncher;
  // What only opens a web page is under Help; Tools keeps what works here.
  QMenu *help = nullptr, *tools = nullptr;
  // Menus are found by their visible text, including the '&' marking the shortcut letter.
  for (QAction* menu : w->menuBar()->actions()) {
    if (menu->text() == QStringLiteral("&Help")) help = menu->menu();
    if (menu->text() == QStringLiteral("&Tools")) tools = menu->menu();
  }
  QVERIFY(help && tools);
  QStringList toolItems;
  for (QAction* item : tools->actions()) toolItems << item->text();
  QCOMPARE(toolItems, (QStringList{"&Slide Show", "&Associate PDF extension"}));
  QStringList helpItems;
  // Every Help item other than About is triggered, and each must hand one address to the opener.
  for (QAction* item : help->actions()) {
    if (item->isSeparator() || item->text() == QStringLiteral("&About...")) continue;
    helpItems << item->text();
    item->trigger();
  }
  QCOMPARE(helpItems, (QStringList{"&User Manual", "Other &Products", "&Company Web Site", "Contact &Support",
                                   "&Extract Document...", "Batch Extraction &Wizard...", "Split && &Merge PDF..."}));
  // Seven items were triggered, so the record is polled until it holds seven lines.
  QTRY_COMPARE(ReadAll(record).count(u'\n'), 7);
  // The openers run side by side: their lines come in any order.
  QStringList opened = ReadAll(record).split(u'\n', Qt::SkipEmptyParts);
  // The support mail link appears exactly once; every other line must be a page on the company
  // site.
  QCOMPARE(opened.removeAll(QStringLiteral("mailto:support@tesselby.com?subject=Velomira%203.5%20Support")), 1);
  for (const QString& url : opened) QVERIFY2(url.startsWith("https://www.tesselby.com/"), qPrintable(url));
  // A companion beside the program is started instead of its page.
  const QString companions = dir_.filePath("program");
  QDir().mkpath(companions);
  QVERIFY(WriteScript(companions + "/Pagemorrow", "true\n"));
  // With a companion program present in the given folder, the batch wizard target is that program
  // instead of a web page.
  const auto target = DesktopIntegration::LaunchTarget(TLauncher::BatchWizard, companions, "Velomira");
  QCOMPARE(target.program, companions + "/Pagemorrow");
  // The manual: beside the program, else in its installed data folder.
  const QString installed = dir_.filePath("share/velomira");
  QDir().mkpath(installed);
  QVERIFY(Touch(installed + "/Velomirex.chm"));
  QCOMPARE(DesktopIntegration::LaunchTarget(TLauncher::UserManual, companions, "Velomira").url,
           QUrl::fromLocalFile(installed + "/Velomirex.chm"));
  // Once the manual also lies beside the program, that copy wins over the installed one.
  QVERIFY(Touch(companions + "/Velomirex.chm"));
  QCOMPARE(DesktopIntegration::LaunchTarget(TLauncher::UserManual, companions, "Velomira").url,
           QUrl::fromLocalFile(companions + "/Velomirex.chm"));
}

void SettingsTest::launchersSayWhenNothingStarted_data() {
  QTest::addColumn<QByteArray>("opener");  // the script of xdg-open; empty: none installed
  QTest::addColumn<QString>("status");
  const QString page = QStringLiteral("Nothing could be started to open https://www.tesselby.com/");
  QTest::newRow("opened") << QByteArray("exit 0\n") << QStringLiteral("Ready.");
  // The opener's exit code picks the message: 3 means no program was found for the address, 4
  // means that program failed.
  QTest::newRow("no program for it") << QByteArray("exit 3\n") << page + ": no program for it was found.";
  QTest::newRow("its program failed") << QByteArray("exit 4\n") << page + ": the program for it failed.";
  // With no opener on PATH at all, the message just ends after the address.
  QTest::newRow("no opener") << QByteArray() << page + u'.';
}

void SettingsTest::launchersSayWhenNothingStarted() {
  QFETCH(QByteArray, opener);
  QFETCH(QString, status);
  const QString bin = dir_.filePath("opener-bin");
  // The folder is emptied first so an opener written by an earlier row does not remain for the "no
  // opener" row.
  QDir(bin).removeRecursively();
  QVERIFY(QDir().mkpath(bin));
  if (!opener.isEmpty()) QVERIFY(WriteScript(bin + "/xdg-open", opener));
  qputenv("PATH", bin.toUtf8());  // no desktop to fall back on
  auto w = MakeWindow();
  w->SettingsAndShortcuts().Launch(DesktopIntegration::TLauncher::OtherProducts);
  // Once the opener has ended and its answer is read, the status bar says what came of it.
  QTRY_VERIFY(std::all_of(w->ProgramRuns().Processes().begin(), w->ProgramRuns().Processes().end(),
                          [](const QPointer<QProcess>& p) { return p.isNull(); }));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), status);
}

QTEST_MAIN(SettingsTest)
#include "test_app_settings.moc"
