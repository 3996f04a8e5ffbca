// SPDX-License-Identifier: Apache-2.0
// JBIG2 symbol dictionaries and text regions: how scanned text is coded.
// Dictionaries decode symbol bitmaps (height classes, refinement and
// aggregate symbols, collective bitmaps) and export some; text regions draw
// instances of the symbols of the dictionaries they refer to.
#include <algorithm>
#include <cstring>

#include "images/Jbig2Decoder.h"

namespace {

// The fewest bits n for which 2^n reaches count, capped at 32: a count of 0 or 1 gives 0, 5 gives
// 3 (since 4 < 5 ≤ 8), and 256 gives 8. Symbol IDs 0 .. count-1 are coded in that many bits.
int32_t CodeLength(int64_t count) {
  int32_t n = 0;
  while (n < 32 && (int64_t(1) << n) < count) ++n;
  return n;
}

// The exported symbols of the referred-to dictionaries, in reference order.
// False when there are more than the caps allow.
bool InputSymbols(const TSegment& segment, std::vector<TJBIG2Bitmap*>& symbols,
                  const TSymbolDictionarySegment** last) {
  // Referred segments are walked in header order; any that is not a symbol dictionary (a tables
  // segment, for one) is skipped by the failed cast.
  for (int32_t number : segment.Header.ReferredSegments) {
    const auto* dict = dynamic_cast<const TSymbolDictionarySegment*>(segment.Decoder.SegmentByNumber(number));
    if (!dict) continue;
    // The cap is checked before inserting, so symbols never holds more than MaxSymbols. On false,
    // the vector keeps what was added so far and the callers stop decoding.
    if (int64_t(symbols.size() + dict->Exported.size()) > TJBIG2Limits::MaxSymbols) return false;
    symbols.insert(symbols.end(), dict->Exported.begin(), dict->Exported.end());
    // Ends as the last dictionary referred to, whose retained contexts a dictionary may reuse.
    if (last) *last = dict;
  }
  return true;
}

// The Huffman tables of a segment's header: standard tables by their
// selection values, and the file's own tables (the tables segments it refers
// to) handed out in the order the header's selections ask for them.
class TTableSelection {
 public:
  // Tables segments are kept in referred order; each custom selection in Select takes the next of
  // them.
  explicit TTableSelection(const TSegment& segment) {
    for (int32_t number : segment.Header.ReferredSegments)
      if (const auto* t = dynamic_cast<const TTablesSegment*>(segment.Decoder.SegmentByNumber(number)))
        FCustom.push_back(&t->Table);
  }
  // Standard table standard[selection], the next table of the file's own for
  // the selection value custom, or none (a value of neither kind, a table
  // that is not there or did not decode).
  const THuffmanTable* Select(int32_t selection, std::initializer_list<int> standard, int32_t custom) {
    // Custom selections consume tables in call order: two selections equal to 3 get FCustom[0],
    // then FCustom[1]. The order of the caller's Select calls therefore decides which table each
    // value gets.
    if (selection == custom) {
      if (FNext >= FCustom.size()) return nullptr;
      const THuffmanTable* table = FCustom[FNext++];
      return table->Empty() ? nullptr : table;
    }
    // The selection indexes the standard list: selection 1 with {4, 5} gives standard table 5, and
    // selection 2 with {4, 5} gives none.
    if (selection < 0 || size_t(selection) >= standard.size()) return nullptr;
    return &THuffmanDecoder::StandardTable(standard.begin()[selection]);
  }

 private:
  std::vector<const THuffmanTable*> FCustom;
  size_t FNext = 0;
};

}  // namespace

// ---- Text region decoding -------------------------------------------------

