// SPDX-License-Identifier: Apache-2.0
// The direct text extractor: text read straight from a page's content
// operators, without running the renderer. Type 0 (and 1) writes running
// text with line breaks guessed from the moves; type 2 one line per shown
// string: x,y,colour,size,"font","text". Other types give empty text.
//
// For callers:
// - Damaged content never throws: an operator whose operands or font cannot
//   be read is skipped and the extraction goes on.
// - Comments, dictionaries and inline image data are skipped as the
//   renderer skips them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class TPDFObject;
class TPDFDictionary;
class TPDFStructure;
class TPDFFontCollection;

class TPDFExtractor {
 public:
  // resources: the page's resources (not owned; nullptr extracts nothing).
  TPDFExtractor(TPDFDictionary* resources, TPDFFontCollection* fonts);

  std::string ShowColor = "#000000";
  TPDFDictionary* PageResources = nullptr;
  TPDFStructure* ObjectStore = nullptr;
  // Resolves references; unset, the font collection resolves them.
  std::function<TPDFObject*(TPDFObject*)> OnLookupObject;
  TPDFFontCollection* FontCollection = nullptr;
  TPDFDictionary* FontResources = nullptr;

  void ExtractText(std::string_view content, int32_t type, std::u16string& text);
  // The BaseFont name (without its slash) of the font resource name; empty
  // when any step is missing. Answers are cached by resource name.
  std::string GetBaseFontName(const std::string& resourceName);

 private:
  TPDFObject* Resolve(TPDFObject* obj) const;
  std::unordered_map<std::string, std::string> FFontAliases;
};
