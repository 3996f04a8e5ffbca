// SPDX-License-Identifier: Apache-2.0
// The text recognition library is loaded the first time text is read from a
// picture, not with the program: it brings the image library and the
// language models' machinery, which no other command needs. The functions
// below stand in for the library's own C interface, with its declarations;
// each forwards to the library's function of the same name. Where the
// library cannot be loaded, a handle is never made (TessBaseAPICreate gives
// null) and no text is recognised.
#include <tesseract/capi.h>

#include <cstdlib>

#include "platform/OnDemandLibrary.h"

namespace {

void* TesseractSymbol(const char* name) {
  // The library's parallel loops spin on every core while they wait for
  // each other: on a busy machine one page took minutes. A page is read on
  // one thread (the viewer reads on a worker of its own), unless the user
  // asked for more; set before the library and its thread runtime load.
  static const bool oneThread = setenv("OMP_THREAD_LIMIT", "1", 0) == 0;
  (void)oneThread;
  return OnDemandSymbol({"libtesseract.so.5", "libtesseract.so"}, name, "no text is recognised in pictures");
}

}  // namespace

#define VELOMIRA_TESSERACT_FORWARD(...) VELOMIRA_ON_DEMAND_FORWARD(TesseractSymbol, __VA_ARGS__)

extern "C" {

TessBaseAPI* TessBaseAPICreate() { VELOMIRA_TESSERACT_FORWARD(TessBaseAPICreate); }
void TessBaseAPIDelete(TessBaseAPI* handle) { VELOMIRA_TESSERACT_FORWARD(TessBaseAPIDelete, handle); }
int TessBaseAPIInit3(TessBaseAPI* handle, const char* datapath, const char* language) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPIInit3, handle, datapath, language);
}
BOOL TessBaseAPISetVariable(TessBaseAPI* handle, const char* name, const char* value) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPISetVariable, handle, name, value);
}
void TessBaseAPIEnd(TessBaseAPI* handle) { VELOMIRA_TESSERACT_FORWARD(TessBaseAPIEnd, handle); }
char** TessBaseAPIGetAvailableLanguagesAsVector(const TessBaseAPI* handle) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPIGetAvailableLanguagesAsVector, handle);
}
void TessDeleteTextArray(char** arr) { VELOMIRA_TESSERACT_FORWARD(TessDeleteTextArray, arr); }
void TessDeleteText(const char* text) { VELOMIRA_TESSERACT_FORWARD(TessDeleteText, text); }
void TessBaseAPISetPageSegMode(TessBaseAPI* handle, TessPageSegMode mode) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPISetPageSegMode, handle, mode);
}
void TessBaseAPISetImage(TessBaseAPI* handle, const unsigned char* imagedata, int width, int height,
                         int bytes_per_pixel, int bytes_per_line) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPISetImage, handle, imagedata, width, height, bytes_per_pixel,
                             bytes_per_line);
}
void TessBaseAPISetSourceResolution(TessBaseAPI* handle, int ppi) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPISetSourceResolution, handle, ppi);
}
int TessBaseAPIRecognize(TessBaseAPI* handle, ETEXT_DESC* monitor) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPIRecognize, handle, monitor);
}
char* TessBaseAPIGetUTF8Text(TessBaseAPI* handle) { VELOMIRA_TESSERACT_FORWARD(TessBaseAPIGetUTF8Text, handle); }
int TessBaseAPIMeanTextConf(TessBaseAPI* handle) { VELOMIRA_TESSERACT_FORWARD(TessBaseAPIMeanTextConf, handle); }
BOOL TessBaseAPIDetectOrientationScript(TessBaseAPI* handle, int* orient_deg, float* orient_conf,
                                        const char** script_name, float* script_conf) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPIDetectOrientationScript, handle, orient_deg, orient_conf, script_name,
                             script_conf);
}
ETEXT_DESC* TessMonitorCreate() { VELOMIRA_TESSERACT_FORWARD(TessMonitorCreate); }
void TessMonitorDelete(ETEXT_DESC* monitor) { VELOMIRA_TESSERACT_FORWARD(TessMonitorDelete, monitor); }
void TessMonitorSetCancelFunc(ETEXT_DESC* monitor, TessCancelFunc cancelFunc) {
  VELOMIRA_TESSERACT_FORWARD(TessMonitorSetCancelFunc, monitor, cancelFunc);
}
void TessMonitorSetCancelThis(ETEXT_DESC* monitor, void* cancelThis) {
  VELOMIRA_TESSERACT_FORWARD(TessMonitorSetCancelThis, monitor, cancelThis);
}
int TessMonitorGetProgress(ETEXT_DESC* monitor) { VELOMIRA_TESSERACT_FORWARD(TessMonitorGetProgress, monitor); }
TessResultIterator* TessBaseAPIGetIterator(TessBaseAPI* handle) {
  VELOMIRA_TESSERACT_FORWARD(TessBaseAPIGetIterator, handle);
}
TessPageIterator* TessResultIteratorGetPageIterator(TessResultIterator* handle) {
  VELOMIRA_TESSERACT_FORWARD(TessResultIteratorGetPageIterator, handle);
}
char* TessResultIteratorGetUTF8Text(const TessResultIterator* handle, TessPageIteratorLevel level) {
  VELOMIRA_TESSERACT_FORWARD(TessResultIteratorGetUTF8Text, handle, level);
}
BOOL TessPageIteratorBoundingBox(const TessPageIterator* handle, TessPageIteratorLevel level, int* left, int* top,
                                 int* right, int* bottom) {
  VELOMIRA_TESSERACT_FORWARD(TessPageIteratorBoundingBox, handle, level, left, top, right, bottom);
}
BOOL TessPageIteratorNext(TessPageIterator* handle, TessPageIteratorLevel level) {
  VELOMIRA_TESSERACT_FORWARD(TessPageIteratorNext, handle, level);
}
void TessResultIteratorDelete(TessResultIterator* handle) {
  VELOMIRA_TESSERACT_FORWARD(TessResultIteratorDelete, handle);
}

}  // extern "C"
