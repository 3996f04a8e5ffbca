// SPDX-License-Identifier: Apache-2.0
#include "app/TableHtml.h"

#include <QMimeData>

#include "text/TextForms.h"

namespace {

// The attributes that make a spreadsheet take a cell as the number it
// shows: its value, and a number format of the spreadsheet's own that
// groups and rounds it as the page does. Empty for a cell of text.
QString NumberAttributes(const std::u16string& cell) {
  TCellNumber number;
  if (!ReadCellNumber(cell, number)) return {};
  const char* format = number.Percent ? (number.Decimals > 0 ? "0.00%" : "0%")
                       : number.Grouped ? (number.Decimals > 0 ? "#,##0.00" : "#,##0")
                       : number.Decimals > 0 ? "0.00"
                                             : "General";
  return QStringLiteral(" sdval=\"%1\" sdnum=\"1033;1033;%2\"")
      .arg(QString::number(number.Value, 'g', 15), QLatin1String(format));
}

}  // namespace

QString TableAsHtml(const std::vector<std::vector<std::u16string>>& rows) {
  // The character set is named: a paste that reads the bytes without it
  // would take them as Latin-1.
  QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>\n");
  for (const auto& row : rows) {
    html += QStringLiteral("<tr>");
    for (const std::u16string& cell : row) {
      QString text = QString::fromStdU16String(cell).toHtmlEscaped();
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      text.replace(u'\n', QStringLiteral("<br>"));
      html += QStringLiteral("<td") + NumberAttributes(cell) + u'>' + text + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr>\n");
  }
  html += QStringLiteral("</table></body></html>\n");
  return html;
}

QMimeData* MakeTextMimeData(const QString& text, const QString& html) {
  auto* data = new QMimeData;
  data->setText(text);
  if (!html.isEmpty()) data->setHtml(html);
  return data;
}
