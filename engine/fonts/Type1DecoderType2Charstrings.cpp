// SPDX-License-Identifier: Apache-2.0
// Translation of Type 2 (CFF) charstrings into the glyph command list.
#include <cmath>
#include <deque>
#include <random>

#include "core/Utilities.h"
#include "fonts/CharStringCommon.h"
#include "fonts/Type1Decoder.h"


// Interprets Type 2 (CFF) charstrings and re-emits each operator as a command or a note on a
// TCharStringOutput. The commands are rmoveto, rlineto, rrcurveto, t2flex, seac and endchar; stem
// hints and masks become notes. TranslateType2Glyph emits a zero hsbw, fetches the glyph bytes and
// runs InterpretType2 with a fresh TType2State. InterpretType2 handles one operator per loop pass.
// Path operators consume their operands from the bottom of a text stack, while arithmetic works on
// the top. Subroutine calls and the accented form of endchar call InterpretType2 again on the same
// state, so the stack, transient array, nesting depth and byte budget are shared across levels.
// Each glyph-level call pushes a record holding its own width flag and hint count, and pops it on
// return.
struct TPDFType1Decoder::TType2State {
  struct TGlyphRecord {
    // Stays true until the advance width has been dropped from this glyph's operands.
    bool widthPending = true;
    // Counts stem pairs declared so far; the hintmask and cntrmask handling derives the mask
    // length from it.
    int32_t hintCount = 0;
  };
  TCharStringOutput& out;
  // A deque, because path operators read operands first-in from the front while arithmetic
  // operators pop from the back.
  std::deque<std::string> stack;
  // Slots 0 to 32 for put and get; indices outside that range are ignored by both.
  std::array<std::string, 33> transient;
  // One record per glyph being interpreted; a subroutine works on its caller's record. Record()
  // assumes this is non-empty, which holds because the outermost call always runs as a glyph.
  std::vector<TGlyphRecord> records;
  int depth = 0;
  // Nesting of accented-character components, limited by kMaxCompositeNesting.
  int composite = 0;
  // Reduced here by the byte length of every subroutine and component fetched; once it is not
  // positive, further calls are skipped but the current bytes still run.
  int64_t budget = kMaxGlyphOperations;

  explicit TType2State(TCharStringOutput& o) : out(o) {}

  size_t Count() const { return stack.size(); }
  void Push(std::string t) { stack.push_back(std::move(t)); }
  // An empty stack yields an empty string rather than failing, so missing operands reach the
  // output as empty text.
  std::string PopTop() {
    if (stack.empty())
      return {};
    std::string t = std::move(stack.back());
    stack.pop_back();
    return t;
  }
  std::string PopBottom() {
    if (stack.empty())
      return {};
    std::string t = std::move(stack.front());
    stack.pop_front();
    return t;
  }
  double Num(const std::string& t) const { return ParsePDFDecimal(t); }
  TGlyphRecord& Record() { return records.back(); }

  // The advance width may precede the operands of the first stack-clearing
  // operator; it is dropped.
  void Width(bool odd) {
    if (records.empty() || !Record().widthPending)
      return;
    // A width is present when the operand count has the parity given by odd. Stems and rmoveto
    // pass true; hmoveto and vmoveto pass false, so two operands there mean width plus one delta.
    // Example: rmoveto with "50 10 20" has count 3, which is odd, so 50 is dropped as the width.
    if ((Count() % 2 == 1) == odd && !stack.empty()) {
      PopBottom();
      Record().widthPending = false;
    }
  }
};

namespace {

// Arithmetic results go back onto the text stack through this formatter.
std::string Decimal(double v) { return FormatDecimalText(v, 6); }

// Subroutine operands are biased by the list size. Example: 1000 subroutines give bias 107, so
// operand -107 selects index 0.
int32_t Bias(size_t count) {
  if (count < 1240)
    return 107;
  if (count < 33900)
    return 1131;
  return 32768;
}

// The charstring "random" operator. Each thread that draws pages has its own
// sequence (page export runs several).
double RandomUnit() {
  // Seeded with 1, so each thread repeats the same sequence from its first draw.
  thread_local std::minstd_rand generator(1);
  const double v = std::uniform_real_distribution<double>(0.0, 1.0)(generator);
  // The distribution yields values in [0,1); mapping 0 to 1 moves the result into (0,1].
  return v == 0 ? 1.0 : v;
}

}  // namespace

