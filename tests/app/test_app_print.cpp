// SPDX-License-Identifier: Apache-2.0
// Print, Printer Setup and Properties on the offscreen platform. The jobs go
// to the private print scheduler that ctest's "cups" fixture starts
// (VELOMIRA_CUPS_DIR names its folder; its capture backend writes each job's
// data and title there); without it the job cases skip.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <dlfcn.h>

#include "app/DocumentProperties.h"
#include "app/MainWindow.h"
#include "platform/Printer.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// Adds an information dictionary through an incremental update, and pads the
// file to exactly size bytes (when size is above 0) inside it.
QByteArray WithInfo(QByteArray pdf, const QByteArray& entries, qsizetype size = 0) {
  const qsizetype at = pdf.lastIndexOf("startxref\n");
  const QByteArray previous = pdf.mid(at + 10, pdf.indexOf('\n', at + 10) - at - 10);
  const int objects = pdf.mid(pdf.indexOf("/Size ") + 6).split(' ').first().toInt();
  QByteArray out;
  for (int pad = 0; pad < 4096; ++pad) {
    out = pdf;
    const qsizetype offset = out.size();
    out += QByteArray::number(objects) + " 0 obj\n<< " + entries + " /Pad (" + QByteArray(pad, 'x') + ") >>\nendobj\n";
    const qsizetype xref = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(objects) + " 1\n" +
           QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
           QByteArray::number(objects + 1) + " /Root 1 0 R /Info " + QByteArray::number(objects) + " 0 R /Prev " +
           previous + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    if (size <= 0 || out.size() >= size) break;
  }
  return out;
}

QString Line(const QString& text, const QString& label) {
  for (const QString& line : text.split(u'\n'))
    if (line.startsWith(label)) return line.mid(label.size());
  return QStringLiteral("<no line %1>").arg(label);
}

QString SecurityLine(const QString& text, const char* label) {
  return Line(text, QString::asprintf("%-35s: ", label));
}

// The scheduler's folder, or empty with the reason.
QString Scheduler(QString& why) {
  const QString dir = qEnvironmentVariable("VELOMIRA_CUPS_DIR");
  if (dir.isEmpty()) {
    why = QStringLiteral("no print scheduler for this run (VELOMIRA_CUPS_DIR unset)");
    return {};
  }
  QFile skip(dir + QStringLiteral("/skip"));
  if (skip.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("no print scheduler: ") + QString::fromUtf8(skip.readAll());
    return {};
  }
  return dir;
}

// Waits for one job that is not in before to arrive in the capture folder;
// its data and title.
bool NewJob(const QString& dir, const QStringList& before, QByteArray& pdf, QString& title) {
  const QDir out(dir + QStringLiteral("/out"));
  for (int i = 0; i < 600; ++i) {
    for (const QString& name : out.entryList({QStringLiteral("job-*.pdf")}, QDir::Files)) {
      if (before.contains(name)) continue;
      QFile data(out.filePath(name)), caption(out.filePath(QString(name).replace(".pdf", ".title")));
      if (!data.open(QIODevice::ReadOnly) || !caption.open(QIODevice::ReadOnly)) return false;
      pdf = data.readAll();
      title = QString::fromUtf8(caption.readAll());
      return true;
    }
    QTest::qWait(50);
  }
  return false;
}

QStringList Jobs(const QString& dir) {
  return QDir(dir + QStringLiteral("/out")).entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
}

// Pages of a printed PDF and the first page's size in points, read by the engine.
int PrintedPages(const QByteArray& pdf, const QString& path, QSizeF& firstPage) {
  if (!TestPdf::Write(path, pdf)) return -1;
  TOrvantaPDFLibrary1111 api;
  if (api.OpenDocumentFile(path.toStdU16String(), u"") != 1) return -1;
  api.ActivatePage(1);
  firstPage = QSizeF(api.GetActivePageWidth(), api.GetActivePageHeight());
  return api.GetPageTotal();
}

