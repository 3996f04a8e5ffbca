// SPDX-License-Identifier: Apache-2.0
// TKestrel: the engine's API object and the viewer's only door into the engine.
//
// It owns every document it loaded (plus the blank document it makes at start),
// names documents and fonts by handles 0x58000000 + index, keeps a selected
// document (and through its page tree a selected page) on which the other calls
// act, and a last-error mailbox that TakeErrorCode empties.
//
// Conventions for callers:
// - Calls answer 1 (done) or 0 (failed), or a value; no call throws.
// - Strings crossing the API are UTF-16.
// - Coordinates and lengths are in the selected document's units (ChooseUnits)
//   measured from its origin corner (ChooseOriginCorner); inside the engine
//   everything is PDF points from the bottom-left corner.
// - Last-error codes: 0 none, 401 a file could not be loaded (missing, unreadable,
//   not a PDF), 404 the password was refused, 409 the direct text reader cannot
//   read the file, 999 a date entry cannot be normalised.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "api/KestrelCropArea.h"
#include "core/LinkTargets.h"
#include "core/Utilities.h"
#include "output/PageOutput.h"
#include "output/PrintTarget.h"
#include "render/GdiPlusSettings.h"
#include "text/DirectAccessText.h"
#include "text/PageWords.h"

class TBitmap;
class TStream;
struct TCallerUnits;
struct TDrawnPage;
class TPDFImageList;
class TPDFPageTree;
class TPDFDocument;
class TPDFFont;
struct TInvisibleWord;

// A box on a page as drawn (its crop box, turned by its /Rotate), in the
// document's unit and from its origin corner: X and Y are the smaller
// coordinates, so that with the top-left corner (X, Y) is the box's top-left.
struct TKestrelRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// One word of a page's plain text and its box; Line counts the text's lines
// from 0.
struct TKestrelWord {
  std::u16string Text;
  TKestrelRect Box;
  int32_t Line = 0;
};

// One match of FindPageText: the box around it and one box for each line it
// touches (a word hyphenated at a line's end touches two).
struct TKestrelTextMatch {
  int32_t Page = 0;
  TKestrelRect Box;
  std::vector<TKestrelRect> Parts;
};

// Where a link or an outline item leads. Nothing is run or opened by the
// engine: the caller decides what to do with a target.
struct TKestrelTarget {
  enum TKind : int32_t {
    kNone = 0,        // no target, or one that cannot be read
    kPage = 1,        // Page of this document, at X, Y when given
    kUri = 2,         // the address Text
    kOtherFile = 3,   // another PDF file Text, at its page Page (0: none given) or named destination Name
    kLaunch = 4,      // another file Text
    kOtherAction = 5  // an action of the kind Text (JavaScript, SubmitForm ...)
  };
  TKind Kind = kNone;
  int32_t Page = 0;
  // kPage: the point of the target page to show at the top left, in the
  // document's unit and corner on that page as drawn; NaN where the target
  // keeps the current position. Zoom is a factor (NaN when kept); View the
  // destination's kind ("XYZ", "Fit", "FitH", "FitV", "FitR", "FitB",
  // "FitBH", "FitBV" or empty); Area the rectangle of a "FitR" target.
  double X = 0, Y = 0, Zoom = 0;
  std::string View;
  TKestrelRect Area;
  std::u16string Text;
  std::u16string Name;
};

struct TKestrelLink {
  TKestrelRect Box;
  TKestrelTarget Target;
};

// One outline item, in reading order: Depth counts from 0; Count is the
// item's /Count (above 0 its children show open, below 0 closed).
struct TKestrelOutlineItem {
  int32_t Depth = 0;
  std::u16string Title;
  int32_t Count = 0;
  bool HasChildren = false;
  TKestrelTarget Target;
};

class TKestrel {
 public:
  // Handles are kHandleBase + index into the handles list.
  static constexpr int32_t kHandleBase = 0x58000000;
  static constexpr int32_t kHandleIndexMask = 0x7FFFFFF;

