// SPDX-License-Identifier: Apache-2.0
// Vector crops and recognised text in the main window on the offscreen
// platform: Save As and Quick Save with the SVG and PDF types after the nine,
// the clipboard's three types, a turned view, an encrypted document, and
// Copy as text, Save As TXT and Quick Save TXT on areas without text of
// their own.
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>

#include "app/CropClipboard.h"
#include "app/MainWindow.h"
#include "app/TextRecognitionJob.h"
#include "app/VectorCropExport.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

QString Run(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// "W x H" of a PDF file's first page, in points.
QString PdfPageSize(const QString& path) {
  const QString info = Run(QStringLiteral("pdfinfo"), {path});
  const int at = info.indexOf(QStringLiteral("Page size:"));
  return at < 0 ? QString() : info.mid(at + 10).section(QLatin1Char('p'), 0, 0).simplified();
}

}  // namespace

class VectorWindowTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void saveAsVectorTypes_data();
  void saveAsVectorTypes();
  void quickSaveVectorTypes();
  void clipboardCarriesThreeTypesTurnedAsTheView();
  void encryptedDocument();
  void recognitionOnlyWhereThereIsNoText();
  void recognitionSavesAndCancels();
  void pdfsOfAScanCarryItsWords();

 private:
  // The crop tool on with the area between two corners (displayed-bitmap pixels).
  static void Select(TMainWindow& w, QPoint a, QPoint b);
  // Points of a length in displayed-bitmap pixels.
  static QString Points(TMainWindow& w, int pixels) { return QString::number(pixels * 72.0 / w.DisplayResolution(), 'g', 4); }
  QTemporaryDir dir_;
  QString letter_, blank_, picture_;
};

void VectorWindowTest::initTestCase() {
  QVERIFY(dir_.isValid());
  letter_ = dir_.filePath("letter.pdf");
  blank_ = dir_.filePath("blank.pdf");
  picture_ = dir_.filePath("scan.pdf");
  QVERIFY(TestPdf::Write(letter_, TestPdf::Make(2)));
  QVERIFY(TestPdf::Write(blank_, QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                                            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> "
                                            "endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n")));
  QVERIFY(TestPdf::Write(picture_, TestPdf::ScannedLetter({QStringLiteral("Quarterly results")}, 90, 300, 200)));
}

void VectorWindowTest::init() {
  QFile::remove(SettingsFile());
  // A file saved over is replaced without asking.
  prepareDialogs_ = [](TScriptedDialogs& dialogs) { dialogs.confirmAnswer = true; };
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
}

void VectorWindowTest::Select(TMainWindow& w, QPoint a, QPoint b) {
  w.Widgets().CropButton->setChecked(true);
  w.Crop().OnCropButton();
  w.Crop().SetSelection(a, b);
}

void VectorWindowTest::saveAsVectorTypes_data() {
  QTest::addColumn<int>("filter");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("cropArea");
  QTest::addColumn<QString>("written");
  // A name without an extension, or with one no type has, takes the type's.
  QTest::newRow("SVG crop area") << 10 << "figure" << true << "figure.svg";
  QTest::newRow("PDF crop area") << 11 << "figure.v2" << true << "figure.v2.pdf";
  QTest::newRow("PDF page") << 11 << "page" << false << "page.pdf";
  QTest::newRow("SVG page") << 10 << "page.svg" << false << "page.svg";
}

void VectorWindowTest::saveAsVectorTypes() {
  QFETCH(int, filter);
  QFETCH(QString, name);
  QFETCH(bool, cropArea);
  QFETCH(QString, written);
  auto w = MakeWindow(letter_);
  // The area holds the top of "Page 1".
  const int top = int(w->DisplayResolution() * 5.3);
  if (cropArea) Select(*w, QPoint(40, top), QPoint(40 + w->DisplayResolution() * 3, top + w->DisplayResolution()));
  dialogs_->saveFilter = filter;
  dialogs_->saveName = dir_.filePath(name);
  w->SaveSendPrint().SaveAs();
  QCOMPARE(dialogs_->filtersSeen.size(), 11);
  const QString file = dir_.filePath(written);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), "Saved " + QFileInfo(file).fileName() + ".");
  QFile saved(file);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  QVERIFY(bytes.startsWith(filter == kFormatIndexSVG ? "<?xml" : "%PDF-"));
  if (filter == kFormatIndexPDF) {
    QCOMPARE(PdfPageSize(file), cropArea ? QStringLiteral("216 x 72") : QStringLiteral("612 x 792"));
    QVERIFY(Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).contains(QStringLiteral("Page 1")));
  }
}