void TJBIG2Bitmap::DecodeTextRegion(const TTextRegionParams& p, TArithmeticDecoder& arith, THuffmanDecoder& huff,
                                    TStreamReader& reader) {
  // Every pixel starts at the default, so places no instance covers keep it.
  FillWith(uint8_t(p.DefPixel));
  // In Huffman mode a missing table counts as a failed decode; the arithmetic path ignores the
  // table.
  auto value = [&](const THuffmanTable* table, TArithmeticDecoderStats& stats, int32_t& v) {
    if (p.Huffman) return table && huff.DecodeValue(*table, v);
    return arith.DecodeInteger(stats, v);
  };
  auto exhausted = [&] { return p.Huffman ? reader.Overrun : arith.Exhausted(); };
  // With LogStrips 2, strips is 4, and T values are coded in strip units.
  const int64_t strips = int64_t(1) << p.LogStrips;
  int32_t dt = 0;
  if (!value(p.DT, arith.IADT, dt)) return;
  // The first DT sets the starting strip: dt = 1 with 4 strips gives -4. Each strip's own DT is
  // added in strip units on top of it.
  int64_t stripT = -int64_t(dt) * strips;
  int64_t firstS = 0;
  int64_t instances = 0;
  // Pixels left to draw; each instance's area is taken off, and drawing stops once it goes
  // negative.
  int64_t budget = DrawingBudget();
  // Glyphs take a few pixels each: a region holds far fewer instances than
  // this, however damaged counts read.
  int64_t instanceBudget = int64_t(Width) * Height / 4 + 65536;
  while (instances < p.NumInstances && !exhausted() && !Factory->OverBudget()) {
    if (!value(p.DT, arith.IADT, dt)) return;
    stripT += int64_t(dt) * strips;
    int32_t dfs = 0;
    if (!value(p.FS, arith.IAFS, dfs)) return;
    // FS is a delta from the previous strip's first S, not from zero.
    firstS += dfs;
    int64_t curS = firstS;
    for (;;) {
      int64_t curT = 0;
      // With one strip there is no offset within the strip. Otherwise it is LogStrips raw bits in
      // Huffman mode, or an IAIT integer.
      if (strips != 1) {
        if (p.Huffman) {
          curT = huff.NextBits(p.LogStrips);
        } else {
          int32_t t = 0;
          arith.DecodeInteger(arith.IAIT, t);
          curT = t;
        }
      }
      const int64_t t = stripT + curT;
      int64_t id;
      // Arithmetic IDs use SymCodeLength bits of IAID. Huffman IDs come from the region's own ID
      // table, or from plain bits when no table is set, as in aggregate symbols. A failed table
      // decode gives -1, which draws nothing but still counts as an instance.
      if (!p.Huffman) {
        id = arith.DecodeSymbolId(p.SymCodeLength);
      } else if (p.SymbolIds) {
        int32_t v = 0;
        id = huff.DecodeValue(*p.SymbolIds, v) ? v : -1;
      } else {
        id = huff.NextBits(p.SymCodeLength);
      }
      // IDs outside the symbol count, or entries still null in the vector, leave nothing to draw.
      if (id >= 0 && id < p.NumSymbols && p.Symbols && size_t(id) < p.Symbols->size()) {
        const TJBIG2Bitmap* symbol = (*p.Symbols)[size_t(id)];
        int32_t ri = 0;
        if (p.Refine) {
          if (p.Huffman) ri = huff.NextBit();
          else arith.DecodeInteger(arith.IARI, ri);
        }
        const TJBIG2Bitmap* instance = symbol;
        if (ri && symbol) {
          int32_t rdw = 0, rdh = 0, rdx = 0, rdy = 0;
          value(p.RDW, arith.IARDW, rdw);
          value(p.RDH, arith.IARDH, rdh);
          value(p.RDX, arith.IARDX, rdx);
          value(p.RDY, arith.IARDY, rdy);
          int32_t size = 0;
          size_t dataStart = 0;
          // Huffman-coded refinement data is byte-aligned and run by a restarted arithmetic
          // decoder. Afterwards the reader is moved to exactly dataStart + size, so the Huffman
          // stream resumes there however much the refinement read; a negative size counts as 0.
          if (p.Huffman) {
            value(p.RSize, arith.IARDX, size);
            huff.ByteAlign();
            dataStart = reader.BytePosition;
            arith.StartDecoder();
          }
          // The refined size is the symbol's size plus the deltas: width 10 with rdw -2 gives 8.
          const int64_t w = int64_t(symbol->Width) + rdw, h = int64_t(symbol->Height) + rdh;
          TJBIG2Bitmap* refined = Factory->NewBitmap(w, h);
          // The offsets of damaged data may pass 32 bits; any offset past
          // the bitmaps' sides reads the same white reference.
          auto offset = [](int32_t delta, int32_t shift) {
            // The reference offset is floor(delta / 2) plus the shift, since >> rounds down for
            // negatives: rdw -3 with rdx 1 gives -2 + 1 = -1.
            return int32_t(std::clamp<int64_t>(int64_t(delta >> 1) + shift, INT32_MIN, INT32_MAX));
          };
          refined->DecodeRefinementRegion(p.RTemplate, false, *symbol, offset(rdw, rdx), offset(rdh, rdy), p.RATX,
                                          p.RATY, arith);
          if (p.Huffman) reader.MoveTo(dataStart + size_t(std::max(size, 0)));
          instance = refined;
        }
        if (instance) {
          const int64_t iw = instance->Width, ih = instance->Height;
          int64_t x, y;
          // T names the bottom row for corners 0 and 2, so with t 20 and height 5 the top row is
          // 16. Transposed, corners 2 and 3 make T the right column instead.
          if (!p.Transposed) {
            x = curS;
            y = (p.RefCorner == 0 || p.RefCorner == 2) ? t - (ih - 1) : t;
          } else {
            x = (p.RefCorner == 2 || p.RefCorner == 3) ? t - (iw - 1) : t;
            y = curS;
          }
          budget -= iw * ih;
          if (budget < 0) return;
          Compose(*instance, x, y, p.CombOp);
          // S moves to the instance's far edge; adding DS and DsOffset then spaces the next one.
          // Width 8, DS 1 and offset 0 put the next S 8 further on.
          curS += (p.Transposed ? ih : iw) - 1;
        }
      }
      // Every ID read counts, drawn or not, so bad IDs still bring the loop to its end.
      ++instances;
      // Damaged data may never end its strip, or ask for billions of
      // instances.
      if (instances > p.NumInstances || --instanceBudget < 0 || exhausted() || Factory->OverBudget()) return;
      int32_t ids = 0;
      // When DS does not decode, the strip ends and the outer loop reads the next strip's DT.
      if (!value(p.DS, arith.IADS, ids)) break;
      curS += int64_t(ids) + p.DsOffset;
    }
  }
}

