// SPDX-License-Identifier: Apache-2.0
// Export for sending, Send to other programs and e-mail on the offscreen
// platform. The programs are stand-ins on PATH that record their arguments;
// the files they are handed are checked as the real programs would read them.
#include <QAbstractItemModel>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "app/EmailSettingsDialog.h"
#include "app/SendTo.h"
#include "app/MainWindow.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// How long one office start may take to convert the flat files: a first start
// sets up a new profile, and a loaded machine with two cores takes minutes.
// The test program's per-function limit (QTEST_FUNCTION_TIMEOUT in
// tests/app/CMakeLists.txt) is above it.
constexpr int kOfficeLimitMs = 600000;

// A stand-in program: it records its arguments (NUL-separated) under its own
// name in the log folder and ends with VELOMIRA_FAKE_STATUS.
const char* const kFake =
    "#!/bin/sh\n"
    "log=\"$VELOMIRA_FAKE_LOG/$(basename \"$0\")\"\n"
    "printf '%s\\0' \"$@\" > \"$log.part\" && mv \"$log.part\" \"$log\"\n"
    "exit \"${VELOMIRA_FAKE_STATUS:-0}\"\n";

// Runs the identify program with the format "%wx%h" and returns its trimmed output, such as
// "200x100". It waits at most 30 seconds, and if the program is missing or fails, the result is
// empty, so a size comparison against it fails rather than passes.
QString Identify(const QString& file) {
  QProcess identify;
  identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), file});
  identify.waitForFinished(30000);
  return QString::fromLatin1(identify.readAllStandardOutput()).trimmed();
}

// What a flat OpenDocument file holds, read back with libxml2.
struct TFlatFacts {
  bool parsed = false;
  // frameParent starts as the element name of the first frame's parent. For a spreadsheet,
  // ReadFlat replaces it with the name of the sheet that holds the frame. x, y, width and height
  // are the first frame's svg attributes, kept as written, e.g. "150.00pt".
  QString mimeType, body, frameParent, x, y, width, height;
  // Counts over the whole document, taken from XPath count() results.
  int frames = 0, pages = 0;
  // The decoded bytes of the picture embedded in the first frame; it is empty when there is no
  // inline image.
  QByteArray binary;
};

