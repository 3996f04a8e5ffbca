// SPDX-License-Identifier: Apache-2.0
// One PDF image (an image XObject or an inline image) decoded for the page
// renderer: the dictionary with its SMask / Mask children, a filter chain of
// its own, the colour space, and one codec stage per codec filter and output
// path.
//
// Output paths: 0 a bitmap for painting, 1 the same for the image list (the
// bitmap is kept for the listing), 2 a raster buffer (TOvpImage) whose rows
// go to the external renderer.
//
// For callers:
// - Loading never throws. An image that cannot be set up (a size over the
//   limits, a bitmap that cannot be made, a stage that failed) sets Failed;
//   an image whose codec has no stage here, or that has no dictionary, draws
//   nothing and is not a failure.
// - The path-0 bitmap is a 32-bit raster laid out as the drawing library's
//   premultiplied ARGB rows (blue, green, red, alpha bytes), or 1 bit for
//   plain black-and-white images. The painter wraps it once as the library's
//   image on the first DrawImage and keeps that wrapper with the decoder, so
//   an image drawn again costs no conversion.
// - Sizes are counted in 64 bits; an image of more than 2^28 pixels or a
//   buffer of more than 1 GiB is refused before anything is allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Flate.h"
#include "fonts/Matrix.h"
#include "images/ColorManager.h"
#include "images/ColorSpaces.h"
#include "images/ImagePainter.h"
#include "images/ImageTransform.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

class TPDFObject;
struct TJpegHeader;
class TPDFStream;
class TPDFStructure;
class TPDFIndRef;
class TKestrelStringList;
struct TPDFInlineImage;

// Counts of the expensive steps, for checks that an image drawn many times is
// decoded and wrapped once. Each thread counts its own.
struct TPDFImageDecoderCounters {
  uint64_t Decodes = 0;  // codec stages run
  uint64_t Wraps = 0;    // rasters wrapped as the drawing library's image
  uint64_t MergedPixels = 0;  // pixels of a picture and its mask merged one by one
};
TPDFImageDecoderCounters& ImageDecoderCounters();

class TPDFImageDecoder {
 public:
  TPDFImageDecoder();
  ~TPDFImageDecoder();
  TPDFImageDecoder(const TPDFImageDecoder&) = delete;
  TPDFImageDecoder& operator=(const TPDFImageDecoder&) = delete;

