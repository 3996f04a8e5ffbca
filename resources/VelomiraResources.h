// SPDX-License-Identifier: Apache-2.0
// Data built into the binaries by the build step of this folder (see
// generator/velomira_rcgen.cpp), found by the numeric ids of the engine's
// resources: 11001-11165 the predefined CMaps, 11932/11936/11949/11950 the
// CID-to-Unicode tables (12932/12936/12949/12950 their values beyond the
// BMP), 15902 the glyph list, 15903 the dingbats font. Every item is stored
// as the program reads it, in place.
#pragma once

#include <cstddef>
#include <string_view>

struct TEmbeddedResource {
  int Id;
  const unsigned char* Data;
  size_t Size;
};

// The generated index, sorted by id.
extern const TEmbeddedResource kEmbeddedResources[];
extern const size_t kEmbeddedResourceCount;

// The stored bytes of the resource with this id; an empty view
// when no resource has it.
std::string_view FindRCData(int id);
