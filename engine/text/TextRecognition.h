// SPDX-License-Identifier: Apache-2.0
// Text read from what a page draws: a picture of the page (or of an area of
// it) handed to the recognition library, turned the right way up first.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TBitmap;

enum class TRecognitionResult : int32_t {
  kRecognised = 0,   // the text (perhaps empty: nothing readable)
  kUnavailable = 1,  // the library or the languages' data cannot be loaded
  kCancelled = 2,
};

// A word read and its box in the pixels of the picture it was read from
// (right and bottom just outside it). Turns: the quarter turns clockwise
// that stand the word upright (its text runs up the picture for 1).
struct TRecognisedWord {
  std::u16string Text;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Turns = 0;
};

// The languages to read in, as the library names them joined by "+": those
// of wanted (library names joined by "+") that are installed, or else those
// of the document's /Lang (a language tag such as "de-DE") that are
// installed, and English; English alone when none of wanted is installed.
// missing, when given, receives the names of wanted that are not installed.
std::string RecognitionLanguagesFor(const std::string& wanted, const std::string& documentLanguage,
                                    std::vector<std::string>* missing = nullptr);

// The languages whose data the recognition library finds, by its names of
// them, sorted; empty without the library.
std::vector<std::string> InstalledRecognitionLanguages();

// Reads the text of the picture (32 bits, blue, green, red, unused), drawn at
// resolution dots per inch. A picture whose text stands on its side or
// upside down is turned first. cancel is looked at between the steps and
// while the library reads; progress hears per cents. words, when given,
// receives the words of the reading taken, with their boxes in picture.
TRecognitionResult RecognisePictureText(const TBitmap& picture, double resolution, const std::string& languages,
                                        const std::atomic<bool>* cancel,
                                        const std::function<void(int32_t)>& progress, std::u16string& text,
                                        std::vector<TRecognisedWord>* words = nullptr);
