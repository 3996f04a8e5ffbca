// SPDX-License-Identifier: Apache-2.0
#include "output/PrintTarget.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/TextConversion.h"
#include "core/Utilities.h"
#include "platform/JpegCodec.h"
#include "platform/Stream.h"

namespace {

// Every TPrintTarget between its construction and its destruction; the job's
// output reads it (PrinterAbortProc) while pages go out.
struct TLivePrinters {
  // The constructor, the destructor and PrinterAbortProc all take this lock before touching Items.
  std::mutex Lock;
  std::vector<TPrintTarget*> Items;
};

// A function-local static, built on first use, so the list exists before any target registers in
// it.
TLivePrinters& LivePrinters() {
  static TLivePrinters list;
  return list;
}


}  // namespace

// ---------------------------------------------------------------------------
// TPrintTarget

TPrintTarget::TPrintTarget(TPrinter* printer, bool useOwnDeviceContext,
                         const std::u16string& outputFileName)
    : FPrinter(printer), FOutputFileName(WideToUTF8(outputFileName)), FUseOwnDC(useOwnDeviceContext) {
  // Registered at construction so that PrinterAbortProc can find this target by its device context
  // as soon as BeginDoc installs the abort procedure.
  TLivePrinters& live = LivePrinters();
  std::lock_guard<std::mutex> guard(live.Lock);
  live.Items.push_back(this);
}

// The target leaves the list first, under the lock, so an abort-procedure call during the teardown
// below no longer finds it; the canvas built on the own device context is released before that
// context.
TPrintTarget::~TPrintTarget() {
  {
    TLivePrinters& live = LivePrinters();
    std::lock_guard<std::mutex> guard(live.Lock);
    live.Items.erase(std::remove(live.Items.begin(), live.Items.end(), this), live.Items.end());
  }
  FCanvas.reset();
  FPreviewCanvas.reset();
  FOwnDC.reset();  // aborts a job that was not ended
}

// Does nothing in preview mode or without a printer object; FLastError is cleared so it reports
// only this job's failure.
void TPrintTarget::BeginDoc() {
  if (!FPrinter || IsPreview()) return;
  FLastError.clear();
  if (!FUseOwnDC) {
    if (!FPrinter->BeginDoc()) FLastError = FPrinter->LastError();
    FJobId = FPrinter->JobId();
    FPrinterName = FPrinter->PrinterName();
    return;
  }
  // With an own device context the name is cut to 256 characters, and the abort procedure is
  // installed before StartDoc so it is in place for the job's whole output.
  FPrinterName = FPrinter->PrinterName().substr(0, 256);
  FOwnDC = std::make_unique<TPrinterDC>(FPrinterName, FPrinter->DeviceMode());
  FCanvas = std::make_unique<TCanvas>(FOwnDC->DC());
  FOwnDC->SetAbortProc([](TPrinterDC& dc) { return PrinterAbortProc(&dc, 0) != 0; });
  FJobId = FOwnDC->StartDoc(FPrinter->Title, FOutputFileName);
  // A job id of 0 or below means StartDoc failed: the error is kept and no page is started, so
  // GetCanvas returns null and EndDoc returns false.
  if (FJobId <= 0) {
    FLastError = FOwnDC->LastError();
    return;
  }
  // The job is held (code 401) only when it goes to the printer, not to an output file; then the
  // first page is opened here, so NewPage runs only between pages and EndDoc closes the last one.
  if (FStartPaused && FOutputFileName.empty()) PrintJobControl(401, FJobId, FPrinterName);
  FOwnDC->StartPage();
}

bool TPrintTarget::EndDoc() {
  if (!FPrinter || IsPreview()) return true;
  if (!FUseOwnDC) {
    const bool ok = FPrinter->EndDoc();
    if (!ok) FLastError = FPrinter->LastError();
    return ok;
  }
  // False when BeginDoc was never called or StartDoc failed, since no job is open.
  if (!FOwnDC || !FOwnDC->InJob()) return false;
  // An aborted job is dropped with AbortDoc instead of being ended, and reports a fixed error
  // text.
  if (IsAborted()) {
    FOwnDC->AbortDoc();
    FLastError = "the job was cancelled";
    return false;
  }
  FOwnDC->EndPage();
  const bool ok = FOwnDC->EndDoc();
  if (!ok) FLastError = FOwnDC->LastError();
  return ok;
}

