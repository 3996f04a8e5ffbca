// SPDX-License-Identifier: Apache-2.0
// The main window on the offscreen platform: start-up state, opening (with
// passwords and failures), the status panels, paging, zoom and rotation.
#include <QAction>
#include <QMenuBar>
#include <QWidgetAction>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>
#include <cstring>
#include <deque>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/ElidedStatusLabel.h"
#include "app/LazyIconStyle.h"
#include "app/PageLayoutView.h"
#include "app/SessionBus.h"
#include "app/StartupWork.h"
#include "app/ToolbarImages.h"
#include "app/MainWindow.h"
#include "app/SendTo.h"
#include "app/ViewGeometry.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

class WindowTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void startsWithDefaults();
  void opensFromTheCommandLine();
  void startupWorkOpensAsTheWindowWould_data();
  void startupWorkOpensAsTheWindowWould();
  void startupWorkTakesARegularFileByPath();
  void sessionBusUnreachable();
  void toolbarPicturesDrawnAheadMatch();
  void lazyStandardIconsAreTheStyles();
  void pagesWithKeysMenuAndScrollBar();
  void goToPageAcceptsOnlyPagesOfTheDocument();
  void onePageDocumentHasNoPageBar();
  void failedOpenKeepsThePreviousDocument();
  void passwordPrompts_data();
  void passwordPrompts();
  void germanMenusKeepTheirLettersApart();
  void zoomCommandsAndBounds();
  void zoomInPansTowardsTheCropArea_data();
  void zoomInPansTowardsTheCropArea();
  void zoomStaysWithinBitmapLimits();
  void fitsThePageAreaAndKeepsPanelWidths();
  void statusTextLongerThanItsPanel_data();
  void statusTextLongerThanItsPanel();
  void onePageScrollsWithTheBoxBar();
  void rotationAndFit();
  void wheelPagesInFitWidth();
  void closeReturnsToStartAndSavesSettings();
  void windowPlaceIsKeptAcrossRuns_data();
  void windowPlaceIsKeptAcrossRuns();
  void recentFiles();
  void failedRenderIsSaid();
  void fixtureFailsWhenTheWindowIsNotShown();

 private:
  QTemporaryDir dir_;
  QString three_, one_;
};

void WindowTest::init() {
  QVERIFY(dir_.isValid());
  three_ = dir_.filePath("three-pages.pdf");
  one_ = dir_.filePath("Annual.PDF.pdf");
  QVERIFY(TestPdf::Write(three_, TestPdf::Make(3)));
  QVERIFY(TestPdf::Write(one_, TestPdf::Make(1, 400, 300)));
  QFile::remove(SettingsFile());
}

void WindowTest::startsWithDefaults() {
  auto w = MakeWindow();
  QCOMPARE(w->windowTitle(), QStringLiteral("Velomira"));
  QCOMPARE(w->CurrentFitMode(), TFitMode::FitPage);
  QCOMPARE(w->DisplayResolution(), 96);
  QCOMPARE(w->Document().PageCount(), 0);
  QVERIFY(w->Document().FolderAndName().isEmpty());
  QVERIFY(!w->PageAreaWidget()->isVisible());
  QVERIFY(w->MainToolBarWidget()->isVisible());
  QVERIFY(w->statusBar()->isVisible());
  QVERIFY(!w->isMaximized());
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
  QCOMPARE(w->Widgets().StatusPanel[1]->text(), QStringLiteral("File: N/A"));
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QString());
  // Every toolbar button shows a picture of its own, whatever the desktop's icon theme.
  for (QAction* button : w->MainToolBarWidget()->actions()) {
    if (!button->isSeparator() && !qobject_cast<QWidgetAction*>(button))
      QVERIFY2(!button->icon().isNull(), qPrintable(button->toolTip()));
  }
  QCOMPARE(w->Widgets().NextPageItem->shortcut(), QKeySequence(Qt::Key_Space));
  QCOMPARE(w->Widgets().PreviousPageItem->shortcut(), QKeySequence(Qt::Key_Backspace));
  // Paging without a document does nothing.
  w->NextPage();
  w->GoToPage();
  QCOMPARE(w->Document().CurrentPage(), 0);
  QVERIFY(dialogs_->prompts.empty());
}

void WindowTest::opensFromTheCommandLine() {
  auto w = MakeWindow({three_, QStringLiteral("ignored-second.pdf")});
  QCOMPARE(w->windowTitle(), QStringLiteral("Velomira - [three-pages.pdf]"));
  QCOMPARE(w->Widgets().StatusPanel[1]->text(), QStringLiteral("File: three-pages.pdf"));
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 1 of 3"));
  QCOMPARE(w->Document().PageCount(), 3);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(w->CurrentFitMode(), TFitMode::FitWidth);  // opening ends in fit width
  QCOMPARE(w->CurrentZoomPercent(), 100);
  QCOMPARE(w->Document().File(), three_);
  QVERIFY(w->Document().FolderAndName().endsWith(QStringLiteral("/three-pages")));
  QVERIFY(w->PageAreaWidget()->isVisible());
  // Fit width: the page's 8.5 inches fill the image control.
  QCOMPARE(w->DisplayResolution(), ViewGeometry::FitDpi(w->PageViewWidget()->width(), 8.5, 8.5, 11.0));
  // The first picture is drawn at the window's real size, so fit width keeps
  // the page's own aspect (an A4 page here).
  const QString a4 = dir_.filePath("a4.pdf");
  QVERIFY(TestPdf::Write(a4, TestPdf::Make(1, 595, 842)));
  auto tall = MakeWindow({a4});
  QVERIFY(tall->Document().OpenPictureSize().width() > 100);
  QVERIFY(qAbs(tall->PageViewWidget()->height() - tall->PageViewWidget()->width() * 842.0 / 595) <= 2);
  // A bare name is looked up in the program's own folder.
  auto bare = MakeWindow({QStringLiteral("three-pages.pdf")});
  QCOMPARE(bare->Document().PageCount(), 0);
  QCOMPARE(dialogs_->messages.size(), 1);
  // Typed in a terminal, a bare name of a file in the current folder is
  // handed to the window as that file's whole path.
  const QString before = QDir::currentPath();
  QVERIFY(QDir::setCurrent(dir_.path()));
  QVERIFY(QDir().mkpath(QStringLiteral("folder.pdf")));
  const auto local = [](const char* argument) {
    const std::string path = CommandLine::PathInCurrentFolder(argument);
    return path.empty() ? QString() : QFileInfo(QFile::decodeName(path.c_str())).canonicalFilePath();
  };
  QCOMPARE(local("three-pages.pdf"), QFileInfo(three_).canonicalFilePath());
  for (const char* other : {"missing.pdf", "folder.pdf", "./three-pages.pdf", "-style", ""}) {
    QVERIFY2(local(other).isEmpty(), other);
  }
  auto here = MakeWindow({QFile::decodeName(CommandLine::PathInCurrentFolder("three-pages.pdf").c_str())});
  QVERIFY(QDir::setCurrent(before));
  QCOMPARE(here->Document().PageCount(), 3);
}

