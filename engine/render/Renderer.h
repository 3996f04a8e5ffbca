// SPDX-License-Identifier: Apache-2.0
// The page renderer and its content-stream interpreter.
//
// A caller makes the device of its output with the target it draws into
// (render/OutputDevice.h) and the render's options (TRenderOptions), calls
// RenderPage(device, options) and reads the result from the target, and the
// error text from the renderer. RenderPage decides the page box, rotation and
// pixel size and hands the page to the device, which sets up its target,
// starts a painter and runs the page's content through RunContentStream. One
// renderer may draw page after page (its decoded colour spaces, pictures and
// fonts kept between them).
//
// For callers:
// - Nothing thrown while an operator runs leaves RenderPage: the run stops and
//   ErrorText() holds "Rendering exception: ..." with the token position.
// - Damaged content never crashes: missing operands read as 0 or empty,
//   unknown operators become operands, unbalanced q/Q are absorbed per run.
// - Nested runs (forms, pattern cells, Type 3 glyphs) go through
//   TPDFRecursionGuard, which caps their depth and refuses cycles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Limits.h"
#include "core/OptionalContentStates.h"
#include "fonts/Matrix.h"
#include "images/ColorManager.h"
#include "render/ColorOperators.h"
#include "render/EpsPageWriter.h"
#include "render/GdiPlusSettings.h"
#include "render/GraphicsState.h"
#include "render/ImageSink.h"
#include "render/OutputDevice.h"
#include "render/PainterStart.h"
#include "render/PrintSurface.h"
#include "render/TextCaptureSink.h"

class TBitmap;
class TCanvas;
class TDeviceContext;
class TPagePainter;
class TPDFGenericCanvas;
class TMetafile;
class TPDFObject;
class TPDFDictionary;
class TPDFIndRef;
class TPDFStream;
class TPDFStructure;
class TPDFFontCollection;
class TPDFType3Rasterizer;
class TPDFImageDecoder;
class TPDFStream;
class TStream;
class TMemoryStream;
class TPattern;
struct TExternalRendererTiles;
struct TExternalRendererTarget;
struct TPDFTextFont;
struct TPDFMaskImage;
class TSoftMaskGroup;
struct TPDFShownTextWalk;
struct TPDFShownGlyph;
typedef struct _cairo_surface cairo_surface_t;

// Page boxes by code; anything outside 1..5 is taken as the crop box.
enum TPDFPageBoxKind : int32_t {
  pbMediaBox = 1,
  pbCropBox = 2,
  pbBleedBox = 3,
  pbTrimBox = 4,
  pbArtBox = 5,
};
const char* PageBoxName(int32_t code);

// The pixel count of a side: the smallest whole number not below
// side x dpi / 72.
int32_t SizePageSide(double side, double dpi);
// A page's Rotate value reduced to 0, 90, 180 or 270 (-90 gives 270, 45
// gives 0, 135 gives 90).
int32_t NormalizePageRotation(int32_t rotate);
// Page space to the drawn box, y upward: the box's corner (llx, lly) moved to
// the origin, then the page turned by rotate (0, 90, 180 or 270) within the
// drawn width and height (already swapped for a quarter turn).
TPDFMatrix DrawnPageMatrix(double llx, double lly, double width, double height, int32_t rotate);
// The page as it is drawn with a box code: the part of page space it shows,
// how it is turned and how large a unit of it is. Everything that places
// something on the drawn page, or takes a place on it back to the page (the
// renderer, crops, text areas, words, links), asks this one model.
struct TDrawnPage {
  // The chosen box cut to the media box, in page space, corners in order.
  double Llx = 0, Lly = 0, Urx = 612, Ury = 792;
  // The page's /Rotate with a view's turn on top: 0, 90, 180 or 270.
  int32_t Rotate = 0;
  // The drawn box's width and height in the page's units, swapped for a
  // quarter turn; a side of no length counts as 1.
  double Width = 612, Height = 792;
  // The page's /UserUnit: the points of one of its units as it is printed.
  double UserUnit = 1;
  // Page space to the drawn box: the page's units, y upward, the drawn
  // box's bottom-left corner at the origin.
  TPDFMatrix ToDrawn = TPDFMatrix::Identity();

  // A box of page space as it lies on the drawn page (the page's units, y up).
  TPDFBox PageBoxOnDrawnPage(const TPDFBox& box) const { return TransformBox(ToDrawn, box); }
  // An area of the drawn page, given by its left and top edges, width and
  // height in the page's units from the bottom-left corner, y up, as the
  // box of page space it shows (where the page's text is found). Not finite
  // when the numbers are not.
  TPDFBox AreaInPageSpace(double left, double top, double width, double height) const;
};
// The drawn page of page with the box code, turned by viewRotation degrees
// (a multiple of 90) on top of its /Rotate. A null page gives a US Letter
// page of points.
TDrawnPage DrawnPageOf(TPDFDictionary* page, int32_t pageBoxCode, int32_t viewRotation = 0);

