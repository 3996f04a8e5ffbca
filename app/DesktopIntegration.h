// SPDX-License-Identifier: Apache-2.0
// The program's place on the desktop: the association of PDF files with it
// (a desktop entry and the user's default application for PDF), and the
// launchers of the Help and Tools menus.
#pragma once

#include <QString>
#include <QUrl>

namespace DesktopIntegration {

// The name the desktop knows the program by: its desktop entry is
// kAppId.desktop, its icon kAppId in the icon theme, its AppStream metadata
// kAppId.metainfo.xml.
inline constexpr char kAppId[] = "com.tesselby.velomira";

// The data folder of a program in programFolder: the installed layout's
// share folder (bin/../share), which the build folder mirrors for the
// programs that run from it.
QString ShareFolder(const QString& programFolder);
// The application icon drawn size pixels square (16 to 256), or its scalable
// drawing for size 0, in the icon theme of programFolder's share folder; empty
// when that file is not there.
QString IconFile(const QString& programFolder, int size);
// The package's desktop entry of an installed program: kAppId.desktop in the
// applications folder of the program's share folder, when that share folder
// is one the desktop reads entries from (XDG_DATA_HOME or XDG_DATA_DIRS) and
// the program is the one its name finds on the path (the entry starts it by
// name). Empty for a program run from elsewhere, such as the build folder.
QString PackageEntry(const QString& program);

// One argument of a desktop entry's Exec line: quoted when it holds a reserved
// character, with the quoting and the string escapes of desktop entries.
QString ExecArgument(const QString& argument);
// The desktop entry that opens PDF files with program, drawn with icon (an
// icon file's path, or a name in the icon theme).
QString DesktopEntryText(const QString& program, const QString& icon);

// Makes program the user's application for PDF files. An installed program
// (PackageEntry) makes its package's entry the default for application/pdf
// and writes no entry of its own; it removes one that this call wrote earlier
// for a program elsewhere, which would hide the package's under the same
// name. Any other program gets dataHome/applications/kAppId.desktop (replaced
// whole), which is made the default, and that folder's cache is updated.
// Empty when it worked, else what failed; when the tools are missing or the
// folder cannot be written nothing is changed.
QString AssociatePdf(const QString& program, const QString& dataHome);

// The launchers: what each opens.
enum class TLauncher { ExtractDocument, BatchWizard, SplitMerge, UserManual, OtherProducts, CompanySite, Support };
struct TLaunchTarget {
  QString program;  // a companion program to start, or empty
  QUrl url;         // else this is opened
};
// programFolder holds the companions when they are installed; the local
// manual is looked for there, then in the program's data folder
// (ShareFolder/velomira).
TLaunchTarget LaunchTarget(TLauncher launcher, const QString& programFolder, const QString& productName);
// Why the desktop's opener (xdg-open) ended with a status other than 0.
QString OpenerExitReason(int status);

}  // namespace DesktopIntegration