void WindowTest::startupWorkOpensAsTheWindowWould_data() {
  QTest::addColumn<QString>("opened");    // what the start-up work opens ("" for nothing)
  QTest::addColumn<QString>("argument");  // the window's command-line argument
  QTest::addColumn<bool>("drawnAhead");   // the start-up work's page is the one shown
  QTest::newRow("three pages") << "three-pages.pdf" << "three-pages.pdf" << true;
  QTest::newRow("landscape page") << "Annual.PDF.pdf" << "Annual.PDF.pdf" << true;
  QTest::newRow("password") << "locked.pdf" << "locked.pdf" << false;
  QTest::newRow("not a PDF") << "notes.pdf" << "notes.pdf" << false;
  QTest::newRow("another file") << "Annual.PDF.pdf" << "three-pages.pdf" << false;
  QTest::newRow("fonts only") << "" << "three-pages.pdf" << false;
}

void WindowTest::startupWorkOpensAsTheWindowWould() {
  // The window given the start-up work of main() shows, asks and says exactly
  // what it does when it opens the file itself.
  QFETCH(QString, opened);
  QFETCH(QString, argument);
  QFETCH(bool, drawnAhead);
  const QString locked = dir_.filePath("locked.pdf");
  if (QProcess::execute(QStringLiteral("qpdf"), {"--encrypt", "user", "owner", "256", "--", three_, locked}) != 0)
    QSKIP("qpdf is not installed");
  QFile notes(dir_.filePath("notes.pdf"));
  QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("plain text\n") > 0);
  notes.close();
  const QStringList args{dir_.filePath(argument)};
  // The password prompt comes from the constructor: the answer is given first.
  auto make = [&](std::unique_ptr<TStartupWork> startup, TScriptedDialogs*& asked) {
    QFile::remove(SettingsFile());
    NextDialogs().answers = {QStringLiteral("user")};
    auto window = MakeWindow(args, std::move(startup));
    asked = dialogs_;
    return window;
  };
  TScriptedDialogs *referenceDialogs = nullptr, *asked = nullptr;
  auto reference = make(nullptr, referenceDialogs);
  auto w = make(std::make_unique<TStartupWork>(
                    opened.isEmpty() ? std::u16string() : dir_.filePath(opened).toStdU16String(),
                    TMainWindow::StartPageWidth()),
                asked);
  QVERIFY(!w->DisplayedPicture().isNull() || argument == "notes.pdf");
  QCOMPARE(w->Document().PageCount(), reference->Document().PageCount());
  QCOMPARE(w->Document().File(), reference->Document().File());
  QCOMPARE(w->windowTitle(), reference->windowTitle());
  for (int i = 0; i < 3; ++i) QCOMPARE(w->Widgets().StatusPanel[i]->text(), reference->Widgets().StatusPanel[i]->text());
  QCOMPARE(asked->messages, referenceDialogs->messages);
  QCOMPARE(asked->prompts.size(), referenceDialogs->prompts.size());
  QCOMPARE(w->DisplayResolution(), reference->DisplayResolution());
  QCOMPARE(w->PageViewWidget()->size(), reference->PageViewWidget()->size());
  QCOMPARE(w->DisplayedPicture().isNull(), reference->DisplayedPicture().isNull());
  QVERIFY(w->DisplayedPicture() == reference->DisplayedPicture());
  if (drawnAhead) {
    // The page area has the width the start-up work fitted the page to.
    QCOMPARE(w->DisplayResolution(), ViewGeometry::FitDpi(TMainWindow::StartPageWidth(), w->Engine().GetActivePageWidth(ViewGeometry::kPageUnits),
                                                  w->Engine().GetActivePageWidth(ViewGeometry::kPageUnits),
                                                  w->Engine().GetActivePageHeight(ViewGeometry::kPageUnits)));
  }
}

void WindowTest::startupWorkTakesARegularFileByPath() {
  const QString fifo = dir_.filePath("pipe.pdf");
  QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
  const QByteArray three = QFile::encodeName(three_);
  const struct {
    std::vector<QByteArray> argv;
    bool taken;
  } cases[] = {
      {{"velomira", three}, true},
      {{"velomira"}, false},
      {{"velomira", three, "second.pdf"}, false},
      {{"velomira", "three-pages.pdf"}, false},  // a bare name is the window's to look up
      {{"velomira", "-style"}, false},
      {{"velomira", QFile::encodeName(dir_.path())}, false},
      {{"velomira", QFile::encodeName(fifo)}, false},  // never read twice, never waited on
      {{"velomira", QFile::encodeName(dir_.filePath("missing.pdf"))}, false},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const QByteArray& a : c.argv) argv.push_back(const_cast<char*>(a.constData()));
    auto work = TStartupWork::ForCommandLine(static_cast<int>(argv.size()), argv.data(), TMainWindow::StartPageWidth());
    QVERIFY(work);
    work->WaitForFonts();
    const bool taken = work->TakeEngine() != nullptr;
    QCOMPARE(taken, c.taken);
    if (taken) QVERIFY(work->Opened(three_.toStdU16String()));
  }
}

