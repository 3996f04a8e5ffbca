// SPDX-License-Identifier: Apache-2.0
// Fuzzes the names Quick Save makes: from the crop area's text, and the
// sequence number among a folder's names. A name never holds "/" and never is
// "." or "..", stays within its byte budget, and the next number is larger
// than every matching one.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "app/QuickSaveNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int length = data[0];
  const int bytes = 8 + data[1];
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
  const QString name = QuickSaveNames::FileNameFromText(text, length, QStringLiteral("fallback"), bytes);
  if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") || name == QStringLiteral("..") ||
      name.toUtf8().size() > std::max(bytes, 8)) {
    std::abort();
  }
  const QStringList names = text.split(u'\n');
  const QString next = QuickSaveNames::NextSequenceNumber(names, QStringLiteral("report"), QStringLiteral("png"), 3);
  if (next.size() < 3) std::abort();
  for (QChar c : next) {
    if (c < u'0' || c > u'9') std::abort();
  }
  const QString following = QuickSaveNames::NextSequenceNumber(names + QStringList{"report" + next + ".png"},
                                                               QStringLiteral("report"), QStringLiteral("png"), 3);
  if (following == next) std::abort();
  (void)QuickSaveNames::NextNumberText(text);
  return 0;
}
