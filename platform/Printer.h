// SPDX-License-Identifier: Apache-2.0
// Printing over the CUPS scheduler.
//
// A printer device context (TPrinterDC) is one job's drawing target: a PDF
// document that streams to the scheduler as one job (Create-Job,
// Send-Document "application/pdf") or into a print-to-file name. Pages are
// drawn on it in device pixels and kept as vectors: paths as paths, pictures
// as pictures (a picture that comes with its JPEG file carries those bytes);
// what the document cannot hold as vectors goes in as pictures at the
// printer's resolution. A file is written under a temporary name next to it
// and renamed when the job ends, so a failed job leaves no half-written file
// (a symbolic link has the file it names replaced; a device or a pipe is
// written as it is).
//
// The device mode of a printer is its job options ("name=value" pairs, the
// text form that lp and lpoptions use). Device capabilities come from the
// queue's default media and resolution, or from "media",
// "printer-resolution" and "orientation-requested" in the options; a queue
// that names none gets A4 at kDefaultResolution.
//
// TPrinter is the process's printer object: the printer list, the selected
// printer, its device mode, and a job run on its own device context.
//
// Every scheduler connection and request is released before a call returns,
// except the connection of a running job, which its device context holds
// until the job ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Gdi.h"

struct TPrinterOption {
  std::string Name, Value;
  bool operator==(const TPrinterOption&) const = default;
};
using TPrinterOptions = std::vector<TPrinterOption>;

// Reads an options text: blank-separated "name=value" items, a value quoted
// with ' or " or with backslash escapes, a bare name meaning "true". False
// (options unchanged) when the text is not one: a control character, an
// unterminated quote, an item without a name, a name that is not letters,
// digits, '-' and '_', more than kMaxPrinterOptions items, or a value longer
// than kMaxPrinterOptionValue bytes. Later items replace earlier ones.
constexpr size_t kMaxPrinterOptions = 256;
constexpr size_t kMaxPrinterOptionValue = 1024;
bool ParsePrinterOptions(std::string_view text, TPrinterOptions& options);
// The options as text that ParsePrinterOptions reads back to the same list.
std::string FormatPrinterOptions(const TPrinterOptions& options);
// Replaces or appends; an empty value removes the option.
void SetPrinterOption(TPrinterOptions& options, std::string_view name, std::string_view value);
const std::string* FindPrinterOption(const TPrinterOptions& options, std::string_view name);

// The scheduler's printers, local queues and connected ones, by name
// ("name/instance" for instances), the default one first. Empty when no
// scheduler answers.
std::vector<std::string> ListSchedulerPrinters();

// A spooled job as the scheduler reports it.
struct TPrinterJobInfo {
  int32_t Id = 0;
  int32_t Priority = 0;
  int32_t Position = 0;          // jobs ahead of it in the queue
  int32_t TotalPages = 0;        // 0 while unknown
  int32_t PagesPrinted = 0;
  int64_t SubmittedUnix = 0;     // seconds since 1970, UTC
  std::string DataType;          // document format, e.g. "application/pdf"
  // Status bits: 1 paused, 2 error, 4 deleting, 8 spooling, 16 printing,
  // 128 printed, 256 deleted, 4096 complete.
  uint32_t Status = 0;
};
// False when the scheduler does not answer or the job is not on that printer.
bool QueryPrinterJob(const std::string& printer, int32_t jobId, TPrinterJobInfo& info);
enum class TPrinterJobCommand { Hold, Release, Cancel };
// False when the scheduler refuses the command or does not answer.
bool ControlPrinterJob(const std::string& printer, int32_t jobId, TPrinterJobCommand command);

// One job's device: device capabilities at creation, then StartDoc,
// StartPage/EndPage pairs, EndDoc (or AbortDoc).
class TPrinterDC {
 public:
  static constexpr int32_t kDefaultResolution = 300;

  // Capabilities of the named printer under the options; an unknown printer
  // gets the defaults (its StartDoc to the printer then fails).
  TPrinterDC(const std::string& printer, const TPrinterOptions& options);
  ~TPrinterDC();  // aborts a job that was not ended
  TPrinterDC(const TPrinterDC&) = delete;
  TPrinterDC& operator=(const TPrinterDC&) = delete;

  const std::string& PrinterName() const { return FPrinter; }
  // In device pixels; the offsets are the unprintable left and top margins.
  int32_t PhysicalWidth() const { return FPhysicalWidth; }
  int32_t PhysicalHeight() const { return FPhysicalHeight; }
  int32_t OffsetX() const { return FOffsetX; }
  int32_t OffsetY() const { return FOffsetY; }
  int32_t PageWidth() const { return FPageWidth; }   // printable area
  int32_t PageHeight() const { return FPageHeight; }
  int32_t Resolution() const { return FResolution; }  // dots per inch, both ways
  // Millimetres of the physical page.
  double PhysicalWidthMM() const { return FPhysicalWidth * 25.4 / FResolution; }
  double PhysicalHeightMM() const { return FPhysicalHeight * 25.4 / FResolution; }