// Parses the file once and answers each field with one XPath expression. If the file cannot be
// opened or parsed, the result has parsed false and every other field at its default, so callers
// check parsed first.
TFlatFacts ReadFlat(const QString& file) {
  TFlatFacts facts;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return facts;
  const QByteArray bytes = f.readAll();
  // XML_PARSE_NONET keeps the parser from fetching anything over the network while it reads the
  // document.
  xmlDocPtr doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return facts;
  facts.parsed = true;
  xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
  // The prefixes must be registered on the context before any expression is evaluated, or every
  // prefixed step below matches nothing.
  const std::pair<const char*, const char*> spaces[] = {
      {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
      {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
      {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
      {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"}};
  for (const auto& [prefix, uri] : spaces) {
    xmlXPathRegisterNs(xpath, reinterpret_cast<const xmlChar*>(prefix), reinterpret_cast<const xmlChar*>(uri));
  }
  // Evaluates an expression and casts the result to a string, so count() answers come back as text
  // such as "1" and are turned into numbers with toInt(). A failed evaluation gives an empty
  // string.
  auto text = [&](const char* expression) {
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), xpath);
    QString value;
    if (result) {
      xmlChar* s = xmlXPathCastToString(result);
      value = QString::fromUtf8(reinterpret_cast<const char*>(s));
      xmlFree(s);
      xmlXPathFreeObject(result);
    }
    return value;
  };
  facts.mimeType = text("string(/office:document/@office:mimetype)");
  // name() of the body's first child gives the document kind, for example office:text or
  // office:spreadsheet.
  facts.body = text("name(/office:document/office:body/*[1])");
  // When given a node set, name() takes its first node in document order, so only the first
  // frame's parent is named.
  facts.frameParent = text("name(//draw:frame/..)");
  facts.frames = text("count(//draw:frame)").toInt();
  facts.pages = text("count(//draw:page)").toInt();
  facts.x = text("string(//draw:frame/@svg:x)");
  facts.y = text("string(//draw:frame/@svg:y)");
  facts.width = text("string(//draw:frame/@svg:width)");
  facts.height = text("string(//draw:frame/@svg:height)");
  // A spreadsheet frame sits in table:shapes inside a table:table, so the sheet name is read two
  // levels up, from that table's table:name.
  if (facts.frameParent == QStringLiteral("table:shapes")) {
    facts.frameParent = text("string(//draw:frame/../../@table:name)");
  }
  // fromBase64 in its default mode skips characters outside the alphabet, so line breaks inside
  // the binary data do not spoil the decoding.
  facts.binary = QByteArray::fromBase64(text("string(//draw:frame/draw:image/office:binary-data)").toLatin1());
  // The context refers to the document, so the context is freed first and the document after it.
  xmlXPathFreeContext(xpath);
  xmlFreeDoc(doc);
  return facts;
}

// Returns an empty array when the file cannot be opened, which Recorded never reaches because it
// checks that the file exists first.
QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// QtTest runs the private slots in the order they are declared: initTestCase once, then init
// before each test function. The _data slots supply the rows for the function of the same name.
class SendTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void exportSizes_data();
  void exportSizes();
  void stampedNamesAreExclusive();
  void sendCommands_data();
  void sendCommands();
  void emptyCropSendsThePage();
  void missingPrograms();
  void failuresAreReported();
  void unusableTempFolder();
  void emailSettings();
  void sendItemsNameThePrograms_data();
  void sendItemsNameThePrograms();
  void desktopEntryNames();
  void officeReadsTheFlatFiles();

 private:
  // Reads the arguments that one recording script saved on its last run. The list is empty if that
  // script has not run since init.
  QStringList Recorded(const QString& program);
  // Drags from a to b in the crop tool with a mouse press and a move but no release.
  void Select(TMainWindow& w, QPoint a, QPoint b);
  // Made under /tmp in the child that runs with an unusable TMPDIR.
  std::unique_ptr<QTemporaryDir> folder_;
  // The folder under folder_, used to build every other path the test uses.
  QDir dir_;
  // pdf_ is the test document. fakes_ holds the recording scripts, log_ is where they write, and
  // tmp_ is the TMPDIR given to the windows. realPath_ is PATH as the test started, put back
  // behind fakes_ in init.
  QString pdf_, fakes_, log_, tmp_, realPath_;
};

void SendTest::initTestCase() {
  // In the child process TMPDIR is /proc, where QTemporaryDir's default location would fail, so
  // the child builds its folder under /tmp instead.
  folder_ = qEnvironmentVariableIsEmpty("VELOMIRA_SEND_CHILD")
                ? std::make_unique<QTemporaryDir>()
                : std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/velomira-send-child-XXXXXX"));
  QVERIFY(folder_->isValid());
  dir_.setPath(folder_->path());
  realPath_ = qEnvironmentVariable("PATH");
  // The temporary folder's path holds what a shell would act on.
  tmp_ = dir_.filePath(QStringLiteral("tmp with spaces & $HOME"));
  QVERIFY(QDir().mkpath(tmp_));
  // Only the parent points TMPDIR at tmp_. The child must keep /proc so that its window cannot
  // make a private folder.
  if (qEnvironmentVariableIsEmpty("VELOMIRA_SEND_CHILD")) qputenv("TMPDIR", QFile::encodeName(tmp_));
  fakes_ = dir_.filePath("fakes");
  log_ = dir_.filePath("log");
  QVERIFY(QDir().mkpath(fakes_) && QDir().mkpath(log_));
  // Each script is written from kFake and records under its own file name, so one log file per
  // program tells which program was launched.
  for (const char* name : {"soffice", "gimp", "inkscape", "xdg-email"}) {
    QFile fake(fakes_ + u'/' + QLatin1String(name));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write(kFake);
    fake.close();
    // The owner's execute bit is needed for the script to be found on PATH and run.
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  qputenv("VELOMIRA_FAKE_LOG", QFile::encodeName(log_));
  pdf_ = dir_.filePath("page.pdf");
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make(2)));
  // Lets the fixture keep its settings in the test's folder.
  UseSettingsFolder(dir_.path());
  // Every window stamps its files with a second of its own.
  prepareWindow_ = [](TMainWindow& w) {
    // The static counter lives for the whole run, so the first window reads its clock one second
    // past the fixed time, the next two seconds past, and so on. Stamped file names therefore
    // never collide between windows.
    static int second = 0;
    const QDateTime when = QDateTime(QDate(2026, 12, 12), QTime(22, 0, 0)).addSecs(++second);
    w.SetClock([when] { return when; });
  };
}

void SendTest::init() {
  // fakes_ comes first so the scripts shadow any real program of the same name. The real PATH
  // stays behind them because the scripts themselves need basename, printf and mv.
  qputenv("PATH", QFile::encodeName(fakes_ + u':' + realPath_));
  qunsetenv("VELOMIRA_FAKE_STATUS");
  // Emptying the log means a test sees only the launches it caused itself.
  QDir(log_).removeRecursively();
  QDir().mkpath(log_);
}

// The script ends every argument with NUL. For example, "a\0b\0" splits into "a", "b" and a
// trailing empty item, which is dropped, leaving the two arguments.
QStringList SendTest::Recorded(const QString& program) {
  const QString file = log_ + u'/' + program;
  if (!QFileInfo::exists(file)) return {};
  QStringList args;
  for (const QByteArray& a : ReadAll(file).split('\0')) args << QString::fromLocal8Bit(a);
  if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
  return args;
}

// Both points are offset by the picture's origin in the view, so a and b stay in page-bitmap
// pixels however the view places the page.
void SendTest::Select(TMainWindow& w, QPoint a, QPoint b) {
  if (w.Crop().State() != 1) w.Widgets().CropButton->trigger();
  // a and b are pixels of the page bitmap, which the view centres in its room.
  const QPointF origin = w.PageViewWidget()->PictureOrigin();
  w.OnPageMouseDown(Qt::LeftButton, a + origin);
  w.OnPageMouseMove(Qt::LeftButton, b + origin);
}

// At 96 dpi the drag from (10,20) to (210,120) gives 200x100. Output at 192 dpi doubles that to
// 400x200. The whole letter page at 96 dpi is 8.5x96 by 11x96, that is 816x1056. Format 1 writes
// no picture, so the -7 and -9 sentinels come back untouched.
void SendTest::exportSizes_data() {
  QTest::addColumn<bool>("crop");
  QTest::addColumn<int>("outputDpi");
  QTest::addColumn<int>("quarterTurns");
  QTest::addColumn<int>("format");
  QTest::addColumn<QSize>("expected");
  QTest::newRow("crop area at 96 dpi") << true << 0 << 0 << 4 << QSize(200, 100);
  QTest::newRow("crop area, output 192 dpi") << true << 192 << 0 << 4 << QSize(400, 200);
  QTest::newRow("adjust window's turn does not apply") << true << 0 << 1 << 4 << QSize(200, 100);
  QTest::newRow("letter page at 96 dpi") << false << 0 << 0 << 4 << QSize(816, 1056);
  QTest::newRow("letter page as JPEG") << false << 0 << 0 << 2 << QSize(816, 1056);
  QTest::newRow("text leaves the sizes") << true << 0 << 0 << 1 << QSize(-7, -9);
}

// Exports once quietly and once not. The status text set beforehand shows whether the quiet call
// left the status bar alone.
void SendTest::exportSizes() {
  QFETCH(bool, crop);
  QFETCH(int, outputDpi);
  QFETCH(int, quarterTurns);
  QFETCH(int, format);
  QFETCH(QSize, expected);
  auto w = MakeWindow(pdf_);
  w->SetDisplayResolution(96);
  if (crop) Select(*w, QPoint(10, 20), QPoint(210, 120));
  TCropTool::TAdjustChoices choices = w->Crop().AdjustChoices();
  choices.outputDpi = outputDpi;
  choices.quarterTurns = quarterTurns;
  w->Crop().KeepAdjustChoices(choices);
  const QString file = dir_.filePath(QStringLiteral("export.") + FileTypeExtension(format));
  // Sentinel values that let the text row prove ExportToFile did not write the sizes.
  int width = -7, height = -9;
  QString error;
  w->Widgets().StatusPanel[0]->setText(QStringLiteral("before"));
  QVERIFY2(w->SaveSendPrint().ExportToFile(file, format, true, width, height, error), qPrintable(error));
  QCOMPARE(QSize(width, height), expected);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("before"));  // quiet
  // Reading the written file back with identify confirms the reported size matches the pixels
  // actually stored.
  if (format != 1) QCOMPARE(Identify(file), QStringLiteral("%1x%2").arg(width).arg(height));
  else QVERIFY(QFileInfo::exists(file));
  // Not quiet: the message goes to the status bar.
  QVERIFY(w->SaveSendPrint().ExportToFile(file, format, false, width, height, error));
  QVERIFY(w->Widgets().StatusPanel[0]->text().endsWith(file));
}

