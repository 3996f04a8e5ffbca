// SPDX-License-Identifier: Apache-2.0
// Page output: a page of the tree rendered into a bitmap and written as BMP,
// JPEG, PNG, GIF or TIFF, to a stream or to one file per page.
#include "output/PageOutput.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Document.h"
#include "core/Objects.h"
#include "core/PageTree.h"
#include "core/PngCodec.h"
#include "core/SpareCores.h"
#include "core/Utilities.h"
#include "fonts/FontCollection.h"
#include "fonts/PageFonts.h"
#include "fonts/SharedFontPrograms.h"
#include "images/GifWriter.h"
#include "images/JpegImage.h"
#include "output/EpsExport.h"
#include "output/ImageList.h"
#include "output/TiffExport.h"
#include "platform/Bitmap.h"
#include "platform/Metafile.h"
#include "platform/PlatformFile.h"
#include "platform/Stream.h"
#include "render/GdiPlusSettings.h"
#include "render/Renderer.h"

namespace {

enum : int32_t { kFormatBMP = 0, kFormatJPEG = 1, kFormatWMF = 2, kFormatEMF = 3, kFormatEPS = 4,
                  kFormatPNG = 5, kFormatGIF = 6, kFormatTIFF = 7, kFormatEMFPlus = 8, kFormatHTML = 9, kFormatTIFFBW = 10 };

// What the pages of a format are drawn into, kept from page to page.
struct TPageTargets {
  std::unique_ptr<TBitmap> Bitmap = std::make_unique<TBitmap>();
  TMetafile Metafile;
  TPDFEPSExport Eps;
};

// The formats whose writers read a 32-bit page as it was drawn and write it at
// 24 bits row by row, saving the pass that packs the whole page first.
bool KeptAt32Bits(int32_t format) { return format == kFormatBMP || format == kFormatPNG; }

// The device that draws a page of the format into the targets; EMF+ is
// recorded into out, and the HTML page written to it as it is drawn. With a
// back end the page is a bitmap drawn through it.
std::unique_ptr<TOutputDevice> MakePageDevice(int32_t format, TPageTargets& targets, TStream& out,
                                              const TPageBackEnd* backEnd = nullptr) {
  const bool keep32Bits = KeptAt32Bits(format);
  if (backEnd && backEnd->Kind == TPageBackEnd::kCairo)
    return std::make_unique<TCairoBitmapDevice>(*targets.Bitmap, backEnd->Library, true, keep32Bits);
  if (backEnd) return std::make_unique<TExternalRendererBitmapDevice>(*targets.Bitmap, backEnd->Library, keep32Bits);
  switch (format) {
    case kFormatWMF: return std::make_unique<TMetafileDevice>(targets.Metafile, false);
    case kFormatEMF: return std::make_unique<TMetafileDevice>(targets.Metafile, true);
    case kFormatEPS: return std::make_unique<TEpsDevice>(&targets.Eps);
    case kFormatEMFPlus: return std::make_unique<TMetafileDevice>(&out);
    case kFormatHTML: return std::make_unique<THtmlCanvasDevice>(&out);
    default: return std::make_unique<TBitmapDevice>(*targets.Bitmap, keep32Bits);
  }
}

// Writes the page drawn into the targets in the format; true when the
// writer succeeded (for EMF+, when the renderer's recording reached the
// stream).
bool WritePage(const TPDFRenderer& renderer, TPageTargets& targets, int32_t format, TStream& stream,
               double resolution, int32_t jpegQuality, const uint32_t* transparentColor,
               const TGDIPlusSettings& settings) {
  const int32_t dpi = PDFRound(resolution);
  TBitmap& bitmap = *targets.Bitmap;
  switch (format) {
    case kFormatEPS:
      targets.Eps.SaveToStream(stream);
      return true;
    case kFormatWMF:
    case kFormatEMF:
      // An empty recording, or one over the metafile cap, fails the call.
      return targets.Metafile.SaveToStream(stream);
    case kFormatEMFPlus:
      return renderer.MetafileWritten();
    case kFormatHTML:  // written while the page was drawn
      return true;
    case kFormatBMP: {
      TBitmapLock lock(bitmap);
      // The resolution goes into the header's pixels-per-metre fields.
      bitmap.XPelsPerMeter = bitmap.YPelsPerMeter = PDFRound(resolution * 1000 / 25.4);
      return bitmap.SaveToStreamAs24Bit(stream);
    }
    case kFormatJPEG: {
      TPDFJPEGImage jpeg;
      jpeg.Assign(bitmap);
      jpeg.Quality = uint8_t(jpegQuality < 1 ? 1 : jpegQuality > 100 ? 100 : jpegQuality);
      jpeg.Resolution = dpi;
      return jpeg.SaveToStream(stream);
    }
    case kFormatPNG: {
      TPNGWriter png(bitmap);
      png.SetDPI(dpi);
      if (transparentColor) png.SetTransparentColor(*transparentColor);
      return png.SaveToStream(stream);
    }
    case kFormatGIF: {
      TPDFGIFWriter gif;
      gif.SetBitmap(bitmap);
      return gif.SaveToStream(stream);
    }
    case kFormatTIFF:
      return SaveBitmapToTIFFStream(bitmap, stream, settings, resolution);
    case kFormatTIFFBW:
      return SaveBitmapToCCITT4TIFFStream(bitmap, stream, settings, resolution);
    default:
      return false;
  }
}

std::u16string Decimal16(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The file name of page n. "%p" is replaced everywhere; otherwise the number
// goes in front of the extension of the file-name part (not of a folder
// whose name has a dot), or at the end when the name has no extension.
std::u16string PageFileName(const std::u16string& pattern, int32_t n) {
  const std::u16string number = Decimal16(n);
  std::u16string name = pattern;
  if (name.find(u"%p") != std::u16string::npos) {
    for (size_t at = name.find(u"%p"); at != std::u16string::npos; at = name.find(u"%p", at + number.size()))
      name.replace(at, 2, number);
    return name;
  }
  const size_t slash = name.find_last_of(u"/");
  const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos || dot < start) return name + number;
  return name.insert(dot, number);
}

// The options of a page of the tree drawn at the resolution.
TRenderOptions PageOptions(TPDFPageTree& tree, TPDFDictionary* page, const TOptionalContentStates& ocgStates,
                           int32_t pageBoxCode, const TGDIPlusSettings& settings, double resolution) {
  TRenderOptions options;
  options.Page = page;
  options.AcroForm = tree.InteractiveForm();
  options.PageBoxCode = pageBoxCode;
  options.DPI = resolution;
  options.Settings = settings;
  options.OCGStates = ocgStates;
  return options;
}

// The page drawn onto the device; what was kept for drawing it goes before
// it is written out.
void DrawPage(TPDFRenderer& renderer, TOutputDevice& device, const TRenderOptions& options, std::string& errorText) {
  renderer.RenderPage(device, options);
  renderer.ReleasePageCaches();
  errorText = renderer.ErrorText();
}

// BMP and PNG output draw a page of 1 MB or more of 32-bit pixels in bands,
// so that its pixels are never whole in memory: three bands, or more to keep
// each within 16 MB. A third of a page is what lets eight threads drawing a
// run of pages hold less than mutool draw holds for the same run on one; on
// a page of little content the bands are also quicker than the page drawn
// whole, the fresh memory they spare costing more than reading the content
// twice more. The page's content and its forms are decoded once and kept
// for every band, but each band interprets them again: a page whose decoded
// content and forms take more than 1/32 of its pixels' bytes, counting each
// annotation as 64 bytes (each band walks them all), is drawn whole. At 150
// dpi that is a page of more than 262 KB of content, where the second and
// third reading cost more than the fresh memory: 0.36 s against 0.22 s
// whole for a page of 300 KB of text and paths. Where n pages are drawn at
// once the memory the bands spare counts n times. The pages of a run are
// drawn as if by the most workers, so that any number of workers writes
// the same files: a book's pages of 80 KB of text at 72 dpi are drawn in
// bands (eight workers' peak 30 MB; whole 33 MB; mutool draw 32 MB).
constexpr double kBandedPageBytes = 1 << 20;
constexpr double kLeastBands = 3;
constexpr double kMostBandBytes = 16 << 20;
constexpr double kBandedPixelsPerContentByte = 32;
constexpr double kAnnotationContentBytes = 64;

// The rows of each band of the renderer's page, one of `pagesAtOnce` pages
// drawn at the same time, or 0 to draw it whole. The page's content is kept
// decoded in the renderer either way.
int32_t BandRows(TPDFRenderer& renderer, int32_t width, int32_t height, int32_t pagesAtOnce) {
  if (width <= 0 || height <= 0 || !renderer.Page()) return 0;
  // A page too large to draw whole is not drawn in bands either.
  const double pageBytes = 4.0 * width * height;
  if (pageBytes < kBandedPageBytes || pageBytes > double(TBitmap::kMaxBytes)) return 0;
  double contentBytes = 0;
  if (const TPDFArray* annotations = PDFObjectAs<TPDFArray>(renderer.Resolve(renderer.Page()->GetValue("Annots"))))
    contentBytes += kAnnotationContentBytes * annotations->GetCount();
  const double room = pageBytes * std::max(pagesAtOnce, 1) / kBandedPixelsPerContentByte - contentBytes;
  if (room < 1 || !renderer.KeepPageContent(size_t(room))) return 0;
  const double bands = std::max(kLeastBands, std::ceil(pageBytes / kMostBandBytes));
  const int32_t rows = int32_t(std::ceil(height / bands));
  return rows < height ? rows : 0;
}

// The page of the options drawn into the target bitmap in bands and written
// as BMP (bottom band first, the file's row order, each band's rows written
// as it comes) or PNG (top band first, each band's rows compressed as it
// comes): 1 when written, 0 when the stream or the writer failed (errorText
// then holds the renderer's error text), -1 when the page is to be drawn
// whole (another format, a small page, or an error in a band).
int32_t DrawInBands(TPDFRenderer& renderer, const TRenderOptions& options, TBitmap& target, int32_t format,
                    TStream& stream, const uint32_t* transparentColor, int32_t pagesAtOnce, std::string& errorText) {
  if (format != kFormatBMP && format != kFormatPNG) return -1;
  renderer.UseOptions(options);
  int32_t width = 0, height = 0;
  renderer.BitmapPageSize(width, height);
  const int32_t rows = BandRows(renderer, width, height, pagesAtOnce);
  if (rows <= 0) return -1;
  std::unique_ptr<TBMPRowWriter> bmp;
  std::unique_ptr<TPNGWriter> png;
  if (format == kFormatBMP) {
    const int32_t pelsPerMeter = PDFRound(renderer.DPI() * 1000 / 25.4);
    bmp = std::make_unique<TBMPRowWriter>(stream, width, height, pelsPerMeter, pelsPerMeter);
    if (!bmp->WriteHeaders()) return -1;
  } else {
    png = std::make_unique<TPNGWriter>(width, height);
  }
  bool failed = false;
  TBitmapDevice device(target, KeptAt32Bits(format));
  device.DrawInBands(rows, bmp != nullptr, [&](const TBitmap& band, int32_t, int32_t bandRows) {
    failed = bmp ? !bmp->WriteRowsUpward(band, bandRows) : !png->AddRows(band, bandRows);
    return !failed;
  });
  renderer.RenderPage(device, options);
  if (!device.BandsDrawn() && !failed) return -1;
  renderer.ReleasePageCaches();
  errorText = renderer.ErrorText();
  if (failed) return 0;
  if (png) {
    png->SetDPI(PDFRound(renderer.DPI()));
    if (transparentColor) png->SetTransparentColor(*transparentColor);
    if (!png->SaveToStream(stream)) return 0;
  }
  return 1;
}

}  // namespace

