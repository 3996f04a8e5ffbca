// SPDX-License-Identifier: Apache-2.0
// Translation of Type 1 charstrings into the glyph command list, and the
// per-key cache of command lists.
#include <array>

#include "core/Utilities.h"
#include "fonts/CharStringCommon.h"
#include "fonts/Type1Decoder.h"


// Translates Type 1 charstrings into commands for a TCharStringOutput. TranslateGlyph sends fonts
// with FontKind 2 to the Type 2 path; otherwise TranslateType1Glyph decrypts the glyph's
// charstring and runs InterpretType1 over one TType1State. That state is shared by every nested
// subroutine call and both seac parts, so the operand stack, flex collection, nesting counters and
// operation budget carry across them. GetGlyphCommands stores the command text per key in
// CommandCache.
struct TPDFType1Decoder::TType1State {
  // Operands wait on the stack for their operator. A command takes what it
  // needs from the top; the operands below it are passed on as notes, so
  // that an operator short of operands cannot take them later.
  TCharStringOutput& out;
  std::vector<std::string> stack;
  // Results left by callothersubr, taken back last first by the pop operator; a pop with none left
  // pushes "0".
  std::vector<std::string> othersubrs;
  bool flex = false;
  int flexCount = 0;
  // Seven moveto delta pairs gathered between othersubr 1 and othersubr 0; pair k fills slots 2k
  // and 2k+1.
  std::array<std::string, 14> flexSlots;
  // Nesting of InterpretType1 calls, held under kMaxNesting.
  int depth = 0;
  int composite = 0;
  // Lowered by the byte length of each called subroutine and seac part; a callsubr runs only while
  // it stays positive.
  int64_t budget = kMaxGlyphOperations;

  explicit TType1State(TCharStringOutput& o) : out(o) {}

  void Push(std::string t) { stack.push_back(std::move(t)); }
  std::string Pop() {
    // An empty stack gives an empty operand instead of failing, so a short program still emits its
    // commands.
    if (stack.empty())
      return {};
    std::string t = std::move(stack.back());
    stack.pop_back();
    return t;
  }
  void PassOperands() {
    for (std::string& t : stack)
      out.Note(std::move(t));
    stack.clear();
  }
  void Emit(std::string_view word, std::initializer_list<std::string_view> operands = {},
            std::string_view tag = {}) {
    PassOperands();
    out.Command(word, operands, tag);
  }
  void EmitNote(std::string line) {
    PassOperands();
    out.Note(std::move(line));
  }
};

using charstring::CommandLine;

void TCharStringText::Command(std::string_view Word, std::initializer_list<std::string_view> Operands,
                              std::string_view Tag) {
  FLines.push_back(CommandLine(Word, Operands, Tag));
}

bool TPDFType1Decoder::GetGlyphCommands(const std::string& Key) {
  auto it = CommandCache.find(Key);
  if (it != CommandCache.end()) {
    GlyphCommands = it->second;
    return true;
  }
  GlyphCommands.clear();
  TCharStringText text(GlyphCommands);
  const bool ok = TranslateGlyph(Key, text);
  // The entry is stored whether or not translation succeeded, so a later hit returns true even for
  // a glyph that failed the first time.
  CommandCache.emplace(Key, GlyphCommands);
  return ok;
}

bool TPDFType1Decoder::TranslateGlyph(const std::string& Key, TCharStringOutput& Out) {
  return FontKind == 2 ? TranslateType2Glyph(Key, Out) : TranslateType1Glyph(Key, Out);
}

bool TPDFType1Decoder::TranslateType1Glyph(const std::string& Key, TCharStringOutput& Out) {
  std::string data, plain;
  GetCharString(Key, data);
  DecryptCharString(data, plain);
  // An empty decrypted charstring emits nothing and reports failure.
  if (plain.empty())
    return false;
  TType1State s(Out);
  InterpretType1(s, plain);
  // Operands still on the stack at the end are sent out as notes.
  s.PassOperands();
  return true;
}

