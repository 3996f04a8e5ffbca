// SPDX-License-Identifier: Apache-2.0
// Our JBIG2 decoder (ITU-T T.88): the embedded form that PDF streams use
// (segments only, optional global segments from a JBIG2Globals stream) and
// the stand-alone file form (file header, sequential or random access).
//
// For callers:
// - The only door is TJBIG2Decoder: Decode the stream (and globals), then
//   fetch the rows of page 1, one byte per pixel, 1 for black.
// - Nothing here throws on bad data. Reads past the end of a segment give
//   zeros; damaged data ends in an empty or partial page. Sizes read from the
//   file are capped before anything is allocated: a bitmap over MaxPixels is
//   refused (it comes out 0 x 0 and draws nothing).
// - Every decode has a pixel budget: what its bitmaps may take in all, sized
//   by the picture it makes (the caller's picture size, or the page that
//   the stream declares). The caller's picture also bounds the page: what
//   lies beyond its Width or Height is never shown, so it is never made. Decoding a pixel costs the same as
//   holding it, so the budget bounds time and memory alike. A decode that
//   reaches it stops there and fails, and the bridge says so in Error.
// - Each segment is decoded inside its own data: the next header is read at
//   the end that the previous header declared, so one misread segment loses
//   only itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformMemory.h"

using TJBIG2ByteArray = std::vector<uint8_t>;
// A bitmap's pixels, one byte each: a page or a region the size of a page
// is megabytes, whose blocks come zeroed and, where large, in huge pages
// (see TLargeBlockAllocator), and go back at once when the bitmap goes;
// they only ever grow.
using TJBIG2Pixels = std::vector<uint8_t, TLargeBlockAllocator<uint8_t, false>>;
using TJBIG2IntegerArray = std::vector<int32_t>;
using TJBIG2SmallintArray = std::vector<int16_t>;

// Limits on what a file can make us allocate.
struct TJBIG2Limits {
  static constexpr int64_t MaxPixels = int64_t(1) << 28;       // one bitmap
  static constexpr int64_t MaxTotalBytes = int64_t(1) << 30;   // every bitmap of one decode, whatever its budget
  // The budget of a picture of n pixels is n * BudgetPerShownPixel +
  // BudgetFloor (capped by MaxTotalBytes). Real streams, shared symbol
  // dictionaries included, take under 5 bytes per pixel shown (halftones
  // the most); the floor leaves room for small pictures with large
  // dictionaries.
  static constexpr int64_t BudgetPerShownPixel = 16;
  static constexpr int64_t BudgetFloor = int64_t(32) << 20;
  // Each bitmap made counts this much besides its pixels (its object and
  // the factory's record of it), so that millions of empty ones are bounded
  // too.
  static constexpr int64_t BitmapOverhead = 128;
  static int64_t BudgetFor(int64_t shownPixels);
  static constexpr int64_t MaxSymbols = int64_t(1) << 20;      // one symbol array
  static constexpr int64_t MaxReferredCount = int64_t(1) << 16;
  // Decisions that an arithmetic decoder takes from the filler past the end
  // of its data. A coder's own end leaves a few bytes of the register to
  // fill, worth under two million decisions even in the most skewed
  // contexts; beyond this the data has run out.
  static constexpr int64_t MaxDecisionsPastEnd = int64_t(1) << 23;
};

// Bytes and bits of the segment being decoded. Reads at or past Limit give
// zeros and set Overrun.
class TStreamReader {
 public:
  TStreamReader() = default;
  TStreamReader(const uint8_t* data, size_t size) : Data(data), Size(size), Limit(size) {}

