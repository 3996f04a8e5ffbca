// SPDX-License-Identifier: Apache-2.0
// The 2-D drawing library that the painter's anti-aliased back end and the
// image conversions call, as a flat C-style API with numeric status codes:
// graphics on a device context or an image, paths, pens, brushes (solid,
// linear gradient, texture), clip regions, images with colour keys, and image
// encoders. It draws with cairo, anti-aliased; clip regions are immutable
// records re-applied to cairo; BMP, JPEG and TIFF are read and written here,
// PNG through the codec that the engine installs (SetGdipPNGCodec).
//
// The library is linked in, but callers reach it as a loadable module: they
// load it by file name (LoadGdipModule), look its entry points up by name and
// must call GdiplusStartup before drawing. Tests can register other modules
// (a missing entry point, a failing start-up) under other file names.
//
// Coordinates are device pixels, y downwards; colours are ARGB, alpha in the
// high byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformMemory.h"

class TDeviceContext;
class TStream;

// Status codes.
enum GpStatus : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

// Enumerations (values as the painter passes them).
enum : int32_t { FillModeAlternate = 0, FillModeWinding = 1 };
enum : int32_t {
  SmoothingModeDefault = 0, SmoothingModeHighSpeed = 1, SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3, SmoothingModeAntiAlias = 4, SmoothingModeAntiAlias8x8 = 5,
};
enum : int32_t {
  InterpolationModeDefault = 0, InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2, InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4, InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6, InterpolationModeHighQualityBicubic = 7,
};
enum : int32_t {
  PixelOffsetModeDefault = 0, PixelOffsetModeHighSpeed = 1, PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3, PixelOffsetModeHalf = 4,
};
enum : int32_t { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };
enum : int32_t {
  CombineModeReplace = 0, CombineModeIntersect = 1, CombineModeUnion = 2, CombineModeXor = 3,
  CombineModeExclude = 4, CombineModeComplement = 5,
};
enum : int32_t {
  WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3,
  WrapModeClamp = 4,
};
enum : int32_t { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum : int32_t { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum : int32_t { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum : int32_t { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum : int32_t { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };
// Path point types.
enum : uint8_t {
  PathPointTypeStart = 0, PathPointTypeLine = 1, PathPointTypeBezier = 3,
  PathPointTypePathTypeMask = 7, PathPointTypeCloseSubpath = 0x80,
};
// Pixel formats.
enum : int32_t {
  PixelFormat1bppIndexed = 0x00030101,
  PixelFormat8bppIndexed = 0x00030803,
  PixelFormat24bppRGB = 0x00021808,
  PixelFormat32bppRGB = 0x00022009,
  PixelFormat32bppARGB = 0x0026200A,
  PixelFormat32bppPARGB = 0x000E200B,
};
// The longest side an image may have, as with the drawing library's surfaces.
constexpr int32_t kGdipMaxImageSide = 32767;
enum : int32_t { EncoderParameterValueTypeLong = 4 };
enum : int32_t { EncoderValueCompressionLZW = 2, EncoderValueCompressionCCITT4 = 4,
                 EncoderValueCompressionNone = 6 };
enum : int32_t { EmfTypeEmfPlusOnly = 4 };
enum : int32_t { MetafileFrameUnitPixel = 2 };
enum : int32_t { DriverStringOptionsCmapLookup = 1 };

struct GpGUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0, Data3 = 0;
  uint8_t Data4[8] = {};
  friend bool operator==(const GpGUID&, const GpGUID&) = default;
};
using CLSID = GpGUID;

// Encoders, frame dimensions and encoder parameters.
extern const GpGUID kBmpEncoderClsid, kJpegEncoderClsid, kTiffEncoderClsid, kPngEncoderClsid;
extern const GpGUID FrameDimensionPage;
extern const GpGUID EncoderCompression, EncoderColorDepth, EncoderQuality;

struct GpPointF {
  float X = 0, Y = 0;
};
struct GpPoint {
  int32_t X = 0, Y = 0;
};
struct GpRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
};
struct GpRect {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
struct GpSizeF {
  float Width = 0, Height = 0;
};

// Opaque objects; each has its create and delete call.
struct GpGraphics;
struct GpPath;
struct GpPen;
struct GpBrush;
struct GpRegion;
struct GpImage;
struct GpImageAttributes;
struct GpMatrix;
struct GpFont;
using GpBitmap = GpImage;
using GpMetafile = GpImage;

struct GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  int32_t SuppressBackgroundThread = 0;
  int32_t SuppressExternalCodecs = 0;
};
using NotificationHookProc = GpStatus (*)(uintptr_t* token);
using NotificationUnhookProc = void (*)(uintptr_t token);
struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook = nullptr;
  NotificationUnhookProc NotificationUnhook = nullptr;
};

// One image codec. The strings live as long as the process.
struct ImageCodecInfo {
  CLSID Clsid;
  GpGUID FormatID;
  const char16_t* CodecName = nullptr;
  const char16_t* DllName = nullptr;
  const char16_t* FormatDescription = nullptr;
  const char16_t* FilenameExtension = nullptr;
  const char16_t* MimeType = nullptr;
  uint32_t Flags = 0;
  uint32_t Version = 1;
  uint32_t SigCount = 0;
  uint32_t SigSize = 0;
  const uint8_t* SigPattern = nullptr;
  const uint8_t* SigMask = nullptr;
};

struct EncoderParameter {
  GpGUID Guid;
  uint32_t NumberOfValues = 0;
  uint32_t Type = 0;
  const void* Value = nullptr;
};
struct EncoderParameters {
  uint32_t Count = 0;
  const EncoderParameter* Parameter = nullptr;  // Count records
};

struct PropertyItem {
  uint32_t id = 0;
  uint32_t length = 0;
  uint16_t type = 0;
  void* value = nullptr;
};

// ---------------------------------------------------------------------------
// Modules.

struct TGdipModule;
using TGdipEntryTable = std::vector<std::pair<std::string, void*>>;

// The file name under which the linked-in library is known.
extern const char16_t kGdipModuleName[];  // u"gdiplus.dll"
// Loads the module whose file name (the last part of path, letter case
// ignored) is registered; every load counts. nullptr when no module has that
// name: a path never makes this load code from a file.
TGdipModule* LoadGdipModule(const std::u16string& path);
// A registered module that is loaded at the moment, by file name; the load
// count is not changed. nullptr when none.
TGdipModule* FindLoadedGdipModule(const std::u16string& name);
void FreeGdipModule(TGdipModule* module);
// An entry point by its export name; nullptr when the module lacks it.
void* GetGdipProcAddress(TGdipModule* module, const char* name);
// The linked-in library's entry points, for tests that build a variant.
const TGdipEntryTable& GdipStandInEntries();
// Registers (or replaces) a module under a file name; for tests.
void RegisterGdipModule(const std::u16string& fileName, TGdipEntryTable entries);
void UnregisterGdipModule(const std::u16string& fileName);

// Process-wide start-up bookkeeping, for tests: how many start-ups are not
// yet shut down, and how many notification hooks are installed.
struct TGdipProcessState {
  int Startups = 0;
  int Hooks = 0;
};
TGdipProcessState GdipProcessState();

// The PNG codec: the engine installs its own reader and writer. Decode gives
// 32-bit BGRA rows (straight alpha) of width x height pixels, top row first;
// encode takes the same and appends a PNG file.
struct TGdipPNGCodec {
  bool (*Decode)(const std::string& bytes, std::vector<uint8_t>& bgra, int& width,
                 int& height) = nullptr;
  bool (*Encode)(const uint8_t* bgra, int width, int height, bool hasAlpha,
                 std::string& out) = nullptr;
};
void SetGdipPNGCodec(const TGdipPNGCodec& codec);

// A stream handed to the library for loads and saves: it reads and writes the
// borrowed stream, and lends byte blocks of it (IImageBytes).
class TImageBytesStreamAdapter;

// ---------------------------------------------------------------------------
// The flat API. Every call returns a status; out parameters are left alone on
// failure.

GpStatus GdiplusStartup(uintptr_t* token, const GdiplusStartupInput* input,
                        GdiplusStartupOutput* output);
void GdiplusShutdown(uintptr_t token);

GpStatus GdipCreateFromHDC(TDeviceContext* hdc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, int32_t mode);
GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, int32_t mode);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, int32_t mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, int32_t mode);
GpStatus GdipSetCompositingQuality(GpGraphics* graphics, int32_t quality);
GpStatus GdipSetPageUnit(GpGraphics* graphics, int32_t unit);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipGraphicsClear(GpGraphics* graphics, uint32_t argb);