// Page 1 of the file at dpi, in RGB; null when it cannot be drawn.
QImage RenderFirstPage(const QString& path, double dpi) {
  TOrvantaPDFLibrary1111 api;
  if (api.OpenDocumentFile(path.toStdU16String(), u"") != 1) return {};
  TMemoryStream stream;
  if (api.RenderPageToImageStream(1, 0, dpi, stream) != 1) return {};
  const std::string& bytes = stream.Bytes();
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP")
      .convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every dark pixel.
QRect InkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(row[x]) < 128) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The share of pixels whose darkness differs between a and b (of one size).
double DarknessDifference(const QImage& a, const QImage& b) {
  qint64 differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if ((qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128)) ++differing;
    }
  }
  return double(differing) / (qint64(a.width()) * a.height());
}

}  // namespace

class PrintTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void dates_data();
  void dates();
  void propertiesOfAPlainDocument();
  void propertiesOfAnEncryptedDocument();
  void propertiesOfAVanishedFile();
  void propertiesLineUpInALongerLanguage();
  void commandsNeedADocument();
  void failedPrintIsReported();
  void noPrinterInstalled_data();
  void noPrinterInstalled();
  void rangeIsOneJobTitledWithTheFileName_data();
  void rangeIsOneJobTitledWithTheFileName();
  void pageLargerThanThePaperPrintsWhole();
  void setupChoosesThePrinterAndPaper();

 private:
  QString PrintAndTakeJob(TMainWindow& w, const QString& scheduler, QByteArray& printed, QString& title);
  std::unique_ptr<QTemporaryDir> dir_;
};

void PrintTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  UseSettingsFolder(dir_->path());
}

// Prints through the window's Print command and takes the one job that then
// reaches the scheduler: an empty answer when it came, else what went wrong.
QString PrintTest::PrintAndTakeJob(TMainWindow& w, const QString& scheduler, QByteArray& printed,
                                   QString& title) {
  const QStringList before = Jobs(scheduler);
  w.SaveSendPrint().Print();
  if (!dialogs_->messages.isEmpty()) return dialogs_->messages.value(0);
  if (!NewJob(scheduler, before, printed, title)) return QStringLiteral("no new job reached the scheduler");
  return {};
}

void PrintTest::dates_data() {
  QTest::addColumn<QString>("date");
  QTest::addColumn<QString>("shown");
  QTest::newRow("east of UTC") << "D:20180305142233+01'00'" << "2018-03-05 14:22:33";
  QTest::newRow("UTC") << "D:19991231235959Z00'00'" << "1999-12-31 23:59:59";
  QTest::newRow("empty") << "" << "";
}

void PrintTest::dates() {
  QFETCH(QString, date);
  QFETCH(QString, shown);
  QCOMPARE(DocumentProperties::FormatPdfDate(date), shown);
}