  uint8_t NextByte();
  uint32_t NextBytesBE(int count);  // count bytes as a big-endian number
  int32_t NextBit();
  uint32_t NextBits(int n);
  void MoveBy(int64_t count);
  void MoveTo(size_t position);
  void ByteAlign();
  // count AT offsets as signed bytes, x and y interleaved in the data.
  void ReadAT(int count, int32_t* x, int32_t* y);
  bool AtEnd() const { return BytePosition >= Limit; }
  size_t Remaining() const { return BytePosition < Limit ? Limit - BytePosition : 0; }
  // The byte at position (absolute), 0 at or past Limit.
  uint8_t ByteAt(size_t position) const { return position < Limit ? Data[position] : 0; }

  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Limit = 0;  // end of the readable bytes (the segment's data end)
  size_t BytePosition = 0;
  int32_t BitPosition = 7;
  bool Overrun = false;
};

// The MQ coder's probability states (T.88 Table E.1): Qe, the next state
// after an MPS and after an LPS, and whether an LPS swaps the MPS.
struct TMQState {
  uint16_t Qe;
  uint8_t NMPS, NLPS, Switch;
};
extern const TMQState kMQStates[47];

// One table of arithmetic coding contexts: (state index << 1) | MPS.
class TArithmeticDecoderStats {
 public:
  explicit TArithmeticDecoderStats(size_t size = 2) : Entries(size, 0) {}
  void Reset() { std::fill(Entries.begin(), Entries.end(), uint8_t(0)); }
  void CopyFrom(const TArithmeticDecoderStats& other);
  std::unique_ptr<TArithmeticDecoderStats> Clone() const {
    return std::make_unique<TArithmeticDecoderStats>(*this);
  }
  size_t ContextSize() const { return Entries.size(); }
  std::vector<uint8_t> Entries;
};

// The MQ decoder of T.88 Annex E with the integer procedures of Annex A.
class TArithmeticDecoder {
 public:
  explicit TArithmeticDecoder(TStreamReader& reader);

  // INITDEC at the reader's byte position.
  void StartDecoder();
  int32_t DecodeDecision(TArithmeticDecoderStats& table, uint32_t context);
  // IAx: false for OOB (value then 0).
  bool DecodeInteger(TArithmeticDecoderStats& table, int32_t& value);
  // IAID.
  uint32_t DecodeSymbolId(int32_t codeLength);

  void ResetGenericContexts(int32_t templ, const TArithmeticDecoderStats* retained);
  void ResetRefinementContexts(int32_t templ, const TArithmeticDecoderStats* retained);
  void ResetIntegerContexts(int32_t codeLength);
  // The byte after the last one the decoder has taken in.
  size_t BytePosition() const { return Position; }
  // Far past the end of its data (a coder's own end takes a few bytes of
  // filler at most): loops whose counts come from the file stop instead of
  // decoding filler.
  bool Exhausted() const {
    return PastEnd > 256 || (PastEnd > 0 && Decisions - DecisionsAtEnd > TJBIG2Limits::MaxDecisionsPastEnd);
  }

  TArithmeticDecoderStats GenericContexts{2}, RefinementContexts{2};
  TArithmeticDecoderStats IADH{512}, IADW{512}, IAEX{512}, IAAI{512}, IADT{512}, IAIT{512}, IAFS{512},
      IADS{512}, IARDX{512}, IARDY{512}, IARDW{512}, IARDH{512}, IARI{512};
  TArithmeticDecoderStats IAID{2};

 private:
  void ByteIn();
  int32_t DecodeIntegerBit(TArithmeticDecoderStats& table);
  uint8_t Byte(size_t at) const;

  TStreamReader& Reader;
  size_t Position = 0;
  uint32_t CHigh = 0, CLow = 0, A = 0;
  int32_t CT = 0;
  uint32_t PREV = 0;
  int64_t PastEnd = 0;
  int64_t Decisions = 0, DecisionsAtEnd = 0;  // since StartDecoder; at the first filler byte
};

// A line of a Huffman table (T.88 Annex B).
struct THuffmanLine {
  int32_t RangeLow = 0;
  int32_t PrefixLength = 0;
  int32_t RangeLength = 0;  // -1 end of table, -2 OOB line, -3 lower-range line
  int32_t Code = 0;
};
inline constexpr int32_t kHuffmanEnd = -1, kHuffmanOOB = -2, kHuffmanLower = -3;

