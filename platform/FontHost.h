// SPDX-License-Identifier: Apache-2.0
// Installed fonts: the stand-in for the font services of the Windows GDI
// (installed face lists per character set, font data, glyph outlines, text
// metrics, glyph indices and advance widths), over fontconfig and FreeType.
//
// Documents name Windows faces ("Arial", "MS Mincho"); the host lists such a
// name as installed when one of its metric-compatible or script-compatible
// substitutes is, and realises it with that substitute.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformMemory.h"

// Character sets of the Windows font API.
enum : int32_t {
  ANSI_CHARSET = 0,
  DEFAULT_CHARSET = 1,
  SYMBOL_CHARSET = 2,
  SHIFTJIS_CHARSET = 128,
  HANGUL_CHARSET = 129,
  GB2312_CHARSET = 134,
  CHINESEBIG5_CHARSET = 136,
};

// The error value of the size-returning font calls (all 32 bits set).
constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// A font description as a class library font object carries it.
struct TFont {
  std::string Name = "Arial";
  bool Bold = false;
  bool Italic = false;
  int32_t Charset = DEFAULT_CHARSET;
  int32_t Size = 8;  // points
  // Set for the standard fonts that a document names without a program
  // (Helvetica, Times, Courier and their styles). They are drawn with the
  // faces that carry those fonts' own designs and metrics where installed,
  // the Windows face of the name otherwise.
  bool StandardFont = false;
};

// Where an installed face lives.
struct TFontFileRef {
  std::string Path;
  int32_t FaceIndex = 0;
  std::string Family;  // the installed family that was chosen
};

// One glyph outline as GetGlyphOutlineW(GGO_NATIVE) gives it: closed
// polygons, each a start point and curve records whose pieces start where
// the previous one ended. Coordinates are in device pixels of the realised
// font, y upwards, rounded to 1/65536 as the FIXED values of the original.
struct TOutlinePoint {
  double X = 0, Y = 0;
};
enum : uint16_t { TT_PRIM_LINE = 1, TT_PRIM_QSPLINE = 2, TT_PRIM_CSPLINE = 3 };
constexpr uint32_t TT_POLYGON_TYPE = 24;
struct TOutlineCurve {
  uint16_t Type = TT_PRIM_LINE;
  std::vector<TOutlinePoint> Points;
};
struct TOutlinePolygon {
  uint32_t Type = TT_POLYGON_TYPE;
  TOutlinePoint Start;
  std::vector<TOutlineCurve> Curves;
};
struct TGlyphOutline {
  std::vector<TOutlinePolygon> Polygons;
  int32_t CellIncX = 0;  // advance of the glyph in pixels
};

// Outline text metrics in pixels of the realised font.
struct TOutlineTextMetrics {
  int32_t EmSquare = 0;  // em in font units
  int32_t Ascent = 0, Descent = 0, LineGap = 0;  // Descent <= 0
  int32_t CapHeight = 0, XHeight = 0;
  int32_t ItalicAngle = 0;  // tenths of a degree, counter-clockwise
  int32_t FontBoxLeft = 0, FontBoxBottom = 0, FontBoxRight = 0, FontBoxTop = 0;
  bool FixedPitch = false;
  int32_t AvgCharWidth = 0, MaxCharWidth = 0;  // the text metrics' average and widest advance
  std::string FamilyName;
};

// The bytes of an installed font file, read into memory. A file is read
// rather than mapped: a mapped file that another program shortens while it
// is mapped would stop the process (SIGBUS) at the next read of a page past
// its new end. Files over kMaxBytes are not read.
class TFontFileBytes {
public:
  static constexpr uint64_t kMaxBytes = uint64_t{256} << 20;
  // Null when the file cannot be opened or read, or is over kMaxBytes. A
  // file that changes size while it is read gives the bytes read up to its
  // end or its size when it was opened, whichever comes first.
  static std::shared_ptr<const TFontFileBytes> Open(const std::string& Path);
  TFontFileBytes(const TFontFileBytes&) = delete;
  TFontFileBytes& operator=(const TFontFileBytes&) = delete;
  std::string_view Bytes() const { return FBytes; }

private:
  TFontFileBytes() = default;
  std::string_view FBytes;
  TFilledBuffer FBuffer;
};

// An installed font file held open, read in parts where they lie (pread)
// rather than whole: FreeType reads a face's tables and the glyphs it draws
// through it, so a large face costs the few tables and glyphs a page uses.
// Reading, like reading whole, keeps the process safe from a file shortened
// under it: a read past its new end comes back short. Files over
// TFontFileBytes::kMaxBytes are not opened.
class TFontFileReader {
public:
  // Null when the file cannot be opened, is no regular file or is over
  // TFontFileBytes::kMaxBytes.
  static std::shared_ptr<const TFontFileReader> Open(const std::string& Path);
  ~TFontFileReader();
  TFontFileReader(const TFontFileReader&) = delete;
  TFontFileReader& operator=(const TFontFileReader&) = delete;
  // The file's size when it was opened.
  uint64_t Size() const { return FSize; }
  // Copies Count bytes from Offset into Buffer and returns how many came:
  // fewer when the file now ends earlier or cannot be read.
  size_t ReadAt(uint64_t Offset, void* Buffer, size_t Count) const;

private:
  TFontFileReader() = default;
  int FDescriptor = -1;
  uint64_t FSize = 0;
};