  // Last-error codes.
  static constexpr int32_t kErrorLoad = 401;
  static constexpr int32_t kErrorPassword = 404;
  static constexpr int32_t kErrorDirectRead = 409;
  static constexpr int32_t kErrorDate = 999;

  // Unit codes of ChooseUnits and corner codes of ChooseOriginCorner.
  enum : int32_t { kUnitPoints = 0, kUnitMillimetres = 1, kUnitInches = 2 };
  enum : int32_t { kCornerBottomLeft = 0, kCornerTopLeft = 1, kCornerTopRight = 2, kCornerBottomRight = 3 };

  // Makes the blank one-page 612 x 792 document and selects it with its page 1.
  TKestrel();
  virtual ~TKestrel();
  TKestrel(const TKestrel&) = delete;
  TKestrel& operator=(const TKestrel&) = delete;

  // ---- Lifecycle, documents, handles, last error ----

  // The handle of a document or font, appending it to the handles list the first
  // time; nullptr gives 0.
  int32_t ObjectToHandle(TPDFDocument* document);
  int32_t ObjectToHandle(TPDFFont* font);
  // nullptr for a handle that fails the validity test or names the other kind.
  TPDFDocument* HandleToDocument(int32_t handle) const;
  TPDFFont* HandleToFont(int32_t handle) const;

  // The last error; reading it resets it to 0.
  int32_t TakeErrorCode();

  // Loads a PDF file and selects it: 1 loaded; 0 failed with last error 401
  // (missing, a folder, unreadable, not a PDF) or 404 (password refused). A failed
  // open changes neither the selection nor the loaded documents.
  int32_t OpenDocumentFile(const std::u16string& fileName, const std::u16string& password);
  // The same from a stream (read whole from its start).
  int32_t OpenDocumentStream(TStream& stream, const std::u16string& password);
  // 1 when the handle names a loaded document, which becomes the selected one; else 0.
  int32_t ActivateDocument(int32_t handle);

  // ---- Pages, units and origin of the selected document ----

  // Number of pages of the selected document (the page tree's count).
  int32_t GetPageTotal();
  // 1-based number of the selected page; 0 for a document without pages.
  int32_t GetActivePageNumber();
  // 1 when page (1-based) is now the selected page; a number outside
  // 1..GetPageTotal() keeps the selected page and answers 0.
  int32_t ActivatePage(int32_t page);
  // The selected page's MediaBox size (inherited through the page tree; a page
  // without any gets the default box written into it) in the current unit.
  double GetActivePageWidth();
  double GetActivePageHeight();
  // The same in units (a unit code of ChooseUnits), whatever unit is chosen.
  double GetActivePageWidth(int32_t units);
  double GetActivePageHeight(int32_t units);
  // The page (1-based; not clamped) as drawn, turned by viewRotation degrees
  // clockwise: its width and height in points, a /UserUnit page at its
  // printed size, whatever the chosen unit. 0 (sizes 0) for a page the
  // document does not have.
  int32_t GetDrawnPageSize(int32_t page, int32_t viewRotation, double& width, double& height);
  // 0 points, 1 millimetres, 2 inches; any other value means points. Answers 1.
  int32_t ChooseUnits(int32_t units);
  // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; other values mean 0. Answers 1.
  int32_t ChooseOriginCorner(int32_t corner);
  // A coordinate or length in the current unit and corner, in PDF points from the
  // bottom-left corner of the selected page.
  double UserXToPoints(double x);
  double UserYToPoints(double y);
  double LengthToPoints(double length);

  // ---- Document information and security ----

