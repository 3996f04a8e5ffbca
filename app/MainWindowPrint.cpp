// SPDX-License-Identifier: Apache-2.0
// Printing and the document's properties: the print dialog and the print
// job, printer setup, and the document's facts in a box.

#include "app/MainWindow.h"

#include <QFileInfo>
#include <QGuiApplication>

#include "app/DocumentProperties.h"
#include "platform/Printer.h"
#include "api/Kestrel.h"

namespace {

// The print job's scaling: a page larger than the paper is shrunk to fit it,
// a page that fits keeps its actual size.
constexpr int32_t kShrinkToFit = 2;

}  // namespace

void TMainWindow::Print() {
  if (DocumentBasePath.isEmpty()) return;
  TPrinter& printer = ::Printer();
  if (printer.Printers().empty()) printer.Refresh();  // one may have been added since
  if (printer.Printers().empty()) {
    Notify(QStringLiteral("No printer is installed."));
    return;
  }
  QString chosen = QString::fromStdString(printer.PrinterName());
  int from = 0, to = 0;
  if (!dialogs_->PrintDialog(this, PageCount, chosen, from, to)) return;
  if (!chosen.isEmpty()) printer.SetPrinter(chosen.toStdString());
  // The dialog gives 0 to 0 for all pages (and for the selection).
  if (from <= 0 || to <= 0) {
    from = 1;
    to = PageCount;
  }
  const int32_t options =
      PdfApi->BuildPrintOptionWord(kShrinkToFit, 1, QFileInfo(DocumentFileName).fileName().toStdU16String());
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const int32_t done =
      PdfApi->PrintToPrinter(QString::fromStdString(printer.PrinterName()).toStdU16String(), from, to, options);
  QGuiApplication::restoreOverrideCursor();
  if (done != 1) {
    const QString why = QString::fromStdString(PdfApi->PrintErrorText);
    Notify(QStringLiteral("The document could not be printed") +
           (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why + u'.'));
  }
}

void TMainWindow::PrinterSetup() {
  TPrinter& printer = ::Printer();
  QString chosen = QString::fromStdString(printer.PrinterName());
  QString media;
  bool landscape = false;
  if (!dialogs_->PrinterSetup(this, chosen, media, landscape) || chosen.isEmpty()) return;
  printer.SetPrinter(chosen.toStdString());
  SetPrinterOption(printer.DeviceMode(), "media", media.toStdString());
  SetPrinterOption(printer.DeviceMode(), "orientation-requested", landscape ? "4" : "");
}

void TMainWindow::Properties() {
  if (DocumentBasePath.isEmpty()) return;
  QString text, error;
  PdfApi->ChooseUnits(TKestrel::kUnitInches);
  if (!DocumentProperties::Text(*PdfApi, DocumentFileName, PageCount, text, error)) {
    dialogs_->ShowMessage(this, ProductName, error);
    return;
  }
  dialogs_->ShowMessage(this, QStringLiteral("Document Properties"), text);
}
