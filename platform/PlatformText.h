// SPDX-License-Identifier: Apache-2.0
// Text services of the operating system that the engine and the viewer lean on:
// locale-free case folding and collation of byte strings, single UTF-8 characters,
// and the conversions for the "ANSI" text of the system interfaces, which is UTF-8
// here. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads one UTF-8 character at text[pos] and moves pos past it. Only well-formed
// sequences of the Unicode standard count (no overlong forms, no encoded surrogates,
// nothing above U+10FFFF); anything else gives -1 and moves pos past the bytes that
// were looked at (always at least one, never the byte that broke the sequence).
// pos at or beyond the end gives -1 without moving.
int32_t DecodeUtf8Char(const std::string& text, size_t& pos);

// Appends the UTF-8 form (1 to 4 bytes) of a scalar value. Values that are no
// scalar value (negative, surrogates, above U+10FFFF) append U+FFFD.
void AppendUtf8Char(std::string& out, int32_t ch);

// Appends a scalar value as UTF-16 (a surrogate pair above U+FFFF). Values that are
// no scalar value append U+FFFD.
void AppendUtf16Char(std::u16string& out, int32_t ch);

// Reads one UTF-16 character at text[pos] and moves pos past it; a lone surrogate
// gives -1 (and moves one unit). pos at or beyond the end gives -1 without moving.
int32_t DecodeUtf16Char(const std::u16string& text, size_t& pos);

// The "ANSI" text of the system interfaces is UTF-8. Ill-formed input characters
// become U+FFFD; these never fail.
std::u16string AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::u16string& text);

// Text as it leaves the program (the clipboard, text files, standard output):
// every line end, CR LF, a CR alone or LF, becomes LF, or CR LF with crlf.
std::u16string WithLineEnds(const std::u16string& text, bool crlf);

// Simple case mappings of the Unicode tables (one unit in, one unit out; surrogate
// units stay as they are).
char16_t WideCharToUpper(char16_t ch);
char16_t WideCharToLower(char16_t ch);

// Collation of byte strings in place of the system's locale comparison: the UTF-8
// characters are compared case-folded first; with ignoreCase off, texts that are
// equal but for case then order lower case before upper case at the first
// difference, and texts equal in every character order by their bytes, so that
// only identical texts give 0. Bytes that are not UTF-8 compare as themselves.
// Returns -1, 0 or 1.
int PlatformCompareText(const std::string& a, const std::string& b, bool ignoreCase);