  // Settings and results, in the order the callers meet them.
  TPDFStream* ImageStream = nullptr;  // not owned
  TPDFStructure* Structure = nullptr;  // not owned
  int32_t Width = 0;
  int32_t Height = 0;
  std::string ColorSpace;
  std::unique_ptr<TBitmap> Bitmap;
  std::string Filter;
  int32_t BitsPerComponent = 0;
  std::string IndexedBase;
  std::string IndexedLookup;
  int32_t IndexedHival = 0;
  std::string Data;
  std::string DecodeParms;
  std::string Decode;
  bool BitmapReady = false;
  std::unique_ptr<TBitmap> MaskBitmap;
  std::string MaskDecode;
  std::vector<double> ColorKey;
  TPDFLookupObjectEvent OnResolve;
  TPDFStreamEvent OnBeforeLoad;
  TPDFStreamEvent OnAfterLoad;
  uint8_t MaskKind = 0;  // 0 none, 1 stencil, 2 Mask stream, 3 SMask, 4 colour key
  // The dictionary's SMaskInData: non-zero when JPEG 2000 data carries the
  // picture's soft mask as its opacity channel (used when no SMask or Mask
  // entry gives one).
  int32_t SMaskInData = 0;
  bool IsMask = false;
  uint8_t OutputPath = 0;
  bool KeepOnlyViewable = false;
  uint8_t DataKind = 0;  // of EncodedData: 0 none, 1 JPEG, 3 TIFF, 4 PNG
  std::unique_ptr<TMemoryStream> EncodedData;
  std::string ICCProfile;  // zlib-compressed
  std::unique_ptr<TPDFLabColorSpace> LabSpace;
  std::unique_ptr<TPDFSeparationColorSpace> SeparationSpace;
  std::unique_ptr<TPDFDeviceNColorSpace> DeviceNSpace;
  uint8_t PaletteEntry0[3] = {0, 0, 0};
  uint8_t PaletteEntry1[3] = {0, 0, 0};
  bool ForEPS = false;
  // Keep the JPEG file of a plain grey or RGB picture (no colour conversion,
  // no Decode) in JPEGData, for painters whose target writes JPEG data as it
  // is; DrawImage then hands it over with the picture when nothing masks it.
  bool KeepJPEG = false;
  std::string JPEGData;
  bool Failed = false;
  bool Interpolate = true;
  TOvpImageByteArray RawSamples;
  std::unique_ptr<TOvpImage> Image;
  std::unique_ptr<TOvpImage> MaskImage;
  TPDFImagePainter* Painter = nullptr;  // not owned; path 2
  TOvpImageByteArray StencilPalette;
  bool IsInline = false;
  int32_t InlineEndPosition = 0;
  std::string ICCCache;
  int32_t ICCCacheObjectNumber = 0;
  bool IgnoreICCProfiles = false;
  // Handed in by the renderer and read back.
  double HorizontalSizeHint = 0, VerticalSizeHint = 0;
  // Set by the renderer when the picture goes to a painter that averages
  // pictures drawn smaller than their size: where its upper-left,
  // upper-right and lower-left corners land (device pixels). A JPEG picture
  // drawn as it is (no mask of any kind, no listing, no JPEG kept) is then
  // decoded at the smallest DCT scale (1/2, 1/4 or 1/8) at which each side
  // keeps exactly the pixels it is averaged down to (ShrunkPictureSize) or
  // at least twice as many.
  bool MayDecodeSmaller = false;
  TPDFPoint DeviceCorners[3];
  // With MayDecodeSmaller: a picture that is averaged down where it is
  // drawn is averaged down to that size as its rows are decoded, and only
  // the averaged raster is kept (Bitmap stays empty): the whole picture is
  // never held. Taken by pictures drawn as they are (as for
  // MayDecodeSmaller): JPEG pictures whose colours need no conversion of the
  // whole picture after decoding (Lab, Separation, DeviceN), and raw samples,
  // whose Lab and Separation colours are made a band of rows at a time; the
  // pixels are those of averaging the whole picture.
  bool AverageWhileDecoding = false;
  // The picture was decoded smaller than its size (see MayDecodeSmaller and
  // AverageWhileDecoding).
  bool DecodedSmaller() const { return FDCTScale > 0 || FAveragedOnly; }
  // A picture decoded smaller than its size serves a drawing with these
  // corners (which would decode it at the same fraction or a smaller one;
  // one averaged while decoded, a drawing averaged to the same size); true
  // for any other picture.
  bool LargeEnoughFor(const TPDFPoint& upperLeft, const TPDFPoint& upperRight, const TPDFPoint& lowerLeft) const;
  uint32_t FillColor = 0;
  std::string MemoText;
  int32_t MemoIndex = 0;

  TPDFColorManager* GetColorManager() const { return ColorManager; }
  // Uses the manager (not owned) instead of the decoder's own.
  void SetColorManager(TPDFColorManager* manager);

