// SPDX-License-Identifier: Apache-2.0
// Reloading a document whose file changes on disk: the watcher's reports
// (a rewrite in place, a rename over the file, a file deleted and made
// again, a burst of writes, a change beside the file), and in the window the
// page, zoom and place kept, a half-written file, F5 and an encrypted file.
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>

#include "app/DocumentFileWatcher.h"
#include "app/MainWindow.h"
#include "platform/Bitmap.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// A document of pageCount pages whose page `edited` says "Edit n" in place
// of "Page n" (the same length: the file's offsets stay right).
QByteArray Edited(int pageCount, int edited) {
  QByteArray bytes = TestPdf::Make(pageCount);
  const QByteArray from = "(Page " + QByteArray::number(edited) + ")";
  bytes.replace(from, "(Edit " + QByteArray::number(edited) + ")");
  return bytes;
}

// Writes bytes to a new file beside path and renames it over path, as
// editors and TeX do.
bool RenameOver(const QString& path, const QByteArray& bytes) {
  const QString fresh = path + QStringLiteral(".new");
  return TestPdf::Write(fresh, bytes) && ::rename(QFile::encodeName(fresh), QFile::encodeName(path)) == 0;
}

bool Encrypt(const QString& from, const QString& to, const QString& password) {
  return QProcess::execute(QStringLiteral("qpdf"), {"--encrypt", password, "owner", "256", "--", from, to}) == 0;
}

}  // namespace

class ReloadTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void watcherReportsEachNewVersion_data();
  void watcherReportsEachNewVersion();
  void watcherWaitsForABurstToEnd();
  void reloadKeepsPageZoomAndPlace_data();
  void reloadKeepsPageZoomAndPlace();
  void halfWrittenFileKeepsTheLastGoodPage();
  void f5ReloadsByHand();
  void encryptedFileAsksOnlyWhenThePasswordFails();

 private:
  // The window opened on pdf, the password prompts answered from passwords.
  std::unique_ptr<TMainWindow> OpenWindow(const QString& pdf, std::deque<QString> passwords = {});
  std::unique_ptr<QTemporaryDir> dir_;
};

void ReloadTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

std::unique_ptr<TMainWindow> ReloadTest::OpenWindow(const QString& pdf, std::deque<QString> passwords) {
  for (const QString& password : passwords) NextDialogs().answers.push_back(password);
  return MakeWindow(pdf);
}

// ---- The watcher ----

void ReloadTest::watcherReportsEachNewVersion_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("rewritten in place") << "write";
  QTest::newRow("renamed over") << "rename";
  QTest::newRow("deleted and made again") << "delete";
  // The new file behind the name is watched in its turn.
  QTest::newRow("renamed over, then rewritten") << "rename write";
}

void ReloadTest::watcherReportsEachNewVersion() {
  QFETCH(QString, how);
  const QString path = dir_->filePath("doc.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(1)));
  TDocumentFileWatcher watcher(nullptr, 100);
  watcher.Watch(path);
  QSignalSpy settled(&watcher, &TDocumentFileWatcher::Settled);
  // Twice: the second change shows that the file is still watched after the
  // first one replaced it.
  for (int version = 2; version <= 3; ++version) {
    const QByteArray bytes = TestPdf::Make(version);
    const QString step = how.section(u' ', version == 2 ? 0 : -1, version == 2 ? 0 : -1);
    if (step == "write") QVERIFY(TestPdf::Write(path, bytes));
    if (step == "rename") QVERIFY(RenameOver(path, bytes));
    if (step == "delete") {
      QVERIFY(QFile::remove(path));
      QTest::qWait(50);
      QVERIFY(TestPdf::Write(path, bytes));
    }
    QTRY_COMPARE_WITH_TIMEOUT(settled.count(), version - 1, 10000);
  }
  // A file written beside it is not a new version of it.
  QVERIFY(TestPdf::Write(dir_->filePath("doc.log"), "log"));
  QTest::qWait(400);
  QCOMPARE(settled.count(), 2);
}

void ReloadTest::watcherWaitsForABurstToEnd() {
  const QString path = dir_->filePath("doc.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(1)));
  // A settle time far above the time the writes below take, whatever the load.
  TDocumentFileWatcher watcher(nullptr, 1500);
  watcher.Watch(path);
  QSignalSpy settled(&watcher, &TDocumentFileWatcher::Settled);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  const QByteArray bytes = TestPdf::Make(4);
  for (qsizetype at = 0; at < bytes.size(); at += 200) {
    file.write(bytes.mid(at, 200));
    file.flush();
    QCoreApplication::processEvents();
  }
  file.close();
  QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 10000);
  QTest::qWait(2000);
  QCOMPARE(settled.count(), 1);
  // Nothing new: nothing said; a stop is a stop.
  watcher.Stop();
  QVERIFY(TestPdf::Write(path, TestPdf::Make(2)));
  QTest::qWait(2000);
  QCOMPARE(settled.count(), 1);
}

// ---- In the window ----

void ReloadTest::reloadKeepsPageZoomAndPlace_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("newPages");
  QTest::addColumn<int>("page");
  QTest::newRow("rewritten in place") << "write" << 3 << 2;
  QTest::newRow("renamed over") << "rename" << 3 << 2;
  // The page is gone: the last page, without the crop area.
  QTest::newRow("the page is gone") << "write" << 1 << 1;
}