void PrintTest::propertiesOfAPlainDocument() {
  // A letter page, an information dictionary with a date one hour east of
  // UTC and one the engine cannot read, the file exactly 1536 bytes long.
  const QString pdf = dir_->filePath("plain.pdf");
  const QByteArray bytes = WithInfo(TestPdf::Make(2, 612, 792),
                                    "/Author (Ann Writer) /Title (A title) /Producer (P 1.0) "
                                    "/CreationDate (D:20180305142233+01'00') /ModDate (D:20180305142233+01'00' and more)",
                                    1536);
  QCOMPARE(bytes.size(), 1536);
  QVERIFY(TestPdf::Write(pdf, bytes));
  auto w = MakeWindow(pdf);
  w->SaveSendPrint().Properties();
  QCOMPARE(dialogs_->messages.size(), 1);
  QCOMPARE(dialogs_->messageTitles[0], QStringLiteral("Document Properties"));
  const QString text = dialogs_->messages[0];
  const QStringList lines = text.split(u'\n');
  QCOMPARE(lines.size(), 28);
  QCOMPARE(lines[0], QStringLiteral("File        : plain.pdf"));
  QCOMPARE(lines[1], QStringLiteral("Author      : Ann Writer"));
  QCOMPARE(lines[2], QStringLiteral("Title       : A title"));
  QCOMPARE(lines[3], QStringLiteral("Subject     : "));
  QCOMPARE(lines[6], QStringLiteral("Producer    : P 1.0"));
  QCOMPARE(lines[7], QStringLiteral("Created on  : 2018-03-05 14:22:33"));
  QCOMPARE(lines[8], QStringLiteral("Modified on : "));
  QCOMPARE(lines[9], QStringLiteral("PDF Version : 1.4"));
  QCOMPARE(lines[10], QStringLiteral("Location    : ") + QFileInfo(pdf).absolutePath() + u'/');
  QCOMPARE(lines[11], QStringLiteral("File Size   : 1.5KB(1536 Bytes)"));
  QCOMPARE(lines[12], QStringLiteral("Page Size   : 8.5 x 11 in"));
  // The box shows inches without choosing them for the viewer's engine.
  QCOMPARE(w->Engine().GetActivePageWidth(), 612.0);
  QCOMPARE(lines[13], QStringLiteral("Total Page  : 2"));
  QCOMPARE(lines[14], QStringLiteral("Fast View   : No"));
  QCOMPARE(lines[15], QStringLiteral("Encryption  : No"));
  QCOMPARE(lines[16], QString());
  const QStringList expected = {"None",    "No",      "No",      "Fully Allowed", "Allowed",      "Allowed",
                                "Allowed", "Allowed", "Allowed", "Allowed",       "Not Available"};
  QStringList security;
  for (int i = 17; i < 28; ++i) security << lines[i].mid(37);
  QCOMPARE(security, expected);
  QCOMPARE(lines[17], QStringLiteral("Security Method                    : None"));
}

void PrintTest::propertiesOfAnEncryptedDocument() {
  const QString open = dir_->filePath("open.pdf"), locked = dir_->filePath("locked.pdf");
  QVERIFY(TestPdf::Write(open, TestPdf::Make(1, 595, 842)));
  if (QProcess::execute(QStringLiteral("qpdf"), {"--encrypt", "", "owner", "128", "--use-aes=y", "--print=low", "--",
                                                 open, locked}) != 0)
    QSKIP("qpdf is not installed");
  auto w = MakeWindow(locked);
  w->SaveSendPrint().Properties();
  QCOMPARE(dialogs_->messages.size(), 1);
  const QString text = dialogs_->messages[0];
  QCOMPARE(Line(text, "Encryption  : "), QStringLiteral("128-bit encryption"));
  QCOMPARE(Line(text, "Page Size   : "), QStringLiteral("8.26 x 11.69 in"));
  QCOMPARE(SecurityLine(text, "Security Method"), QStringLiteral("Adobe Standard Security"));
  QCOMPARE(SecurityLine(text, "Printing"), QStringLiteral("Low Resolution"));
  QCOMPARE(SecurityLine(text, "Encryption Level"), QStringLiteral("128-bit AES (Acrobat 7.x)"));
}