// How a caller measures the drawn page: PerPoint of its units to a point of
// the page as printed (a /UserUnit page is larger than its numbers), from
// the corner Corner (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right).
struct TCallerUnits {
  double PerPoint = 1;
  int32_t Corner = 0;

  // A caller's length in points of the printed page.
  double Points(double length) const { return length / PerPoint; }
  // A caller's area (left, top, width and height from its corner) in place
  // as the drawn page's left and top edges, width and height in the page's
  // units from its bottom-left corner, y up.
  void AreaOnDrawnPage(const TDrawnPage& page, double& left, double& top, double& width, double& height) const;
  // A box of the drawn page (the page's units, y up) as the caller's x, y,
  // width and height: x and y are the box's corner nearest the caller's.
  void BoxForCaller(const TDrawnPage& page, const TPDFBox& box, double& x, double& y, double& width,
                    double& height) const;
};

// Nested runs: one guard per run entered through a form, pattern or glyph
// procedure. It records the object (when it has a number) and the depth, and
// undoes both when it goes out of scope. A run must not start when Entered()
// is false (too deep, or the object is already being run further up).
class TPDFRecursionGuard {
 public:
  static constexpr int kMaxDepth = 24;

  struct TState {
    int Depth = 0;
    std::set<const void*> Active;
    int CellDepth = 0;    // pattern cells being drawn inside each other
    int NestedCells = 0;  // cells drawn inside other cells, all told
  };

  TPDFRecursionGuard(TState& state, const void* object);
  ~TPDFRecursionGuard();
  TPDFRecursionGuard(const TPDFRecursionGuard&) = delete;
  TPDFRecursionGuard& operator=(const TPDFRecursionGuard&) = delete;
  bool Entered() const { return FEntered; }

 private:
  TState& FState;
  const void* FObject;
  bool FEntered = false;
  bool FAdded = false;
};

// The content tokenizer: splits content into operand and operator tokens.
// Comments are skipped; strings, hex strings, and dictionaries (with nested
// dictionaries and strings inside) are one token each.
class TPDFContentTokenizer {
 public:
  explicit TPDFContentTokenizer(std::string_view content) : FContent(content) {}
  // The next token; empty at the end.
  std::string_view Next();
  // 1-based position of the next byte to read (content length + 1 at the end).
  int64_t Position() const { return static_cast<int64_t>(FPos) + 1; }
  // Continue from a 1-based position (after an inline image).
  void SetPosition(int64_t position);
  int64_t Length() const { return static_cast<int64_t>(FContent.size()); }
  std::string_view Content() const { return FContent; }

 private:
  void SkipSpaceAndComments();
  void SkipLiteralString();  // FPos at "(" -> past the matching ")"
  std::string_view FContent;
  size_t FPos = 0;
};

// A decoded image kept for the rest of the render, by the object it came
// from: key = object number x 2^32 + generation.
struct TPDFImageCacheEntry {
  int64_t Key = 0;
  TPDFIndRef* Reference = nullptr;  // not owned
  std::unique_ptr<TPDFImageDecoder> Decoder;
};

struct TGlyphMaskStore;

// What a render draws and how, set on the renderer once by RenderPage.
struct TRenderOptions {
  TRenderOptions() { InitGDIPlusSettings(Settings); }
  TPDFDictionary* Page = nullptr;
  // The document's /AcroForm (nullptr: none): whether form fields need the
  // appearances the viewer makes, and their default resources and text.
  TPDFDictionary* AcroForm = nullptr;
  // The area of the page drawn: a box by its code (TPDFPageBoxKind).
  int32_t PageBoxCode = pbCropBox;
  // The scale: pixels per inch (a page's /UserUnit on top).
  double DPI = 72;
  // A turn of the page (degrees clockwise, a multiple of 90) on top of its
  // own /Rotate, as a view turns it.
  int32_t ViewRotation = 0;
  // Annotations and form fields, quality, progress messages and the rest.
  TGDIPlusSettings Settings;
  // Optional-content groups by the text of their reference; content of a
  // group whose state is 0 is not drawn, a group not listed is on.
  TOptionalContentStates OCGStates;
  // What an HTML, EPS, EMF or WMF page may take; a page past it is written
  // up to there, and its error text names the limit.
  size_t PageOutputLimit = PDFLimits::kMaxPageOutputBytes;
};

class TPDFRenderer {
 public:
  // Bounds of the image cache: reaching either drops the whole cache.
  static constexpr uint64_t kImageCacheBytes = 100000000;
  static constexpr size_t kImageCacheEntries = 100;

  explicit TPDFRenderer(TPDFFontCollection* fonts = nullptr);
  virtual ~TPDFRenderer();
  TPDFRenderer(const TPDFRenderer&) = delete;
  TPDFRenderer& operator=(const TPDFRenderer&) = delete;

