// Save As on the offscreen platform: the crop area and the whole page in each
// format, the names the files get, and what is refused.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QImageReader>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/CropGeometry.h"
#include "app/CropPreviewUnit.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/VelomiralUnit.h"
#include "app/ViewerSettings.h"
#include "platform/Stream.h"
#include "render/Kestrel.h"
#include "tests/app/TestPdf.h"

namespace {

class TScriptedDialogs final : public TViewerDialogs {
 public:
  QStringList messages;
  QString saveName;  // empty cancels
  int saveFilter = 1;
  QStringList filtersSeen;
  std::function<void(TForm5&)> adjust;

  void ShowMessage(QWidget*, const QString&, const QString& text) override { messages << text; }
  bool InputText(QWidget*, const QString&, const QString&, QString&, bool) override { return false; }
  bool OpenFileName(QWidget*, const QString&, QString&) override { return false; }
  bool SaveFileName(QWidget*, const QString& title, const QStringList& filters, int& index, const QString&,
                    QString& fileName) override {
    filtersSeen = filters;
    if (title != QStringLiteral("Save As...") || saveName.isEmpty()) return false;
    index = saveFilter;
    fileName = saveName;
    return true;
  }
  int RunModal(QDialog& dialog) override {
    if (auto* form = qobject_cast<TForm5*>(&dialog); form && adjust) adjust(*form);
    return dialog.result();
  }
};

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB888); }

}  // namespace

class SaveTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void extensions();
  void cropAreaInEachFormat_data();
  void cropAreaInEachFormat();
  void pageKeepsTheFormatsExtension();
  void formatsNotWrittenYet();
  void emptySelectionSavesThePage();
  void higherResolutionAndTheAdjustWindowsTurn();
  void failuresNameTheFile();

 private:
  std::unique_ptr<TForm1> MakeWindow();
  QImage RenderAt(TForm1& w, int dpi);
  void Select(TForm1& w, QPoint a, QPoint b);
  QTemporaryDir dir_;
  QString pdf_;
  TScriptedDialogs* dialogs_ = nullptr;
};

void SaveTest::init() {
  QVERIFY(dir_.isValid());
  pdf_ = dir_.filePath("page.pdf");
  QVERIFY(TestPdf::Write(pdf_, TestPdf::Make(2)));
}

std::unique_ptr<TForm1> SaveTest::MakeWindow() {
  auto dialogs = std::make_unique<TScriptedDialogs>();
  dialogs_ = dialogs.get();
  auto store = std::make_unique<QSettings>(dir_.filePath("settings.ini"), QSettings::IniFormat);
  auto w = std::make_unique<TForm1>(QStringList{pdf_}, std::move(dialogs), std::move(store));
  w->show();
  if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
  return w;
}

