// SPDX-License-Identifier: Apache-2.0
// The viewer under a desktop locale that writes a decimal comma (the test is
// started with LANG and LC_ALL set to it, and the application takes it over
// as on a German desktop): the page, its text and the files it saves are the
// same as under the C locale. The document's fonts and pictures hold decimal
// numbers that the engine reads itself (tests/common/decimal_numbers_pdf.py).
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "tests/app/ScriptedDialogs.h"
#include "tests/common/DecimalCommaLocale.h"

namespace {

// What the window writes for each of these Quick Save types (the save
// dialog's index less one): text, PNG, EPS, SVG and PDF.
constexpr int kSavedTypes[] = {0, 3, 5, 9, 10};

}  // namespace

class DecimalCommaTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void savedFilesAsUnderC();
  // The viewer's part, run in a process of its own by savedFilesAsUnderC:
  // every type saved into the folder VELOMIRA_SAVE_INTO.
  void saveEachType();

 private:
  // The files that a viewer started under this LC_ALL saves, by name.
  QMap<QString, QByteArray> SavedUnder(const QString& locale);
  QTemporaryDir dir_;
};

void DecimalCommaTest::initTestCase() { QVERIFY(dir_.isValid()); }

QMap<QString, QByteArray> DecimalCommaTest::SavedUnder(const QString& locale) {
  const QString folder = dir_.filePath(locale);
  QProcess viewer;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LANG"), locale);
  environment.insert(QStringLiteral("LC_ALL"), locale);
  environment.insert(QStringLiteral("VELOMIRA_SAVE_INTO"), folder);
  environment.insert(QStringLiteral("VELOMIRA_TEST_DOCUMENT"), dir_.filePath("decimals.pdf"));
  viewer.setProcessEnvironment(environment);
  viewer.setProcessChannelMode(QProcess::ForwardedChannels);
  viewer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("saveEachType")});
  if (!viewer.waitForFinished(300000) || viewer.exitCode() != 0) qWarning("the viewer under %s failed", qPrintable(locale));
  QMap<QString, QByteArray> files;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
    QFile file(info.filePath());
    if (file.open(QIODevice::ReadOnly)) files.insert(info.fileName(), file.readAll());
  }
  return files;
}

void DecimalCommaTest::savedFilesAsUnderC() {
  if (!DecimalCommaInEffect())
    QSKIP(qPrintable(QStringLiteral("no decimal comma under LC_ALL=%1: %2")
                         .arg(qEnvironmentVariable("LC_ALL"), QString::fromLatin1(kDecimalCommaLocaleMissing))));
  QProcess writer;
  writer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELOMIRA_SOURCE_DIR "/tests/common/decimal_numbers_pdf.py"),
                                                    dir_.filePath("decimals.pdf")});
  QVERIFY(writer.waitForFinished(60000));
  if (writer.exitCode() != 0) QSKIP(qPrintable("the test document needs python3-fonttools: " + writer.readAllStandardError()));
  const QMap<QString, QByteArray> desktop = SavedUnder(QString::fromLatin1(kDecimalCommaLocale));
  const QMap<QString, QByteArray> plain = SavedUnder(QStringLiteral("C"));
  QCOMPARE(desktop.size(), int(std::size(kSavedTypes)));
  QCOMPARE(desktop.keys(), plain.keys());
  for (const QString& name : desktop.keys()) {
    QVERIFY2(!desktop[name].isEmpty(), qPrintable(name));
    QVERIFY2(desktop[name] == plain[name], qPrintable(name + " differs under the decimal comma"));
  }
  QVERIFY(desktop.value("decimals001.txt").contains("ABBA"));
}

void DecimalCommaTest::saveEachType() {
  const QString folder = qEnvironmentVariable("VELOMIRA_SAVE_INTO");
  if (folder.isEmpty()) QSKIP("run by savedFilesAsUnderC in a viewer process of its own");
  // The locale as the application took it from the environment.
  QCOMPARE(DecimalCommaInEffect(), qEnvironmentVariable("LC_ALL") == QLatin1String(kDecimalCommaLocale));
  auto store = std::make_unique<QSettings>(dir_.filePath("settings.ini"), QSettings::IniFormat);
  // The default layout: worker threads draw the strip's pages with cairo while
  // the window saves, and the saved files must not depend on how far they got.
  TMainWindow w(QStringList{qEnvironmentVariable("VELOMIRA_TEST_DOCUMENT")}, std::make_unique<TScriptedDialogs>(),
                std::move(store));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.ViewerSettingsToChange().QuickSaveEnabled = true;
  w.ViewerSettingsToChange().AutoSaveFolder = folder;
  for (const int type : kSavedTypes) {
    w.ViewerSettingsToChange().FileType = type;
    w.SaveSendPrint().SaveAs();
    QTRY_VERIFY_WITH_TIMEOUT(!w.SaveSendPrint().QuickSaveBusy(), 60000);
  }
}

QTEST_MAIN(DecimalCommaTest)
#include "test_app_decimal_comma.moc"
