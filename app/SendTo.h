// SPDX-License-Identifier: Apache-2.0
// Sending a picture to other programs and to the mail program: the targets,
// the flat OpenDocument files that carry the picture to the office programs,
// the private temporary names, and the argument vectors of the programs
// started. No widgets; the main window drives it.
#pragma once

#include <QByteArray>
#include <QDateTime>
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
  const char* programName; // how messages name it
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

// The arguments that open file in a target's program as a new document.
QStringList ProgramArguments(const TTarget& target, const QString& file);

// The mail message: subject, body and recipient.
extern const char* const kMailSubject;
extern const char* const kMailBody;
extern const char* const kMailRecipient;
// xdg-email's arguments for a new message with file attached.
QStringList MailArguments(const QString& file);
// What xdg-email's exit status means, for a message.
QString MailExitReason(int status);

}  // namespace SendTo
