// Page output: a page of the tree rendered into a bitmap and written as BMP,
// JPEG, PNG, GIF or TIFF, to a stream or to one file per page.
#include "render/PDFPageOutput.h"

#include <exception>
#include <memory>
#include <string>

#include "core/Utilities.h"
#include "core/PNGCodec.h"
#include "core/Objects.h"
#include "core/PDFPageTree.h"
#include "fonts/TPDFFontCollection.h"
#include "images/PDFGIFWriter.h"
#include "images/PDFJPEGImage.h"
#include "platform/Bitmap.h"
#include "platform/Metafile.h"
#include "platform/PlatformFile.h"
#include "platform/Stream.h"
#include "render/GDIPlusSettings.h"
#include "render/Renderer.h"
#include "render/PDFEPSExport.h"
#include "render/PDFTIFFExport.h"

namespace {

enum : int32_t { kFormatBMP = 0, kFormatJPEG = 1, kFormatWMF = 2, kFormatEMF = 3, kFormatEPS = 4,
                  kFormatPNG = 5, kFormatGIF = 6, kFormatTIFF = 7, kFormatEMFPlus = 8, kFormatHTML = 9, kFormatTIFFBW = 10 };

// Writes the rendered page in the format; true when the writer succeeded.
bool WritePage(TPDFRenderer& renderer, int32_t format, TStream& stream, double resolution,
               int32_t jpegQuality, const uint32_t* transparentColor, const TGDIPlusSettings& settings) {
  const int32_t dpi = PDFRound(resolution);
  TBitmap& bitmap = *renderer.FTargetBitmap;
  switch (format) {
    case kFormatEPS:
      renderer.FEPSExport->SaveToStream(stream);
      return true;
    case kFormatWMF:
    case kFormatEMF:
      // An empty recording, or one over the metafile cap, fails the call.
      return renderer.FTargetMetafile->SaveToStream(stream);
    case kFormatEMFPlus:
      return renderer.FMetafileWritten;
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

// The formats whose writers read a 32-bit page as it was drawn and write it at
// 24 bits row by row, saving the pass that packs the whole page first.
bool KeptAt32Bits(int32_t format) { return format == kFormatBMP || format == kFormatPNG; }

void SetUpRenderer(TPDFRenderer& renderer, int32_t format, double resolution) {
  renderer.FDPI = resolution;
  switch (format) {
    case kFormatWMF: renderer.FOutputMode = omWMF; break;
    case kFormatEMF: renderer.FOutputMode = omEMF; break;
    case kFormatEPS: renderer.FOutputMode = omEPS; break;
    case kFormatEMFPlus: renderer.FOutputMode = omEMFPlusStream; break;
    case kFormatHTML: renderer.FOutputMode = omHTML5; break;
    default: renderer.FOutputMode = omBitmap; break;
  }
}

// The page drawn into the renderer's bitmap, at 24 bits or left at 32; an
// HTML page goes to htmlStream as it is drawn.
void DrawPage(TPDFRenderer& renderer, TPDFDictionary* page, const TOptionalContentStates& ocgStates,
              int32_t pageBoxCode, const TGDIPlusSettings& options, int32_t format, double resolution,
              bool keep32Bits, TStream* htmlStream, std::string& errorText,
              const TPageBackEnd* backEnd = nullptr) {
  renderer.FSettings = options;
  renderer.FPageBoxCode = pageBoxCode;
  renderer.FOCGStates = ocgStates;
  SetUpRenderer(renderer, format, resolution);
  if (backEnd && backEnd->Kind == TPageBackEnd::kCairo) {
    renderer.FOutputMode = omCairoBitmap;
    renderer.SetCairoTarget(backEnd->Library, nullptr, true);
  } else if (backEnd) {
    renderer.FOutputMode = omOvpRBitmap;
    renderer.SetExternalRendererTarget(backEnd->Library, nullptr, false, 0, 0);
  }
  renderer.FKeep32Bits = keep32Bits;
  renderer.FPage = page;
  if (htmlStream) renderer.SetHTMLStream(htmlStream);
  renderer.RenderPage();
  errorText = renderer.FErrorText;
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

TPDFPageFonts::TPDFPageFonts() {
  Render.LoadGlyphs = true;
  Text.LoadGlyphs = true;
}

TPDFPageFonts& PageFonts(TPDFPageTree& tree) {
  // Only this function fills the slot, so what it holds is ours.
  if (!tree.Cache) tree.Cache = std::make_unique<TPDFPageFonts>();
  return static_cast<TPDFPageFonts&>(*tree.Cache);
}

int32_t RenderPageToStream(TPDFPageTree& tree, int32_t n, int32_t format,
                           const TOptionalContentStates& ocgStates, int32_t pageBoxCode,
                           std::string& errorText, TStream& stream, const TGDIPlusSettings& options,
                           int32_t jpegQuality, double resolution, const TPageBackEnd* backEnd) {
  TPDFDictionary* page = tree.PageKeepingSelection(n);
  if (!page || !PageFormatWritten(format)) return 0;
  if (backEnd && (format == kFormatEPS || format == kFormatHTML)) return 0;

  TPDFRenderer renderer(&PageFonts(tree).Render);
  const int64_t start = stream.Position();
  // EMF+ is recorded into the target stream itself.
  renderer.SetMetafileStream(&stream);
  // The HTML page is written while the page is drawn.
  DrawPage(renderer, page, ocgStates, pageBoxCode, options, format, resolution, KeptAt32Bits(format),
           format == kFormatHTML ? &stream : nullptr, errorText, backEnd);
  if (renderer.FBackEndRefused) return 0;
  if (!WritePage(renderer, format, stream, renderer.FDPI, jpegQuality, nullptr,
                 renderer.FSettings)) {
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
  DrawPage(renderer, page, ocgStates, pageBoxCode, options, kFormatBMP, resolution, true, nullptr, errorText);
  if (!renderer.FTargetBitmap || renderer.FTargetBitmap->Empty()) return 0;
  // A page too large for 32 bits was drawn at 24: the caller still gets 32.
  if (!renderer.FTargetBitmap->SetPixelFormat(TPixelFormat::pf32bit)) return 0;
  bitmap = std::move(renderer.FTargetBitmap);
  return 1;
}

int32_t PageBitmapSize(TPDFPageTree& tree, int32_t n, int32_t pageBoxCode, double resolution, int32_t& width,
                       int32_t& height) {
  width = height = 0;
  TPDFDictionary* page = tree.PageKeepingSelection(n);
  if (!page) return 0;
  TPDFRenderer renderer(&PageFonts(tree).Render);
  renderer.FPageBoxCode = pageBoxCode;
  renderer.FDPI = resolution;
  renderer.FPage = page;
  renderer.BitmapPageSize(width, height);
  return 1;
}

int32_t ListPageImages(TPDFPageTree& tree, int32_t n, const TOptionalContentStates& ocgStates,
                       int32_t pageBoxCode, std::string& errorText,
                       TPDFImageList& list, const TGDIPlusSettings& options) {
  TPDFDictionary* page = tree.PageKeepingSelection(n);
  if (!page) return 0;
  TPDFRenderer renderer(&PageFonts(tree).Render);
  renderer.FSettings = options;
  renderer.FPageBoxCode = pageBoxCode;
  renderer.FOutputMode = omImageList;
  renderer.FOCGStates = ocgStates;
  renderer.FImageList = &list;
  renderer.FPage = page;
  renderer.RenderPage();
  errorText = renderer.FErrorText;
  return 1;
}

int32_t RenderPagesToFile(TPDFPageTree& tree, int32_t first, int32_t last,
                          const TOptionalContentStates& ocgStates, std::string& errorText,
                          uint32_t backgroundColor, bool transparentBackground,
                          const std::u16string& fileTemplate, int32_t jpegQuality, int32_t format,
                          double resolution) {
  if (last < first) return 1;
  if (!PageFormatWritten(format)) return 0;
  TPDFRenderer renderer(&PageFonts(tree).Render);
  SetUpRenderer(renderer, format, resolution);
  renderer.FKeep32Bits = KeptAt32Bits(format);
  renderer.FOCGStates = ocgStates;
  for (int32_t p = first; p <= last; ++p) {
    renderer.FPage = tree.PageKeepingSelection(p);
    if (!renderer.FPage) return 0;
    const std::u16string name = PageFileName(fileTemplate, p);
    std::unique_ptr<TKestrelWideFileStream> file;
    try {
      file = std::make_unique<TKestrelWideFileStream>(name, uint16_t(fmCreate));
    } catch (const std::exception&) {
      return 0;
    }
    renderer.ClearColorSpaces();
    if (format == kFormatHTML) renderer.SetHTMLStream(file.get());
    bool written = false;
    renderer.SetMetafileStream(file.get());
    try {
      renderer.RenderPage();
      errorText = renderer.FErrorText;
      written = WritePage(renderer, format, *file, renderer.FDPI, jpegQuality,
                          transparentBackground ? &backgroundColor : nullptr, renderer.FSettings);
    } catch (...) {
      file.reset();
      PlatformDeleteRegularFile(name);
      throw;
    }
    file.reset();
    // A page that could not be written leaves no file behind; a device, a pipe
    // or a link given as the name is not ours to remove.
    if (!written) {
      PlatformDeleteRegularFile(name);
      return 0;
    }
  }
  return 1;
}