QImage SaveTest::RenderAt(TForm1& w, int dpi) {
  TMemoryStream stream;
  if (w.PdfApi->RenderPageToImageStream(w.CurrentPage, 0, dpi, stream) != 1) return {};
  const std::string& bytes = stream.Bytes();
  return Rgb(QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"));
}

void SaveTest::Select(TForm1& w, QPoint a, QPoint b) {
  if (w.CropToolTag != 1) w.AdvToolBarBtnSelect->trigger();
  w.Image1MouseDown(Qt::LeftButton, a);
  w.Image1MouseMove(Qt::LeftButton, b);
}

void SaveTest::extensions() {
  const QStringList expected = {"", "txt", "jpg", "gif", "png", "bmp", "eps", "wmf", "emf", "tif", ""};
  for (int k = 0; k <= 10; ++k) QCOMPARE(FileTypeExtension(k), expected[k]);
}

void SaveTest::cropAreaInEachFormat_data() {
  QTest::addColumn<int>("filter");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("format");
  QTest::newRow("png") << 4 << "crop.png" << QByteArray("png");
  QTest::newRow("bmp") << 5 << "crop.bmp" << QByteArray("bmp");
  QTest::newRow("jpeg") << 2 << "crop.jpg" << QByteArray("jpeg");
}

void SaveTest::cropAreaInEachFormat() {
  QFETCH(int, filter);
  QFETCH(QString, name);
  QFETCH(QByteArray, format);
  auto w = MakeWindow();
  Select(*w, QPoint(150, 90), QPoint(30, 40));  // dragged up and to the left
  dialogs_->saveFilter = filter;
  dialogs_->saveName = dir_.filePath(name);
  w->AdvToolBarButton2Click();
  QCOMPARE(dialogs_->filtersSeen.size(), 9);
  QCOMPARE(dialogs_->messages, QStringList{"Image in crop area is saved to " + dialogs_->saveName});
  QImageReader reader(dialogs_->saveName);
  QCOMPARE(reader.format(), format);
  const QImage saved = Rgb(reader.read());
  QCOMPARE(saved.size(), QSize(120, 50));
  const QImage expected = RenderAt(*w, w->DisplayDpi).copy(30, 40, 120, 50);
  if (format == "jpeg") {
    QCOMPARE(QImageReader(dialogs_->saveName).size(), expected.size());
  } else {
    QCOMPARE(saved, expected);
  }
  // Nothing else is left in the folder.
  QCOMPARE(QDir(dir_.path()).entryList({"*." + dialogs_->saveName.section(u'.', -1)}, QDir::Files | QDir::Hidden),
           QStringList{name});
}

void SaveTest::pageKeepsTheFormatsExtension() {
  auto w = MakeWindow();
  // scan.txt with the PNG filter is written as scan.png; a scan1.png already
  // there (the name the engine gives page 1) is left alone.
  QFile other(dir_.filePath("scan1.png"));
  QVERIFY(other.open(QIODevice::WriteOnly) && other.write("mine") == 4);
  other.close();
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("scan.txt");
  w->AdvToolBarButton2Click();
  QCOMPARE(dialogs_->messages, QStringList{"Saved to " + dir_.filePath("scan.png") + "."});
  QCOMPARE(Rgb(QImage(dir_.filePath("scan.png"))), RenderAt(*w, w->DisplayDpi));
  QFile again(dir_.filePath("scan1.png"));
  QVERIFY(again.open(QIODevice::ReadOnly));
  QCOMPARE(again.readAll(), QByteArray("mine"));
  QVERIFY(!QFile::exists(dir_.filePath("scan.txt")));
  QCOMPARE(w->SaveDefaultExtension, QStringLiteral("png"));
  QVERIFY(QDir(dir_.path()).entryList({".velomira-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void SaveTest::formatsNotWrittenYet() {
  auto w = MakeWindow();
  Select(*w, QPoint(10, 10), QPoint(60, 60));
  for (int k : {3, 6, 7, 8, 9}) {
    dialogs_->messages.clear();
    dialogs_->saveFilter = k;
    dialogs_->saveName = dir_.filePath("out." + FileTypeExtension(k));
    w->AdvToolBarButton2Click();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY(dialogs_->messages.first().contains(QStringLiteral("cannot be written yet")));
    QVERIFY(!QFile::exists(dialogs_->saveName));
  }
}

void SaveTest::emptySelectionSavesThePage() {
  auto w = MakeWindow();
  Select(*w, QPoint(40, 40), QPoint(40, 40));
  dialogs_->saveFilter = 5;
  dialogs_->saveName = dir_.filePath("whole.bmp");
  w->AdvToolBarButton2Click();
  QCOMPARE(dialogs_->messages, QStringList{"Saved to " + dialogs_->saveName + "."});
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), RenderAt(*w, w->DisplayDpi));
  // Cancelled: nothing at all.
  dialogs_->messages.clear();
  dialogs_->saveName.clear();
  w->AdvToolBarButton2Click();
  QVERIFY(dialogs_->messages.isEmpty());
}

void SaveTest::higherResolutionAndTheAdjustWindowsTurn() {
  auto w = MakeWindow();
  const int D = w->DisplayDpi;
  Select(*w, QPoint(20, 30), QPoint(120, 80));
  w->OutputDpi = 2 * D;
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("big.png");
  w->AdvToolBarButton2Click();
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), RenderAt(*w, 2 * D).copy(40, 60, 200, 100));
  // Below the display's resolution the display's is used.
  w->OutputDpi = D / 2;
  dialogs_->saveName = dir_.filePath("same.png");
  w->AdvToolBarButton2Click();
  QCOMPARE(QImage(dialogs_->saveName).size(), QSize(100, 50));
  // "Save to File" in the adjust window after one Rotate saves the area turned.
  dialogs_->saveName = dir_.filePath("turned.png");
  dialogs_->adjust = [&](TForm5& f) {
    f.RadioItems->button(0)->click();
    f.Edit1->setText(QString::number(D));
    f.Edit1Exit();
    f.btnRotateClick();
    f.SaveToFileClick();
    f.reject();
  };
  w->CopyAsImageAndAdjust();
  QCOMPARE(Rgb(QImage(dialogs_->saveName)), Rotate90(90, RenderAt(*w, D).copy(20, 30, 100, 50)));
}

void SaveTest::failuresNameTheFile() {
  auto w = MakeWindow();
  // A folder that cannot hold the file: its place is taken by a file.
  QFile blocker(dir_.filePath("blocked"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Select(*w, QPoint(10, 10), QPoint(60, 60));
  for (int k : {4, 1}) {
    dialogs_->messages.clear();
    dialogs_->saveFilter = k;
    dialogs_->saveName = dir_.filePath("blocked/out." + FileTypeExtension(k));
    w->AdvToolBarButton2Click();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY2(dialogs_->messages.first().startsWith(dialogs_->saveName + " was not saved: "),
             qPrintable(dialogs_->messages.first()));
  }
  // The page to a missing folder.
  w->AdvToolBarBtnSelect->trigger();
  dialogs_->messages.clear();
  dialogs_->saveFilter = 4;
  dialogs_->saveName = dir_.filePath("missing/page.png");
  w->AdvToolBarButton2Click();
  QCOMPARE(dialogs_->messages.size(), 1);
  QVERIFY(dialogs_->messages.first().contains(QStringLiteral("was not saved")));
  QVERIFY(!QFileInfo::exists(dir_.filePath("missing")));
}

QTEST_MAIN(SaveTest)
#include "test_app_save.moc"
