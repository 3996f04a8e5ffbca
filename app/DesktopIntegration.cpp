#include "app/DesktopIntegration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace DesktopIntegration {

namespace {

const QString kEntryName = QStringLiteral("velomira.desktop");
const QString kPdfType = QStringLiteral("application/pdf");

// Our addresses and companions, in one place.
struct TLauncherRow {
  TLauncher launcher;
  const char* companion;  // a program beside ours, or a file for the manual
  const char* address;
};
const TLauncherRow kLaunchers[] = {
    {TLauncher::ExtractDocument, "Extractorrow", "https://www.tesselby.com/extractorrow/"},
    {TLauncher::BatchWizard, "Pagemorrow", "https://www.tesselby.com/pagemorrow/"},
    {TLauncher::SplitMerge, "Splitorrow", "https://www.tesselby.com/splitorrow/"},
    {TLauncher::UserManual, "Velomirex.chm", "https://www.tesselby.com/velomira/manual/"},
    {TLauncher::OtherProducts, nullptr, "https://www.tesselby.com/"},
    {TLauncher::CompanySite, nullptr, "https://www.tesselby.com/velomira/"},
    {TLauncher::Support, nullptr, "mailto:support@tesselby.com"},
};

// Runs program with arguments and waits; empty when it ended with status 0.
QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(10000)) return QStringLiteral("%1 could not be started.").arg(program);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(1000);
    return QStringLiteral("%1 did not finish.").arg(program);
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return QStringLiteral("%1 ended with code %2%3").arg(QFileInfo(program).fileName()).arg(process.exitCode())
        .arg(output.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + output);
  }
  return {};
}

}  // namespace

QString ExecArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = argument.isEmpty();
  for (QChar c : argument) quote = quote || reserved.contains(c);
  QString out;
  if (quote) out += u'"';
  for (QChar c : argument) {
    // Inside quotes ", `, $ and \ take a backslash; then every backslash of the
    // value is doubled again as a string escape, and % is doubled as a field code.
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) out += QStringLiteral("\\\\");
    if (c == u'\\') {
      out += QStringLiteral("\\\\");
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else if (c == u'\t') {
      out += QStringLiteral("\\t");
    } else if (c == u'\r') {
      out += QStringLiteral("\\r");
    } else if (c == u'%') {
      out += QStringLiteral("%%");
    } else {
      out += c;
    }
  }
  if (quote) out += u'"';
  return out;
}

QString DesktopEntryText(const QString& program) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Velomira\n"
             "Comment=Crop pictures and text out of PDF pages\n"
             "Exec=%1 %f\n"
             "MimeType=application/pdf;\n"
             "Categories=Office;Viewer;\n"
             "Terminal=false\n")
      .arg(ExecArgument(program));
}

QString AssociatePdf(const QString& program, const QString& dataHome) {
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgMime.isEmpty()) return QStringLiteral("xdg-mime was not found (install xdg-utils).");
  const QString folder = dataHome + QStringLiteral("/applications");
  if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
    return QStringLiteral("The folder %1 cannot be written.").arg(folder);
  }
  // Written to a new file beside the old one and renamed over it when complete.
  QSaveFile entry(folder + u'/' + kEntryName);
  if (!entry.open(QIODevice::WriteOnly) || entry.write(DesktopEntryText(program).toUtf8()) < 0 || !entry.commit()) {
    return QStringLiteral("%1 could not be written: %2").arg(entry.fileName(), entry.errorString());
  }
  QString failed = Run(xdgMime, {QStringLiteral("default"), kEntryName, kPdfType});
  if (!failed.isEmpty()) return failed;
  const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!updater.isEmpty()) failed = Run(updater, {folder});
  return failed;
}

TLaunchTarget LaunchTarget(TLauncher launcher, const QString& programFolder, const QString& productName) {
  for (const TLauncherRow& row : kLaunchers) {
    if (row.launcher != launcher) continue;
    TLaunchTarget target;
    if (row.companion) {
      const QString path = programFolder + u'/' + QString::fromLatin1(row.companion);
      if (launcher == TLauncher::UserManual) {
        if (QFileInfo(path).isFile()) target.url = QUrl::fromLocalFile(path);
      } else if (QFileInfo(path).isExecutable() && QFileInfo(path).isFile()) {
        target.program = path;
      }
    }
    if (target.program.isEmpty() && target.url.isEmpty()) target.url = QUrl(QString::fromLatin1(row.address));
    if (launcher == TLauncher::Support) {
      target.url.setQuery(QStringLiteral("subject=") + productName + QStringLiteral(" 3.5 Support"));
    }
    return target;
  }
  return {};
}

QString OpenerExitReason(int status) {
  switch (status) {
    case 3: return QStringLiteral("no program for it was found");
    case 4: return QStringLiteral("the program for it failed");
    default: return QStringLiteral("the opener ended with status %1").arg(status);
  }
}

}  // namespace DesktopIntegration
