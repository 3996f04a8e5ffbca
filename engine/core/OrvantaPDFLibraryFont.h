// A font the library writes text with. The document keeps the fonts added to it in
// an owning list and hands them out as handles; pages list a font under its
// resource name and point at its dictionary through Reference.
#pragma once

#include <string>
#include <string_view>

class TPDFStructure;
class TPDFDictionary;
class TPDFIndRef;

class TPDFFont {
 public:
  // A font bound to the store that will own its PDF objects; no dictionary yet.
  TPDFFont(TPDFStructure* structure, std::string_view resourceName);

  TPDFStructure* Structure;         // not owned
  std::string ResourceName;         // the key under /Resources /Font
  TPDFIndRef* Reference = nullptr;  // the font dictionary's reference (owned by the store)
  TPDFDictionary* FontDictionary = nullptr;
  int Kind = 0;  // 0 not set up
};
