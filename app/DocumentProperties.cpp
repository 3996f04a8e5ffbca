// SPDX-License-Identifier: Apache-2.0
#include "app/DocumentProperties.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <cmath>

#include "api/Kestrel.h"

namespace DocumentProperties {

namespace {

// The shortest general form of a number (at most 15 significant digits, no
// trailing zeros) with the user's decimal separator.
QString Decimal(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'g', 15);
}

// value rounded to hundredths, halves to the even neighbour.
double Hundredths(double value) { return std::nearbyint(value * 100.0) / 100.0; }

}  // namespace

QString FormatPdfDate(const QString& date) {
  if (date.isEmpty()) return {};
  return date.mid(2, 4) + u'-' + date.mid(6, 2) + u'-' + date.mid(8, 2) + u' ' + date.mid(10, 2) + u':' +
         date.mid(12, 2) + u':' + date.mid(14, 2);
}

bool Text(TKestrel& api, const QString& fileName, int pageCount, QString& text, QString& error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString());
    return false;
  }
  const qint64 n = file.size();
  file.close();

  auto item = [&api](int i) {
    const QString value = QString::fromStdU16String(api.GetDocInfoItem(i));
    api.TakeErrorCode();  // a date that cannot be normalised is simply empty
    return value;
  };
  const QFileInfo info(fileName);
  QString folder = info.absolutePath();
  if (!folder.endsWith(u'/')) folder += u'/';

  QStringList lines;
  lines << QStringLiteral("File        : ") + info.fileName()
        << QStringLiteral("Author      : ") + item(1)
        << QStringLiteral("Title       : ") + item(2)
        << QStringLiteral("Subject     : ") + item(3)
        << QStringLiteral("Keyword     : ") + item(4)
        << QStringLiteral("Creator     : ") + item(5)
        << QStringLiteral("Producer    : ") + item(6)
        << QStringLiteral("Created on  : ") + FormatPdfDate(item(7))
        << QStringLiteral("Modified on : ") + FormatPdfDate(item(8))
        << QStringLiteral("PDF Version : ") + item(0)
        << QStringLiteral("Location    : ") + folder
        << QStringLiteral("File Size   : ") + Decimal(std::nearbyint(double(n) * 100.0 / 1024.0) / 100.0) +
               QStringLiteral("KB(") + QString::number(n) + QStringLiteral(" Bytes)")
        << QStringLiteral("Page Size   : ") + Decimal(Hundredths(api.GetActivePageWidth())) + QStringLiteral(" x ") +
               Decimal(Hundredths(api.GetActivePageHeight())) + QStringLiteral(" in")
        << QStringLiteral("Total Page  : ") + QString::number(pageCount)
        << QStringLiteral("Fast View   : ") + (api.GetLinearizedFlag() == 1 ? QStringLiteral("Yes") : QStringLiteral("No"))
        << QStringLiteral("Encryption  : ") +
               (api.GetEncryptionKind() != 0 ? QString::number(api.GetEncryptionKeyBits()) + QStringLiteral("-bit encryption")
                                             : QStringLiteral("No"))
        << QString();
  for (int i = 0; i < 11; ++i) {
    const int code = api.GetSecurityItemCode(i);
    api.TakeErrorCode();
    QString line = QString::asprintf("%-35s: ", TKestrel::SecurityItemLabel(i));
    if (const char* said = TKestrel::SecurityCodeText(code)) line += QLatin1String(said);
    lines << line;
  }
  text = lines.join(QStringLiteral("\n"));
  return true;
}

}  // namespace DocumentProperties