void VectorWindowTest::quickSaveVectorTypes() {
  auto w = MakeWindow(letter_);
  const QString folder = dir_.filePath("quick");
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  w->ViewerSettingsToChange().AutoSaveFolder = folder;
  Select(*w, QPoint(10, 10), QPoint(110, 60));
  for (const auto& [fileType, name] : {std::pair{9, "letter001.svg"}, std::pair{10, "letter001.pdf"}}) {
    w->ViewerSettingsToChange().FileType = fileType;
    w->SaveSendPrint().SaveAs();
    // The corner has no text of its own: the PDF is saved once its picture is read.
    QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().QuickSaveBusy(), 120000);
    QVERIFY2(QFileInfo(folder + '/' + name).size() > 0, name);
    QCOMPARE(w->Widgets().StatusPanel[0]->text(), "Image in crop area is saved to " + folder + '/' + name);
  }
  QCOMPARE(PdfPageSize(folder + "/letter001.pdf"), Points(*w, 100) + " x " + Points(*w, 50));
}

void VectorWindowTest::clipboardCarriesThreeTypesTurnedAsTheView() {
  auto w = MakeWindow(letter_);
  Select(*w, QPoint(20, 30), QPoint(121, 81));
  QVERIFY(w->CropCopy().CopyAsImage());
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(data);
  for (const char* type : {kMimePng, kMimeSvg, kMimePdf}) QVERIFY2(data->hasFormat(type), type);
  QImage png;
  QVERIFY(png.loadFromData(data->data(kMimePng), "PNG"));
  QCOMPARE(png.size(), QSize(101, 51));
  // The vectors cover what the picture shows: the area as dragged.
  const QString pdf = dir_.filePath("clip.pdf");
  QVERIFY(TestPdf::Write(pdf, data->data(kMimePdf)));
  QCOMPARE(PdfPageSize(pdf), Points(*w, 101) + " x " + Points(*w, 51));
  // The view turned a quarter, the tool off: the whole page turned.
  w->Widgets().CropButton->setChecked(false);
  w->Crop().OnCropButton();
  w->ZoomAndLayout().RotateDisplayedPage(90);
  QVERIFY(w->CropCopy().CopyAsImage());
  QVERIFY(TestPdf::Write(pdf, QGuiApplication::clipboard()->mimeData()->data(kMimePdf)));
  QCOMPARE(PdfPageSize(pdf), QStringLiteral("792 x 612"));
  QVERIFY(QGuiApplication::clipboard()->mimeData()->data(kMimeSvg).contains("<svg"));
}

void VectorWindowTest::encryptedDocument() {
  const QString locked = dir_.filePath("locked.pdf");
  QCOMPARE(QProcess::execute(QStringLiteral("qpdf"),
                             {"--encrypt", "user", "owner", "256", "--", letter_, locked}),
           0);
  NextDialogs().answers = {QStringLiteral("user")};
  auto w = MakeWindow(locked);
  QCOMPARE(w->Document().PageCount(), 2);
  const int top = int(w->DisplayResolution() * 5.3);
  Select(*w, QPoint(40, top), QPoint(40 + w->DisplayResolution() * 3, top + w->DisplayResolution()));
  dialogs_->saveFilter = kFormatIndexPDF;
  dialogs_->saveName = dir_.filePath("locked-crop.pdf");
  w->SaveSendPrint().SaveAs();
  QVERIFY(Run(QStringLiteral("pdftotext"), {dialogs_->saveName, QStringLiteral("-")}).contains(QStringLiteral("Page 1")));
  // Its own text, read with the password: nothing to recognise.
  w->CropCopy().CopyAsText();
  QVERIFY(!w->Recognition().RecognitionRunning());
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Page 1"));
}

void VectorWindowTest::recognitionOnlyWhereThereIsNoText() {
  {
    // A page with text: copied as it stands, never recognised.
    auto w = MakeWindow(letter_);
    w->CropCopy().CopyAsText();
    QVERIFY(!w->Recognition().RecognitionRunning());
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("Page 1")));
  }
  {
    // An area that cuts off the start of "Page 1" (its text, the runs that
    // start in it, is empty): the word it holds, copied as text.
    auto w = MakeWindow(letter_);
    const int top = int(w->DisplayResolution() * 5.3);
    Select(*w, QPoint(w->DisplayResolution() * 2, top), QPoint(int(w->DisplayResolution() * 3.5), top + w->DisplayResolution()));
    w->CropCopy().CopyAsText();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1"));
    QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Text copied to clipboard."));
  }
  // A page with no text and no picture: an empty result, said so, and the
  // clipboard as it was.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  auto w = MakeWindow(blank_);
  Select(*w, QPoint(10, 10), QPoint(200, 100));
  w->CropCopy().CopyAsText();
  QVERIFY(w->Recognition().RecognitionRunning());
  QVERIFY(w->Widgets().StatusPanel[0]->text().startsWith(QStringLiteral("Reading text from the picture ...")));
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QString::fromLatin1(kNoTextFoundText));
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  // Save As TXT writes an empty file then, and says why.
  dialogs_->saveFilter = 1;
  dialogs_->saveName = dir_.filePath("blank.txt");
  w->SaveSendPrint().SaveAs();
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QString::fromLatin1(kNoTextFoundText));
  QCOMPARE(dialogs_->messages.last(),
           QStringLiteral("No text found in the crop area; an empty file is saved to ") + dialogs_->saveName);
  QVERIFY(QFileInfo(dialogs_->saveName).isFile());
  QCOMPARE(QFileInfo(dialogs_->saveName).size(), 0);
}

