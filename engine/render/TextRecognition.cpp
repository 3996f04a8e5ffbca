#include "render/TextRecognition.h"

#include <tesseract/capi.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "core/TextConversion.h"
#include "platform/Bitmap.h"

namespace {

// ISO 639-1 codes of /Lang tags and the library's names of the languages.
struct TLanguageName {
  const char* Tag;
  const char* Name;
};
constexpr TLanguageName kLanguageNames[] = {
    {"ar", "ara"}, {"bg", "bul"}, {"ca", "cat"}, {"cs", "ces"}, {"da", "dan"}, {"de", "deu"}, {"el", "ell"},
    {"en", "eng"}, {"es", "spa"}, {"et", "est"}, {"fi", "fin"}, {"fr", "fra"}, {"he", "heb"}, {"hr", "hrv"},
    {"hu", "hun"}, {"it", "ita"}, {"ja", "jpn"}, {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"nl", "nld"},
    {"no", "nor"}, {"nb", "nor"}, {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"},
    {"sl", "slv"}, {"sr", "srp"}, {"sv", "swe"}, {"tr", "tur"}, {"uk", "ukr"}, {"zh", "chi_sim"},
};

struct TApiRelease {
  void operator()(TessBaseAPI* api) const {
    TessBaseAPIEnd(api);
    TessBaseAPIDelete(api);
  }
};
using TApi = std::unique_ptr<TessBaseAPI, TApiRelease>;

TApi StartApi(const char* languages, double resolution = 0) {
  TApi api(TessBaseAPICreate());
  if (!api) return nullptr;
  if (TessBaseAPIInit3(api.get(), nullptr, languages) != 0) return nullptr;
  // The library's notes about the pictures it reads go nowhere: the caller
  // hears the outcome.
  TessBaseAPISetVariable(api.get(), "debug_file", "/dev/null");
  if (resolution > 0)
    TessBaseAPISetVariable(api.get(), "user_defined_dpi", std::to_string(int(std::lround(resolution))).c_str());
  return api;
}

// The languages whose data are installed; empty when the library is missing.
std::set<std::string> InstalledLanguages() {
  std::set<std::string> names;
  TApi api(TessBaseAPICreate());
  if (!api) return names;
  // Listing needs a handle set up with some language's data.
  if (TessBaseAPIInit3(api.get(), nullptr, "eng") != 0) return names;
  if (char** list = TessBaseAPIGetAvailableLanguagesAsVector(api.get())) {
    for (char** p = list; *p; ++p) names.insert(*p);
    TessDeleteTextArray(list);
  }
  return names;
}

std::vector<std::string> SplitLanguages(const std::string& joined) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    const size_t plus = joined.find('+', start);
    const std::string part = joined.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (!part.empty()) parts.push_back(part);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return parts;
}

// Bytes of 8-bit grey for the library, the picture turned by quarter turns
// clockwise.
std::vector<uint8_t> GreyPicture(const TBitmap& picture, int32_t quarterTurns, int32_t& width, int32_t& height) {
  const int32_t w = picture.Width(), h = picture.Height();
  const bool across = quarterTurns % 2 != 0;
  width = across ? h : w;
  height = across ? w : h;
  std::vector<uint8_t> grey(size_t(width) * size_t(height));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = picture.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      const uint8_t v = uint8_t((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000);
      int32_t tx = x, ty = y;
      switch (quarterTurns) {
        case 1: tx = h - 1 - y, ty = x; break;
        case 2: tx = w - 1 - x, ty = h - 1 - y; break;
        case 3: tx = y, ty = w - 1 - x; break;
        default: break;
      }
      grey[size_t(ty) * size_t(width) + size_t(tx)] = v;
    }
  }
  return grey;
}

// Quarter turns clockwise that bring the picture's text upright, as the
// library's orientation model sees it; 0 when it cannot tell.
int32_t UprightTurns(const std::vector<uint8_t>& grey, int32_t width, int32_t height, double resolution) {
  TApi osd = StartApi("osd", resolution);
  if (!osd) return 0;
  TessBaseAPISetPageSegMode(osd.get(), tesseract::PSM_OSD_ONLY);
  TessBaseAPISetImage(osd.get(), grey.data(), width, height, 1, width);
  TessBaseAPISetSourceResolution(osd.get(), int(std::lround(resolution)));
  int degrees = 0;
  float confidence = 0, scriptConfidence = 0;
  const char* script = nullptr;
  // The script's name points into the library's own tables: it is not
  // ours to free, whatever the interface's header says.
  if (!TessBaseAPIDetectOrientationScript(osd.get(), &degrees, &confidence, &script, &scriptConfidence)) return 0;
  // The model names the turn the page is read with, counter-clockwise; a
  // weak verdict (few letters) is not followed.
  if (confidence < 2.0f) return 0;
  return ((degrees / 90) % 4 + 4) % 4;
}

