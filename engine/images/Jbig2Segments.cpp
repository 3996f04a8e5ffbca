// SPDX-License-Identifier: Apache-2.0
// The JBIG2 stream decoder: file header, segment headers, the page, generic
// and refinement region segments, and the bridge that hands page 1 to the
// image decoder.
#include <algorithm>
#include <cstring>

#include "images/Jbig2Decoder.h"

// ---- Flags ----------------------------------------------------------------

int32_t TFlags::FlagValue(const char* name) const {
  // Looks a field up by name with strcmp. A name not set by the last SetFlags call reads as 0.
  for (const auto& [n, v] : Values)
    if (std::strcmp(n, name) == 0) return v;
  return 0;
}

// Each field is Count bits taken from bit First, so GB_TEMPLATE, two bits from bit 1, reads 2 from
// the byte 0x05. Earlier values are dropped, so only the names of the last call can be looked up.
void TFlags::SetFields(int32_t value, std::initializer_list<TField> fields) {
  FlagsValue = value;
  Values.clear();
  for (const TField& f : fields) Values.emplace_back(f.Name, (value >> f.First) & ((1 << f.Count) - 1));
}

void TPageInformationFlags::SetFlags(int32_t v) {
  SetFields(v, {{"DEFAULT_PIXEL_VALUE", 2, 1}, {"DEFAULT_COMBINATION_OPERATOR", 3, 2}});
}

void TRegionFlags::SetFlags(int32_t v) {
  SetFields(v, {{"EXTERNAL_COMBINATION_OPERATOR", 0, 3}});
}

void TGenericRegionFlags::SetFlags(int32_t v) {
  SetFields(v, {{"MMR", 0, 1}, {"GB_TEMPLATE", 1, 2}, {"TPGDON", 3, 1}});
}

void TRefinementRegionFlags::SetFlags(int32_t v) {
  SetFields(v, {{"GR_TEMPLATE", 0, 1}, {"TPGDON", 1, 1}});
}

void TPatternDictionaryFlags::SetFlags(int32_t v) {
  SetFields(v, {{"HD_MMR", 0, 1}, {"HD_TEMPLATE", 1, 2}});
}

void THalftoneRegionFlags::SetFlags(int32_t v) {
  SetFields(v, {{"H_MMR", 0, 1}, {"H_TEMPLATE", 1, 2}, {"H_ENABLE_SKIP", 3, 1}, {"H_COMB_OP", 4, 3},
                 {"H_DEF_PIXEL", 7, 1}});
}

void TSymbolDictionaryFlags::SetFlags(int32_t v) {
  SetFields(v, {{"SD_HUFF", 0, 1}, {"SD_REF_AGG", 1, 1}, {"SD_HUFF_DH", 2, 2}, {"SD_HUFF_DW", 4, 2},
                 {"SD_HUFF_BM_SIZE", 6, 1}, {"SD_HUFF_AGG_INST", 7, 1}, {"BITMAP_CC_USED", 8, 1},
                 {"BITMAP_CC_RETAINED", 9, 1}, {"SD_TEMPLATE", 10, 2}, {"SD_R_TEMPLATE", 12, 1}});
}

void TTextRegionFlags::SetFlags(int32_t v) {
  // An SB_DS_OFFSET field of 30 becomes -2.
  SetFields(v, {{"SB_HUFF", 0, 1}, {"SB_REFINE", 1, 1}, {"LOG_SB_STRIPES", 2, 2}, {"REF_CORNER", 4, 2},
                 {"TRANSPOSED", 6, 1}, {"SB_COMB_OP", 7, 2}, {"SB_DEF_PIXEL", 9, 1}, {"SB_DS_OFFSET", 10, 5},
                 {"SB_R_TEMPLATE", 15, 1}});
  // SB_DS_OFFSET is a signed 5-bit value.
  for (auto& [name, value] : Values)
    if (std::strcmp(name, "SB_DS_OFFSET") == 0 && (value & 0x10)) value -= 32;
}

void TTextRegionHuffmanFlags::SetFlags(int32_t v) {
  SetFields(v, {{"SB_HUFF_FS", 0, 2}, {"SB_HUFF_DS", 2, 2}, {"SB_HUFF_DT", 4, 2}, {"SB_HUFF_RDW", 6, 2},
                 {"SB_HUFF_RDH", 8, 2}, {"SB_HUFF_RDX", 10, 2}, {"SB_HUFF_RDY", 12, 2},
                 {"SB_HUFF_RSIZE", 14, 1}});
}

