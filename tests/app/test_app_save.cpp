// SPDX-License-Identifier: Apache-2.0
// Save As on the offscreen platform: the crop area and the whole page in each
// format, the names the files get, and what is refused.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <tiffio.h>
#include <unistd.h>

#include "app/CropGeometry.h"
#include "app/AdjustDialog.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/QuickSaveNames.h"
#include "app/TiffWriter.h"
#include "app/MainWindow.h"
#include "app/ViewerSettings.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// What a TIFF file holds, read back through libtiff.
struct TTiffFacts {
  uint32_t width = 0, height = 0, rowsPerStrip = 0, strips = 0;
  uint16_t compression = 0, predictor = 0, samples = 0, bits = 0, photometric = 0, planar = 0;
  QImage image;
};
// Reads the tags back with libtiff and decodes every row into an RGB888 image of the stored size,
// copying 3 bytes per pixel. An unopenable path yields all-zero facts and a null image. Reading
// stops at the first row that fails, so later rows stay as QImage left them.
TTiffFacts ReadTiff(const QString& path) {
  TTiffFacts facts;
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!tiff) return facts;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &facts.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &facts.height);
  TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &facts.rowsPerStrip);
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &facts.compression);
  TIFFGetField(tiff, TIFFTAG_PREDICTOR, &facts.predictor);
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &facts.samples);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &facts.bits);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &facts.photometric);
  TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &facts.planar);
  facts.strips = TIFFNumberOfStrips(tiff);
  QImage image(facts.width, facts.height, QImage::Format_RGB888);
  // One scanline buffer sized by libtiff is reused for every row; only its first 3 * width bytes
  // are copied into the picture.
  std::vector<unsigned char> row(TIFFScanlineSize(tiff));
  for (uint32_t y = 0; y < facts.height; ++y) {
    if (TIFFReadScanline(tiff, row.data(), y) < 0) break;
    std::copy_n(row.data(), 3 * facts.width, image.scanLine(static_cast<int>(y)));
  }
  facts.image = image;
  TIFFClose(tiff);
  return facts;
}

// A page of two lines of text, one above the other.
QByteArray TwoLinePage() {
  // On a 300 x 200 page, the first line starts at (40, 140) and the second 60 units lower. The
  // text is all the tests need from this page, since textLineEnds looks only for the two lines and
  // the line end between them.
  const QByteArray content = "BT /F1 24 Tf 40 140 Td (First line) Tj 0 -60 Td (Second line) Tj ET";
  // The dictionaries refer to each other as objects 1 to 5 in the order listed. The stream's
  // /Length is computed from content, so it stays right if the text changes.
  return TestPdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R "
                            ">> >> /Contents 5 0 R >>",
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                                "\nendstream"});
}

}  // namespace

// Each test drives a TMainWindow from the fixture. Dialogs are scripted through dialogs_:
// saveFilter and saveName answer Save As, and an empty saveName stands for Cancel. Results are
// read back from the files written, the first status panel, and the messages and questions the
// scripted dialogs record.
class SaveTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void extensions();
  void cropAreaInEachFormat_data();
  void cropAreaInEachFormat();
  void pageKeepsTheFormatsExtension();
  void namesTakeTheTypesExtension_data();
  void namesTakeTheTypesExtension();
  void saveAsOffersTheLastTypeAndStaysBesideQuickSave();
  void changedNameAsksBeforeReplacing();
  void dialogAddsTheChosenTypesExtension();
  void pagesWrittenByTheEngine();
  void emptySelectionSavesThePage();
  void higherResolutionAndTheAdjustWindowsTurn();
  void failuresNameTheFile();
  void tiffStrips_data();
  void tiffStrips();
  void tiffColoursAndPixelFormats();
  void tiffCropArea();
  void sequenceNumbers();
  void namesFromText_data();
  void namesFromText();
  void quickSaveNumbersItsFiles();
  void quickSaveConventionsAndRepeats();
  void quickSaveFolderProblems();
  void textLineEnds_data();
  void textLineEnds();

 private:
  void Select(TMainWindow& w, QPoint a, QPoint b);
  // This folder is shared by every test in the run, so tests that check a folder's listing either
  // use a fresh QTemporaryDir of their own or remove what they leave behind.
  QTemporaryDir dir_;
  QString pdf_;
};

void SaveTest::init() {
  // init() runs before every test function and before every data row, so page.pdf is written fresh
  // each time. This matters because dir_ lives as long as the test object and is shared by all
  // tests; textLineEnds overwrites page.pdf, and files left by one test stay in the folder for the
  // next.
  QVERIFY(dir_.isValid());
  pdf_ = dir_.filePath("page.pdf");
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make(2)));
  // Only the crop's Save As is answered, not Save Document As.
  prepareDialogs_ = [](TScriptedDialogs& dialogs) { dialogs.saveTitle = QStringLiteral("Save As..."); };
}

// Drags a crop rectangle from a to b, both given in page-bitmap pixels. Only a mouse-down and a
// move are sent, with no release. The crop button is triggered only when the crop state is not
// already 1, so calling Select a second time does not toggle the tool back off.
void SaveTest::Select(TMainWindow& w, QPoint a, QPoint b) {
  if (w.Crop().State() != 1) w.Widgets().CropButton->trigger();
  // a and b are pixels of the page bitmap, which the view centres in its room.
  const QPointF origin = w.PageViewWidget()->PictureOrigin();
  // Adding the view's picture origin turns bitmap pixels into widget coordinates. Without it, the
  // rectangle would shift by however much the view centres the page.
  w.OnPageMouseDown(Qt::LeftButton, a + origin);
  w.OnPageMouseMove(Qt::LeftButton, b + origin);
}

