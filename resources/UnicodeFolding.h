// SPDX-License-Identifier: Apache-2.0
// What text search compares each character as, made at build time by
// generator/make_unicode_folding.py from the Unicode character database:
// its compatibility decomposition and full case folding applied until they
// change nothing (what NFKC with case folding calls equal folds alike: "ﬁ"
// and "fi", "ß" and "ss", full-width and plain Latin, "É" and "e" with a
// combining acute), and the classes search tells words and accents by.
#pragma once

#include <cstdint>

enum : uint8_t {
  kCharLetter = 1,      // a letter of any script and plane, or a private-use character
  kCharDigit = 2,       // a number
  kCharMark = 4,        // a combining mark
  kCharAccent = 8,      // a mark that is an accent (non-spacing, attached to its base, not a virama)
  kCharIgnorable = 16,  // shows nothing (zero-width spaces and joiners, variation selectors)
};

struct TCharFolding {
  // The characters it folds to (Length of them, none for an ignorable one),
  // or nullptr when it stays itself.
  const char32_t* Text;
  uint8_t Length;
  uint8_t Classes;  // of the character itself
};

// The folding of code point c; a value beyond U+10FFFF stays itself, with no
// class.
TCharFolding FoldCharacter(char32_t c);