// ---- Symbol dictionaries --------------------------------------------------

void TSymbolDictionarySegment::DecodeSegment() {
  // The two flag bytes are read big-endian before any field that depends on them.
  Flags.SetFlags(int32_t(Reader.NextBytesBE(2)));
  const bool huffman = Flags.FlagValue("SD_HUFF") != 0;
  const bool refAgg = Flags.FlagValue("SD_REF_AGG") != 0;
  const int32_t templ = Flags.FlagValue("SD_TEMPLATE");
  const int32_t rTempl = Flags.FlagValue("SD_R_TEMPLATE");
  // AT pixels exist only for arithmetic generic coding: 4 for template 0, 1 for the others.
  if (!huffman) Reader.ReadAT(templ == 0 ? 4 : 1, ATX, ATY);
  if (refAgg && rTempl == 0) Reader.ReadAT(2, RATX, RATY);
  ExportedCount = int32_t(Reader.NextBytesBE(4));
  NewCount = int32_t(Reader.NextBytesBE(4));

  std::vector<TJBIG2Bitmap*> symbols;
  const TSymbolDictionarySegment* last = nullptr;
  if (!InputSymbols(*this, symbols, &last)) return;
  const int64_t inCount = int64_t(symbols.size());
  // Through uint32, newCount is never negative. A NewCount of 2^31 or more shows up as negative in
  // NewCount and is refused just below.
  const int64_t newCount = uint32_t(NewCount);
  if (NewCount < 0 || ExportedCount < 0 || inCount + newCount > TJBIG2Limits::MaxSymbols) return;
  const int64_t total = inCount + newCount;
  // Input symbols come first, and the new symbols' slots follow as nulls until decoded. IDs index
  // this combined vector.
  symbols.resize(size_t(total), nullptr);
  // The ID width covers input and new symbols together: 3 input plus 5 new gives 8, hence 3 bits.
  const int32_t codeLength = CodeLength(total);

  const THuffmanTable *dh = nullptr, *dw = nullptr, *bmSize = nullptr, *aggInst = nullptr;
  if (huffman) {
    // Custom tables go to DH, DW, BM_SIZE and AGG_INST in that order, as TTableSelection hands
    // them out.
    TTableSelection tables(*this);
    dh = tables.Select(Flags.FlagValue("SD_HUFF_DH"), {4, 5}, 3);
    dw = tables.Select(Flags.FlagValue("SD_HUFF_DW"), {2, 3}, 3);
    bmSize = tables.Select(Flags.FlagValue("SD_HUFF_BM_SIZE"), {1}, 1);
    aggInst = tables.Select(Flags.FlagValue("SD_HUFF_AGG_INST"), {1}, 1);
    // Without a table it needs the dictionary decodes nothing.
    if (!dh || !dw || !bmSize || (refAgg && !aggInst)) return;
  } else {
    // Generic contexts continue from the last referred dictionary only when it is flagged and such
    // a dictionary exists; otherwise they start fresh.
    const bool reuse = Flags.FlagValue("BITMAP_CC_USED") && last;
    ArithmeticDecoder.ResetGenericContexts(templ, reuse ? last->RetainedGeneric.get() : nullptr);
    ArithmeticDecoder.ResetIntegerContexts(codeLength);
    ArithmeticDecoder.StartDecoder();
  }
  // Refinement contexts are set in both modes, since refinement data is always arithmetic-coded,
  // even inside Huffman-coded dictionaries.
  if (refAgg) {
    const bool reuse = Flags.FlagValue("BITMAP_CC_USED") && last;
    ArithmeticDecoder.ResetRefinementContexts(rTempl, reuse ? last->RetainedRefinement.get() : nullptr);
  }
  auto value = [&](const THuffmanTable* table, TArithmeticDecoderStats& stats, int32_t& v) {
    if (huffman) return HuffmanDecoder.DecodeValue(*table, v);
    return ArithmeticDecoder.DecodeInteger(stats, v);
  };
  auto exhausted = [&] { return huffman ? Reader.Overrun : ArithmeticDecoder.Exhausted(); };
  TJBIG2BitmapFactory& factory = Decoder.BitmapFactory;

  int64_t decoded = 0, classHeight = 0;
  std::vector<int64_t> widths;
  // Every height class holds a symbol at least: more classes than symbols
  // come only from damaged data.
  for (int64_t classes = 0; decoded < newCount && classes <= newCount && !exhausted() && !factory.OverBudget();
       ++classes) {
    int32_t dhValue = 0;
    if (!value(dh, ArithmeticDecoder.IADH, dhValue)) break;
    classHeight += dhValue;
    // Heights are deltas that add up; a sum outside 0 .. INT32_MAX ends the dictionary.
    if (classHeight < 0 || classHeight > INT32_MAX) break;
    int64_t symWidth = 0, totWidth = 0;
    const int64_t firstInClass = decoded;
    widths.clear();
    bool damaged = false;
    // One pass per symbol of the height class. A DW that does not decode ends the class normally,
    // while the checks below end the whole dictionary.
    for (;;) {
      int32_t dwValue = 0;
      if (!value(dw, ArithmeticDecoder.IADW, dwValue)) break;
      if (decoded >= newCount || exhausted() || factory.OverBudget()) {
        damaged = true;
        break;
      }
      symWidth += dwValue;
      if (symWidth < 0 || symWidth > INT32_MAX) {
        damaged = true;
        break;
      }
      TJBIG2Bitmap* symbol = nullptr;
      // Three paths: arithmetic generic bitmaps, refinement or aggregate symbols (either mode), or
      // Huffman widths gathered for one collective bitmap per class.
      if (!huffman || refAgg) {
        if (!refAgg) {
          symbol = factory.NewBitmap(symWidth, classHeight);
          symbol->DecodeGenericRegion(false, templ, false, nullptr, ATX, ATY, 0, ArithmeticDecoder, MMRDecoder);
        } else {
          int32_t instances = 0;
          if (!value(aggInst, ArithmeticDecoder.IAAI, instances)) {
            damaged = true;
            break;
          }
          symbol = factory.NewBitmap(symWidth, classHeight);
          if (instances == 1) {
            int64_t id;
            int32_t rdx = 0, rdy = 0, size = 0;
            size_t dataStart = 0;
            if (huffman) {
              // Huffman mode reads the ID as plain bits, the offsets with standard table 15 and
              // the data size with table 1. It then aligns and restarts the arithmetic decoder
              // where the refinement data begins.
              id = HuffmanDecoder.NextBits(codeLength);
              value(&THuffmanDecoder::StandardTable(15), ArithmeticDecoder.IARDX, rdx);
              value(&THuffmanDecoder::StandardTable(15), ArithmeticDecoder.IARDY, rdy);
              value(&THuffmanDecoder::StandardTable(1), ArithmeticDecoder.IARDX, size);
              HuffmanDecoder.ByteAlign();
              dataStart = Reader.BytePosition;
              ArithmeticDecoder.StartDecoder();
            } else {
              id = ArithmeticDecoder.DecodeSymbolId(codeLength);
              ArithmeticDecoder.DecodeInteger(ArithmeticDecoder.IARDX, rdx);
              ArithmeticDecoder.DecodeInteger(ArithmeticDecoder.IARDY, rdy);
            }
            // Only symbols decoded before this one can be referred to.
            const TJBIG2Bitmap* reference = id < inCount + decoded ? symbols[size_t(id)] : nullptr;
            // Without a reference the symbol stays the blank bitmap just made.
            if (reference)
              symbol->DecodeRefinementRegion(rTempl, false, *reference, rdx, rdy, RATX, RATY, ArithmeticDecoder);
            if (huffman) Reader.MoveTo(dataStart + size_t(std::max(size, 0)));
          } else {
            // Several instances form a small text region drawn into the symbol, with refinement on
            // and the top-left corner as reference. In Huffman mode it uses fixed standard tables.
            TTextRegionParams t;
            t.Huffman = huffman;
            t.Refine = true;
            t.RefCorner = 1;
            t.RTemplate = rTempl;
            std::copy_n(RATX, 2, t.RATX);
            std::copy_n(RATY, 2, t.RATY);
            if (huffman) {
              t.FS = &THuffmanDecoder::StandardTable(6);
              t.DS = &THuffmanDecoder::StandardTable(8);
              t.DT = &THuffmanDecoder::StandardTable(11);
              t.RDW = t.RDH = t.RDX = t.RDY = &THuffmanDecoder::StandardTable(15);
              t.RSize = &THuffmanDecoder::StandardTable(1);
            }
            t.Symbols = &symbols;
            // Only symbols before this one are drawable, so a symbol cannot be built from itself
            // or from later ones.
            t.NumSymbols = inCount + decoded;
            t.SymCodeLength = codeLength;
            t.NumInstances = instances;
            symbol->DecodeTextRegion(t, ArithmeticDecoder, HuffmanDecoder, Reader);
          }
        }
      } else {
        widths.push_back(symWidth);
        totWidth += symWidth;
      }
      // In the collective case the slot stays null until the class bitmap is split below.
      symbols[size_t(inCount + decoded)] = symbol;
      ++decoded;
    }
    if (damaged) break;
    if (huffman && !refAgg) {
      // The class's symbols side by side in one collective bitmap.
      int32_t size = 0;
      if (!HuffmanDecoder.DecodeValue(*bmSize, size)) break;
      HuffmanDecoder.ByteAlign();
      TJBIG2Bitmap* collective = factory.NewBitmap(totWidth, classHeight);
      const size_t start = Reader.BytePosition;
      // Size 0 means uncompressed rows padded to whole bytes, bits most significant first: a total
      // width of 13 takes 2 bytes a row, and pixel 9 is bit 6 of byte 1.
      if (size == 0) {
        const size_t rowBytes = size_t((totWidth + 7) / 8);
        for (int32_t y = 0; y < collective->Height; ++y) {
          uint8_t* row = collective->Row(y);
          for (int32_t x = 0; x < collective->Width; ++x)
            row[x] = (Reader.ByteAt(start + size_t(y) * rowBytes + size_t(x >> 3)) >> (7 - (x & 7))) & 1;
        }
        Reader.MoveTo(start + rowBytes * size_t(classHeight));
      } else {
        // Otherwise size bytes are decoded as a generic region, and the reader is moved past
        // exactly those bytes.
        collective->DecodeGenericRegion(true, 0, false, nullptr, ATX, ATY, size, ArithmeticDecoder, MMRDecoder);
        Reader.MoveTo(start + size_t(std::max(size, 0)));
      }
      int64_t x = 0;
      // Symbols take consecutive columns of the collective bitmap: widths 4 and 6 give columns
      // 0..3 and 4..9.
      for (size_t i = 0; i < widths.size(); ++i) {
        symbols[size_t(inCount + firstInClass) + i] =
            collective->ExtractRegion(x, 0, int32_t(classHeight), int32_t(widths[i]));
        x += widths[i];
      }
    }
  }

  // Export flags: runs of symbols, alternately not exported and exported.
  bool exporting = false;
  int64_t index = 0;
  const THuffmanTable& runs = THuffmanDecoder::StandardTable(1);
  // Runs alternate, so there are at most two per symbol (and the first).
  for (int64_t runCount = 0; index < total && runCount <= 2 * total + 1 && !exhausted(); ++runCount) {
    int32_t run = 0;
    // A run longer than the symbols left, or one that fails to decode, ends the flags.
    if (!value(&runs, ArithmeticDecoder.IAEX, run) || run < 0 || run > total - index) break;
    // Export stops at ExportedCount. A symbol that never decoded is exported as an empty bitmap,
    // so the positions of later exported symbols stay the same.
    if (exporting)
      for (int64_t i = index; i < index + run && int64_t(Exported.size()) < ExportedCount; ++i)
        Exported.push_back(symbols[size_t(i)] ? symbols[size_t(i)] : factory.NewBitmap(0, 0));
    index += run;
    exporting = !exporting;
  }
  // Contexts are kept only when flagged, for a later dictionary that refers to this one to reuse
  // (see the reuse above).
  if (!huffman && Flags.FlagValue("BITMAP_CC_RETAINED")) {
    RetainedGeneric = ArithmeticDecoder.GenericContexts.Clone();
    if (refAgg) RetainedRefinement = ArithmeticDecoder.RefinementContexts.Clone();
  }
}

