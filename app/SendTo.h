// SPDX-License-Identifier: Apache-2.0
// Sending a picture to other programs and to the mail program: the targets,
// the flat OpenDocument files that carry the picture to the office programs,
// the private temporary names, and the argument vectors of the programs
// started. No widgets; the main window drives it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

namespace SendTo {

// The kind of flat OpenDocument file a target opens; None: the PNG itself.
enum class TFlatKind { None, Text, Spreadsheet, Presentation, Drawing };

struct TTarget {
  const char* caption;     // the Send menu's item
  const char* hint;        // the tool button's hint
  const char* name;        // the program the commands name ("Word" ...)
  const char* program;     // the executable looked for on PATH
  const char* programName; // how items and messages name it where the desktop does not
  TFlatKind kind;
  double leftPoints, topPoints;  // where the picture goes on the page
  int toolImage;           // the tool button's image index
};

// Word, Excel, PowerPoint, Visio, Publisher, Photoshop, Illustrator, CorelDRAW.
constexpr int kTargetCount = 8;
extern const TTarget kTargets[kTargetCount];
enum TTargetIndex { Word, Excel, PowerPoint, Visio, Publisher, Photoshop, Illustrator, CorelDRAW };

// The file extension of a flat file kind ("fodt" ...); empty for None.
QString FlatExtension(TFlatKind kind);

// A flat OpenDocument file of the kind holding png as embedded binary data:
// one picture of pixels at 96 pixels per inch, its top-left corner at
// (leftPoints, topPoints) from the page's corner; a spreadsheet's on its first
// sheet, a presentation's on its one blank slide, a drawing's on its one page.
QByteArray FlatDocument(TFlatKind kind, const QByteArray& png, QSize pixels, double leftPoints, double topPoints);

// A new empty file folder + "PDF" + yyyyMMddhhmmss + "." + extension, made
// exclusively; when another file holds that name, "-2", "-3" ... go before the
// extension. Empty, with the reason in error, when none could be made.
QString CreateStampedFile(const QString& folder, const QDateTime& when, const QString& extension, QString& error);

// The desktop entries (applications/<id>) that describe the program a target
// opens, the usual id first: "libreoffice-writer.desktop" for the text kind ...
QStringList DesktopEntryIds(const TTarget& target);
// The name the desktop shows for the program a target opens: the Name of its
// first desktop entry found in the applications folders of XDG_DATA_HOME and
// XDG_DATA_DIRS, in the language of locale ("de_DE", "pt_BR@latin" ...) where
// the entry has one. Empty when no entry is found, or the one found is hidden,
// not an application or unreadable.
QString DesktopProgramName(const TTarget& target, const QString& locale);
// The Name of one desktop entry file as DesktopProgramName reads it.
QString DesktopEntryName(const QString& file, const QString& locale);

// text with "&" before its first letter not yet in taken, looked for in the
// last word first, each word from its start; the letter then joins taken (in
// lower case). An "&" of the text itself is doubled.
// Without a free letter, text with no shortcut letter.
QString WithShortcutLetter(const QString& text, QSet<QChar>& taken);
// The shortcut letter of a caption ("&Word": 'w'), in lower case; null when none.
QChar ShortcutLetter(const QString& caption);

// The arguments that open file in a target's program as a new document.
QStringList ProgramArguments(const TTarget& target, const QString& file);

// The mail message: subject and body.
extern const char* const kMailSubject;
extern const char* const kMailBody;
// xdg-email's arguments for a new message with file attached; no recipient:
// the user fills in To: in the mail program.
QStringList MailArguments(const QString& file);
// What xdg-email's exit status means, for a message.
QString MailExitReason(int status);

}  // namespace SendTo
