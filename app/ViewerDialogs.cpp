// SPDX-License-Identifier: Apache-2.0
#include "app/ViewerDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

void TQtViewerDialogs::ShowMessage(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text);
}

// Uses a local QInputDialog instead of the static getText so the line edit's accessible
// description can be set before the dialog runs; value is only overwritten when the user accepts.
bool TQtViewerDialogs::InputText(QWidget* parent, const QString& title, const QString& prompt, QString& value,
                                 bool secret) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setTextValue(value);
  // A screen reader tells what the field asks for, as the label shows it.
  if (auto* field = dialog.findChild<QLineEdit*>()) field->setAccessibleDescription(prompt);
  // On cancel value keeps the default it came in with.
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue();
  return true;
}

// An empty result from the static open dialog counts as cancel, and fileName then keeps its start
// value; the caption is left empty.
bool TQtViewerDialogs::OpenFileName(QWidget* parent, const QString& filter, QString& fileName) {
  const QString chosen = QFileDialog::getOpenFileName(parent, QString(), fileName, filter);
  if (chosen.isEmpty()) return false;
  fileName = chosen;
  return true;
}

// The base version just runs exec() and passes its result code through; an override can return a
// code without showing the dialog.
int TViewerDialogs::RunModal(QDialog& dialog) { return dialog.exec(); }

bool TViewerDialogs::ChooseFolder(QWidget* parent, const QString& title, QString& folder) {
  // An empty result is taken as cancel, leaving folder as it was.
  const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
  if (chosen.isEmpty()) return false;
  folder = chosen;
  return true;
}

bool TViewerDialogs::SaveFileName(QWidget* parent, const QString& title, const QStringList& filters, int& filterIndex,
                                  const QString& defaultSuffix, QString& fileName) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  // filterIndex counts from 1; a value outside 1 to filters.size(), such as 0, leaves the dialog's
  // own filter choice.
  if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters.at(filterIndex - 1));
  // A name typed without an extension takes that of the chosen file type, as
  // it is chosen; defaultSuffix only where a type has none of its own.
  auto suffixFor = [&defaultSuffix](const QString& filter) {
    // For "PNG File (*.png)", start lands on "(*." and end on the bracket, so mid gives "png".
    // "All Files (*)" has no "(*." and "Images (*.png *.jpg)" gives "png *.jpg", which holds a
    // space and a star, so both fall back to defaultSuffix.
    const qsizetype start = filter.lastIndexOf(QStringLiteral("(*."));
    const qsizetype end = filter.indexOf(u')', start);
    const QString suffix = start < 0 || end < 0 ? QString() : filter.mid(start + 3, end - start - 3);
    return suffix.isEmpty() || suffix.contains(u'*') || suffix.contains(u' ') ? defaultSuffix : suffix;
  };
  // Set once for the filter shown first, then again on each filterSelected signal, so the default
  // suffix follows the user's pick while the dialog is open.
  dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &suffixFor](const QString& filter) { dialog.setDefaultSuffix(suffixFor(filter)); });
  // An accepted dialog with no selected file still counts as cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // indexOf gives -1 for a filter not in filters, which becomes 0 here; otherwise this is the
  // filter's position counted from 1.
  filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  fileName = dialog.selectedFiles().first();
  return true;
}

bool TViewerDialogs::Confirm(QWidget* parent, const QString& title, const QString& text) {
  // Anything but an explicit Yes reads as false.
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool TViewerDialogs::PrintDialog(QWidget* parent, int pageCount, QString& printer, QString& pdfFile, int& fromPage,
                                 int& toPage) {
  QPrinter device(QPrinter::HighResolution);
  // An empty printer leaves the device on its default printer.
  if (!printer.isEmpty()) device.setPrinterName(printer);
  QPrintDialog dialog(&device, parent);
  // The scheduler's printers and a PDF file: the job itself is made by the engine.
  dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection |
                    QAbstractPrintDialog::PrintToFile);
  // The range offered, and preselected, is 1 to pageCount.
  dialog.setMinMax(1, pageCount);
  dialog.setFromTo(1, pageCount);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Only a PDF output format together with an output file name counts as printing to a file. Then
  // printer is cleared and pdfFile set; otherwise pdfFile is cleared, so at most one of the two is
  // filled.
  const bool toFile = device.outputFormat() == QPrinter::PdfFormat && !device.outputFileName().isEmpty();
  printer = toFile ? QString() : device.printerName();
  pdfFile = toFile ? device.outputFileName() : QString();
  fromPage = dialog.fromPage();
  toPage = dialog.toPage();
  return true;
}

bool TViewerDialogs::PrinterSetup(QWidget* parent, QString& printer, QString& media, bool& landscape) {
  QPrinter device(QPrinter::HighResolution);
  if (!printer.isEmpty()) device.setPrinterName(printer);
  QPrintDialog dialog(&device, parent);
  dialog.setWindowTitle(QCoreApplication::translate("TViewerDialogs", "Printer Setup"));
  // Only the page-size choice is enabled. The printer, the page size and the orientation are read
  // back from the device once the dialog is accepted.
  dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return false;
  printer = device.printerName();
  // media is the QPageSize key of the layout's page size.
  media = device.pageLayout().pageSize().key();
  landscape = device.pageLayout().orientation() == QPageLayout::Landscape;
  return true;
}