// ---- Segments -------------------------------------------------------------

TSegment::TSegment(TJBIG2StreamDecoder& decoder)
    : Decoder(decoder),
      Reader(decoder.Reader),
      ArithmeticDecoder(*decoder.ArithmeticDecoder),
      HuffmanDecoder(*decoder.HuffmanDecoder),
      MMRDecoder(*decoder.MMRDecoder) {}

// Returns null while no page information segment for this page association has been stored;
// segments are stored only after they decode.
TPageInformationSegment* TSegment::Page() const { return Decoder.PageInfoForPage(Header.PageAssociation); }

// Reads the 19 bytes of page information. A height of 0xFFFFFFFF, read as -1, marks a page of
// unknown height. Such a page starts at the striping value's low 15 bits and grows as regions
// arrive. ShownWidth and ShownHeight cap both sides.
void TPageInformationSegment::DecodeSegment() {
  PageWidth = int32_t(Reader.NextBytesBE(4));
  PageHeight = int32_t(Reader.NextBytesBE(4));
  XResolution = int32_t(Reader.NextBytesBE(4));
  YResolution = int32_t(Reader.NextBytesBE(4));
  PageFlags.SetFlags(Reader.NextByte());
  Striping = int32_t(Reader.NextBytesBE(2));
  int64_t width = uint32_t(PageWidth);
  int64_t height = uint32_t(PageHeight);
  if (PageHeight == -1) height = Striping & 0x7FFF;
  if (Decoder.ShownWidth > 0) width = std::min<int64_t>(width, Decoder.ShownWidth);
  if (Decoder.ShownHeight > 0) height = std::min<int64_t>(height, Decoder.ShownHeight);
  // The page sets the budget only for the first page 1 information, and only ever raises it. A
  // striped page 2000 wide is budgeted as 2000 by 2000 pixels, with each side and the area capped
  // at MaxPixels.
  if (!Decoder.Shown() && Decoder.PageSizesBudget && Header.PageAssociation == 1 && Decoder.PageInfoForPage(1) == nullptr) {
    // Without the caller's size the page's own sizes the budget; a striped
    // page of unknown height is taken as tall as it is wide.
    const int64_t declaredHeight = PageHeight == -1 ? width : height;
    const int64_t area = std::min(width, TJBIG2Limits::MaxPixels) * std::min(declaredHeight, TJBIG2Limits::MaxPixels);
    Decoder.BitmapFactory.SetBudget(
        std::max(Decoder.BitmapFactory.BudgetBytes(), TJBIG2Limits::BudgetFor(std::min(area, TJBIG2Limits::MaxPixels))));
  }
  PageBitmap = Decoder.BitmapFactory.NewBitmap(width, height);
  PageBitmap->FillWith(uint8_t(PageFlags.FlagValue("DEFAULT_PIXEL_VALUE")));
}

// Reads the 17 bytes of region information that every region segment starts with.
void TRegionSegment::DecodeSegment() {
  RegionWidth = int32_t(Reader.NextBytesBE(4));
  RegionHeight = int32_t(Reader.NextBytesBE(4));
  RegionX = int32_t(Reader.NextBytesBE(4));
  RegionY = int32_t(Reader.NextBytesBE(4));
  RegionFlags.SetFlags(Reader.NextByte());
}

// Only a page of unknown height grows, to the region's bottom capped by ShownHeight, and new rows
// take the page's default pixel. A region at y 100 with height 50 grows a 120-row page to 150
// rows.
void TRegionSegment::GrowPage() {
  TPageInformationSegment* page = Page();
  if (!page || !page->PageBitmap || page->PageHeight != -1) return;
  int64_t bottom = int64_t(RegionY) + uint32_t(RegionHeight);
  if (Decoder.ShownHeight > 0) bottom = std::min<int64_t>(bottom, Decoder.ShownHeight);
  if (bottom > page->PageBitmap->Height && bottom <= INT32_MAX)
    page->PageBitmap->GrowHeight(int32_t(bottom), uint8_t(page->PageFlags.FlagValue("DEFAULT_PIXEL_VALUE")));
}