GpStatus GdipCreateRegion(GpRegion** region);
GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region);
GpStatus GdipDeleteRegion(GpRegion* region);
GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, int32_t combineMode);
GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, int32_t combineMode);
GpStatus GdipGetVisibleClipBounds(GpGraphics* graphics, GpRectF* rect);

GpStatus GdipCreatePath(int32_t fillMode, GpPath** path);
GpStatus GdipCreatePath2(const GpPointF* points, const uint8_t* types, int32_t count,
                         int32_t fillMode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipAddPathLine(GpPath* path, float x1, float y1, float x2, float y2);
GpStatus GdipAddPathBezier(GpPath* path, float x1, float y1, float x2, float y2, float x3,
                           float y3, float x4, float y4);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipStartPathFigure(GpPath* path);
GpStatus GdipSetPathFillMode(GpPath* path, int32_t fillMode);
GpStatus GdipGetPointCount(GpPath* path, int32_t* count);
GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix,
                                const GpPen* pen);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);

GpStatus GdipCreateSolidFill(uint32_t argb, GpBrush** brush);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, uint32_t color1,
                             uint32_t color2, int32_t wrapMode, GpBrush** brush);
// Positions run from 0 to 1 without going back; equal positions make a hard step.
GpStatus GdipSetLinePresetBlend(GpBrush* brush, const uint32_t* colors, const float* positions,
                                int32_t count);