void TPrintTarget::NewPage() {
  if (!FPrinter || IsPreview()) return;  // a preview shows one page
  if (!FUseOwnDC) {
    FPrinter->NewPage();
    return;
  }
  // Outside a job this does nothing; otherwise it closes the open page and opens the next.
  if (!FOwnDC || !FOwnDC->InJob()) return;
  FOwnDC->EndPage();
  FOwnDC->StartPage();
}

TCanvas* TPrintTarget::GetCanvas() {
  if (!FPrinter) return nullptr;
  if (IsPreview()) return FPreviewCanvas.get();
  if (!FUseOwnDC) return FPrinter->Canvas();
  // With an own device context the canvas is handed out only while a page is open.
  return FOwnDC && FOwnDC->InPage() ? FCanvas.get() : nullptr;
}

TPrinterDC* TPrintTarget::GetDC() {
  // In own-context mode this is null until BeginDoc creates the context, even when a printer
  // object exists.
  if (FUseOwnDC) return FOwnDC.get();
  return FPrinter ? FPrinter->Handle() : nullptr;
}

bool TPrintTarget::IsPrinting() {
  // Preview is checked before the printer, so a target in preview mode counts as printing.
  if (IsPreview()) return true;
  if (!FPrinter) return false;
  if (FUseOwnDC) return FOwnDC && FOwnDC->InJob();
  return FPrinter->Printing();
}

bool TPrintTarget::IsAborted() const { return FPrinter && FPrinter->Aborted(); }

// In preview every device size shrinks by the preview scale; at scale 0.1 a width of 5100 becomes
// 510.
int32_t TPrintTarget::Scaled(int32_t value) const {
  return IsPreview() ? int32_t(std::lround(value * FPreviewScale)) : value;
}

// The own device context is asked once it exists, from BeginDoc in own-context mode on, else the
// printer object; both are reached through member pointers so each capability getter stays one
// line.
int32_t TPrintTarget::Cap(int32_t (TPrinterDC::*own)() const, int32_t (TPrinter::*shared)()) {
  if (!FPrinter) return 0;
  return Scaled(FOwnDC ? (FOwnDC.get()->*own)() : (FPrinter->*shared)());
}

// The pixels per inch are scaled in preview as well, so a preview renders at the preview bitmap's
// density.
int32_t TPrintTarget::GetPixelsPerInch() { return Cap(&TPrinterDC::Resolution, &TPrinter::Resolution); }
int32_t TPrintTarget::GetPhysicalWidth() { return Cap(&TPrinterDC::PhysicalWidth, &TPrinter::PhysicalWidth); }
int32_t TPrintTarget::GetPhysicalHeight() { return Cap(&TPrinterDC::PhysicalHeight, &TPrinter::PhysicalHeight); }
int32_t TPrintTarget::GetOffsetX() { return Cap(&TPrinterDC::OffsetX, &TPrinter::OffsetX); }
int32_t TPrintTarget::GetOffsetY() { return Cap(&TPrinterDC::OffsetY, &TPrinter::OffsetY); }
int32_t TPrintTarget::GetPageWidth() { return Cap(&TPrinterDC::PageWidth, &TPrinter::PageWidth); }
int32_t TPrintTarget::GetPageHeight() { return Cap(&TPrinterDC::PageHeight, &TPrinter::PageHeight); }

// Only the JPEG route can answer true, because DriverAcceptsPNG always returns false.
bool TPrintTarget::TakesPicturesAsTheyAre() {
  TPrinterDC* dc = GetDC();
  return DriverAcceptsJPEG(dc) || DriverAcceptsPNG(dc);
}