// A region that is not immediate is kept under its segment number for later segments to refer to.
// An immediate one is combined onto its page at RegionX, RegionY with the external combination
// operator, after the page is grown if asked.
void TRegionSegment::PlaceRegion(TJBIG2Bitmap& region, bool growPage) {
  if (!Immediate) {
    region.BitmapNumber = Header.SegmentNumber;
    Decoder.AddRegionBitmap(&region);
    return;
  }
  if (growPage) GrowPage();
  TPageInformationSegment* page = Page();
  if (!page || !page->PageBitmap) return;
  page->PageBitmap->Compose(region, RegionX, RegionY, RegionFlags.FlagValue("EXTERNAL_COMBINATION_OPERATOR"));
}

// Arithmetic regions read their adaptive pixel offsets, four pairs for template 0 and one pair
// otherwise, then start the decoder. MMR regions read no offsets.
void TGenericRegionSegment::DecodeSegment() {
  TRegionSegment::DecodeSegment();
  Flags.SetFlags(Reader.NextByte());
  const bool mmr = Flags.FlagValue("MMR") != 0;
  const int32_t templ = Flags.FlagValue("GB_TEMPLATE");
  int32_t atX[4] = {}, atY[4] = {};
  if (!mmr) {
    Reader.ReadAT(templ == 0 ? 4 : 1, atX, atY);
    ArithmeticDecoder.ResetGenericContexts(templ, nullptr);
    ArithmeticDecoder.StartDecoder();
  }
  // A region whose data length was not known ends with a row count, which
  // gives its real height.
  int64_t height = uint32_t(RegionHeight);
  // ParseSegments sets RowCount only for a region of unknown data length. It may shrink the height
  // or replace a height of 0xFFFFFFFF.
  if (RowCount >= 0 && (RowCount < height || RegionHeight == -1)) height = RowCount;
  if (height != uint32_t(RegionHeight)) RegionHeight = int32_t(height);
  TJBIG2Bitmap* region = Decoder.BitmapFactory.NewBitmap(uint32_t(RegionWidth), height);
  // The MMR data follows the 17 bytes of region information and the flags byte.
  const int64_t mmrLength = Header.DataLength >= 18 ? Header.DataLength - 18 : 0;
  region->DecodeGenericRegion(mmr, templ, Flags.FlagValue("TPGDON") != 0, nullptr, atX, atY, mmrLength,
                              ArithmeticDecoder, MMRDecoder);
  PlaceRegion(*region, true);
}

// Two adaptive offset pairs are read only for template 0. The reference is the referred-to region
// bitmap or, with nothing referred to, the page area under the region. More than one referred
// segment, or a missing reference, decodes nothing.
void TRefinementRegionSegment::DecodeSegment() {
  TRegionSegment::DecodeSegment();
  Flags.SetFlags(Reader.NextByte());
  const int32_t templ = Flags.FlagValue("GR_TEMPLATE");
  int32_t atX[2] = {}, atY[2] = {};
  if (templ == 0) Reader.ReadAT(2, atX, atY);
  const size_t referred = Header.ReferredSegments.size();
  if (referred == 0 || Immediate) GrowPage();
  if (referred > 1) return;
  const TJBIG2Bitmap* reference = nullptr;
  if (referred == 1) {
    reference = Decoder.RegionBitmapByNumber(Header.ReferredSegments[0]);
  } else if (TPageInformationSegment* page = Page(); page && page->PageBitmap) {
    // ExtractRegion takes the height before the width.
    reference = page->PageBitmap->ExtractRegion(RegionX, RegionY, RegionHeight, RegionWidth);
  }
  if (!reference) return;
  ArithmeticDecoder.ResetRefinementContexts(templ, nullptr);
  ArithmeticDecoder.StartDecoder();
  TJBIG2Bitmap* region = Decoder.BitmapFactory.NewBitmap(uint32_t(RegionWidth), uint32_t(RegionHeight));
  region->DecodeRefinementRegion(templ, Flags.FlagValue("TPGDON") != 0, *reference, 0, 0, atX, atY,
                                 ArithmeticDecoder);
  PlaceRegion(*region, false);
}

// ---- Stream decoder -------------------------------------------------------