  // Draws the page of the options onto the device's target. Results stay in
  // the target, ErrorText() and BackEndRefused().
  void RenderPage(TOutputDevice& device, const TRenderOptions& options);
  // Sets the renderer up from the options without drawing (for what is
  // asked of the page before it is drawn: BitmapPageSize, KeepPageContent).
  void UseOptions(const TRenderOptions& options);
  // The options as RenderPage or UseOptions set them; DPI is the
  // resolution the page is drawn at (72 on a device that takes user space,
  // a /UserUnit on top while a page is drawn).
  TPDFDictionary* Page() const { return FOptions.Page; }
  double DPI() const { return FOptions.DPI; }
  const TGDIPlusSettings& Settings() const { return FOptions.Settings; }

  // Results of the last render.
  // "Rendering exception: ..." (with the token position) when the page's
  // content broke off, or the limit its output reached; empty otherwise.
  const std::string& ErrorText() const { return FErrorText; }
  // The device draws through cairo or the external renderer and its library
  // was refused or made no drawing target: nothing was drawn.
  bool BackEndRefused() const { return FBackEndRefused; }
  // The size in pixels of what the device drew the page onto.
  int32_t PixelWidth() const { return FPixelWidth; }
  int32_t PixelHeight() const { return FPixelHeight; }
  // Whether the last EMF+ recording reached its stream.
  bool MetafileWritten() const { return FMetafileWritten; }
  // Device rectangles with transparent content, kept by the first of a
  // printer's two passes for the second.
  const TPrinterBBoxArray& PrinterBoxes() const { return FPrinterBoxes; }

  // The device that draws now: the one RenderPage was given, else a pattern
  // cell's, else one that draws nothing.
  TOutputDevice& Device() const;
  // Draws with the device given (a pattern cell's) outside RenderPage.
  void UseDevice(std::unique_ptr<TOutputDevice> device);

  // The bitmap a pattern cell's renderer draws the cell into (RenderCell).
  const TBitmap& CellBitmap() const { return *FTargetBitmap; }
  // How indirect references are looked up (none: each reference resolves
  // itself), and what is called before and after a stream's bytes are read
  // (none: nothing). A cell renderer takes them from the renderer it draws for.
  void SetOnResolve(TPDFLookupObjectEvent onResolve) { FOnResolve = std::move(onResolve); }
  void SetStreamReadHooks(TPDFStreamEvent before, TPDFStreamEvent after) {
    FOnBeforeStreamRead = std::move(before);
    FOnAfterStreamRead = std::move(after);
  }

  // State of the render.
  // The rows of device space the surface drawn on holds: the band's while
  // a page is drawn in bands, else the page's.
  int32_t DeviceTop() const { return FBandSurfaceRows > 0 ? FBandTop : 0; }
  int32_t DeviceBottom() const { return FBandSurfaceRows > 0 ? FBandTop + FBandSurfaceRows : FPixelHeight; }
  // The device matrix: from the user space drawn in now to the device's
  // pixels (before the page's content runs, the page's place on the target,
  // which the device sets up).
  const TPDFMatrix& Matrix() const { return FMatrix; }
  void SetMatrix(const TPDFMatrix& matrix) { FMatrix = matrix; }
  // Puts m in front of the device matrix: m's space becomes the one drawn in.
  void PrependToMatrix(const TPDFMatrix& m) { FMatrix = PrependMatrix(m, FMatrix); }
  // The painter the page is drawn with (StartPainter), or the one given;
  // nullptr before a page is started and after the painter is let go.
  TPagePainter* Painter() const { return FPainter.get(); }
  void UsePainter(std::unique_ptr<TPagePainter> painter);
  // Lets the painter go (what it drew on stays drawn); see TPainterRelease.
  void ReleasePainter();
  // Patterns met on the page, each loaded once (by its dictionary).
  const std::vector<std::unique_ptr<TPattern>>& Patterns() const { return FPatterns; }
  // The external renderer's tile entries (not owned) while its device draws;
  // nullptr: no tiles.
  void SetExternalRendererTiles(TExternalRendererTiles* tiles) { FExternalRendererTiles = tiles; }

