// SPDX-License-Identifier: Apache-2.0
// What the document and its pages know of a font the library writes text
// with (the fonts themselves are fonts/Font.h). The document
// keeps the fonts added to it in an owning list and hands them out as
// handles; pages list a font under its resource name and point at its
// dictionary through Reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TPDFStructure;
class TPDFDictionary;
class TPDFIndRef;

class TPDFWritingFont {
 public:
  // A font bound to the store that will own its PDF objects; no dictionary yet.
  TPDFWritingFont(TPDFStructure* structure, std::string_view resourceName);
  virtual ~TPDFWritingFont() = default;
  TPDFWritingFont(const TPDFWritingFont&) = delete;
  TPDFWritingFont& operator=(const TPDFWritingFont&) = delete;

  // Called for every font of a document just before it is written: a font
  // that embeds a subset of its program and has been given characters since
  // the last embedding embeds its program again with all of them.
  virtual void UpdateEmbeddedSubset(bool final) {}

  TPDFStructure* Structure;         // not owned
  std::string ResourceName;         // the key under /Resources /Font
  // The font dictionary's reference (owned by the store); nullptr while the
  // font has no dictionary, which no page may then name.
  TPDFIndRef* Reference = nullptr;
  TPDFDictionary* FontDictionary = nullptr;
  uint8_t Kind = 0;  // 0 not set up, 1 standard Type 1 font, 9 embedded TrueType font
};