// Two files made for the same time get distinct names: the first gets the plain stamp, the second
// gets "-2" before the extension. The stamp is the time written as digits, year first, down to the
// second.
void SendTest::stampedNamesAreExclusive() {
  QTemporaryDir folder;
  const QString base = folder.path() + u'/';
  const QDateTime when(QDate(2011, 5, 1), QTime(13, 45, 10));
  QString error;
  const QString first = SendTo::CreateStampedFile(base, when, QStringLiteral("png"), error);
  const QString second = SendTo::CreateStampedFile(base, when, QStringLiteral("png"), error);
  QCOMPARE(first, base + QStringLiteral("PDF20110501134510.png"));
  QCOMPARE(second, base + QStringLiteral("PDF20110501134510-2.png"));
  // Neither the group nor others may read the new file.
  QCOMPARE(QFileInfo(first).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  // A folder that cannot take files: no name, and the reason.
  QVERIFY(SendTo::CreateStampedFile(QStringLiteral("/proc/"), when, QStringLiteral("png"), error).isEmpty());
  QVERIFY(!error.isEmpty());
}

// A target of -1 selects e-mail. An empty body means the program receives the PNG directly.
// position is the frame's expected svg:x and svg:y.
void SendTest::sendCommands_data() {
  QTest::addColumn<int>("target");  // -1: e-mail
  QTest::addColumn<QString>("program");
  QTest::addColumn<QString>("body");  // the flat file's body element; empty: the PNG itself
  QTest::addColumn<QString>("position");
  QTest::newRow("Word") << int(SendTo::Word) << "soffice" << "office:text" << "30.00pt";
  QTest::newRow("Excel") << int(SendTo::Excel) << "soffice" << "office:spreadsheet" << "30.00pt";
  QTest::newRow("PowerPoint") << int(SendTo::PowerPoint) << "soffice" << "office:presentation" << "30.00pt";
  QTest::newRow("Visio") << int(SendTo::Visio) << "soffice" << "office:drawing" << "30.00pt";
  QTest::newRow("Publisher") << int(SendTo::Publisher) << "soffice" << "office:drawing" << "72.00pt";
  QTest::newRow("Photoshop") << int(SendTo::Photoshop) << "gimp" << "" << "";
  QTest::newRow("Illustrator") << int(SendTo::Illustrator) << "inkscape" << "" << "";
  QTest::newRow("CorelDRAW") << int(SendTo::CorelDRAW) << "inkscape" << "" << "";
  QTest::newRow("e-mail") << -1 << "xdg-email" << "" << "";
}

// Sends the 200x100 crop to each target and checks the exact command line and the file's contents
// as the receiving program would read them.
void SendTest::sendCommands() {
  QFETCH(int, target);
  QFETCH(QString, program);
  QFETCH(QString, body);
  QFETCH(QString, position);
  auto w = MakeWindow(pdf_);
  w->SetDisplayResolution(96);
  w->ViewerSettingsToChange().EmailPicture = 2;  // PNG
  Select(*w, QPoint(10, 20), QPoint(210, 120));
  // The clipboard is emptied so that the Visio check further down sees only what the send placed
  // there.
  QGuiApplication::clipboard()->clear();
  const auto pictures = [&w] { return QDir(w->TempFolder()).entryList({"*.png"}, QDir::Files); };
  // The list of PNGs taken before sending lets the office rows prove that the intermediate PNG was
  // removed once it had been embedded.
  const QStringList picturesBefore = pictures();
  if (target < 0) {
    w->SaveSendPrint().SendAsEmailAttachment();
  } else {
    w->SaveSendPrint().SendToProgram(target);
  }
  // The script may finish after the send call returns, so its log is polled instead of read once.
  QTRY_VERIFY(!Recorded(program).isEmpty());
  const QStringList args = Recorded(program);
  // The e-mail command is "--subject Picture --body Image --attach file", so the attachment is at
  // index 5. For every other program the file is the last argument.
  const QString file = args.value(target < 0 ? 5 : args.size() - 1);
  // The file must lie in a "velomira-" folder under tmp_. This shows that the path, including its
  // spaces, & and $HOME, reached the program unchanged.
  QVERIFY2(file.startsWith(tmp_ + QStringLiteral("/velomira-")), qPrintable(file));
  QVERIFY(QFileInfo::exists(file));
  // The prefix covers the fixed clock down to the minute but not the second, which differs from
  // window to window.
  QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("PDF202612122200")));
  if (target < 0) {
    // No recipient: the message opens with To: empty.
    QCOMPARE(args, (QStringList{"--subject", "Picture", "--body", "Image", "--attach", file}));
    QCOMPARE(Identify(file), QStringLiteral("200x100"));
    QTRY_COMPARE(w->ProgramRuns().Processes().size(), 1);
    QTRY_VERIFY(!w->ProgramRuns().Processes().first());  // ended, and read
    QCOMPARE(w->ViewerSettings().EmailProgram, 2);   // detected, kept for saving
  } else if (body.isEmpty()) {
    // GIMP and Inkscape are given only the file, with no options.
    QCOMPARE(args, QStringList{file});
    QVERIFY(file.endsWith(QStringLiteral(".png")));
    QCOMPARE(Identify(file), QStringLiteral("200x100"));
  } else {
    // soffice is given "-n" followed by the flat file.
    QCOMPARE(args.size(), 2);
    QCOMPARE(args.first(), QStringLiteral("-n"));
    const TFlatFacts flat = ReadFlat(file);
    QVERIFY(flat.parsed);
    QCOMPARE(flat.body, body);
    QCOMPARE(flat.frames, 1);
    QCOMPARE(flat.x, position);
    QCOMPARE(flat.y, position);
    // 200 pixels at 96 per inch is 200/96 inch, and 200/96 x 72 = 150 points. Likewise 100 pixels
    // give 75 points.
    QCOMPARE(flat.width, QStringLiteral("150.00pt"));  // 200 pixels at 96 per inch
    QCOMPARE(flat.height, QStringLiteral("75.00pt"));
    if (body == QStringLiteral("office:spreadsheet")) QCOMPARE(flat.frameParent, QStringLiteral("Sheet1"));
    if (body == QStringLiteral("office:presentation") || body == QStringLiteral("office:drawing")) {
      QCOMPARE(flat.pages, 1);
      QCOMPARE(flat.frameParent, QStringLiteral("draw:page"));
    }
    // The picture is inside; the PNG it was made from is not needed and gone.
    QCOMPARE(QImage::fromData(flat.binary, "PNG").size(), QSize(200, 100));
    QCOMPARE(pictures(), picturesBefore);
  }
  // Visio also gets the area on the clipboard, as shown, the size it is sent.
  if (target == SendTo::Visio) QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(200, 100));
  // A successful send shows no dialog, and the status bar is back at "Ready." afterwards.
  QVERIFY2(dialogs_->messages.isEmpty(), qPrintable(dialogs_->messages.join(u'\n')));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
}