void WindowTest::lazyStandardIconsAreTheStyles() {
  // Read when first used, a standard icon is still the style's own: the same
  // pixels at every size and density, for the option it was asked with (a
  // right-to-left one turns the overflow arrows round), also once copied and
  // changed.
  TLazyIconStyle style;
  const QStyle* base = style.baseStyle();
  QStyleOption rightToLeft;
  rightToLeft.direction = Qt::RightToLeft;
  QStyleOptionButton button;  // a derived kind: asked for at once
  button.direction = Qt::RightToLeft;
  const struct {
    QStyle::StandardPixmap which;
    const QStyleOption* option;
  } cases[] = {
      {QStyle::SP_ToolBarHorizontalExtensionButton, nullptr}, {QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft},
      {QStyle::SP_ToolBarVerticalExtensionButton, nullptr},   {QStyle::SP_MessageBoxWarning, nullptr},
      {QStyle::SP_ArrowBack, &rightToLeft},                   {QStyle::SP_ArrowBack, &button},
      {QStyle::SP_DialogOkButton, nullptr},                   {QStyle::SP_CustomBase, nullptr},
  };
  for (const auto& c : cases) {
    const QIcon real = base->standardIcon(c.which, c.option);
    QIcon lazy = style.standardIcon(c.which, c.option);
    QCOMPARE(lazy.isNull(), real.isNull());
    QCOMPARE(lazy.availableSizes(), real.availableSizes());
    for (const QSize size : {QSize(8, 8), QSize(16, 16), QSize(24, 24), QSize(32, 32)}) {
      QCOMPARE(lazy.actualSize(size), real.actualSize(size));
      for (const qreal ratio : {1.0, 2.0}) {
        QCOMPARE(lazy.pixmap(size, ratio).toImage(), real.pixmap(size, ratio).toImage());
        QCOMPARE(lazy.pixmap(size, ratio, QIcon::Disabled).toImage(), real.pixmap(size, ratio, QIcon::Disabled).toImage());
      }
    }
    if (real.isNull()) continue;
    QImage painted(40, 40, QImage::Format_ARGB32_Premultiplied), expected = painted;
    painted.fill(Qt::transparent);
    expected.fill(Qt::transparent);
    {
      QPainter p(&painted);
      lazy.paint(&p, QRect(4, 4, 32, 32));
      QPainter q(&expected);
      real.paint(&q, QRect(4, 4, 32, 32));
    }
    QCOMPARE(painted, expected);
    // A copy that gains a picture of its own keeps the style's others.
    QIcon changed = style.standardIcon(c.which, c.option), changedReal = base->standardIcon(c.which, c.option);
    QPixmap dot(5, 5);
    dot.fill(Qt::red);
    changed.addPixmap(dot);
    changedReal.addPixmap(dot);
    QCOMPARE(changed.availableSizes(), changedReal.availableSizes());
    QCOMPARE(changed.pixmap(QSize(16, 16)).toImage(), changedReal.pixmap(QSize(16, 16)).toImage());
    QCOMPARE(lazy.pixmap(QSize(16, 16)).toImage(), real.pixmap(QSize(16, 16)).toImage());
  }
}

void WindowTest::toolbarPicturesDrawnAheadMatch() {
  // The pictures drawn ahead, by the start-up work or by any other thread
  // beside the window's, are the ones the window draws itself later (the
  // Save and e-mail buttons change theirs).
  auto sameAsDrawnNow = [](TToolbarPictures& ahead) {
    int pictures = 0;
    for (int index = -1; index <= kToolbarImageCount; ++index) {
      const QIcon drawnAhead = ahead.Icon(index), drawnNow = ToolbarImage(index);
      QCOMPARE(drawnAhead.isNull(), drawnNow.isNull());
      QCOMPARE(ToolbarImageExists(index), !drawnNow.isNull());
      if (drawnNow.isNull()) continue;
      ++pictures;
      for (const QSize size : {QSize(24, 24), QSize(48, 48)}) {
        QCOMPARE(drawnAhead.pixmap(size, 2.0).toImage(), drawnNow.pixmap(size, 2.0).toImage());
      }
    }
    QCOMPARE(pictures, 33);
  };
  int waits = 0;
  {
    // The start-up work, given the pictures, goes on drawing them after the
    // window has taken its engine, and has drawn all of them once it is done:
    // the window then draws none and never waits for fonts.
    auto startup = std::make_unique<TStartupWork>(three_.toStdU16String(), TMainWindow::StartPageWidth());
    auto pictures = std::make_shared<TToolbarPictures>([&waits] { ++waits; });
    startup->HelpWith(pictures);
    QVERIFY(startup->TakeEngine());
    QVERIFY(startup->Opened(three_.toStdU16String()));
    startup.reset();
    sameAsDrawnNow(*pictures);
    QCOMPARE(waits, 0);
  }
  {
    // Both threads at once: the window waits for fonts once at the most.
    TToolbarPictures pictures([&waits] { ++waits; });
    std::thread helper([&pictures] { pictures.Help(); });
    sameAsDrawnNow(pictures);
    helper.join();
    QVERIFY(waits <= 1);
  }
  {
    // Help offered after the engine is taken is still given, and the work
    // ends with it; work never offered a job ends too.
    auto startup = std::make_unique<TStartupWork>();
    QVERIFY(!startup->TakeEngine());
    auto pictures = std::make_shared<TToolbarPictures>([&waits] { ++waits; });
    startup->HelpWith(pictures);
    startup.reset();
    waits = 0;
    sameAsDrawnNow(*pictures);
    QCOMPARE(waits, 0);
    QVERIFY(!std::make_unique<TStartupWork>()->TakeEngine());
  }
}