void SaveTest::extensions() {
  const QStringList expected = {"", "txt", "jpg", "gif", "png", "bmp", "eps", "wmf", "emf", "tif", ""};
  // Indices 1 to 9 are the filter numbers the other tests use for saveFilter; for example, 4 is
  // png and 9 is tif. Index 0 and index 10 have no extension.
  for (int k = 0; k <= 10; ++k) QCOMPARE(FileTypeExtension(k), expected[k]);
}

void SaveTest::cropAreaInEachFormat_data() {
  QTest::addColumn<int>("filter");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("format");
  QTest::addColumn<QString>("kind");  // what `file` says
  // Filter numbers follow the extension table: 2 jpg, 3 gif, 4 png, 5 bmp.
  QTest::newRow("png") << 4 << "crop.png" << QByteArray("png") << "PNG image data, 120 x 50";
  QTest::newRow("bmp") << 5 << "crop.bmp" << QByteArray("bmp") << "PC bitmap";
  QTest::newRow("jpeg") << 2 << "crop.jpg" << QByteArray("jpeg") << "JPEG image data";
  QTest::newRow("gif") << 3 << "crop.gif" << QByteArray("gif") << "GIF image data";
}

void SaveTest::cropAreaInEachFormat() {
  QFETCH(int, filter);
  QFETCH(QString, name);
  QFETCH(QByteArray, format);
  QFETCH(QString, kind);
  auto w = MakeWindow(pdf_);
  // Dragging from (150,90) to (30,40) must normalise to a 120 x 50 area at (30,40), the same
  // rectangle tiffCropArea drags down-right.
  Select(*w, QPoint(150, 90), QPoint(30, 40));  // dragged up and to the left
  dialogs_->saveFilter = filter;
  dialogs_->saveName = dir_.filePath(name);
  w->SaveSendPrint().SaveAs();
  // The nine types, then the vector ones, named as a Linux desktop names them.
  QCOMPARE(dialogs_->filtersSeen,
           (QStringList{"Text File (*.txt)", "JPEG File (*.jpg)", "GIF File (*.gif)", "PNG File (*.png)",
                        "Bitmap File (*.bmp)", "Encapsulated PostScript File (*.eps)",
                        "Windows Metafile (WMF) (*.wmf)", "Enhanced Metafile (EMF) (*.emf)", "TIFF File (*.tif)",
                        "SVG File (*.svg)", "PDF File (*.pdf)"}));
  // The open dialog's one type.
  w->Open(true);
  // Open(true) is called only to record the open dialog's filter string; the crop save was already
  // done before it.
  QCOMPARE(dialogs_->openFilter, QStringLiteral("PDF File (*.pdf)"));
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), "Saved " + QFileInfo(dialogs_->saveName).fileName() + ".");
  QImageReader reader(dialogs_->saveName);
  QCOMPARE(reader.format(), format);
  const QImage saved = Rgb(reader.read());
  QCOMPARE(saved.size(), QSize(120, 50));
  // The reference is the page rendered at the display resolution and cut to the same 120 x 50
  // rectangle the drag selected.
  const QImage expected = RenderAt(*w, w->DisplayResolution()).copy(30, 40, 120, 50);
  // JPEG is lossy, so only its size is checked. GIF is checked per channel with a tolerance, and
  // PNG and BMP must match pixel for pixel.
  if (format == "jpeg") {
    QCOMPARE(QImageReader(dialogs_->saveName).size(), expected.size());
  } else if (format == "gif") {
    // At most 256 colours: each pixel near the rendered one.
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) {
        const QColor a = saved.pixelColor(x, y), b = expected.pixelColor(x, y);
        worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())});
      }
    }
    // Worst is the largest difference in any one channel over all pixels. A limit of 48 allows for
    // the palette reduction but fails on shifted or wrong content.
    QVERIFY2(worst <= 48, qPrintable(QString::number(worst)));
  } else {
    QCOMPARE(saved, expected);
  }
  // Nothing else is left in the folder.
  QCOMPARE(QDir(dir_.path()).entryList({"*." + dialogs_->saveName.section(u'.', -1)}, QDir::Files | QDir::Hidden),
           QStringList{name});
  // The external checks below need both programs, so the row is skipped rather than failed when
  // either is absent; by then all in-process checks have passed.
  if (QStandardPaths::findExecutable("file").isEmpty() || QStandardPaths::findExecutable("identify").isEmpty()) {
    QSKIP("file or identify is not installed");
  }
  auto run = [](const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A process that does not finish within 30 s gives an empty string, which then fails the
    // comparisons below.
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
  };
  QVERIFY2(run("file", {"-b", dialogs_->saveName}).startsWith(kind), qPrintable(run("file", {"-b", dialogs_->saveName})));
  QCOMPARE(run("identify", {"-format", "%wx%h", dialogs_->saveName}), QStringLiteral("120x50"));
}

