// Text read from what a page draws: a picture of the page (or of an area of
// it) handed to the recognition library, turned the right way up first.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TBitmap;

enum class TRecognitionResult : int32_t {
  kRecognised = 0,   // the text (perhaps empty: nothing readable)
  kUnavailable = 1,  // the library or the languages' data cannot be loaded
  kCancelled = 2,
};

// The languages to read in, as the library names them joined by "+": those
// of wanted (library names joined by "+", or else the document's /Lang, a
// language tag such as "de-DE") that are installed, and English.
std::string RecognitionLanguagesFor(const std::string& wanted, const std::string& documentLanguage);

// Reads the text of the picture (32 bits, blue, green, red, unused), drawn at
// resolution dots per inch. A picture whose text stands on its side or
// upside down is turned first. cancel is looked at between the steps and
// while the library reads; progress hears per cents.
TRecognitionResult RecognisePictureText(const TBitmap& picture, double resolution, const std::string& languages,
                                        const std::atomic<bool>* cancel,
                                        const std::function<void(int32_t)>& progress, std::u16string& text);