void WindowTest::sessionBusUnreachable() {
  // Folders with and without a dbus-launch program, a runtime folder with a
  // bus socket, and one with a plain file of that name.
  const QString withLauncher = dir_.filePath("bin"), without = dir_.filePath("empty"),
                withBus = dir_.filePath("run"), fakeBus = dir_.filePath("fake");
  for (const QString& d : {withLauncher, without, withBus, fakeBus}) QVERIFY(QDir().mkpath(d));
  QFile launcher(withLauncher + "/dbus-launch");
  QVERIFY(launcher.open(QIODevice::WriteOnly));
  launcher.close();
  QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
  QFile notProgram(without + "/dbus-launch.txt");
  QVERIFY(notProgram.open(QIODevice::WriteOnly));
  notProgram.close();
  QFile(fakeBus + "/bus").open(QIODevice::WriteOnly);
  const QByteArray socketPath = QFile::encodeName(withBus + "/bus");
  const int bus = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  QVERIFY(static_cast<size_t>(socketPath.size()) < sizeof(address.sun_path));
  std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
  QVERIFY(::bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
  const QByteArray bin = QFile::encodeName(withLauncher), empty = QFile::encodeName(without),
                   run = QFile::encodeName(withBus), fake = QFile::encodeName(fakeBus),
                   missing = QFile::encodeName(dir_.filePath("missing/dbus-launch")),
                   installed = QFile::encodeName(withLauncher + "/dbus-launch");
  const QByteArray emptyThenBin = empty + ":" + bin, binLast = empty + "::" + bin;
  const struct {
    const char* address;
    const char* runtimeDir;
    const char* path;
    const char* launcher;
    bool unreachable;
  } cases[] = {
      {nullptr, nullptr, empty.constData(), missing.constData(), true},
      {nullptr, fake.constData(), empty.constData(), missing.constData(), true},  // not a socket
      {nullptr, "", empty.constData(), missing.constData(), true},
      {"unix:path=/run/user/1000/bus", nullptr, empty.constData(), missing.constData(), false},
      {"", nullptr, empty.constData(), missing.constData(), false},  // the library's to judge
      {nullptr, run.constData(), empty.constData(), missing.constData(), false},
      {nullptr, nullptr, empty.constData(), installed.constData(), false},
      {nullptr, nullptr, emptyThenBin.constData(), missing.constData(), false},
      {nullptr, nullptr, binLast.constData(), missing.constData(), false},
      {nullptr, nullptr, bin.constData(), missing.constData(), false},
  };
  for (const auto& c : cases) {
    SessionBus::TEnvironment environment;
    environment.address = c.address;
    environment.runtimeDir = c.runtimeDir;
    environment.path = c.path;
    environment.launcher = c.launcher;
    QCOMPARE(SessionBus::Unreachable(environment), c.unreachable);
  }
  ::close(bus);
}

void WindowTest::pagesWithKeysMenuAndScrollBar() {
  auto w = MakeWindow({three_});
  QVERIFY(w->PagesScrollBar());
  QCOMPARE(w->PagesScrollBar()->minimum(), 1);
  QCOMPARE(w->PagesScrollBar()->maximum(), 3);
  QTest::keyClick(w.get(), Qt::Key_Space);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 2 of 3"));
  QCOMPARE(w->PagesScrollBar()->value(), 2);
  QTest::keyClick(w.get(), Qt::Key_Space);
  QTest::keyClick(w.get(), Qt::Key_Space);  // on the last page: nothing
  QCOMPARE(w->Document().CurrentPage(), 3);
  QTest::keyClick(w.get(), Qt::Key_Backspace);
  QCOMPARE(w->Document().CurrentPage(), 2);
  w->FirstPage();
  w->PreviousPage();  // on the first page: nothing
  QCOMPARE(w->Document().CurrentPage(), 1);
  w->LastPage();
  QCOMPARE(w->Document().CurrentPage(), 3);
  w->PagesScrollBar()->setValue(1);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 1 of 3"));
}

void WindowTest::goToPageAcceptsOnlyPagesOfTheDocument() {
  auto w = MakeWindow({three_});
  dialogs_->answers = {QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("two"),
                       QStringLiteral("2 "), std::nullopt};
  QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(w->Document().CurrentPage(), 3);
  QCOMPARE(dialogs_->prompts.back().title, QStringLiteral("Go To..."));
  QCOMPARE(dialogs_->prompts.back().prompt, QStringLiteral("Page Number (1-3):"));
  QCOMPARE(dialogs_->prompts.back().offered, QStringLiteral("1"));
  for (int i = 0; i < 5; ++i) w->GoToPage();
  QCOMPARE(w->Document().CurrentPage(), 3);
  QCOMPARE(dialogs_->prompts.back().offered, QStringLiteral("3"));
}

void WindowTest::onePageDocumentHasNoPageBar() {
  auto w = MakeWindow({three_});
  QVERIFY(w->PagesScrollBar());
  dialogs_->fileToOpen = one_;
  w->Open(true);
  QVERIFY(!w->PagesScrollBar());
  QCOMPARE(w->Document().PageCount(), 1);
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 1 of 1"));
  QVERIFY(w->Document().FolderAndName().endsWith(QStringLiteral("/Annual")));
  // A cancelled open dialog changes nothing.
  dialogs_->fileToOpen.clear();
  w->Open(true);
  QCOMPARE(w->Document().File(), one_);
}

void WindowTest::failedOpenKeepsThePreviousDocument() {
  auto w = MakeWindow({three_});
  w->NextPage();
  const QString junk = dir_.filePath("junk.pdf");
  QVERIFY(TestPdf::Write(junk, "this is no PDF"));
  for (const QString& bad : {junk, dir_.filePath("missing.pdf")}) {
    dialogs_->fileToOpen = bad;
    w->Open(true);
    QCOMPARE(w->Document().File(), three_);
    QCOMPARE(w->windowTitle(), QStringLiteral("Velomira - [three-pages.pdf]"));
    QCOMPARE(w->Widgets().StatusPanel[1]->text(), QStringLiteral("File: three-pages.pdf"));
    QCOMPARE(w->Document().CurrentPage(), 2);
    QVERIFY(w->PagesScrollBar());
  }
  QCOMPARE(dialogs_->messages.size(), 2);
  QVERIFY(dialogs_->messages.first().contains(QStringLiteral("junk.pdf")));
  // In Silent Mode the report goes to the status bar instead.
  w->Widgets().SilentModeItem->trigger();
  w->Open(true);
  QCOMPARE(dialogs_->messages.size(), 2);
  QVERIFY(w->Widgets().StatusPanel[0]->text().contains(QStringLiteral("missing.pdf")));
}

void WindowTest::germanMenusKeepTheirLettersApart() {
  QTranslator german;
  QVERIFY(german.load(QStringLiteral(":/i18n/velomira_de.qm")));
  QCoreApplication::installTranslator(&german);
  auto w = MakeWindow({three_});
  QCoreApplication::removeTranslator(&german);
  QStringList titles;
  for (QAction* menu : w->menuBar()->actions()) titles << menu->text();
  QCOMPARE(titles, (QStringList{"&Datei", "&Ansicht", "&Seite", "&Kopieren", "Se&nden", "&Optionen", "E&xtras",
                                "&Fenster", "&Hilfe"}));
  // In every menu, its submenus and the page's own, a letter leads to one item.
  for (const QMenu* menu : w->findChildren<QMenu*>()) {
    QMap<QChar, QString> taken;
    for (const QAction* item : menu->actions()) {
      const QChar letter = SendTo::ShortcutLetter(item->text());
      if (letter.isNull()) continue;
      QVERIFY2(!taken.contains(letter), qPrintable(menu->title() + ": " + taken[letter] + " / " + item->text()));
      taken[letter] = item->text();
    }
  }
}

void WindowTest::passwordPrompts_data() {
  QTest::addColumn<QStringList>("cipher");
  QTest::addColumn<QString>("password");
  QTest::newRow("RC4 40-bit") << QStringList{"40", "--"} << QStringLiteral("secret");
  QTest::newRow("RC4 128-bit") << QStringList{"128", "--use-aes=n", "--"} << QStringLiteral("p\u00e4 ss");
  QTest::newRow("AES 128-bit") << QStringList{"128", "--use-aes=y", "--"} << QStringLiteral("secret");
  QTest::newRow("AES 256-bit") << QStringList{"256", "--"} << QStringLiteral("p\u00e4 ss");
}

void WindowTest::passwordPrompts() {
  QFETCH(QStringList, cipher);
  QFETCH(QString, password);
  const QString locked = dir_.filePath("locked.pdf");
  const QStringList args = QStringList{"--allow-weak-crypto", "--encrypt", password, "owner"} + cipher +
                           QStringList{three_, locked};
  if (QProcess::execute(QStringLiteral("qpdf"), args) != 0) QSKIP("qpdf is not installed");
  auto w = MakeWindow({three_});
  auto checkQuestions = [this] {
    const QString prompt = QStringLiteral("This PDF document is encrypted. Enter the password to open the document: ");
    for (const auto& q : dialogs_->prompts) {
      QCOMPARE(q.title, QStringLiteral("PDF Password"));
      // Asked again after a wrong answer, it says so above the question.
      QCOMPARE(q.prompt, &q == &dialogs_->prompts.front()
                             ? prompt
                             : QStringLiteral("The password was wrong. Try again.\n") + prompt);
      QVERIFY(q.secret);             // typed characters are masked
      QVERIFY(q.offered.isEmpty());  // the previous answer is never shown again
    }
  };
  // Three wrong answers (one cancelled, which tries the previous answer again):
  // the view closes and the message comes.
  dialogs_->answers = {QStringLiteral("a"), std::nullopt, QStringLiteral("c"), password};
  dialogs_->fileToOpen = locked;
  w->Open(true);
  QCOMPARE(dialogs_->prompts.size(), size_t(3));
  checkQuestions();
  QCOMPARE(dialogs_->messages,
           QStringList{QStringLiteral("Invalid password. Please contact the document owner for the correct password.")});
  QVERIFY(w->Document().FolderAndName().isEmpty());
  QCOMPARE(w->windowTitle(), QStringLiteral("Velomira"));
  QCOMPARE(w->Widgets().StatusPanel[1]->text(), QStringLiteral("File: N/A"));
  QVERIFY(!w->PageAreaWidget()->isVisible());

  // Wrong, cancelled (the wrong answer again), then right on the third attempt.
  dialogs_->prompts.clear();
  dialogs_->messages.clear();
  dialogs_->answers = {QStringLiteral("wrong"), std::nullopt, password};
  w->Open(true);
  QCOMPARE(dialogs_->prompts.size(), size_t(3));
  checkQuestions();
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(w->Document().PageCount(), 3);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(w->windowTitle(), QStringLiteral("Velomira - [locked.pdf]"));
  QCOMPARE(w->Widgets().StatusPanel[2]->text(), QStringLiteral("Page 1 of 3"));
  QVERIFY(!w->DisplayedPicture().isNull());
  QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
  // Paging in the decrypted document draws its other pages.
  const QImage first = w->DisplayedPicture();
  w->NextPage();
  QCOMPARE(w->Document().CurrentPage(), 2);
  QVERIFY(w->DisplayedPicture() != first);

  // The right password at the first prompt.
  dialogs_->prompts.clear();
  dialogs_->answers = {password};
  w->Open(true);
  QCOMPARE(dialogs_->prompts.size(), size_t(1));
  QCOMPARE(w->Document().File(), locked);
  QCOMPARE(w->Document().CurrentPage(), 2);  // opened again where it was left
}

void WindowTest::zoomInPansTowardsTheCropArea_data() {
  QTest::addColumn<int>("layout");
  QTest::newRow("single page") << 0;
  QTest::newRow("continuous") << 1;
}

void WindowTest::zoomInPansTowardsTheCropArea() {
  QFETCH(int, layout);
  // The same zoom without a crop area, for where the page comes to.
  auto plain = MakeWindow({three_});
  plain->ZoomAndLayout().SetPageLayout(layout, true);
  plain->ZoomAndLayout().ZoomIn();
  auto w = MakeWindow({three_});
  w->ZoomAndLayout().SetPageLayout(layout, true);
  w->Widgets().CropButton->trigger();
  w->Crop().SetSelection(QPoint(40, 40), QPoint(80, 60));
  w->ZoomAndLayout().ZoomIn();
  QCOMPARE(w->Crop().State(), 0);
  QCOMPARE(w->PageViewWidget()->size(), plain->PageViewWidget()->size());
  // The area grew by a quarter, to (50, 50)-(100, 75); the page moves as a
  // drag from its moving corner to its anchor at the old size does.
  const QPoint step = QPoint(40, 40) - QPoint(100, 75);
  if (layout == 0) {
    QCOMPARE(w->PageViewWidget()->pos(), plain->PageViewWidget()->pos() + step);
    return;
  }
  for (auto bar : {&QAbstractScrollArea::horizontalScrollBar, &QAbstractScrollArea::verticalScrollBar}) {
    const QScrollBar* moved = (w->LayoutViewWidget()->*bar)();
    const QScrollBar* still = (plain->LayoutViewWidget()->*bar)();
    const int along = bar == &QAbstractScrollArea::horizontalScrollBar ? step.x() : step.y();
    QCOMPARE(moved->value(), std::clamp(still->value() - along, moved->minimum(), moved->maximum()));
  }
  QVERIFY(w->LayoutViewWidget()->verticalScrollBar()->value() != plain->LayoutViewWidget()->verticalScrollBar()->value());
}

void WindowTest::zoomCommandsAndBounds() {
  auto w = MakeWindow({three_});
  w->ZoomAndLayout().FitPage();
  const QSize fitted = w->PageViewWidget()->size();
  QTest::keyClick(w.get(), Qt::Key_Insert);
  QCOMPARE(w->CurrentZoomState(), TZoomState::Zoomed);
  QCOMPARE(w->CurrentZoomPercent(), 125);
  w->ZoomAndLayout().ZoomIn();
  QCOMPARE(w->PageViewWidget()->size(), ViewGeometry::ZoomedSize(ViewGeometry::ZoomedSize(fitted, 125), 125));
  QTest::keyClick(w.get(), Qt::Key_Delete);
  QCOMPARE(w->CurrentZoomState(), TZoomState::Fitted);
  QCOMPARE(w->PageViewWidget()->size(), fitted);

  // Zoom To: junk and 0 are refused with a status text and change nothing.
  for (const QString& junk : {QStringLiteral("150%"), QStringLiteral("0"), QStringLiteral(""),
                              QStringLiteral("99999999999999999999")}) {
    dialogs_->answers = {junk};
    w->ZoomAndLayout().ZoomTo();
    QCOMPARE(w->CurrentZoomPercent(), 100);
    QCOMPARE(w->CurrentZoomState(), TZoomState::Fitted);
    QVERIFY(w->Widgets().StatusPanel[0]->text().startsWith(QStringLiteral("Zoom rate must be")));
  }
  QCOMPARE(dialogs_->prompts.back().title, QStringLiteral("Zoom To..."));
  QCOMPARE(dialogs_->prompts.back().prompt, QStringLiteral("Zoom Rate (in percentage):"));
  QCOMPARE(dialogs_->prompts.back().offered, QStringLiteral("100"));

  dialogs_->answers = {QStringLiteral("100")};
  w->ZoomAndLayout().ZoomTo();
  QCOMPARE(w->CurrentZoomState(), TZoomState::Fitted);
  QCOMPARE(w->PageViewWidget()->size(), fitted);
}

void WindowTest::zoomStaysWithinBitmapLimits() {
  // Small limits keep the renders fast; the arithmetic is the same at the real ones.
  const ViewGeometry::TBitmapLimits limits{1000, 400'000};
  auto w = MakeWindow();
  w->SetPageBitmapLimits(limits);
  dialogs_->fileToOpen = three_;
  w->Open(true);
  auto within = [&](const char* step) {
    const QSize picture = w->DisplayedPicture().size();
    const QSize control = w->PageViewWidget()->size();
    if (picture.isEmpty()) QFAIL(qPrintable(QStringLiteral("no page drawn after ") + step));
    QVERIFY2(picture.width() <= limits.maxSide && picture.height() <= limits.maxSide, step);
    QVERIFY2(qint64(picture.width()) * picture.height() <= limits.maxPixels, step);
    QVERIFY2(control.width() <= limits.maxSide && control.height() <= limits.maxSide, step);
    QVERIFY2(w->DisplayResolution() <= ViewGeometry::MaxDpi(8.5, 11.0, limits), step);
  };
  for (int fitMode : {3, 1}) {
    fitMode == 3 ? w->ZoomAndLayout().FitWidth() : w->ZoomAndLayout().FitPage();
    for (int i = 0; i < 8; ++i) w->ZoomAndLayout().ZoomIn();
    within("repeated Zoom In");
    // At fit width the page itself reaches the limit; at fit page the control does first.
    if (fitMode == 3) QCOMPARE(w->DisplayResolution(), ViewGeometry::MaxDpi(8.5, 11.0, limits));
    // Every resize while zoomed applies the rate again.
    for (int i = 0; i < 3; ++i) {
      w->resize(w->width() + (i % 2 ? -37 : 53), w->height() + 11);
      QCoreApplication::processEvents();
    }
    within("resizing while zoomed");
    for (const char* rate : {"6400", "999", "6400"}) {
      dialogs_->answers = {QString::fromLatin1(rate)};
      w->ZoomAndLayout().ZoomTo();
      within("Zoom To");
    }
    w->NextPage();
    within("paging while zoomed");
    w->ZoomAndLayout().ZoomOut();
    w->ZoomAndLayout().FitPage();
    QVERIFY(w->DisplayedPicture().height() <= w->PageAreaWidget()->height());
  }
}

void WindowTest::fitsThePageAreaAndKeepsPanelWidths() {
  auto w = MakeWindow({three_});
  w->ZoomAndLayout().FitPage();
  // Fit page: the whole page height fits the page area, whatever takes room around it.
  auto fitsHeight = [&] {
    QCoreApplication::processEvents();
    QCOMPARE(w->PageViewWidget()->height(), w->PageAreaWidget()->height() - 4);
    // Whole dots per inch: the page is within an inch's worth of dots, and
    // never larger than the control, which would cut its last rows off.
    QVERIFY(w->DisplayedPicture().height() <= w->PageViewWidget()->height());
    QVERIFY(w->PageViewWidget()->height() - w->DisplayedPicture().height() <= 11);
  };
  fitsHeight();
  const int before = w->DisplayedPicture().height();
  w->Widgets().ToolBarItem->trigger();
  fitsHeight();
  QVERIFY(w->DisplayedPicture().height() > before);
  w->Widgets().StatusBarItem->trigger();
  fitsHeight();
  w->ToggleMenuBar();
  fitsHeight();
  w->Widgets().StatusBarItem->trigger();
  w->Widgets().ToolBarItem->trigger();
  fitsHeight();
  QVERIFY(w->DisplayedPicture().height() > before);  // the menu bar's room stays with the page

  // Fit width: the page spans the area left of the page scroll bar.
  w->ZoomAndLayout().FitWidth();
  w->resize(1000, 700);
  QCoreApplication::processEvents();
  QVERIFY(w->PageViewWidget()->width() <= w->PagesScrollBar()->x());
  QVERIFY(w->PageViewWidget()->width() >= w->PagesScrollBar()->x() - 16);
  QVERIFY(w->DisplayedPicture().width() <= w->PageViewWidget()->width());
  QVERIFY(w->PageViewWidget()->width() - w->DisplayedPicture().width() <= 9);

  // Panels 1 and 2 keep their widths; panel 0 takes the rest, and a narrow
  // window cuts the panels off instead of refusing to shrink.
  QCOMPARE(w->Widgets().StatusPanel[1]->width(), 350);
  QCOMPARE(w->Widgets().StatusPanel[2]->width(), 200);
  QCOMPARE(w->Widgets().StatusPanel[0]->width() + 550, w->Widgets().StatusPanel[0]->parentWidget()->width());
  QVERIFY(w->Widgets().StatusPanel[0]->parentWidget()->width() > 1000 - 40);
  w->resize(420, 300);
  QCoreApplication::processEvents();
  QCOMPARE(w->width(), 420);
  QCOMPARE(w->Widgets().StatusPanel[1]->width(), 350);
  QCOMPARE(w->Widgets().StatusPanel[0]->width(), 0);
}

void WindowTest::statusTextLongerThanItsPanel_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");  // empty: elided
  const QString reload = QStringLiteral("\"three-pages.pdf\" changed on disk and is incomplete or damaged: the last "
                                        "good pages stay shown.");
  QTest::newRow("fits") << QStringLiteral("Ready.") << QStringLiteral("Ready.");
  QTest::newRow("markup is text") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>");
  QTest::newRow("lines joined") << QStringLiteral("One.\nTwo.") << QStringLiteral("One. Two.");
  QTest::newRow("too long") << reload << QString();
}

// A message longer than panel 0 (the window at its usual size, a wordier
// language) shows its beginning, ended by "…", and whole in the tool tip;
// what the panel holds, and what a screen reader reads, stays whole.
void WindowTest::statusTextLongerThanItsPanel() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  auto w = MakeWindow(three_);
  w->resize(800, 600);
  QCoreApplication::processEvents();
  auto* panel = qobject_cast<TElidedStatusLabel*>(w->Widgets().StatusPanel[0]);
  QVERIFY(panel);
  w->ShowStatus(text);
  QCOMPARE(panel->text(), text);
  const QString painted = panel->ShownText();
  QVERIFY(panel->fontMetrics().horizontalAdvance(painted) <= panel->contentsRect().width());
  QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), panel->mapToGlobal(QPoint(4, 4)));
  QCoreApplication::sendEvent(panel, &help);
  if (!shown.isEmpty()) {
    QCOMPARE(painted, shown);
    QVERIFY(!QToolTip::isVisible());
    return;
  }
  QVERIFY(painted.endsWith(QChar(0x2026)));
  QVERIFY(painted.size() > 20);
  QVERIFY(text.startsWith(painted.chopped(1)));
  QTRY_VERIFY(QToolTip::isVisible());
  QCOMPARE(QToolTip::text(), text);
  QToolTip::hideText();
}

