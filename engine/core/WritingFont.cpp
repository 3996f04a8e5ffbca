// SPDX-License-Identifier: Apache-2.0
#include "core/WritingFont.h"

// Copies the resource name into the font's own string, so the caller's text need not outlive it.
TPDFWritingFont::TPDFWritingFont(TPDFStructure* structure, std::string_view resourceName)
    : Structure(structure), ResourceName(resourceName) {}