// A table ready to decode: its lines, and the lines ordered by (length, code).
struct THuffmanTable {
  std::vector<THuffmanLine> Lines;
  std::vector<int32_t> Order;       // line indices by (PrefixLength, Code)
  int32_t LengthStart[34] = {};     // first Order index of each prefix length
  bool Empty() const { return Order.empty(); }
  void Index();
};
using THuffmanTableArray = THuffmanTable;

class THuffmanDecoder {
 public:
  explicit THuffmanDecoder(TStreamReader& reader) : Reader(reader) {}

  // The standard tables B.1 to B.15 (n = 1..15).
  static const THuffmanTable& StandardTable(int n);
  // Canonical codes for the lines (T.88 B.3); lines of length 0 get none.
  // Builds the lookup.
  static THuffmanTable AssignCodes(std::vector<THuffmanLine> lines);
  // False for OOB (value then -1); a code that the table lacks is OOB too.
  bool DecodeValue(const THuffmanTable& table, int32_t& value);
  int32_t NextBit() { return Reader.NextBit(); }
  uint32_t NextBits(int n) { return Reader.NextBits(n); }
  void ByteAlign() { Reader.ByteAlign(); }

 private:
  TStreamReader& Reader;
};

class TJBIG2Bitmap;

// MMR (T.6) coded bitmaps, read through the fax decoder.
class TMMRDecoder {
 public:
  explicit TMMRDecoder(TStreamReader& reader) : Reader(reader) {}
  // Decodes bitmap's rows from the reader's position. dataLength >= 0: the
  // data takes that many bytes and the reader ends after them; -1: the data
  // ends with EOFB, which is consumed, and the reader ends at the next byte.
  void DecodeBitmap(TJBIG2Bitmap& bitmap, int64_t dataLength);

 private:
  TStreamReader& Reader;
};

class TJBIG2BitmapFactory;

// The parameters of text region decoding (also used for aggregate symbols).
struct TTextRegionParams {
  bool Huffman = false;
  bool Refine = false;
  int32_t LogStrips = 0;
  int32_t RefCorner = 0;
  bool Transposed = false;
  int32_t CombOp = 0;
  int32_t DefPixel = 0;
  int32_t DsOffset = 0;
  int32_t RTemplate = 0;
  int32_t RATX[2] = {}, RATY[2] = {};
  // Huffman tables (with Huffman only).
  const THuffmanTable *FS = nullptr, *DS = nullptr, *DT = nullptr, *RDW = nullptr, *RDH = nullptr,
                      *RDX = nullptr, *RDY = nullptr, *RSize = nullptr;
  const std::vector<TJBIG2Bitmap*>* Symbols = nullptr;  // entries may be null
  int64_t NumSymbols = 0;
  int32_t SymCodeLength = 0;
  const THuffmanTable* SymbolIds = nullptr;  // Huffman; none: SymCodeLength-bit IDs
  int64_t NumInstances = 0;
};

// One byte per pixel, 1 = black.
class TJBIG2Bitmap {
 public:
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitmapNumber = 0;
  TJBIG2Pixels Pixels;
  TJBIG2BitmapFactory* Factory = nullptr;

