// SPDX-License-Identifier: Apache-2.0
// The engine's small shared pieces: its own lists, number parsing and formatting for
// PDF syntax, text helpers, files by UTF-16 name, PDF dates and page ranges.
//
// Byte strings are std::string, UTF-16 text is std::u16string. Text positions count
// from 1 (0 = not found); list indexes and byte offsets count from 0.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformFile.h"
#include "platform/PlatformTime.h"
#include "platform/Stream.h"

// The conversion error of TextToInt.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The error of a file that cannot be opened or created; its message is "Error".
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------
// Lists

// 16-bit character codes, and page numbers (the result of ParsePageRangeList).
using TKestrelCodeList = std::vector<uint16_t>;
using TKestrelPageList = std::vector<int32_t>;

// Text is a byte string; Obj is a borrowed reference (or a small number cast to a
// pointer) that the list never frees.
struct TKestrelStringItem {
  std::string Text;
  void* Obj = nullptr;
};

// A list of texts with attached objects. Unsorted by default; comparisons ignore
// case unless MatchCase (see TKestrelCaseSensitiveStringList).
class TKestrelStringList {
 public:
  TKestrelStringList() = default;
  virtual ~TKestrelStringList() = default;

  // Appends; a sorted list inserts in order and, when an equal text is there, adds
  // nothing and returns that item's index.
  int Add(const std::string& text);
  int AddObject(const std::string& text, void* obj);
  void AddStrings(const TKestrelStringList& other);
  // Room for count more items, at least doubling the room when it grows: a
  // caller that knows a long run of items is coming moves the items a few
  // times instead of at every step of a quarter.
  void MakeRoomFor(size_t count);
  void Clear();
  // Out-of-range indexes are ignored.
  void Delete(int index);
  // Inserts when 0 <= index <= count, else nothing (a sorted list is not re-sorted).
  void Insert(int index, const std::string& text);
  void InsertObject(int index, const std::string& text, void* obj);
  // An empty text out of range.
  const std::string& GetString(int index) const;
  // Out-of-range indexes are ignored.
  void PutString(int index, const std::string& text);
  void PutObject(int index, void* obj);
  // nullptr out of range.
  void* GetObject(int index) const;
  int GetCount() const { return static_cast<int>(Items.size()); }
  // -1 when absent.
  int IndexOf(const std::string& text) const;
  // The first item "name=..." whose name compares equal; -1 when there is none.
  int IndexOfName(const std::string& name) const;
  // The text after "name=" of that item; empty when there is none.
  std::string GetValue(const std::string& name) const;
  int IndexOfObject(const void* obj) const;
  // Search by halving (the list must be sorted): true when found; index is the
  // item's position, or where the text would be inserted.
  bool Find(const std::string& text, int& index) const;
  void Sort();
  void SetSorted(bool flag);
  bool GetSorted() const { return IsSorted; }
  bool GetMatchCase() const { return MatchCase; }
  // Every item followed by CR LF.
  std::string GetText() const;
  // Writes every item followed by CR LF.
  void SaveToStream(TStream& stream) const;
  // One item per line; CR, LF and NUL break lines, empty lines are dropped, an empty
  // text gives one empty item.
  void SetText(const std::string& text);
  int CompareStrings(const std::string& a, const std::string& b) const;

 protected:
  bool MatchCase = false;

 private:
  void Grow();
  void QuickSort(int lo, int hi);

  std::vector<TKestrelStringItem> Items;
  bool IsSorted = false;
};

// A TKestrelStringList whose comparisons are case-sensitive.
class TKestrelCaseSensitiveStringList : public TKestrelStringList {
 public:
  TKestrelCaseSensitiveStringList() { MatchCase = true; }
};

// 32-bit integers.
class TKestrelIntegerList {
 public:
  // 0 out of range.
  int32_t Get(int index) const;
  int Add(int32_t value);
  // -1 when absent.
  int IndexOf(int32_t value) const;
  void Sort();
  int Count() const { return static_cast<int>(Values.size()); }
  void Clear() { Values.clear(); }