GpStatus GdipSetLineTransform(GpBrush* brush, const GpMatrix* matrix);
GpStatus GdipCreateTexture2(GpImage* image, int32_t wrapMode, float x, float y, float width,
                            float height, GpBrush** brush);
// Not one of the original library's calls: a clamped texture brush over
// width x height premultiplied ARGB pixels in rows without padding, which the
// brush takes over (pixels is left empty) where GdipCreateTexture2 copies its
// image: a shading as large as the page is then held once, not twice. On
// failure pixels keeps what it held.
GpStatus GdipCreateTextureFromPixels(TPixelBuffer& pixels, int32_t width, int32_t height,
                                     GpBrush** brush);
GpStatus GdipSetTextureTransform(GpBrush* brush, const GpMatrix* matrix);
GpStatus GdipMultiplyTextureTransform(GpBrush* brush, const GpMatrix* matrix, int32_t order);
GpStatus GdipScaleTextureTransform(GpBrush* brush, float sx, float sy, int32_t order);

// Pens: the width in pixels; dashes and the dash offset in units of the width.
GpStatus GdipCreatePen1(uint32_t argb, float width, int32_t unit, GpPen** pen);
// A pen that strokes with the brush (copied) instead of one colour.
GpStatus GdipCreatePen2(GpBrush* brush, float width, int32_t unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
// InvalidParameter, leaving the pen solid, for an empty array, a negative or
// non-finite length, or lengths that are all zero.
GpStatus GdipSetPenDashArray(GpPen* pen, const float* dashes, int32_t count);
GpStatus GdipSetPenDashOffset(GpPen* pen, float offset);
GpStatus GdipSetPenLineJoin(GpPen* pen, int32_t join);
GpStatus GdipSetPenStartCap(GpPen* pen, int32_t cap);
GpStatus GdipSetPenEndCap(GpPen* pen, int32_t cap);
GpStatus GdipSetPenMiterLimit(GpPen* pen, float limit);
GpStatus GdipSetPenDashCap197819(GpPen* pen, int32_t cap);
GpStatus GdipSetPenTransform(GpPen* pen, const GpMatrix* matrix);

GpStatus GdipCreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy,
                           GpMatrix** matrix);
GpStatus GdipInvertMatrix(GpMatrix* matrix);
// Not among the names the painter binds as required; it frees what
// GdipCreateMatrix2 made.
GpStatus GdipDeleteMatrix(GpMatrix* matrix);

// Images. Streams are read from their current position.
GpStatus GdipLoadImageFromStream(TImageBytesStreamAdapter* stream, GpImage** image);
GpStatus GdipLoadImageFromStreamICM(TImageBytesStreamAdapter* stream, GpImage** image);
GpStatus GdipSaveImageToStream(GpImage* image, TImageBytesStreamAdapter* stream,
                               const CLSID* encoder, const EncoderParameters* params);
GpStatus GdipLoadImageFromFile(const char16_t* fileName, GpImage** image);
GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* fileName, const CLSID* encoder,
                             const EncoderParameters* params);
GpStatus GdipDisposeImage(GpImage* image);
// For owners that keep an image in a std::unique_ptr.
struct TGpImageDisposer {
  void operator()(GpImage* image) const { GdipDisposeImage(image); }
};
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, float width,
                           float height);
// Three points: upper-left, upper-right and lower-left corner of the image.
GpStatus GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const GpPointF* points,
                             int32_t count);