void TPrintTarget::PrintPixelBand(TDeviceContext& target, const uint8_t* buffer, int32_t xOffset, int32_t yOffset,
                                  int32_t bufferWidth, int32_t bufferHeight, int32_t bandLeft, int32_t bandTop,
                                  int32_t bandWidth, int32_t bandHeight, int32_t passThroughLevel) {
  ::PrintPixelBand(GetDC(), target, buffer, xOffset, yOffset, bufferWidth, bufferHeight, bandLeft, bandTop, bandWidth,
                   bandHeight, passThroughLevel);
}

std::string TPrintTarget::GetTitle() const { return FPrinter ? FPrinter->Title : std::string(); }

void TPrintTarget::SetTitle(const std::string& title) {
  if (FPrinter) FPrinter->Title = title;
}

// The old preview is dropped first, so a size of 0 or less, or a device reporting no size, leaves
// preview mode off with scale 1.
void TPrintTarget::SetPreviewSize(int32_t size) {
  FPreviewCanvas.reset();
  FPreview.reset();
  if (!FPrinter) return;
  FPreviewScale = 1.0;  // the device's own sizes
  const int32_t w = FOwnDC ? FOwnDC->PhysicalWidth() : FPrinter->PhysicalWidth();
  const int32_t h = FOwnDC ? FOwnDC->PhysicalHeight() : FPrinter->PhysicalHeight();
  const int32_t longer = std::max(w, h);
  if (longer <= 0 || size <= 0) return;
  // The longer side is fitted to size: a 5100 by 6600 device and size 660 give scale 0.1 and a 510
  // by 660 white bitmap.
  FPreviewScale = double(size) / longer;
  FPreview = std::make_unique<TBitmap>(int(std::lround(w * FPreviewScale)),
                                       int(std::lround(h * FPreviewScale)), TPixelFormat::pf24bit);
  FPreview->Fill(0xFFFFFF);
  FPreviewCanvas = std::make_unique<TCanvas>(*FPreview);
}

std::string TPrintTarget::GetPreviewData() {
  if (!FPreview) return {};
  std::string bytes;
  // Pending GDI drawing on the preview canvas is flushed so the saved bytes hold every stroke
  // drawn so far.
  FPreviewCanvas->Handle().GdiFlush();
  FPreview->SaveToString(bytes);
  return bytes;
}

// ---------------------------------------------------------------------------
// Helpers

int32_t PrinterAbortProc(TPrinterDC* dc, int32_t) {
  TLivePrinters& live = LivePrinters();
  std::lock_guard<std::mutex> guard(live.Lock);
  // A null dc matches no target; the -1 answer has all bits set, which the abort lambda in
  // BeginDoc turns into true.
  for (TPrintTarget* p : live.Items)
    if (p->GetDC() == dc && dc) return p->IsAborted() ? 0 : -1;
  return 0;
}

namespace {

// Codes without an entry give null, and ApplyPrinterSettings then leaves the media option alone.
const char* PaperName(int32_t code) {
  switch (code) {
    case 1: return "na_letter_8.5x11in";
    case 3: return "na_ledger_11x17in";
    case 5: return "na_legal_8.5x14in";
    case 7: return "na_executive_7.25x10.5in";
    case 8: return "iso_a3_297x420mm";
    case 9: return "iso_a4_210x297mm";
    case 11: return "iso_a5_148x210mm";
    case 13: return "jis_b5_182x257mm";
    case 20: return "na_number-10_4.125x9.5in";
    case 27: return "iso_dl_110x220mm";
    case 28: return "iso_c5_162x229mm";
    default: return nullptr;
  }
}

const char* SourceName(int32_t code) {
  switch (code) {
    case 1: return "top";
    case 2: return "bottom";
    case 3: return "middle";
    case 4: return "manual";
    case 5: return "envelope";
    case 7: return "auto";
    case 11: return "large-capacity";
    default: return nullptr;
  }
}

}  // namespace