// A drag that starts and ends at (40,40) selects nothing, so the whole 816x1056 page is sent and
// the crop tool's state is 0 afterwards.
void SendTest::emptyCropSendsThePage() {
  auto w = MakeWindow(pdf_);
  w->SetDisplayResolution(96);
  Select(*w, QPoint(40, 40), QPoint(40, 40));
  w->SaveSendPrint().SendToProgram(SendTo::Photoshop);
  QTRY_VERIFY(!Recorded("gimp").isEmpty());
  QCOMPARE(Identify(Recorded("gimp").first()), QStringLiteral("816x1056"));
  QCOMPARE(w->Crop().State(), 0);
  // Without a document nothing happens.
  w->CloseDocument();
  // The log is emptied so that the gimp run above cannot be mistaken for a launch made after the
  // document was closed.
  QDir(log_).removeRecursively();
  QDir().mkpath(log_);
  w->SaveSendPrint().SendToProgram(SendTo::Word);
  w->SaveSendPrint().SendAsEmailAttachment();
  // An absence cannot be polled for, so a fixed wait gives any stray launch time to write its log.
  QTest::qWait(200);
  QVERIFY(Recorded("soffice").isEmpty() && Recorded("xdg-email").isEmpty());
  QVERIFY(dialogs_->messages.isEmpty());
}