  uint8_t* Row(int32_t y) { return Pixels.data() + size_t(y) * size_t(Width); }
  const uint8_t* Row(int32_t y) const { return Pixels.data() + size_t(y) * size_t(Width); }
  uint8_t PixelAt(int64_t x, int64_t y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height ? Pixels[size_t(y) * size_t(Width) + size_t(x)] : 0;
  }
  void PutPixel(int64_t x, int64_t y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) Pixels[size_t(y) * size_t(Width) + size_t(x)] = v;
  }
  void FillWith(uint8_t value);
  void CopyRowFromAbove(int32_t y);
  // Combination operators: 0 OR, 1 AND, 2 XOR, 3 XNOR, 4 REPLACE; others draw nothing.
  void Compose(const TJBIG2Bitmap& source, int64_t x, int64_t y, int32_t op);
  TJBIG2Bitmap* ExtractRegion(int64_t x, int64_t y, int32_t height, int32_t width) const;
  // False when the factory's caps refuse the growth.
  bool GrowHeight(int32_t newHeight, uint8_t value);
  void CopyRowBytes(int32_t y, TJBIG2ByteArray& bytes) const;
  // How many source pixels the symbols or patterns drawn into this bitmap
  // may cover in all: far more than real pages use, and a bound on the work
  // that damaged counts can ask for.
  int64_t DrawingBudget() const;

  // at: x, y pairs (4 for template 0, else 1).
  void DecodeGenericRegion(bool mmr, int32_t templ, bool tpgdon, const TJBIG2Bitmap* skip,
                           const int32_t* atX, const int32_t* atY, int64_t mmrDataLength,
                           TArithmeticDecoder& arith, TMMRDecoder& mmrDecoder);
  void DecodeRefinementRegion(int32_t templ, bool tpgron, const TJBIG2Bitmap& reference, int32_t dx,
                              int32_t dy, const int32_t* atX, const int32_t* atY, TArithmeticDecoder& arith);
  // Draws the symbol instances into this bitmap.
  void DecodeTextRegion(const TTextRegionParams& p, TArithmeticDecoder& arith, THuffmanDecoder& huff,
                        TStreamReader& reader);
};

class TJBIG2BitmapFactory {
 public:
  TJBIG2BitmapFactory() { Empty.Factory = this; }
  TJBIG2BitmapFactory(const TJBIG2BitmapFactory&) = delete;
  TJBIG2BitmapFactory& operator=(const TJBIG2BitmapFactory&) = delete;
  // A zeroed bitmap; 0 x 0 when the size is negative or over the caps.
  // Past the budget every bitmap is the one shared empty bitmap.
  TJBIG2Bitmap* NewBitmap(int64_t width, int64_t height);
  // Counts bytes against the budget; false (and OverBudget from then on)
  // when they do not fit. A negative count is refused without that.
  bool Reserve(int64_t bytes);
  int64_t BytesUsed() const { return Used; }
  void SetBudget(int64_t bytes) { Budget = std::min(bytes, TJBIG2Limits::MaxTotalBytes); }
  int64_t BudgetBytes() const { return Budget; }
  // The budget was reached: decoding stops and the page is not used.
  bool OverBudget() const { return Exceeded; }

 private:
  std::vector<std::unique_ptr<TJBIG2Bitmap>> Bitmaps;
  TJBIG2Bitmap Empty;
  int64_t Used = 0;
  int64_t Budget = TJBIG2Limits::MaxTotalBytes;
  bool Exceeded = false;
};

// Named bit fields of a flags value.
// A named field of a flags value: its first bit and width.
struct TField {
  const char* Name;
  int First, Count;
};

class TFlags {
 public:
  virtual ~TFlags() = default;
  virtual void SetFlags(int32_t value) = 0;
  int32_t FlagValue(const char* name) const;
  int32_t FlagsValue = 0;

 protected:
  void SetFields(int32_t value, std::initializer_list<TField> fields);
  std::vector<std::pair<const char*, int32_t>> Values;
};

#define VELOMIRA_JBIG2_FLAGS(Name) \
  class Name : public TFlags {     \
   public:                         \
    void SetFlags(int32_t value) override; \
  };
