// Program entry: the application object, the main window, the message loop.
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/LazyIconStyle.h"
#include "app/MainWindow.h"
#include "app/SessionBus.h"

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

}  // namespace

int main(int argc, char** argv) {
  SessionBus::SkipHopelessLaunch();  // changes the environment: before any thread starts
  // Fonts are set up, and a file named on the command line is opened and its
  // first page drawn, while the toolkit and the window start.
  std::unique_ptr<TStartupWork> startup =
      TStartupWork::ForCommandLine(argc, argv, TMainWindow::StartPageWidth());
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velomira"));
  QApplication::setOrganizationName(QStringLiteral("Tesselby"));
  QApplication::setStyle(new TLazyIconStyle);  // standard icons read when first drawn
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  TMainWindow form(arguments, nullptr, nullptr, std::move(startup));
  CloseOnTerminationSignals(form);
  form.show();
  return QApplication::exec();
}