GpStatus GdipDrawImagePointsRect(GpGraphics* graphics, GpImage* image, const GpPointF* points,
                                 int32_t count, float srcx, float srcy, float srcwidth,
                                 float srcheight, int32_t srcUnit,
                                 const GpImageAttributes* attributes, void* callback,
                                 void* callbackData);
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, int32_t x, int32_t y);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, int32_t x, int32_t y,
                            int32_t width, int32_t height);
GpStatus GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, int32_t x, int32_t y,
                                 int32_t srcx, int32_t srcy, int32_t srcwidth,
                                 int32_t srcheight, int32_t srcUnit);
GpStatus GdipGetImageDimension(GpImage* image, float* width, float* height);
GpStatus GdipGetImageWidth(GpImage* image, uint32_t* width);
GpStatus GdipGetImageHeight(GpImage* image, uint32_t* height);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, float* resolution);
GpStatus GdipGetImageVerticalResolution(GpImage* image, float* resolution);
GpStatus GdipGetImagePixelFormat(GpImage* image, int32_t* format);
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, uint32_t* count);
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GpGUID* dimensionIDs, uint32_t count);
GpStatus GdipImageGetFrameCount(GpImage* image, const GpGUID* dimensionID, uint32_t* count);
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GpGUID* dimensionID, uint32_t index);

GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
// Pixels whose red, green and blue each lie between those of low and high
// (alpha ignored) are drawn transparent.
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, int32_t type,
                                         int32_t enableFlag, uint32_t colorLow,
                                         uint32_t colorHigh);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, int32_t type,
                                           int32_t enableFlag, const float* colorMatrix,
                                           const float* grayMatrix, int32_t flags);

GpStatus GdipGetImageEncodersSize(uint32_t* numEncoders, uint32_t* size);
GpStatus GdipGetImageEncoders(uint32_t numEncoders, uint32_t size, ImageCodecInfo* encoders);
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const CLSID* encoder, uint32_t* size);
GpStatus GdipGetEncoderParameterList(GpImage* image, const CLSID* encoder, uint32_t size,
                                     EncoderParameters* buffer);
GpStatus GdipGetPropertyItem(GpImage* image, uint32_t propId, uint32_t size,
                             PropertyItem* buffer);
GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
GpStatus GdipGetPropertyCount(GpImage* image, uint32_t* count);
GpStatus GdipGetAllPropertyItems(GpImage* image, uint32_t totalBufferSize, uint32_t numProperties,
                                 PropertyItem* allItems);

GpStatus GdipRecordMetafileFileName(const char16_t* fileName, TDeviceContext* referenceDC,
                                    int32_t type, const GpRectF* frameRect, int32_t frameUnit,
                                    const char16_t* description, GpMetafile** metafile);
GpStatus GdipRecordMetafileStream(TImageBytesStreamAdapter* stream, TDeviceContext* referenceDC,
                                  int32_t type, const GpRectF* frameRect, int32_t frameUnit,
                                  const char16_t* description, GpMetafile** metafile);

GpStatus GdipCreateBitmapFromGraphics(int32_t width, int32_t height, GpGraphics* target,
                                      GpBitmap** bitmap);
// scan0 nullptr: the bitmap owns zeroed pixels. Otherwise the rows are the
// caller's and must outlive the bitmap (32 bits per pixel only).
GpStatus GdipCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride,
                                   int32_t format, uint8_t* scan0, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromGdiDib(const void* info, void* bits, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromHBITMAP(void* hbitmap, void* palette, GpBitmap** bitmap);
GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, float xdpi, float ydpi);
// The pixel at (x, y) as ARGB (straight alpha); for tests and readers.
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, int32_t x, int32_t y, uint32_t* argb);

// Not one of the original library's calls: while a mask is set, everything
// drawn on the graphics (paths, images) is composited through the mask, rows
// of one coverage byte per pixel (width x height, stride bytes apart) whose
// top-left pixel lies at device pixel (x, y); outside them nothing is drawn.
// The graphics keeps its own copy; nullptr removes the mask.
GpStatus GdipSetSoftMask(GpGraphics* graphics, const uint8_t* alpha, int32_t width, int32_t height,
                         int32_t stride, int32_t x, int32_t y);

// Not one of the original library's calls: the blend mode of what is drawn
// from now on, by its PDF code (0 Normal, 1 Multiply, 2 Screen, 3 Overlay,
// 4 Darken, 5 Lighten, 6 ColorDodge, 7 ColorBurn, 8 HardLight, 9 SoftLight,
// 10 Difference, 11 Exclusion, 12 Hue, 13 Saturation, 14 Color, 15
// Luminosity); other codes give InvalidParameter.
GpStatus GdipSetBlendMode(GpGraphics* graphics, int32_t mode);