 private:
  std::vector<int32_t> Values;
};

// The number set of the direct-access document; it only holds its initial state.
struct TKestrelIntegerList2 {
  std::vector<int32_t> Numbers = std::vector<int32_t>(1000);
  int32_t NumberCount = 0;
  std::vector<std::array<uint8_t, 256>> PresenceMap = std::vector<std::array<uint8_t, 256>>(1);
};

// Signed 64-bit values; bulk-load with Add, Sort once, then ask NextAbove.
class TSortedInt64List {
 public:
  void Add(int64_t value);
  void Sort();
  // The smallest value above the given one; the last value when none is above;
  // -1 when the list is empty. The list must be sorted.
  int64_t NextAbove(int64_t value) const;
  int Count() const { return static_cast<int>(SortedValues.size()); }

 private:
  std::vector<int64_t> SortedValues;
};

// A 16-bit key -> 16-bit value table (character code to glyph).
class TWordPairList {
 public:
  void Add(uint16_t key, uint16_t value);
  // Makes room for that many pairs in all.
  void Reserve(size_t count) {
    PairKeys.reserve(count);
    PairValues.reserve(count);
  }
  // Orders the pairs by key; pairs with equal keys keep the order they were added in.
  void Sort();
  // The value of the first pair with that key, Found set; 0 with Found cleared when
  // absent. The pairs must be sorted, or keys may be missed.
  uint16_t Find(uint16_t key);
  int Count() const { return static_cast<int>(PairKeys.size() + IndexedValues.size() / 2); }
  // Makes the table a view of little-endian 16-bit values where key k has
  // the k-th value, read in place (the bytes must outlive the table): no
  // pairs are built or sorted. Pairs added before are dropped; none may be
  // added after.
  void ViewIndexed(std::string_view values);

  bool Found = false;

 private:
  std::vector<uint16_t> PairKeys;
  std::vector<uint16_t> PairValues;
  std::string_view IndexedValues;
};

// A set of unsigned 32-bit numbers with constant-time membership, kept as lazily
// made bit pages of 65536 numbers each.
class TSortedUniqueIntegerList {
 public:
  TSortedUniqueIntegerList();
  ~TSortedUniqueIntegerList();
  // True when n was not in the set (it is added now).
  bool Add(uint32_t n);
  bool Contains(uint32_t n) const;
  void Clear();

 private:
  using Page = std::array<uint64_t, 1024>;
  std::vector<std::unique_ptr<Page>> Pages;
};

// ---------------------------------------------------------------------------------
// Numbers

// A PDF decimal: leading spaces, an optional "+" or any run of "-" (negative), digits,
// optionally "." and fraction digits; stops at the first other character. No exponent,
// no locale. Text without a number gives 0.
double ParsePDFDecimal(const std::string& text);
double PDFStrToFloat(const std::string& text);
// "mantissaEexponent": PDFStrToFloat of the part before the first "E" times 10 to
// the integer after it; an exponent that is no integer (or 0) leaves the mantissa.
double ParsePDFExponentNumber(const std::string& text);
// After trimming: only digits, "." and "-", at most one ".", a "-" only in front.
bool IsNumericText(const std::string& text);

// Numbers in the C library's text forms, read and written the same whatever
// locale the process runs in (the viewer runs in the desktop's, where the
// decimal separator may be a comma): these take the place of strtod and of
// printf's %f, %e and %g everywhere in the engine.
//
// The number at the start of text as strtod reads it in the "C" locale:
// white space, a sign, digits with an optional "." and exponent, or "inf" and
// "nan"; no hexadecimal form. Returns the count of characters read, 0 (and
// value 0) when none form a number. Too large a number reads as an infinity,
// too small a one as 0.
size_t ReadLeadingNumber(std::string_view text, double& value);
// The number as printf writes "%.*f" (fixed), "%.*e" (scientific) or "%.*g"
// (general) with this precision in the "C" locale.
std::string PrintfNumberText(double value, std::chars_format format, int precision);

