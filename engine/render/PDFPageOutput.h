// Page output: pages of a document's tree rendered and written as BMP, JPEG,
// PNG, GIF, TIFF or EPS, and the font caches that page output and page text keep per document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/PDFPageTree.h"
#include "core/OptionalContentStates.h"
#include "fonts/TPDFFontCollection.h"

class TBitmap;
class TPDFImageList;
class TStream;
struct TGDIPlusSettings;

// The font caches of one document view: one for page output and printing, one
// for page text. Both may install substitute fonts.
class TPDFPageFonts final : public TPDFPageTreeCache {
 public:
  TPDFPageFonts();
  TPDFFontCollection Render;
  TPDFFontCollection Text;
};

// The tree's font caches, made on first use; they go with the tree.
TPDFPageFonts& PageFonts(TPDFPageTree& tree);

// Whether page output writes the format: 0 BMP, 1 JPEG, 4 EPS, 5 PNG, 6 GIF,
// 7 TIFF, 10 black-and-white TIFF.
bool PageFormatWritten(int32_t format);
// Page n of the tree in one of the formats page output writes. The selected
// page is not changed; errorText receives the renderer's error text. 1 when
// the page was written, 0 when page n does not exist, the format is not
// written or the writer failed. Content of the optional-content groups that
// ocgStates turns off is not drawn.
//
// With a back end, a bitmap format is drawn through the cairo library (render
// mode 11) or the external renderer library (mode 13) at the back end's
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
// One file per page of first..last (nothing when last < first). Each "%p" in
// the template becomes the page number; without one the number goes in front
// of the file name's extension. errorText holds the last page's error text.
// 0, and no file for the page that failed, when the format is not written or
// a file could not be created or written; files of earlier pages stay.
int32_t RenderPagesToFile(TPDFPageTree& tree, int32_t first, int32_t last,
                          const TOptionalContentStates& ocgStates, std::string& errorText,
                          uint32_t backgroundColor, bool transparentBackground,
                          const std::u16string& fileTemplate, int32_t jpegQuality, int32_t format,
                          double resolution);
