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
  if (!document_->IsOpen()) return;
  TPrinter& printer = ::Printer();
  if (printer.Printers().empty()) printer.Refresh();  // one may have been added since
  // Without a printer the dialog still offers printing to a PDF file.
  const bool noPrinter = printer.Printers().empty();
  QString chosen = noPrinter ? QString() : QString::fromStdString(printer.PrinterName());
  QString pdfFile;
  int from = 0, to = 0;
  if (!dialogs_->PrintDialog(this, document_->PageCount(), chosen, pdfFile, from, to)) return;
  if (pdfFile.isEmpty() && noPrinter) {
    Notify(tr("No printer is installed."));
    return;
  }
  if (pdfFile.isEmpty() && !chosen.isEmpty()) printer.SetPrinter(chosen.toStdString());
  // The dialog gives 0 to 0 for all pages (and for the selection).
  if (from <= 0 || to <= 0) {
    from = 1;
    to = document_->PageCount();
  }
  const int32_t options =
      PdfApi->BuildPrintOptionWord(kShrinkToFit, 1, QFileInfo(document_->File()).fileName().toStdU16String());
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  int32_t done = 0;
  if (pdfFile.isEmpty()) {
    done = PdfApi->PrintToPrinter(QString::fromStdString(printer.PrinterName()).toStdU16String(), from, to, options);
  } else {
    // The same job, written to the file on the paper of the chosen (or no) printer.
    PdfApi->PrintToFileName = pdfFile.toStdU16String();
    done = PdfApi->RunPrintJob(PdfApi->GetPrinterObject(), from, to, options);
    PdfApi->PrintToFileName.clear();
  }
  QGuiApplication::restoreOverrideCursor();
  if (done != 1) {
    const QString why = QString::fromStdString(PdfApi->PrintErrorText);
    Notify(why.isEmpty() ? tr("The document could not be printed.")
                         : tr("The document could not be printed: %1.").arg(why));
  } else if (!pdfFile.isEmpty()) {
    ShowStatus(tr("Printed to %1.").arg(pdfFile));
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
  if (!document_->IsOpen()) return;
  QString text, error;
  if (!DocumentProperties::Text(*PdfApi, document_->File(), document_->PageCount(), text, error)) {
    dialogs_->ShowMessage(this, ProductName, error);
    return;
  }
  dialogs_->ShowMessage(this, tr("Document Properties"), text);
}