// A mean word confidence (per cent) at which a reading is taken as it is.
constexpr int kSureConfidence = 60;

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

bool CancelCallback(void* cancel, int) { return Cancelled(static_cast<const std::atomic<bool>*>(cancel)); }

}  // namespace

std::string RecognitionLanguagesFor(const std::string& wanted, const std::string& documentLanguage) {
  const std::set<std::string> installed = InstalledLanguages();
  std::vector<std::string> chosen;
  auto add = [&](const std::string& name) {
    if (installed.count(name) && std::find(chosen.begin(), chosen.end(), name) == chosen.end())
      chosen.push_back(name);
  };
  if (!wanted.empty()) {
    for (const std::string& name : SplitLanguages(wanted)) add(name);
  } else if (documentLanguage.size() >= 2) {
    std::string tag = documentLanguage.substr(0, 2);
    for (char& c : tag) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const TLanguageName& entry : kLanguageNames)
      if (tag == entry.Tag) add(entry.Name);
  }
  add("eng");
  std::string joined;
  for (const std::string& name : chosen) joined += (joined.empty() ? "" : "+") + name;
  return joined;
}

TRecognitionResult RecognisePictureText(const TBitmap& picture, double resolution, const std::string& languages,
                                        const std::atomic<bool>* cancel,
                                        const std::function<void(int32_t)>& progress, std::u16string& text) {
  text.clear();
  if (picture.Empty() || picture.PixelFormat() != TPixelFormat::pf32bit) return TRecognitionResult::kRecognised;
  if (Cancelled(cancel)) return TRecognitionResult::kCancelled;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> grey = GreyPicture(picture, 0, width, height);
  const int32_t turns = UprightTurns(grey, width, height, resolution);
  if (Cancelled(cancel)) return TRecognitionResult::kCancelled;
  if (progress) progress(10);
  if (turns != 0) grey = GreyPicture(picture, turns, width, height);

  TApi api = StartApi(languages.empty() ? "eng" : languages.c_str(), resolution);
  if (!api) return TRecognitionResult::kUnavailable;
  std::unique_ptr<ETEXT_DESC, void (*)(ETEXT_DESC*)> monitor(TessMonitorCreate(), TessMonitorDelete);
  if (monitor) {
    TessMonitorSetCancelFunc(monitor.get(), CancelCallback);
    TessMonitorSetCancelThis(monitor.get(), const_cast<std::atomic<bool>*>(cancel));
  }
  // Read the way the orientation model says; where it could not tell (a few
  // words) and the reading is poor, the picture upside down is tried too and
  // the surer reading kept.
  std::u16string best;
  int bestConfidence = -1;
  for (const int32_t turn : {turns, (turns + 2) % 4}) {
    if (turn != turns) {
      if (bestConfidence >= kSureConfidence) break;
      grey = GreyPicture(picture, turn, width, height);
    }
    TessBaseAPISetPageSegMode(api.get(), tesseract::PSM_AUTO);
    TessBaseAPISetImage(api.get(), grey.data(), width, height, 1, width);
    TessBaseAPISetSourceResolution(api.get(), int(std::lround(resolution)));
    const int failed = TessBaseAPIRecognize(api.get(), monitor.get());
    if (Cancelled(cancel)) return TRecognitionResult::kCancelled;
    if (failed != 0) continue;
    const int confidence = TessBaseAPIMeanTextConf(api.get());
    if (confidence <= bestConfidence) continue;
    bestConfidence = confidence;
    best.clear();
    if (char* utf8 = TessBaseAPIGetUTF8Text(api.get())) {
      best = UTF8ToWide(utf8);
      TessDeleteText(utf8);
    }
  }
  text = best;
  if (progress) progress(100);
  return TRecognitionResult::kRecognised;
}