  // 0 not encrypted, 1 the standard security handler, 2 another filter.
  int32_t GetEncryptionKind();
  // 1 when the file was found linearized at load, else 0. Clears the last error.
  int32_t GetLinearizedFlag();
  // 1 when the file was damaged and repaired at load (its cross-reference chain
  // or its page tree was broken, and the object table or the page list was
  // rebuilt from what the file holds), else 0. Clears the last error.
  int32_t GetRepairedFlag();
  // Item 0 the PDF version, 1 Author, 2 Title, 3 Subject, 4 Keywords,
  // 5 Creator, 6 Producer, 7 CreationDate, 8 ModDate: the Info entry as
  // text, empty when missing; dates normalised to 23 characters, a date
  // missing or not normalisable answering empty with error 999. Empty for
  // another item.
  std::u16string GetDocInfoItem(int32_t item);
  // Key length in bits (40, 128, 256), 0 when not encrypted.
  int32_t GetEncryptionKeyBits();
  // Status code of one security property (items 0..13; 11 "Not Available"
  // for any other item). Clears the last error.
  int32_t GetSecurityItemCode(int32_t item);
  // The names of security items 0..10 ("Security Method" .. "Encryption
  // Level") and the texts of status codes 0..13 ("None" .. "256-bit AES
  // (Acrobat 9.x)"); nullptr outside those.
  static const char* SecurityItemLabel(int32_t item);
  static const char* SecurityCodeText(int32_t code);

  // ---- Page output and printing ----

  // Renders page (<= 0 means 1, above the count the last page) at resolution
  // dots per inch in format 0 BMP, 1 JPEG, 2 WMF, 3 EMF, 4 EPS, 5 PNG, 6 GIF,
  // 7 TIFF, 8 EMF+ (GDI+ drawing recorded), 9 HTML5 canvas page or 10
  // black-and-white TIFF into stream from its current position. 0, with
  // nothing written, for another format, a document without pages or a
  // failed write (an empty metafile recording fails). RenderErrorText holds the renderer's error text;
  // the selected page is kept.
  int32_t RenderPageToImageStream(int32_t page, int32_t format, double resolution, TStream& stream);
  // The same for the bitmap formats, drawn through the cairo library
  // (backEnd 1) or the external renderer library (2) loaded from the
  // absolute path library. 0 when the library is refused.
  int32_t RenderPageToImageStreamByBackEnd(int32_t page, int32_t format, double resolution, TStream& stream,
                                           int32_t backEnd, const std::u16string& library);
  // The same page as drawn, without encoding it: a 32-bit raster (blue,
  // green, red and 255 per pixel: opaque, as toolkits that read the fourth
  // byte as alpha need it). 1 when drawn.
  int32_t RenderPageToBitmap(int32_t page, double resolution, std::unique_ptr<TBitmap>& bitmap);
  // The width and height of that raster, without drawing the page. 1 when the
  // page exists.
  int32_t GetPageBitmapSize(int32_t page, double resolution, int32_t& width, int32_t& height);
  // The images that the page paints, one record per painting, as the
  // renderer's image-listing mode makes them. 1 on success.
  int32_t ListPageImages(int32_t page, TPDFImageList& list);
  // One file per page of first..last (swapped when reversed, clamped to the
  // pages); "%p" in fileName becomes the page number, else the number goes in
  // front of the file name's extension. Formats as RenderPageToImageStream.
  // 0 when the format is not written or a file could not be created or
  // written; the page that failed leaves no file, FailedPage names it, and no
  // page after it is written. Pages are drawn on PageWorkers threads.
  int32_t ExportPageRangeImages(int32_t firstPage, int32_t lastPage, double resolution, int32_t format,
                                const std::u16string& fileName);
  // The pages drawn as ExportPageRangeImages draws them, each at its own
  // resolution, on PageWorkers threads, and handed to `take` on this thread
  // in the order given (for progress; false from take stops the run). 1 when
  // every page was drawn and taken; 0 when a page could not be drawn
  // (FailedPage names it) or take stopped the run (FailedPage 0).
  int32_t ExportPagesInOrder(const std::vector<TPageToDraw>& pages, int32_t format, const TPageRunTaker& take);
  // Options word for PrintToPrinter: scaling (bits 0-3; 1 fit the page, 2
  // shrink only), auto-rotate (bit 4; -1 turns the other way, bit 5) and the
  // job title, which joins the title list (bits 8-23: 450 + its index).
  int32_t BuildPrintOptionWord(int32_t scaling, int32_t autoRotate, const std::u16string& title);
  // Prints firstPage..lastPage (clamped) of the selected document on the named
  // printer as one job. 0 for a printer that is not known, a job that did not
  // start or did not go out whole (PrintErrorText says why).
  int32_t PrintToPrinter(const std::u16string& printerName, int32_t firstPage, int32_t lastPage,
                         int32_t options);
  // The job on a printer object already set up.
  int32_t RunPrintJob(TPrinter& printer, int32_t firstPage, int32_t lastPage, int32_t options);
  // Progress of a print job (1020 begun, 1050 first page, per cent, 1080 not
  // started, 1090 ended); the stage itself when no progress window is set.
  int32_t NotifyPrintStage(int32_t stage);
  // A stored printer, or one the scheduler lists (case ignored).
  bool IsKnownPrinter(const std::u16string& printerName);
  // The own printer object when set, else the process's printer.
  TPrinter& GetPrinterObject();