void SaveTest::pageKeepsTheFormatsExtension() {
  auto w = MakeWindow(pdf_);
  // scan with the PNG filter is written as scan.png; a scan1.png already
  // there (the name the engine gives page 1) is left alone.
  QFile other(dir_.filePath("scan1.png"));
  // The four bytes "mine" are compared again after the save to prove this file was neither
  // overwritten nor replaced.
  QVERIFY(other.open(QIODevice::WriteOnly) && other.write("mine") == 4);
  other.close();
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("scan");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Saved scan.png."));
  QCOMPARE(Rgb(QImage(dir_.filePath("scan.png"))), RenderAt(*w, w->DisplayResolution()));
  QFile again(dir_.filePath("scan1.png"));
  QVERIFY(again.open(QIODevice::ReadOnly));
  QCOMPARE(again.readAll(), QByteArray("mine"));
  QVERIFY(!QFile::exists(dir_.filePath("scan.txt")));
  QCOMPARE(w->SaveSendPrint().SaveDefaultExtension(), QStringLiteral("png"));
  // No hidden .velomira-* file may remain in the folder after the save.
  QVERIFY(QDir(dir_.path()).entryList({".velomira-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Each row gives the filter chosen, whether a crop area is selected, the name typed, the one file
// expected, and the leading bytes that identify it. An empty magic means the file must not be
// recognised as any picture.
void SaveTest::namesTakeTheTypesExtension_data() {
  QTest::addColumn<int>("filter");
  QTest::addColumn<bool>("cropArea");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  QTest::addColumn<QByteArray>("magic");  // empty: text
  const QByteArray png("\x89PNG", 4);
  // An extension typed picks the type, whatever type the dialog shows: a
  // name ending in .png never holds text, nor one ending in .txt a picture.
  QTest::newRow("png chosen, .txt typed") << 4 << true << "crop.txt" << "crop.txt" << QByteArray();
  QTest::newRow("text chosen, .png typed") << 1 << true << "title.png" << "title.png" << png;
  QTest::newRow("png chosen, .pdf typed") << 4 << true << "crop.pdf" << "crop.pdf" << QByteArray("%PDF");
  // The type's extension stays as typed, whichever spelling.
  QTest::newRow("png chosen, .jpeg typed") << 4 << true << "photo.jpeg" << "photo.jpeg" << QByteArray("\xFF\xD8\xFF", 3);
  QTest::newRow("png chosen, .TIFF typed") << 4 << true << "scan.TIFF" << "scan.TIFF" << QByteArray("II*\0", 4);
  QTest::newRow("page, .jpeg typed") << 4 << false << "page.jpeg" << "page.jpeg" << QByteArray("\xFF\xD8\xFF", 3);
  // An extension no type has keeps the chosen type and takes its extension.
  QTest::newRow("png chosen, unknown extension") << 4 << true << "report.v2" << "report.v2.png" << png;
  QTest::newRow("png, no extension") << 4 << true << "crop" << "crop.png" << png;
  QTest::newRow("jpeg, .jpeg") << 2 << true << "photo.jpeg" << "photo.jpeg" << QByteArray("\xFF\xD8\xFF", 3);
  QTest::newRow("jpeg, .JPG") << 2 << true << "photo.JPG" << "photo.JPG" << QByteArray("\xFF\xD8\xFF", 3);
  QTest::newRow("bitmap, no extension") << 5 << true << "crop" << "crop.bmp" << QByteArray("BM");
  QTest::newRow("tiff, no extension") << 9 << true << "crop" << "crop.tif" << QByteArray("II*\0", 4);
  QTest::newRow("text, no extension") << 1 << true << "notes" << "notes.txt" << QByteArray();
  // Text keeps ".md" even though no type owns it, unlike the picture case above, where an unknown
  // extension gets ".png" appended.
  QTest::newRow("text keeps its own extension") << 1 << true << "notes.md" << "notes.md" << QByteArray();
  QTest::newRow("page text, no extension") << 1 << false << "page" << "page.txt" << QByteArray();
  QTest::newRow("page png, no extension") << 4 << false << "page" << "page.png" << png;
}

void SaveTest::namesTakeTheTypesExtension() {
  QFETCH(int, filter);
  QFETCH(bool, cropArea);
  QFETCH(QString, typed);
  QFETCH(QString, written);
  QFETCH(QByteArray, magic);
  // Each row gets its own folder, so the listing below can require exactly one file.
  QTemporaryDir out;
  auto w = MakeWindow(pdf_);
  if (cropArea) Select(*w, QPoint(20, 20), QPoint(140, 80));
  dialogs_->saveFilter = filter;
  dialogs_->saveName = out.filePath(typed);
  w->SaveSendPrint().SaveAs();
  // Text of an area without any is read from the picture first.
  QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
  QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
  // Said in the status bar; only an empty text file is worth a box.
  const QString said = dialogs_->messages.isEmpty() ? w->Widgets().StatusPanel[0]->text() : dialogs_->messages.first();
  QVERIFY2(dialogs_->messages.size() <= 1 && said.contains(written), qPrintable(said));
  QVERIFY(dialogs_->questions.isEmpty());
  QFile file(out.filePath(written));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  if (magic.isEmpty()) {
    QVERIFY(QImageReader(out.filePath(written)).format().isEmpty());  // no picture
  } else {
    QCOMPARE(bytes.left(magic.size()), magic);
  }
}

void SaveTest::saveAsOffersTheLastTypeAndStaysBesideQuickSave() {
  auto w = MakeWindow(pdf_);
  Select(*w, QPoint(20, 20), QPoint(140, 80));
  // Text File chosen, a PNG's name typed: a PNG, said in the status bar.
  dialogs_->saveFilter = 1;
  dialogs_->saveName = dir_.filePath("title.png");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(dialogs_->saveFilterOffered, 1);  // a new settings file offers Text File
  QCOMPARE(QImageReader(dialogs_->saveName).format(), QByteArray("png"));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Saved title.png."));
  QVERIFY(dialogs_->messages.isEmpty());
  // The type saved with comes first next time, and after a new start.
  dialogs_->saveName.clear();
  w->SaveSendPrint().SaveAs();
  QCOMPARE(dialogs_->saveFilterOffered, 4);
  w->close();
  // Destroying the window and making a new one checks that the last type is kept in the settings,
  // not only in the window.
  w.reset();
  auto again = MakeWindow(pdf_);
  Select(*again, QPoint(20, 20), QPoint(140, 80));
  // With Quick Save on the main item quick-saves; Save As beside it still asks.
  QVERIFY(!again->Widgets().saveAsAskingItem_->isVisible());
  again->ViewerSettingsToChange().QuickSaveEnabled = true;
  again->ShowQuickSaveState();
  QCOMPARE(again->SaveAsMenuItem()->text(), QStringLiteral("Quick &Save"));
  QVERIFY(again->Widgets().saveAsAskingItem_->isVisible());
  dialogs_->saveName = dir_.filePath("asked");
  dialogs_->saveFilter = 4;
  again->Widgets().saveAsAskingItem_->trigger();
  QCOMPARE(dialogs_->saveFilterOffered, 4);
  // The drag from (20,20) to (140,80) selects 120 x 60 pixels, which is the size of the picture
  // saved through the asking item.
  QCOMPARE(QImage(dir_.filePath("asked.png")).size(), QSize(120, 60));
}

void SaveTest::changedNameAsksBeforeReplacing() {
  auto w = MakeWindow(pdf_);
  Select(*w, QPoint(20, 20), QPoint(140, 80));
  const QString existing = dir_.filePath("kept.png");
  QFile mine(existing);
  QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
  mine.close();
  // "kept" becomes kept.png, which the dialog never asked about.
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("kept");
  w->SaveSendPrint().SaveAs();
  // The dialog was given "kept", and the extension is only added afterwards. So the overwrite
  // question for kept.png has to come from the save itself, and exactly one question is asked.
  QCOMPARE(dialogs_->questions, QStringList{existing + " already exists.\nDo you want to replace it?"});
  QVERIFY(dialogs_->messages.isEmpty());
  QVERIFY(mine.open(QIODevice::ReadOnly));
  // The first answer declines, so the existing file must still hold its four bytes and no error
  // message is shown.
  QCOMPARE(mine.readAll(), QByteArray("mine"));
  mine.close();
  // With a yes answer, the same save replaces the file with a PNG and reports it in the status
  // bar.
  dialogs_->confirmAnswer = true;
  w->SaveSendPrint().SaveAs();
  QCOMPARE(QImageReader(existing).format(), QByteArray("png"));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), "Saved " + QFileInfo(existing).fileName() + ".");
}

// This drives the real QFileDialog instead of the scripted one. k goes in as 1 and, on return,
// must hold the filter number chosen in the dialog.
void SaveTest::dialogAddsTheChosenTypesExtension() {
  // The real dialog: "PNG File" chosen after it opened on "Text File", and a
  // name typed without an extension.
  TQtViewerDialogs dialogs;
  QStringList filters;
  // The descriptions are listed in filter-number order, so combo row 0 is Text File (k = 1) and
  // row 3 is PNG (k = 4).
  for (const TFileTypeFilter& f : kFileTypeFilters) filters << QString::fromLatin1(f.description);
  bool driven = false;
  // A zero-delay timer fires only once the modal dialog's own event loop is running, which is when
  // activeModalWidget returns it.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (types && name) {
      // Three Down presses move the combo from row 0 to row 3, which is PNG.
      for (int i = 0; i < 3; ++i) QTest::keyClick(types, Qt::Key_Down);  // the user's choice
      name->setText(QStringLiteral("crop"));
      driven = true;
    }
    // The dialog is accepted even when its widgets were not found, so the test cannot hang. The
    // driven flag then makes that case fail.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  QString fileName;
  int k = 1;
  QVERIFY(dialogs.SaveFileName(nullptr, QStringLiteral("Save As..."), filters, k, QStringLiteral("txt"), fileName));
  QVERIFY(driven);
  QCOMPARE(k, 4);
  QCOMPARE(QFileInfo(fileName).fileName(), QStringLiteral("crop.png"));
}

void SaveTest::pagesWrittenByTheEngine() {
  auto w = MakeWindow(pdf_);
  Select(*w, QPoint(10, 10), QPoint(60, 60));
  // Whole pages are written as GIF, TIFF, EPS, WMF and EMF by the engine; the
  // vector formats are always the whole page, crop area or not.
  const struct {
    int k;
    const char* name;
    QByteArray magic;
  } pages[] = {{6, "page.eps", "%!PS-Adobe"},
               {7, "page.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4)},
               {8, "page.emf", QByteArray("\x01\0\0\0", 4)},
               {3, "page.gif", "GIF87a"},
               {9, "page.tif", QByteArray("II*\0", 4)}};
  for (const auto& page : pages) {
    // The button is triggered once, on the GIF row, and TIFF follows with the tool still off.
    // Reordering the rows would change which formats see a crop area.
    if (page.k == 3) w->Widgets().CropButton->trigger();  // the tool off: GIF and TIFF save the page
    dialogs_->messages.clear();
    dialogs_->saveFilter = page.k;
    dialogs_->saveName = dir_.filePath(page.name);
    w->SaveSendPrint().SaveAs();
    QCOMPARE(w->Widgets().StatusPanel[0]->text(), "Saved " + QFileInfo(dialogs_->saveName).fileName() + ".");
    QFile written(dialogs_->saveName);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(page.magic.size()), page.magic);
  }
  QVERIFY(QDir(dir_.path()).entryList({".velomira-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void SaveTest::emptySelectionSavesThePage() {
  auto w = MakeWindow(pdf_);
  // A drag that starts and ends on the same pixel selects nothing, and the whole page is saved,
  // just as with the crop tool off.
  Select(*w, QPoint(40, 40), QPoint(40, 40));
  dialogs_->saveFilter = 5;
  dialogs_->saveName = dir_.filePath("whole.bmp");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Saved whole.bmp."));
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), RenderAt(*w, w->DisplayResolution()));
  // Cancelled: nothing at all.
  dialogs_->messages.clear();
  // An empty saveName cancels the dialog. The save must then do nothing, not even show a message.
  dialogs_->saveName.clear();
  w->SaveSendPrint().SaveAs();
  QVERIFY(dialogs_->messages.isEmpty());
}

void SaveTest::higherResolutionAndTheAdjustWindowsTurn() {
  auto w = MakeWindow(pdf_);
  const int D = w->DisplayResolution();
  Select(*w, QPoint(20, 30), QPoint(120, 80));
  // At twice the display resolution, the area from (20,30) to (120,80) scales to 200 x 100 pixels
  // at (40,60) on the larger render.
  ChooseOutputDpi(*w, 2 * D);
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("big.png");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), RenderAt(*w, 2 * D).copy(40, 60, 200, 100));
  // Below the display's resolution the display's is used.
  ChooseOutputDpi(*w, D / 2);
  dialogs_->saveName = dir_.filePath("same.png");
  w->SaveSendPrint().SaveAs();
  // Half the display resolution is raised to the display's resolution, so the same area stays 100
  // x 50 pixels.
  QCOMPARE(QImage(dialogs_->saveName).size(), QSize(100, 50));
  // "Save to File" in the adjust window after one Rotate saves the area turned.
  dialogs_->saveName = dir_.filePath("turned.png");
  // The adjust window is scripted: pick mode button 0, set the resolution back to the display's,
  // rotate once, save to file, then close. The saved 100 x 50 area must come out as the 50 x 100
  // picture Rotate90 gives.
  dialogs_->adjust = [&](TAdjustDialog& f) {
    f.ModeButtons->button(0)->click();
    f.DpiEdit->setText(QString::number(D));
    f.OnDpiEdited();
    f.OnRotate();
    f.OnSaveToFile();
    f.reject();
  };
  w->CropCopy().CopyAsImageAndAdjust();
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), Rotate90(90, RenderAt(*w, D).copy(20, 30, 100, 50)));
}