// With a font dictionary selected (CurrentFD >= 0), that dictionary's list is used, and an
// out-of-range selector means an empty list; otherwise the top-level Subrs list is used. A bad
// index leaves Data empty.
void TPDFType1Decoder::GetLocalSubr(int32_t Index, std::string& Data) const {
  Data.clear();
  static const TCharStringList kNone;
  const TCharStringList* list = &Subrs;
  if (CurrentFD >= 0)
    list = CurrentFD < static_cast<int32_t>(FDSubrs.size()) ? &FDSubrs[CurrentFD] : &kNone;
  if (Index >= 0 && Index < static_cast<int32_t>(list->size()))
    Data.assign((*list)[Index]);
}

void TPDFType1Decoder::GetGlobalSubr(int32_t Index, std::string& Data) const {
  Data.clear();
  if (Index >= 0 && Index < static_cast<int32_t>(GlobalSubrs.size()))
    Data.assign(GlobalSubrs[Index]);
}

// The hsbw is emitted before the lookup, so the output has it even when false is returned. False
// means only that no charstring data was found.
bool TPDFType1Decoder::TranslateType2Glyph(const std::string& Key, TCharStringOutput& Out) {
  Out.Command("hsbw", {"0", "0"}, {});
  std::string data;
  GetCharString(Key, data);
  if (data.empty())
    return false;
  TType2State s(Out);
  InterpretType2(s, data, true);
  return true;
}