  // ---- Text ----

  // Keeps a text area for ExtractActivePageText with options 3..8: a
  // rectangle of the page as drawn (its box and /Rotate applied, as a page
  // is rendered), in the current unit from the current corner, from (left,
  // top) spanning width to the right and height away from the corner's top
  // or bottom edge. Answers 1, or 2 when width or height is 0 (area off).
  int32_t LimitTextToArea(double left, double top, double width, double height);
  // The same with the text area given as a crop area; its page must be the
  // selected page.
  int32_t LimitTextToArea(const TKestrelCropArea& area);
  // Text of the selected page, lines ended by CR LF. Options 0..2 read the
  // content operators (0 running text, 2 one line per shown string); 3..6
  // detail lines per block (4 and 6 words apart, 5 and 6 with widths); 7
  // laid out on a grid; 8 plain text, one block per line. Other options
  // give empty text.
  std::u16string ExtractActivePageText(int32_t options);
  // The form of the plain text (options 7 and 8) of ExtractActivePageText
  // and of the crop-area text calls: 0 the lines as the page sets them,
  // 1 joined (a paragraph's lines joined into one, a word hyphenated at a
  // line's end made whole, paragraphs apart by a blank line, columns in
  // reading order), 2 a table (cells apart by tabs, rows by line ends).
  // Another value is taken as 0.
  enum : int32_t { kTextLayout = 0, kTextJoined = 1, kTextTable = 2 };
  int32_t TextForm = 0;
  // The text of the selected page within the kept text area (the whole page
  // when none is kept) as rows of cells: the rows and columns its words'
  // boxes and the ruling lines drawn there make, as TextForm 2 writes them.
  // Empty when the area holds no text.
  std::vector<std::vector<std::u16string>> ExtractActivePageTable();
  // Text of one page read straight from the file, without loading the
  // document, with DirectTextOptions: last error 409 for a file without a
  // header or cross-reference, 404 for a refused password, 401 when reading
  // failed (the text read so far is kept).
  std::u16string ExtractFilePageText(const std::u16string& fileName, const std::u16string& password,
                                     int32_t page, int32_t options);
  // The number of pages of a file as ExtractFilePageText finds them, read
  // straight from the file the same way; 0 with ExtractFilePageText's last
  // error when the file cannot be read.
  int32_t GetFilePageTotal(const std::u16string& fileName, const std::u16string& password);
  // The text settings of ExtractFilePageText (the funnel's defaults).
  TSmartPDFTextOptions DirectTextOptions;

  // ---- Find, links and outline ----