void SaveTest::failuresNameTheFile() {
  auto w = MakeWindow(pdf_);
  // A folder that cannot hold the file: its place is taken by a file.
  QFile blocker(dir_.filePath("blocked"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Select(*w, QPoint(10, 10), QPoint(60, 60));
  // Filter 4 is a PNG written directly. Filter 1 is text that may first need recognition, hence
  // the wait before counting messages.
  for (int k : {4, 1}) {
    dialogs_->messages.clear();
    dialogs_->saveFilter = k;
    dialogs_->saveName = dir_.filePath("blocked/out." + FileTypeExtension(k));
    w->SaveSendPrint().SaveAs();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Recognition().RecognitionRunning(), 120000);
    QCOMPARE(dialogs_->messages.size(), 1);
    // Each failure must produce one message that starts with the full path and " was not saved: ".
    QVERIFY2(dialogs_->messages.first().startsWith(dialogs_->saveName + " was not saved: "),
             qPrintable(dialogs_->messages.first()));
  }
  // The page to a missing folder.
  w->Widgets().CropButton->trigger();
  dialogs_->messages.clear();
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("missing/page.png");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY(dialogs_->messages.first().contains(QStringLiteral("was not saved")));
  // Saving into a folder that does not exist must fail without creating that folder.
  QVERIFY(!QFileInfo::exists(dir_.filePath("missing")));
  // A folder that cannot be written to (rights do not bind the superuser;
  // /proc holds no files of anyone's): a message, and the folder as it was.
  QString locked = "/proc";
  // When running as root, permission bits are not enforced, so /proc is used instead. Otherwise a
  // folder is made with owner read and search rights but no write right.
  if (geteuid() != 0) {
    locked = dir_.filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
  }
  const QStringList before = QDir(locked).entryList(QDir::Files | QDir::Hidden);
  // Text, PNG and TIFF are each tried in the read-only folder, and the listing must match what was
  // there before.
  for (int k : {1, 4, 9}) {
    dialogs_->messages.clear();
    dialogs_->saveFilter = k;
    dialogs_->saveName = locked + "/page." + FileTypeExtension(k);
    w->SaveSendPrint().SaveAs();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY2(dialogs_->messages.first().startsWith(dialogs_->saveName + " was not saved: "),
             qPrintable(dialogs_->messages.first()));
  }
  QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), before);
}

