// SPDX-License-Identifier: Apache-2.0
// What the fuzz targets of the document readers do with their input, shared
// with the tests that replay the inputs they found: the outline, links and
// named destinations read as the viewer reads them, a damaged file made from
// a whole one and read, and the compact rewrite checked against the file it
// rewrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The pages whose links are read, and the named destinations resolved.
inline constexpr int32_t kFuzzLinkPages = 4;
inline constexpr int32_t kFuzzNamedDestinations = 256;

struct TFuzzNavigation {
  bool Opened = false;
  int32_t OutlineItems = 0;
  int32_t Links = 0;
  // Names of the /Dests name tree and of the catalog's /Dests dictionary
  // resolved, and how many of them led to a page.
  int32_t Names = 0;
  int32_t NamesToPages = 0;
};

// Opens the file through the API and reads its outline and the links of its
// first kFuzzLinkPages pages, then resolves its named destinations (the
// first kFuzzNamedDestinations names found in the name tree and the
// catalog's /Dests) and a name the file does not hold.
TFuzzNavigation ReadFuzzNavigation(const std::string& pdf);

// The damaged file of the repair target's input: two bytes (big-endian) cut
// off that many 65536ths of the file's end, the next byte's low three bits
// count the bytes to flip, then three bytes for each (two give its place as
// a fraction of what is left, the third the bits to flip), then the file.
// Empty when the input is too short for its flips.
std::string CutAndFlippedPDF(const uint8_t* data, size_t size);

// Loads a damaged file (repaired as the loader sees fit) and reads what a
// viewer reads of it: every object of the table (a few thousand at most),
// and the dictionary, size and content of its first pages. The number of
// pages read; -1 when the file did not load.
int32_t ReadDamagedPDF(const std::string& pdf);

// Rewrites the file compactly; where the rewrite succeeds, its pages must
// hold what the file's held (each page's content, decoded). False where the
// rewrite succeeded and a page differs.
bool CompactRewriteKeepsPages(std::string_view pdf);