  // Options of FindPageText.
  enum : int32_t { kFindWholeWords = 1, kFindMatchAccents = 2 };
  // The words of page (1-based) in the order of its plain text (options 8),
  // right-to-left words in reading order, each with its box. 1 when the page
  // exists, else 0 (words empty). The selected page stays.
  int32_t GetPageWords(int32_t page, std::vector<TKestrelWord>& words);
  // Every match of what on page, in text order, case ignored, characters
  // compared as Unicode's compatibility decomposition and case folding make
  // them (ligatures, full-width forms, "ß" as "ss"), accents of the page
  // passed over where what has none (option kFindWholeWords: only where what
  // stands as whole words; kFindMatchAccents: accents count). The page's
  // lines read as one text: line breaks are spaces (none between characters
  // of Chinese or Japanese), a word hyphenated at a line's end is found
  // whole, white space matches white space of any width. 1 when the page
  // exists and what holds something to find (matches may still be empty),
  // else 0; last error 401 when the page could not be read, else 0.
  int32_t FindPageText(int32_t page, const std::u16string& what, int32_t options,
                       std::vector<TKestrelTextMatch>& matches);
  // The link annotations of page, in their order, with their boxes and
  // targets. 1 when the page exists, else 0.
  int32_t GetPageLinks(int32_t page, std::vector<TKestrelLink>& links);
  // The selected document's outline in reading order (an item, its
  // children, its next sibling); the number of items (0 without an outline).
  int32_t GetOutlineItems(std::vector<TKestrelOutlineItem>& items);
  // The same three with boxes and places in units from corner (codes as
  // ChooseUnits and ChooseOriginCorner take them), leaving the document's
  // chosen unit and corner as they are.
  int32_t FindPageText(int32_t page, const std::u16string& what, int32_t options,
                       std::vector<TKestrelTextMatch>& matches, int32_t units, int32_t corner);
  int32_t GetPageLinks(int32_t page, std::vector<TKestrelLink>& links, int32_t units, int32_t corner);
  int32_t GetOutlineItems(std::vector<TKestrelOutlineItem>& items, int32_t units, int32_t corner);

  // ---- Crop areas ----
  // An area of page (left, top, width and height in the selected document's
  // units, from the top-left corner of the page as drawn: its box, its
  // /Rotate and viewRotation degrees clockwise, a multiple of 90, applied;
  // a /UserUnit page measured at its printed size, as the page calls give it).
  // The page is 1-based and clamped as for RenderPageToImageStream; an area
  // reaching past the page is cut to it.

