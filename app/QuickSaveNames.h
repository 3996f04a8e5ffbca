// SPDX-License-Identifier: Apache-2.0
// The names Quick Save gives its files: sequence numbers found in the output
// folder, and names made from the crop area's text.
#pragma once

#include <QString>
#include <QStringList>

namespace QuickSaveNames {

// The number after the one that ends text: "041" gives "042", "999" gives
// "1000"; empty when text does not end in a digit.
QString NextNumberText(const QString& text);
// Among names, those made of prefix, digits only, "." and extension (letters
// in any case); the largest number + 1, zero-padded to at least digits digits
// (1 when none matches).
QString NextSequenceNumber(const QStringList& names, const QString& prefix, const QString& extension, int digits);
// The next sequence name in folder: folder + "/" + prefix + number + "." + extension.
QString NextSequenceFileName(const QString& folder, const QString& prefix, const QString& extension, int digits);

// A file name (without extension) made from text: "," and "." become spaces,
// the characters ~ # $ % & / \ + - : @ ^ ; * ? < > | " ' CR LF become spaces,
// the text is cut at the first space at or after maxLength characters, each
// double space is made single in one pass and the ends are trimmed. The
// fallback when nothing is left, or when the result would be "." or "..";
// at most maxBytes bytes of UTF-8 (cut at a character boundary).
QString FileNameFromText(const QString& text, int maxLength, const QString& fallback, int maxBytes);

// A name not yet taken: fileName itself when free, else the part before the
// last "." + "___" + n + "___" + "." + extension for the first free n from 1.
QString FreeFileName(const QString& fileName);

}  // namespace QuickSaveNames