class TFontHost {
public:
  // The process-wide host; its lists are built on first use.
  static TFontHost& Instance();

  // Face names installed for a character set, sorted ignoring case, without
  // vertical-writing names (those that begin with "@"). Windows names of
  // installed substitutes are included.
  const std::vector<std::string>& InstalledFaceNames(int32_t Charset);
  // Whether Name (ignoring case) is in InstalledFaceNames(Charset).
  bool IsInstalled(std::string_view Name, int32_t Charset);
  // The file and face that realise Font: the face itself when installed,
  // else a substitute of the Windows name, else the closest match that
  // fontconfig offers. False only when no font at all is installed.
  bool Locate(const TFont& Font, TFontFileRef& Ref);
  // The bytes of a font file, read on first use and shared by every font of
  // the process drawn from that file; null when unreadable.
  std::shared_ptr<const TFontFileBytes> FileData(const std::string& Path);
  // The bytes of a font file when FileData has read them, null otherwise;
  // reads nothing.
  std::shared_ptr<const TFontFileBytes> FileDataIfRead(const std::string& Path);
  // A font file opened for reading in parts, shared by every font of the
  // process drawn from it while one holds it; null when it cannot be opened.
  std::shared_ptr<const TFontFileReader> FileReader(const std::string& Path);
  // An installed family that has the character Code (a Unicode value), the
  // closest fontconfig offers among those that have it; empty when none has.
  std::string FamilyCovering(uint32_t Code);

  // Installed substitute families for a Windows face name, in order of
  // preference; empty when the name is not a known Windows face.
  static std::vector<std::string> SubstituteFamilies(std::string_view Name);

  ~TFontHost();

private:
  TFontHost();
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// A font realised for drawing, the stand-in for a GDI font selected into a
// memory device context. ResolutionDpi plays the screen's pixels per inch:
// one em is Size * ResolutionDpi / 72 pixels.
class TSystemFont {
public:
  explicit TSystemFont(const TFont& Font, int32_t ResolutionDpi = 96);
  // The face Ref names, realised without asking fontconfig.
  TSystemFont(const TFontFileRef& Ref, int32_t ResolutionDpi);
  ~TSystemFont();
  TSystemFont(const TSystemFont&) = delete;
  TSystemFont& operator=(const TSystemFont&) = delete;

  bool Valid() const;
  const TFontFileRef& FileRef() const { return FRef; }
  // The FreeType face that realises the font (opened on first use, owned by
  // this object); nullptr when it cannot be opened.
  struct FT_FaceRec_* FreeTypeFace() const { return Face(); }
  double PixelsPerEm() const { return FPixelsPerEm; }

  // Table 0: the font's data; for a face of a collection that is from its
  // table directory to the end of the collection file, whose table offsets
  // count from the file's start. The tag "ttcf": the whole collection file
  // (GDI_ERROR for a font that is no collection). Any other tag: that
  // table. With Buffer null, returns the size from Offset to the end; else
  // copies at most Size bytes and returns how many. GDI_ERROR on failure.
  uint32_t GetFontData(uint32_t Table, uint32_t Offset, void* Buffer, uint32_t Size) const;
  // What GetFontData(0, ...) copies, without the copy: a view of the file's
  // bytes, which File() keeps alive; empty when the font cannot be read.
  // These three read the whole file on the first call; outlines, metrics,
  // indices and widths read only the parts of it they need.
  std::string_view FontData() const;
  const std::shared_ptr<const TFontFileBytes>& File() const;
  // Where FontData starts in its collection file; 0 for a font that is no
  // collection.
  uint32_t CollectionOffset() const;
  // The unhinted outline of the character Code (a Unicode value). False
  // when the font has no outline for it (nothing is filled but CellIncX).
  bool GetGlyphOutline(uint32_t Code, TGlyphOutline& Outline) const;
  bool GetOutlineTextMetrics(TOutlineTextMetrics& Metrics) const;
  // Glyph index of each UTF-16 unit, 0xFFFF for a missing glyph.
  void GetGlyphIndices(const char16_t* Chars, size_t Count, uint16_t* Indices) const;
  // Advance widths in pixels of the characters First..Last.
  bool GetCharWidth32(uint32_t First, uint32_t Last, int32_t* Widths) const;

  // Builds a four-byte table tag ("ttcf", "glyf") as the font calls take it.
  static uint32_t Tag(std::string_view Text);

private:
  // Reads the whole file into FFile on the first call.
  void ReadFile() const;

  TFontFileRef FRef;
  bool FLocated = false;
  mutable std::shared_ptr<const TFontFileBytes> FFile;
  mutable bool FFileTried = false;
  mutable uint32_t FFaceOffset = 0;  // start of the face's table directory
  mutable bool FCollection = false;
  double FPixelsPerEm = 0;
  struct TFace;
  mutable std::unique_ptr<TFace> FFace;
  mutable bool FFaceTried = false;
  struct FT_FaceRec_* Face() const;
};