  // The area written to stream as format 0 SVG or 1 PDF, or 2 PNG drawn at
  // resolution dots per inch. SVG and PDF keep paths as paths, text as text
  // where its font allows (else glyph outlines), pictures at their own
  // resolution cut to the area; shadings the format has no vectors for
  // become pictures of no more than resolution dots per inch. 1 when
  // written; 0 for an empty area, another format or a failed write
  // (RenderErrorText says why).
  enum : int32_t { kAreaSVG = 0, kAreaPDF = 1, kAreaPNG = 2 };
  int32_t RenderPageAreaToStream(int32_t page, int32_t format, double resolution, double left, double top,
                                 double width, double height, int32_t viewRotation, TStream& stream);
  // Trims the area to its ink: the smallest box holding everything the page
  // draws inside it in a colour other than white, widened by padding (the
  // same unit as the area) on each side and cut to the area and the page: it
  // only shrinks, and an edge that cuts through ink stays. The area is looked at as
  // drawn at resolution dots per inch (the display's; times RenderScale) and
  // each edge refined at finer ones, to within a quarter of a point of the
  // ink. left, top, width and height are the area on entry and the trimmed
  // area on return. kTrimmed (1) when trimmed; kTrimNoInk (2) when the area
  // holds nothing but white (it is left as it was); 0 when the page does not
  // exist, the area misses it or it could not be drawn (RenderErrorText
  // may say why).
  enum : int32_t { kTrimmed = 1, kTrimNoInk = 2 };
  int32_t TrimPageAreaToInk(int32_t page, double resolution, double padding, double& left, double& top,
                            double& width, double& height, int32_t viewRotation);
  // The area drawn at resolution dots per inch into a 32-bit raster.
  int32_t RenderPageAreaToBitmap(int32_t page, double resolution, double left, double top, double width,
                                 double height, int32_t viewRotation, std::unique_ptr<TBitmap>& bitmap);
  // 1 when some of the area lies on page (which is not clamped here: 0 for a
  // page the document does not have), else 0. One area taken over pages of
  // several sizes is cut to each; a page it misses has nothing to write.
  int32_t AreaMeetsPage(int32_t page, double left, double top, double width, double height, int32_t viewRotation);
  // The text of the area as ExtractActivePageText(8) gives it with the area
  // as text area, without leading and trailing blanks and control
  // characters. The selected page, units, corner and text area are kept.
  std::u16string ExtractPageAreaText(int32_t page, double left, double top, double width, double height,
                                     int32_t viewRotation);
  // The text recognised in what is drawn in the area (drawn at
  // RecognitionResolution), in the languages RecognitionLanguages names, or
  // those of the document's /Lang that are installed, and English. Pages
  // drawn on their side or upside down are read the right way up. Empty when
  // nothing was recognised, the recognition library or its English data is
  // missing (last error 501), or cancel was set (last error 502). progress,
  // when given, hears the per cent done.
  std::u16string RecognisePageAreaText(int32_t page, double left, double top, double width, double height,
                                       int32_t viewRotation, const std::atomic<bool>* cancel = nullptr,
                                       const std::function<void(int32_t)>& progress = {});
  // The area's own text: ExtractPageAreaText's, or where that is empty the
  // words whose middle the area holds. Never recognised.
  std::u16string ExtractPageAreaOwnText(int32_t page, double left, double top, double width, double height,
                                        int32_t viewRotation);
  // The area's own text, or where it has none the text recognised in it
  // (recognised then says so).
  std::u16string ExtractOrRecognisePageAreaText(int32_t page, double left, double top, double width,
                                                double height, int32_t viewRotation, bool& recognised,
                                                const std::atomic<bool>* cancel = nullptr,
                                                const std::function<void(int32_t)>& progress = {});
  // The area as a PDF, as RenderPageAreaToStream writes format 1, that
  // carries, where the area has no text of its own, the words recognised in
  // its picture as invisible text over them (recognised then says so), so
  // that readers search and copy them. 0, with nothing written, when the
  // area is empty, recognition is missing (last error 501) or cancelled
  // (502); progress, when given, hears the per cent done.
  int32_t RenderPageAreaToSearchablePDF(int32_t page, double left, double top, double width, double height,
                                        int32_t viewRotation, TStream& stream, bool& recognised,
                                        const std::atomic<bool>* cancel = nullptr,
                                        const std::function<void(int32_t)>& progress = {});
  // The crop-area calls above with the area as one value (points, see
  // TKestrelCropArea), unaffected by the chosen unit and corner; the page
  // is the area's. TrimPageAreaToInk takes padding in points and gives the
  // trimmed area back in area.
  int32_t RenderPageAreaToStream(const TKestrelCropArea& area, int32_t format, double resolution, TStream& stream);
  int32_t TrimPageAreaToInk(TKestrelCropArea& area, double resolution, double padding);
  int32_t RenderPageAreaToBitmap(const TKestrelCropArea& area, double resolution, std::unique_ptr<TBitmap>& bitmap);
  int32_t AreaMeetsPage(const TKestrelCropArea& area);
  std::u16string ExtractPageAreaText(const TKestrelCropArea& area);
  std::u16string RecognisePageAreaText(const TKestrelCropArea& area, const std::atomic<bool>* cancel = nullptr,
                                       const std::function<void(int32_t)>& progress = {});
  std::u16string ExtractPageAreaOwnText(const TKestrelCropArea& area);
  std::u16string ExtractOrRecognisePageAreaText(const TKestrelCropArea& area, bool& recognised,
                                                const std::atomic<bool>* cancel = nullptr,
                                                const std::function<void(int32_t)>& progress = {});
  int32_t RenderPageAreaToSearchablePDF(const TKestrelCropArea& area, TStream& stream, bool& recognised,
                                        const std::atomic<bool>* cancel = nullptr,
                                        const std::function<void(int32_t)>& progress = {});
  // The same part of the page as area, as it lies on the page turned by
  // viewRotation instead of the area's turn (the page is clamped as for
  // RenderPageToImageStream). The area as it was when the document has no
  // pages.
  TKestrelCropArea TurnCropArea(const TKestrelCropArea& area, int32_t viewRotation);
  // A crop area of page and viewRotation from the caller's
  // numbers: left, top, width and height in the selected document's units,
  // from the top-left corner of the page as drawn and turned.
  TKestrelCropArea CropAreaFromUnits(int32_t page, double left, double top, double width, double height,
                                     int32_t viewRotation) const;