void TPDFType1Decoder::InterpretType2(TType2State& s, const std::string& bytes, bool asGlyph) {
  // Checked before the increment, so with depth starting at 0 at most kMaxNesting - 1 calls are
  // active at once.
  if (s.depth + 1 >= kMaxNesting)
    return;
  ++s.depth;
  if (asGlyph)
    s.records.push_back({});
  auto& out = s.out;
  auto lineTo = [&](const std::string& d, bool horizontal) {
    if (horizontal)
      out.Command("rlineto", {d, "0"}, {});
    else
      out.Command("rlineto", {"0", d}, {});
  };

  // Stem operands come in pairs, so an odd count means a width comes first. Pairs are taken from
  // the top and prepended, which keeps the text in bottom-to-top order. Example: "10 20 30 40"
  // gives "10,20,30,40" and two hints. With fewer than two operands, the missing ones are empty
  // strings, and the trailing comma this leaves is cut.
  auto stems = [&](const char* word) {
    s.Width(true);
    std::string text;
    while (s.Count() > 3) {
      ++s.Record().hintCount;
      std::string b = s.PopTop(), a = s.PopTop();
      text = "," + a + "," + b + text;
    }
    ++s.Record().hintCount;
    std::string b = s.PopTop(), a = s.PopTop();
    text = a + "," + b + text;
    if (!text.empty() && text.back() == ',')
      text.pop_back();
    s.stack.clear();
    out.Note(std::string(word) + "(" + text + ")");
  };

  const size_t n = bytes.size();
  size_t i = 0;
  uint8_t b = 0;
  // Each pass handles one operator byte b. The variable i is the read position in bytes; the mask
  // case also moves it past the mask data.
  while (charstring::NextOperator(bytes, i, charstring::TCharStringFormat::Type2, s, b)) {
    switch (b) {
      case 1:
      // hstemhm (18) and vstemhm (23) share the plain stem handling.
      case 18:
        stems("hstem");
        break;
      case 3:
      case 23:
        stems("vstem");
        break;
      case 21: {  // rmoveto
        // The flag is captured before Width runs so the code can tell whether that call just
        // consumed the width. If it did not and the count is still odd, the bottom operand is
        // discarded anyway. Example: with the width already taken, "5 10 20" moves by (10, 20).
        const bool pending = s.Record().widthPending;
        s.Width(true);
        if (!(pending && !s.Record().widthPending) && s.Count() % 2 == 1)
          s.PopBottom();
        std::string dx = s.PopBottom(), dy = s.PopBottom();
        out.Command("rmoveto", {dx, dy}, {});
        s.stack.clear();
        break;
      }
      case 22: {  // hmoveto
        s.Width(false);
        out.Command("rmoveto", {s.PopBottom(), "0"}, {});
        s.stack.clear();
        break;
      }
      case 4: {  // vmoveto
        s.Width(false);
        out.Command("rmoveto", {"0", s.PopBottom()}, {});
        s.stack.clear();
        break;
      }
      case 5:  // rlineto
        // Each pair is one line; an unpaired last operand is discarded by the clear.
        while (s.Count() >= 2) {
          std::string dx = s.PopBottom(), dy = s.PopBottom();
          out.Command("rlineto", {dx, dy}, {});
        }
        s.stack.clear();
        break;
      case 6:    // hlineto
      case 7: {  // vlineto
        bool horizontal = b == 6;
        // Both branches produce the same alternation: one line per operand, starting in the
        // operator's own direction. Example: hlineto "10 20 30" gives (10,0), (0,20), (30,0). The
        // loop empties the stack, so no clear is needed.
        if (s.Count() % 2 == 1) {
          std::string d = s.PopBottom();
          lineTo(d, horizontal);
          horizontal = !horizontal;
        }
        while (s.Count() > 0) {
          std::string d = s.PopBottom();
          lineTo(d, horizontal);
          horizontal = !horizontal;
        }
        break;
      }
      case 8:  // rrcurveto
        while (s.Count() >= 6) {
          std::string v[6];
          for (auto& x : v)
            x = s.PopBottom();
          out.Command("rrcurveto", {v[0], v[1], v[2], v[3], v[4], v[5]}, " rr");
        }
        break;
      case 24: {  // rcurveline
        // Curves are taken while eight or more remain, so the last two operands always form the
        // closing line.
        while (s.Count() >= 8) {
          std::string v[6];
          for (auto& x : v)
            x = s.PopBottom();
          out.Command("rrcurveto", {v[0], v[1], v[2], v[3], v[4], v[5]}, {});
        }
        std::string dx = s.PopBottom(), dy = s.PopBottom();
        out.Command("rlineto", {dx, dy}, " cl");
        s.stack.clear();
        break;
      }
      case 25: {  // rlinecurve
        // Lines are taken while eight or more remain, leaving six for the curve. Example: ten
        // operands give two lines and then one curve.
        while (s.Count() >= 8) {
          std::string dx = s.PopBottom(), dy = s.PopBottom();
          out.Command("rlineto", {dx, dy}, {});
        }
        std::string v[6];
        for (auto& x : v)
          x = s.PopBottom();
        out.Command("rrcurveto", {v[0], v[1], v[2], v[3], v[4], v[5]}, " lc");
        s.stack.clear();
        break;
      }
      case 26: {  // vvcurveto
        // An odd count carries a leading dx that applies only to the first curve. Example: "5 10
        // 20 30 40" gives the curve (5,10,20,30,0,40).
        std::string dx1 = s.Count() % 2 == 1 ? s.PopBottom() : "0";
        while (s.Count() >= 4) {
          std::string dya = s.PopBottom(), dxb = s.PopBottom(), dyb = s.PopBottom(),
                      dyc = s.PopBottom();
          out.Command("rrcurveto", {dx1, dya, dxb, dyb, "0", dyc}, " vv");
          dx1 = "0";
        }
        s.stack.clear();
        break;
      }
      case 27: {  // hhcurveto
        // Mirror of vvcurveto, with the optional leading dy applying only to the first curve.
        std::string dy1 = s.Count() % 2 == 1 ? s.PopBottom() : "0";
        while (s.Count() >= 4) {
          std::string dxa = s.PopBottom(), dxb = s.PopBottom(), dyb = s.PopBottom(),
                      dxc = s.PopBottom();
          out.Command("rrcurveto", {dxa, dy1, dxb, dyb, dxc, "0"}, " hh");
          dy1 = "0";
        }
        s.stack.clear();
        break;
      }
      case 30:    // vhcurveto
      case 31: {  // hvcurveto
        const bool vh = b == 30;
        // The count is captured before any pops, because the form is chosen from the original
        // operand count.
        const size_t count = s.Count();
        // Exactly five operands remain only before the final curve; the fifth is its optional last
        // coordinate, so it is taken from the top.
        auto extra = [&]() { return s.Count() == 5 ? s.PopTop() : std::string("0"); };
        // Curves alternate between starting vertical (v) and horizontal (h).
        auto vStart = [&](std::string_view tag) {
          std::string e = extra();
          std::string a = s.PopBottom(), bx = s.PopBottom(), by = s.PopBottom(),
                      c = s.PopBottom();
          out.Command("rrcurveto", {"0", a, bx, by, c, e}, tag);
        };
        auto hStart = [&](std::string_view tag) {
          std::string e = extra();
          std::string a = s.PopBottom(), bx = s.PopBottom(), by = s.PopBottom(),
                      c = s.PopBottom();
          out.Command("rrcurveto", {a, "0", bx, by, e, c}, tag);
        };
        // A count of 4 or 5 modulo 8 starts with a single curve followed by pairs, and a count of
        // 0 or 1 modulo 8 is pairs only. Example: vhcurveto with 12 operands gives one
        // vertical-start curve, then one horizontal and one vertical. Any other count draws
        // nothing and the stack is cleared.
        if (count >= 4 && ((count - 4) % 8 == 0 || (count - 4) % 8 == 1)) {
          if (vh) {
            vStart(" vh1");
            while (s.Count() >= 8) {
              hStart(" vh2");
              vStart(" vh3");
            }
          } else {
            hStart(" hv1");
            while (s.Count() >= 8) {
              vStart(" hv2");
              hStart(" hv3");
            }
          }
        } else if (count % 8 == 0 || count % 8 == 1) {
          while (s.Count() >= 8) {
            if (vh) {
              vStart(" vh4");
              hStart(" vh5");
            } else {
              hStart(" hv4");
              vStart(" hv5");
            }
          }
        }
        s.stack.clear();
        break;
      }
      case 19:    // hintmask
      case 20: {  // cntrmask
        // Operands left before a mask are implicit vstem hints and must be counted before the mask
        // length is derived.
        if (s.Count() > 0)
          stems("vstem");
        const int32_t hints = s.Record().hintCount;
        // One bit per hint, rounded up to whole bytes. Example: 10 hints take 2 bytes.
        size_t maskBytes = (static_cast<size_t>(hints) + 7) / 8;
        // A hintmask with no hints still skips one byte, while a cntrmask skips none.
        if (b == 19 && maskBytes == 0)
          maskBytes = 1;
        std::string bits;
        for (int32_t h = 0; h < hints; ++h) {
          const size_t at = i + h / 8;
          // Bits are read most significant first from the bytes right after the operator; bits
          // past the end of the data read as 0.
          const bool set = at < n && (static_cast<uint8_t>(bytes[at]) & (128 >> (h % 8))) != 0;
          bits += set ? "1," : "0,";
        }
        if (!bits.empty())
          bits.pop_back();
        s.stack.clear();
        out.Note(std::string(b == 19 ? "hintmask" : "cntrmask") + "(" + bits + ")");
        i += maskBytes;
        break;
      }
      case 10:    // callsubr
      case 29: {  // callgsubr
        // A non-numeric operand selects subroutine 0 before the bias is added.
        const int32_t number = TextToIntDef(s.PopTop(), 0);
        std::string sub;
        if (b == 10) {
          // The list size is chosen the same way GetLocalSubr selects its list, so the bias
          // matches the list actually indexed.
          const size_t count = CurrentFD >= 0
                                   ? (CurrentFD < static_cast<int32_t>(FDSubrs.size())
                                          ? FDSubrs[CurrentFD].size()
                                          : 0)
                                   : Subrs.size();
          GetLocalSubr(number + Bias(count), sub);
        } else {
          GetGlobalSubr(number + Bias(GlobalSubrs.size()), sub);
        }
        // The cost is charged before the check, and an empty or missing subroutine costs nothing.
        s.budget -= static_cast<int64_t>(sub.size());  // the copy costs its length
        if (!sub.empty() && s.budget > 0)
          InterpretType2(s, sub, false);
        break;
      }
      case 11:  // return: a subroutine runs to the end of its bytes
        break;
      case 14: {  // endchar
        // Four or more operands make this the accented-character form. Extra bottom operands, such
        // as a width, are dropped until adx, ady, bchar and achar remain.
        if (s.Count() >= 4) {
          while (s.Count() >= 5)
            s.PopBottom();
          std::string adx = s.PopBottom(), ady = s.PopBottom();
          const int32_t bchar = TextToIntDef(s.PopBottom(), -1);
          const int32_t achar = TextToIntDef(s.PopBottom(), -1);
          // Character codes are mapped to Standard Encoding names; an unmapped code gives an empty
          // name and skips the composite.
          const std::string_view baseName = StandardEncodingName(bchar);
          const std::string_view accentName = StandardEncodingName(achar);
          if (!baseName.empty() && !accentName.empty() && s.composite < kMaxCompositeNesting) {
            std::string base, accent;
            GetCharString(std::string(baseName), base);
            GetCharString(std::string(accentName), accent);
            s.budget -= static_cast<int64_t>(base.size() + accent.size());
            if (!base.empty() && !accent.empty() && s.budget > 0) {
              // Each component runs as its own glyph with a fresh record, and the seac command is
              // placed between the base and the accent.
              ++s.composite;
              InterpretType2(s, base, true);
              out.Command("seac", {"0", adx, ady}, {});
              InterpretType2(s, accent, true);
              --s.composite;
            }
          }
        }
        // Emitted in every case. The loop does not stop here, so any bytes after endchar are still
        // read.
        out.Command("endchar", {}, {});
        break;
      }
      case 12: {
        // An escape byte at the very end of the data is ignored.
        if (i >= n)
          break;
        const uint8_t x = static_cast<uint8_t>(bytes[i++]);
        switch (x) {
          case 3: {  // and
            // The top is the second operand, so it is popped first. Example: "7 2 sub" leaves 5.
            const double bv = s.Num(s.PopTop()), av = s.Num(s.PopTop());
            s.Push(av != 0 && bv != 0 ? "1" : "0");
            break;
          }
          case 4: {  // or
            const double bv = s.Num(s.PopTop()), av = s.Num(s.PopTop());
            s.Push(av != 0 || bv != 0 ? "1" : "0");
            break;
          }
          case 5:  // not
            s.Push(s.Num(s.PopTop()) == 0 ? "1" : "0");
            break;
          case 9:  // abs
            s.Push(Decimal(std::fabs(s.Num(s.PopTop()))));
            break;
          case 10: {  // add
            const double bv = s.Num(s.PopTop()), av = s.Num(s.PopTop());
            s.Push(Decimal(av + bv));
            break;
          }
          case 11: {  // sub
            const double bv = s.Num(s.PopTop()), av = s.Num(s.PopTop());
            s.Push(Decimal(av - bv));
            break;
          }
          case 12: {  // div
            const double bv = s.Num(s.PopTop()), av = s.Num(s.PopTop());
            // Division by zero pushes 0.
            s.Push(bv == 0 ? std::string("0") : Decimal(av / bv));
            break;
          }
          case 14:  // neg
            s.Push(Decimal(-s.Num(s.PopTop())));
            break;
          case 15: {  // eq
            const double bv = s.Num(s.PopTop()), av = s.Num(s.PopTop());
            s.Push(av == bv ? "1" : "0");
            break;
          }
          case 18:  // drop
            s.PopTop();
            break;
          case 20: {  // put
            const int32_t index = TextToIntDef(s.PopTop(), -1);
            std::string v = s.PopTop();
            // A value put to an index outside 0 to 32 is discarded, and a get from such an index
            // pushes nothing.
            if (index >= 0 && index <= 32)
              s.transient[index] = std::move(v);
            break;
          }
          case 21: {  // get
            const int32_t index = TextToIntDef(s.PopTop(), -1);
            if (index >= 0 && index <= 32)
              s.Push(s.transient[index]);
            break;
          }
          case 22: {  // ifelse
            // For "s1 s2 v1 v2 ifelse", s1 is pushed when v1 <= v2 and s2 otherwise.
            const double b2 = s.Num(s.PopTop()), b1 = s.Num(s.PopTop());
            std::string a2 = s.PopTop(), a1 = s.PopTop();
            s.Push(b1 <= b2 ? std::move(a1) : std::move(a2));
            break;
          }
          case 23:  // random
            s.Push(Decimal(RandomUnit()));
            break;
          case 24: {  // mul
            const double bv = s.Num(s.PopTop()), av = s.Num(s.PopTop());
            s.Push(Decimal(av * bv));
            break;
          }
          case 26: {  // sqrt
            const double av = s.Num(s.PopTop());
            s.Push(av < 0 ? std::string("0") : Decimal(std::sqrt(av)));
            break;
          }
          case 27: {  // dup
            std::string a = s.PopTop();
            s.Push(a);
            s.Push(std::move(a));
            break;
          }
          case 28: {  // exch
            std::string bv = s.PopTop(), av = s.PopTop();
            s.Push(std::move(bv));
            s.Push(std::move(av));
            break;
          }
          case 29: {  // index
            int32_t k = TextToIntDef(s.PopTop(), -1);
            // A negative index acts as 0, which duplicates the top; an index beyond the stack
            // pushes an empty string.
            if (k < 0)
              k = 0;
            if (s.Count() > static_cast<size_t>(k))
              s.Push(s.stack[s.Count() - 1 - k]);
            else
              s.Push({});
            break;
          }
          case 30: {  // roll
            const int32_t j = TextToIntDef(s.PopTop(), -1);
            int64_t count = TextToIntDef(s.PopTop(), -1);
            if (s.Count() >= 2 && count > 0) {
              // A group larger than the stack is the whole stack, and a
              // shift of any size is taken modulo the group.
              count = std::min<int64_t>(count, static_cast<int64_t>(s.Count()));
              // Example: stack "a b c d" with count 3 and j 1 rotates the top group to give "a d b
              // c". With j -1 the shift becomes 2, giving "a c d b".
              int64_t shift = j % count;
              if (shift < 0)
                shift += count;
              if (shift != 0) {
                auto first = s.stack.end() - count;
                std::rotate(first, s.stack.end() - shift, s.stack.end());
              }
            }
            break;
          }
          case 34: {  // hflex
            std::string v[7];
            for (auto& operand : v)
              operand = s.PopBottom();
            // Expanded to the full 13-operand flex. The second half's dy cancels the first's, so
            // the curve returns to its starting height. The final 50 is the fixed flex depth that
            // hflex implies.
            out.Command("t2flex",
                        {v[0], "0", v[1], v[2], v[3], "0", v[4], "0", v[5], Decimal(-s.Num(v[2])), v[6], "0", "50"},
                        {});
            s.stack.clear();
            break;
          }
          case 35: {  // flex
            std::string v[13];
            for (auto& operand : v)
              operand = s.PopBottom();
            out.Command("t2flex", {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]},
                        {});
            s.stack.clear();
            break;
          }
          case 36: {  // hflex1
            std::string v[9];
            for (auto& operand : v)
              operand = s.PopBottom();
            // The last dy undoes the three vertical moves so the curve ends at its starting
            // height.
            const double dy = s.Num(v[1]) + s.Num(v[3]) + s.Num(v[7]);
            out.Command("t2flex", {v[0], v[1], v[2], v[3], v[4], "0", v[5], "0", v[6], v[7], v[8], Decimal(-dy), "50"},
                        {});
            s.stack.clear();
            break;
          }
          case 37: {  // flex1
            std::string v[11];
            for (auto& operand : v)
              operand = s.PopBottom();
            double dx = 0, dy = 0;
            // Sums the first five delta pairs. The larger total picks which coordinate v[10]
            // supplies, and the other is chosen to return to the start. Example: totals dx 100 and
            // dy 5 give (v[10], -5).
            for (int k = 0; k < 10; k += 2) {
              dx += s.Num(v[k]);
              dy += s.Num(v[k + 1]);
            }
            std::string lastX, lastY;
            if (std::fabs(dx) > std::fabs(dy)) {
              lastX = v[10];
              lastY = Decimal(-dy);
            } else {
              lastX = Decimal(-dx);
              lastY = v[10];
            }
            out.Command("t2flex", {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], lastX, lastY, "50"},
                        {});
            s.stack.clear();
            break;
          }
          default:
            break;
        }
        break;
      }
      case 0:
      case 2:
      case 9:
      case 13:
      case 15:
      case 16:
      case 17:
        // Reserved operator bytes are reported as notes and otherwise skipped.
        out.Note("Unknown: " + IntToText(b));
        break;
      default:
        break;
    }
  }
  // Pops only the record this call pushed, keeping the records paired with glyph-level calls.
  if (asGlyph)
    s.records.pop_back();
  --s.depth;
}
