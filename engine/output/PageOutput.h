// SPDX-License-Identifier: Apache-2.0
// Page output: pages of a document's tree rendered and written as BMP, JPEG,
// PNG, GIF, TIFF or EPS.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/OptionalContentStates.h"
#include "core/PageTree.h"

class TBitmap;
class TPDFDocument;
class TPDFImageList;
class TStream;
struct TGDIPlusSettings;

// Whether page output writes the format: 0 BMP, 1 JPEG, 4 EPS, 5 PNG, 6 GIF,
// 7 TIFF, 10 black-and-white TIFF.
bool PageFormatWritten(int32_t format);
// Page n of the tree in one of the formats page output writes. The selected
// page is not changed; errorText receives the renderer's error text. 1 when
// the page was written, 0 when page n does not exist, the format is not
// written or the writer failed. Content of the optional-content groups that
// ocgStates turns off is not drawn. A page of 1 MB or more of pixels written
// as BMP or PNG (here and in runs of pages) is drawn a band at a time and
// written band by band, its pixels never whole in memory: the pixels of the
// page drawn whole, but for pictures, pattern cells, axial brushes and
// sampled shadings, which are laid out a hair differently in a band (a level
// or two of a colour, or the neighbouring sample where a pixel lies exactly
// between two).
//
// With a back end, a bitmap format is drawn through the cairo library or the
// external renderer library at the back end's
// absolute path instead; 0 when that library is refused or the format is
// not a bitmap format.
struct TPageBackEnd {
  enum TKind : int32_t { kCairo = 1, kExternalRenderer = 2 };
  TKind Kind = kCairo;
  std::u16string Library;
};
int32_t RenderPageToStream(TPDFPageTree& tree, int32_t n, int32_t format,
                           const TOptionalContentStates& ocgStates, int32_t pageBoxCode,
                           std::string& errorText, TStream& stream, const TGDIPlusSettings& options,
                           int32_t jpegQuality, double resolution, const TPageBackEnd* backEnd = nullptr);
// Page n of the tree as RenderPageToStream draws it, handed over as the
// drawn raster: 32 bits, blue, green, red and an unused byte per pixel, for
// callers that show it without encoding it. 1 when drawn, 0 when page n does
// not exist or nothing could be drawn.
int32_t RenderPageToBitmap(TPDFPageTree& tree, int32_t n, const TOptionalContentStates& ocgStates,
                           int32_t pageBoxCode, std::string& errorText, const TGDIPlusSettings& options,
                           double resolution, std::unique_ptr<TBitmap>& bitmap);
// The width and height in pixels of the raster RenderPageToBitmap draws page n
// into, without drawing it. 0 when page n does not exist.
int32_t PageBitmapSize(TPDFPageTree& tree, int32_t n, int32_t pageBoxCode, double resolution, int32_t& width,
                       int32_t& height);
// Page n of the tree through the renderer's image-listing mode into the list.
int32_t ListPageImages(TPDFPageTree& tree, int32_t n, const TOptionalContentStates& ocgStates,
                       int32_t pageBoxCode, std::string& errorText,
                       TPDFImageList& list, const TGDIPlusSettings& options);
// The file name of page n for a run of pages written to one file each: every
// "%p" in the template becomes the page number; without one the number goes
// in front of the file name's extension.
std::u16string PageOutputFileName(const std::u16string& fileTemplate, int32_t n);

// Pages drawn on several threads at once. A run of pages has one format, JPEG
// quality, PNG background and optional-content states; each page its own
// resolution.
struct TPageRunFormat {
  int32_t Format = 0;
  int32_t JpegQuality = 75;
  uint32_t BackgroundColor = 0xFFFFFF;
  bool TransparentBackground = false;
  TOptionalContentStates OCGStates;
};
struct TPageToDraw {
  int32_t Page = 0;
  double Resolution = 72;
};
// At most this many threads draw pages: past it a page's own work (its
// bitmap, a copy of the document per thread) costs more memory than the
// threads win back in time.
constexpr int32_t kMaxPageWorkers = 8;
// The machine's cores, at most kMaxPageWorkers.
int32_t DefaultPageWorkers();
// A document of the worker's own, the same as the caller's; null when it
// cannot be made.
using TPageRunCopier = std::function<std::unique_ptr<TPDFDocument>()>;
// Takes a drawn page (its bytes in the run's format and the renderer's error
// text); false stops the run.
using TPageRunTaker = std::function<bool(int32_t page, const std::string& bytes, const std::string& errorText)>;
// Draws the pages in the run's format on up to `workers` threads, each with a
// document that `copy` makes and a renderer of its own, and hands them to
// `take` on the calling thread in the order given, as one renderer drawing
// them one after another would write them. With one worker, without a copier, or for
// a file without bytes (fileBytes is the file each copy reads), the pages are
// drawn here on tree. 1 when every page was drawn and taken; 0 when a page
// could not be drawn (failedPage names it; the pages after it are not taken)
// or when `take` stopped the run (failedPage 0). Other threads stop after the
// page they are drawing.
int32_t DrawPagesInOrder(TPDFPageTree& tree, const std::vector<TPageToDraw>& pages, const TPageRunFormat& run,
                         int32_t workers, std::string_view fileBytes, const TPageRunCopier& copy,
                         const TPageRunTaker& take, int32_t& failedPage);