void ReloadTest::reloadKeepsPageZoomAndPlace() {
  QFETCH(QString, how);
  QFETCH(int, newPages);
  QFETCH(int, page);
  const QString path = dir_->filePath("doc.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(3)));
  auto w = OpenWindow(path);
  w->NextPage();
  w->ZoomAndLayout().ZoomIn();
  w->ZoomAndLayout().ZoomIn();
  w->ScrollOrTurn(Qt::Vertical, -60);
  w->Widgets().CropButton->trigger();
  w->Crop().SetSelection(QPoint(10, 20), QPoint(110, 90));
  const QImage before = w->DisplayedPicture();
  const int dpi = w->DisplayResolution();
  const QPoint place = w->ZoomAndLayout().ShownPageRect().topLeft();
  QVERIFY(place.y() < 0);
  // No paint of the page view without a page in it.
  int blankPaints = 0;
  struct TBlankPaints : QObject {
    int* count;
    TBlankPaints(int* c) : count(c) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && static_cast<QLabel*>(watched)->pixmap().isNull()) ++*count;
      return false;
    }
  } blankPaintCounter(&blankPaints);
  w->PageViewWidget()->installEventFilter(&blankPaintCounter);

  const QByteArray bytes = Edited(newPages, page);
  QElapsedTimer clock;
  clock.start();
  QVERIFY(how == "write" ? TestPdf::Write(path, bytes) : RenameOver(path, bytes));
  QTRY_VERIFY_WITH_TIMEOUT(w->Document().PageCount() == newPages && w->DisplayedPicture() != before, 10000);
  qInfo("the new version was shown %lld ms after it was written", static_cast<long long>(clock.elapsed()));
  QCOMPARE(w->Document().CurrentPage(), page);
  QCOMPARE(w->DisplayResolution(), dpi);
  QCOMPARE(w->CurrentZoomState(), TZoomState::Zoomed);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), TMainWindow::kReady);
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page %1 of %2").arg(page).arg(newPages));
  QCOMPARE(w->Widgets().PageNumberBox->text(), QString::number(page));
  if (page == 2) {
    QCOMPARE(w->ZoomAndLayout().ShownPageRect().topLeft(), place);
    QCOMPARE(QRect(QPoint(w->Crop().Anchor().x(), w->Crop().Anchor().y()), QPoint(w->Crop().Corner().x(), w->Crop().Corner().y())), QRect(QPoint(10, 20), QPoint(110, 90)));
  } else {
    QCOMPARE(w->Crop().Rect().width() * w->Crop().Rect().height(), 0);
  }
  // What is shown is the new version's page.
  TOrvantaPDFLibrary1111 fresh;
  QCOMPARE(fresh.OpenDocumentFile(path.toStdU16String(), u""), 1);
  std::unique_ptr<TBitmap> bitmap;
  QCOMPARE(fresh.RenderPageToBitmap(page, dpi, bitmap), 1);
  QCOMPARE(w->DisplayedPicture().size(), QSize(bitmap->Width(), bitmap->Height()));
  QCOMPARE(blankPaints, 0);
  w->PageViewWidget()->removeEventFilter(&blankPaintCounter);
}

