// SPDX-License-Identifier: Apache-2.0
// The binding of the anti-aliased drawing library: loads the module by name,
// looks up the entry points the engine uses and reports how far that got.
#pragma once

#include <cstdint>
#include <string>

#include "platform/GdiPlus.h"

#define VRN_GDIPLUS_ENTRIES(X)                                                                   \
  X(GdiplusStartup) X(GdiplusShutdown) X(GdipCreateFromHDC) X(GdipDeleteGraphics)                \
  X(GdipSetSmoothingMode) X(GdipSetPixelOffsetMode) X(GdipSetInterpolationMode)                  \
  X(GdipSetCompositingMode) X(GdipSetCompositingQuality) X(GdipSetPageUnit)                      \
  X(GdipGetImageGraphicsContext) X(GdipGraphicsClear) X(GdipCreateRegion) X(GdipGetClip)         \
  X(GdipDeleteRegion) X(GdipSetClipRegion) X(GdipCreatePath) X(GdipDeletePath)                   \
  X(GdipAddPathLine) X(GdipClosePathFigure) X(GdipAddPathBezier) X(GdipFillPath)                 \
  X(GdipDrawPath) X(GdipSetPathFillMode) X(GdipSetClipPath) X(GdipStartPathFigure)               \
  X(GdipGetPointCount) X(GdipGetVisibleClipBounds) X(GdipGetPathWorldBounds)                     \
  X(GdipCreatePath2) X(GdipCreateSolidFill) X(GdipDeleteBrush) X(GdipCreateLineBrush)            \
  X(GdipSetLinePresetBlend) X(GdipSetLineTransform) X(GdipCreateTexture2)                        \
  X(GdipSetTextureTransform) X(GdipMultiplyTextureTransform) X(GdipScaleTextureTransform)        \
  X(GdipCreatePen1) X(GdipDeletePen) X(GdipSetPenDashArray) X(GdipSetPenDashOffset)              \
  X(GdipSetPenLineJoin) X(GdipSetPenStartCap) X(GdipSetPenEndCap) X(GdipSetPenMiterLimit)        \
  X(GdipSetPenDashCap197819) X(GdipSetPenTransform) X(GdipLoadImageFromStream)                   \
  X(GdipLoadImageFromStreamICM) X(GdipSaveImageToStream) X(GdipLoadImageFromFile)                \
  X(GdipSaveImageToFile) X(GdipDisposeImage) X(GdipDrawImageRect) X(GdipDrawImagePoints)         \
  X(GdipDrawImagePointsRect) X(GdipDrawImageI) X(GdipDrawImageRectI) X(GdipDrawImagePointRectI)  \
  X(GdipGetImageDimension) X(GdipGetImageWidth) X(GdipGetImageHeight)                            \
  X(GdipGetImageHorizontalResolution) X(GdipGetImageVerticalResolution)                          \
  X(GdipGetImagePixelFormat) X(GdipImageGetFrameDimensionsCount)                                 \
  X(GdipImageGetFrameDimensionsList) X(GdipImageGetFrameCount) X(GdipImageSelectActiveFrame)     \
  X(GdipSetImageAttributesColorKeys) X(GdipCreateImageAttributes)                                \
  X(GdipDisposeImageAttributes) X(GdipSetImageAttributesColorMatrix)                             \
  X(GdipGetImageEncodersSize) X(GdipGetImageEncoders) X(GdipGetEncoderParameterListSize)         \
  X(GdipGetEncoderParameterList) X(GdipGetPropertyItem) X(GdipSetPropertyItem)                   \
  X(GdipGetPropertyCount) X(GdipGetAllPropertyItems) X(GdipRecordMetafileFileName)               \
  X(GdipRecordMetafileStream) X(GdipCreateBitmapFromGraphics) X(GdipCreateBitmapFromScan0)       \
  X(GdipCreateBitmapFromGdiDib) X(GdipCreateBitmapFromHBITMAP) X(GdipBitmapSetResolution)        \
  X(GdipCreateMatrix2) X(GdipInvertMatrix) X(GdipCreateFontFromDC) X(GdipDrawDriverString)

// Binding status.
enum : int32_t {
  kGDIPlusNotTried = 0,
  kGDIPlusNoLibrary = 1,
  kGDIPlusIncomplete = 2,  // loaded, but an entry point is missing
  kGDIPlusReady = 3,
};

class TGdiPlusBinding {
 public:
  TGdiPlusBinding();
  ~TGdiPlusBinding();  // unloads
  TGdiPlusBinding(const TGdiPlusBinding&) = delete;
  TGdiPlusBinding& operator=(const TGdiPlusBinding&) = delete;

  // Loads the library (an empty path means the default name), or with
  // reuseLoadedModule takes a module of that name that is loaded already and
  // never frees it. Returns the status; every required entry point that is
  // missing makes it kGDIPlusIncomplete.
  int32_t LoadLibrary(const std::u16string& path, bool reuseLoadedModule);
  void Unload();
  // The encoder whose MIME type equals the text exactly; false when none (or
  // the library is not started).
  bool GetEncoderClsid(const std::u16string& mimeType, CLSID& clsid);
  // Selects page frame 1..count; 1 (and the frame unchanged) outside that.
  int32_t SelectPageFrame(GpImage* image, int32_t frame);

  int32_t Status() const { return FStatus; }
  bool ModuleNotOwned() const { return FModuleNotOwned; }
  bool Loaded() const { return FModule != nullptr; }

#define VRN_GDIPLUS_MEMBER(name) decltype(&::name) name = nullptr;
  VRN_GDIPLUS_ENTRIES(VRN_GDIPLUS_MEMBER)
#undef VRN_GDIPLUS_MEMBER
  // Looked up when present; its absence does not change the status (the
  // matrices the engine makes are then not freed).
  decltype(&::GdipDeleteMatrix) GdipDeleteMatrix = nullptr;
  // The library here draws through soft masks; a library without the call
  // draws soft-masked content unmasked.
  decltype(&::GdipSetSoftMask) GdipSetSoftMask = nullptr;
  // Blend modes and groups of the library here; without them blend modes
  // draw as Normal and groups draw their content directly.
  decltype(&::GdipSetBlendMode) GdipSetBlendMode = nullptr;
  decltype(&::GdipBeginGroup) GdipBeginGroup = nullptr;
  decltype(&::GdipEndGroup) GdipEndGroup = nullptr;
  // Pattern strokes and pattern-filled stencils; without them both take the
  // solid colour.
  decltype(&::GdipCreatePen2) GdipCreatePen2 = nullptr;
  decltype(&::GdipFillImageMask) GdipFillImageMask = nullptr;
  // Shading brushes that take over their pixels; without it they are copied
  // into a texture.
  decltype(&::GdipCreateTextureFromPixels) GdipCreateTextureFromPixels = nullptr;
  // Lets a document surface carry an image's JPEG data; absent, images are
  // written as pixels.
  decltype(&::GdipSetImageJPEGData) GdipSetImageJPEGData = nullptr;
  // Glyph masks of the library here; without them every glyph is filled as
  // a path.
  decltype(&::GdipCreateGlyphMask) GdipCreateGlyphMask = nullptr;
  decltype(&::GdipFillGlyphMask) GdipFillGlyphMask = nullptr;
  decltype(&::GdipGetGlyphMaskSize) GdipGetGlyphMaskSize = nullptr;
  decltype(&::GdipDeleteGlyphMask) GdipDeleteGlyphMask = nullptr;

 private:
  bool FModuleNotOwned = false;
  TGdipModule* FModule = nullptr;
  int32_t FStatus = kGDIPlusNotTried;
};