// The number with at most `decimals` decimals, rounded halves to even, trailing
// zeros and a trailing "." dropped, "0" for zero (never "-0"). decimals < 1 gives an
// integer. NaN and infinities give "0".
std::string FormatDecimalText(double value, int decimals);
std::string FormatDecimalValue(int decimals, double value);

// Decimal text left-padded with "0" to width; a negative number gives width zeros.
std::string IntToZeroPaddedText(int64_t number, int width);

// Decimal, or hexadecimal after "$" (or "0x"), with optional leading spaces and a
// sign; nothing may follow the digits and the value must fit. TextToInt throws
// EConvertError on bad text; the others return the default.
int32_t TextToInt(const std::string& text);
int32_t TextToIntDef(const std::string& text, int32_t def);
int64_t TextToInt64Def(const std::string& text, int64_t def);

// Decimal, "-" for negatives.
std::string IntToText(int64_t value);
// Upper-case hexadecimal with at least `digits` digits; negatives as their 64-bit
// two's complement.
std::string IntToHexText(int64_t value, int digits);
// Up to 15 significant digits, "." as the decimal separator; very large or small
// values in the "1.5E20" form. NaN and infinities give "NAN", "INF", "-INF".
std::string FloatToText(double value);
// A number pattern of "0", "#", "." and "," characters (for example "00" or
// "0.00"); other characters are copied. Rounds halves away from zero.
std::string FormatFloatText(const std::string& pattern, double value);
// A day count since 1899-12-30 with the time as the fraction (the class library's
// date-time value).
using TDateTimeValue = double;
// The local time now (UTC when the zone cannot be had).
TDateTimeValue NowDateTime();
// Patterns of yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s, zzz; "mm" right after an
// hour means minutes; text in double or single quotes is copied. Values that are no
// date (NaN, more than 3 million days from day 0) format as day 0.
std::string FormatDateTimeText(const std::string& pattern, TDateTimeValue value);

// The 16 bytes as a little-endian 128-bit number modulo divisor; divisor 0 gives 0.
uint32_t Mod128(const uint8_t bytes[16], uint32_t divisor);

// ---------------------------------------------------------------------------------
// Text

// 1-based position of needle in haystack; 0 when absent or needle empty.
int FindSubText(const std::string& needle, const std::string& haystack);
// Without leading and trailing bytes up to space.
std::string TrimText(const std::string& text);
// Without leading and trailing U+0020.
std::u16string TrimWideSpaces(const std::u16string& text);
// 1-based start (below 1 counts as 1), clipped to the text; count <= 0 gives "".
std::string CopyText(const std::string& text, int start, int count);
bool TextStartsWith(const std::string& text, const std::string& part);
bool TextEndsWith(const std::string& text, const std::string& part);
// ASCII letters only; other bytes stay.
std::string UpperCaseText(const std::string& text);
// flags bit 0: every occurrence, bit 1: ignore case. An empty pattern changes nothing.
enum : int { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string ReplaceText(const std::string& text, const std::string& oldPart,
                        const std::string& newPart, int flags);
std::u16string ReplaceWideText(const std::u16string& text, const std::u16string& oldPart,
                               const std::u16string& newPart, int flags);
// -1, 0, 1. Only identical texts compare equal case-sensitively.
int CompareTextCaseSensitive(const std::string& a, const std::string& b);
int CompareTextIgnoreCase(const std::string& a, const std::string& b);
// 1-based position; 0 when absent or needle empty.
int WidePos(const std::u16string& needle, const std::u16string& haystack);
// Inserts text before the 1-based position (below 1: at the front, past the end:
// appended).
void WideInsertText(const std::u16string& text, std::u16string& target, int position);
// A copy that shares no storage with the input.
std::string CopyTextUnique(const std::string& text);
// A text that starts with the tag units 0xE7xx 0xF8yy carries its length (yy = high
// byte, xx = low byte) and is cut to it; any other text comes back as it is.
std::u16string UnpackTaggedWideText(const std::u16string& text);
// 8 lower-case hex digits, different on every call.
std::string MakeUniqueName8();

// ---------------------------------------------------------------------------------
// Files by UTF-16 name. Modes are those of platform/PlatformFile.h: fmCreate (a new
// or truncated file, read and write), or fmOpenRead/fmOpenWrite/fmOpenReadWrite
// with a share code; the engine reads with fmOpenRead | fmShareDenyWrite (32).

// A file stream. Opening a missing file, a folder, or with a mode outside the table
// throws EFCreateError("Error"); read and write failures give short counts.
class TKestrelWideFileStream : public TStream {
 public:
  // The rights are not used.
  TKestrelWideFileStream(const std::u16string& name, uint32_t rights, uint16_t mode);
  TKestrelWideFileStream(const std::u16string& name, uint16_t mode);

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  // -1 when the target lies before the start (the position then stays).
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  // Cuts or extends the file (extension reads as zeros); false when that fails.
  bool SetSize(int64_t size);