void SaveTest::tiffStrips_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<int>("rowsPerStrip");
  QTest::addColumn<int>("strips");
  // The expected values match a rule of as many whole rows as fit in 256 KiB, at least one row and
  // at most the height. 1000 rows × 3 bytes give 3000 bytes per row, 87 rows take 261000 bytes and
  // 88 would exceed 262144, so 12 strips result. A 270000-byte row gets 1 row per strip.
  QTest::newRow("1000 x 1000") << QSize(1000, 1000) << 87 << 12;
  QTest::newRow("100 x 50") << QSize(100, 50) << 50 << 1;
  QTest::newRow("a row past 256 KiB") << QSize(90000, 3) << 1 << 3;
}

void SaveTest::tiffStrips() {
  QFETCH(QSize, size);
  QFETCH(int, rowsPerStrip);
  QFETCH(int, strips);
  QImage bitmap(size, QImage::Format_RGB888);
  for (int y = 0; y < size.height(); ++y) {
    // Only every 97th column is set, which is enough to make rows differ for the round-trip check;
    // the rest of the image stays as QImage left it.
    for (int x = 0; x < size.width(); x += 97) bitmap.setPixelColor(x, y, QColor(x % 256, y % 256, 7));
  }
  const QString file = dir_.filePath("strips.tif");
  QString error;
  QVERIFY(SaveBitmapAsTiff(bitmap, file, error));
  const TTiffFacts facts = ReadTiff(file);
  QCOMPARE(QSize(int(facts.width), int(facts.height)), size);
  QCOMPARE(int(facts.rowsPerStrip), rowsPerStrip);
  QCOMPARE(int(facts.strips), strips);
  QCOMPARE(int(facts.compression), COMPRESSION_LZW);
  QCOMPARE(int(facts.predictor), PREDICTOR_HORIZONTAL);
  QCOMPARE(int(facts.samples), 3);
  QCOMPARE(int(facts.bits), 8);
  QCOMPARE(int(facts.photometric), PHOTOMETRIC_RGB);
  QCOMPARE(int(facts.planar), PLANARCONFIG_CONTIG);
  // The whole picture must come back through LZW with the horizontal predictor byte for byte.
  QCOMPARE(facts.image, bitmap);
  // tiffinfo, when installed, confirms the 1000 x 1000 layout independently of libtiff's own
  // reading above.
  if (size == QSize(1000, 1000) && !QStandardPaths::findExecutable("tiffinfo").isEmpty()) {
    QProcess info;
    info.start("tiffinfo", {"-s", file});
    QVERIFY(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY(text.contains("Compression Scheme: LZW"));
    QVERIFY(text.contains("Rows/Strip: 87"));
    QVERIFY(text.contains("12 Strips:"));
  }
}

void SaveTest::tiffColoursAndPixelFormats() {
  QImage red24(4, 3, QImage::Format_RGB888);
  red24.fill(QColor(255, 0, 0));
  QImage red32(4, 3, QImage::Format_RGB32);
  red32.fill(QColor(255, 0, 0));
  QString error;
  QVERIFY(SaveBitmapAsTiff(red24, dir_.filePath("24.tif"), error));
  QVERIFY(SaveBitmapAsTiff(red32, dir_.filePath("32.tif"), error));
  const QImage back = ReadTiff(dir_.filePath("24.tif")).image;
  // The first pixel must be stored as red, green, blue in that order.
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(back.constScanLine(0)), 3), QByteArray("\xFF\x00\x00", 3));
  QFile a(dir_.filePath("24.tif")), b(dir_.filePath("32.tif"));
  QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  // The RGB888 and RGB32 sources must give identical files, so the writer is shown to drop the
  // fourth byte of RGB32 pixels.
  QCOMPARE(a.readAll(), b.readAll());
  // An 8-bit bitmap is refused and nothing is written.
  QVERIFY(!SaveBitmapAsTiff(QImage(4, 3, QImage::Format_Indexed8), dir_.filePath("8.tif"), error));
  // An indexed 8-bit image is refused with the text "Not implemented", and no file is left behind.
  QCOMPARE(error, QStringLiteral("Not implemented"));
  QVERIFY(!QFile::exists(dir_.filePath("8.tif")));
  // A file that cannot be created.
  QVERIFY(!SaveBitmapAsTiff(red24, dir_.filePath("none/x.tif"), error));
  // A path under a missing folder fails with "Error creating" followed by the quoted path.
  QCOMPARE(error, "Error creating '" + dir_.filePath("none/x.tif") + "'");
}

