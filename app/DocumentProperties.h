// SPDX-License-Identifier: Apache-2.0
// The document properties box: information entries, file and page facts,
// encryption and permissions of the open document as one text.
#pragma once

#include <QString>

class TKestrel;

namespace DocumentProperties {

// "D:YYYYMMDDHHmmSS..." (the engine's normalised date) as "YYYY-MM-DD HH:mm:SS";
// the time zone is not shown. An empty date gives an empty text.
QString FormatPdfDate(const QString& date);

// The box's text for the selected document of api, opened from fileName, with
// pageCount pages; its selected page's size is shown in inches, whatever
// unit the engine has chosen. False, with the reason in error, when the file cannot be opened
// to learn its size.
bool Text(TKestrel& api, const QString& fileName, int pageCount, QString& text, QString& error);

}  // namespace DocumentProperties