VELOMIRA_JBIG2_FLAGS(TPageInformationFlags)
VELOMIRA_JBIG2_FLAGS(TRegionFlags)
VELOMIRA_JBIG2_FLAGS(TGenericRegionFlags)
VELOMIRA_JBIG2_FLAGS(TRefinementRegionFlags)
VELOMIRA_JBIG2_FLAGS(TPatternDictionaryFlags)
VELOMIRA_JBIG2_FLAGS(THalftoneRegionFlags)
VELOMIRA_JBIG2_FLAGS(TSymbolDictionaryFlags)
VELOMIRA_JBIG2_FLAGS(TTextRegionFlags)
VELOMIRA_JBIG2_FLAGS(TTextRegionHuffmanFlags)
#undef VELOMIRA_JBIG2_FLAGS

struct TSegmentHeader {
  int32_t SegmentNumber = 0;
  int32_t SegmentType = 0;
  bool PageAssociation4Bytes = false;
  int32_t ReferredCount = 0;
  TJBIG2IntegerArray ReferredSegments;
  int32_t PageAssociation = 0;
  int64_t DataLength = -1;  // -1: not known (0xFFFFFFFF)
};

class TJBIG2StreamDecoder;
class TPageInformationSegment;

class TSegment {
 public:
  explicit TSegment(TJBIG2StreamDecoder& decoder);
  virtual ~TSegment() = default;
  virtual void DecodeSegment() = 0;

  TSegmentHeader Header;
  TJBIG2StreamDecoder& Decoder;
  TStreamReader& Reader;
  TArithmeticDecoder& ArithmeticDecoder;
  THuffmanDecoder& HuffmanDecoder;
  TMMRDecoder& MMRDecoder;

 protected:
  TPageInformationSegment* Page() const;
};

class TPageInformationSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void DecodeSegment() override;
  int32_t PageHeight = 0;  // -1: not given (striped)
  int32_t PageWidth = 0;
  int32_t YResolution = 0, XResolution = 0;
  TPageInformationFlags PageFlags;
  int32_t Striping = 0;
  TJBIG2Bitmap* PageBitmap = nullptr;
};

class TEndOfStripeSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void DecodeSegment() override {}
};

class TExtensionSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void DecodeSegment() override {}
};

class TRegionSegment : public TSegment {
 public:
  TRegionSegment(TJBIG2StreamDecoder& decoder, bool immediate) : TSegment(decoder), Immediate(immediate) {}
  void DecodeSegment() override;

  int32_t RegionWidth = 0, RegionHeight = 0, RegionX = 0, RegionY = 0;
  TRegionFlags RegionFlags;
  bool Immediate = false;

 protected:
  // Draws an immediate region into its page, or keeps an intermediate one.
  // growPage: a striped page of unknown height grows to take the region.
  void PlaceRegion(TJBIG2Bitmap& region, bool growPage);
  void GrowPage();
};

class TGenericRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void DecodeSegment() override;
  TGenericRegionFlags Flags;
  int64_t RowCount = -1;  // from the end of data of unknown length
};

class TRefinementRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void DecodeSegment() override;
  TRefinementRegionFlags Flags;
};

class TSymbolDictionarySegment : public TSegment {
 public:
  using TSegment::TSegment;
  void DecodeSegment() override;

  int32_t ExportedCount = 0;
  int32_t NewCount = 0;
  int32_t ATX[4] = {}, ATY[4] = {};
  int32_t RATX[2] = {}, RATY[2] = {};
  std::vector<TJBIG2Bitmap*> Exported;
  TSymbolDictionaryFlags Flags;
  std::unique_ptr<TArithmeticDecoderStats> RetainedGeneric, RetainedRefinement;
};

class TTextRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void DecodeSegment() override;

  TTextRegionFlags Flags;
  TTextRegionHuffmanFlags HuffmanFlags;
  int64_t InstanceCount = 0;
  int32_t RATX[2] = {}, RATY[2] = {};
};

class TPatternDictionarySegment : public TSegment {
 public:
  using TSegment::TSegment;
  void DecodeSegment() override;

  TPatternDictionaryFlags Flags;
  int32_t PatternWidth = 0, PatternHeight = 0;
  int64_t GrayMax = 0;
  std::vector<TJBIG2Bitmap*> Patterns;
  int64_t PatternCount = 0;
};

