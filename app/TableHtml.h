// SPDX-License-Identifier: Apache-2.0
// A table of text as HTML, for the clipboard beside its tab-separated plain
// text: spreadsheets and word processors paste the HTML table as cells.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QMimeData;

// rows as one HTML document holding a <table> with a <tr> per row and a <td>
// per cell, the cells' text escaped (&, <, >, ") and a line end inside a cell
// written as <br>. A cell that shows a number ("¥ 175,820", "-12.5%") carries
// its value and a number format as spreadsheets read them from HTML, so that
// a paste gives a number, not text. No rows give a table without rows.
QString TableAsHtml(const std::vector<std::vector<std::u16string>>& rows);

// A clipboard payload of plain text and, when html is not empty, the same
// text as HTML. The caller hands it to the clipboard, which takes it over.
QMimeData* MakeTextMimeData(const QString& text, const QString& html);
