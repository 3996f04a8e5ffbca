// SPDX-License-Identifier: Apache-2.0
// Fuzzes the printer options text (the saved device mode): a text that reads
// gives options within the limits that format back to a text reading the same
// options; one that does not read leaves the options as they were. The
// options that set the page (media, resolution, orientation) give a device of
// sane size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TPrinterOptions before{{"keep", "1"}};
  TPrinterOptions options = before;
  if (!ParsePrinterOptions(text, options)) {
    if (options != before) std::abort();
    return 0;
  }
  if (options.size() > kMaxPrinterOptions) std::abort();
  for (const TPrinterOption& o : options) {
    if (o.Name.empty() || o.Value.size() > kMaxPrinterOptionValue) std::abort();
    if (FindPrinterOption(options, o.Name) != &o.Value) std::abort();  // one entry a name
  }
  TPrinterOptions again;
  if (!ParsePrinterOptions(FormatPrinterOptions(options), again) || again != options) std::abort();

  // No scheduler is asked for a printer without a name. Huge media lower the
  // resolution (down to 36 dpi) so that a page in device pixels stays within
  // what a bitmap may hold, for the pictures drawn on it.
  TPrinterDC device("", options);
  if (device.PhysicalWidth() < 1 || device.PhysicalHeight() < 1 || device.PageWidth() < 1 ||
      device.PageHeight() < 1 || device.PageWidth() > device.PhysicalWidth() ||
      device.PageHeight() > device.PhysicalHeight() || device.OffsetX() < 0 || device.OffsetY() < 0 ||
      device.Resolution() < 1 || device.Resolution() > 2400)
    std::abort();
  if (double(device.PhysicalWidth()) * device.PhysicalHeight() * 4 > double(TBitmap::kMaxBytes) / 2 &&
      device.Resolution() > 36)
    std::abort();
  return 0;
}