void ApplyPrinterSettings(const TPrinterSettingsEntry& entry, TPrinter& printer,
                          const std::string& savedDeviceMode) {
  // Without a printer name nothing is touched, not even the saved device mode.
  if (printer.PrinterName().empty()) return;
  TPrinterOptions& mode = printer.DeviceMode();
  if (!savedDeviceMode.empty()) {
    TPrinterOptions saved;
    // An unreadable saved mode is ignored and the current device mode is kept.
    if (ParsePrinterOptions(savedDeviceMode, saved)) mode = std::move(saved);
  }
  auto set = [&](const char* name, const std::string& value) { SetPrinterOption(mode, name, value); };
  if (entry.PaperSize > 0)
    if (const char* paper = PaperName(entry.PaperSize)) set("media", paper);
  // Tenths of millimetres divided by 10: width 2100 and length 2970 give
  // "custom_210x297mm_210x297mm", set after any named paper size.
  if (entry.PaperLength > 0 && entry.PaperWidth > 0) {
    // Tenths of millimetres.
    const std::string size = PrintfNumberText(entry.PaperWidth / 10.0, std::chars_format::general, 6) + "x" +
                             PrintfNumberText(entry.PaperLength / 10.0, std::chars_format::general, 6) + "mm";
    set("media", "custom_" + size + "_" + size);
  }
  if (entry.Copies > 0) set("copies", std::to_string(entry.Copies));
  // Quality codes 1 to 4 go through the table; values above 10 are taken as dots per inch, such as
  // 600 becoming "600dpi"; 5 to 10 and 0 or below leave the mode alone.
  if (entry.PrintQuality >= 1 && entry.PrintQuality <= 4) {
    // High, medium, low, draft.
    static const char* kQuality[] = {"5", "4", "3", "3"};
    set("print-quality", kQuality[entry.PrintQuality - 1]);
  } else if (entry.PrintQuality > 10) {
    set("printer-resolution", std::to_string(entry.PrintQuality) + "dpi");
  }
  if (entry.Color == 1) set("print-color-mode", "monochrome");
  else if (entry.Color == 2) set("print-color-mode", "color");
  if (entry.Duplex == 1) set("sides", "one-sided");
  else if (entry.Duplex == 2) set("sides", "two-sided-long-edge");
  else if (entry.Duplex == 3) set("sides", "two-sided-short-edge");
  // Collate at its default of -1 leaves the option alone; 0 selects uncollated copies, and any
  // positive value selects collated ones.
  if (entry.Collate >= 0)
    set("multiple-document-handling", entry.Collate ? "separate-documents-collated-copies"
                                                    : "separate-documents-uncollated-copies");
  if (entry.DefaultSource > 0)
    if (const char* source = SourceName(entry.DefaultSource)) set("media-source", source);
  if (entry.MediaType == 1) set("media-type", "stationery");
  else if (entry.MediaType == 2) set("media-type", "transparency");
  else if (entry.MediaType == 3) set("media-type", "photographic-glossy");
  // Orientation values other than 1 and 2 leave the mode unchanged.
  if (entry.Orientation == 1) set("orientation-requested", "3");
  else if (entry.Orientation == 2) set("orientation-requested", "4");
}

int32_t PrintJobControl(int32_t code, int32_t jobId, const std::string& printerName) {
  if (printerName.empty()) return 0;
  TPrinterJobInfo job;
  // A job that cannot be queried gives 0 for every code, so code 200 returning 1 tells that the
  // job exists.
  if (!QueryPrinterJob(printerName, jobId, job)) return 0;
  switch (code) {
    case 200: return 1;
    case 201: return job.Id;
    case 202: return job.Priority;
    case 203: return job.Position;
    case 204: return job.TotalPages;
    case 205: return job.PagesPrinted;
    case 206: {
      // Milliseconds since submission, clamped to 0..INT32_MAX: a job submitted 90 s ago gives
      // 90000, and a clock that has gone back gives 0.
      const double ms = (double(std::time(nullptr)) - double(job.SubmittedUnix)) * 1000.0;
      return int32_t(std::clamp(ms, 0.0, double(INT32_MAX)));
    }
    case 207: {
      // The data type is upper-cased and searched in this order, so a type naming both RAW and EMF
      // counts as 1.
      std::string type = job.DataType;
      std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      if (type.find("RAW") != std::string::npos) return 1;
      if (type.find("EMF") != std::string::npos) return 2;
      if (type.find("TEXT") != std::string::npos) return 3;
      if (type.find("XPS") != std::string::npos) return 4;
      return 0;
    }
    case 300: return int32_t(job.Status);
    case 401: return ControlPrinterJob(printerName, jobId, TPrinterJobCommand::Hold) ? 1 : 0;
    case 402: return ControlPrinterJob(printerName, jobId, TPrinterJobCommand::Release) ? 1 : 0;
    case 403: return ControlPrinterJob(printerName, jobId, TPrinterJobCommand::Cancel) ? 1 : 0;
    default:
      // Codes 301 to 314 read single status bits: 301 is bit 0 and 314 is bit 13.
      if (code >= 301 && code <= 314) return (job.Status >> (code - 301)) & 1;
      return 0;
  }
}