  // Recognition languages as the recognition library names them, joined by
  // "+" ("deu+eng"); empty takes the document's /Lang and English. Those not
  // installed are left out (RecognitionNotice names them); English reads
  // where none is left.
  std::string RecognitionLanguages;
  // After a recognition: "not installed: " and the languages asked for
  // whose data are missing, or empty.
  std::string RecognitionNotice;
  // The languages whose recognition data are installed, by the names
  // RecognitionLanguages takes, sorted; empty without the library.
  static std::vector<std::string> InstalledRecognitionLanguages();
  double RecognitionResolution = 300;

  // ---- Writing ----

  // Fonts of the selected document. A new standard font (0 Courier,
  // 1 Courier-Bold, 2 Courier-BoldOblique, 3 Courier-Oblique, 4 Helvetica,
  // 5 Helvetica-Bold, 6 Helvetica-BoldOblique, 7 Helvetica-Oblique,
  // 8 Times-Roman, 9 Times-Bold, 10 Times-Italic, 11 Times-BoldItalic,
  // 12 Symbol, 13 ZapfDingbats), made the selected font at size 12: its
  // handle, 0 for another index.
  int32_t AddStandardFontByIndex(int32_t index);
  // Adds and selects Helvetica when no font is selected.
  void EnsureFontChosen();
  // Selects a font of the selected document: listed in the selected page's
  // resources and set at size 12. 0 for a handle that names none (or a font
  // that has no dictionary).
  int32_t ActivateFont(int32_t handle);
  // The selected font's handle, 0 when none.
  int32_t GetActiveFontHandle();
  // Sets the selected font (Helvetica when none) at size; sizes not above 0
  // become 1. 0 when no font could be selected.
  int32_t ApplyFontSize(double size);
  // The size text is written at; 0 before a font is set on the page.
  double GetActiveFontSize();
  // Draws one line of text at (x, y) with the selected font (Helvetica when
  // none) at its size, leaving out the characters the font cannot draw;
  // answers 1. Empty text draws nothing and adds no font.
  int32_t WriteTextAt(double x, double y, const std::u16string& text);
  // Forgets the selected font, sets ModDate (mirrored into the metadata packet)
  // and saves the whole selected document; 1 when saved, 0 when the file could
  // not be written (an existing file of that name then stays as it was).
  int32_t WriteDocumentFile(const std::u16string& fileName);

  // ---- State (read by page output and tests) ----

  std::vector<std::unique_ptr<TPDFDocument>> Documents;  // load order; [0] the blank document
  TPDFDocument* SelectedDocument = nullptr;                // never nullptr after construction
  TPDFFont* SelectedFont = nullptr;                        // one of the selected document's fonts
  TGDIPlusSettings OutputOptions;
  int32_t JpegQuality = 75;
  double RenderScale = 1.0;
  int32_t PageBoxCode = 2;  // crop box
  int32_t ObjectParsingMode = 2;
  uint32_t BackgroundColor = 0xFFFFFF;
  bool TransparentBackground = false;
  std::string RenderErrorText;
  // Threads that draw pages for ExportPageRangeImages and ExportPagesInOrder,
  // each on a copy of the document of its own; 0 takes the machine's cores
  // (at most kMaxPageWorkers), 1 draws on the calling thread.
  int32_t PageWorkers = 0;
  // The page the last page run failed on; 0 when none did.
  int32_t FailedPage = 0;