bool PageFormatWritten(int32_t format) {
  switch (format) {
    case kFormatBMP:
    case kFormatJPEG:
    case kFormatPNG:
    case kFormatGIF:
    case kFormatTIFF:
    case kFormatTIFFBW:
    case kFormatWMF:
    case kFormatEMF:
    case kFormatEMFPlus:
    case kFormatEPS:
    case kFormatHTML:
      return true;
    default:
      return false;
  }
}

int32_t RenderPageToStream(TPDFPageTree& tree, int32_t n, int32_t format,
                           const TOptionalContentStates& ocgStates, int32_t pageBoxCode,
                           std::string& errorText, TStream& stream, const TGDIPlusSettings& options,
                           int32_t jpegQuality, double resolution, const TPageBackEnd* backEnd) {
  TPDFDictionary* page = tree.PageKeepingSelection(n);
  if (!page || !PageFormatWritten(format)) return 0;
  if (backEnd && (format == kFormatEPS || format == kFormatHTML)) return 0;

  TPageTargets targets;
  TPDFRenderer renderer(&PageFonts(tree).Render);
  const TRenderOptions pageOptions = PageOptions(tree, page, ocgStates, pageBoxCode, options, resolution);
  const int64_t start = stream.Position();
  if (!backEnd) {
    const int32_t banded = DrawInBands(renderer, pageOptions, *targets.Bitmap, format, stream, nullptr, 1, errorText);
    if (banded >= 0) {
      if (banded == 0) stream.SetPosition(start);
      return banded;
    }
    stream.SetPosition(start);
  }
  // EMF+ is recorded into the target stream itself, and the HTML page
  // written to it while the page is drawn.
  const std::unique_ptr<TOutputDevice> device = MakePageDevice(format, targets, stream, backEnd);
  DrawPage(renderer, *device, pageOptions, errorText);
  if (renderer.BackEndRefused()) return 0;
  if (!WritePage(renderer, targets, format, stream, renderer.DPI(), jpegQuality, nullptr, renderer.Settings())) {
    stream.SetPosition(start);
    return 0;
  }
  return 1;
}

