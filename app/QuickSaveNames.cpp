// SPDX-License-Identifier: Apache-2.0
#include "app/QuickSaveNames.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace QuickSaveNames {

namespace {

// Adds one to a run of decimal digits, keeping its width ("0999" -> "1000").
QString Increment(const QString& digits) {
  QString out = digits;
  // Walks back from the last digit, turning each 9 into 0 while the carry moves left.
  int i = static_cast<int>(out.size()) - 1;
  while (i >= 0 && out[i] == u'9') out[i--] = u'0';
  // Every digit was 9, so a 1 goes in front: "999" becomes "000" and then "1000"; an empty run
  // gives "1".
  if (i < 0) return u'1' + out;
  out[i] = QChar(out[i].unicode() + 1);
  return out;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Compares two runs of digits by value.
bool LessNumber(const QString& a, const QString& b) {
  // Leading zeros are skipped, but the last digit is always kept, so "000" compares as "0".
  qsizetype i = 0, j = 0;
  while (i + 1 < a.size() && a[i] == u'0') ++i;
  while (j + 1 < b.size() && b[j] == u'0') ++j;
  const QString x = a.mid(i), y = b.mid(j);
  // Without leading zeros, the longer run is the larger number, and runs of equal length compare
  // as text: "0042" against "7" compares "42" with "7", and "42" is larger.
  return x.size() != y.size() ? x.size() < y.size() : x < y;
}

}  // namespace

QString NextNumberText(const QString& text) {
  // Only text before the last '.' counts, so "scan041.png" gives "042".
  const qsizetype dot = text.lastIndexOf(u'.');
  const QString part = dot >= 0 ? text.left(dot) : text;
  qsizetype start = part.size();
  while (start > 0 && IsDigit(part[start - 1])) --start;
  if (start == part.size()) return {};
  return Increment(part.mid(start));
}

QString NextSequenceNumber(const QStringList& names, const QString& prefix, const QString& extension, int digits) {
  QString largest;
  const QString suffix = u'.' + extension;
  for (const QString& name : names) {
    if (!name.startsWith(prefix, Qt::CaseInsensitive) || !name.endsWith(suffix, Qt::CaseInsensitive)) continue;
    // The part between prefix and suffix; a name that is exactly prefix plus suffix has none and
    // is skipped.
    const qsizetype length = name.size() - prefix.size() - suffix.size();
    if (length <= 0) continue;
    const QString number = name.mid(prefix.size(), length);
    if (!std::all_of(number.begin(), number.end(), IsDigit)) continue;
    // Compared by value, so "10" beats "9" and "007" beats "6".
    if (largest.isEmpty() || LessNumber(largest, number)) largest = number;
  }
  const QString next = largest.isEmpty() ? QStringLiteral("1") : Increment(largest);
  // Zero-padded to the width: largest "009" gives "010", and "999" gives "1000", which stays four
  // wide.
  return next.size() >= digits ? next : QString(digits - next.size(), u'0') + next;
}

QString NextSequenceFileName(const QString& folder, const QString& prefix, const QString& extension, int digits) {
  // Hidden and system files are listed too, so their numbers also count.
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  return folder + u'/' + prefix + NextSequenceNumber(names, prefix, extension, digits) + u'.' + extension;
}

QString FileNameFromText(const QString& text, int maxLength, const QString& fallback, int maxBytes) {
  static const QString spaced = QStringLiteral("~#$%&/\\+-:@^;*?<>|\"'\r\n");
  QString source = text;
  source.replace(u',', u' ').replace(u'.', u' ');
  QString built;
  for (QChar c : source) {
    // The text is cut only at a space once maxLength is reached, so a word is not split.
    if (c == u' ' && built.size() >= maxLength) break;
    built += spaced.contains(c) || c.unicode() < 0x20 ? QChar(u' ') : c;
  }
  QString single;
  for (qsizetype i = 0; i < built.size(); ++i) {
    single += built[i];
    // Each pair of spaces loses one space in a single pass, so three spaces leave two.
    if (built[i] == u' ' && i + 1 < built.size() && built[i + 1] == u' ') ++i;
  }
  single = single.trimmed();
  while (single.toUtf8().size() > maxBytes) single.chop(single.size() >= 2 && single.back().isLowSurrogate() ? 2 : 1);
  single = single.trimmed();
  if (single.isEmpty() || single == QStringLiteral(".") || single == QStringLiteral("..")) return fallback;
  return single;
}

QString FreeFileName(const QString& fileName) {
  if (!QFileInfo::exists(fileName)) return fileName;
  const qsizetype dot = fileName.lastIndexOf(u'.');
  // A dot counts only after the last '/', so a dot in a folder name is not taken as the extension.
  const QString before = dot > fileName.lastIndexOf(u'/') ? fileName.left(dot) : fileName;
  const QString after = dot > fileName.lastIndexOf(u'/') ? fileName.mid(dot + 1) : QString();
  for (int n = 1;; ++n) {
    // With "out/a.png" taken, the first try is "out/a___1___.png".
    const QString name = before + QStringLiteral("___") + QString::number(n) + QStringLiteral("___.") + after;
    if (!QFileInfo::exists(name)) return name;
  }
}

}  // namespace QuickSaveNames
