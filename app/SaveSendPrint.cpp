// SPDX-License-Identifier: Apache-2.0
// Saving, sending and printing: the commands that write the crop area, the
// page or the document for the user, another program or the printer.

#include "app/SaveSendPrint.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

#include "app/DocumentProperties.h"
#include "app/OpenDocument.h"
#include "app/ViewerDialogs.h"
#include "platform/Printer.h"
#include "api/Kestrel.h"

namespace {

// The print job's scaling: a page larger than the paper is shrunk to fit it,
// a page that fits keeps its actual size.
constexpr int32_t kShrinkToFit = 2;

}  // namespace

void TSaveSendPrint::Print() {
  if (!document_.IsOpen()) return;
  TPrinter& printer = ::Printer();
  if (printer.Printers().empty()) printer.Refresh();  // one may have been added since
  // Without a printer the dialog still offers printing to a PDF file.
  const bool noPrinter = printer.Printers().empty();
  QString chosen = noPrinter ? QString() : QString::fromStdString(printer.PrinterName());
  QString pdfFile;
  int from = 0, to = 0;
  if (!host_.Dialogs().PrintDialog(&host_.DialogParent(), document_.PageCount(), chosen, pdfFile, from, to)) return;
  if (pdfFile.isEmpty() && noPrinter) {
    host_.Notify(tr("No printer is installed."));
    return;
  }
  if (pdfFile.isEmpty() && !chosen.isEmpty()) printer.SetPrinter(chosen.toStdString());
  // The dialog gives 0 to 0 for all pages (and for the selection).
  if (from <= 0 || to <= 0) {
    from = 1;
    to = document_.PageCount();
  }
  const int32_t options =
      Engine().BuildPrintOptionWord(kShrinkToFit, 1, QFileInfo(document_.File()).fileName().toStdU16String());
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  int32_t done = 0;
  if (pdfFile.isEmpty()) {
    done = Engine().PrintToPrinter(QString::fromStdString(printer.PrinterName()).toStdU16String(), from, to, options);
  } else {
    // The same job, written to the file on the paper of the chosen (or no) printer.
    Engine().PrintToFileName = pdfFile.toStdU16String();
    done = Engine().RunPrintJob(Engine().GetPrinterObject(), from, to, options);
    Engine().PrintToFileName.clear();
  }
  QGuiApplication::restoreOverrideCursor();
  if (done != 1) {
    const QString why = QString::fromStdString(Engine().PrintErrorText);
    host_.Notify(why.isEmpty() ? tr("The document could not be printed.")
                               : tr("The document could not be printed: %1.").arg(why));
  } else if (!pdfFile.isEmpty()) {
    host_.ShowStatus(tr("Printed to %1.").arg(pdfFile));
  }
}

void TSaveSendPrint::PrinterSetup() {
  TPrinter& printer = ::Printer();
  QString chosen = QString::fromStdString(printer.PrinterName());
  QString media;
  bool landscape = false;
  if (!host_.Dialogs().PrinterSetup(&host_.DialogParent(), chosen, media, landscape) || chosen.isEmpty()) return;
  printer.SetPrinter(chosen.toStdString());
  SetPrinterOption(printer.DeviceMode(), "media", media.toStdString());
  SetPrinterOption(printer.DeviceMode(), "orientation-requested", landscape ? "4" : "");
}

void TSaveSendPrint::Properties() {
  if (!document_.IsOpen()) return;
  QString text, error;
  if (!DocumentProperties::Text(Engine(), document_.File(), document_.PageCount(), text, error)) {
    host_.Dialogs().ShowMessage(&host_.DialogParent(), host_.ProgramName(), error);
    return;
  }
  host_.Dialogs().ShowMessage(&host_.DialogParent(), tr("Document Properties"), text);
}