// PATH is set to an empty folder, so no program can be found.
void SendTest::missingPrograms() {
  QTemporaryDir empty;
  qputenv("PATH", QFile::encodeName(empty.path()));
  auto w = MakeWindow(pdf_);
  const QString folder = w->TempFolder();
  // The file count taken before sending shows that no missing-program case exported anything
  // before giving up.
  const int before = QDir(folder).entryList(QDir::Files).size();
  // Each names the program it opens, as its item does.
  const std::pair<int, const char*> targets[] = {{SendTo::Word, "LibreOffice Writer is not installed."},
                                                 {SendTo::Publisher, "LibreOffice Draw is not installed."},
                                                 {SendTo::Photoshop, "GIMP is not installed."},
                                                 {SendTo::CorelDRAW, "Inkscape is not installed."}};
  for (const auto& [target, message] : targets) {
    dialogs_->messages.clear();
    w->SaveSendPrint().SendToProgram(target);
    QCOMPARE(dialogs_->messages, QStringList{QString::fromLatin1(message)});
  }
  QCOMPARE(QDir(folder).entryList(QDir::Files).size(), before);  // nothing exported
  // E-mail keeps its picture and says where it is.
  dialogs_->messages.clear();
  w->SaveSendPrint().SendAsEmailAttachment();
  QCOMPARE(dialogs_->messages.size(), 1);
  const QString prefix = QStringLiteral("xdg-email is not installed (package xdg-utils); the picture is in ");
  QVERIFY2(dialogs_->messages.first().startsWith(prefix), qPrintable(dialogs_->messages.first()));
  // Cuts off the prefix and drops the message's final character, leaving the path of the picture
  // that was kept.
  const QString file = dialogs_->messages.first().mid(prefix.size()).chopped(1);
  QVERIFY(file.endsWith(QStringLiteral(".jpg")));  // EmailPicture 0: JPEG
  QVERIFY(QFileInfo(file).size() > 0);
}

// Covers three cases in order: a mail program that exits with a failure status, an office that
// cannot be started, and a WMF attachment that goes through.
void SendTest::failuresAreReported() {
  auto w = MakeWindow(pdf_);
  // No mail program: xdg-email ends with 3.
  qputenv("VELOMIRA_FAKE_STATUS", "3");
  w->SaveSendPrint().SendAsEmailAttachment();
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));  // the window did not wait
  // The message arrives only after the process has ended and been read, so it is polled for.
  QTRY_COMPARE(dialogs_->messages.size(), 1);
  QVERIFY2(dialogs_->messages.first().startsWith(
               QStringLiteral("The mail program could not be opened: no mail program was found; the picture is in ")),
           qPrintable(dialogs_->messages.first()));
  // Unsetting the status lets the later launches in this function exit with 0.
  qunsetenv("VELOMIRA_FAKE_STATUS");
  // A program that cannot be started.
  QTemporaryDir broken;
  QFile fake(broken.filePath("soffice"));
  QVERIFY(fake.open(QIODevice::WriteOnly));
  // The script exists and is executable, so it is found on PATH, but starting it fails because its
  // interpreter does not exist.
  fake.write("#!/nonexistent/interpreter\n");
  fake.close();
  fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // The broken folder is first on PATH and the recording scripts are absent from it, so this
  // soffice is the one that gets chosen.
  qputenv("PATH", QFile::encodeName(broken.path() + u':' + realPath_));
  dialogs_->messages.clear();
  w->SaveSendPrint().SendToProgram(SendTo::Word);
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY2(dialogs_->messages.first().startsWith(QStringLiteral("LibreOffice Writer could not be started")),
           qPrintable(dialogs_->messages.first()));
  // A metafile attachment: the whole page as WMF goes to the mail program.
  qputenv("PATH", QFile::encodeName(fakes_ + u':' + realPath_));
  w->ViewerSettingsToChange().EmailPicture = 5;  // WMF
  dialogs_->messages.clear();
  w->SaveSendPrint().SendAsEmailAttachment();
  QVERIFY2(dialogs_->messages.isEmpty(), qPrintable(dialogs_->messages.join('\n')));
  // Exactly one WMF file must exist in the window's temp folder.
  const QStringList metafiles = QDir(w->TempFolder()).entryList({"*.wmf"}, QDir::Files);
  QCOMPARE(metafiles.size(), 1);
  QFile metafile(QDir(w->TempFolder()).filePath(metafiles.first()));
  QVERIFY(metafile.open(QIODevice::ReadOnly));
  QCOMPARE(metafile.read(4), QByteArray("\xD7\xCD\xC6\x9A", 4));
}

