// SPDX-License-Identifier: Apache-2.0
// Printing a document's pages through the renderer's printer mode.
#pragma once

#include <cstdint>
#include <string>

#include "core/OptionalContentStates.h"
#include "core/PageTree.h"
#include "core/Utilities.h"

class TPrintTarget;
struct TGDIPlusSettings;

// The pages a selection names over n pages: "All", "Odd", "Even", "Odd" or
// "Even" followed by a page-range list (its odd or even pages), or a
// page-range list ("3-1" is 3, 2, 1; repeats kept; pages outside 1..n
// skipped).
TKestrelPageList PrintSelectionPages(const std::string& selection, int32_t n);

// Prints the selection's pages, one printer page each. optionBits: bits 0-3
// scaling (1 fit, 2 shrink only), bit 4 auto-rotate, bit 5 the turn goes by
// -90 degrees. Progress (1050, then per cent after each page) goes to the
// options' progress window when one is set. 1.
int32_t PrintPageSelection(TPDFPageTree& tree, TPrintTarget& printer, const std::string& selection,
                           const TOptionalContentStates& ocgStates, const TGDIPlusSettings& options,
                           uint8_t optionBits);
// Pages first..last.
int32_t PrintPages(TPDFPageTree& tree, TPrintTarget& printer, int32_t first,
                   const TOptionalContentStates& ocgStates, const TGDIPlusSettings& options,
                   uint8_t optionBits, int32_t last);

// Sends a progress value to the options' progress window (its message and
// first parameter, the value last) and returns the window's answer; the value
// itself when no window is set.
int32_t NotifyPrintProgress(const TGDIPlusSettings& options, int32_t value);
