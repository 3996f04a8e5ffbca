// SPDX-License-Identifier: Apache-2.0
// The crop area's text in its three forms: the form kept in the settings file
// and chosen in the page menu or the settings dialog, and what Copy as text
// and the area's text file hold in each (with an HTML table beside the
// copied table).
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/SaveSettingsDialog.h"
#include "app/TableHtml.h"
#include "app/ViewerSettings.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

namespace {

// The cells of the test page's table: three rows of two, the first cell
// empty (as a table's corner often is), with characters that HTML must escape.
const char* const kCells[3][2] = {{"", "City"}, {"Ann Lee", "New York"}, {"R&D <2>", "\"Oslo\""}};

// A letter page holding the table, its left column at 72 points, its right
// at 272, its rows 24 points apart from 100 points below the top.
QByteArray TablePdf() {
  QByteArray content = "BT /F1 12 Tf";
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      content += " 1 0 0 1 " + QByteArray::number(72 + 200 * column) + ' ' + QByteArray::number(792 - 100 - 24 * row) +
                 " Tm (" + QByteArray(kCells[row][column]) + ") Tj";
    }
  }
  content += " ET";
  return TestPdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
                            " /Contents 4 0 R >>",
                            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// The cells of every <td> of an HTML table, row by row, unescaped.
QList<QStringList> HtmlCells(const QString& html) {
  QList<QStringList> rows;
  static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>")), cell(QStringLiteral("<td[^>]*>(.*?)</td>"));
  for (auto r = row.globalMatch(html); r.hasNext();) {
    QStringList cells;
    for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();) {
      QString text = c.next().captured(1);
      text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
      text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
      cells << text;
    }
    rows << cells;
  }
  return rows;
}

// text's lines with LF line ends, without the blank lines at its start and
// end; with keepTabs the tabs of empty cells at a line's start or end stay,
// otherwise the spaces and tabs at the text's start and end go.
QString Lines(QString text, bool keepTabs) {
  text.remove(u'\r');
  if (!keepTabs) return text.trimmed();
  QStringList lines = text.split(u'\n');
  while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  return lines.join(u'\n');
}

QList<QStringList> AsLists(const std::vector<std::vector<std::u16string>>& rows) {
  QList<QStringList> out;
  for (const auto& row : rows) {
    QStringList cells;
    for (const auto& cell : row) cells << QString::fromStdU16String(cell);
    out << cells;
  }
  return out;
}

}  // namespace

class CropTextFormsTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void settingsFileKeepsTheForm_data();
  void settingsFileKeepsTheForm();
  void tableHtmlEscapesItsCellsAndMarksNumbers();
  void menuAndSettingsDialogChooseTheForm();
  void copyAndSaveInEachForm_data();
  void copyAndSaveInEachForm();

 private:
  // The crop tool on, with an area around the whole table.
  void SelectTable(TMainWindow& w);
  QTemporaryDir dir_;
  QString table_;
};

void CropTextFormsTest::init() {
  QVERIFY(dir_.isValid());
  table_ = dir_.filePath("table.pdf");
  QVERIFY(TestPdf::Write(table_, TablePdf()));
  QFile::remove(SettingsFile());
}

void CropTextFormsTest::SelectTable(TMainWindow& w) {
  if (w.Crop().State() != 1) w.Widgets().CropButton->trigger();
  QCOMPARE(w.Crop().State(), 1);
  // Points of the page to pixels of its bitmap, a margin of 20 points round
  // the table's cells.
  const double scale = w.DisplayResolution() / 72.0;
  const QPoint origin = w.PageViewWidget()->PictureOrigin().toPoint();
  const QPoint from = origin + QPoint(qRound(52 * scale), qRound(70 * scale));
  const QPoint to = origin + QPoint(qRound(400 * scale), qRound(170 * scale));
  QTest::mousePress(w.PageViewWidget(), Qt::LeftButton, {}, from);
  QTest::mouseMove(w.PageViewWidget(), (from + to) / 2);
  QTest::mouseMove(w.PageViewWidget(), to);
  QTest::mouseRelease(w.PageViewWidget(), Qt::LeftButton, {}, to);
  QVERIFY(!w.Crop().Rect().isEmpty());
}

