// SPDX-License-Identifier: Apache-2.0
// The viewer's vector crops and text recognition on the offscreen platform:
// the two save types after the nine, their files, the clipboard's three
// types, turned views, encrypted documents, and the recognition job.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "app/CropClipboard.h"
#include "app/CropGeometry.h"
#include "app/TextRecognitionJob.h"
#include "app/VectorCropExport.h"
#include "core/Document.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"

namespace {

QString PdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfPageSize(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {path});
  p.waitForFinished(60000);
  const QString info = QString::fromUtf8(p.readAllStandardOutput());
  const int at = info.indexOf(QStringLiteral("Page size:"));
  return at < 0 ? QString() : info.mid(at + 10).section(QLatin1Char('p'), 0, 0).simplified();
}

// Threads of this process that bear a name (threads a thread starts bear its
// name until they take one of their own).
int ThreadsNamed(const QByteArray& name) {
  int count = 0;
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
  }
  return count;
}

// What this process writes on standard error while one lives.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(const QString& path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file >= 0) {
      ::dup2(file, 2);
      ::close(file);
    }
  }
  ~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

}  // namespace

class VectorCropsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    file_ = dir_.filePath(QStringLiteral("two.pdf"));
    QVERIFY(TestPdf::Write(file_, TestPdf::Make(2, 300, 200)));
    blank_ = dir_.filePath(QStringLiteral("blank.pdf"));
    QVERIFY(TestPdf::Write(blank_, QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                              "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                                              "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> "
                                              "endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n")));
    havePoppler_ = QProcess::execute(QStringLiteral("pdftotext"), {QStringLiteral("-v")}) == 0;
  }

  // Format indexes 10 and 11 after the nine, whose numbers stay.
  void saveTypesFollowTheNine() {
    const QStringList types = SaveFileTypesWithVectors();
    QCOMPARE(types.size(), 11);
    for (int i = 0; i < 9; ++i) QCOMPARE(types[i], QString::fromLatin1(kFileTypeFilters[i].description));
    QCOMPARE(types[9], QStringLiteral("SVG File (*.svg)"));
    QCOMPARE(types[10], QStringLiteral("PDF File (*.pdf)"));
    QCOMPARE(FormatIndexOfFilter(QStringLiteral("SVG File (*.svg)")), kFormatIndexSVG);
    QCOMPARE(FormatIndexOfFilter(QStringLiteral("PDF File (*.pdf)")), kFormatIndexPDF);
    QCOMPARE(FormatIndexOfFilter(QStringLiteral("Text File (*.txt)")), 1);
    QCOMPARE(FormatIndexOfFilter(QStringLiteral("Nothing (*.x)")), 0);
    QCOMPARE(VectorFileTypeExtension(10), QStringLiteral("svg"));
    QCOMPARE(VectorFileTypeExtension(11), QStringLiteral("pdf"));
    QVERIFY(VectorFileTypeExtension(9).isEmpty());
    QVERIFY(!IsVectorFormatIndex(4));
  }

  // Both types written for a crop area of page 2, in points whatever unit
  // the engine's other calls take; that unit stays.
  void exporterWritesBothTypes() {
    TKestrel api;
    QCOMPARE(api.OpenDocumentFile(file_.toStdU16String(), u""), 1);
    api.ChooseUnits(TKestrel::kUnitInches);
    const double units = api.SelectedDocument->UnitFactor;
    const VectorCropExporter exporter(api, 144);
    const TKestrelCropArea area{2, 0, 0, 300, 200, 0};
    const QString svg = dir_.filePath(QStringLiteral("area.svg")), pdf = dir_.filePath(QStringLiteral("area.pdf"));
    QString error;
    QVERIFY2(exporter.WriteCropArea(svg, kFormatIndexSVG, area, &error), qPrintable(error));
    QVERIFY2(exporter.WriteCropArea(pdf, kFormatIndexPDF, area, &error), qPrintable(error));
    QCOMPARE(api.SelectedDocument->UnitFactor, units);
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    QVERIFY(svgFile.readAll().startsWith("<?xml"));
    if (havePoppler_) QVERIFY(PdfText(pdf).contains(QStringLiteral("Page 2")));
    // Not a vector type, or an area off the page: nothing written.
    QVERIFY(!exporter.WriteCropArea(dir_.filePath(QStringLiteral("x.png")), 4, area, &error));
    QVERIFY(!exporter.WriteCropArea(dir_.filePath(QStringLiteral("x.pdf")), kFormatIndexPDF,
                                    {1, 400, 0, 10, 10, 0}, &error));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("x.pdf"))));
  }

  // A view turned by quarter turns: the engine turns the area of the
  // upright page to the part of the turned page it shows, and the crop's
  // page turns with it.
  void turnedViewsCropWhatTheyShow_data() {
    QTest::addColumn<int>("turns");
    QTest::addColumn<QRectF>("points");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("size");
    // A 300 x 200 point page; the area 10,20 50 x 30 points of it upright.
    QTest::newRow("none") << 0 << QRectF(10, 20, 50, 30) << 0 << "50 x 30";
    QTest::newRow("quarter counter-clockwise") << 1 << QRectF(20, 240, 30, 50) << 270 << "30 x 50";
    QTest::newRow("half") << 2 << QRectF(240, 150, 50, 30) << 180 << "50 x 30";
    QTest::newRow("quarter clockwise") << 3 << QRectF(150, 10, 30, 50) << 90 << "30 x 50";
  }
  void turnedViewsCropWhatTheyShow() {
    QFETCH(int, turns);
    QFETCH(QRectF, points);
    QFETCH(int, rotation);
    QFETCH(QString, size);
    TKestrel api;
    QCOMPARE(api.OpenDocumentFile(file_.toStdU16String(), u""), 1);
    const TKestrelCropArea upright{1, 10, 20, 50, 30, 0};
    const TKestrelCropArea area = api.TurnCropArea(upright, CropGeometry::ViewRotationOf(turns));
    QCOMPARE(QRectF(area.Left, area.Top, area.Width, area.Height), points);
    QCOMPARE(area.ViewRotation, rotation);
    // And back.
    const TKestrelCropArea back = api.TurnCropArea(area, 0);
    QCOMPARE(QRectF(back.Left, back.Top, back.Width, back.Height), QRectF(10, 20, 50, 30));
    if (!havePoppler_) return;
    const QString pdf = dir_.filePath(QStringLiteral("turned.pdf"));
    QVERIFY(VectorCropExporter(api, 144).WriteCropArea(pdf, kFormatIndexPDF, area));
    QCOMPARE(PdfPageSize(pdf), size);
  }

  // A page of 3 points a unit is shown at its printed size, 600 x 300
  // points: the viewer's area of its left half, in points of the page as
  // shown, is cut from it at that size with the words it holds.
  void userUnitPagesCropWhatTheyShow() {
    if (!havePoppler_) QSKIP("poppler's tools are not installed");
    const QString file = dir_.filePath(QStringLiteral("unit.pdf"));
    QVERIFY(TestPdf::Write(
        file, QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /UserUnit 3 "
                         "/Resources << /Font << /F 5 0 R >> >> /Contents 4 0 R >> endobj\n"
                         "4 0 obj << /Length 39 >> stream\nBT /F 12 Tf 10 40 Td (UNIT PAGE) Tj ET\n"
                         "endstream endobj\n5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
                         "trailer << /Root 1 0 R >>\n%%EOF\n")));
    TKestrel api;
    QCOMPARE(api.OpenDocumentFile(file.toStdU16String(), u""), 1);
    double width = 0, height = 0;
    QCOMPARE(api.GetDrawnPageSize(1, 0, width, height), 1);
    QCOMPARE(QSizeF(width, height), QSizeF(600, 300));
    QCOMPARE(api.GetDrawnPageSize(1, 90, width, height), 1);
    QCOMPARE(QSizeF(width, height), QSizeF(300, 600));
    QCOMPARE(api.GetDrawnPageSize(2, 0, width, height), 0);
    // The left half of the page.
    const TKestrelCropArea area{1, 0, 0, 300, 300, 0};
    const QString pdf = dir_.filePath(QStringLiteral("unit-area.pdf"));
    QVERIFY(VectorCropExporter(api, 144).WriteCropArea(pdf, kFormatIndexPDF, area));
    QCOMPARE(PdfPageSize(pdf), QStringLiteral("300 x 300"));
    QVERIFY(PdfText(pdf).contains(QStringLiteral("UNIT PAGE")));
  }

  // Copy as image: the picture and both vector forms in one payload, as the
  // clipboard hands it to other programs.
  void clipboardCarriesThreeTypes() {
    TKestrel api;
    QCOMPARE(api.OpenDocumentFile(file_.toStdU16String(), u""), 1);
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setMimeData(MakeCropMimeData(api, {1, 0, 0, 150, 100, 0}, picture, 144));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    for (const char* type : {kMimePng, kMimeSvg, kMimePdf}) QVERIFY2(data->hasFormat(type), type);
    QVERIFY(data->data(kMimePdf).startsWith("%PDF-"));
    QVERIFY(data->data(kMimeSvg).startsWith("<?xml"));
    QImage back;
    QVERIFY(back.loadFromData(data->data(kMimePng), "PNG"));
    QCOMPARE(back.size(), QSize(100, 50));
    // A crop that cannot be made as vectors still gives the picture.
    std::unique_ptr<QMimeData> only(MakeCropMimeData(picture, {}, {}));
    QVERIFY(only->hasFormat(kMimePng));
    QVERIFY(!only->hasFormat(kMimeSvg) && !only->hasFormat(kMimePdf));
  }

  // The job: the area's own text without recognition, an empty page said so,
  // an encrypted document through its password, and a cancelled job.
  void recognitionJobReadsOffTheWindowThread() {
    struct TCase {
      QString File, Password;
      TKestrelCropArea Area;
      QString Text, Message;
    };
    QString locked = dir_.filePath(QStringLiteral("locked.pdf"));
    const bool haveQpdf = QProcess::execute(QStringLiteral("qpdf"), {"--encrypt", "user", "owner", "256", "--",
                                                                     file_, locked}) == 0;
    QList<TCase> cases = {
        {file_, {}, {2, 0, 0, 0, 0, 0}, QStringLiteral("Page 2"), {}},
        {blank_, {}, {1, 0, 0, 200, 100, 0}, {}, QString::fromLatin1(kNoTextFoundText)},
    };
    if (haveQpdf) cases.append({locked, QStringLiteral("user"), {1, 0, 0, 0, 0, 0}, QStringLiteral("Page 1"), {}});
    for (const TCase& c : cases) {
      TextRecognitionJob job;
      QSignalSpy finished(&job, &TextRecognitionJob::Finished);
      QSignalSpy progress(&job, &TextRecognitionJob::Progress);
      QVERIFY(job.Start({c.File, c.Password, c.Area, {}}));
      QVERIFY(!job.Start({c.File, c.Password, c.Area, {}}));  // one at a time
      QVERIFY(finished.wait(120000));
      QCOMPARE(finished[0][0].toString().contains(c.Text), true);
      if (c.Text.isEmpty()) QVERIFY(finished[0][0].toString().isEmpty());
      QCOMPARE(finished[0][1].toBool(), false);
      QCOMPARE(finished[0][2].toString(), c.Message);
      QVERIFY(!progress.isEmpty());
      QCOMPARE(progress[0][1].toString(), QStringLiteral("Reading text from the picture ... 0%"));
    }
    // Refused without the password.
    if (haveQpdf) {
      TextRecognitionJob job;
      QSignalSpy failed(&job, &TextRecognitionJob::Failed);
      QVERIFY(job.Start({locked, {}, {1, 0, 0, 0, 0, 0}, {}}));
      QVERIFY(failed.wait(60000));
      QVERIFY(failed[0][0].toString().contains(QStringLiteral("404")));
    }
    // Cancelled: the blank page has no text, so the job would recognise.
    TextRecognitionJob job;
    QSignalSpy cancelled(&job, &TextRecognitionJob::Cancelled);
    QSignalSpy finished(&job, &TextRecognitionJob::Finished);
    QVERIFY(job.Start({blank_, {}, {1, 0, 0, 200, 100, 0}, {}}));
    job.Cancel();
    QVERIFY(cancelled.wait(60000) || !cancelled.isEmpty());
    QCOMPARE(cancelled[0][0].toString(), QStringLiteral("Cancelled by user."));
    QVERIFY(finished.isEmpty());
  }

  // Recognition in a process like the viewer's, whose toolkit brings in the
  // thread runtime (and so has it read its environment) before any text is
  // read: the words are read on the thread that asks alone, the progress
  // moves while the library reads, and neither the library nor the image
  // library under it writes on standard error, also where the image library
  // meets a box outside its picture.
  void recognitionReadsOnItsOwnThreadQuietly() {
    if (!::dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD)) ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_GLOBAL);
    qunsetenv("OMP_THREAD_LIMIT");
    const QString scan = dir_.filePath(QStringLiteral("letter-scan.pdf"));
    QVERIFY(TestPdf::Write(scan, TestPdf::ScannedLetter({QStringLiteral("Quarterly results of the northern region"),
                                                         QStringLiteral("Sales rose by twelve per cent this year"),
                                                         QStringLiteral("while costs fell in every month but May")},
                                                        60, 200, 100)));
    const QString said = dir_.filePath(QStringLiteral("stderr.txt"));
    std::u16string text;
    std::vector<int32_t> percents;
    int mostThreads = 0;
    int32_t code = -1;
    {
      const StandardErrorCapture capture(said);
      std::thread reader([&] {
        pthread_setname_np(pthread_self(), "vlm-reader");
        TOrvantaPDFLibrary1111 api;
        if (api.OpenDocumentFile(scan.toStdU16String(), u"") != 1) return;
        text = api.RecognisePageAreaText(1, 0, 0, 612, 400, 0, nullptr, [&](int32_t percent) {
          percents.push_back(percent);
          mostThreads = std::max(mostThreads, ThreadsNamed("vlm-reader"));
        });
        code = api.TakeErrorCode();
      });
      reader.join();
      if (void* images = ::dlopen("liblept.so.5", RTLD_NOW | RTLD_NOLOAD)) {
        const auto create = reinterpret_cast<void* (*)(int, int, int, int)>(::dlsym(images, "boxCreate"));
        const auto clip = reinterpret_cast<void* (*)(void*, int, int)>(::dlsym(images, "boxClipToRectangle"));
        const auto destroy = reinterpret_cast<void (*)(void**)>(::dlsym(images, "boxDestroy"));
        if (create && clip && destroy) {
          void* box = create(500, 500, 10, 10);
          QVERIFY(!clip(box, 100, 100));
          destroy(&box);
        }
        ::dlclose(images);
      }
    }
    if (code == 501) QSKIP("text recognition is not installed");
    QCOMPARE(code, 0);
    QVERIFY2(QString::fromStdU16String(text).contains(QStringLiteral("twelve per cent")),
             qPrintable(QString::fromStdU16String(text)));
    QCOMPARE(mostThreads, 1);
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QVERIFY(std::adjacent_find(percents.begin(), percents.end()) == percents.end());
    QCOMPARE(percents.front(), 5);
    QCOMPARE(percents.back(), 100);
    // Per cents from within the first reading, as the library moves on.
    QVERIFY(std::count_if(percents.begin(), percents.end(), [](int32_t p) { return p > 5 && p < 52; }) >= 2);
    QFile errors(said);
    QVERIFY(errors.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(errors.readAll()), QString());
  }

 private:
  QTemporaryDir dir_;
  QString file_, blank_;
  bool havePoppler_ = false;
};

QTEST_MAIN(VectorCropsTest)
#include "test_app_vector_crops.moc"
