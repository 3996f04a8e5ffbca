// SPDX-License-Identifier: Apache-2.0
// Inline images: BI, keys and values (often abbreviated), ID, the image
// bytes, EI. Content streams carry no length for the bytes, so the end of the
// data is found by the filter: JPEG segments, the ASCII85 end mark, inflating
// until the expected size is reached, the expected size itself, or an "EI"
// between white space followed by text-like bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "images/Functions.h"

class TPDFObject;
class TPDFDictionary;

struct TPDFInlineImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerComponent = 0;
  // "/DeviceGray" for an image mask; a family name without "/" as
  // LookupInlineColorSpace gives it ("DeviceRGB", "Indexed" ...), "/DeviceRGB"
  // for a resource name that is not found, or an array text.
  std::string ColorSpace;
  // The colour space as written in the dictionary (abbreviations expanded).
  std::string ColorSpaceName;
  // Set by the caller between ReadInlineImage and LoadInlineImage (the
  // resource's colour-space object); nullptr otherwise.
  TPDFObject* ColorSpaceObject = nullptr;
  std::string Filter;
  std::string DecodeParms;
  std::string Data;
  int64_t DataStart = 0;  // 1-based positions in the content text
  int64_t DataEnd = 0;
  bool ImageMask = false;
  std::string Decode;
};

// Reads the inline image that starts after "BI" at position (1-based) into
// the record. True when the image and its EI were found; position then
// stands just after EI. False when no image could be read; position is where
// the reading stopped (the caller goes on from there). The resources and the
// resolver may be absent (glyph procedures).
bool ReadInlineImage(std::string_view text, int64_t& position, TPDFInlineImage& image,
                     TPDFDictionary* resources, const TPDFLookupObjectEvent& resolver);

// The next token from position (1-based), which moves past it; empty at the end.
std::string NextInlineToken(std::string_view text, int64_t& position);
// The long name of an abbreviated name token ("/G" -> "/DeviceGray" ...).
std::string ExpandInlineName(const std::string& token);
// The colour space text for a name token (see TPDFInlineImage::ColorSpace).
std::string LookupInlineColorSpace(const std::string& name, TPDFDictionary* resources,
                                   const TPDFLookupObjectEvent& resolver);
// The EI test at position p (0-based): white space there, and text-like
// bytes (32 to 122 or white space) in the ten bytes after it unless the text
// ends within them.
bool IsInlineDataEnd(std::string_view text, size_t p);