// ---- Text regions ---------------------------------------------------------

void TTextRegionSegment::DecodeSegment() {
  // The region segment's part is decoded first, so the reader stands at the text region's flags.
  TRegionSegment::DecodeSegment();
  Flags.SetFlags(int32_t(Reader.NextBytesBE(2)));
  const bool huffman = Flags.FlagValue("SB_HUFF") != 0;
  const bool refine = Flags.FlagValue("SB_REFINE") != 0;
  // Huffman table selections are present only in Huffman mode.
  if (huffman) HuffmanFlags.SetFlags(int32_t(Reader.NextBytesBE(2)));
  if (refine && Flags.FlagValue("SB_R_TEMPLATE") == 0) Reader.ReadAT(2, RATX, RATY);
  InstanceCount = Reader.NextBytesBE(4);

  std::vector<TJBIG2Bitmap*> symbols;
  // Too many input symbols leave the region unplaced.
  if (!InputSymbols(*this, symbols, nullptr)) return;
  const int64_t count = int64_t(symbols.size());
  TTextRegionParams t;
  t.Huffman = huffman;
  t.Refine = refine;
  t.LogStrips = Flags.FlagValue("LOG_SB_STRIPES");
  t.RefCorner = Flags.FlagValue("REF_CORNER");
  t.Transposed = Flags.FlagValue("TRANSPOSED") != 0;
  t.CombOp = Flags.FlagValue("SB_COMB_OP");
  t.DefPixel = Flags.FlagValue("SB_DEF_PIXEL");
  t.DsOffset = Flags.FlagValue("SB_DS_OFFSET");
  t.RTemplate = Flags.FlagValue("SB_R_TEMPLATE");
  std::copy_n(RATX, 2, t.RATX);
  std::copy_n(RATY, 2, t.RATY);
  t.Symbols = &symbols;
  t.NumSymbols = count;
  // 300 symbols give a 9-bit ID, since 256 < 300 ≤ 512.
  t.SymCodeLength = CodeLength(count);
  t.NumInstances = InstanceCount;

  THuffmanTable symbolIds;
  if (huffman) {
    TTableSelection tables(*this);
    // Custom tables are handed out in this order of calls: FS, DS, DT, RDW, RDH, RDX, RDY, then
    // RSIZE.
    t.FS = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_FS"), {6, 7}, 3);
    t.DS = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_DS"), {8, 9, 10}, 3);
    t.DT = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_DT"), {11, 12, 13}, 3);
    t.RDW = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_RDW"), {14, 15}, 3);
    t.RDH = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_RDH"), {14, 15}, 3);
    t.RDX = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_RDX"), {14, 15}, 3);
    t.RDY = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_RDY"), {14, 15}, 3);
    t.RSize = tables.Select(HuffmanFlags.FlagValue("SB_HUFF_RSIZE"), {1}, 1);
    // Without a table it needs the region is left out.
    if (!t.FS || !t.DS || !t.DT || (refine && (!t.RDW || !t.RDH || !t.RDX || !t.RDY || !t.RSize))) return;
    // The symbol ID code lengths, themselves run-length coded.
    HuffmanDecoder.ByteAlign();
    std::vector<THuffmanLine> runLines;
    // Thirty-five 4-bit prefix lengths build the run-code table. Values 0..31 are code lengths.
    // 259 plus 2 bits gives 259..262, repeating the previous length 3..6 times. 515 plus 3 bits
    // gives 3..10 zeros, and 523 plus 7 bits gives 11..138 zeros.
    for (int32_t i = 0; i < 35; ++i) {
      const int32_t length = int32_t(HuffmanDecoder.NextBits(4));
      if (i < 32) runLines.push_back({i, length, 0, 0});
      else if (i == 32) runLines.push_back({259, length, 2, 0});
      else if (i == 33) runLines.push_back({515, length, 3, 0});
      else runLines.push_back({523, length, 7, 0});
    }
    const THuffmanTable runTable = THuffmanDecoder::AssignCodes(std::move(runLines));
    std::vector<THuffmanLine> idLines;
    idLines.reserve(size_t(count));
    int32_t previous = 0;
    while (int64_t(idLines.size()) < count && !Reader.Overrun) {
      int32_t v = 0;
      if (!HuffmanDecoder.DecodeValue(runTable, v)) break;
      int64_t repeat = 1;
      int32_t length = v;
      // For example, v 520 gives 8 zero lengths and v 260 gives 4 copies of the previous length; a
      // repeat is cut off at count.
      if (v > 512) {
        repeat = v - 512, length = 0;
      } else if (v > 256) {
        repeat = v - 256, length = previous;
      }
      for (int64_t r = 0; r < repeat && int64_t(idLines.size()) < count; ++r)
        idLines.push_back({int32_t(idLines.size()), length, 0, 0});
      // After a run of zeros, a following repeat repeats 0.
      previous = length;
    }
    // Symbols left without a length get a default line. Each line's RangeLow is then set to its
    // index, so symbol i decodes as value i.
    idLines.resize(size_t(count), THuffmanLine{});
    for (size_t i = 0; i < idLines.size(); ++i) idLines[i].RangeLow = int32_t(i);
    symbolIds = THuffmanDecoder::AssignCodes(std::move(idLines));
    HuffmanDecoder.ByteAlign();
    t.SymbolIds = &symbolIds;
  } else {
    ArithmeticDecoder.ResetIntegerContexts(t.SymCodeLength);
    ArithmeticDecoder.StartDecoder();
  }
  // Refinement contexts always start fresh here; nothing is reused from a dictionary.
  if (refine) ArithmeticDecoder.ResetRefinementContexts(t.RTemplate, nullptr);
  // The region is drawn at its own size, then placed on the page.
  TJBIG2Bitmap* region = Decoder.BitmapFactory.NewBitmap(uint32_t(RegionWidth), uint32_t(RegionHeight));
  region->DecodeTextRegion(t, ArithmeticDecoder, HuffmanDecoder, Reader);
  PlaceRegion(*region, false);
}