void ListPrinterNames(TKestrelStringList& list) {
  // Names are appended; the list is not cleared first.
  for (const std::string& name : ListSchedulerPrinters()) list.Add(name);
}

// False for a null context, outside a page, or on a raster device.
bool DriverAcceptsJPEG(TPrinterDC* dc) { return dc && dc->InPage() && dc->DC().IsVector(); }

// The job's document has no place for PNG data as it is.
bool DriverAcceptsPNG(TPrinterDC*) { return false; }

bool PrintBitmapBand(TPrinterDC* dc, TBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t passThroughLevel) {
  // False with nothing drawn, so the caller draws the band itself; a pass-through level of 1 or
  // more always declines.
  if (bitmap.Empty() || width == 0 || height == 0) return false;
  if (!DriverAcceptsJPEG(dc) || passThroughLevel >= 1) return false;  // no PNG route: see DriverAcceptsPNG
  TBitmapLock lock(bitmap);
  std::string jpeg, error;
  TJpegEncodeOptions options;
  options.Quality = 90;
  // JPEG quality 90, tagged with the device's resolution; an encoding failure falls back to the
  // caller's drawing.
  options.Dpi = dc->Resolution();
  if (!EncodeJpeg(bitmap, options, jpeg, error)) return false;
  return dc->DC().StretchJPEG(x, y, width, height, bitmap, jpeg);
}

void PrintPixelBand(TPrinterDC* dc, TDeviceContext& target, const uint8_t* buffer, int32_t xOffset,
                    int32_t yOffset, int32_t bufferWidth, int32_t bufferHeight, int32_t bandLeft,
                    int32_t bandTop, int32_t bandWidth, int32_t bandHeight, int32_t passThroughLevel) {
  // The bounds are tested as bandLeft > bufferWidth - bandWidth, which cannot overflow: a
  // 100-pixel row with a 40-pixel band allows bandLeft up to 60. A band out of range is silently
  // not drawn.
  if (!buffer || bandWidth <= 0 || bandHeight <= 0 || bandLeft < 0 || bandTop < 0 ||
      bandLeft > bufferWidth - bandWidth || bandTop > bufferHeight - bandHeight)
    return;
  TBitmap band(bandWidth, bandHeight, TPixelFormat::pf24bit);
  if (band.Empty()) return;
  // Three bytes per pixel without row padding; size_t keeps offsets of large buffers from
  // overflowing int.
  const size_t rowBytes = size_t(bufferWidth) * 3;
  for (int32_t r = 0; r < bandHeight; ++r) {
    const uint8_t* from = buffer + size_t(bandTop + r) * rowBytes + size_t(bandLeft) * 3;
    std::copy(from, from + size_t(bandWidth) * 3, band.ScanLine(r));
  }
  // The JPEG pass-through is tried first; when it declines, the band is copied one to one onto the
  // canvas's context at the same offset place.
  if (dc && PrintBitmapBand(dc, band, bandLeft + xOffset, bandTop + yOffset, bandWidth, bandHeight,
                            passThroughLevel))
    return;
  target.StretchDIBits(bandLeft + xOffset, bandTop + yOffset, bandWidth, bandHeight, 0, 0, bandWidth,
                       bandHeight, band, SRCCOPY);
}