void WindowTest::onePageScrollsWithTheBoxBar() {
  auto w = MakeWindow({one_});
  QVERIFY(!w->PagesScrollBar());
  QVERIFY(w->PageAreaScrollBar()->isVisible());
  QCOMPARE(w->CurrentFitMode(), TFitMode::FitWidth);
  const int overhang = w->PageViewWidget()->height() - w->PageAreaWidget()->height();
  QVERIFY(overhang > 0);  // a landscape page at fit width is taller than the short window
  QCOMPARE(w->PageAreaScrollBar()->maximum(), overhang);
  w->PageAreaScrollBar()->setValue(overhang);
  QCOMPARE(w->PageViewWidget()->y(), -overhang);
  // The wheel moves the page and the bar follows.
  w->PageAreaScrollBar()->setValue(0);
  w->WheelOverPage(-120);
  QCOMPARE(w->PageAreaScrollBar()->value(), -w->PageViewWidget()->y());
  // A document of several pages has the page bar instead.
  dialogs_->fileToOpen = three_;
  w->Open(true);
  QVERIFY(!w->PageAreaScrollBar()->isVisible());
  w->CloseDocument();
  QVERIFY(!w->PageAreaScrollBar()->isVisible());
}

void WindowTest::rotationAndFit() {
  auto w = MakeWindow({three_});
  w->ZoomAndLayout().FitPage();
  if (w->DisplayedPicture().isNull()) {
    // Without a page bitmap a rotation has nothing to turn.
    w->ZoomAndLayout().RotateDisplayedPage(270);
    QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
    return;
  }
  const QImage upright = w->DisplayedPicture();
  // The turned bitmap is the page within the image control's height.
  const int controlHeight = w->PageViewWidget()->height();
  w->ZoomAndLayout().RotateDisplayedPage(270);
  QCOMPARE(w->DisplayedPicture().size(), QSize(controlHeight, upright.width()));
  QCOMPARE(w->PageViewWidget()->size(), w->DisplayedPicture().size());
  w->ZoomAndLayout().RotateDisplayedPage(270);
  QCOMPARE(w->DisplayedPicture().size(), QSize(upright.width(), controlHeight));
  w->ZoomAndLayout().FitPage();
  QCOMPARE(w->DisplayedPicture(), upright);
}