  // For the output devices that draw the page (render/OutputDevice.h).
  void SetPixelSize(int32_t width, int32_t height) {
    FPixelWidth = width;
    FPixelHeight = height;
  }
  void SetBackEndRefused(bool refused) { FBackEndRefused = refused; }
  void SetMetafileWritten(bool written) { FMetafileWritten = written; }
  // A device that takes the page in user space draws it at 72 dots per inch.
  void DrawInPoints() { FOptions.DPI = 72; }
  // A printed page: pictures and shadings at plain quality, and no boxes
  // kept from the page before.
  void StartPrintedPage() {
    FOptions.Settings.PlainQuality = true;
    FPrinterBoxes.clear();
  }
  // A page drawn in bands: BeginBands makes the glyph masks the painters of
  // its bands share, SetBand names the device row of a band's top and the
  // band surface's rows, EndBands goes back to the page drawn whole.
  void BeginBands();
  void SetBand(int32_t top, int32_t rows) {
    FBandTop = top;
    FBandSurfaceRows = rows;
  }
  void EndBands();
  // A new painter for the page, started on the device's target.
  void StartPainter(double pageHeight, const TPainterStart& start = {});
  // Runs the page's content from the current matrix, which becomes the
  // page's device matrix, on the painter, or on canvas when one is given
  // (a canvas in front of the painter).
  void RunPageFromMatrix(TPDFGenericCanvas* canvas = nullptr);
  // How a page is painted on a canvas: through GDI+ (its painters sharing
  // FBandGlyphMasks) or GDI as the settings say. With a stream, EMF+ of
  // the pixel size is recorded into it instead.
  TPainterStart CanvasStart(TCanvas& canvas, TStream* emfPlus = nullptr) const;
  // Prepends the page's rotation (width and height after its swap) and the
  // box's corner to the device matrix.
  void PrependPageRotation(double llx, double lly, double width, double height, int32_t rotate);
  // The bytes the page's output in a vector format may still take.
  PDFLimits::TPageOutputBound& PageOutputBound() { return FPageOutputBound; }
  // The error text of a page whose output was cut at its bound, unless the
  // page has one already; format names the output ("EPS").
  void ReportCutOutput(const char* format);
  // Forgets the soft masks drawn so far (their pixels belong to the surface
  // they were drawn for).
  void ForgetSoftMasks() { FMaskCache.clear(); }
  // Frees the patterns loaded for the page.
  void ClearPatterns();
  // The size in pixels of the bitmap that RenderPage draws the page into at
  // its resolution; 0 by 0 without a page.
  void BitmapPageSize(int32_t& width, int32_t& height);
  // The sinks of the device that draws now.
  TTextCaptureSink* TextSink() const { return Device().TextSink(); }
  TImageSink* ImageSink() const { return Device().ImageSink(); }

  // Frees the colour spaces, patterns and decoded images made while
  // rendering (between pages).
  void ClearColorSpaces();
  // Frees what was kept only for drawing the current page: its decoded
  // pictures, soft masks and pattern cells, its kept content, and the pixel
  // blocks kept for reuse. For callers done with a page before they write
  // it out.
  void ReleasePageCaches();
  // Decodes the content of the page and of the forms its resources name, and
  // keeps what it decoded for the drawing of the page (each band of it, or
  // the page drawn whole), and from then on every content stream the page's
  // drawing decodes, while the kept bytes stay within `limit`. False when
  // the page and its forms do not all fit in it or cannot be read (what
  // fits stays kept). ReleasePageCaches lets it go.
  bool KeepPageContent(size_t limit);
  // Recounts the cached bytes; over the byte or entry bound the cache is
  // emptied.
  void TrimImageCache();

  // Patterns.
  // The pattern (or a bare shading) named by the operand (with its "/") in
  // the run's resources, loaded once per page; nullptr when there is none.
  TPattern* FindPattern(const std::string& name);
  // The external renderer's tile of a tiling pattern.
  void RenderPatternTile(TPattern& pattern, const std::string& name);
  // Draws the content covering x0, y0, width, height of pattern space into
  // a 32-bit bitmap with alpha (0 where nothing is drawn), top row first;
  // scale is the resolution over the cell's resolution. With a pattern, its BBox
  // clips the content, copies one step apart fill the cell where the box is
  // wider than a step, and an uncoloured pattern draws in its colour. False
  // (out empty) when no cell can be made.
  bool RenderPatternCell(TPDFObject* cell, TPDFIndRef* cellReference, std::unique_ptr<TBitmap>& out,
                         double x0, double y0, double width, double height, double& scale,
                         const TPattern* pattern = nullptr);
  // On a cell renderer: draws the content into FTargetBitmap.
  void RenderCell(TPDFObject* object, TPDFIndRef* reference, double x0, double y0, double width,
                  double height, const TPattern* pattern = nullptr);
  // A renderer for a cell of this page: its settings, page, nesting and
  // picture profile, at the resolution, drawn with the device.
  void SetUpCellRenderer(TPDFRenderer& child, std::unique_ptr<TOutputDevice> device, double dpi);
  // On a vector surface: records the pattern's cell (the box cut to a step
  // each way) into its CellRecording, at the device's resolution, for the
  // back end to repeat one step apart. False (nothing recorded) when it
  // cannot be, and the cell is drawn as pixels instead.
  bool RecordPatternCell(TPattern& pattern, TPDFObject* cell, TPDFIndRef* cellReference, double width,
                         double height);
  // The content of a cell (copies one step apart where the box is wider than
  // a step, each cut to its box; an uncoloured one in its colour), through
  // base from the cell's space to the painter's.
  void DrawCellCopies(TPDFObject* object, TPDFIndRef* reference, const TPDFMatrix& base, double x0, double y0,
                      double width, double height, const TPattern* pattern);