int32_t RenderPageToBitmap(TPDFPageTree& tree, int32_t n, const TOptionalContentStates& ocgStates,
                           int32_t pageBoxCode, std::string& errorText, const TGDIPlusSettings& options,
                           double resolution, std::unique_ptr<TBitmap>& bitmap) {
  TPDFDictionary* page = tree.PageKeepingSelection(n);
  if (!page) return 0;
  TPDFRenderer renderer(&PageFonts(tree).Render);
  auto target = std::make_unique<TBitmap>();
  TBitmapDevice device(*target, true);
  DrawPage(renderer, device, PageOptions(tree, page, ocgStates, pageBoxCode, options, resolution), errorText);
  if (target->Empty()) return 0;
  // A page too large for 32 bits was drawn at 24: the caller still gets 32.
  if (!target->SetPixelFormat(TPixelFormat::pf32bit)) return 0;
  // The page is drawn on a surface without alpha, whose fourth byte the
  // drawing library leaves as it likes (0 where a blend mode such as a
  // highlight's Multiply went through its general path). Callers hand the
  // pixels to toolkits that read that byte as alpha (a window on a
  // compositor shows such pixels as holes), so the page leaves opaque.
  target->MakeOpaque();
  bitmap = std::move(target);
  return 1;
}

int32_t PageBitmapSize(TPDFPageTree& tree, int32_t n, int32_t pageBoxCode, double resolution, int32_t& width,
                       int32_t& height) {
  width = height = 0;
  TPDFDictionary* page = tree.PageKeepingSelection(n);
  if (!page) return 0;
  TPDFRenderer renderer(&PageFonts(tree).Render);
  TRenderOptions options;
  options.Page = page;
  options.PageBoxCode = pageBoxCode;
  options.DPI = resolution;
  renderer.UseOptions(options);
  renderer.BitmapPageSize(width, height);
  return 1;
}

