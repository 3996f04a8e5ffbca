// SPDX-License-Identifier: Apache-2.0
#include "app/TableHtml.h"

#include <QMimeData>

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
      html += QStringLiteral("<td>") + text + QStringLiteral("</td>");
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