void ReloadTest::halfWrittenFileKeepsTheLastGoodPage() {
  const QString path = dir_->filePath("doc.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(3)));
  auto w = OpenWindow(path);
  w->NextPage();
  const QImage before = w->DisplayedPicture();
  // The writer stops half way for a while.
  const QByteArray bytes = Edited(3, 2);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes.left(bytes.size() / 2));
  file.flush();
  QTRY_VERIFY_WITH_TIMEOUT(w->Widgets().StatusPanel[0]->text().contains(QStringLiteral("incomplete or damaged")), 10000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(),
           QStringLiteral("\"doc.pdf\" changed on disk and is incomplete or damaged: the last good pages stay shown."));
  QCOMPARE(w->DisplayedPicture(), before);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QCOMPARE(w->Document().PageCount(), 3);
  // The writer is done: the new version is shown.
  file.write(bytes.mid(bytes.size() / 2));
  file.close();
  QTRY_VERIFY_WITH_TIMEOUT(w->DisplayedPicture() != before, 10000);
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), TMainWindow::kReady);
  QCOMPARE(w->Document().CurrentPage(), 2);
  // A file that is no PDF at all: the same.
  const QImage good = w->DisplayedPicture();
  QVERIFY(TestPdf::Write(path, "not a PDF"));
  QTRY_VERIFY_WITH_TIMEOUT(w->Widgets().StatusPanel[0]->text().contains(QStringLiteral("could not be read")), 10000);
  QCOMPARE(w->DisplayedPicture(), good);
  QVERIFY(dialogs_->messages.isEmpty());
}

void ReloadTest::f5ReloadsByHand() {
  const QString path = dir_->filePath("doc.pdf");
  QVERIFY(TestPdf::Write(path, TestPdf::Make(3)));
  auto w = OpenWindow(path);
  w->LastPage();
  const QImage before = w->DisplayedPicture();
  QVERIFY(TestPdf::Write(path, Edited(3, 3)));
  // At once, before the change on disk could have been seen.
  QTest::keyClick(w.get(), Qt::Key_F5);
  QVERIFY(w->DisplayedPicture() != before);
  QCOMPARE(w->Document().CurrentPage(), 3);
  QCOMPARE(w->Widgets().ReloadItem->shortcut(), QKeySequence(Qt::Key_F5));
  // Without a document it does nothing.
  w->CloseDocument();
  w->Widgets().ReloadItem->trigger();
  QCOMPARE(w->Document().PageCount(), 0);
  QVERIFY(dialogs_->messages.isEmpty());
}

void ReloadTest::encryptedFileAsksOnlyWhenThePasswordFails() {
  const QString plain = dir_->filePath("plain.pdf"), edited = dir_->filePath("edited.pdf");
  const QString path = dir_->filePath("locked.pdf"), fresh = dir_->filePath("fresh.pdf");
  QVERIFY(TestPdf::Write(plain, TestPdf::Make(3)));
  QVERIFY(TestPdf::Write(edited, Edited(3, 2)));
  if (!Encrypt(plain, path, QStringLiteral("user"))) QSKIP("qpdf is not installed");
  auto w = OpenWindow(path, {QStringLiteral("user")});
  TScriptedDialogs* asked = dialogs_;
  QCOMPARE(w->Document().PageCount(), 3);
  QCOMPARE(asked->prompts.size(), size_t(1));
  w->NextPage();
  QImage before = w->DisplayedPicture();
  // The same password: no question.
  QVERIFY(Encrypt(edited, fresh, QStringLiteral("user")));
  QVERIFY(RenameOver(path, [&] { QFile f(fresh); f.open(QIODevice::ReadOnly); return f.readAll(); }()));
  QTRY_VERIFY_WITH_TIMEOUT(w->DisplayedPicture() != before, 10000);
  QCOMPARE(asked->prompts.size(), size_t(1));
  QCOMPARE(w->Document().CurrentPage(), 2);
  // A new password: asked for once.
  before = w->DisplayedPicture();
  asked->answers = {QStringLiteral("other")};
  QVERIFY(Encrypt(plain, fresh, QStringLiteral("other")));
  QVERIFY(RenameOver(path, [&] { QFile f(fresh); f.open(QIODevice::ReadOnly); return f.readAll(); }()));
  QTRY_VERIFY_WITH_TIMEOUT(w->DisplayedPicture() != before, 10000);
  QCOMPARE(asked->prompts.size(), size_t(2));
  QCOMPARE(w->Document().Password(), QStringLiteral("other"));
  // A password that is not given: the pages stay, and it is said.
  before = w->DisplayedPicture();
  QVERIFY(Encrypt(edited, fresh, QStringLiteral("third")));
  QVERIFY(RenameOver(path, [&] { QFile f(fresh); f.open(QIODevice::ReadOnly); return f.readAll(); }()));
  QTRY_VERIFY_WITH_TIMEOUT(w->Widgets().StatusPanel[0]->text().contains(QStringLiteral("password")), 10000);
  QCOMPARE(w->DisplayedPicture(), before);
  QCOMPARE(asked->prompts.size(), size_t(5));
  QVERIFY(asked->messages.isEmpty());
}

QTEST_MAIN(ReloadTest)
#include "test_app_reload.moc"