int32_t ListPageImages(TPDFPageTree& tree, int32_t n, const TOptionalContentStates& ocgStates,
                       int32_t pageBoxCode, std::string& errorText,
                       TPDFImageList& list, const TGDIPlusSettings& options) {
  TPDFDictionary* page = tree.PageKeepingSelection(n);
  if (!page) return 0;
  TPDFRenderer renderer(&PageFonts(tree).Render);
  TRenderOptions listOptions;
  listOptions.Page = page;
  listOptions.PageBoxCode = pageBoxCode;
  listOptions.Settings = options;
  listOptions.OCGStates = ocgStates;
  TImageListDevice device(&list);
  renderer.RenderPage(device, listOptions);
  errorText = renderer.ErrorText();
  return 1;
}

namespace {

// One page of a run drawn by the run's renderer into its targets and
// written to out in the run's format; true when the writer succeeded.
bool DrawPageOfRun(TPDFRenderer& renderer, TPageTargets& targets, const TRenderOptions& options, TStream& out,
                   const TPageRunFormat& run, std::string& errorText) {
  renderer.ClearColorSpaces();
  const uint32_t* transparentColor = run.TransparentBackground ? &run.BackgroundColor : nullptr;
  const int64_t start = out.Position();
  const int32_t banded =
      DrawInBands(renderer, options, *targets.Bitmap, run.Format, out, transparentColor, kMaxPageWorkers, errorText);
  if (banded >= 0) return banded == 1;
  out.SetPosition(start);
  const std::unique_ptr<TOutputDevice> device = MakePageDevice(run.Format, targets, out);
  DrawPage(renderer, *device, options, errorText);
  return WritePage(renderer, targets, run.Format, out, renderer.DPI(), run.JpegQuality, transparentColor,
                   renderer.Settings());
}

}  // namespace