void SaveTest::tiffCropArea() {
  auto w = MakeWindow(pdf_);
  Select(*w, QPoint(30, 40), QPoint(150, 90));
  dialogs_->saveFilter = 9;
  dialogs_->saveName = dir_.filePath("crop.tif");
  w->SaveSendPrint().SaveAs();
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Saved crop.tif."));
  // This is the same 120 x 50 area as in cropAreaInEachFormat, dragged down and right this time,
  // and compared exactly through ReadTiff.
  QCOMPARE(ReadTiff(dialogs_->saveName).image, RenderAt(*w, w->DisplayResolution()).copy(30, 40, 120, 50));
  QVERIFY(QDir(dir_.path()).entryList({".velomira-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void SaveTest::sequenceNumbers() {
  using namespace QuickSaveNames;
  // The digits at the end of the stem are incremented and keep their width, so 041 becomes 042.
  // When the count overflows the width, the number simply grows, so 999 becomes 1000. A stem
  // without trailing digits gives an empty string.
  QCOMPARE(NextNumberText("report041.png"), QStringLiteral("042"));
  QCOMPARE(NextNumberText("report999.png"), QStringLiteral("1000"));
  QCOMPARE(NextNumberText("report9"), QStringLiteral("10"));
  QCOMPARE(NextNumberText("reportabcd.png"), QString());
  // With no matching names, numbering starts at 1, padded to the width given as the last argument:
  // 001.
  QCOMPARE(NextSequenceNumber({}, "report", "png", 3), QStringLiteral("001"));
  QCOMPARE(NextSequenceNumber({"report001.png", "report002.png"}, "report", "png", 3), QStringLiteral("003"));
  // Listed in any order; other prefixes, extensions and non-numbers left out.
  const QStringList names = {"report999.png", "reportabcd.png", "report1000.png", "REPORT0041.PNG",
                             "report5000.jpg", "reportx7.png", "report.png", "report12.png.bak"};
  // Only names with the same prefix, extension and a numeric middle take part, in any order, and
  // the highest among them here is 1000. report5000.jpg, reportx7.png and report12.png.bak are
  // left out, so the result is 1001.
  QCOMPARE(NextSequenceNumber(names, "report", "png", 3), QStringLiteral("1001"));
  QCOMPARE(NextSequenceNumber({"report___3___001.png"}, "report___3___", "png", 3), QStringLiteral("002"));
  // Prefixes are compared whole, so a file numbered under ___3___ does not count toward ___4___,
  // and numbering there starts again at 001.
  QCOMPARE(NextSequenceNumber({"report___3___001.png"}, "report___4___", "png", 3), QStringLiteral("001"));
}

void SaveTest::namesFromText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("length");
  QTest::addColumn<QString>("name");
  // Punctuation and slashes become spaces, which is why ", " and " / " leave two spaces where they
  // stood.
  QTest::newRow("punctuation") << "Total: 5,000 / year" << 20 << "Total 5 000  year";
  QTest::newRow("cut at a word") << "Quarterly results by region and by product line" << 20
                                 << "Quarterly results by";
  QTest::newRow("no folders") << "/etc/passwd" << 20 << "etc passwd";
  // Text that leaves nothing usable, such as only dots or only white space, gives the fallback
  // passed in.
  QTest::newRow("dots only") << "..." << 20 << "FALLBACK";
  QTest::newRow("nothing") << " \r\n " << 20 << "FALLBACK";
  // A single word longer than the length limit is kept whole, up to the 251-byte cap.
  QTest::newRow("400 characters") << QString(400, u'x') << 20 << QString(251, u'x');
  // Words are cut at the byte cap, not at 300 characters. 84 two-letter words with 83 spaces come
  // to 251 bytes, and an 85th word would pass the cap.
  QTest::newRow("400 words") << QString("ab ").repeated(133) << 300 << QString("ab ").repeated(84).trimmed();
}

void SaveTest::namesFromText() {
  QFETCH(QString, text);
  QFETCH(int, length);
  QFETCH(QString, name);
  const QString got = QuickSaveNames::FileNameFromText(text, length, "FALLBACK", 251);
  QCOMPARE(got, name);
  // Whatever the input, the UTF-8 form of the name must stay within the 251-byte cap given to
  // FileNameFromText.
  QVERIFY(got.toUtf8().size() <= 251);
}

void SaveTest::quickSaveNumbersItsFiles() {
  auto w = MakeWindow(pdf_);
  const QString out = dir_.filePath("quick");
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  // The surrounding spaces must be trimmed, since the files are expected in the folder without
  // them. The folder does not exist yet, so the first save also has to create it.
  w->ViewerSettingsToChange().AutoSaveFolder = "  " + out + " ";
  // FileType numbers run one lower than the Save As filter numbers in the cases shown: 3 is PNG
  // here, while filter 4 is PNG.
  w->ViewerSettingsToChange().FileType = 3;  // PNG
  for (int i = 0; i < 3; ++i) w->SaveSendPrint().SaveAs();
  // With the tool off, each Quick Save writes the whole page under the next number, starting at
  // 001.
  QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({"page001.png", "page002.png", "page003.png"}));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), "Saved to " + out + "/page003.png.");
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(Rgb(QImage(out + "/page002.png")), RenderAt(*w, w->DisplayResolution()));
  // A folder made in another order, with 999, 1000 and a name without a number.
  const QString mixed = dir_.filePath("mixed");
  QDir().mkpath(mixed);
  // The zero-length files are created out of order. The highest number among them is 1000, and
  // pageabcd.png, which has no number, is ignored.
  for (const char* name : {"pageabcd.png", "page1000.png", "page999.png"}) {
    QFile f(mixed + "/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  w->ViewerSettingsToChange().AutoSaveFolder = mixed;
  Select(*w, QPoint(20, 20), QPoint(80, 60));
  w->SaveSendPrint().SaveAs();
  // The drag from (20,20) to (80,60) is 60 x 40 pixels and is saved under 1001. page999.png keeps
  // its zero length, so nothing was written over it.
  QCOMPARE(QImage(mixed + "/page1001.png").size(), QSize(60, 40));
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), "Image in crop area is saved to " + mixed + "/page1001.png");
  QCOMPARE(QFileInfo(mixed + "/page999.png").size(), 0);
}