void PrintTest::propertiesOfAVanishedFile() {
  // The size is read from the file: one that went away says so, and no box.
  const QString pdf = dir_->filePath("gone.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(1)));
  auto w = MakeWindow(pdf);
  QVERIFY(QFile::remove(pdf));
  w->SaveSendPrint().Properties();
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY(dialogs_->messageTitles[0] != QStringLiteral("Document Properties"));
  QVERIFY2(dialogs_->messages[0].contains("gone.pdf"), qPrintable(dialogs_->messages[0]));
}

void PrintTest::propertiesLineUpInALongerLanguage() {
  // Labels longer than the English ones, as German gives them: the values
  // still start in one column, in both blocks.
  class TLongLabels : public QTranslator {
   public:
    QString translate(const char* context, const char* source, const char*, int) const override {
      if (qstrcmp(context, "DocumentProperties") != 0) return {};
      if (qstrcmp(source, "Modified on") == 0) return QStringLiteral("Zuletzt geändert am");
      if (qstrcmp(source, "Authoring Comments and Form Fields") == 0)
        return QStringLiteral("Kommentare verfassen und Formularfelder erstellen");
      if (qstrcmp(source, "No") == 0) return QStringLiteral("Nein");
      return {};
    }
    bool isEmpty() const override { return false; }
  } longLabels;
  QCoreApplication::installTranslator(&longLabels);
  const QString pdf = dir_->filePath("plain.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(1)));
  auto w = MakeWindow(pdf);
  w->SaveSendPrint().Properties();
  QCoreApplication::removeTranslator(&longLabels);
  QCOMPARE(dialogs_->messages.size(), 1);
  const QStringList lines = dialogs_->messages[0].split(u'\n');
  QCOMPARE(lines.size(), 28);
  QCOMPARE(lines[8], QStringLiteral("Zuletzt geändert am : "));
  QCOMPARE(lines[14], QStringLiteral("Fast View           : Nein"));
  for (int i = 0; i < 16; ++i) QCOMPARE(lines[i].indexOf(QStringLiteral(" : ")), 19);
  const qsizetype valueColumn = lines[23].indexOf(QStringLiteral(": ")) + 2;
  QVERIFY(lines[23].startsWith(QStringLiteral("Kommentare verfassen und Formularfelder erstellen")));
  QCOMPARE(lines[17], QStringLiteral("Security Method").leftJustified(valueColumn - 2) + QStringLiteral(": None"));
  for (int i = 17; i < 28; ++i) QVERIFY2(lines[i].indexOf(QStringLiteral(": ")) == valueColumn - 2, qPrintable(lines[i]));
}

void PrintTest::commandsNeedADocument() {
  auto w = MakeWindow(QString());
  dialogs_->printer = QStringLiteral("velomira-test");
  w->SaveSendPrint().Print();
  w->SaveSendPrint().Properties();
  QCOMPARE(dialogs_->pagesOffered, 0);
  QVERIFY(dialogs_->messages.isEmpty());
}

void PrintTest::failedPrintIsReported() {
  const QString pdf = dir_->filePath("three.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(3)));
  auto w = MakeWindow(pdf);
  dialogs_->printer = QStringLiteral("velomira-no-such-printer");
  w->SaveSendPrint().Print();
  QCOMPARE(dialogs_->pagesOffered, 3);
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY2(dialogs_->messages[0].startsWith("The document could not be printed"),
           qPrintable(dialogs_->messages[0]));
  // A cancelled dialog prints nothing and says nothing.
  dialogs_->printer.clear();
  w->SaveSendPrint().Print();
  QCOMPARE(dialogs_->messages.size(), 1);
}

void PrintTest::noPrinterInstalled_data() {
  QTest::addColumn<QString>("server");
  QTest::addColumn<QString>("printTo");
  QTest::addColumn<int>("pages");
  QTest::addColumn<QString>("message");
  const QString empty = qEnvironmentVariable("VELOMIRA_EMPTY_CUPS_DIR");
  const bool emptyRuns = !empty.isEmpty() && !QFile::exists(empty + QStringLiteral("/skip"));
  QTest::newRow("no scheduler, pages 2-3 to a file") << "no-scheduler" << "printed.pdf" << 2 << "";
  if (emptyRuns) {
    QTest::newRow("scheduler without printers, to a file") << empty + QStringLiteral("/sock") << "printed.pdf" << 2 << "";
  }
  // A dialog that comes back with a printer that is not there prints nothing.
  QTest::newRow("no scheduler, a printer chosen") << "no-scheduler" << "" << 0 << "No printer is installed.";
}

void PrintTest::noPrinterInstalled() {
  QFETCH(QString, server);
  QFETCH(QString, printTo);
  QFETCH(int, pages);
  QFETCH(QString, message);
  const QString pdf = dir_->filePath("three.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(3)));
  auto w = MakeWindow(pdf);
  // The viewer asks the scheduler of the test row (it loads the printing
  // library when it first prints).
  void* cups = dlopen("libcups.so.2", RTLD_LAZY);
  QVERIFY(cups);
  const auto setServer = reinterpret_cast<void (*)(const char*)>(dlsym(cups, "cupsSetServer"));
  QVERIFY(setServer);
  setServer(QFile::encodeName(server.startsWith(u'/') ? server : dir_->filePath(server)).constData());
  ::Printer().Refresh();
  const bool none = ::Printer().Printers().empty();
  const QString file = printTo.isEmpty() ? QString() : dir_->filePath(printTo);
  if (!file.isEmpty()) QFile::remove(file);
  dialogs_->printer = file.isEmpty() ? QStringLiteral("velomira-test") : QString();
  dialogs_->printFile = file;
  dialogs_->from = 2;
  dialogs_->to = 3;
  w->SaveSendPrint().Print();
  setServer(nullptr);  // the scheduler of CUPS_SERVER again
  ::Printer().Refresh();
  dlclose(cups);
  QVERIFY(none);
  // The dialog is offered all the same: printing to a PDF file needs no printer.
  QCOMPARE(dialogs_->pagesOffered, 3);
  QCOMPARE(dialogs_->printerOffered, QString());
  QCOMPARE(dialogs_->messages, message.isEmpty() ? QStringList() : QStringList{message});
  if (file.isEmpty()) return;
  QFile printed(file);
  QVERIFY(printed.open(QIODevice::ReadOnly));
  QSizeF firstPage;
  QCOMPARE(PrintedPages(printed.readAll(), dir_->filePath("printed-copy.pdf"), firstPage), pages);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Printed to %1.").arg(file));
}

void PrintTest::rangeIsOneJobTitledWithTheFileName_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<int>("pages");
  QTest::newRow("pages 3 to 5") << 3 << 5 << 3;
  QTest::newRow("all pages (0 to 0)") << 0 << 0 << 10;
}

void PrintTest::rangeIsOneJobTitledWithTheFileName() {
  QString why;
  const QString scheduler = Scheduler(why);
  if (scheduler.isEmpty()) QSKIP(qPrintable(why));
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(int, pages);
  const QString pdf = dir_->filePath("ten pages.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(10, 595.276, 841.89)));
  auto w = MakeWindow(pdf);
  dialogs_->printer = QStringLiteral("velomira-test");
  dialogs_->from = from;
  dialogs_->to = to;
  QByteArray printed;
  QString title;
  const QString failure = PrintAndTakeJob(*w, scheduler, printed, title);
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  QCOMPARE(title, QStringLiteral("ten pages.pdf"));
  QSizeF size;
  QCOMPARE(PrintedPages(printed, dir_->filePath("printed.pdf"), size), pages);
  QCOMPARE(QString::fromStdString(::Printer().PrinterName()), QStringLiteral("velomira-test"));
}

// A drawing larger than any sheet (17 x 22 in) is shrunk to fit the paper: its
// frame and its title block in the far corner are printed, and the printed
// page is the page drawn at the smaller scale.
void PrintTest::pageLargerThanThePaperPrintsWhole() {
  QString why;
  const QString scheduler = Scheduler(why);
  if (scheduler.isEmpty()) QSKIP(qPrintable(why));
  const double width = 1224, height = 1584;
  const QByteArray content =
      "6 w 36 36 1152 1512 re S "            // the frame, inset half an inch
      "0 g 900 54 270 120 re f "              // the title block, bottom right
      "0 g 54 1400 200 130 re f";             // a mark at the top left
  QByteArray file = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  auto object = [&](const QByteArray& body) {
    offsets.append(file.size());
    file += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1224 1584] /Contents 4 0 R >>");
  object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  const qsizetype xref = file.size();
  file += "xref\n0 5\n0000000000 65535 f \n";
  for (qsizetype at : offsets) file += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  file += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  const QString pdf = dir_->filePath("c-size drawing.pdf");
  QVERIFY(TestPdf::Write(pdf, file));

  auto w = MakeWindow(pdf);
  dialogs_->printer = QStringLiteral("velomira-test");
  QByteArray printed;
  QString title;
  const QString failure = PrintAndTakeJob(*w, scheduler, printed, title);
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  const QString printedPath = dir_->filePath("printed.pdf");
  QSizeF sheet;
  QCOMPARE(PrintedPages(printed, printedPath, sheet), 1);
  QVERIFY2(sheet.width() < width && sheet.height() < height,
           qPrintable(QStringLiteral("sheet %1 x %2").arg(sheet.width()).arg(sheet.height())));

  // The job's page at 72 dpi against the drawing at the scale that fits it to the sheet.
  const double scale = std::min(sheet.width() / width, sheet.height() / height);
  const QImage job = RenderFirstPage(printedPath, 72);
  const QImage page = RenderFirstPage(pdf, 72 * scale);
  QVERIFY(!job.isNull() && !page.isNull());
  const QRect jobInk = InkBox(job), pageInk = InkBox(page);
  QVERIFY2(qAbs(jobInk.width() - pageInk.width()) <= 3 && qAbs(jobInk.height() - pageInk.height()) <= 3,
           qPrintable(QStringLiteral("printed ink %1 x %2, page ink %3 x %4")
                          .arg(jobInk.width()).arg(jobInk.height()).arg(pageInk.width()).arg(pageInk.height())));
  // Nothing of the frame is cut off by the sheet's edges.
  QVERIFY(job.rect().adjusted(1, 1, -1, -1).contains(jobInk));
  const QSize common = jobInk.size().boundedTo(pageInk.size());
  const double differing = DarknessDifference(job.copy(QRect(jobInk.topLeft(), common)),
                                              page.copy(QRect(pageInk.topLeft(), common)));
  QVERIFY2(differing < 0.02, qPrintable(QString::number(differing)));
}

void PrintTest::setupChoosesThePrinterAndPaper() {
  const QString pdf = dir_->filePath("one.pdf");
  QVERIFY(TestPdf::Write(pdf, TestPdf::Make(1, 595.276, 841.89)));
  auto w = MakeWindow(pdf);
  // Cancelled: nothing changes.
  ::Printer().SetPrinter("velomira-before");
  w->SaveSendPrint().PrinterSetup();
  QCOMPARE(QString::fromStdString(::Printer().PrinterName()), QStringLiteral("velomira-before"));

  dialogs_->setupPrinter = QStringLiteral("velomira-test");
  dialogs_->setupMedia = QStringLiteral("A5");
  dialogs_->setupLandscape = true;
  w->SaveSendPrint().PrinterSetup();
  QCOMPARE(QString::fromStdString(::Printer().PrinterName()), QStringLiteral("velomira-test"));

  QString why;
  const QString scheduler = Scheduler(why);
  if (scheduler.isEmpty()) QSKIP(qPrintable(why));
  // Print offers the printer chosen there and prints on its paper, turned.
  dialogs_->printer = QStringLiteral("velomira-test");
  QByteArray printed;
  QString title;
  const QString failure = PrintAndTakeJob(*w, scheduler, printed, title);
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  QCOMPARE(dialogs_->printerOffered, QStringLiteral("velomira-test"));
  QSizeF size;
  QCOMPARE(PrintedPages(printed, dir_->filePath("printed.pdf"), size), 1);
  // A5 landscape: 210 x 148 mm.
  QVERIFY2(qAbs(size.width() - 595.3) < 1.5 && qAbs(size.height() - 419.5) < 1.5,
           qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
  ::Printer().SetPrinter("velomira-after");
}

QTEST_MAIN(PrintTest)
#include "test_app_print.moc"