// The parent runs the test binary again, running only this function, with VELOMIRA_SEND_CHILD set
// and TMPDIR at /proc. The child does the checks. A non-zero exit fails the parent and shows the
// child's output.
void SendTest::unusableTempFolder() {
  if (qEnvironmentVariableIsEmpty("VELOMIRA_SEND_CHILD")) {
    // The private folder is made once per process: the case runs in a process of its own.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELOMIRA_SEND_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/proc"));  // no folder can be made there
    child.setProcessEnvironment(env);
    // QtTest treats a function name on the command line as a request to run only that function.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("unusableTempFolder")});
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    return;
  }
  auto w = MakeWindow(pdf_);
  // With TMPDIR at /proc the window has no private folder, so both kinds of send must refuse with
  // the same message and launch nothing.
  QVERIFY(w->TempFolder().isEmpty());
  const QString message = QStringLiteral("No private temporary folder could be made in /proc; nothing was sent.");
  w->SaveSendPrint().SendToProgram(SendTo::Word);
  w->SaveSendPrint().SendAsEmailAttachment();
  QCOMPARE(dialogs_->messages, (QStringList{message, message}));
  // A fixed wait stands in for polling, as in emptyCropSendsThePage, before the logs are checked
  // for absence.
  QTest::qWait(200);
  QVERIFY(Recorded("soffice").isEmpty() && Recorded("xdg-email").isEmpty());
}

// EmailProgram -1 means no choice has been made yet.
void SendTest::emailSettings() {
  auto w = MakeWindow(pdf_);
  QCOMPARE(w->ViewerSettings().EmailProgram, -1);
  // Opened with no choice yet: the desktop's mail program is shown, the setting stays.
  QString shownMessage;
  int shownProgram = -1;
  bool notesEnabled = true;
  // The fixture passes each modal dialog to this callback, which reads the form and closes it with
  // Escape.
  dialogs_->modal = [&](QDialog& dialog) {
    auto* form = qobject_cast<TEmailSettingsDialog*>(&dialog);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Email Settings"));
    shownMessage = form->MessageLabel->text();
    shownProgram = form->MailProgramCombo->currentIndex();
    auto* model = qobject_cast<QStandardItemModel*>(form->MailProgramCombo->model());
    // Records whether either of the first two entries in the mail program list can be picked. The
    // test expects both to be disabled.
    notesEnabled = model->item(0)->isEnabled() || model->item(1)->isEnabled();
    QTest::keyClick(form, Qt::Key_Escape);
  };
  // Opening the dialog shows entry 2 but must not store it, so EmailProgram is still -1
  // afterwards.
  w->SaveSendPrint().EmailSettings();
  QCOMPARE(shownProgram, 2);
  QVERIFY(!notesEnabled);
  QVERIFY(shownMessage.startsWith(QStringLiteral("When you click Send as Email Attachment, Velomira will launch")));
  QCOMPARE(w->ViewerSettings().EmailProgram, -1);
  // OK keeps the choices and sets the tool button's image.
  dialogs_->modal = [&](QDialog& dialog) {
    auto* form = qobject_cast<TEmailSettingsDialog*>(&dialog);
    // Picture format 7 is chosen and the dialog is accepted. The test then expects EmailProgram 2,
    // EmailPicture 7 and button image 33.
    form->PictureFormatCombo->setCurrentIndex(7);
    form->OkButton->click();
  };
  w->SaveSendPrint().EmailSettings();
  QCOMPARE(w->ViewerSettings().EmailProgram, 2);
  QCOMPARE(w->ViewerSettings().EmailPicture, 7);
  QCOMPARE(w->Widgets().emailButtonImage_, 33);
  // Cancel changes nothing.
  dialogs_->modal = [&](QDialog& dialog) {
    auto* form = qobject_cast<TEmailSettingsDialog*>(&dialog);
    // Cancel after changing the format must leave EmailPicture at 7.
    form->PictureFormatCombo->setCurrentIndex(0);
    form->CancelButton->click();
  };
  w->SaveSendPrint().EmailSettings();
  QCOMPARE(w->ViewerSettings().EmailPicture, 7);
  // A stored Notes or Outlook choice mails through the desktop's program, as TIFF here.
  w->ViewerSettingsToChange().EmailProgram = 1;
  // With EmailProgram set to 1, the send still goes through xdg-email, and the attachment at index
  // 5 ends in .tif.
  w->SaveSendPrint().SendAsEmailAttachment();
  QTRY_VERIFY(!Recorded("xdg-email").isEmpty());
  QVERIFY(Recorded("xdg-email").value(5).endsWith(QStringLiteral(".tif")));
  QCOMPARE(w->ViewerSettings().EmailProgram, 1);
}