void SaveTest::quickSaveConventionsAndRepeats() {
  auto w = MakeWindow(pdf_);
  const QString out = dir_.filePath("named");
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  w->ViewerSettingsToChange().AutoSaveFolder = out;
  w->ViewerSettingsToChange().FileType = 4;  // bitmap
  // A fixed clock makes the date-and-time names predictable.
  w->SetClock([] { return QDateTime(QDate(2011, 5, 1), QTime(13, 45, 10)); });
  // Page 2 is made current so the names can show whether a convention includes the page number.
  w->Widgets().PageNumberBox->setText(QStringLiteral("2"));
  w->OnPageNumberEntered();
  QCOMPARE(w->Document().CurrentPage(), 2);
  w->ViewerSettingsToChange().NamingConvention = 1;
  w->SaveSendPrint().SaveAs();
  const QString dpi = QString::number(w->DisplayResolution());
  QVERIFY(QFile::exists(out + "/page___2___FullPage__DPI_" + dpi + ".bmp"));
  Select(*w, QPoint(50, 40), QPoint(10, 20));
  w->SaveSendPrint().SaveAs();
  // Convention 1 writes the selection corners in the order they were dragged, (50,40) then
  // (10,20), followed by the resolution in use.
  QVERIFY(QFile::exists(out + "/page___2___(50,40)-(10,20)__DPI_" + dpi + ".bmp"));
  w->ViewerSettingsToChange().NamingConvention = 3;
  w->SaveSendPrint().SaveAs();
  w->SaveSendPrint().SaveAs();
  // Convention 3 numbers the files within the page's prefix, so two saves give 001 and 002.
  QVERIFY(QFile::exists(out + "/page___2___001.bmp") && QFile::exists(out + "/page___2___002.bmp"));
  w->ViewerSettingsToChange().NamingConvention = 5;
  w->SaveSendPrint().SaveAs();
  QVERIFY(QFile::exists(out + "/page__2__2011_05_01-13_45_10.bmp"));
  // The same second again: the first file stays, the second gets a free name.
  w->ViewerSettingsToChange().NamingConvention = 4;
  w->SaveSendPrint().SaveAs();
  // Both saves happen within the same fixed second. The first file's modification time is kept so
  // that the second save can be shown to have left it alone.
  const QDateTime first = QFileInfo(out + "/page__2011_05_01-13_45_10.bmp").lastModified();
  w->SaveSendPrint().SaveAs();
  // The second save with the same time gets the suffix ___1___ instead of replacing the first
  // file.
  QVERIFY(QFile::exists(out + "/page__2011_05_01-13_45_10___1___.bmp"));
  QCOMPARE(QFileInfo(out + "/page__2011_05_01-13_45_10.bmp").lastModified(), first);
  // Text naming without text: the fallback with the time.
  w->ViewerSettingsToChange().NamingConvention = 2;
  w->ViewerSettingsToChange().NamingLength = 5;
  w->SaveSendPrint().SaveAs();
  QVERIFY(QFile::exists(out + "/UnRecognizedText__2011_05_01-13_45_10.bmp"));
  // Convention 2 with no recognised text uses UnRecognizedText together with the time. After the
  // save, the NamingLength that had been set to 5 reads 20.
  QCOMPARE(w->ViewerSettings().NamingLength, 20);
}