  // Printing.
  TKestrelStringList PrintTitles;  // only grows
  // Upper-case printer names with their settings (objects: owned entries in
  // StoredPrinterEntries).
  TKestrelStringList StoredPrinters;
  std::vector<std::unique_ptr<TPrinterSettingsEntry>> StoredPrinterEntries;
  TPrinter* OwnPrinter = nullptr;   // not owned
  std::u16string PrintToFileName;   // print to this file instead of the printer
  bool PreviewSwitch = false;
  int32_t PreviewSize = 0;
  std::string PreviewResult;        // BMP bytes of the last preview
  bool RecordJobSwitch = false;
  bool StartPausedSwitch = false;
  int32_t RecordedJobId = 0;
  std::string JobPrinterName;
  std::string PrinterSettingsText;  // a saved device mode (options text)
  std::string PrintErrorText;       // why the last print failed

 private:
  // Runs a page operation on page (clamped to the document) with the
  // selected page kept; 1 when it gave a non-zero result and did not throw.
  // A copy of the selected document for a thread of a page run; null when the
  // document has no file to copy or has changed since it was loaded.
  std::unique_ptr<TPDFDocument> CopyOfSelectedDocument(std::string_view bytes) const;
  int32_t PageRunWorkers() const;
  int32_t RunOnPage(int32_t page, const std::function<int32_t(TPDFPageTree&, int32_t)>& run);
  // The document's chosen unit and corner, and those of a unit and a corner
  // code.
  TCallerUnits ChosenUnits() const;
  static TCallerUnits CallerUnits(int32_t units, int32_t corner);
  // A box or a target of a page as drawn, in the caller's unit and corner.
  static TKestrelRect DrawnBoxToUser(const TCallerUnits& units, const TDrawnPage& page, double left,
                                     double bottom, double right, double top);
  TKestrelTarget TargetToUser(const TCallerUnits& units, const TPDFLinkTarget& target);
  int32_t FindPageTextIn(const TCallerUnits& units, int32_t page, const std::u16string& what, int32_t options,
                         std::vector<TKestrelTextMatch>& matches);
  int32_t GetPageLinksIn(const TCallerUnits& units, int32_t page, std::vector<TKestrelLink>& links);
  int32_t GetOutlineItemsIn(const TCallerUnits& units, std::vector<TKestrelOutlineItem>& items);
  // The text recognised in the area (as RecognisePageAreaText gives it)
  // and, when words is given, its words with boxes in points from the area's
  // top-left corner.
  std::u16string RecogniseArea(const TKestrelCropArea& area, const std::atomic<bool>* cancel,
                               const std::function<void(int32_t)>& progress, std::vector<TInvisibleWord>* words);
  // Text of the selected page (options as ExtractActivePageText) within
  // box, when given: llx, lly, urx, ury in the page's own space.
  std::u16string SelectedPageText(int32_t options, const double* box);
  // The kept text area in the page's own space (llx, lly, urx, ury); false
  // when it cannot be turned back there.
  bool KeptTextArea(double (&box)[4]);
  // The selected page's lines (with the lines it draws when drawnLines) and
  // box, when given, as an area of the page as drawn; false when the page
  // cannot be read.
  bool SelectedPageLines(const double* box, bool drawnLines, TPDFPageLines& lines, TPDFTextBox& area);
  using THandleEntry = std::variant<TPDFDocument*, TPDFFont*>;
  int32_t AddHandle(THandleEntry entry);
  const THandleEntry* HandleEntry(int32_t handle) const;

  int32_t LastError = 0;
  // The password each loaded document opened with, for the copies page runs
  // draw on (held in memory only, as the document's key is).
  std::map<const TPDFDocument*, std::u16string> OpenPasswords;
  std::vector<THandleEntry> Handles;  // not owning; never shrinks
  // Each document's destinations and page numbers, read once.
  std::map<const TPDFDocument*, std::unique_ptr<TPDFLinkResolver>> LinkResolvers;
  TPDFLinkResolver& LinkResolverOf(TPDFDocument& document);
};

// The class the viewer creates; it adds nothing.
class TOrvantaPDFLibrary1111 final : public TKestrel {};
