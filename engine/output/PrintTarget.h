// SPDX-License-Identifier: Apache-2.0
// The print target the renderer draws pages on, and the printing helpers
// around it: the abort procedure over the live-printer list, printer
// settings applied to a device mode, spooled-job queries and control, the
// printer list and bitmap bands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Printer.h"
#include "render/PrintSurface.h"

class TKestrelStringList;

// A stored printer's settings. Values of 0 or below leave the device mode
// alone (collate: below 0).
struct TPrinterSettingsEntry {
  uint32_t FieldMask = 0;
  std::u16string PrinterName;
  int32_t PaperSize = 0, PaperLength = 0, PaperWidth = 0, Copies = 0, PrintQuality = 0;
  int32_t Color = 0, Duplex = 0, Collate = -1, DefaultSource = 0, MediaType = 0, Orientation = 0;
};

// One print job: drawn on the printer object's own job, on a device context
// of its own (needed to print to a file, to learn the job id and to start
// the job held), or, in preview mode, into a bitmap.
class TPrintTarget final : public TPrintSurface {
 public:
  TPrintTarget(TPrinter* printer, bool useOwnDeviceContext, const std::u16string& outputFileName);
  ~TPrintTarget();
  TPrintTarget(const TPrintTarget&) = delete;
  TPrintTarget& operator=(const TPrintTarget&) = delete;

  void BeginDoc();
  // False when the job did not go out whole (LastError says why).
  bool EndDoc();
  void NewPage();

  TCanvas* GetCanvas() override;
  // The job's device context; nullptr when there is none.
  TPrinterDC* GetDC();
  bool IsPrinting();
  bool IsAborted() const;
  bool IsPreview() const override { return FPreview != nullptr; }
  bool TakesPicturesAsTheyAre() override;
  void PrintPixelBand(TDeviceContext& target, const uint8_t* buffer, int32_t xOffset, int32_t yOffset,
                      int32_t bufferWidth, int32_t bufferHeight, int32_t bandLeft, int32_t bandTop, int32_t bandWidth,
                      int32_t bandHeight, int32_t passThroughLevel) override;

  int32_t GetPixelsPerInch();
  int32_t GetPhysicalWidth() override;
  int32_t GetPhysicalHeight() override;
  int32_t GetOffsetX() override;
  int32_t GetOffsetY() override;
  int32_t GetPageWidth() override;
  int32_t GetPageHeight() override;

  std::string GetTitle() const;
  void SetTitle(const std::string& title);
  void SetStartPaused(bool flag) { FStartPaused = flag; }
  void SetPreviewSize(int32_t size);
  // The preview as BMP file bytes; empty outside preview mode.
  std::string GetPreviewData();

  int32_t GetJobId() const { return FJobId; }
  const std::string& GetPrinterName() const { return FPrinterName; }
  const std::string& LastError() const { return FLastError; }

 private:
  int32_t Scaled(int32_t value) const;
  // A capability of the own device context when there is one, else of the
  // printer object; scaled in preview mode.
  int32_t Cap(int32_t (TPrinterDC::*own)() const, int32_t (TPrinter::*shared)());

  TPrinter* FPrinter;
  std::unique_ptr<TPrinterDC> FOwnDC;
  std::unique_ptr<TCanvas> FCanvas;
  std::string FOutputFileName;  // UTF-8
  bool FUseOwnDC;
  int32_t FJobId = 0;
  std::string FPrinterName;
  bool FStartPaused = false;
  std::unique_ptr<TBitmap> FPreview;
  std::unique_ptr<TCanvas> FPreviewCanvas;
  double FPreviewScale = 1.0;
  std::string FLastError;
};

// The abort procedure the job's output calls while it sends pages: nonzero
// (all bits set) while the live printer that owns dc is not aborted; 0 when
// it is, or when no live printer owns dc.
int32_t PrinterAbortProc(TPrinterDC* dc, int32_t error);

// The entry's settings on the printer's device mode. savedDeviceMode is a
// device mode saved earlier (an options text); it replaces the device mode
// first, unless it cannot be read, when it is ignored.
void ApplyPrinterSettings(const TPrinterSettingsEntry& entry, TPrinter& printer,
                          const std::string& savedDeviceMode);

// Queries (200..207, 300..314) and controls (401 hold, 402 release, 403
// cancel) a spooled job; 0 for an unknown code or any failure.
int32_t PrintJobControl(int32_t code, int32_t jobId, const std::string& printerName);

// Appends the name of every local and connected printer (UTF-8).
void ListPrinterNames(TKestrelStringList& list);

// Whether the device takes JPEG or PNG bands as they are: a job's page (a
// PDF document) carries JPEG data, never PNG data.
bool DriverAcceptsJPEG(TPrinterDC* dc);
bool DriverAcceptsPNG(TPrinterDC* dc);
// A bitmap band passed through as JPEG or PNG; false when the device takes
// neither at this level, and the caller draws the band itself.
bool PrintBitmapBand(TPrinterDC* dc, TBitmap& bitmap, int32_t x, int32_t y, int32_t width,
                     int32_t height, int32_t passThroughLevel);
// A band of a 24-bit buffer (top row first, blue, green, red, bufferWidth
// pixels a row without padding) drawn onto target, the device context of the
// printer's canvas, at (bandLeft + xOffset, bandTop + yOffset); passed
// through to the printer dc when it takes pictures as they are.
void PrintPixelBand(TPrinterDC* dc, TDeviceContext& target, const uint8_t* buffer, int32_t xOffset,
                    int32_t yOffset, int32_t bufferWidth, int32_t bufferHeight, int32_t bandLeft,
                    int32_t bandTop, int32_t bandWidth, int32_t bandHeight, int32_t passThroughLevel);