void SaveTest::quickSaveFolderProblems() {
  auto w = MakeWindow(pdf_);
  w->ViewerSettingsToChange().QuickSaveEnabled = true;
  // A folder setting of only spaces counts as empty, and the save is refused with a message.
  w->ViewerSettingsToChange().AutoSaveFolder = "   ";
  w->SaveSendPrint().SaveAs();
  QCOMPARE(dialogs_->messages.last(), QStringLiteral("Automatic Output is enabled, however, no output folder is specified."));
  w->ViewerSettingsToChange().AutoSaveFolder = dir_.filePath("no-parent/out");
  w->SaveSendPrint().SaveAs();
  // The missing parent folder is not created, and the message gives the error code of the failed
  // creation.
  QCOMPARE(dialogs_->messages.last(), QStringLiteral("Folder creation failed with error code 2."));
  QVERIFY(!QFileInfo::exists(dir_.filePath("no-parent")));
  // A metafile is saved as the whole page under the next free name.
  w->ViewerSettingsToChange().AutoSaveFolder = dir_.filePath("wmf");
  // FileType 6 is WMF. It is written as the whole page, with a name that the test does not pin
  // down, so only the count and the extension are checked.
  w->ViewerSettingsToChange().FileType = 6;
  w->SaveSendPrint().SaveAs();
  const QStringList metafiles = QDir(dir_.filePath("wmf")).entryList(QDir::Files | QDir::Hidden);
  QCOMPARE(metafiles.size(), 1);
  QVERIFY2(metafiles.first().endsWith(".wmf"), qPrintable(metafiles.first()));
  QFile metafile(dir_.filePath("wmf/" + metafiles.first()));
  QVERIFY(metafile.open(QIODevice::ReadOnly));
  QCOMPARE(metafile.read(4), QByteArray("\xD7\xCD\xC6\x9A", 4));
}

void SaveTest::textLineEnds_data() {
  QTest::addColumn<QString>("output");
  QTest::addColumn<bool>("crlf");
  // Every output path is run with both line-end settings.
  for (const char* output : {"clipboard", "save as, crop area", "save as, page", "quick save"}) {
    QTest::newRow(qPrintable(QString::fromLatin1(output) + ", LF")) << QString::fromLatin1(output) << false;
    QTest::newRow(qPrintable(QString::fromLatin1(output) + ", CR LF")) << QString::fromLatin1(output) << true;
  }
}

void SaveTest::textLineEnds() {
  // Text leaves the viewer with LF line ends, as Linux programs write them,
  // and with CR LF only when the settings ask for it.
  QFETCH(QString, output);
  QFETCH(bool, crlf);
  QVERIFY(TestPdf::Write(pdf_, TwoLinePage()));
  // dir_ is shared, so the quick-save folder and lines.txt from an earlier row are removed first;
  // otherwise the next row would read a stale file or number its own as page002.
  QVERIFY(QDir(dir_.filePath("quick")).removeRecursively() && (!QFile::exists(dir_.filePath("lines.txt")) ||
                                                             QFile::remove(dir_.filePath("lines.txt"))));
  auto w = MakeWindow(pdf_);
  w->ViewerSettingsToChange().CRLFLineEnds = crlf;
  // Every path except the whole-page save selects almost the whole bitmap, 2 pixels in from each
  // edge, so that both lines lie inside the area.
  if (output != "save as, page") Select(*w, QPoint(2, 2), QPoint(w->DisplayedPicture().width() - 2, w->DisplayedPicture().height() - 2));
  QString text;
  if (output == "clipboard") {
    QGuiApplication::clipboard()->clear();
    w->CropCopy().CopyAsText();
    text = QGuiApplication::clipboard()->mimeData()->text();
  } else if (output == "quick save") {
    w->ViewerSettingsToChange().QuickSaveEnabled = true;
    w->ViewerSettingsToChange().AutoSaveFolder = dir_.filePath("quick");
    w->ViewerSettingsToChange().FileType = 0;  // text
    w->SaveSendPrint().SaveAs();
    // A fresh folder gets its first number, so the file to read is page001.txt.
    QFile file(dir_.filePath("quick/page001.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    text = QString::fromUtf8(file.readAll());
  } else {
    dialogs_->saveFilter = 1;
    dialogs_->saveName = dir_.filePath("lines.txt");
    w->SaveSendPrint().SaveAs();
    QFile file(dialogs_->saveName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    text = QString::fromUtf8(file.readAll());
  }
  const QString end = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  // On failure the text is shown percent-encoded, with spaces kept, so that CR and LF are visible.
  QVERIFY2(text.contains("First line" + end + "Second line"), qPrintable(text.toUtf8().toPercentEncoding(" ")));
  // No line end of the other kind anywhere.
  QCOMPARE(text.count(u'\r'), crlf ? text.count(u'\n') : 0);
  QCOMPARE(text.count(QStringLiteral("\r\n")), text.count(u'\r'));
}

QTEST_MAIN(SaveTest)
#include "test_app_save.moc"
