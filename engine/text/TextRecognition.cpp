// SPDX-License-Identifier: Apache-2.0
#include "text/TextRecognition.h"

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
  // The library's notes about the pictures it reads, and about data it
  // cannot load, go nowhere: the caller hears the outcome.
  TessBaseAPISetVariable(api.get(), "debug_file", "/dev/null");
  if (TessBaseAPIInit3(api.get(), nullptr, languages) != 0) return nullptr;
  if (resolution > 0)
    TessBaseAPISetVariable(api.get(), "user_defined_dpi", std::to_string(int(std::lround(resolution))).c_str());
  return api;
}

// The languages whose data are installed; empty when the library is missing.
// Asked once a process: the library reads a language's whole model to say.
const std::set<std::string>& InstalledLanguages() {
  static const std::set<std::string> installed = [] {
    std::set<std::string> names;
    // Listing needs a handle set up with some language's data: English's,
    // or the orientation model's where English is not installed.
    TApi api;
    for (const char* some : {"eng", "osd"}) {
      api.reset(TessBaseAPICreate());
      if (!api) return names;
      if (TessBaseAPIInit3(api.get(), nullptr, some) == 0) break;
      api.reset();
    }
    if (!api) return names;
    if (char** list = TessBaseAPIGetAvailableLanguagesAsVector(api.get())) {
      for (char** p = list; *p; ++p) names.insert(*p);
      TessDeleteTextArray(list);
    }
    return names;
  }();
  return installed;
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

// A mean word confidence (per cent) at which a reading is taken as it is,
// without asking the orientation model.
constexpr int kSureConfidence = 60;

// Readings of fewer words than this, which the orientation model cannot
// judge, are tried upside down too.
constexpr size_t kFewWords = 12;

struct TReading {
  std::u16string Text;
  int Confidence = -1;  // -1: nothing read
  std::vector<TRecognisedWord> Words;  // boxes in the picture as it was read
};

// The words of the library's last reading, with their boxes.
std::vector<TRecognisedWord> ReadWords(TessBaseAPI* api) {
  std::vector<TRecognisedWord> words;
  TessResultIterator* it = TessBaseAPIGetIterator(api);
  if (!it) return words;
  TessPageIterator* page = TessResultIteratorGetPageIterator(it);
  do {
    char* utf8 = TessResultIteratorGetUTF8Text(it, tesseract::RIL_WORD);
    if (!utf8) continue;
    TRecognisedWord word;
    word.Text = UTF8ToWide(utf8);
    TessDeleteText(utf8);
    if (!word.Text.empty() &&
        TessPageIteratorBoundingBox(page, tesseract::RIL_WORD, &word.Left, &word.Top, &word.Right, &word.Bottom) &&
        word.Right > word.Left && word.Bottom > word.Top)
      words.push_back(std::move(word));
  } while (TessPageIteratorNext(page, tesseract::RIL_WORD));
  TessResultIteratorDelete(it);
  return words;
}

// The box in the picture turned by quarterTurns clockwise (width by height
// as turned) taken back to the picture as it is, and the word's turn noted.
void TurnBack(TRecognisedWord& word, int32_t quarterTurns, int32_t width, int32_t height) {
  const int32_t l = word.Left, t = word.Top, r = word.Right, b = word.Bottom;
  switch (quarterTurns) {
    case 1: word = {std::move(word.Text), t, width - r, b, width - l, 1}; break;
    case 2: word = {std::move(word.Text), width - r, height - b, width - l, height - t, 2}; break;
    case 3: word = {std::move(word.Text), height - b, l, height - t, r, 3}; break;
    default: break;
  }
}

size_t WordCount(const std::u16string& text) {
  size_t words = 0;
  bool inWord = false;
  for (const char16_t c : text) {
    const bool blank = c <= u' ';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// What the library's monitor reports to while it reads: the cancel flag,
// and the share of the whole job (From to To per cent) that the reading
// under way takes, reported as it moves on, never backwards.
struct TReadingMonitor {
  const std::atomic<bool>* Cancel = nullptr;
  const std::function<void(int32_t)>* Progress = nullptr;
  int32_t From = 0, To = 100;
  int32_t Reported = 0;  // the job says its start itself

  void Report(int32_t percent) {
    percent = std::clamp(percent, 0, 100);
    if (!Progress || !*Progress || percent <= Reported) return;
    Reported = percent;
    (*Progress)(percent);
  }
  // A reading's own per cents (the library's words read) as the job's.
  void ReportReading(int32_t percent) { Report(From + (To - From) * std::clamp(percent, 0, 100) / 100); }
};

bool CancelCallback(void* monitor, int) { return Cancelled(static_cast<TReadingMonitor*>(monitor)->Cancel); }

bool ProgressCallback(ETEXT_DESC* libraryMonitor, int, int, int, int) {
  if (auto* monitor = static_cast<TReadingMonitor*>(TessMonitorGetCancelThis(libraryMonitor)))
    monitor->ReportReading(TessMonitorGetProgress(libraryMonitor));
  return true;
}

}  // namespace

std::string RecognitionLanguagesFor(const std::string& wanted, const std::string& documentLanguage,
                                    std::vector<std::string>* missing) {
  if (missing) missing->clear();
  std::vector<std::string> asked;
  if (!wanted.empty()) {
    asked = SplitLanguages(wanted);
  } else {
    if (documentLanguage.size() >= 2) {
      std::string tag = documentLanguage.substr(0, 2);
      for (char& c : tag) c = char(std::tolower(static_cast<unsigned char>(c)));
      for (const TLanguageName& entry : kLanguageNames)
        if (tag == entry.Tag) asked.push_back(entry.Name);
    }
    asked.push_back("eng");
  }
  // English alone needs no list of what is installed (a reading that finds
  // it missing says so), which would cost a load of its model.
  if (std::all_of(asked.begin(), asked.end(), [](const std::string& name) { return name == "eng"; })) return "eng";
  // Only names of installed data reach the library, which makes a file's
  // path of each: a name from a settings file or a command line never does.
  const std::set<std::string>& installed = InstalledLanguages();
  std::vector<std::string> chosen;
  for (const std::string& name : asked) {
    if (installed.count(name) && name != "osd") {
      if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) chosen.push_back(name);
    } else if (missing && !wanted.empty() && std::find(missing->begin(), missing->end(), name) == missing->end()) {
      missing->push_back(name);
    }
  }
  if (chosen.empty()) return "eng";
  std::string joined;
  for (const std::string& name : chosen) joined += (joined.empty() ? "" : "+") + name;
  return joined;
}

std::vector<std::string> InstalledRecognitionLanguages() {
  std::vector<std::string> names;
  for (const std::string& name : InstalledLanguages())
    if (name != "osd") names.push_back(name);  // the orientation model reads no text
  return names;
}

TRecognitionResult RecognisePictureText(const TBitmap& picture, double resolution, const std::string& languages,
                                        const std::atomic<bool>* cancel,
                                        const std::function<void(int32_t)>& progress, std::u16string& text,
                                        std::vector<TRecognisedWord>* words) {
  text.clear();
  if (words) words->clear();
  if (picture.Empty() || picture.PixelFormat() != TPixelFormat::pf32bit) return TRecognitionResult::kRecognised;
  if (Cancelled(cancel)) return TRecognitionResult::kCancelled;
  TApi api = StartApi(languages.empty() ? "eng" : languages.c_str(), resolution);
  if (!api) return TRecognitionResult::kUnavailable;
  TReadingMonitor reporter{cancel, &progress};
  std::unique_ptr<ETEXT_DESC, void (*)(ETEXT_DESC*)> monitor(TessMonitorCreate(), TessMonitorDelete);
  if (monitor) {
    TessMonitorSetCancelFunc(monitor.get(), CancelCallback);
    TessMonitorSetCancelThis(monitor.get(), &reporter);
    TessMonitorSetProgressFunc(monitor.get(), ProgressCallback);
  }
  // A reading that takes the job from `from` to `to` per cent.
  auto read = [&](const std::vector<uint8_t>& grey, int32_t width, int32_t height, int32_t from, int32_t to) {
    reporter.From = from;
    reporter.To = to;
    TReading reading;
    TessBaseAPISetPageSegMode(api.get(), tesseract::PSM_AUTO);
    TessBaseAPISetImage(api.get(), grey.data(), width, height, 1, width);
    TessBaseAPISetSourceResolution(api.get(), int(std::lround(resolution)));
    if (TessBaseAPIRecognize(api.get(), monitor.get()) != 0) return reading;
    reading.Confidence = TessBaseAPIMeanTextConf(api.get());
    if (char* utf8 = TessBaseAPIGetUTF8Text(api.get())) {
      reading.Text = UTF8ToWide(utf8);
      TessDeleteText(utf8);
    }
    if (words) reading.Words = ReadWords(api.get());
    return reading;
  };

  // Most pictures stand upright: they are read as they are, and only a
  // reading the library is unsure of asks the orientation model, which
  // costs half a reading on a page. The turned picture's reading is kept
  // where it is surer; where the model cannot tell (a few words), the
  // picture upside down is tried.
  int32_t width = 0, height = 0;
  std::vector<uint8_t> grey = GreyPicture(picture, 0, width, height);
  TReading best = read(grey, width, height, 0, 50);
  if (Cancelled(cancel)) return TRecognitionResult::kCancelled;
  reporter.Report(50);
  if (best.Confidence < kSureConfidence) {
    int32_t turns = UprightTurns(grey, width, height, resolution);
    if (Cancelled(cancel)) return TRecognitionResult::kCancelled;
    reporter.Report(60);
    if (turns == 0 && WordCount(best.Text) < kFewWords) turns = 2;
    if (turns != 0) {
      grey = GreyPicture(picture, turns, width, height);
      TReading turned = read(grey, width, height, 60, 100);
      if (Cancelled(cancel)) return TRecognitionResult::kCancelled;
      if (turned.Confidence > best.Confidence) {
        for (TRecognisedWord& word : turned.Words) TurnBack(word, turns, width, height);
        best = std::move(turned);
      }
    }
  }
  text = best.Text;
  if (words) *words = std::move(best.Words);
  reporter.Report(100);
  return TRecognitionResult::kRecognised;
}