void CropTextFormsTest::settingsFileKeepsTheForm_data() {
  QTest::addColumn<QString>("stored");  // empty: no CropTextForm in the file
  QTest::addColumn<int>("form");
  QTest::newRow("missing") << QString() << 0;
  QTest::newRow("layout") << "0" << 0;
  QTest::newRow("joined") << "1" << 1;
  QTest::newRow("table") << "2" << 2;
  QTest::newRow("newer form") << "3" << 0;
  QTest::newRow("negative") << "-1" << 0;
  QTest::newRow("not a number") << "table" << 0;
}

void CropTextFormsTest::settingsFileKeepsTheForm() {
  QFETCH(QString, stored);
  QFETCH(int, form);
  const QString file = dir_.filePath("forms.ini");
  QFile::remove(file);
  {
    QSettings store(file, QSettings::IniFormat);
    store.setValue("CRLFLineEnds", false);
    if (!stored.isEmpty()) store.setValue("CropTextForm", stored);
  }
  TViewerSettings read;
  read.CropTextForm = 1;  // what was there before does not survive a load
  {
    QSettings store(file, QSettings::IniFormat);
    read.Load(store);
  }
  QCOMPARE(read.CropTextForm, form);
  // Written and read back as it is.
  read.CropTextForm = 2;
  {
    QSettings store(file, QSettings::IniFormat);
    QVERIFY(read.Save(store));
  }
  TViewerSettings again;
  QSettings store(file, QSettings::IniFormat);
  again.Load(store);
  QCOMPARE(again.CropTextForm, 2);
}

void CropTextFormsTest::tableHtmlEscapesItsCellsAndMarksNumbers() {
  const QString html = TableAsHtml({{u"a & b", u"<x>"}, {u"\"q\"", u"two\nlines"}, {}});
  QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
  QVERIFY(html.contains(QStringLiteral("<tr><td>a &amp; b</td><td>&lt;x&gt;</td></tr>")));
  QVERIFY(html.contains(QStringLiteral("<tr><td>&quot;q&quot;</td><td>two<br>lines</td></tr>")));
  QVERIFY(html.contains(QStringLiteral("<tr></tr>")));
  QCOMPARE(html.count(QStringLiteral("<table>")), 1);
  QVERIFY(TableAsHtml({}).contains(QStringLiteral("<table>\n</table>")));
  // A cell that shows a number carries its value and a format that groups
  // and rounds it as shown; text that only holds digits stays text.
  const QString numbers = TableAsHtml({{u"¥ 175,820", u"-12.50", u"(1,234.5)", u"7.5%", u"12", u"Room 12"}});
  QVERIFY2(numbers.contains(QStringLiteral("<td sdval=\"175820\" sdnum=\"1033;1033;#,##0\">¥ 175,820</td>")),
           qPrintable(numbers));
  QVERIFY(numbers.contains(QStringLiteral("<td sdval=\"-12.5\" sdnum=\"1033;1033;0.00\">-12.50</td>")));
  QVERIFY(numbers.contains(QStringLiteral("<td sdval=\"-1234.5\" sdnum=\"1033;1033;#,##0.00\">(1,234.5)</td>")));
  QVERIFY(numbers.contains(QStringLiteral("<td sdval=\"0.075\" sdnum=\"1033;1033;0.00%\">7.5%</td>")));
  QVERIFY(numbers.contains(QStringLiteral("<td sdval=\"12\" sdnum=\"1033;1033;General\">12</td>")));
  QVERIFY(numbers.contains(QStringLiteral("<td>Room 12</td>")));
}