// Each row sets which programs are on PATH and which desktop entries exist, then expects the
// captions of the Send menu, without the "Send as" items.
void SendTest::sendItemsNameThePrograms_data() {
  QTest::addColumn<QStringList>("programs");  // on PATH
  QTest::addColumn<bool>("systemEntries");    // the system's applications folder (LibreOffice's entries)
  QTest::addColumn<QStringList>("userEntries");  // "id" then its text, in the user's applications folder
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QStringList>("captions");
  const QStringList programs = {"soffice", "gimp", "inkscape"};
  // Each item names the program it opens: as its desktop entry names it,
  // else by the program's own name, installed or not; the e-mail item keeps
  // its letter.
  const QStringList office = {"Send to LibreOffice &Writer", "Send to LibreOffice &Calc",
                              "Send to LibreOffice &Impress", "Send to LibreOffice &Draw",
                              "Send to LibreOffice D&raw (Publisher)"};
  const QStringList drawing = {"Send to &GIMP", "Send to I&nkscape", "Send to In&kscape (CorelDRAW)"};
  // Here LibreOffice's entries come from the system folder, while GIMP and Inkscape have no
  // entries, so their items fall back to the programs' own names.
  QTest::newRow("LibreOffice installed, GIMP and Inkscape without entries")
      << programs << true << QStringList() << "en_US" << office + drawing;
  const QString gimp = "[Desktop Entry]\nType=Application\nName=GNU Image Manipulation Program\n"
                       "Name[de]=GNU-Bildbearbeitungsprogramm\nExec=gimp %U\n";
  const QString inkscape = "[Desktop Entry]\nName=Inkscape\nType=Application\nExec=inkscape %F\n"
                           "[Desktop Action window]\nName=New Window\n";
  // The German locale picks GIMP's Name[de]. LibreOffice is not on PATH, yet its items still carry
  // its names.
  QTest::newRow("GIMP and Inkscape of the user's own, in German, LibreOffice missing")
      << QStringList{"gimp", "inkscape"} << false
      << QStringList{"gimp.desktop", gimp, "org.inkscape.Inkscape.desktop", inkscape} << "de_DE"
      << office + QStringList{"Send to GNU-&Bildbearbeitungsprogramm", "Send to I&nkscape",
                              "Send to In&kscape (CorelDRAW)"};
  // A hidden entry hides the desktop's name, not the program.
  QTest::newRow("hidden entry, program missing")
      << QStringList{"soffice", "gimp"} << false
      << QStringList{"gimp.desktop", gimp + "Hidden=true\n", "org.inkscape.Inkscape.desktop", inkscape} << "en_US"
      << office + drawing;
}