  void LoadFromXObject(TPDFStream* stream);
  // An inline image read by ReadInlineImage; the structure may be nullptr.
  void LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* structure);
  void ReadImageDictionary();
  TPDFObject* ResolveObject(TPDFObject* object);
  // The family name for a ColorSpace value (resolved by the caller); reads
  // the Indexed table, the ICC profile and the Lab, Separation and DeviceN
  // spaces on the way.
  std::string ResolveColorSpace(TPDFObject* value);
  // The byte filters over Data, then the codec stage of the codec filter and
  // the output path.
  void ApplyFilters();

  // Paints the image into the unit square of the matrix (device space);
  // stencils in the fill colour (packed 0x00BBGGRR).
  void DrawImage(TPDFImagePainter& painter, const TPDFMatrix& matrix, uint32_t fillColor);
  // Path 2: the colour bytes of every pixel of a 4-component 8-bit Image
  // become red, green, blue of the colour; alpha stays.
  void SetImageColor(uint32_t color);
  // The colour-key limits of a /Mask array for the painter (red in bits
  // 16-23): Gray, RGB and CMYK keys of the right length; false (both 0)
  // for others.
  bool ColorKeyLimits(uint32_t& low, uint32_t& high);
  // Recolours a stencil sent as a PNG with a two-entry palette: "SetTrans"
  // puts the colour on the painting entry and makes the other transparent
  // (keeping the palette for "Reset"), "Reset" puts the palette back, "Swap"
  // exchanges the two entries. Chunk CRCs are kept right. Other streams and
  // commands change nothing.
  void PatchPNGPalette(TMemoryStream& stream, const std::string& command, uint32_t color);

  // Bytes held: bitmaps, rasters, samples and encoded data.
  int64_t GetDataSize() const;
  // EncodedData when present, else the bitmap as a BMP file image.
  void GetImageFileData(std::string& bytes);
  void GetBitmapBytes(std::string& bytes);
  void GetBitmapAsBMP(std::string& bytes);

  // Codec stages, one per codec filter and output path. Data a codec cannot
  // decode leaves no picture (the image draws nothing).
  void DecodeRawToBitmap();
  void DecodeDCTToBitmap();
  void DecodeCCITTToBitmap(const TKestrelStringList& parms);
  void DecodeJPXToBitmap();
  void DecodeJBIG2ToBitmap(TPDFIndRef* globals);
  void DecodeRawToImage();
  void DecodeDCTToImage(const TKestrelStringList& parms);
  void DecodeCCITTToImage(const TKestrelStringList& parms);
  void DecodeJPXToImage();
  void DecodeJBIG2ToImage(TPDFIndRef* globals);

  // Path 2: brings Image to the form the external renderer takes.
  void FinishImage();
  void ConvertCMYKImage();
  void ConvertDeviceNImage();
  void ExpandIndexedImage();
  // Pixels L*, a*, b* in sample order.
  void ConvertLabImage();
  void SwapRedBlueImage();
  void ApplySeparationToImage();
  static void LimitImageSize(int32_t maxWidth, int32_t maxHeight, TOvpImage* image);
  void BuildIndexedPalette();

  // Colour post-conversions of a decoded bitmap (bytes blue, green, red
  // of 24- or 32-bit pixels).
  void ApplyICCProfile(TBitmap& bitmap);
  // What ApplyICCProfile does, to the first rows of a bitmap of pixels of
  // bytesPerPixel bytes (3 or 4), without taking the profile; empty when it
  // would change nothing. nearlyNeutral, when given, tells whether an RGB
  // profile leaves every colour within a step of itself (about sRGB).
  std::function<void(TBitmap& bitmap, int32_t rows)> ICCConversion(int bytesPerPixel,
                                                                    bool* nearlyNeutral = nullptr) const;
  void ApplyLabToBitmap(TBitmap& bitmap);
  void ApplySeparationToBitmap(TBitmap& bitmap);
  void ApplyDeviceNToBitmap(TBitmap& bitmap);
  // An 8-bit picture of palette indices to 24 bits through the Indexed
  // table (Gray, RGB or CMYK base), Width x Height; only the picture's own
  // pixels are read and the rest stays black.
  void ApplyIndexedPaletteToBitmap();
  // Image := the picture's rows as 8-bit samples of components per pixel
  // (1, 3 or 4 bytes of its pixels); reverse turns the bytes of each pixel
  // round (blue-green-red rows to sample order).
  // Sets Failed when the buffer cannot be made.
  void ImageFromPictureRows(const TBitmap& picture, int32_t components, bool reverse);

  // A bitmap of the size for the stages: false (and Failed set) when the
  // size is refused or cannot be allocated.
  bool MakeStageBitmap(TBitmap& bitmap, int32_t width, int32_t height, TPixelFormat format);

  // A colour key (/Mask array) becomes a mask of its own, as every stage
  // leaves it: MaskBitmap shows 255 and keys out 0 where each of a pixel's
  // samples lies inside its range, and MaskKind turns to 2. row(y) gives the
  // samples of row y as the data holds them (components per pixel, in the
  // colour space's order, 8 bits; keys of 16-bit data compare by their high
  // bytes through keyScale). A key of another length masks nothing (the kind
  // turns to 0). False when the mask cannot be made (Failed is set then).
  // The colour key over a decoded JPEG 2000 picture (see the JPX stage).
  bool MaskByDecodedKey(const TBitmap& picture, bool cmyk);
  bool MaskByColorKey(int32_t width, int32_t height, int32_t components, double keyScale,
                      const std::function<const uint8_t*(int32_t)>& row);

 private:
  // The JPEG stage averaging while decoding (the picture at 1 / 2^scale of
  // own's size); false, with nothing changed, when the picture is not
  // averaged so or its decoding fails (the whole picture is decoded then).
  bool DecodeDCTAveraging(std::string_view jpeg, int scale, const TJpegHeader& own);
  // Components per pixel of the raw samples of ColorSpace.
  int32_t RawComponents() const;
  // The raster that DrawImage hands to the painter (built on first use).
  TBitmap* DrawRaster();
  void TakeChildResult(TPDFImageDecoder& child, uint8_t kind);
  // Bytes of raw samples that the dictionary announces; 0 when unknown or
  // over the limits. Sizes the output of inflating.
  int64_t ExpectedRawSize() const;
  // The stream's raw bytes while no filter has produced Data yet.
  std::string_view FSource;
  bool FHasSource = false;
  // The last filter is a plain Flate whose inflating is left to the raw
  // sample stage, row by row: its input is FSource, or Data.
  bool FDeferredInflate = false;
  // With FDeferredInflate, a PNG predictor (10 and up) that the stage undoes
  // row by row as well; Predictor 1 when there is none.
  TPDFFlateParms FDeferredPredictor;
  // What the codec or raw sample stage reads: the stream's own bytes while
  // no filter has produced Data (no copy of them is made), else Data.
  std::string_view RawInput() const;
  // Drops Data and the stream's bytes once the stage has read them.
  void ReleaseRawInput();
  // L*, a*, b* of the 256 sample codes through LabSpace's ranges; hands the
  // space's white point and ranges to the colour manager. LabSpace must exist.
  void BuildLabTables(double L[256], double A[256], double B[256]);

  // The DCT scale step the picture was decoded at (1/2^FDCTScale of the
  // JPEG's own size, FJPEGWidth x FJPEGHeight).
  int32_t FDCTScale = 0;
  int32_t FJPEGWidth = 0, FJPEGHeight = 0;

  bool OwnsColorManager = true;
  TPDFColorManager* ColorManager = nullptr;
  std::unique_ptr<TPDFSimpleColorManager> FOwnColorManager;
  // Path 0: the 32-bit raster drawn (Bitmap itself when it is one), and the
  // drawing library's image over its rows.
  std::unique_ptr<TBitmap> FDrawRaster;
  // The colour the stencil raster is painted in, once painted.
  bool FStencilPainted = false;
  uint32_t FStencilColor = 0;
  std::unique_ptr<TRasterHandle> FWrapped;
  // The raster averaged down to the size it was last drawn at, and the
  // library's image over its rows; dropped when the raster is repainted.
  std::unique_ptr<TBitmap> FShrunk;
  std::unique_ptr<TRasterHandle> FShrunkWrapped;
  // The fill colour a stencil's FShrunk is painted in.
  uint32_t FShrunkColor = 0;
  void DropShrunk();
  // Drawn smaller than its size, a 1-bit picture or a stencil is averaged
  // down straight from its samples, a row widened at a time: the 32-bit
  // raster of the whole picture (135 MB for a 600 dpi page scan) is never
  // made. False when it is not such a picture, is not drawn smaller, or the
  // averaged raster cannot be made.
  bool DrawShrunkFromSamples(TPDFImagePainter& painter, const TPDFPoint& p1, const TPDFPoint& p2,
                             const TPDFPoint& p3, uint32_t fillColor);
  // A picture with a mask stream or soft mask (kinds 2 and 3) whose
  // picture and mask bitmaps are both there, not merged yet.
  bool Masked() const;
  // The size a masked picture and its mask are merged at: the larger of the
  // two on each axis, or the picture's own when that would pass the image
  // limits.
  void MergedSize(int32_t& width, int32_t& height) const;
  // Drawn smaller than its merged size, a masked picture is averaged down
  // from rows of picture and mask merged one at a time: the merged raster
  // (4 bytes a pixel of the larger of the two, 600 MB for a wide scan's
  // one-bit mask) is never made. Painters that keep a picture's resolution
  // keep the picture's own size, and take a mask finer than it at no more
  // than the pixels the page shows of it. False when it is not drawn
  // smaller or the averaged raster cannot be made.
  bool DrawMergedShrunk(TPDFImagePainter& painter, const TPDFPoint& p1, const TPDFPoint& p2, const TPDFPoint& p3);
  // The raster averaged down to width x height (kept for the next drawing
  // at that size); nullptr when it cannot be made.
  TBitmap* ShrunkRaster(const TBitmap& raster, int32_t width, int32_t height);
  // The size a painter that averages pictures (averages) draws a width x
  // height raster at with these corners: averaged down to it when true,
  // drawn as it is when false.
  static bool DrawnRasterSize(bool averages, int32_t width, int32_t height, const TPDFPoint& p1,
                              const TPDFPoint& p2, const TPDFPoint& p3, int32_t& drawnWidth, int32_t& drawnHeight);

  // Averaging while decoding (AverageWhileDecoding). A stage starts it for
  // its decoded width x height picture (false, nothing started, when the
  // picture is not to be averaged so), hands over its rows top to bottom, a
  // band at a time (count rows at the top of band, 32 bits, changed on the
  // way by the ICC conversion), and finishes it, keeping the result when
  // keep is true: FShrunk then holds the averaged raster and Bitmap is
  // dropped. A profile that leaves colours nearly as they are converts the
  // averaged raster instead of the rows. False, the averaging dropped, when not kept or rows were
  // missing.
  struct TAveraging;
  std::unique_ptr<TAveraging> FAveraging;
  bool FAveragedOnly = false;
  int32_t FDecodedWidth = 0, FDecodedHeight = 0;  // of the picture averaged while decoded
  static constexpr int32_t kAveragedBandRows = 16;
  bool StartAveraging(int32_t width, int32_t height);
  void AverageRows(TBitmap& band, int32_t count);
  bool FinishAveraging(bool keep);
};