// Not one of the original library's calls: the brush painted through the
// alpha of the image, whose upper-left, upper-right and lower-left corners
// land on the three points (a stencil filled with a gradient or texture),
// through the clip, blend mode and soft mask.
GpStatus GdipFillImageMask(GpGraphics* graphics, GpBrush* brush, GpImage* mask, const GpPointF* points);

// Not one of the original library's calls: groups. What is drawn between
// GdipBeginGroup and GdipEndGroup goes to a layer of its own, transparent at
// first; GdipEndGroup composites the layer onto what is below with the alpha
// (0..1), the blend mode and through the soft mask set at that moment. In a
// knockout group each drawing (a group inside it included) replaces what the
// layer holds as far as it paints instead of going over it. Groups nest; a
// group left open when the graphics is deleted is dropped.
// A knockout layer always starts clear; with GroupStartBackdrop its drawings
// blend by their blend mode with what lies below the layer (as it was when
// the group began) before they replace what the layer holds.
// How the layer starts (not knockout): GroupStartBackdrop makes it a copy of
// what lies below it, so that blend modes inside it blend with that;
// GdipEndGroup then puts the layer in place of what lies below through the
// alpha and the soft mask, so that the copy counts once. With a blend mode
// other than Normal it needs the coverage of the same drawing, made just
// before in a GroupStartCoverage layer: GdipEndGroup keeps that layer instead
// of compositing it, and the next backdrop group takes its own colour (the
// layer less what of the copy shows through that coverage) and blends it.
// Inside a knockout group that blends with its backdrop, a GroupStartBackdrop
// layer (not knockout) starts as a copy of that backdrop instead, as each of
// the group's drawings does, and always needs the coverage: its own colour
// is then one drawing of the knockout group, replacing what it holds.
enum GroupStart { GroupStartClear = 0, GroupStartBackdrop = 1, GroupStartCoverage = 2 };
GpStatus GdipBeginGroup(GpGraphics* graphics, bool knockout, int32_t start = GroupStartClear);
GpStatus GdipEndGroup(GpGraphics* graphics, float alpha);

// Not one of the original library's calls: the JPEG file that the image's
// pixels were decoded from (the same width and height), kept with the image so
// that graphics on a document surface write those bytes instead of the pixels.
// Elsewhere it changes nothing. The bytes are copied.
GpStatus GdipSetImageJPEGData(GpImage* image, const char* bytes, size_t length);

// Not one of the original library's calls either: glyph masks. The path (in
// device pixels) is rasterised once, as GdipFillPath would fill it on the
// graphics, into 8-bit coverage; GdipFillGlyphMask then paints that coverage
// with a brush moved by whole pixels, through the graphics' clip and soft
// mask, as often as needed. A path reaching further than maxSide pixels
// either way gives ValueOverflow and no mask; an empty path gives a mask that
// paints nothing.
struct GpGlyphMask;
GpStatus GdipCreateGlyphMask(GpGraphics* graphics, GpPath* path, int32_t maxSide, GpGlyphMask** mask);
GpStatus GdipFillGlyphMask(GpGraphics* graphics, GpBrush* brush, const GpGlyphMask* mask, int32_t dx,
                           int32_t dy);
// Bytes the mask holds.
GpStatus GdipGetGlyphMaskSize(const GpGlyphMask* mask, int64_t* bytes);
GpStatus GdipDeleteGlyphMask(GpGlyphMask* mask);

// Glyph runs. A font made from the font selected into a device context
// (its installed face through FreeType; one em is its size in points at
// 96 pixels per inch); InvalidParameter when the context has no font,
// FontFamilyNotFound when no face realises it.
GpStatus GdipCreateFontFromDC(TDeviceContext* hdc, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
// The font's em size in pixels.
GpStatus GdipGetFontSize(const GpFont* font, float* size);
// Fills the glyphs of the length codes with the brush, glyph i with its
// origin (on the baseline, y downwards) at positions[i], all transformed by
// the matrix (none: identity) before the graphics' clip. With flag
// DriverStringOptionsCmapLookup the codes are characters looked up in the
// font's character map (a character the font lacks draws nothing), else
// glyph indices. Solid brushes only (others: NotImplemented); a recording
// graphics gives NotImplemented as well.
GpStatus GdipDrawDriverString(GpGraphics* graphics, const uint16_t* text, int32_t length,
                              const GpFont* font, const GpBrush* brush,
                              const GpPointF* positions, int32_t flags, const GpMatrix* matrix);