void WindowTest::wheelPagesInFitWidth() {
  auto w = MakeWindow({three_});
  QCOMPARE(w->CurrentFitMode(), TFitMode::FitWidth);
  auto turn = [&](int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(w->PageAreaWidget()->width() / 2, w->PageAreaWidget()->height() / 2);
    QWheelEvent event(at, w->PageAreaWidget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w->PageAreaWidget(), &event);
  };
  const int notch = QApplication::wheelScrollLines() * ViewGeometry::kScrollLinePixels;
  const int room = w->ZoomAndLayout().PageRoom().height();
  QVERIFY(w->ZoomAndLayout().ShownPageRect().height() >
          room);  // a letter page at fit width is taller than the short window
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().y(), 0);
  turn(-120);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().y(), -notch);
  turn(120);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().y(), 0);
  // Down to the page's end, and never past it into the background.
  while (w->ZoomAndLayout().ShownPageRect().bottom() + 1 > room) turn(-120);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().bottom() + 1, room);
  QCOMPARE(w->Document().CurrentPage(), 1);
  // The next notch brings the next page, from its top; back up, the previous one up to its end.
  turn(-120);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().y(), 0);
  turn(120);
  QCOMPARE(w->Document().CurrentPage(), 1);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect().bottom() + 1, room);
  // Fit Page: the page fits, centred, and each notch turns it.
  w->ZoomAndLayout().FitPage();
  const QRect fitted = w->ZoomAndLayout().ShownPageRect();
  QVERIFY(qAbs(fitted.center().x() - w->ZoomAndLayout().PageRoom().width() / 2) <= 1);
  turn(-120);
  QCOMPARE(w->Document().CurrentPage(), 2);
  turn(-120);
  turn(-120);
  QCOMPARE(w->Document().CurrentPage(), 3);
  turn(120);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QCOMPARE(w->ZoomAndLayout().ShownPageRect(), fitted);
  // Ctrl+wheel zooms a step each way; Ctrl+0 returns to the fit.
  const QSize control = w->PageViewWidget()->size();
  turn(120, Qt::ControlModifier);
  QCOMPARE(w->CurrentZoomState(), TZoomState::Zoomed);
  QCOMPARE(w->PageViewWidget()->size(), ViewGeometry::ZoomedSize(control, 125));
  turn(-120, Qt::ControlModifier);
  QCOMPARE(w->PageViewWidget()->size(), ViewGeometry::ZoomedSize(ViewGeometry::ZoomedSize(control, 125), 80));
  QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(w->CurrentZoomState(), TZoomState::Fitted);
  QCOMPARE(w->CurrentFitMode(), TFitMode::FitPage);
  QCOMPARE(w->PageViewWidget()->size(), control);
}