  // Printer boxes (a page printed in two passes).
  // Sorts, rounds outward and cuts the rectangle to the page; false when
  // nothing remains.
  bool NormalisePrinterBox(double& x1, double& y1, double& x2, double& y2) const;
  // True when the rectangle need not be painted in the first pass: it is
  // empty, off the page, or inside a recorded box.
  bool IsInPrinterBox(double x1, double y1, double x2, double y2) const;
  void AddPrinterBox(double x1, double y1, double x2, double y2);
  void InsertPrinterBox(double x1, double y1, double x2, double y2);
  void MergePrinterBoxes();
  void DeletePrinterBox(size_t index);

  // Runs content: a page (dictionary, contentText a default std::string_view
  // whose data() is nullptr), a dictionary with content text (a glyph
  // procedure, a stamp), a stream with its reference (form, pattern cell,
  // appearance) or a string object. Never throws for damaged content.
  void RunContentStream(TPDFGenericCanvas& canvas, TPDFObject* contentObject,
                        TPDFIndRef* contentReference, std::string_view contentText);

  // Page geometry.
  // The entry, looked up through the "Parent" chain (bounded); nullptr when
  // absent.
  TPDFObject* GetInheritedEntry(TPDFDictionary* dict, std::string_view key);
  // The named box of the page with the fall-backs of a page (CropBox to MediaBox,
  // other boxes to CropBox then MediaBox), corners put in order. False (the
  // outputs unchanged) when missing or not an array of numbers.
  bool GetPageBox(std::string_view name, double& llx, double& lly, double& urx, double& ury);
  // The page as it is drawn with its box code, turned by the view's turn.
  TDrawnPage DrawnPage();
  TPDFObject* Resolve(TPDFObject* obj);

  // Point through the device matrix.
  TPDFPoint TransformPoint(double x, double y) const;

  // Optional content. A group is on unless the options' OCGStates hold its reference's
  // text with state 0.
  bool IsOCGOn(const std::string& referenceText) const;
  // A membership dictionary: its groups (OCGs, one reference or an array of
  // them) counted on and off under the policy P (AllOn, AnyOn (default),
  // AllOff, AnyOff; any other name gives false). No groups: AllOn and AllOff
  // are true, AnyOn and AnyOff false.
  bool IsOCMDVisible(TPDFDictionary* ocmd);
  // An OC entry of an XObject or group: false when it names a group that is
  // off or a membership dictionary that is not visible; true otherwise.
  bool IsOptionalContentVisible(TPDFObject* oc);

 protected:
  // The current font as text showing reads it; false when no font is
  // current (text then draws nothing and does not move).
  virtual bool GetTextFont(TPDFTextFont& font);

 private:
  // The options, set by UseOptions; the resolution (DPI) as the page is
  // drawn.
  TRenderOptions FOptions;

  TPDFLookupObjectEvent FOnResolve;
  TPDFStreamEvent FOnBeforeStreamRead, FOnAfterStreamRead;

  TPDFMatrix FMatrix = TPDFMatrix::Identity();  // see Matrix()
  std::unique_ptr<TPagePainter> FPainter;  // see Painter()
  // The device matrix the page's content started from.
  TPDFMatrix FPageMatrix = TPDFMatrix::Identity();
  // The device matrix of the page, or of the form or pattern cell being run:
  // pattern space is measured from it.
  TPDFMatrix FPatternBaseMatrix = TPDFMatrix::Identity();

  std::unique_ptr<TBitmap> FTargetBitmap;  // a cell renderer's cell
  std::vector<std::unique_ptr<TPattern>> FPatterns;
  TExternalRendererTiles* FExternalRendererTiles = nullptr;  // not owned

  // Render state of the interpreter's own.
  TPDFFontCollection* FFontCollection = nullptr;  // not owned
  TPDFStructure* FObjectStore = nullptr;
  TPDFDictionary* FParentResources = nullptr;
  TPDFGraphicsState FInheritedState;
  bool FUseInheritedState = false;
  bool FInAnnotation = false;
  // The layer painted into now is a knockout group's (and that group blends
  // with the page below it, its backdrop): a group drawn inside it needs a
  // layer of its own, or its objects would knock each other out.
  bool FInKnockoutLayer = false, FKnockoutLayerOnBackdrop = false;
  TPDFColorSpaceList FColorSpaces;
  TPDFSimpleColorManager FColorConverter;
  TPDFRecursionGuard::TState FRunNesting;
  // The nesting shared by a renderer and the cell renderers it starts.
  TPDFRecursionGuard::TState* FNesting = &FRunNesting;
  // The Type 3 glyph whose procedure runs: its font, its name and the text
  // the interpreter reads (inline images met in that text are kept in the
  // font, decoded once).
  struct TType3Glyph {
    TPDFType3Rasterizer* Font = nullptr;
    const std::string* Key = nullptr;
    const char* Text = nullptr;
  } FType3Glyph;
  // Uncoloured tiling patterns drawn by the external renderer, kept apart.
  std::unique_ptr<TPattern> FExternalRendererFillPattern, FExternalRendererStrokePattern;
  // The last ICC profile read (compressed) and its object number, handed to
  // every image decoder.
  std::string FICCCache;
  int32_t FICCCacheObjectNumber = 0;
  // Decoded pictures kept for the rest of the render (see TrimImageCache).
  std::vector<TPDFImageCacheEntry> FImageCache;
  uint64_t FImageCacheBytes = 0;