std::u16string PageOutputFileName(const std::u16string& fileTemplate, int32_t n) { return PageFileName(fileTemplate, n); }

int32_t DefaultPageWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return int32_t(std::clamp<unsigned>(cores, 1, kMaxPageWorkers));
}

int32_t DrawPagesInOrder(TPDFPageTree& tree, const std::vector<TPageToDraw>& pages, const TPageRunFormat& run,
                         int32_t workers, std::string_view fileBytes, const TPageRunCopier& copy,
                         const TPageRunTaker& take, int32_t& failedPage) {
  failedPage = 0;
  if (pages.empty()) return 1;
  if (!PageFormatWritten(run.Format)) {
    failedPage = pages.front().Page;
    return 0;
  }
  const size_t count = pages.size();
  // Each worker reads the one file's bytes but parses it for itself, and its
  // table of objects grows with the file: a large file gets fewer workers (the
  // file's size times the workers stays within 1 GB).
  constexpr size_t kCopiesBudget = size_t{1} << 30;
  size_t most = std::min<size_t>(size_t(std::max(workers, 1)), count);
  if (!fileBytes.empty()) most = std::min(most, std::max<size_t>(1, kCopiesBudget / fileBytes.size()));
  if (!copy || fileBytes.empty()) most = 1;

  // One page drawn into memory; false when it could not be drawn or written.
  auto drawOne = [&run](TPDFPageTree& pageTree, TPDFRenderer& renderer, TPageTargets& targets, const TPageToDraw& job,
                        std::string& bytes, std::string& errorText) {
    TPDFDictionary* page = pageTree.PageKeepingSelection(job.Page);
    if (!page) return false;
    TRenderOptions options;
    options.Page = page;
    options.AcroForm = pageTree.InteractiveForm();
    options.DPI = job.Resolution;
    options.OCGStates = run.OCGStates;
    TMemoryStream out;
    bool written = false;
    try {
      written = DrawPageOfRun(renderer, targets, options, out, run, errorText);
    } catch (...) {
      written = false;
    }
    if (written) bytes = std::move(out.Bytes());
    return written;
  };

  if (most <= 1) {
    TPageTargets targets;
    TPDFRenderer renderer(&PageFonts(tree).Render);
    for (const TPageToDraw& job : pages) {
      std::string bytes, errorText;
      if (!drawOne(tree, renderer, targets, job, bytes, errorText)) {
        failedPage = job.Page;
        return 0;
      }
      if (!take(job.Page, bytes, errorText)) return 0;
    }
    return 1;
  }

  // Workers take the next page not yet drawn, each on a document of its own;
  // the calling thread hands the pages to `take` in order as they arrive. A
  // worker keeps at most 2 x workers pages ahead of the one being taken, so a
  // slow page does not let the others pile up in memory.
  struct TSlot {
    bool Done = false;
    bool Drawn = false;
    std::string Bytes;
    std::string ErrorText;
  };
  std::vector<TSlot> slots(count);
  std::mutex lock;
  std::condition_variable changed;
  size_t nextToClaim = 0, nextToTake = 0;
  size_t firstFailure = count;  // index of the first page that could not be drawn
  bool stop = false;
  size_t workersLeft = most;
  const size_t ahead = 2 * most;
  // The workers' documents are copies of one file: each embedded font
  // program is read once for all of them, and its glyph outlines are made
  // once and kept under one budget.
  const auto programs = std::make_shared<TSharedFontPrograms>();

  auto work = [&] {
    std::unique_ptr<TPDFDocument> own;
    try {
      own = copy();
    } catch (...) {
      own.reset();
    }
    if (own && own->PageTree) {
      TPDFPageTree& ownTree = *own->PageTree;
      PageFonts(ownTree).Render.SharedPrograms = programs;
      TPageTargets targets;
      TPDFRenderer renderer(&PageFonts(ownTree).Render);
      for (;;) {
        size_t i;
        {
          std::unique_lock<std::mutex> hold(lock);
          changed.wait(hold, [&] { return stop || nextToClaim >= count || nextToClaim < nextToTake + ahead; });
          if (stop || nextToClaim >= count || nextToClaim > firstFailure) break;
          i = nextToClaim++;
        }
        std::string bytes, errorText;
        // The worker draws each page once: what the page alone read goes once
        // it is drawn, so the copy does not grow with every page it draws.
        own->NoteParsesForPage();
        const bool drawn = drawOne(ownTree, renderer, targets, pages[i], bytes, errorText);
        own->ForgetPageObjects();
        std::lock_guard<std::mutex> hold(lock);
        slots[i].Done = true;
        slots[i].Drawn = drawn;
        slots[i].Bytes = std::move(bytes);
        slots[i].ErrorText = std::move(errorText);
        if (!drawn) firstFailure = std::min(firstFailure, i);
        changed.notify_all();
      }
    }
    std::lock_guard<std::mutex> hold(lock);
    --workersLeft;
    changed.notify_all();
  };

  // The workers take the calling thread's core and as many spare ones as
  // there are workers beyond the first, for as long as they draw.
  const TSpareCores workerCores(uint32_t(most - 1));
  std::vector<std::thread> threads;
  threads.reserve(most);
  for (size_t w = 0; w < most; ++w) threads.emplace_back(work);

  int32_t result = 1;
  // Pages left undrawn because no worker could open its copy are drawn here,
  // on the caller's document.
  std::unique_ptr<TPDFRenderer> fallback;
  std::unique_ptr<TPageTargets> fallbackTargets;
  for (size_t i = 0; i < count; ++i) {
    TSlot slot;
    bool drawHere = false;
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return slots[i].Done || (workersLeft == 0 && nextToClaim <= i); });
      if (slots[i].Done) {
        slot = std::move(slots[i]);
      } else {
        drawHere = true;
        nextToClaim = i + 1;
      }
    }
    if (drawHere) {
      if (!fallback) {
        fallback = std::make_unique<TPDFRenderer>(&PageFonts(tree).Render);
        fallbackTargets = std::make_unique<TPageTargets>();
      }
      slot.Drawn = drawOne(tree, *fallback, *fallbackTargets, pages[i], slot.Bytes, slot.ErrorText);
    }
    if (!slot.Drawn) {
      failedPage = pages[i].Page;
      result = 0;
      break;
    }
    const bool going = take(pages[i].Page, slot.Bytes, slot.ErrorText);
    {
      std::lock_guard<std::mutex> hold(lock);
      nextToTake = i + 1;
      changed.notify_all();
    }
    if (!going) {
      result = 0;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
  return result;
}