 private:
  TPlatformFile Handle;
};

// Throws like the constructor.
std::unique_ptr<TKestrelWideFileStream> OpenWideFileStream(const std::u16string& name, uint16_t mode);
// An open file, or nullptr when it cannot be opened (see the stream for modes).
std::unique_ptr<TPlatformFile> OpenWideFileHandle(const std::u16string& name, uint16_t mode);
// A new (or truncated) file for reading and writing; nullptr on failure.
std::unique_ptr<TPlatformFile> CreateWideFileHandle(const std::u16string& name);
std::unique_ptr<TPlatformFile> CreateWideFile(const std::u16string& name);
// True for an existing file that is not a folder.
bool FindWideFile(const std::u16string& name);
bool WideFileExists(const std::u16string& name);
bool DeleteWideFile(const std::u16string& name);
// Path parts split at the last "/": the name after it, the path up to and with it,
// and the extension of the name part from its last "." (empty without one).
std::u16string ExtractWideFileName(const std::u16string& name);
std::u16string ExtractWideFilePath(const std::u16string& name);
std::u16string ExtractWideFileExt(const std::u16string& name);
// The program's private temporary folder, ending in "/"; empty when none can be made.
std::u16string GetWideTempPath();

// Inserts bytes into a seekable stream at offset, moving the rest up; the position
// moves with the data after it. An offset outside 0..size does nothing.
void InsertTextIntoStream(TStream& stream, const std::string& bytes, int64_t offset);

// Whole milliseconds from the given time (local unless isUtc) to now, rounded down;
// 0 for a time with fields out of range.
int64_t MillisecondsSinceSystemTime(const TSystemTime& time, bool isUtc);

// Whether a COM class of that name stands ready; here the XML classes that our XML
// library replaces ("MSXML2.DOMDocument", "MSXML2.SAXXMLReader", "MSXML2.MXXMLWriter",
// each also with ".6.0" or ".3.0"); false for every other name.
bool ProgIdRegistered(const std::u16string& progId);

// ---------------------------------------------------------------------------------
// Dates and page ranges

// "D:yyyymmddhhmmss" in local time followed by "Z" (UTC or unknown zone) or the
// offset as +hh'mm' / -hh'mm'.
std::string GetPDFDateNow();

// Parses "1,3-5,9-7" into page numbers between first and last. Characters other
// than digits, "," and "-" are dropped (or fail, with failOtherCharacters); parts
// with an empty side are skipped. Any failure gives an empty list; the result is
// false exactly when the list is empty.
bool ParsePageRangeList(const std::string& text, int first, int last, bool failOutOfRange,
                        bool failOtherCharacters, bool failDuplicate, bool allowDuplicates,
                        bool sort, TKestrelPageList& pages);