  // Called while page data goes out; returning false cancels the job.
  using TAbortProc = std::function<bool(TPrinterDC&)>;
  void SetAbortProc(TAbortProc proc) { FAbortProc = std::move(proc); }

  // Starts the job: to outputFile when it is not empty, else to the printer.
  // The job id (above 0), or 0 when the job could not start (LastError says why).
  int32_t StartDoc(const std::string& title, const std::string& outputFile);
  // A white page of PageWidth x PageHeight pixels to draw on (DC()).
  bool StartPage();
  // The page goes into the job.
  bool EndPage();
  // Ends the job; false (and nothing printed or written) when any page or the
  // end failed.
  bool EndDoc();
  // Cancels the job and drops any partial output.
  void AbortDoc();

  bool InJob() const { return FJob != nullptr; }
  bool InPage() const { return FInPage; }
  int32_t JobId() const { return FJobId; }
  const std::string& LastError() const { return FLastError; }

  // The page's drawing surface: a vector device context while a page is
  // open. Its bitmap is a 1 x 1 reference device with the resolution.
  TDeviceContext& DC() { return FDC; }

 private:
  struct TJob;
  void Fail(std::string why);

  std::string FPrinter;
  TPrinterOptions FOptions;
  int32_t FPhysicalWidth = 0, FPhysicalHeight = 0, FOffsetX = 0, FOffsetY = 0;
  int32_t FPageWidth = 0, FPageHeight = 0, FResolution = kDefaultResolution;
  TAbortProc FAbortProc;
  std::unique_ptr<TJob> FJob;
  bool FInPage = false;
  int32_t FJobId = 0;
  std::string FLastError;
  TBitmap FPage;
  TDeviceContext FDC;
};

// The process's printer object: the printer list, the selected printer with
// its device mode, and a job on a device context of its own.
class TPrinter {
 public:
  TPrinter() = default;
  ~TPrinter();

  // The scheduler's printers (listed on first use; Refresh lists again).
  const std::vector<std::string>& Printers();
  void Refresh();
  // Index of the selected printer in Printers(); -1 when there is none.
  int32_t PrinterIndex();
  // Selects a printer by index (out of range: nothing changes); its device
  // mode starts from the queue's defaults (empty options).
  void SetPrinterIndex(int32_t index);
  // Selects a printer by name: the list's entry that equals it ignoring case,
  // else the name itself (a job on it then fails unless the scheduler knows it).
  void SetPrinter(const std::string& name);
  std::string PrinterName();

  // The selected printer's device mode.
  TPrinterOptions& DeviceMode() { return FDeviceMode; }

  std::string Title;

  // The selected printer's capabilities (those of the running job while one runs).
  int32_t PhysicalWidth() { return Caps().PhysicalWidth(); }
  int32_t PhysicalHeight() { return Caps().PhysicalHeight(); }
  int32_t OffsetX() { return Caps().OffsetX(); }
  int32_t OffsetY() { return Caps().OffsetY(); }
  int32_t PageWidth() { return Caps().PageWidth(); }
  int32_t PageHeight() { return Caps().PageHeight(); }
  int32_t Resolution() { return Caps().Resolution(); }

  // Starts a job on the selected printer (to outputFile when given) and its
  // first page; false when it could not start.
  bool BeginDoc(const std::string& outputFile = {});
  void NewPage();
  // Ends the job; false when it failed (LastError says why).
  bool EndDoc();
  // Cancels the running job.
  void Abort();
  bool Printing() const { return FJobDC && FJobDC->InJob(); }
  bool Aborted() const { return FAborted; }
  int32_t JobId() const { return FJobDC ? FJobDC->JobId() : 0; }
  const std::string& LastError() const { return FLastError; }

  // The running job's device context, nullptr when none runs.
  TPrinterDC* Handle() { return Printing() ? FJobDC.get() : nullptr; }
  // The page canvas of the running job, nullptr when none runs.
  TCanvas* Canvas();

 private:
  TPrinterDC& Caps();

  bool FListed = false;
  std::vector<std::string> FPrinters;
  std::string FSelected;
  bool FHasSelection = false;
  TPrinterOptions FDeviceMode;
  std::unique_ptr<TPrinterDC> FCapsDC, FJobDC;
  std::string FCapsKey;  // the device mode FCapsDC was made for
  std::unique_ptr<TCanvas> FCanvas;
  bool FAborted = false;
  std::string FLastError;
};

// The process-wide printer object (made on first use).
TPrinter& Printer();
