// SPDX-License-Identifier: Apache-2.0
// Save Document As on the offscreen platform: the whole document as one text
// file or as one picture file per page, the names, the question before files
// are replaced, and what is reported.
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

#include "app/MainWindow.h"
#include "platform/PlatformText.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// The texts the status bar's first panel shows, in order, as it paints them.
class TStatusRecorder final : public QObject {
 public:
  // Installing the filter in the constructor means only paints after the recorder exists are
  // recorded, so tests create it just before the action they watch.
  explicit TStatusRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A text is added only when a paint shows a text different from the last one recorded, so
    // repeated paints of one text count once and a text replaced before any paint is never seen;
    // returning false lets the paint go on.
    if (event->type() == QEvent::Paint && (texts.isEmpty() || texts.last() != label_->text())) texts << label_->text();
    return false;
  }

 private:
  QLabel* label_;
};

// A file that cannot be opened reads as an empty array, so a comparison with expected bytes fails
// instead of aborting the test.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of each page as the engine gives it on its own, lines ending with
// LF as in a saved text file (what `kestrel text` prints).
QStringList EnginePageTexts(const QString& pdf, const QString& password = {}) {
  // The engine is used directly, apart from the window, so the expected text does not depend on
  // the code under test.
  TOrvantaPDFLibrary1111 api;
  QStringList pages;
  // Anything but 1 from OpenDocumentFile is taken as a failed open and gives an empty list, which
  // makes the callers' size and content checks fail.
  if (api.OpenDocumentFile(pdf.toStdU16String(), password.toStdU16String()) != 1) return pages;
  // Pages are numbered from 1 to GetPageTotal, and each must be made the active page before its
  // text is extracted.
  for (int p = 1; p <= api.GetPageTotal(); ++p) {
    api.ActivatePage(p);
    pages << QString::fromStdU16String(api.ExtractActivePageText(8)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  return pages;
}

// A process still running after 30 seconds gives an empty string; output is trimmed so the
// trailing newline of `file` and `identify` does not disturb the prefix and size comparisons.
QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(30000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

class SaveDocumentTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void textOfEveryPage();
  void picturePerPage();
  void pagesInEachFormat_data();
  void pagesInEachFormat();
  void askedBeforeReplacing();
  void onePage();
  void pageThatFailsStopsTheRun();
  void refusedAndCancelled();
  void lockedDocumentText();
  void hugePageIsScaledDown();
  void longDocumentAsText();

 private:
  // Replaced in each init, so every test function gets a fresh folder and the previous one is
  // removed when its pointer lets go of it.
  std::unique_ptr<QTemporaryDir> dir_;
};

void SaveDocumentTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // Settings go into the test's own folder, which is why listings of that folder drop
  // settings.ini.
  UseSettingsFolder(dir_->path());
  // The locked documents' password; only Save Document As is answered.
  prepareDialogs_ = [](TScriptedDialogs& dialogs) {
    dialogs.answers = {QStringLiteral("user")};
    dialogs.saveTitle = QStringLiteral("Save Document As...");
  };
}

void SaveDocumentTest::textOfEveryPage() {
  const QString pdf = dir_->filePath("three.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(3)));
  auto w = MakeWindow(pdf);
  // The menu item must be enabled once a document is open, before it is triggered.
  QVERIFY(w->Widgets().SaveDocumentAsItem->isEnabled());
  TStatusRecorder status(w->Widgets().StatusPanel[0]);
  // Filter 1 is the text format; the picture formats use the other numbers, as the
  // pagesInEachFormat rows show.
  dialogs_->saveFilter = 1;
  dialogs_->saveName = dir_->filePath("book.txt");
  w->Widgets().SaveDocumentAsItem->trigger();
  // The save dialog is expected to offer nine filters, the numbers 1 to 9 used across these tests.
  QCOMPARE(dialogs_->filtersSeen.size(), 9);
  QCOMPARE(dialogs_->messages, QStringList{"PDF document is saved to " + dialogs_->saveName});
  const QStringList pages = EnginePageTexts(pdf);
  QCOMPARE(pages.size(), 3);
  QVERIFY(pages[1].contains("Page 2"));
  // The file is each page's engine text joined with LF plus one final LF, in UTF-8: three pages
  // give "t1\nt2\nt3\n".
  QCOMPARE(Bytes(dialogs_->saveName), (pages.join("\n") + "\n").toUtf8());  // no byte-order mark
  // One status text per page, with two spaces before the dots, between "Processing ..." and
  // "Ready."; the recorder proves each was actually painted.
  QCOMPARE(status.texts, QStringList({"Processing ...", "Processing Page 1 of 3  ...", "Processing Page 2 of 3  ...",
                                      "Processing Page 3 of 3  ...", "Ready."}));
  // Besides book.txt no text file and no hidden .velomira- file may be left in the folder.
  QCOMPARE(QDir(dir_->path()).entryList({"*.txt", ".velomira-*"}, QDir::Files | QDir::Hidden), QStringList{"book.txt"});
}

void SaveDocumentTest::picturePerPage() {
  const QString pdf = dir_->filePath("twelve.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(12)));
  auto w = MakeWindow(pdf);
  // Moving to page 5 first lets the end of the test check that saving every page leaves the
  // current page untouched.
  w->Widgets().PageNumberBox->setText(QStringLiteral("5"));
  w->OnPageNumberEntered();
  QCOMPARE(w->Document().CurrentPage(), 5);
  // The pictures are expected at the resolution the view shows, read before the save.
  const int dpi = w->DisplayResolution();
  // The chosen name's extension gives way to the format's.
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_->filePath("book.txt");
  w->SaveSendPrint().SaveDocumentAs();
  // The message gives the first file with its full path and the last by name only; page numbers
  // follow the name unpadded, book1 to book12.
  QCOMPARE(dialogs_->messages,
           QStringList{"All pages are saved to files [" + dir_->filePath("book1.png") + " ... book12.png]."});
  QStringList expected;
  for (int p = 1; p <= 12; ++p) expected << QStringLiteral("book%1.png").arg(p);
  // Hidden files are listed too, so any leftover file beside the twelve pictures makes the
  // comparison fail.
  QStringList listed = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
  listed.removeAll("twelve.pdf");
  listed.removeAll("settings.ini");
  // entryList sorts by name, so book10 comes before book2; sorting the expected names the same way
  // makes the lists comparable.
  expected.sort();
  QCOMPARE(listed, expected);
  // No file of these names existed, so no replace question may be asked.
  QVERIFY(dialogs_->questions.isEmpty());
  // The first, a middle and the last page are compared pixel for pixel with a render at the view's
  // resolution.
  for (int p : {1, 7, 12}) QCOMPARE(Rgb(QImage(dir_->filePath(QStringLiteral("book%1.png").arg(p)))), RenderAt(*w, dpi, p));
  // The view is as it was.
  QCOMPARE(w->Document().CurrentPage(), 5);
  QCOMPARE(w->DisplayResolution(), dpi);
  // After this save the default extension follows the format just used.
  QCOMPARE(w->SaveSendPrint().SaveDefaultExtension(), QStringLiteral("png"));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
}

void SaveDocumentTest::pagesInEachFormat_data() {
  QTest::addColumn<int>("filter");
  QTest::addColumn<QString>("kind");  // what `file` says
  QTest::addColumn<QString>("typed");  // the extension typed; empty: the format's
  QTest::newRow("jpg") << 2 << "JPEG image data" << "";
  QTest::newRow("gif") << 3 << "GIF image data" << "";
  QTest::newRow("png") << 4 << "PNG image data" << "";
  QTest::newRow("bmp") << 5 << "PC bitmap" << "";
  QTest::newRow("tif") << 9 << "TIFF image data" << "";
  QTest::newRow("eps") << 6 << "PostScript document" << "";
  // The other spelling of the extension stays as typed.
  QTest::newRow("jpeg typed") << 2 << "JPEG image data" << "jpeg";
  QTest::newRow("tiff typed") << 9 << "TIFF image data" << "tiff";
}

void SaveDocumentTest::pagesInEachFormat() {
  QFETCH(int, filter);
  QFETCH(QString, kind);
  QFETCH(QString, typed);
  const QString pdf = dir_->filePath("two.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(2, 300, 200)));
  auto w = MakeWindow(pdf);
  const int dpi = w->DisplayResolution();
  // With no typed spelling, the name takes the format's own extension from FileTypeExtension.
  const QString e = typed.isEmpty() ? FileTypeExtension(filter) : typed;
  dialogs_->saveFilter = filter;
  // Saving "page.e" puts the second page in "page2.e", the file checked below.
  dialogs_->saveName = dir_->filePath("page." + e);
  w->SaveSendPrint().SaveDocumentAs();
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY2(dialogs_->messages.first().startsWith("All pages are saved to files"), qPrintable(dialogs_->messages.first()));
  const QString second = dir_->filePath("page2." + e);
  const QImage expected = RenderAt(*w, dpi, 2);
  // Only filters 4 and 5 (png and bmp) are compared pixel for pixel; the other formats are checked
  // by kind and size alone.
  if (filter == 4 || filter == 5) QCOMPARE(Rgb(QImage(second)), expected);
  // The pixel check above runs even without the tools; only the `file` and `identify` checks are
  // skipped.
  if (QStandardPaths::findExecutable("file").isEmpty() || QStandardPaths::findExecutable("identify").isEmpty()) {
    QSKIP("file or identify is not installed");
  }
  // `file -b` prints the kind without the file name, so a prefix match against the row's kind is
  // enough.
  QVERIFY2(Run("file", {"-b", second}).startsWith(kind), qPrintable(Run("file", {"-b", second})));
  if (filter == 6) return;  // a page description, not pixels
  // identify prints "WxH" through the format "%wx%h", which must equal the size of the page
  // rendered at the view's resolution.
  QCOMPARE(Run("identify", {"-format", "%wx%h", second}),
           QStringLiteral("%1x%2").arg(expected.width()).arg(expected.height()));
}

void SaveDocumentTest::askedBeforeReplacing() {
  const QString pdf = dir_->filePath("four.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(4)));
  auto w = MakeWindow(pdf);
  const QString mine = dir_->filePath("book3.png");
  // A plain file with known bytes stands in the way of page 3's name.
  QVERIFY(TestPdf::Write(mine, "mine"));
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_->filePath("book.png");
  // The scripted question is answered No.
  dialogs_->confirmAnswer = false;
  w->SaveSendPrint().SaveDocumentAs();
  QCOMPARE(dialogs_->questions, QStringList{mine + " already exists.\nDo you want to replace it?"});
  // Declining writes nothing at all: no report, book3.png keeps its bytes, and not even book1.png
  // is written, so the question comes before any page is saved.
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(Bytes(mine), QByteArray("mine"));
  QVERIFY(QDir(dir_->path()).entryList({"book*", ".velomira-*"}, QDir::Files | QDir::Hidden) == QStringList{"book3.png"});
  // Two in the way: one question naming how many and the first; Yes replaces them.
  QVERIFY(TestPdf::Write(dir_->filePath("book4.png"), "mine too"));
  // Only the questions of the second run are compared.
  dialogs_->questions.clear();
  dialogs_->confirmAnswer = true;
  w->SaveSendPrint().SaveDocumentAs();
  QCOMPARE(dialogs_->questions,
           QStringList{"2 files of these names already exist, the first " + mine + ".\nDo you want to replace them?"});
  // After Yes the file in the way has been replaced by a real PNG picture.
  QCOMPARE(QImageReader(mine).format(), QByteArray("png"));
  QCOMPARE(QDir(dir_->path()).entryList({"book*"}, QDir::Files).size(), 4);
}

void SaveDocumentTest::onePage() {
  const QString pdf = dir_->filePath("one.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(1)));
  auto w = MakeWindow(pdf);
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_->filePath("book.png");
  w->SaveSendPrint().SaveDocumentAs();
  // A document of one page gets the one-file message, and the picture takes the chosen name
  // without a page number.
  QCOMPARE(dialogs_->messages, QStringList{"PDF document is saved to " + dialogs_->saveName});
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), RenderAt(*w, w->DisplayResolution(), 1));
  QVERIFY(!QFile::exists(dir_->filePath("book1.png")));
}

void SaveDocumentTest::pageThatFailsStopsTheRun() {
  // Page 3's name is taken by a folder: pages 1 and 2 are saved, page 3 is
  // named, and the pages after it are not written.
  const QString pdf = dir_->filePath("five.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(5)));
  auto w = MakeWindow(pdf);
  // The folder is not listed by QDir::Files below, so the listing shows only files the save wrote.
  QVERIFY(QDir().mkdir(dir_->filePath("book3.png")));
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_->filePath("book.png");
  // Any replace question is answered Yes, so the run goes on until it reaches page 3.
  dialogs_->confirmAnswer = true;
  TStatusRecorder status(w->Widgets().StatusPanel[0]);
  w->SaveSendPrint().SaveDocumentAs();
  QCOMPARE(dialogs_->messages.size(), 1);
  const QString message = dialogs_->messages.first();
  QVERIFY2(message.startsWith("Page 3 could not be saved: "), qPrintable(message));
  QVERIFY2(message.endsWith(". The pages before it are saved to files [" + dir_->filePath("book1.png") + " ... book2.png]."),
           qPrintable(message));
  // The "*.png.*" and ".velomira-*" patterns make sure nothing partial is left for page 3, and no
  // book4 or book5 shows that the run stopped.
  QCOMPARE(QDir(dir_->path()).entryList({"book*", ".velomira-*", "*.png.*"}, QDir::Files | QDir::Hidden),
           (QStringList{"book1.png", "book2.png"}));
  // No "Page 3 of 5" text is ever painted before "Ready.".
  QCOMPARE(status.texts, QStringList({"Processing ...", "Processing Page 1 of 5  ...", "Processing Page 2 of 5  ...",
                                      "Ready."}));
}

void SaveDocumentTest::refusedAndCancelled() {
  const QString pdf = dir_->filePath("two.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(2)));
  auto w = MakeWindow(pdf);
  // Cancelled: nothing at all.
  w->SaveSendPrint().SaveDocumentAs();
  QVERIFY(dialogs_->messages.isEmpty());
  // Metafiles: one per page, each a whole page.
  dialogs_->saveFilter = 8;
  dialogs_->saveName = dir_->filePath("book.emf");
  w->SaveSendPrint().SaveDocumentAs();
  QCOMPARE(QDir(dir_->path()).entryList({"book*"}, QDir::Files | QDir::Hidden),
           (QStringList{"book1.emf", "book2.emf"}));
  for (const char* page : {"book1.emf", "book2.emf"}) {
    QFile metafile(dir_->filePath(page));
    QVERIFY(metafile.open(QIODevice::ReadOnly));
    // Each metafile must begin with the same four fixed bytes.
    QCOMPARE(metafile.read(4), QByteArray("\x01\0\0\0", 4));
    metafile.close();
    // The metafiles are removed so the folder holds only the test documents again.
    QVERIFY(metafile.remove());
  }
  dialogs_->messages.clear();
  // A folder that cannot be written to: a message naming the files, and
  // nothing left. Folder rights do not bind the superuser; /proc holds no
  // files of anyone's.
  QString locked = "/proc";
  // For an ordinary user, a folder the owner may only read and enter, so no file can be created in
  // it.
  if (geteuid() != 0) {
    locked = dir_->filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
  }
  // The folder's files before the saves, to prove the failed saves add nothing.
  const QStringList before = QDir(locked).entryList(QDir::Files | QDir::Hidden);
  // Both paths are tried, pictures per page (4) and one text file (1); each must report once and
  // leave the folder as it was.
  for (int k : {4, 1}) {
    dialogs_->messages.clear();
    dialogs_->saveFilter = k;
    dialogs_->saveName = locked + "/book." + FileTypeExtension(k);
    w->SaveSendPrint().SaveDocumentAs();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY2(dialogs_->messages.first().contains(" was not saved: "), qPrintable(dialogs_->messages.first()));
    QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), before);
  }
  // Write permission is given back so QTemporaryDir can remove the folder.
  if (geteuid() != 0) QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SaveDocumentTest::lockedDocumentText() {
  const QString open = dir_->filePath("open.pdf");
  QVERIFY(TestPdf::Write(open, TestPdf::Make(2)));
  const QString locked = dir_->filePath("locked.pdf");
  // qpdf sets the user password "user", the owner password "owner" and 256-bit encryption; any
  // non-zero result, including a failed start, skips the test.
  if (QProcess::execute("qpdf", {"--encrypt", "user", "owner", "256", "--", open, locked}) != 0) {
    QSKIP("qpdf is not installed");
  }
  // The password asked for on opening is answered with "user" by the dialogs prepared in init.
  auto w = MakeWindow(locked);
  // Two pages show the document was actually opened with the password.
  QCOMPARE(w->Document().PageCount(), 2);
  dialogs_->saveFilter = 1;
  dialogs_->saveName = dir_->filePath("locked.txt");
  w->SaveSendPrint().SaveDocumentAs();
  QCOMPARE(dialogs_->messages, QStringList{"PDF document is saved to " + dialogs_->saveName});
  // The expected text is read with the same password, so both sides see the decrypted pages.
  const QStringList pages = EnginePageTexts(locked, "user");
  QVERIFY(pages.value(1).contains("Page 2"));
  QCOMPARE(Bytes(dialogs_->saveName), (pages.join("\n") + "\n").toUtf8());
}

void SaveDocumentTest::hugePageIsScaledDown() {
  // Page 2 is 200 x 200 inches: at the first page's resolution it would pass
  // the bitmap limits, so it alone is written smaller and named in the report.
  const QString pdf = dir_->filePath("huge.pdf");
  // Page sizes are in points, 72 to the inch: 612 x 792 is 8.5 x 11 inches, and 14400 is 200
  // inches.
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make({QSizeF(612, 792), QSizeF(14400, 14400), QSizeF(612, 792)})));
  auto w = MakeWindow(pdf);
  w->SetPageBitmapLimits({2000, 2000000});  // small limits keep the pictures small
  // The page is rendered again after the limits change, before the view's resolution is read.
  w->RenderCurrentPage();
  const int dpi = w->DisplayResolution();
  // The largest resolution at which a 200 x 200 inch page fits the limits; unless it is below the
  // view's resolution, the test would not reach the scaling path.
  const int largest = ViewGeometry::MaxDpi(200, 200, w->PageBitmapLimits());
  QVERIFY(largest < dpi);
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_->filePath("big.png");
  w->SaveSendPrint().SaveDocumentAs();
  QCOMPARE(dialogs_->messages.size(), 1);
  QCOMPARE(dialogs_->messages.first(),
           "All pages are saved to files [" + dir_->filePath("big1.png") + " ... big3.png].\n" +
               QStringLiteral("Page 2 is too large for %1 dpi and is saved at %2 dpi.").arg(dpi).arg(largest));
  // QImageReader gives the sizes from the file headers; page 2 matches a render at the reduced
  // resolution, and page 3 shows the others keep the view's.
  QCOMPARE(QImageReader(dir_->filePath("big2.png")).size(), RenderAt(*w, largest, 2).size());
  QCOMPARE(QImageReader(dir_->filePath("big3.png")).size(), RenderAt(*w, dpi, 3).size());
}

void SaveDocumentTest::longDocumentAsText() {
  // 2,000 pages: the window keeps handling its events between pages, and
  // every page's text arrives.
  const QString pdf = dir_->filePath("long.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(2000, 200, 100)));
  auto w = MakeWindow(pdf);
  int ticks = 0;
  // A zero-interval timer fires once per pass of the event loop, so ticks counts how often the
  // window handled its events during the save.
  QTimer timer;
  connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(0);
  dialogs_->saveFilter = 1;
  dialogs_->saveName = dir_->filePath("long.txt");
  w->SaveSendPrint().SaveDocumentAs();
  timer.stop();
  QCOMPARE(dialogs_->messages, QStringList{"PDF document is saved to " + dialogs_->saveName});
  // At least 1000 ticks over 2000 pages means events were handled on average at least once every
  // two pages.
  QVERIFY2(ticks >= 1000, qPrintable(QString::number(ticks)));
  QCOMPARE(Bytes(dialogs_->saveName), (EnginePageTexts(pdf).join("\n") + "\n").toUtf8());
}

QTEST_MAIN(SaveDocumentTest)
#include "test_app_document.moc"