TJBIG2StreamDecoder::TJBIG2StreamDecoder()
    : ArithmeticDecoder(std::make_unique<TArithmeticDecoder>(Reader)),
      HuffmanDecoder(std::make_unique<THuffmanDecoder>(Reader)),
      MMRDecoder(std::make_unique<TMMRDecoder>(Reader)) {}

TJBIG2StreamDecoder::~TJBIG2StreamDecoder() = default;

// Searches only the segments stored so far and returns the first with that number.
TSegment* TJBIG2StreamDecoder::SegmentByNumber(int32_t number) const {
  for (const auto& s : Segments)
    if (s->Header.SegmentNumber == number) return s.get();
  return nullptr;
}

// Type 48 is the type MakeSegment builds as TPageInformationSegment, which is what lets the cast
// hold.
TPageInformationSegment* TJBIG2StreamDecoder::PageInfoForPage(int32_t page) const {
  for (const auto& s : Segments)
    if (s->Header.SegmentType == 48 && s->Header.PageAssociation == page)
      return static_cast<TPageInformationSegment*>(s.get());
  return nullptr;
}

TJBIG2Bitmap* TJBIG2StreamDecoder::GetPage1Bitmap() const {
  TPageInformationSegment* page = PageInfoForPage(1);
  return page ? page->PageBitmap : nullptr;
}

TJBIG2Bitmap* TJBIG2StreamDecoder::RegionBitmapByNumber(int32_t number) const {
  for (TJBIG2Bitmap* b : RegionBitmaps)
    if (b->BitmapNumber == number) return b;
  return nullptr;
}

// Each call starts over. A stream with the 8-byte file id has a flags byte: bit 0 clear means the
// random-access layout, and bit 1 clear means a 4-byte page count follows. Without the id it is an
// embedded stream of one page, and its global segments, if given, are parsed first in sequential
// order. A count below 1 is replaced by the number of page information segments.
void TJBIG2StreamDecoder::DecodeStream(const TJBIG2ByteArray& bytes) {
  Segments.clear();
  RegionBitmaps.clear();
  PagesKnown = RandomAccess = false;
  Pages = -1;
  BitmapFactory.SetBudget(Shown() ? TJBIG2Limits::BudgetFor(int64_t(ShownWidth) * ShownHeight)
                                  : TJBIG2Limits::BudgetFloor);
  static constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  size_t start = 0;
  if (bytes.size() >= 9 && std::memcmp(bytes.data(), kFileId, 8) == 0) {
    const uint8_t flags = bytes[8];
    RandomAccess = (flags & 1) == 0;
    PagesKnown = (flags & 2) == 0;
    start = 9;
    if (PagesKnown) {
      Reader = TStreamReader(bytes.data(), bytes.size());
      Reader.MoveTo(9);
      Pages = int32_t(Reader.NextBytesBE(4));
      start = 13;
    }
  } else {
    PagesKnown = true;
    Pages = 1;
    if (GlobalData && !GlobalData->empty()) {
      ParseSegments(GlobalData->data(), GlobalData->size(), 0);
      RandomAccess = false;
    }
  }
  ParseSegments(bytes.data(), bytes.size(), start);
  if (Pages < 1) {
    Pages = 0;
    for (const auto& s : Segments) Pages += s->Header.SegmentType == 48;
  }
}

// The top 3 bits of the count byte give up to six referred segments. A value of 7 means a 29-bit
// count taken from that byte and the next three, followed by (count + 8) / 8 bytes of retention
// bits, which is 2 bytes for a count of 10. Referred numbers take 1, 2 or 4 bytes, depending on
// this segment's own number. A data length of 0xFFFFFFFF becomes -1, meaning unknown.
bool TJBIG2StreamDecoder::ParseSegmentHeader(TSegmentHeader& h) {
  h.SegmentNumber = int32_t(Reader.NextBytesBE(4));
  const uint8_t flags = Reader.NextByte();
  h.SegmentType = flags & 0x3F;
  h.PageAssociation4Bytes = (flags & 0x40) != 0;
  if (Reader.Overrun) return false;
  const uint8_t countByte = Reader.NextByte();
  int64_t count = countByte >> 5;
  if (count == 7) {
    count = int64_t(countByte & 0x1F) << 24 | Reader.NextBytesBE(3);
    // Each referred-to number takes a byte at least: a count beyond the
    // bytes left is damage.
    if (count > int64_t(Reader.Remaining()) || count > TJBIG2Limits::MaxReferredCount) return false;
    Reader.MoveBy((count + 8) / 8);
  }
  h.ReferredCount = int32_t(count);
  const uint32_t number = uint32_t(h.SegmentNumber);
  const int size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  h.ReferredSegments.resize(size_t(count));
  for (auto& r : h.ReferredSegments) r = int32_t(Reader.NextBytesBE(size));
  h.PageAssociation = int32_t(Reader.NextBytesBE(h.PageAssociation4Bytes ? 4 : 1));
  const uint32_t length = Reader.NextBytesBE(4);
  h.DataLength = length == 0xFFFFFFFF ? -1 : int64_t(length);
  return !Reader.Overrun;
}