void TPDFType1Decoder::InterpretType1(TType1State& s, const std::string& bytes) {
  ++s.depth;
  // The depth is taken back before returning so the counter stays balanced for the caller.
  if (s.depth >= kMaxNesting) {
    --s.depth;
    return;
  }
  const size_t n = bytes.size();
  size_t i = 0;
  uint8_t b = 0;
  while (charstring::NextOperator(bytes, i, charstring::TCharStringFormat::Type1, s, b)) {
    switch (b) {
      case 1: {  // hstem
        // The top of the stack is the last operand, so operands are popped in reverse order.
        std::string dy = s.Pop(), y = s.Pop();
        s.EmitNote(CommandLine("hstem", {y, dy}));
        break;
      }
      case 3: {  // vstem
        std::string dx = s.Pop(), x = s.Pop();
        s.EmitNote(CommandLine("vstem", {x, dx}));
        break;
      }
      case 4:     // vmoveto
      case 21:    // rmoveto
      case 22: {  // hmoveto
        std::string dx, dy;
        if (b == 4) {
          dy = s.Pop();
          dx = "0";
        } else if (b == 22) {
          dy = "0";
          dx = s.Pop();
        } else {
          dy = s.Pop();
          dx = s.Pop();
        }
        // While a flex is being collected, movetos only fill slots; for example, flexCount 3
        // writes slots 6 and 7. A count outside 0..6 falls back to a plain rmoveto.
        if (s.flex && s.flexCount >= 0 && s.flexCount <= 6) {
          s.flexSlots[s.flexCount * 2] = dx;
          s.flexSlots[s.flexCount * 2 + 1] = dy;
        } else {
          s.Emit("rmoveto", {dx, dy});
        }
        break;
      }
      case 5: {  // rlineto
        std::string dy = s.Pop(), dx = s.Pop();
        s.Emit("rlineto", {dx, dy});
        break;
      }
      case 6: {  // hlineto
        std::string dx = s.Pop();
        s.Emit("rlineto", {dx, "0"});
        break;
      }
      case 7: {  // vlineto
        std::string dy = s.Pop();
        s.Emit("rlineto", {"0", dy});
        break;
      }
      case 8: {  // rrcurveto
        std::string v[6];
        for (int k = 5; k >= 0; --k)
          v[k] = s.Pop();
        s.Emit("rrcurveto", {v[0], v[1], v[2], v[3], v[4], v[5]}, " rr");
        break;
      }
      case 9:
        s.Emit("closepath");
        break;
      case 10: {  // callsubr
        // A subroutine number that does not parse counts as 0.
        const int32_t number = TextToIntDef(s.Pop(), 0);
        std::string sub;
        GetSubr(number, sub);
        // Decrypting a subroutine costs its length whether or not all of
        // it is then run.
        s.budget -= static_cast<int64_t>(sub.size());
        if (!sub.empty() && s.budget > 0)
          InterpretType1(s, sub);
        break;
      }
      case 13: {  // hsbw
        std::string wx = s.Pop(), sbx = s.Pop();
        s.Emit("hsbw", {sbx, wx});
        break;
      }
      case 14:
        s.Emit("endchar");
        break;
      case 30: {  // vhcurveto
        std::string dx3 = s.Pop(), dy2 = s.Pop(), dx2 = s.Pop(), dy1 = s.Pop();
        s.Emit("rrcurveto", {"0", dy1, dx2, dy2, dx3, "0"}, " vh");
        break;
      }
      case 31: {  // hvcurveto
        std::string dy3 = s.Pop(), dy2 = s.Pop(), dx2 = s.Pop(), dx1 = s.Pop();
        s.Emit("rrcurveto", {dx1, "0", dx2, dy2, "0", dy3}, " hv");
        break;
      }
      case 12: {
        // An escape byte at the very end of the data is ignored.
        if (i >= n)
          break;
        const uint8_t x = static_cast<uint8_t>(bytes[i++]);
        switch (x) {
          case 0:
            s.EmitNote("dotsection");
            break;
          case 1:
            s.EmitNote("vstem3");
            break;
          case 2:
            s.EmitNote("hstem3");
            break;
          case 6:
            Type1Seac(s);
            break;
          case 7: {  // sbw
            std::string wy = s.Pop(), wx = s.Pop(), sby = s.Pop(), sbx = s.Pop();
            s.Emit("sbw", {sbx, sby, wx, wy});
            break;
          }
          case 12: {  // div
            const double bv = ParsePDFDecimal(s.Pop());
            const double av = ParsePDFDecimal(s.Pop());
            // A divisor of 0 gives "0"; any other quotient is kept as text with 6 decimals.
            s.Push(bv == 0 ? std::string("0") : FormatDecimalText(av / bv, 6));
            break;
          }
          case 16: {  // callothersubr
            const int32_t k = TextToIntDef(s.Pop(), 0);
            s.Pop();  // argument count
            if (k == 0) {
              std::string endY = s.Pop(), endX = s.Pop();
              s.Pop();  // flex height
              // The flex is emitted only when exactly seven points were collected: othersubr 1
              // resets the count to 0 and each othersubr 2 adds one.
              if (s.flexCount == 7) {
                const auto& f = s.flexSlots;
                s.Emit("flex", {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10],
                                f[11], f[12], f[13]});
              }
              s.flex = false;
              s.flexCount = 0;
              s.flexSlots = {};
              // endY is pushed first so that the two pops that follow return endX, then endY.
              s.othersubrs.push_back(std::move(endY));
              s.othersubrs.push_back(std::move(endX));
            } else if (k == 1) {
              s.flex = true;
              s.flexCount = 0;
            } else if (k == 2) {
              ++s.flexCount;
            } else if (k == 3) {
              // Leaves "3" for the pop that follows othersubr 3.
              s.othersubrs.push_back("3");
            }
            break;
          }
          case 17:  // pop
            if (s.othersubrs.empty()) {
              s.Push("0");
            } else {
              s.Push(std::move(s.othersubrs.back()));
              s.othersubrs.pop_back();
            }
            break;
          case 33: {  // setcurrentpoint
            std::string pointY = s.Pop(), pointX = s.Pop();
            s.Emit("setcurrentpoint", {pointX, pointY});
            break;
          }
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
  --s.depth;
}

// Operands are popped from the top as achar, bchar, ady, adx, asb. Both character codes are mapped
// to names through the standard encoding. The base glyph runs first. The seac command is emitted
// with asb, adx and ady so that the output can move to the accent's origin. The accent's program
// then runs. The same state, stack and budget are used throughout.
void TPDFType1Decoder::Type1Seac(TType1State& s) {
  const int32_t achar = TextToIntDef(s.Pop(), 0);
  const int32_t bchar = TextToIntDef(s.Pop(), 0);
  std::string ady = s.Pop(), adx = s.Pop(), asb = s.Pop();
  const std::string_view baseName = StandardEncodingName(bchar);
  const std::string_view accentName = StandardEncodingName(achar);
  // A composite part that is itself a composite would let a font build
  // glyphs of exponential cost; such parts are not expanded.
  if (baseName.empty() || accentName.empty() || s.composite >= kMaxCompositeNesting)
    return;
  std::string base, accent, plain;
  GetCharString(std::string(baseName), base);
  GetCharString(std::string(accentName), accent);
  // Both parts are charged against the budget before either runs.
  s.budget -= static_cast<int64_t>(base.size() + accent.size());
  ++s.composite;
  DecryptCharString(base, plain);
  InterpretType1(s, plain);
  s.Emit("seac", {asb, adx, ady});
  DecryptCharString(accent, plain);
  InterpretType1(s, plain);
  --s.composite;
}