void WindowTest::closeReturnsToStartAndSavesSettings() {
  {
    auto w = MakeWindow({three_});
    w->CloseDocument();
    QCOMPARE(w->windowTitle(), QStringLiteral("Velomira"));
    QCOMPARE(w->Document().PageCount(), 0);
    QCOMPARE(w->Document().CurrentPage(), 0);
    QVERIFY(w->Document().FolderAndName().isEmpty());
    QVERIFY(!w->PageAreaWidget()->isVisible());
    QCOMPARE(w->Widgets().StatusPanel[1]->text(), QStringLiteral("File: N/A"));
    QCOMPARE(w->Widgets().StatusPanel[2]->text(), QString());
    w->Widgets().ToolBarItem->trigger();
    QVERIFY(!w->MainToolBarWidget()->isVisible());
    QVERIFY(!w->Widgets().ToolBarItem->isChecked());
    w->ToggleMenuBar();
    QCOMPARE(w->menuWidget(), nullptr);
    w->close();
  }
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("Options").toString(), QStringLiteral("00101010000"));  // menu bar destroyed, toolbar hidden
  QCOMPARE(stored.value("NamingLength").toInt(), 20);
  // The next start reads the toolbar back, but never the menu bar.
  auto again = MakeWindow();
  QVERIFY(!again->MainToolBarWidget()->isVisible());
  QVERIFY(again->menuWidget() != nullptr);
}