  // While a page is drawn in bands: the device row of the band's top and the
  // band surface's rows (0 otherwise), and the glyph masks the painters of
  // its bands share.
  int32_t FBandTop = 0, FBandSurfaceRows = 0;
  std::shared_ptr<TGlyphMaskStore> FBandGlyphMasks;

  // The results (see their accessors).
  std::string FErrorText;
  bool FBackEndRefused = false;
  int32_t FPixelWidth = 0, FPixelHeight = 0;
  bool FMetafileWritten = false;
  TPrinterBBoxArray FPrinterBoxes;

  struct TRun;
  friend struct TRun;
  struct TNestedRunLeave;
  void RunLoop(TRun& run);
  // The bytes the page's output in a vector format has taken.
  PDFLimits::TPageOutputBound FPageOutputBound;
  void Dispatch(TRun& run, std::string_view token);
  // Sets run.Content to the decoded content of the run's object: a page's
  // streams joined, a stream, or a string; kept content when there is some.
  void ReadContent(TRun& run);
  void CollectArray(TRun& run);
  void SendProgress(TRun& run);
  void ShowText(TRun& run);
  // Text capture: the shown strings measured as ShowText places them and
  // handed to FTextSink as runs of text.
  void CaptureText(TRun& run);
  void GetCaptureColor(TRun& run, TPDFTextColor& color) const;
  // Shared by ShowText and CaptureText.
  std::vector<TPDFOperand> TakeShownOperands(TRun& run);
  TPDFMatrix GlyphMatrix(const TPDFGraphicsState& gs, const TPDFTextFont& font) const;
  TPDFShownTextWalk StartWalk(const TPDFGraphicsState& gs, const TPDFTextFont& font);
  void AdvanceTextMatrix(TPDFGraphicsState& gs, const TPDFTextFont& font, double X, double Y);
  // ShowText's parts: the font's rasteriser set for the run's render mode
  // (its glyph scale back, 0 when unusable); whether glyphs are painted from
  // the painter's masks; the gathered path filled, stroked or written.
  double PrepareRasterizer(TRun& run, const TPDFTextFont& font);
  bool UsesGlyphMasks(const TRun& run, const TPDFTextFont& font, const TPDFMatrix& M) const;
  // The text one shown glyph stands for (its font's ToUnicode map or
  // encoding); empty when it stands for none.
  std::u16string ShownGlyphText(const TPDFTextFont& font, const TPDFShownGlyph& glyph) const;
  void PaintShownPath(TRun& run, bool fills, bool strokes, bool draws);
  // BT and ET: a text object gathers the glyphs of its clipping shows and
  // clips to all of them together when it ends.
  void BeginTextObject(TRun& run);
  void EndTextObject(TRun& run);
  void RunType3Glyph(TRun& run, const TPDFTextFont& font, const std::string& key,
                     const TPDFMatrix& glyphMatrix);
  // Do: the XObject named by the operand (with its "/") from the run's
  // resources. A missing name, an entry that is no stream, another subtype
  // or hidden optional content draws nothing.
  void DoXObject(TRun& run, const std::string& nameOperand);
  // A form: its content run under its Matrix, clipped to its BBox, from the
  // current graphics state. A form already being drawn further up is refused.
  void DrawFormXObject(TRun& run, TPDFStream* form, TPDFIndRef* reference);
  // The closed path (x1, y1), (x1, y2), (x2, y2), (x2, y1) in the current
  // space, added to the path being built; alongX: (x1, y1), (x2, y1),
  // (x2, y2), (x1, y2), as "re" draws it.
  void AddBoxPath(TRun& run, double x1, double y1, double x2, double y2, bool alongX = false);
  // Adds the box to the path begun and makes it the clip, the path ended.
  void ClipToBox(TRun& run, double x1, double y1, double x2, double y2);
  // A form's transparency group (its Group dictionary).
  struct TGroupAttributes {
    bool Present = false, Transparent = false, Isolated = false, Knockout = false;
    // The content may paint in a blend mode other than Normal.
    bool Blends = false;
  };
  // Whether content drawn with these resources may set a blend mode other
  // than Normal: a graphics-state dictionary that names one, in them or in
  // the resources of the forms and patterns they hold (within budget
  // dictionaries; past it the answer is yes).
  // With multiplyCounts false, Multiply does not count: over an opaque
  // backdrop it gives what it gives over a clear one put on that backdrop.
  bool ResourcesMayBlend(TPDFObject* resources, int depth, int& budget, bool multiplyCounts = true);
  // The form's content (content runs it) drawn through the layers of the
  // cairo back end, or of the external renderer, that its group needs.
  void DrawCairoFormGroup(TRun& run, const TGroupAttributes& group, const std::function<void()>& content);
  void DrawExternalRendererFormGroup(TRun& run, const TGroupAttributes& group, const std::function<void()>& content);
  // A transparency group on a painter with layers (see TPagePainter::BeginGroup).
  void DrawLayeredFormGroup(TRun& run, const TGroupAttributes& group, const std::function<void()>& content);
  // An image XObject (not in the text mode): the stream with the reference
  // it came through (nullptr for a direct object).
  void DoImageXObject(TRun& run, TPDFStream* stream, TPDFIndRef* reference);
  // BDC and BMC (properties empty), and EMC: marked content tagged /OC hides
  // what it holds while its group or membership dictionary is off.
  void BeginMarkedContent(TRun& run, const std::string& tag, const std::string& properties);
  void EndMarkedContent(TRun& run);
  // Text capture: a section whose properties (a name in the resources'
  // Properties, or a dictionary given in place) hold /ActualText begins
  // standing for that text; its end hands the text to FTextSink over the
  // glyphs shown inside it.
  void BeginActualText(TRun& run, const std::string& properties);
  void FinishActualText(TRun& run);
  // Soft masks on bitmap pages: the mask's group drawn at the page's
  // resolution into coverage bytes; nullptr (draw unmasked) when the mask
  // has no usable group or the painter cannot draw one.
  std::shared_ptr<const TPDFMaskImage> DrawSoftMask(TRun& run, TSoftMaskGroup& mask);
  // Soft masks on the external renderer: the mask's group drawn into a
  // layer of the renderer and installed as its soft mask.
  void ApplySoftMaskGroup(TRun& run, TSoftMaskGroup& mask);
  // A transparency group's colour space by name (DeviceRGB by default; an
  // ICC profile by its Alternate or its number of components).
  std::string GroupColorSpace(TPDFDictionary* group);
  // A luminosity mask's backdrop (BC) in the group's colour space as a
  // packed colour; black when it does not fit the space.
  uint32_t SoftMaskBackdrop(const TSoftMaskGroup& mask, const std::string& space);
  struct TMaskCacheEntry {
    TPDFDictionary* Source = nullptr;
    TPDFMatrix Device;
    std::shared_ptr<const TPDFMaskImage> Mask;
  };
  std::vector<TMaskCacheEntry> FMaskCache;  // this page's masks, newest last
  // Decoded content kept by KeepPageContent, by page or stream object.
  std::unordered_map<const TPDFObject*, std::string> FKeptContent;
  size_t FKeptContentBytes = 0, FKeptContentLimit = 0;
  // The page's annotations: pass 1 the Highlight annotations before the
  // content (every annotation, after it, on the external renderer),
  // pass 0 the others after it. Filtered by the settings and the flags.
  void DrawAnnotations(TRun& run, int pass);
  // One annotation: its normal appearance fitted into Rect and clipped to
  // it; without one, a Link's border, a Stamp's standard drawing or a
  // markup annotation's drawing made from its entries.
  void DrawAnnotation(TRun& run, TPDFDictionary* annotation);
  // The content drawn for a markup annotation of the subtype that has no
  // appearance (see RendererAnnotations.cpp); "" when there is none.
  std::string MarkupAppearanceContent(TPDFDictionary* annotation, std::string_view subtype);
  // An appearance stream fitted into the rectangle (x1, y1)-(x2, y2) by its
  // BBox and Matrix; nothing for a damaged box or matrix, or a stream met
  // again inside itself.
  void DrawAppearanceStream(TRun& run, TPDFStream* stream, TPDFIndRef* reference, double x1, double y1,
                            double x2, double y2);
  // Runs an appearance (a stream, or contentText over resources) whose
  // space `placement` maps to page space, clipped to the rectangle.
  void RunPlacedAppearance(TRun& run, const TPDFMatrix& placement, double x1, double y1, double x2, double y2,
                           TPDFObject* content, TPDFIndRef* reference, std::string_view contentText,
                           TPDFDictionary* resources);
  // A form field's widget drawn from its value when the form asks the viewer
  // to make its appearances (/NeedAppearances) or the widget has none (see
  // RendererFields.cpp); false when the widget is left to its own appearance.
  bool DrawFieldAppearance(TRun& run, TPDFDictionary* widget, double x1, double y1, double x2, double y2);
  // The font named by a resource entry made current in the font collection
  // (none when it cannot be read).
  void SelectFontObject(TPDFObject* fontObject);
  // Resources naming the fonts that field appearances fall back on: /Helv
  // (Helvetica, WinAnsiEncoding) and /ZaDb (ZapfDingbats). Made once, in a
  // store of the renderer's own, so that nothing is added to the document.
  TPDFDictionary* FieldFallbackResources();
  std::unique_ptr<TPDFStructure> FFieldFontStore;
  TPDFDictionary* FFieldFallbackResources = nullptr;
  // BI ... ID ... EI: one decoder per image, drawn (or listed) and freed.
  void DoInlineImage(TRun& run);
  // The decoder settings that follow from the render and the run.
  void PrepareImageDecoder(TRun& run, TPDFImageDecoder& decoder);
  // Draws the decoded image in the unit square of FMatrix, or lists it in
  // the image-listing mode (reference: the XObject's object number, or 0).
  void PaintImage(TRun& run, TPDFImageDecoder& decoder, int32_t reference);
  // The operator table and one routine per operator (the interpreter's
  // units); Dispatch runs the routine of an operator token, and pushes any
  // other token as an operand.
  struct TOperators;
  friend struct TOperators;
  void SaveGraphicsState(TRun& run);
  void RestoreGraphicsState(TRun& run, bool reselectFont);
  void ApplyStrokeState(TRun& run);
  void ApplyFillState(TRun& run, uint8_t rule);
  void BeginPathOnce(TRun& run);
  void Paint(TRun& run, std::string_view op);
  // A matrix concatenated to the CTM (cm, a form's, a glyph's, an
  // annotation's placement): true when the painter keeps the CTM itself and
  // the interpreter stays in user space; FMatrix is then left as it is.
  bool PainterTakesMatrix(const TPDFMatrix& m);
  void SelectStateFont(TRun& run);
  // The first of a printer's two passes: whether a paint with this state goes straight to
  // the printer (opaque, plain colours, no blend mode or soft mask).
  static bool PrintsDirectly(const TPDFGraphicsState& g, bool fill, bool stroke);
  // The painter's matrix while it paints with a pattern.
  TPDFMatrix PatternMatrix() const;
  // sh: paints the shading over the clip, leaving the colours as they are.
  void PaintShading(TRun& run, const std::string& name);
  // The pattern dictionary or bare shading a name stands for.
  TPattern* LookupPattern(const std::string& name, bool shadingFirst);
  // Colours of an uncoloured tiling pattern (their operands on the stack):
  // the pattern drawn in that colour, made once per colour.
  TPattern* ColouredVariant(TRun& run, TPattern& pattern, const std::string& name,
                               const std::string& underlying);
  // A colour operator found its pattern: an uncoloured one takes its colour.
  void UsePattern(TRun& run, TPattern* pattern, const std::string& name,
                  const std::string& underlying, bool stroke);
  // The back ends that fill with a drawn cell's pixels.
  bool FillsWithCellPixels() const;
  void DrawPatternCell(TPattern& pattern, TPDFStream* stream, TPDFIndRef* reference);
  // A fill with a coloured tiling pattern whose area meets one cell only:
  // the cell's content is drawn in place, clipped by the path, without
  // drawing the cell. False (nothing done) when that does not apply.
  bool PaintTilingInPlace(TRun& run, uint8_t rule);
  // A pattern about to paint has its cell: one the budget let go is drawn again.
  void KeepPatternCell(TPattern* pattern);
  // Lets go of the oldest cells (not keep, not the current state's) while the
  // page's cells take more than their budget.
  void TrimPatternCells(const TPattern* keep);
  size_t FCellBytes = 0;  // bytes held by the drawn cells of FPatterns
  // The painter's back end keeps the matrix: paths, pictures and patterns
  // go to it in user space.
  bool DrawsInUserSpace() const;
  // A printer that takes JPEG data gets the pictures' own bytes.
  bool KeepsPicturesAsJPEG() const;
  // Pictures are decoded to plain pixels, the same for every output that
  // takes them (no back end, list or printer asks for more).
  bool TakesPlainPictures() const;
  // JPEG pictures drawn far smaller than their size may be decoded at a
  // fraction of it (the painter averages them down to their pixels anyway).
  bool DecodesPicturesSmaller() const;

  // The page drawn onto the device, the options set.
  void DrawPageWith(TOutputDevice& device);
  TOutputDevice* FDrawingDevice = nullptr;  // while RenderPage draws
  mutable std::unique_ptr<TOutputDevice> FOwnDevice;

  TRun* FRun = nullptr;  // the innermost run
  int FRunDepth = 0;
  bool FStartUncoloured = false;  // the next run ignores colour operators
  uint32_t FCellBackground = 0xFFFFFF;  // what a cell is drawn over
  std::unique_ptr<TPattern> FUnlistedPattern;
};

// Lets a renderer's painter go when the scope ends; declared after the
// canvas the painter draws on, it lets the painter go first.
struct TPainterRelease {
  TPDFRenderer& R;
  ~TPainterRelease() { R.ReleasePainter(); }
};
