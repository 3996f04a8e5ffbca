// The TIFF library is loaded the first time a TIFF picture is read or
// written: it brings its own compression libraries (Lerc, WebP, JBIG,
// libdeflate, zstd). The functions below stand in for the library's own, with
// its declarations; each forwards to the library's function of the same name.
// Where the library cannot be loaded no file opens, and every other call fails
// the way the library fails.
#include <tiffio.h>

#include <cstdarg>

#include "platform/OnDemandLibrary.h"

#define VELOMIRA_TIFF_FORWARD(type, name, ...)                                                               \
  static const auto real =                                                                                   \
      OnDemandFunction<type>({"libtiff.so.6", "libtiff.so"}, #name, "TIFF pictures cannot be read or written"); \
  if (!real) return OnDemandUnavailable<decltype(real(__VA_ARGS__))>();                                      \
  return real(__VA_ARGS__)

extern "C" {

TIFF* TIFFOpen(const char* name, const char* mode) {
  VELOMIRA_TIFF_FORWARD(decltype(&::TIFFOpen), TIFFOpen, name, mode);
}
TIFF* TIFFClientOpen(const char* name, const char* mode, thandle_t data, TIFFReadWriteProc read,
                     TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                     TIFFMapFileProc map, TIFFUnmapFileProc unmap) {
  VELOMIRA_TIFF_FORWARD(decltype(&::TIFFClientOpen), TIFFClientOpen, name, mode, data, read, write, seek, close,
                        size, map, unmap);
}
void TIFFClose(TIFF* tif) { VELOMIRA_TIFF_FORWARD(decltype(&::TIFFClose), TIFFClose, tif); }
TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler handler) {
  VELOMIRA_TIFF_FORWARD(decltype(&::TIFFSetErrorHandler), TIFFSetErrorHandler, handler);
}
TIFFErrorHandler TIFFSetWarningHandler(TIFFErrorHandler handler) {
  VELOMIRA_TIFF_FORWARD(decltype(&::TIFFSetWarningHandler), TIFFSetWarningHandler, handler);
}
int TIFFVSetField(TIFF* tif, uint32_t tag, va_list ap) {
  VELOMIRA_TIFF_FORWARD(decltype(&::TIFFVSetField), TIFFVSetField, tif, tag, ap);
}
int TIFFVGetField(TIFF* tif, uint32_t tag, va_list ap) {
  VELOMIRA_TIFF_FORWARD(decltype(&::TIFFVGetField), TIFFVGetField, tif, tag, ap);
}
int TIFFSetField(TIFF* tif, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int set = TIFFVSetField(tif, tag, ap);
  va_end(ap);
  return set;
}
int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int got = TIFFVGetField(tif, tag, ap);
  va_end(ap);
  return got;
}
int TIFFReadDirectory(TIFF* tif) { VELOMIRA_TIFF_FORWARD(decltype(&::TIFFReadDirectory), TIFFReadDirectory, tif); }
tmsize_t TIFFWriteEncodedStrip(TIFF* tif, uint32_t strip, void* data, tmsize_t cc) {
  VELOMIRA_TIFF_FORWARD(decltype(&::TIFFWriteEncodedStrip), TIFFWriteEncodedStrip, tif, strip, data, cc);
}

}  // extern "C"

// Declared with default arguments for C++, hence outside the block above
// (they keep C linkage from the header's own declarations).
int TIFFWriteScanline(TIFF* tif, void* buf, uint32_t row, uint16_t sample) {
  using TReal = int (*)(TIFF*, void*, uint32_t, uint16_t);
  VELOMIRA_TIFF_FORWARD(TReal, TIFFWriteScanline, tif, buf, row, sample);
}
int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation,
                              int stop) {
  using TReal = int (*)(TIFF*, uint32_t, uint32_t, uint32_t*, int, int);
  VELOMIRA_TIFF_FORWARD(TReal, TIFFReadRGBAImageOriented, tif, width, height, raster, orientation, stop);
}