void WindowTest::windowPlaceIsKeptAcrossRuns_data() {
  QTest::addColumn<QRect>("placed");       // where the window is put before it closes
  QTest::addColumn<bool>("maximised");     // and whether it is maximised then
  QTest::addColumn<QString>("options");    // the stored Options text ("" for none)
  QTest::addColumn<bool>("startsMaximised");
  QTest::newRow("moved and resized") << QRect(40, 30, 640, 420) << false << "" << false;
  QTest::newRow("maximised") << QRect(40, 30, 640, 420) << true << "" << true;
  // "Maximize Main Window" still maximises at start, wherever the window was.
  QTest::newRow("maximise at start") << QRect(40, 30, 640, 420) << false << "11100010010" << true;
  // A place on a screen that is no longer there: back on the screen there is.
  QTest::newRow("off the screen") << QRect(5000, 4000, 640, 420) << false << "" << false;
}

void WindowTest::windowPlaceIsKeptAcrossRuns() {
  QFETCH(QRect, placed);
  QFETCH(bool, maximised);
  QFETCH(QString, options);
  QFETCH(bool, startsMaximised);
  {
    auto w = MakeWindow();
    w->setGeometry(placed);
    QTRY_COMPARE(w->geometry(), placed);
    if (maximised) {
      w->showMaximized();
      QTRY_VERIFY(w->isMaximized());
    }
    w->close();
  }
  if (!options.isEmpty()) {
    QSettings stored(SettingsFile(), QSettings::IniFormat);
    stored.setValue("Options", options);
  }
  auto again = MakeWindow();
  QTRY_COMPARE(again->isMaximized(), startsMaximised);
  const QRect screen = again->screen()->availableGeometry();
  if (!screen.intersects(placed)) {
    QVERIFY2(screen.contains(again->frameGeometry().topLeft()), qPrintable(QString("%1,%2").arg(again->x()).arg(again->y())));
    QCOMPARE(again->size(), placed.size());
    return;
  }
  QCOMPARE(again->normalGeometry(), placed);
  if (!startsMaximised) QCOMPARE(again->geometry(), placed);
}

void WindowTest::recentFiles() {
  auto listed = [](TMainWindow& w) {
    QStringList items;
    for (QAction* a : w.Widgets().RecentFilesMenu->actions()) items << a->text();
    return items;
  };
  const QString broken = dir_.filePath("broken.pdf");
  QVERIFY(TestPdf::Write(broken, "not a PDF"));
  {
    auto w = MakeWindow({three_});
    QCOMPARE(listed(*w), QStringList{"&1 " + three_});
    dialogs_->fileToOpen = one_;
    w->Open(true);
    dialogs_->fileToOpen = broken;  // not opened: not listed
    w->Open(true);
    QCOMPARE(listed(*w), (QStringList{"&1 " + one_, "&2 " + three_}));
    w->close();
  }
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("RecentFiles").toStringList(), (QStringList{one_, three_}));

  // The next run lists them; choosing one opens it and puts it first, once.
  auto w = MakeWindow();
  QVERIFY(w->Widgets().RecentFilesMenu->isEnabled());
  w->Widgets().RecentFilesMenu->actions().at(1)->trigger();
  QCOMPARE(w->Document().File(), three_);
  QCOMPARE(listed(*w), (QStringList{"&1 " + three_, "&2 " + one_}));
  // Ten are kept, the latest first; a name with "&" shows it as it is.
  QStringList opened;
  for (int i = 0; i < 11; ++i) {
    const QString file = dir_.filePath(QStringLiteral("R&D %1.pdf").arg(i));
    QVERIFY(TestPdf::Write(file, TestPdf::Make(1)));
    dialogs_->fileToOpen = file;
    w->Open(true);
    opened.prepend(file);
  }
  QCOMPARE(w->ViewerSettings().RecentFiles, opened.mid(0, 10));
  QCOMPARE(listed(*w).first(), "&1 " + QString(opened.first()).replace("&", "&&"));
  QCOMPARE(listed(*w).last(), "1&0 " + QString(opened.at(9)).replace("&", "&&"));
  // A file gone since is taken off the list when chosen, and the user told.
  QVERIFY(QFile::remove(opened.at(2)));
  dialogs_->messages.clear();
  w->Widgets().RecentFilesMenu->actions().at(2)->trigger();
  QCOMPARE(dialogs_->messages,
           QStringList{"The file \"" + opened.at(2) + "\" no longer exists; it is taken off the list of recent files."});
  QCOMPARE(w->Document().File(), opened.first());
  QCOMPARE(w->Widgets().RecentFilesMenu->actions().size(), 9);
  QVERIFY(!w->ViewerSettings().RecentFiles.contains(opened.at(2)));
}

void WindowTest::failedRenderIsSaid() {
  auto w = MakeWindow({three_});
  TMemoryStream probe;
  w->Engine().ActivatePage(1);
  if (w->Engine().RenderPageToImageStream(1, 0, 72, probe) == 1) {
    QVERIFY(!w->DisplayedPicture().isNull());
    QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("Ready."));
  } else {
    QVERIFY(w->DisplayedPicture().isNull());
    QVERIFY(w->PageViewWidget()->pixmap().isNull());
    QCOMPARE(w->Widgets().StatusPanel[0]->text(), QStringLiteral("The page could not be drawn."));
  }
}

QTEST_MAIN(WindowTest)
void WindowTest::fixtureFailsWhenTheWindowIsNotShown() {
  // A window that never reaches the screen fails the test that made it, and
  // says why. The failure is the child process's, checked from here.
  if (qEnvironmentVariableIsEmpty("VELOMIRA_FIXTURE_CHILD")) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELOMIRA_FIXTURE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("fixtureFailsWhenTheWindowIsNotShown")});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("FAIL!  : WindowTest::fixtureFailsWhenTheWindowIsNotShown() "
                                            "the test window was not shown")),
             qPrintable(output));
    return;
  }
  prepareWindow_ = [](TMainWindow& w) { w.setAttribute(Qt::WA_DontShowOnScreen); };
  auto w = MakeWindow({three_});
  QVERIFY(w != nullptr);
}

#include "test_app_window.moc"
