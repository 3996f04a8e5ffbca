/*
 * Builds a font handle that only records its store and resource name; no font dictionary is made
 * here.
 */
#include "core/OrvantaPDFLibraryFont.h"

// The store pointer is kept without ownership, and the resource name is copied into the font's own
// string.
TPDFFont::TPDFFont(TPDFStructure* structure, std::string_view resourceName)
    : Structure(structure), ResourceName(resourceName) {}
