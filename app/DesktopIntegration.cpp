// SPDX-License-Identifier: Apache-2.0
#include "app/DesktopIntegration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace DesktopIntegration {

namespace {

// One file name serves the package's entry and the user's entry alike, and xdg-mime is given that
// name, so a user entry of this name hides the package's.
const QString kEntryName = QString::fromLatin1(kAppId) + QStringLiteral(".desktop");
const QString kPdfType = QStringLiteral("application/pdf");
// The mark of an entry that AssociatePdf wrote: only such an entry is ever
// removed, never one that the user made or edited under the same name.
const QString kWrittenMark = QStringLiteral("X-Velomira-Association=true");

// Our addresses and companions, in one place.
struct TLauncherRow {
  // The key LaunchTarget looks for; each of the seven launchers has exactly one row.
  TLauncher launcher;
  const char* companion;  // a program beside ours, or a file for the manual
  // Opened when no companion is found beside the program, and always for the rows whose companion
  // is null.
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
  // Error output and normal output go to one channel, so readAll below gets both for the failure
  // message.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // The program gets 10 seconds to start and 60 to finish.
  if (!process.waitForStarted(10000)) return QCoreApplication::translate("DesktopIntegration", "%1 could not be started.").arg(program);
  if (!process.waitForFinished(60000)) {
    // After a timeout the process is killed and given a second to end, so the QProcess is not
    // destroyed while it still runs.
    process.kill();
    process.waitForFinished(1000);
    return QCoreApplication::translate("DesktopIntegration", "%1 did not finish.").arg(program);
  }
  // A crash counts as a failure even when the exit code reads 0.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    //: A program (%1) ended with an exit code (%2)
    if (output.isEmpty()) return QCoreApplication::translate("DesktopIntegration", "%1 ended with code %2.").arg(QFileInfo(program).fileName()).arg(process.exitCode());
    //: A program (%1) ended with an exit code (%2) and said why (%3)
    return QCoreApplication::translate("DesktopIntegration", "%1 ended with code %2: %3")
        .arg(QFileInfo(program).fileName())
        .arg(process.exitCode())
        .arg(output);
  }
  // Empty means success: every caller tests the result with isEmpty.
  return {};
}

// A value with the string escapes of desktop entries.
QString EntryValue(const QString& value) {
  // Only backslash, newline, tab and carriage return are escaped; for example a\b becomes a\\b. A
  // raw newline would otherwise end the key's line.
  QString out;
  for (QChar c : value) {
    if (c == u'\\') {
      out += QStringLiteral("\\\\");
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else if (c == u'\t') {
      out += QStringLiteral("\\t");
    } else if (c == u'\r') {
      out += QStringLiteral("\\r");
    } else {
      out += c;
    }
  }
  return out;
}

// True only for an entry that can be read and holds the mark as a whole line; a missing or
// unreadable file gives false, so it is never removed.
bool WrittenByAssociation(const QString& entry) {
  QFile file(entry);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // At most the first 65536 bytes are read; a mark line with a trailing carriage return or spaces
  // does not match.
  const QStringList lines = QString::fromUtf8(file.read(1 << 16)).split(u'\n');
  return lines.contains(kWrittenMark);
}

QString Canonical(const QString& path) {
  // canonicalFilePath follows links and is empty for a path that does not exist; the cleaned path
  // is compared then, so "/usr/bin/../share" still becomes "/usr/share".
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

}  // namespace

QString ShareFolder(const QString& programFolder) {
  // The macro is a string literal joined to "/" at compile time; cleanPath folds its ".." steps so
  // the result compares equal to other paths.
  return QDir::cleanPath(programFolder + QStringLiteral("/" VELOMIRA_SHARE_FROM_PROGRAM));
}

QString IconFile(const QString& programFolder, int size) {
  const QString theme = ShareFolder(programFolder) + QStringLiteral("/icons/hicolor/");
  // Size 0 gives scalable/apps/<kAppId>.svg; size 256 gives 256x256/apps/<kAppId>.png.
  const QString path = size == 0 ? theme + QStringLiteral("scalable/apps/%1.svg").arg(QString::fromLatin1(kAppId))
                                 : theme + QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(QString::fromLatin1(kAppId));
  return QFileInfo(path).isFile() ? path : QString();
}

QString PackageEntry(const QString& program) {
  const QString share = ShareFolder(QFileInfo(program).absolutePath());
  const QString entry = share + QStringLiteral("/applications/") + kEntryName;
  // Each of the three checks that follow returns empty on failure: the entry exists, the program
  // is first on the path, and the share folder is one the desktop reads.
  if (!QFileInfo(entry).isFile()) return {};
  // The entry starts the program by its bare name: it must be found first on
  // the path.
  const QString found = QStandardPaths::findExecutable(QFileInfo(program).fileName());
  // Compared canonically, so a program reached through a linked folder still matches; another
  // program of the same name earlier on the path fails.
  if (found.isEmpty() || Canonical(found) != Canonical(program)) return {};
  const QString canonicalShare = Canonical(share);
  // On Linux this list is XDG_DATA_HOME followed by XDG_DATA_DIRS.
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    if (Canonical(folder) == canonicalShare) return entry;
  }
  return {};
}

