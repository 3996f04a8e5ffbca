// SPDX-License-Identifier: Apache-2.0
// The TIFF library is loaded the first time a TIFF picture is read or
// written: it brings its own compression libraries (Lerc, WebP, JBIG,
// libdeflate, zstd). The functions below stand in for the library's own, with
// its declarations; each forwards to the library's function of the same name.
// Where the library cannot be loaded no file opens, and every other call fails
// the way the library fails.
#include <tiffio.h>

#include <cstdarg>

#include "platform/OnDemandLibrary.h"

namespace {

void* TiffSymbol(const char* name) {
  return OnDemandSymbol({"libtiff.so.6", "libtiff.so"}, name, "TIFF pictures cannot be read or written");
}

}  // namespace

#define VELOMIRA_TIFF_FORWARD(...) VELOMIRA_ON_DEMAND_FORWARD(TiffSymbol, __VA_ARGS__)

extern "C" {

TIFF* TIFFOpen(const char* name, const char* mode) {
  VELOMIRA_TIFF_FORWARD(TIFFOpen, name, mode);
}
TIFF* TIFFClientOpen(const char* name, const char* mode, thandle_t data, TIFFReadWriteProc read,
                     TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                     TIFFMapFileProc map, TIFFUnmapFileProc unmap) {
  VELOMIRA_TIFF_FORWARD(TIFFClientOpen, name, mode, data, read, write, seek, close,
                        size, map, unmap);
}
void TIFFClose(TIFF* tif) { VELOMIRA_TIFF_FORWARD(TIFFClose, tif); }
TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler handler) {
  VELOMIRA_TIFF_FORWARD(TIFFSetErrorHandler, handler);
}
TIFFErrorHandler TIFFSetWarningHandler(TIFFErrorHandler handler) {
  VELOMIRA_TIFF_FORWARD(TIFFSetWarningHandler, handler);
}
int TIFFVSetField(TIFF* tif, uint32_t tag, va_list ap) {
  VELOMIRA_TIFF_FORWARD(TIFFVSetField, tif, tag, ap);
}
int TIFFVGetField(TIFF* tif, uint32_t tag, va_list ap) {
  VELOMIRA_TIFF_FORWARD(TIFFVGetField, tif, tag, ap);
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
int TIFFReadDirectory(TIFF* tif) { VELOMIRA_TIFF_FORWARD(TIFFReadDirectory, tif); }
tmsize_t TIFFWriteEncodedStrip(TIFF* tif, uint32_t strip, void* data, tmsize_t cc) {
  VELOMIRA_TIFF_FORWARD(TIFFWriteEncodedStrip, tif, strip, data, cc);
}

}  // extern "C"

// Declared with default arguments for C++, hence outside the block above
// (they keep C linkage from the header's own declarations).
int TIFFWriteScanline(TIFF* tif, void* buf, uint32_t row, uint16_t sample) {
  using TReal = int (*)(TIFF*, void*, uint32_t, uint16_t);
  VELOMIRA_ON_DEMAND_FORWARD_AS(TiffSymbol, TReal, TIFFWriteScanline, tif, buf, row, sample);
}
int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation,
                              int stop) {
  using TReal = int (*)(TIFF*, uint32_t, uint32_t, uint32_t*, int, int);
  VELOMIRA_ON_DEMAND_FORWARD_AS(TiffSymbol, TReal, TIFFReadRGBAImageOriented, tif, width, height, raster, orientation, stop);
}
