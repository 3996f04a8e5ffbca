// SPDX-License-Identifier: Apache-2.0
// Program entry: the application object, the main window, the message loop.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/DesktopIntegration.h"
#include "app/LazyIconStyle.h"
#include "app/MainWindow.h"
#include "app/SessionBus.h"
#include "app/Translations.h"

namespace {

// A termination signal (log-out, kill, Ctrl+C in a terminal) closes the main
// window like the system close command does: the settings are saved and the
// private temporary folder is removed on the way out. The handler only writes
// a byte; the message loop does the rest.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void CloseOnTerminationSignals(QWidget& window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
    notifier->setEnabled(false);
    window.close();
    QApplication::quit();  // also ends the loop of a dialog that is open
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Answered before the toolkit starts, so that they need no display.
const char* const kHelp =
    "Usage: velomira [OPTION...] [FILE]\n"
    "Velomira shows the pages of a PDF file and crops them: switch on the crop tool, drag a\n"
    "rectangle over the page, and copy what is inside to the clipboard as a picture or as text,\n"
    "save it as a text or picture file, mail it or send it to another program.\n"
    "\n"
    "FILE is opened at start-up; further files are ignored. A name without a slash is looked\n"
    "for in the current folder, then in the program's own folder.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "The toolkit's own options are taken as well, such as -platform NAME and -style NAME.\n";

// The application icon, from the icon theme that the program's data folder
// holds (installed, or mirrored in the build folder); the desktop's theme
// when neither has it.
QIcon ApplicationIcon() {
  QIcon icon;
  const QString folder = QCoreApplication::applicationDirPath();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString file = DesktopIntegration::IconFile(folder, size);
    if (!file.isEmpty()) icon.addFile(file, QSize(size, size));
  }
  return icon.isNull() ? QIcon::fromTheme(QString::fromLatin1(DesktopIntegration::kAppId)) : icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("velomira (Velomira) %s\n", VELOMIRA_VERSION);
    return 0;
  }
  // A bare name of a file in the current folder is opened from there.
  std::string localFile = argc == 2 ? CommandLine::PathInCurrentFolder(argv[1]) : std::string();
  if (!localFile.empty()) argv[1] = localFile.data();
  SessionBus::SkipHopelessLaunch();  // changes the environment: before any thread starts
  // Fonts are set up, and a file named on the command line is opened and its
  // first page drawn, while the toolkit and the window start.
  std::unique_ptr<TStartupWork> startup =
      TStartupWork::ForCommandLine(argc, argv, TMainWindow::StartPageWidth());
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velomira"));
  QApplication::setOrganizationName(QStringLiteral("Tesselby"));
  Translations::InstallForDesktop(app);
  // The desktop matches the windows to the menu entry and its icon by this.
  QApplication::setDesktopFileName(QString::fromLatin1(DesktopIntegration::kAppId));
  QApplication::setWindowIcon(ApplicationIcon());
  QApplication::setStyle(new TLazyIconStyle);  // standard icons read when first drawn
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  // After the toolkit's own options, such as -style NAME before the file.
  if (!arguments.isEmpty()) {
    const std::string local = CommandLine::PathInCurrentFolder(QFile::encodeName(arguments.first()).constData());
    if (!local.empty()) arguments.first() = QFile::decodeName(local.c_str());
  }
  TMainWindow form(arguments, nullptr, nullptr, std::move(startup));
  CloseOnTerminationSignals(form);
  form.show();
  return QApplication::exec();
}