void VectorWindowTest::recognitionSavesAndCancels() {
  auto w = MakeWindow(picture_);
  // Copy as text on the page: its picture read, said so.
  w->CropCopy().CopyAsText();
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QString::fromLatin1(kRecognisedCopiedText));
  QVERIFY2(QGuiApplication::clipboard()->text().contains(QStringLiteral("Quarterly results")),
           qPrintable(QGuiApplication::clipboard()->text()));
  // Quick Save TXT: the recognised text in the file.
  const QString folder = dir_.filePath("quick-text");
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  w->ViewerSettingsToChange().AutoSaveFolder = folder;
  w->ViewerSettingsToChange().FileType = 0;
  w->SaveSendPrint().SaveAs();
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  const QString name = folder + "/scan001.txt";
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QString::fromLatin1(kRecognisedSavedText) + name);
  QFile saved(name);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QVERIFY(saved.readAll().contains("Quarterly results"));
  QVERIFY(!w->SaveSendPrint().QuickSaveBusy());
  // Esc stops it: nothing copied, nothing saved, said so.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  w->CropCopy().CopyAsText();
  QVERIFY(w->Recognition().RecognitionRunning());
  QTest::keyClick(w.get(), Qt::Key_Escape);
  QVERIFY(!w->Recognition().RecognitionRunning());
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QString::fromLatin1(kRecognitionCancelledText));
  QTest::qWait(200);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  // A new command cancels it as well: the Quick Save's name is given back.
  w->SaveSendPrint().SaveAs();
  QVERIFY(w->Recognition().RecognitionRunning());
  w->CropCopy().CopyAsImage();
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().QuickSaveBusy(), 120000);
  QVERIFY(!QFile::exists(folder + "/scan002.txt"));
  // The copy reads the page's words for its PDF meanwhile.
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Image copied to clipboard."));
}

// PDFs of an area without text of its own carry the words read in its
// picture, invisible over it, found by another reader: on the clipboard, from
// Save As and from Quick Save; a language the settings name that is not
// installed is said and the rest read.
void VectorWindowTest::pdfsOfAScanCarryItsWords() {
  const auto pdfText = [this](const QByteArray& pdf) {
    const QString file = dir_.filePath("words.pdf");
    return TestPdf::Write(file, pdf) ? Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}) : QString();
  };
  auto w = MakeWindow(picture_);
  QVERIFY(w->CropCopy().CopyAsImage());
  QVERIFY(w->Recognition().RecognitionRunning());
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Image copied to clipboard."));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  for (const char* type : {kMimePng, kMimeSvg, kMimePdf}) QVERIFY2(data->hasFormat(type), type);
  QVERIFY2(pdfText(data->data(kMimePdf)).contains(QStringLiteral("Quarterly results")),
           qPrintable(pdfText(data->data(kMimePdf))));
  // Copied over before the words are read: the newer copy stays.
  QVERIFY(w->CropCopy().CopyAsImage());
  QGuiApplication::clipboard()->setText(QStringLiteral("newer"));
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("newer"));

  w->ViewerSettingsToChange().RecognitionLanguages = QStringLiteral("eng+xyz");
  w->ViewerSettingsToChange().SilentMode = true;  // what is said stays in the status bar
  const double dpi = w->DisplayResolution();  // the line of text lies 2 to 3.3 inches down
  Select(*w, QPoint(0, int(1.5 * dpi)), QPoint(int(6 * dpi), int(3.5 * dpi)));
  dialogs_->saveFilter = kFormatIndexPDF;
  dialogs_->saveName = dir_.filePath("scan-area.pdf");
  w->SaveSendPrint().SaveAs();
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(),
           QStringLiteral("Saved scan-area.pdf. (not installed: xyz)"));
  QFile saved(dialogs_->saveName);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QVERIFY(pdfText(saved.readAll()).contains(QStringLiteral("Quarterly")));

  const QString folder = dir_.filePath("quick-pdf");
  w->ViewerSettingsToChange().RecognitionLanguages.clear();
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  w->ViewerSettingsToChange().AutoSaveFolder = folder;
  w->ViewerSettingsToChange().FileType = kFormatIndexPDF - 1;
  w->SaveSendPrint().SaveAs();
  QTRY_VERIFY_WITH_TIMEOUT(!w->SaveSendPrint().QuickSaveBusy(), 120000);
  QFile quick(folder + "/scan001.pdf");
  QVERIFY(quick.open(QIODevice::ReadOnly));
  QVERIFY(pdfText(quick.readAll()).contains(QStringLiteral("Quarterly")));
}

QTEST_MAIN(VectorWindowTest)
#include "test_app_vector_window.moc"
