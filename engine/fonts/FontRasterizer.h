// SPDX-License-Identifier: Apache-2.0
// The glyph rasteriser interface: every font that the font collection loads
// for drawing gets one object derived from TPDFFontRasterizer, which turns a
// glyph named by a text key into path operations on a canvas.
//
// Glyph keys are byte strings in one of these forms:
//   "A", "a20"          a PostScript glyph name
//   "CID:65"            a character code or CID (decimal)
//   "GID:3"             a glyph index in the font program (decimal)
//   "U+0041"            a Unicode value (four hexadecimal digits)
//   "PS:space"          a glyph name looked up only in the font's own names
// Each rasteriser understands its own subset; an unknown key draws nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

class TPDFObject;
class TPDFStream;
class TPDFIndRef;
class TPDFGenericCanvas;
struct TPDFMatrix;

// The guard of a rasteriser that threads share: its glyph cache and the
// tables it builds on first use are read under a shared hold and changed
// under a sole one. Until Share is called (before the rasteriser is handed
// to another thread) both holds do nothing, so a rasteriser of one thread
// pays nothing for it.
class TRasterizerSharing {
 public:
  void Share() { FShared = true; }
  bool Shared() const { return FShared; }

  // A hold of the guard for reading, and one alone; both hold nothing
  // until Share.
  std::shared_lock<std::shared_mutex> ReadHold() {
    return FShared ? std::shared_lock<std::shared_mutex>(FLock) : std::shared_lock<std::shared_mutex>();
  }
  std::unique_lock<std::shared_mutex> WriteHold() {
    return FShared ? std::unique_lock<std::shared_mutex>(FLock) : std::unique_lock<std::shared_mutex>();
  }

 private:
  bool FShared = false;
  std::shared_mutex FLock;
};

class TPDFFontRasterizer {
public:
  // Resolves an indirect reference; unset by default.
  using TResolveEvent = std::function<TPDFObject*(TPDFObject*)>;
  // Called around the decoding of a stream reached through a reference.
  using TLoadEvent = std::function<void(TPDFStream*, TPDFIndRef*)>;

  TResolveEvent OnResolve;
  TLoadEvent OnBeforeLoad;
  TLoadEvent OnAfterLoad;
  // Shared by the threads of a page run once Sharing.Share() is called:
  // DrawGlyph may then be called from several threads at once, the other
  // calls of a rasteriser only before it is shared.
  TRasterizerSharing Sharing;

  TPDFFontRasterizer() = default;
  TPDFFontRasterizer(const TPDFFontRasterizer&) = delete;
  TPDFFontRasterizer& operator=(const TPDFFontRasterizer&) = delete;
  virtual ~TPDFFontRasterizer();

  // Draws the glyph named by Key as path operations on Canvas (no BeginPath
  // and no painting: the caller brackets the glyph). Outline coordinates are
  // in glyph space with 1000 units to the text-space unit, placed with the
  // glyph origin at (X, Y) and then mapped by Matrix to device space.
  // Returns 1 when the rasteriser could handle the key, 0 otherwise.
  // Reserved is always false and read by no rasteriser.
  virtual int32_t DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas,
                            const TPDFMatrix& Matrix, const std::string& Key,
                            bool Reserved) = 0;
  // Factor by which this rasteriser's glyph units differ from thousandths of
  // text space (1.0 for rasterisers that already work in 1000 units/em).
  virtual double GetGlyphScale() = 0;
  // Offered the renderer's painter before a string is drawn; does nothing
  // unless a rasteriser can use the painter directly.
  virtual void AttachCanvas(TPDFGenericCanvas* Canvas);
  // The text rendering mode (0 to 7) in force, given before each glyph run;
  // only a rasteriser that draws differently by it keeps it.
  virtual void SetTextRenderMode(int32_t Mode);

  // Resolves an indirect reference through OnResolve when it is set, else
  // through the reference's own store; any other object comes back as it is.
  TPDFObject* ResolveObject(TPDFObject* Obj) const;

  // The font program the glyphs come from, for a writer that embeds fonts
  // of its own (a vector crop hands it to cairo through FreeType). Only a
  // program the document embeds is given, never an installed face.
  enum class TProgramKind : uint8_t { None, TrueType, CFF, Type1 };
  struct TProgramCopy {
    TProgramKind Kind = TProgramKind::None;
    std::string Bytes;  // the program as a font file holds it
  };
  // Set by the font loader on a rasteriser of a program embedded in the
  // document, before the rasteriser is shared.
  bool ProgramFromDocument = false;
  // A copy of the program (Kind None when there is none to give).
  virtual TProgramCopy CopyProgram() const { return {}; }
  // The glyph Key draws, as FreeType finds it in the program: its index
  // (TrueType, CFF; the CID of a CID-keyed CFF program), or for a Type 1
  // program its name. False when the key draws no glyph of the program.
  virtual bool ProgramGlyph(const std::string& Key, int32_t& Index, std::string& Name) {
    (void)Key, (void)Index, (void)Name;
    return false;
  }
};

// Helpers for the numeric key forms, shared by the rasterisers.

// True when Key starts with Prefix (byte compare).
bool GlyphKeyHasPrefix(std::string_view Key, std::string_view Prefix);
// The decimal number after the key's first four characters ("CID:65" -> 65,
// "GID:3" -> 3); 0 when the rest is not a whole decimal number that fits in
// 32 bits or the key is shorter than five characters.
int32_t GlyphKeyNumber(std::string_view Key);
// Parses Text as a whole hexadecimal number (no prefix, at most eight
// digits); returns false and leaves Value 0 when it is not one.
bool ParseGlyphKeyHex(std::string_view Text, uint32_t& Value);