// The second argument is true for each type of a group except its first (38 and 39, not 36); in
// T.88 the first type of each group is the intermediate form. An unknown type returns null, which
// ends parsing.
std::unique_ptr<TSegment> TJBIG2StreamDecoder::MakeSegment(const TSegmentHeader& h) {
  std::unique_ptr<TSegment> s;
  switch (h.SegmentType) {
    case 36:
    case 38:
    case 39:
      s = std::make_unique<TGenericRegionSegment>(*this, h.SegmentType != 36);
      break;
    case 40:
    case 42:
    case 43:
      s = std::make_unique<TRefinementRegionSegment>(*this, h.SegmentType != 40);
      break;
    case 48:
      s = std::make_unique<TPageInformationSegment>(*this);
      break;
    case 0:
      s = std::make_unique<TSymbolDictionarySegment>(*this);
      break;
    case 4:
    case 6:
    case 7:
      s = std::make_unique<TTextRegionSegment>(*this, h.SegmentType != 4);
      break;
    case 16:
      s = std::make_unique<TPatternDictionarySegment>(*this);
      break;
    case 20:
    case 22:
    case 23:
      s = std::make_unique<THalftoneRegionSegment>(*this, h.SegmentType != 20);
      break;
    case 50:
      s = std::make_unique<TEndOfStripeSegment>(*this);
      break;
    case 53:
      s = std::make_unique<TTablesSegment>(*this);
      break;
    case 62:
      s = std::make_unique<TExtensionSegment>(*this);
      break;
    default:
      return nullptr;
  }
  s->Header = h;
  return s;
}

