// SPDX-License-Identifier: Apache-2.0
#include "output/PagePrint.h"

#include "fonts/PageFonts.h"
#include "output/PageOutput.h"
#include "output/PrintTarget.h"
#include "platform/WindowMessages.h"
#include "render/GdiPlusSettings.h"
#include "render/Renderer.h"

// Both parity forms with a range list parse the text after the prefix and then filter it, so
// "Odd2-5" parses "2-5" into 2, 3, 4, 5 and keeps 3 and 5; with n of 0 or less the list is empty
// before any parsing.
TKestrelPageList PrintSelectionPages(const std::string& selection, int32_t n) {
  TKestrelPageList pages;
  if (n <= 0) return pages;
  auto parse = [&](const std::string& text) {
    TKestrelPageList list;
    ParsePageRangeList(text, 1, n, false, false, false, true, false, list);
    return list;
  };
  // The exact words are tested before the prefixed forms, so plain "Odd" or "Even" never reaches
  // the parser with an empty range text.
  if (selection == "All") {
    for (int32_t p = 1; p <= n; ++p) pages.push_back(p);
  } else if (selection == "Odd") {
    for (int32_t p = 1; p <= n; p += 2) pages.push_back(p);
  } else if (selection == "Even") {
    for (int32_t p = 2; p <= n; p += 2) pages.push_back(p);
  } else if (selection.starts_with("Odd")) {
    for (int32_t p : parse(selection.substr(3)))
      if (p % 2 == 1) pages.push_back(p);
  } else if (selection.starts_with("Even")) {
    for (int32_t p : parse(selection.substr(4)))
      if (p % 2 == 0) pages.push_back(p);
  } else {
    pages = parse(selection);
  }
  return pages;
}

int32_t NotifyPrintProgress(const TGDIPlusSettings& options, int32_t value) {
  if (!SendsProgress(options)) return value;
  return int32_t(SendMessage(options.ProgressWindow, options.ProgressMessage, options.ProgressWParam, value));
}

// One renderer and one set of render options serve every page; only the page, its form and the
// cached colour spaces change between pages.
int32_t PrintPageSelection(TPDFPageTree& tree, TPrintTarget& printer, const std::string& selection,
                           const TOptionalContentStates& ocgStates, const TGDIPlusSettings& options,
                           uint8_t optionBits) {
  const TKestrelPageList pages = PrintSelectionPages(selection, tree.GetPageCount());
  const int32_t dpi = printer.GetPixelsPerInch();
  TPDFRenderer renderer(&PageFonts(tree).Render);
  TRenderOptions render;
  render.Settings = options;
  // A target without a printer reports 0 pixels per inch through Cap, which falls back to 72 here.
  render.DPI = dpi > 0 ? dpi : 72;
  render.OCGStates = ocgStates;
  TPrintPlacement placement;
  // Only 1 and 2 are kept as scaling; for example optionBits 0x13 gives scaling 3, stored as 0,
  // with auto-rotate on.
  const int32_t scaling = optionBits & 0x0F;
  placement.Scaling = uint8_t(scaling == 1 || scaling == 2 ? scaling : 0);
  placement.AutoRotate = (optionBits & 0x10) != 0;
  placement.RotateReverse = (optionBits & 0x20) != 0;
  TPrinterDevice device(&printer, placement);
  NotifyPrintProgress(options, 1050);
  for (size_t i = 0; i < pages.size(); ++i) {
    // The first page is the one the job already has open, so a new printer page starts only
    // between pages.
    if (i > 0) printer.NewPage();
    renderer.ClearColorSpaces();
    render.Page = tree.PageKeepingSelection(pages[i]);
    render.AcroForm = tree.InteractiveForm();
    renderer.RenderPage(device, render);
    // Integer per cent after each page: three pages send 33, 66 and 100; an empty selection sends
    // only 1050 and still returns 1.
    NotifyPrintProgress(options, int32_t((i + 1) * 100 / pages.size()));
  }
  return 1;
}

int32_t PrintPages(TPDFPageTree& tree, TPrintTarget& printer, int32_t first,
                   const TOptionalContentStates& ocgStates, const TGDIPlusSettings& options,
                   uint8_t optionBits, int32_t last) {
  // The range text "first-last" is parsed like any selection, so first above last prints in
  // descending order.
  return PrintPageSelection(tree, printer, std::to_string(first) + "-" + std::to_string(last),
                            ocgStates, options, optionBits);
}