void CropTextFormsTest::menuAndSettingsDialogChooseTheForm() {
  auto w = MakeWindow(table_);
  for (int form = 0; form < 3; ++form) {
    QVERIFY(w->Widgets().PageMenuTextFormItem(form));
    QVERIFY(w->Widgets().PageMenu->actions().contains(w->Widgets().PageMenuTextFormItem(form)));
  }
  QCOMPARE(w->Widgets().PageMenuTextFormItem(0)->text(), QStringLiteral("Text as &laid out"));
  // The menu ticks the form of the settings when it opens.
  emit w->Widgets().PageMenu->aboutToShow();
  QVERIFY(w->Widgets().PageMenuTextFormItem(0)->isChecked());
  w->Widgets().PageMenuTextFormItem(2)->trigger();
  QCOMPARE(w->ViewerSettings().CropTextForm, 2);
  emit w->Widgets().PageMenu->aboutToShow();
  QCOMPARE(QList<bool>({w->Widgets().PageMenuTextFormItem(0)->isChecked(), w->Widgets().PageMenuTextFormItem(1)->isChecked(),
                        w->Widgets().PageMenuTextFormItem(2)->isChecked()}),
           QList<bool>({false, false, true}));
  // The settings dialog shows it and changes it.
  dialogs_->modal = [&](QDialog& d) {
    auto& f = dynamic_cast<TSaveSettingsDialog&>(d);
    QCOMPARE(f.CropTextFormCombo->currentIndex(), 2);
    QCOMPARE(f.CropTextFormCombo->itemText(1), QStringLiteral("Text joined"));
    f.CropTextFormCombo->setCurrentIndex(1);
    f.OnOk();
  };
  w->SettingsAndShortcuts().GeneralSettings();
  QCOMPARE(w->ViewerSettings().CropTextForm, 1);
  emit w->Widgets().PageMenu->aboutToShow();
  QVERIFY(w->Widgets().PageMenuTextFormItem(1)->isChecked());
  // And the settings file keeps it.
  w->close();
  QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value("CropTextForm").toInt(), 1);
}

void CropTextFormsTest::copyAndSaveInEachForm_data() {
  QTest::addColumn<int>("form");
  QTest::newRow("layout") << int(TKestrel::kTextLayout);
  QTest::newRow("joined") << int(TKestrel::kTextJoined);
  QTest::newRow("table") << int(TKestrel::kTextTable);
}

void CropTextFormsTest::copyAndSaveInEachForm() {
  QFETCH(int, form);
  auto w = MakeWindow(table_);
  w->Widgets().PageMenuTextFormItem(form)->trigger();
  SelectTable(*w);

  // What the engine reads in the same area in that form, from a document of
  // its own.
  const QRect area = w->Crop().Rect();
  const double d = w->DisplayResolution();
  TKestrel engine;
  QCOMPARE(engine.OpenDocumentFile(table_.toStdU16String(), u""), 1);
  engine.ActivatePage(1);
  engine.ChooseUnits(TKestrel::kUnitInches);
  engine.ChooseOriginCorner(1);
  engine.LimitTextToArea(area.x() / d, area.y() / d, area.width() / d, area.height() / d);
  engine.TextForm = form;
  const bool table = form == TKestrel::kTextTable;
  const QString expected = Lines(QString::fromStdU16String(engine.ExtractActivePageText(8)), table);
  QVERIFY2(expected.contains(QStringLiteral("Ann Lee")), qPrintable(expected));

  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  w->CropCopy().CopyAsText();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  QVERIFY(copied);
  QCOMPARE(Lines(copied->text(), table), expected);
  if (table) {
    // The table as HTML too: the engine's cells, escaped.
    QVERIFY(copied->hasHtml());
    QCOMPARE(HtmlCells(copied->html()), AsLists(engine.ExtractActivePageTable()));
    QVERIFY(copied->html().contains(QStringLiteral("R&amp;D &lt;2&gt;")));
  } else {
    QVERIFY(!copied->hasHtml());
  }

  // The area's text file holds the same text.
  const QString file = dir_.filePath(QStringLiteral("area-%1.txt").arg(form));
  QString error;
  QVERIFY2(w->SaveSendPrint().WriteCropAreaText(file, error), qPrintable(error));
  QFile saved(file);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(Lines(QString::fromUtf8(saved.readAll()), table), expected);

  // Other text (search, whole pages) keeps the lines as laid out.
  QCOMPARE(w->Engine().TextForm, int(TKestrel::kTextLayout));
}

QTEST_MAIN(CropTextFormsTest)
#include "test_app_crop_text_forms.moc"