// A Huffman table of the file's own (T.88 B.2), for the symbol dictionaries
// and text regions that refer to it.
class TTablesSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void DecodeSegment() override;
  // Empty when the data does not make a table.
  THuffmanTable Table;
};

class THalftoneRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void DecodeSegment() override;
  THalftoneRegionFlags Flags;
};

class TJBIG2StreamDecoder {
 public:
  TJBIG2StreamDecoder();
  ~TJBIG2StreamDecoder();

  void SetGlobals(const TJBIG2ByteArray& globals) { GlobalData = &globals; }
  void DecodeStream(const TJBIG2ByteArray& bytes);
  int32_t StreamPageCount() const { return Pages; }
  TJBIG2Bitmap* GetPage1Bitmap() const;
  TSegment* SegmentByNumber(int32_t number) const;
  TPageInformationSegment* PageInfoForPage(int32_t page) const;
  void AddRegionBitmap(TJBIG2Bitmap* bitmap) { RegionBitmaps.push_back(bitmap); }
  TJBIG2Bitmap* RegionBitmapByNumber(int32_t number) const;

  // The decoders that the segments read through (set while a stream is parsed).
  TStreamReader Reader;
  std::unique_ptr<TArithmeticDecoder> ArithmeticDecoder;
  std::unique_ptr<THuffmanDecoder> HuffmanDecoder;
  std::unique_ptr<TMMRDecoder> MMRDecoder;
  TJBIG2BitmapFactory BitmapFactory;

  bool PagesKnown = false;
  bool RandomAccess = false;
  int32_t Pages = -1;
  // The size of the picture that the caller shows, which sizes the budget
  // and bounds every page: a page wider or taller than the picture is cut
  // to it, and a page of unknown height grows no taller. A size of 0 is
  // not known: pages keep their own size in that direction. Without both,
  // the budget is the floor, or with PageSizesBudget page 1's information
  // segment sizes it when it comes.
  int32_t ShownWidth = 0;
  int32_t ShownHeight = 0;
  bool PageSizesBudget = true;
  bool Shown() const { return ShownWidth > 0 && ShownHeight > 0; }

 private:
  void ParseSegments(const uint8_t* data, size_t size, size_t start);
  bool ParseSegmentHeader(TSegmentHeader& header);
  std::unique_ptr<TSegment> MakeSegment(const TSegmentHeader& header);
  // Decodes the segment in [start, end) (end unknown: found by its scan).
  void DecodeAt(TSegment& segment, size_t start, size_t end);

  std::vector<std::unique_ptr<TSegment>> Segments;
  std::vector<TJBIG2Bitmap*> RegionBitmaps;
  const TJBIG2ByteArray* GlobalData = nullptr;
};

// The door from the image decoder.
class TJBIG2Decoder {
 public:
  // Decodes page 1; true when it exists and is not empty.
  bool Decode(const TJBIG2ByteArray& data, const TJBIG2ByteArray& globals);
  bool Decode(const TJBIG2ByteArray& data) { return Decode(data, {}); }
  // Width bytes: a copy of row and true, or zeros and false outside.
  bool GetRow(int32_t row, TJBIG2ByteArray& buffer) const;

  // Set before Decode: the size of the picture shown (the image's Width and
  // Height), which sizes the decode's budget and bounds the page (see the
  // stream decoder's); 0 takes the page's own size.
  int32_t ShownWidth = 0;
  int32_t ShownHeight = 0;
  // Whether, without both sizes, the stream's own page may size the budget
  // (stand-alone streams); a picture that lacks a size gets the floor.
  bool PageSizesBudget = true;
  int32_t Width = 0;
  int32_t Height = 0;
  // Why Decode gave false where the data asked for more than it may have;
  // empty otherwise.
  std::string Error;

 private:
  TJBIG2Pixels Pixels;
};
