// The program's place on the desktop: the association of PDF files with it
// (a desktop entry and the user's default application for PDF), and the
// launchers of the Help and Tools menus.
#pragma once

#include <QString>
#include <QUrl>

namespace DesktopIntegration {

// One argument of a desktop entry's Exec line: quoted when it holds a reserved
// character, with the quoting and the string escapes of desktop entries.
QString ExecArgument(const QString& argument);
// The desktop entry that opens PDF files with program.
QString DesktopEntryText(const QString& program);

// Makes program the user's application for PDF files: writes
// dataHome/applications/velomira.desktop (replacing it whole), makes it the
// default for application/pdf and updates that folder's cache. Empty when it
// worked, else what failed; when the tools are missing or the folder cannot be
// written nothing is changed.
QString AssociatePdf(const QString& program, const QString& dataHome);

// The launchers: what each opens.
enum class TLauncher { ExtractDocument, BatchWizard, SplitMerge, UserManual, OtherProducts, CompanySite, Support };
struct TLaunchTarget {
  QString program;  // a companion program to start, or empty
  QUrl url;         // else this is opened
};
// programFolder holds the companions and the local manual when they are installed.
TLaunchTarget LaunchTarget(TLauncher launcher, const QString& programFolder, const QString& productName);
// Why the desktop's opener (xdg-open) ended with a status other than 0.
QString OpenerExitReason(int status);

}  // namespace DesktopIntegration
