// SPDX-License-Identifier: Apache-2.0
// Conversions between UTF-16 text, UTF-8 and PDF text strings (PDFDocEncoding, or
// UTF-16 big-endian behind a byte-order mark).
//
// The general converters take a form of UTF-16 text, a byte-order-mark mode and an
// error mode; the named routines below them fix those choices and never fail.
#pragma once

#include <cstdint>
#include <string>

// Forms of UTF-16 text. The big-endian forms hold every 16-bit unit byte-swapped, so
// that the units' bytes in memory are the big-endian text.
enum : int {
  utfNone = 0,        // nothing is converted, the result is false
  utf16LE = 1,        // UTF-16 with surrogate pairs, up to U+10FFFF
  utf16BE = 2,
  ucs2LE = 3,         // up to U+FFFF; surrogates are invalid
  ucs2BE = 4,
};

// Byte-order-mark modes.
enum : int {
  bomKeep = 0,   // a leading U+FEFF is an ordinary character
  bomDrop = 1,   // a U+FEFF at the very start of the input is dropped
  bomWrite = 2,  // the output starts with a mark (and an input mark is dropped)
};

// Error modes for an invalid character: a non-scalar value, one above the form's
// range, U+xxFFFE/U+xxFFFF, U+FDD0-U+FDEF, an ill-formed sequence, and U+FFFD itself.
enum : int {
  errStopEmpty = 0,  // stop, false, output emptied (but for a written mark)
  errStop = 1,       // stop, false, output so far kept
  errDrop = 2,       // leave the character out
  errReplace = 3,    // write U+FFFD instead
  errKeep = 4,       // write it as read (an ill-formed UTF-8 sequence as U+FFFD)
};

// UTF-8 into a UTF-16 form. abort converts nothing and returns false. An empty
// input gives an empty output (or the mark alone) and true.
bool UTF8ToUTF16(const std::string& bytes, std::u16string& out, bool abort, int errorMode,
                 int bomMode, int targetForm);
// Between the UTF-16 forms.
bool UTF16ToUTF16(const std::u16string& wide, std::u16string& out, int sourceForm, int errorMode,
                  int bomMode, int targetForm);
// A UTF-16 form into UTF-8 (with bomWrite the output starts with EF BB BF).
bool UTF16ToUTF8(const std::u16string& wide, std::string& out, int sourceForm, int errorMode,
                 int bomMode, bool abort);

// UTF-8 to UTF-16: a leading mark dropped, invalid characters as U+FFFD.
std::u16string UTF8ToWide(const std::string& bytes);
// UTF-16 (tagged text unpacked first) to UTF-8 without a mark, invalid as U+FFFD.
std::string WideToUTF8(const std::u16string& wide);
// A PDF text string: FE FF + UTF-16BE, FF FE + UTF-16LE, else PDFDocEncoding bytes.
std::u16string PDFTextToWide(const std::string& bytes);
// PDFDocEncoding when every character has a code (and not forced), else FE FF and
// UTF-16BE with invalid characters as U+FFFD. Text whose codes would begin with a
// byte-order mark (U+00FE U+00FF, U+00FF U+00FE) takes UTF-16 too. Empty text gives
// empty bytes.
std::string WideToPDFText(const std::u16string& wide, bool forceUTF16);
// The PDFDocEncoding code of a character; -1 when it has none.
int UnicodeToPDFDoc(char16_t ch);
// Bytes up to 126 as themselves, every other byte as U+FFFD.
std::u16string AsciiToWide(const std::string& bytes);
