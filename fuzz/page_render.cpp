// SPDX-License-Identifier: Apache-2.0
// Page 1 of arbitrary bytes, loaded as a document and drawn at a small
// resolution through the API, as the viewer would, then written as one of
// the vector formats, as an HTML5 canvas page, or drawn through the system's
// cairo loaded at run time. Its seeds are the hostile files of the tests
// (fuzz_seed_files writes them; see CMakeLists.txt), so every run starts
// from files that reach the engine's bounds.
#include <cairo.h>
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// The cairo this program links, by the absolute path it was loaded from.
std::u16string LinkedCairo() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&cairo_create), &info) || !info.dli_fname || info.dli_fname[0] != '/')
    return {};
  const std::string path = info.dli_fname;
  return std::u16string(path.begin(), path.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::u16string cairo = LinkedCairo();
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (api.OpenDocumentStream(in, u"") != 1 || api.GetPageTotal() < 1) return 0;
  TMemoryStream out;
  api.RenderPageToImageStream(1, 0, 36, out);
  // The other outputs: WMF, EMF, EPS, EMF+, HTML or the loaded cairo, one
  // by the input's last byte, so every run stays short.
  static const int32_t kVectorFormats[] = {2, 3, 4, 8, 9};
  TMemoryStream vector;
  const uint8_t pick = data[size - 1] % 6;
  if (pick < 5) api.RenderPageToImageStream(1, kVectorFormats[pick], 36, vector);
  else if (!cairo.empty()) api.RenderPageToImageStreamByBackEnd(1, 0, 36, vector, 1, cairo);
  return 0;
}
