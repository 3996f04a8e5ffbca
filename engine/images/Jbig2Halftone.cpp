// SPDX-License-Identifier: Apache-2.0
// JBIG2 pattern dictionaries and halftone regions: a gray-scale image on a
// grid, each cell drawn with the pattern its gray value selects.
#include <algorithm>

#include "images/Jbig2Decoder.h"

void TPatternDictionarySegment::DecodeSegment() {
  Flags.SetFlags(Reader.NextByte());
  PatternWidth = Reader.NextByte();
  PatternHeight = Reader.NextByte();
  GrayMax = Reader.NextBytesBE(4);
  const bool mmr = Flags.FlagValue("HD_MMR") != 0;
  const int32_t templ = Flags.FlagValue("HD_TEMPLATE");
  const int64_t count = GrayMax + 1;
  // The collective bitmap holds every pattern side by side: refused past
  // the caps before anything is made.
  if (PatternWidth <= 0 || PatternHeight <= 0 || count * PatternWidth * PatternHeight > TJBIG2Limits::MaxPixels)
    return;
  if (!mmr) {
    ArithmeticDecoder.ResetGenericContexts(templ, nullptr);
    ArithmeticDecoder.StartDecoder();
  }
  TJBIG2Bitmap* collective = Decoder.BitmapFactory.NewBitmap(count * PatternWidth, PatternHeight);
  if (collective->Width == 0) return;
  const int32_t atX[4] = {-PatternWidth, -3, 2, -2}, atY[4] = {0, -1, -2, -2};
  collective->DecodeGenericRegion(mmr, templ, false, nullptr, atX, atY, std::max<int64_t>(Header.DataLength - 7, 0),
                                  ArithmeticDecoder, MMRDecoder);
  // The patterns' list is counted with their bitmaps.
  if (!Decoder.BitmapFactory.Reserve(count * int64_t(sizeof(TJBIG2Bitmap*)))) return;
  PatternCount = count;
  Patterns.reserve(size_t(count));
  for (int64_t i = 0; i < count && !Decoder.BitmapFactory.OverBudget(); ++i)
    Patterns.push_back(collective->ExtractRegion(i * PatternWidth, 0, PatternHeight, PatternWidth));
}

void THalftoneRegionSegment::DecodeSegment() {
  TRegionSegment::DecodeSegment();
  Flags.SetFlags(Reader.NextByte());
  const int64_t gridWidth = Reader.NextBytesBE(4), gridHeight = Reader.NextBytesBE(4);
  const int64_t gridX = int32_t(Reader.NextBytesBE(4)), gridY = int32_t(Reader.NextBytesBE(4));
  const int64_t stepX = Reader.NextBytesBE(2), stepY = Reader.NextBytesBE(2);
  // The patterns: the first referred-to segment, which must be a pattern
  // dictionary.
  if (Header.ReferredSegments.empty()) return;
  const auto* dict =
      dynamic_cast<const TPatternDictionarySegment*>(Decoder.SegmentByNumber(Header.ReferredSegments[0]));
  if (!dict || dict->Patterns.empty()) return;
  const int64_t patterns = dict->PatternCount;
  int32_t bitsPerPixel = 0;
  while (bitsPerPixel < 32 && (int64_t(1) << bitsPerPixel) < patterns) ++bitsPerPixel;
  const int64_t patternWidth = dict->Patterns[0]->Width, patternHeight = dict->Patterns[0]->Height;
  const bool mmr = Flags.FlagValue("H_MMR") != 0;
  const int32_t templ = Flags.FlagValue("H_TEMPLATE");
  const bool skipping = Flags.FlagValue("H_ENABLE_SKIP") != 0;
  // Grid sides come from the file as 32-bit values: each is capped before
  // their product is taken.
  if (gridWidth > TJBIG2Limits::MaxPixels || gridHeight > TJBIG2Limits::MaxPixels ||
      gridWidth * gridHeight > TJBIG2Limits::MaxPixels)
    return;
  if (!mmr) {
    ArithmeticDecoder.ResetGenericContexts(templ, nullptr);
    ArithmeticDecoder.StartDecoder();
  }
  TJBIG2BitmapFactory& factory = Decoder.BitmapFactory;
  TJBIG2Bitmap* region = factory.NewBitmap(uint32_t(RegionWidth), uint32_t(RegionHeight));
  region->FillWith(uint8_t(Flags.FlagValue("H_DEF_PIXEL")));

  auto cellX = [&](int64_t mg, int64_t ng) { return (gridX + mg * stepY + ng * stepX) >> 8; };
  auto cellY = [&](int64_t mg, int64_t ng) { return (gridY + mg * stepX - ng * stepY) >> 8; };
  TJBIG2Bitmap* skip = nullptr;
  if (skipping) {
    skip = factory.NewBitmap(gridWidth, gridHeight);
    for (int32_t mg = 0; mg < skip->Height; ++mg)
      for (int32_t ng = 0; ng < skip->Width; ++ng) {
        const int64_t x = cellX(mg, ng), y = cellY(mg, ng);
        if (x + patternWidth <= 0 || x >= region->Width || y + patternHeight <= 0 || y >= region->Height)
          skip->PutPixel(ng, mg, 1);
      }
  }

  // The gray values, one bit plane at a time from the most significant,
  // undoing the planes' Gray coding as they arrive.
  if (gridWidth <= 0 || gridHeight <= 0 || !factory.Reserve(gridWidth * gridHeight * 4)) return;
  std::vector<uint32_t> gray(size_t(gridWidth * gridHeight), 0);
  const int32_t atX[4] = {templ <= 1 ? 3 : 2, -3, 2, -2}, atY[4] = {-1, -1, -2, -2};
  for (int32_t plane = 0; plane < bitsPerPixel; ++plane) {
    TJBIG2Bitmap* bits = factory.NewBitmap(gridWidth, gridHeight);
    if (bits->Width == 0) return;
    bits->DecodeGenericRegion(mmr, templ, false, skip, atX, atY, -1, ArithmeticDecoder, MMRDecoder);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = (gray[i] << 1) | ((bits->Pixels[i] ^ gray[i]) & 1);
  }

  const int32_t op = Flags.FlagValue("H_COMB_OP");
  int64_t budget = region->DrawingBudget();
  for (int64_t mg = 0; mg < gridHeight && budget >= 0; ++mg)
    for (int64_t ng = 0; ng < gridWidth; ++ng) {
      if (skip && skip->PixelAt(ng, mg)) continue;
      const uint32_t g = gray[size_t(mg * gridWidth + ng)];
      // A gray value past the dictionary (damaged data) draws nothing.
      if (g >= dict->Patterns.size()) continue;
      budget -= patternWidth * patternHeight + 1;
      region->Compose(*dict->Patterns[g], cellX(mg, ng), cellY(mg, ng), op);
    }
  PlaceRegion(*region, false);
}
