// SPDX-License-Identifier: Apache-2.0
// Crop areas of a page: a rectangle of the page as it is drawn (its box, its
// /Rotate and a view's turn applied), written as SVG or PDF with paths,
// pictures and text kept as such, or drawn as pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/OptionalContentStates.h"
#include "output/InvisibleTextLayer.h"

class TBitmap;
class TPDFDictionary;
class TPDFPageTree;
struct TRenderOptions;
struct TGDIPlusSettings;

// Points from the top-left corner of the drawn page: a page with a /UserUnit
// is measured at its printed size, as it is drawn.
struct TPageArea {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

// What a crop is drawn from: page n of the tree with the document's view of
// it, turned by ViewRotation degrees clockwise (a multiple of 90) on top of
// its own /Rotate.
struct TPageCropSource {
  TPDFPageTree* Tree = nullptr;
  int32_t Page = 1;
  TOptionalContentStates OCGStates;
  int32_t PageBoxCode = 2;
  int32_t ViewRotation = 0;
};

enum TVectorCropFormat : int32_t { kVectorCropSVG = 0, kVectorCropPDF = 1 };

// The options that draw page (the source's page) as crops draw it, at the
// resolution: with the settings, the source's box, optional content, form
// fields and turn.
TRenderOptions CropRenderOptions(TPDFDictionary* page, const TPageCropSource& source, const TGDIPlusSettings& options,
                                 double resolution);

// The drawn page's width and height in points (its units times its
// /UserUnit); false when the page does not exist.
bool DrawnPageSize(const TPageCropSource& source, double& width, double& height);

// The area cut to the drawn page; false when nothing of it is left.
bool ClipAreaToPage(const TPageCropSource& source, TPageArea& area);

// The same part of the page as area (on the source's page, turned by the
// source's view turn) as it lies on the page turned by viewRotation instead;
// false when the page does not exist.
bool TurnArea(const TPageCropSource& source, const TPageArea& area, int32_t viewRotation, TPageArea& turned);

// The area in the page's own space (its units, y up, before any turn): the
// rectangle of the page that it shows.
bool AreaInPageSpace(const TPageCropSource& source, const TPageArea& area, double& llx, double& lly, double& urx,
                     double& ury);

// The area as an SVG or a one-page PDF of the area's size, appended to out.
// 1 when written; 0 when the page does not exist, the area is empty or
// outside the page, or cairo could not write the file (errorText then says
// why, or holds the renderer's error text). A PDF carries invisibleWords,
// when given (boxes in points from the area's top-left corner), as text
// over what is drawn. What is written as a picture of pixels because the
// format has no vectors for it (shadings other than gradients) is drawn at
// no more than resolution dots per inch, where that is given (above 0).
int32_t RenderPageAreaToVector(const TPageCropSource& source, const TPageArea& area, int32_t format,
                               const TGDIPlusSettings& options, std::string& out, std::string& errorText,
                               const std::vector<TInvisibleWord>* invisibleWords = nullptr, double resolution = 0);

// The area drawn at resolution dots per inch: a 32-bit raster of the area's
// pixels, as the whole page drawn at that resolution has them. 1 when drawn.
int32_t RenderPageAreaToBitmap(const TPageCropSource& source, const TPageArea& area, double resolution,
                               const TGDIPlusSettings& options, std::unique_ptr<TBitmap>& bitmap,
                               std::string& errorText);