QString ExecArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // An empty argument is quoted, so the line still carries it as "".
  bool quote = argument.isEmpty();
  for (QChar c : argument) quote = quote || reserved.contains(c);
  // Inside quotes ", `, $ and \ take a backslash; then the string escapes of
  // the value apply to the whole, and % is doubled as a field code.
  QString quoted;
  if (quote) quoted += u'"';
  for (QChar c : argument) {
    // For example /opt/my app/v$1 becomes "/opt/my app/v\$1"; EntryValue then doubles the
    // backslash, giving "/opt/my app/v\\$1".
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) quoted += u'\\';
    quoted += c;
  }
  if (quote) quoted += u'"';
  // The order matters: quoting first, then the string escapes, then % doubled. 50% with no
  // reserved character comes out as 50%%.
  return EntryValue(quoted).replace(u'%', QStringLiteral("%%"));
}

// The two-argument arg fills %1 and %2 in one pass, so a % inside the program path is not filled
// again. The mark goes last, on its own line, where WrittenByAssociation finds it.
QString DesktopEntryText(const QString& program, const QString& icon) {
  // The package's entry (packaging/) with this program and icon in it.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Velomira\n"
             "GenericName=PDF Viewer\n"
             "Comment=Crop pictures and text out of PDF pages\n"
             "Exec=%1 %f\n"
             "Icon=%2\n"
             "Terminal=false\n"
             "MimeType=application/pdf;\n"
             "Categories=Graphics;Viewer;\n"
             "Keywords=PDF;crop;clip;snapshot;picture;image;text;copy;document;\n"
             "StartupWMClass=Velomira\n")
             .arg(ExecArgument(program), EntryValue(icon)) +
         kWrittenMark + u'\n';
}

QString AssociatePdf(const QString& program, const QString& dataHome) {
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  // xdg-mime is needed on both paths, so it is checked before anything is changed;
  // update-desktop-database is optional.
  if (xdgMime.isEmpty()) return QCoreApplication::translate("DesktopIntegration", "xdg-mime was not found (install xdg-utils).");
  const QString folder = dataHome + QStringLiteral("/applications");
  const QString userEntry = folder + u'/' + kEntryName;
  const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  const QString packaged = PackageEntry(program);
  if (!packaged.isEmpty()) {
    // Installed: the package's entry is the one to open PDF files with.
    if (Canonical(userEntry) != Canonical(packaged) && WrittenByAssociation(userEntry)) {
      // Removed only when it is not the package's own file and carries the mark; any other user
      // entry is left alone.
      if (!QFile::remove(userEntry)) return QCoreApplication::translate("DesktopIntegration", "%1 could not be removed.").arg(userEntry);
      if (!updater.isEmpty()) {
        // The cache is refreshed after the removal, and a failure stops here before the default is
        // set.
        if (QString failed = Run(updater, {folder}); !failed.isEmpty()) return failed;
      }
    }
    return Run(xdgMime, {QStringLiteral("default"), kEntryName, kPdfType});
  }
  // mkpath succeeds for an existing folder that cannot be written, hence the second test.
  if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
    return QCoreApplication::translate("DesktopIntegration", "The folder %1 cannot be written.").arg(folder);
  }
  const QString programFolder = QFileInfo(program).absolutePath();
  // The icon is the scalable drawing, else the 256-pixel picture, else the bare theme name.
  QString icon = IconFile(programFolder, 0);
  if (icon.isEmpty()) icon = IconFile(programFolder, 256);
  if (icon.isEmpty()) icon = QString::fromLatin1(kAppId);
  // Written to a new file beside the old one and renamed over it when complete.
  QSaveFile entry(userEntry);
  if (!entry.open(QIODevice::WriteOnly) || entry.write(DesktopEntryText(program, icon).toUtf8()) < 0 ||
      !entry.commit()) {
    return QCoreApplication::translate("DesktopIntegration", "%1 could not be written: %2").arg(entry.fileName(), entry.errorString());
  }
  // The default is set only after the entry exists, so xdg-mime can find it by name.
  QString failed = Run(xdgMime, {QStringLiteral("default"), kEntryName, kPdfType});
  if (!failed.isEmpty()) return failed;
  // A cache failure is still returned, although the entry and the default are already in place.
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
        // The manual is looked for beside the program first, then under share/velomira; the first
        // regular file found wins.
        const QString installed = ShareFolder(programFolder) + QStringLiteral("/velomira/") + QString::fromLatin1(row.companion);
        for (const QString& manual : {path, installed}) {
          if (target.url.isEmpty() && QFileInfo(manual).isFile()) target.url = QUrl::fromLocalFile(manual);
        }
      } else if (QFileInfo(path).isExecutable() && QFileInfo(path).isFile()) {
        target.program = path;
      }
    }
    // With nothing local found, the row's address is opened.
    if (target.program.isEmpty() && target.url.isEmpty()) target.url = QUrl(QString::fromLatin1(row.address));
    if (launcher == TLauncher::Support) {
      // The subject replaces any query the address had.
      target.url.setQuery(QStringLiteral("subject=") + productName + QStringLiteral(" 3.5 Support"));
    }
    return target;
  }
  // Reached only for a value that has no row in the table.
  return {};
}

QString OpenerExitReason(int status) {
  switch (status) {
    // Only statuses 3 and 4 have their own text; any other is reported by its number.
    case 3: return QCoreApplication::translate("DesktopIntegration", "no program for it was found");
    case 4: return QCoreApplication::translate("DesktopIntegration", "the program for it failed");
    default: return QCoreApplication::translate("DesktopIntegration", "the opener ended with status %1").arg(status);
  }
}

}  // namespace DesktopIntegration
