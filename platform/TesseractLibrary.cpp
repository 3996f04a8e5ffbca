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

void* LibrarySymbol(const char* name) {
  return OnDemandSymbol({"libtesseract.so.5", "libtesseract.so"}, name, "no text is recognised in pictures");
}

void DiscardMessage(const char*) {}

// The image library under it reports what it finds odd in a picture
// ("Error in boxClipToRectangle") on standard error, where the viewer's and
// the driver's users read only what the program says: its messages go
// nowhere, at every severity.
void QuietImageLibrary() {
  if (const auto setSeverity = reinterpret_cast<int (*)(int)>(LibrarySymbol("setMsgSeverity")))
    setSeverity(6);  // none
  if (const auto setHandler = reinterpret_cast<void (*)(void (*)(const char*))>(LibrarySymbol("leptSetStderrHandler")))
    setHandler(DiscardMessage);
}

// The library's parallel loops ask for four threads each, whatever the
// machine has to spare, and those threads spin while they wait for each
// other: on a busy machine one area took minutes where one thread takes
// seconds. A picture is read on the thread that asks (the viewer reads on a
// worker of its own, the driver on its main thread), unless the user gave
// the thread runtime a limit of their own (OMP_THREAD_LIMIT), which it
// keeps. The runtime may have been loaded, and read its environment, long
// before recognition starts (the toolkit's libraries bring it into the
// viewer), so the limit is the runtime's own setting for the calling
// thread: no parallel level is active on it, and its loops run on it alone.
void OneThreadHere() {
  thread_local bool limited = false;
  if (limited) return;
  limited = true;
  static const auto setLevels = [] {
    QuietImageLibrary();
    return std::getenv("OMP_THREAD_LIMIT") ? nullptr
                                           : reinterpret_cast<void (*)(int)>(LibrarySymbol("omp_set_max_active_levels"));
  }();
  if (setLevels) setLevels(0);
}

}  // namespace

// Every call sets the calling thread's limit first (once a thread).
#define VELOMIRA_TESSERACT_FORWARD(...) \
  OneThreadHere();                      \
  VELOMIRA_ON_DEMAND_FORWARD(LibrarySymbol, __VA_ARGS__)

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
void* TessMonitorGetCancelThis(ETEXT_DESC* monitor) { VELOMIRA_TESSERACT_FORWARD(TessMonitorGetCancelThis, monitor); }
void TessMonitorSetProgressFunc(ETEXT_DESC* monitor, TessProgressFunc progressFunc) {
  VELOMIRA_TESSERACT_FORWARD(TessMonitorSetProgressFunc, monitor, progressFunc);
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