namespace {

// Types that are known and have no decoding here: their data is passed over.
bool PassedOver(int32_t type) {
  switch (type) {
    case 49: case 52:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Limits the reader to the segment's data, so reads past it yield zeros and set Overrun instead of
// reaching the next segment. It then restores the full limit and clears Overrun for the header
// that follows.
void TJBIG2StreamDecoder::DecodeAt(TSegment& segment, size_t start, size_t end) {
  Reader.Limit = std::min(end, Reader.Size);
  Reader.MoveTo(start);
  Reader.Overrun = false;
  segment.DecodeSegment();
  Reader.Limit = Reader.Size;
  Reader.Overrun = false;
}

// In the sequential layout each segment's data is decoded right after its header; in random access
// all headers are collected first. Parsing stops on a bad header, on type 51, on an unknown type,
// on an open length in random access, or when the budget is exhausted. Passed-over types get no
// segment object, but their data is still skipped.
void TJBIG2StreamDecoder::ParseSegments(const uint8_t* data, size_t size, size_t start) {
  Reader = TStreamReader(data, size);
  Reader.MoveTo(start);
  // Random access: the data of every segment follows all the headers.
  std::vector<std::pair<int64_t, std::unique_ptr<TSegment>>> headersOnly;
  while (!Reader.AtEnd() && !BitmapFactory.OverBudget()) {
    TSegmentHeader h;
    if (!ParseSegmentHeader(h)) break;
    if (h.SegmentType == 51) break;
    const bool known = PassedOver(h.SegmentType);
    std::unique_ptr<TSegment> segment = known ? nullptr : MakeSegment(h);
    if (!known && !segment) break;
    if (RandomAccess) {
      if (h.DataLength < 0) break;
      headersOnly.emplace_back(h.DataLength, std::move(segment));
      continue;
    }
    const size_t dataStart = Reader.BytePosition;
    size_t dataEnd;
    if (h.DataLength >= 0) {
      dataEnd = size_t(std::min<int64_t>(int64_t(dataStart) + h.DataLength, int64_t(size)));
    } else {
      // Only an immediate generic region may leave its length open: its data
      // ends with 0x00 0x00 (MMR) or 0xFF 0xAC (arithmetic), then a row count.
      auto* generic = dynamic_cast<TGenericRegionSegment*>(segment.get());
      if (!generic) break;
      // The region flags byte comes after the 17 bytes of region information and chooses which end
      // marker to look for; the search starts after that byte.
      const bool mmr = dataStart + 17 < size && (data[dataStart + 17] & 1);
      const uint8_t first = mmr ? 0x00 : 0xFF, second = mmr ? 0x00 : 0xAC;
      size_t at = dataStart + 18;
      while (at + 1 < size && !(data[at] == first && data[at + 1] == second)) ++at;
      if (at + 1 >= size) break;
      // A marker found 100 bytes into the data gives a data length of 102, a row count in the next
      // 4 bytes, and the next header 106 bytes in.
      const size_t rows = at + 2;
      generic->RowCount = rows + 4 <= size ? int64_t(uint32_t(data[rows]) << 24 | uint32_t(data[rows + 1]) << 16 |
                                                     uint32_t(data[rows + 2]) << 8 | data[rows + 3])
                                           : -1;
      generic->Header.DataLength = int64_t(at + 2 - dataStart);
      DecodeAt(*generic, dataStart, at + 2);
      Segments.push_back(std::move(segment));
      Reader.MoveTo(std::min(size, at + 6));
      continue;
    }
    if (segment) {
      DecodeAt(*segment, dataStart, dataEnd);
      Segments.push_back(std::move(segment));
    }
    // Passed-over types also move on by their data length.
    Reader.MoveTo(dataEnd);
  }
  if (!RandomAccess) return;
  // The data of every segment follows the headers, in their order.
  size_t at = Reader.BytePosition;
  for (auto& [length, segment] : headersOnly) {
    if (BitmapFactory.OverBudget()) break;
    // Each end is clamped to the bytes there are, and the cursor also advances past the data of
    // passed-over types.
    const size_t end = size_t(std::min<int64_t>(int64_t(at) + length, int64_t(size)));
    if (segment) {
      DecodeAt(*segment, at, end);
      Segments.push_back(std::move(segment));
    }
    at = end;
  }
}

// ---- Bridge ---------------------------------------------------------------

bool TJBIG2Decoder::Decode(const TJBIG2ByteArray& data, const TJBIG2ByteArray& globals) {
  Width = Height = 0;
  Pixels.clear();
  Error.clear();
  if (data.empty()) return false;
  TJBIG2StreamDecoder decoder;
  if (!globals.empty()) decoder.SetGlobals(globals);
  decoder.ShownWidth = ShownWidth;
  decoder.ShownHeight = ShownHeight;
  decoder.PageSizesBudget = PageSizesBudget;
  decoder.DecodeStream(data);
  if (decoder.BitmapFactory.OverBudget()) {
    Error = "the JBIG2 data asks for more than its budget of " +
            std::to_string(decoder.BitmapFactory.BudgetBytes()) + " bytes of bitmaps";
    return false;
  }
  if (decoder.StreamPageCount() < 1) return false;
  TJBIG2Bitmap* page = decoder.GetPage1Bitmap();
  if (!page) return false;
  Width = page->Width;
  Height = page->Height;
  if (Width <= 0 || Height <= 0) return false;
  Pixels = std::move(page->Pixels);  // the decoder and its bitmaps end here
  // The page no longer holds its pixels, so its sizes are zeroed to match.
  page->Width = page->Height = 0;
  return true;
}

// The buffer becomes Width zero bytes before the row check, so an out-of-range row leaves zeros
// and returns false.
bool TJBIG2Decoder::GetRow(int32_t row, TJBIG2ByteArray& buffer) const {
  buffer.assign(size_t(std::max(Width, 0)), 0);
  if (row < 0 || row >= Height) return false;
  std::memcpy(buffer.data(), Pixels.data() + size_t(row) * size_t(Width), size_t(Width));
  return true;
}