void SendTest::sendItemsNameThePrograms() {
  QFETCH(QStringList, programs);
  QFETCH(bool, systemEntries);
  QFETCH(QStringList, userEntries);
  QFETCH(QString, locale);
  QFETCH(QStringList, captions);
  // The first row reads the real LibreOffice entries, so it can run only where they are installed.
  if (systemEntries && !QFileInfo::exists(QStringLiteral("/usr/share/applications/libreoffice-writer.desktop"))) {
    QSKIP("LibreOffice is not installed");
  }
  QTemporaryDir bin, home, system;
  // Symbolic links to the recording scripts put only the listed programs on PATH.
  for (const QString& program : programs) QVERIFY(QFile::link(fakes_ + u'/' + program, bin.filePath(program)));
  QDir().mkpath(home.filePath(QStringLiteral("applications")));
  // userEntries alternates between file names and file contents. A trailing item without a partner
  // is ignored.
  for (qsizetype i = 0; i + 1 < userEntries.size(); i += 2) {
    QFile entry(home.filePath(QStringLiteral("applications/") + userEntries[i]));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(userEntries[i + 1].toUtf8());
  }
  qputenv("PATH", QFile::encodeName(bin.path()));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
  // When systemEntries is false, the system folder is an empty temporary folder, so no installed
  // entry can leak into the row.
  qputenv("XDG_DATA_DIRS", systemEntries ? QByteArray("/usr/share") : QFile::encodeName(system.path()));
  // The locale and XDG folders are set only while the window is built, and the captions checked
  // afterwards were fixed at that point.
  QLocale::setDefault(QLocale(locale));
  auto w = MakeWindow(pdf_);
  QLocale::setDefault(QLocale::system());
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_DATA_DIRS");
  QMenu* send = nullptr;
  for (QAction* menu : w->menuBar()->actions()) {
    if (menu->text() == QStringLiteral("&Send")) send = menu->menu();
  }
  QVERIFY(send);
  QStringList shown;
  for (QAction* item : send->actions()) {
    // The "Send as" items are the e-mail ones, which keep their own captions, so they are left out
    // of the comparison.
    if (!item->text().startsWith(QStringLiteral("Send as"))) shown << item->text();
  }
  QCOMPARE(shown, captions);
  // The shortcuts stay, whatever the items are called.
  QCOMPARE(send->actions().first()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
  QCOMPARE(send->actions().at(5)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
  // The toolbar's buttons say the same, without the letters.
  QStringList tips;
  // Collects the tooltips from the first toolbar found in the window.
  for (QAction* button : w->findChild<QToolBar*>()->actions()) tips << button->toolTip();
  for (int target = 0; target < SendTo::kTargetCount; ++target) {
    // A caption of its own keeps its own short hint ("Send to Word").
    if (captions[target] == QLatin1String(SendTo::kTargets[target].caption)) continue;
    // The & marks are removed, so "Send to LibreOffice &Writer" is expected as the tooltip "Send
    // to LibreOffice Writer".
    const QString tip = QString(captions[target]).remove(u'&');
    QVERIFY2(tips.contains(tip), qPrintable(tip));
  }
}

void SendTest::desktopEntryNames() {
  QTemporaryDir folder;
  // Writes one entry and returns its path, or an empty string if it could not be written in full.
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile entry(folder.filePath(name));
    return entry.open(QIODevice::WriteOnly) && entry.write(text) == text.size() ? entry.fileName() : QString();
  };
  // "\s" in a value stands for a space, so Name[de] reads "Inkscape DE". The Name[de] under the
  // action section must not be used.
  const QString inkscape = write("inkscape.desktop",
                                 "# comment\n[Desktop Entry]\nName[de]=Inkscape\\sDE\nName=Inkscape\nName[fr]=\n"
                                 "Name[pt_BR]=Inkscape BR\nName[sr@latin]=Inkscape Latin\nType=Application\n"
                                 "[Desktop Action new]\nName[de]=Neues Fenster\n");
  // de_DE falls back to Name[de], pt_PT finds only pt_BR and falls back to the plain Name, and
  // sr_RS@latin matches Name[sr@latin].
  const std::pair<const char*, const char*> rows[] = {
      {"de_DE", "Inkscape DE"},        {"de", "Inkscape DE"},   {"pt_BR", "Inkscape BR"},
      {"pt_PT", "Inkscape"},           {"sr_RS@latin", "Inkscape Latin"},
      {"fr_FR", "Inkscape"},  // an empty translation is none
      {"C", "Inkscape"}};
  for (const auto& [locale, name] : rows) {
    QCOMPARE(SendTo::DesktopEntryName(inkscape, QString::fromLatin1(locale)), QString::fromUtf8(name));
  }
  // Not an application, hidden, or no entry: no name.
  QCOMPARE(SendTo::DesktopEntryName(write("link.desktop", "[Desktop Entry]\nType=Link\nName=Site\n"), "C"), QString());
  QCOMPARE(SendTo::DesktopEntryName(write("hidden.desktop", "[Desktop Entry]\nType=Application\nName=A\nHidden=true\n"),
                                    "C"),
           QString());
  QCOMPARE(SendTo::DesktopEntryName(folder.filePath("missing.desktop"), "C"), QString());
}

// Converts one flat file of each kind to PDF with the real office and checks that each PDF holds
// exactly one 120x80 image. This proves the office reads the embedded picture.
void SendTest::officeReadsTheFlatFiles() {
  // The search uses the PATH saved at the start, so the recording soffice script is never picked.
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"), realPath_.split(u':'));
  if (soffice.isEmpty()) QSKIP("LibreOffice is not installed");
  QTemporaryDir out;
  QImage picture(120, 80, QImage::Format_RGB888);
  picture.fill(Qt::red);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
  }
  // One office start converts the four files: each start costs far more than
  // a conversion. The office gets a profile of its own, so that it neither
  // hands the work to an office the user has open nor waits for one.
  const QList<SendTo::TFlatKind> kinds = {SendTo::TFlatKind::Text, SendTo::TFlatKind::Spreadsheet,
                                          SendTo::TFlatKind::Presentation, SendTo::TFlatKind::Drawing};
  // TMPDIR here contains spaces, & and $, so the profile folder is passed as a fully
  // percent-encoded file URL.
  QStringList arguments = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(out.filePath("profile")).toString(QUrl::FullyEncoded),
                           "--headless", "--convert-to", "pdf", "--outdir", out.path()};
  for (SendTo::TFlatKind kind : kinds) {
    // Each file is named "<extension>-picture.<extension>", and the office writes
    // "<extension>-picture.pdf" for it, which the checks below look for.
    const QString file = out.filePath(SendTo::FlatExtension(kind) + QStringLiteral("-picture.") + SendTo::FlatExtension(kind));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(SendTo::FlatDocument(kind, png, picture.size(), 30, 30));
    f.close();
    arguments.append(file);
  }
  QProcess convert;
  // Merged channels put all of the office's output into the failure message when a PDF is missing.
  convert.setProcessChannelMode(QProcess::MergedChannels);
  convert.start(soffice, arguments);
  QVERIFY2(convert.waitForFinished(kOfficeLimitMs), "the office took longer than the test allows");
  const QByteArray said = convert.readAll();
  for (SendTo::TFlatKind kind : kinds) {
    const QString pdf = out.filePath(SendTo::FlatExtension(kind) + QStringLiteral("-picture.pdf"));
    QVERIFY2(QFile::exists(pdf), qPrintable(pdf + QStringLiteral(" was not made: ") + QString::fromLocal8Bit(said)));
    QProcess images;
    // pdfimages -list prints two heading lines and then one line per image. Width and height are
    // in the fourth and fifth columns.
    images.start(QStringLiteral("pdfimages"), {"-list", pdf});
    QVERIFY(images.waitForFinished(30000));
    const QStringList lines = QString::fromLatin1(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);  // two heading lines and one image
    const QStringList columns = lines.last().simplified().split(u' ');
    QCOMPARE(columns.value(3) + u'x' + columns.value(4), QStringLiteral("120x80"));
  }
}

// QTEST_MAIN builds the application, runs the slots, and accepts function names as arguments,
// which the child process in unusableTempFolder relies on.
QTEST_MAIN(SendTest)
#include "test_app_send.moc"
