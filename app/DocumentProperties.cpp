// SPDX-License-Identifier: Apache-2.0
#include "app/DocumentProperties.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

#include "api/Kestrel.h"
#include "app/ViewGeometry.h"

namespace DocumentProperties {

namespace {

// The shortest general form of a number (at most 15 significant digits, no
// trailing zeros) with the user's decimal separator.
QString Decimal(double value) {
  // A default QLocale follows the user's locale; with grouping off and 'g' at 15 digits, 1.5 shows
  // as "1.5" or "1,5" and 1500 as "1500" rather than "1,500".
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'g', 15);
}

// value rounded to hundredths, halves to the even neighbour.
double Hundredths(double value) { return std::nearbyint(value * 100.0) / 100.0; }

// The engine's names of the security items and its values for them, which
// the properties show translated.
[[maybe_unused]] const char* const kEngineSecurityTexts[] = {
    QT_TRANSLATE_NOOP("DocumentProperties", "Security Method"),
    QT_TRANSLATE_NOOP("DocumentProperties", "User Password"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Master Password"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Printing"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Changing the Document"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Content Copying or Extraction"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Authoring Comments and Form Fields"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Form Field Fill-in or Signing"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Content Accessibility"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Document Assembly"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Encryption Level"),
    QT_TRANSLATE_NOOP("DocumentProperties", "None"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Adobe Standard Security"),
    QT_TRANSLATE_NOOP("DocumentProperties", "No"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Yes"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Fully Allowed"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Not Allowed"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Allowed"),
    QT_TRANSLATE_NOOP("DocumentProperties", "40-bit RC4 (Acrobat 3.x, 4.x)"),
    QT_TRANSLATE_NOOP("DocumentProperties", "128-bit RC4 (Acrobat 5.x)"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Unknown"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Low Resolution"),
    QT_TRANSLATE_NOOP("DocumentProperties", "Not Available"),
    QT_TRANSLATE_NOOP("DocumentProperties", "128-bit AES (Acrobat 7.x)"),
    QT_TRANSLATE_NOOP("DocumentProperties", "256-bit AES (Acrobat 9.x)"),
};

}  // namespace

QString FormatPdfDate(const QString& date) {
  // An empty date gives an empty text before any slicing.
  if (date.isEmpty()) return {};
  // Fixed slices after the two-character prefix; mid returns only what is there, so a shorter
  // string leaves some pieces empty while the separators are still written.
  return date.mid(2, 4) + u'-' + date.mid(6, 2) + u'-' + date.mid(8, 2) + u' ' + date.mid(10, 2) + u':' +
         date.mid(12, 2) + u':' + date.mid(14, 2);
}

bool Text(TKestrel& api, const QString& fileName, int pageCount, QString& text, QString& error) {
  // The file is opened only to learn its size; everything else comes from api.
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    // error gets the file name and Qt's reason; text is left as it was.
    error = QCoreApplication::translate("DocumentProperties", "Cannot open file \"%1\". %2")
                .arg(fileName, file.errorString());
    return false;
  }
  // n is the size in bytes: 1536 gives 1536*100/1024 = 150, /100 = 1.5, so "1.5KB(1536 Bytes)";
  // page sizes go through Hundredths, where 0.125 gives 12.5, rounded to the even 12, so 0.12.
  const qint64 n = file.size();
  file.close();

  // Reads info item i as UTF-16 and clears the engine's error code after each read, so a failed
  // item leaves no error behind; the rows below use 0 for the version, 1 to 6 for the text items
  // and 7 and 8 for the dates.
  auto item = [&api](int i) {
    const QString value = QString::fromStdU16String(api.GetDocInfoItem(i));
    api.TakeErrorCode();  // a date that cannot be normalised is simply empty
    return value;
  };
  const QFileInfo info(fileName);
  QString folder = info.absolutePath();
  // absolutePath ends in a slash only for a root folder, so one is added otherwise and the
  // Location row ends in a slash either way.
  if (!folder.endsWith(u'/')) folder += u'/';

  // Each label is padded to the widest, so that the values line up.
  const std::pair<QString, QString> rows[] = {
      {QCoreApplication::translate("DocumentProperties", "File"), info.fileName()},
      {QCoreApplication::translate("DocumentProperties", "Author"), item(1)},
      {QCoreApplication::translate("DocumentProperties", "Title"), item(2)},
      {QCoreApplication::translate("DocumentProperties", "Subject"), item(3)},
      {QCoreApplication::translate("DocumentProperties", "Keyword"), item(4)},
      {QCoreApplication::translate("DocumentProperties", "Creator"), item(5)},
      {QCoreApplication::translate("DocumentProperties", "Producer"), item(6)},
      {QCoreApplication::translate("DocumentProperties", "Created on"), FormatPdfDate(item(7))},
      {QCoreApplication::translate("DocumentProperties", "Modified on"), FormatPdfDate(item(8))},
      {QCoreApplication::translate("DocumentProperties", "PDF Version"), item(0)},
      {QCoreApplication::translate("DocumentProperties", "Location"), folder},
      {QCoreApplication::translate("DocumentProperties", "File Size"),
       //: The file's size in kilobytes (%1) and in bytes (%2)
       QCoreApplication::translate("DocumentProperties", "%1KB(%2 Bytes)")
           .arg(Decimal(std::nearbyint(double(n) * 100.0 / 1024.0) / 100.0), QString::number(n))},
      {QCoreApplication::translate("DocumentProperties", "Page Size"),
       //: The page's width and height in inches
       QCoreApplication::translate("DocumentProperties", "%1 x %2 in")
           .arg(Decimal(Hundredths(api.GetActivePageWidth(ViewGeometry::kPageUnits))),
                Decimal(Hundredths(api.GetActivePageHeight(ViewGeometry::kPageUnits))))},
      {QCoreApplication::translate("DocumentProperties", "Total Page"), QString::number(pageCount)},
      {QCoreApplication::translate("DocumentProperties", "Fast View"),
       api.GetLinearizedFlag() == 1 ? QCoreApplication::translate("DocumentProperties", "Yes")
                                    : QCoreApplication::translate("DocumentProperties", "No")},
      {QCoreApplication::translate("DocumentProperties", "Encryption"),
       api.GetEncryptionKind() != 0
           ? QCoreApplication::translate("DocumentProperties", "%1-bit encryption").arg(api.GetEncryptionKeyBits())
           : QCoreApplication::translate("DocumentProperties", "No")},
  };
  qsizetype labelWidth = 0;
  // The widest label sets the column: if "Modified on", 11 characters, is widest, every label is
  // padded to 12 before ": ", so all values start at the same column.
  for (const auto& row : rows) labelWidth = std::max(labelWidth, row.first.size());
  QStringList lines;
  for (const auto& [label, value] : rows) lines << label.leftJustified(labelWidth + 1) + QStringLiteral(": ") + value;
  // This empty entry becomes the blank line between the facts and the security block.
  lines << QString();
  QStringList securityLabels;
  // The security labels get their own column, at least 34 wide and widened when a translated label
  // is longer, independent of the first block's width.
  qsizetype securityWidth = 34;
  for (int i = 0; i < 11; ++i) {
    // The engine's label for item i is translated in the "DocumentProperties" context, where
    // kEngineSecurityTexts marks the engine's strings for translation.
    securityLabels << QCoreApplication::translate("DocumentProperties", TKestrel::SecurityItemLabel(i));
    securityWidth = std::max(securityWidth, securityLabels.back().size());
  }
  for (int i = 0; i < 11; ++i) {
    // Each item's code is read and the engine's error code cleared, as for the info items.
    const int code = api.GetSecurityItemCode(i);
    api.TakeErrorCode();
    QString line = securityLabels[i].leftJustified(securityWidth + 1) + QStringLiteral(": ");
    // A code with no text leaves the line ending in ": ".
    if (const char* said = TKestrel::SecurityCodeText(code)) line += QCoreApplication::translate("DocumentProperties", said);
    lines << line;
  }
  // Lines are joined with "\n" and no newline follows the last.
  text = lines.join(QStringLiteral("\n"));
  return true;
}

}  // namespace DocumentProperties
