// SPDX-License-Identifier: Apache-2.0
// Indirect objects parsed on demand: the tolerant header test, stream boundaries
// that survive a wrong Length, and members of object streams.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "core/CharacterClasses.h"
#include "core/Document.h"
#include "core/Utilities.h"
#include "core/Objects.h"

namespace {

using sv = std::string_view;

// How far a search for a stream keyword reads the bytes themselves before it
// turns to the positions found over the whole file.
constexpr int64_t kNearbyKeywordBytes = int64_t{64} << 10;

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '.'; }
// NUL, TAB, FF and space: the blanks around stream keywords.

// Skips to the next run of digits and dots and takes it; the position ends after the
// run. A run that reaches the last byte of the text counts as no number.
sv ReadNumberAt(sv text, size_t& pos) {
  while (pos < text.size() && !IsNumberByte(text[pos])) ++pos;
  const size_t start = pos;
  while (pos < text.size() && IsNumberByte(text[pos])) ++pos;
  if (pos >= text.size()) return {};
  return text.substr(start, pos - start);
}

// The keyword after the two numbers: "obj" directly followed by a delimiter that can
// open an object counts as "obj"; else the bytes up to the next white space. The
// position ends after the keyword and the white space after it.
sv FindObjKeywordAt(sv text, size_t& pos) {
  while (pos < text.size() && IsPDFWhiteSpace(text[pos])) ++pos;
  sv rest = text.substr(std::min(pos, text.size()));
  sv keyword;
  if (rest.starts_with("obj(") || rest.starts_with("obj<<") || rest.starts_with("obj[") ||
      rest.starts_with("obj/")) {
    keyword = rest.substr(0, 3);
    pos += 3;
  } else {
    size_t end = pos;
    while (end < text.size() && !IsPDFWhiteSpace(text[end])) ++end;
    keyword = text.substr(pos, end - pos);
    pos = end;
  }
  while (pos < text.size() && IsPDFWhiteSpace(text[pos])) ++pos;
  return keyword;
}

int32_t NumberTokenValue(sv token) { return TextToIntDef(std::string(token), 0); }

// Reads "n g obj" at pos; on a match pos is left after the keyword.
bool HeaderMatches(sv text, size_t& pos, int32_t number, int32_t generation) {
  size_t p = pos;
  const sv n = ReadNumberAt(text, p);
  const sv g = ReadNumberAt(text, p);
  const sv keyword = FindObjKeywordAt(text, p);
  if (keyword != "obj" || NumberTokenValue(n) != number || NumberTokenValue(g) != generation) return false;
  pos = p;
  return true;
}

// Over one LF, then one CR and (only after that CR) one more LF; forward or backward.
void SkipLineBreakForward(sv text, size_t& pos) {
  if (pos < text.size() && text[pos] == '\n') ++pos;
  if (pos < text.size() && text[pos] == '\r') {
    ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

// pos is the index of the byte looked at; it may end one below low.
void SkipLineBreakBackward(sv text, int64_t& pos, int64_t low) {
  if (pos >= low && text[pos] == '\n') --pos;
  if (pos >= low && text[pos] == '\r') {
    --pos;
    if (pos >= low && text[pos] == '\n') --pos;
  }
}

std::string PlaceholderText(int32_t number, int32_t generation) {
  return std::to_string(number) + " " + std::to_string(generation) + " obj\rnull\rendobj";
}

// Counts the nesting of parses that a parse starts (a Length given by reference, an
// object stream, a filter given by reference) so that a chain of them ends.
class ParseDepthGuard {
 public:
  explicit ParseDepthGuard(TPDFDocument& doc) : doc_(doc) { ++doc_.ParseDepth; }
  ~ParseDepthGuard() { --doc_.ParseDepth; }
  ParseDepthGuard(const ParseDepthGuard&) = delete;
  ParseDepthGuard& operator=(const ParseDepthGuard&) = delete;

 private:
  TPDFDocument& doc_;
};

}  // namespace

TPDFIndObj::TPDFIndObj(TPDFDocument* document) : Document(document), ParseMode(document->ParseMode) {}

TPDFObject* TPDFIndObj::GetObject() {
  if (!Parsed) {
    // Too deep: give nothing now and leave the object unparsed, so that a later,
    // shallower request still reads it.
    if (Document->ParseDepth >= TPDFDocument::kMaxParseDepth) return nullptr;
    ParseDepthGuard guard(*Document);
    Parse();
  }
  if (Object != nullptr && !Plain) Decrypt();
  return Object;
}

bool TPDFIndObj::IsChanged() const { return Parsed && Object != nullptr && Object->IsChanged(); }

std::string TPDFIndObj::WriteText() {
  if (!Parsed) {
    ParseDepthGuard guard(*Document);
    Parse();
  }
  std::string out = std::to_string(ObjectNumber) + " " + std::to_string(Generation) + " obj\n";
  if (Object != nullptr)
    Object->AppendTo(out);
  else
    out += "null";
  if (out.back() != '\n') out += '\n';
  out += "endobj\n";
  return out;
}

void TPDFIndObj::Parse() {
  if (Parsed) return;
  // Set first: a parse that comes back to this object (a Length or an object stream
  // that refers to itself) finds it parsed and empty instead of recursing.
  Parsed = true;
  if (Compressed) Plain = true;  // the object stream was decrypted as a whole
  TPDFStructure& store = *Document->Store;
  // Only objects read from the file's bytes can be read again: an object
  // stream lets go of a member's text once the member is parsed.
  if (Document->NotingParses && !Compressed && Offset > 0) Document->ParsedForPage.push_back(this);

  std::string memberText;
  sv text;
  size_t pos = 0;
  bool matched = false;
  if (Compressed || Offset <= 0) {
    memberText = Document->GetStreamMemberText(*this);
    text = memberText;
    matched = HeaderMatches(text, pos, ObjectNumber, Generation);
  } else {
    text = Document->Data;
    // Offset is where the header should start; reading from the byte before it lets
    // the number scan skip the line end in front of the header.
    const int64_t first = Offset - 1;
    if (first < static_cast<int64_t>(text.size())) {
      pos = static_cast<size_t>(first);
      matched = HeaderMatches(text, pos, ObjectNumber, Generation);
      // Producers that miscount by a few bytes: try the positions around it.
      for (int64_t delta = -6; !matched && delta <= 5; ++delta) {
        const int64_t p = std::max<int64_t>(Offset + delta, 1) - 1;
        if (p >= static_cast<int64_t>(text.size())) break;
        pos = static_cast<size_t>(p);
        matched = HeaderMatches(text, pos, ObjectNumber, Generation);
      }
    }
  }
  if (!matched) {
    Object = store.NewNull();
    Object->MakeIndirect(ObjectNumber, Generation);
    return;
  }

  int64_t consumed = 0;
  TPDFObject* value = store.ParseObjectAt(text, consumed, static_cast<int64_t>(pos) + 1);
  if (auto* dict = PDFObjectAs<TPDFDictionary>(value); dict != nullptr && consumed > 0) {
    int64_t dataStart = 0, length = 0;
    const bool maybeStream = !Compressed || text.find("stream", pos) != sv::npos;
    if (maybeStream && FindStreamBounds(text, static_cast<int64_t>(pos) + consumed, *dict, dataStart, length)) {
      // Data in the document's bytes is read where it lies; a member text of
      // an object stream is a temporary and is copied.
      const sv bytes = text.substr(static_cast<size_t>(dataStart), static_cast<size_t>(length));
      TPDFStream* stream = text.data() == Document->Data.data() ? store.NewBorrowingStream(bytes, dict)
                                                                : store.NewStreamWith(bytes, dict);
      // A direct Length takes the length found in place: a new number would
      // leave the old one in the store, held by nothing.
      auto* declared = PDFObjectAs<TPDFNumeric>(dict->GetValue("Length"));
      if (declared != nullptr && !declared->Indirect)
        declared->SetValue(static_cast<double>(length));
      else
        dict->SetValue("Length", store.NewNumeric(static_cast<double>(length)));
      stream->SetChanged(false);
      dict->SetChanged(false);
      value = stream;
    }
  }
  Object = value;
  Object->MakeIndirect(ObjectNumber, Generation);
}

bool TPDFIndObj::FindStreamBounds(std::string_view text, int64_t start, const TPDFDictionary& dict,
                                  int64_t& dataStart, int64_t& length) {
  const int64_t n = static_cast<int64_t>(text.size());
  if (start < 0 || n - start < 13) return false;

  // A keyword is searched for where it lies when the stretch to search is
  // short, or it is the stream's own data (read in any case). A longer search
  // in the document's own bytes looks nearby first and then in the positions of
  // the keywords, found in one pass over the whole file the first time they are
  // needed (a damaged file: a wrong Length, lost "endobj"s): no object then
  // reads the rest of the file again. A sound file never needs them.
  const bool inData = text.data() == Document->Data.data() && text.size() == Document->Data.size();
  auto find = [&](sv keyword, int64_t from, int64_t until) -> int64_t {
    // Occurrences that start before until.
    const int64_t end = std::min(n, until + static_cast<int64_t>(keyword.size()) - 1);
    if (end - from < static_cast<int64_t>(keyword.size())) return -1;
    const void* hit = memmem(text.data() + from, static_cast<size_t>(end - from), keyword.data(), keyword.size());
    return hit != nullptr ? static_cast<const char*>(hit) - text.data() : -1;
  };
  // The first position of keyword in [from, until), or -1.
  auto next = [&](sv keyword, const std::vector<int64_t> TPDFDocument::TKeywordPositions::*list, int64_t from,
                  int64_t until, bool streamData = false) -> int64_t {
    until = std::min(until, n);
    if (from >= until) return -1;
    const TPDFDocument::TKeywordPositions* keywords = inData ? Document->FoundDataKeywords() : nullptr;
    if (keywords == nullptr) {
      if (!inData || streamData || until - from <= kNearbyKeywordBytes) return find(keyword, from, until);
      const int64_t near = find(keyword, from, from + kNearbyKeywordBytes);
      if (near >= 0) return near;
      keywords = &Document->DataKeywords();
    }
    const std::vector<int64_t>& positions = keywords->*list;
    const auto it = std::lower_bound(positions.begin(), positions.end(), from);
    return it != positions.end() && *it < until ? *it : -1;
  };

  // The keyword "stream" before the end of the object: before its "endobj" and,
  // in a file that lost its "endobj"s, before the next object's header.
  const int64_t header = inData ? Document->NextHeaderAt(start) : -1;
  const int64_t at = next("stream", &TPDFDocument::TKeywordPositions::Stream, start, header >= 0 ? header : n);
  if (at < 0) return false;
  if (next("endobj", &TPDFDocument::TKeywordPositions::EndObj, start, at) >= 0) return false;

  size_t d = static_cast<size_t>(at) + 6;
  while (d < text.size() && IsPDFSpaceInLine(text[d])) ++d;
  if (d < text.size() && text[d] == '\r') {
    ++d;
    if (d < text.size() && text[d] == '\n') ++d;
  } else if (d < text.size() && text[d] == '\n') {
    ++d;
  } else {
    return false;
  }
  const int64_t D = static_cast<int64_t>(d);

  // The dictionary's Length, a number or a reference to one.
  TPDFObject* lengthValue = dict.GetValue("Length");
  if (auto* ref = PDFObjectAs<TPDFIndRef>(lengthValue)) {
    TPDFIndObj* target = Document->FindIndObj(ref->TargetNumber);
    lengthValue = target != nullptr ? target->GetObject() : nullptr;
  }
  // Without a usable Length the data run to "endstream", as with a wrong one.
  const auto* lengthNumber = PDFObjectAs<TPDFNumeric>(lengthValue);

  // Length taken at its word when "endstream" follows it within the object.
  // A Length too long that happens to end at a later object's "endstream"
  // runs past that object's header; the table's last object has none to run
  // into. Where the next object's header cannot be read, the data must hold
  // no "endstream" of their own. Data may hold the word (text in a content
  // stream's string): the next header settles it without reading them.
  const double declared = lengthNumber != nullptr ? std::nearbyint(lengthNumber->GetValue()) : -1;
  if (declared >= 0 && declared <= static_cast<double>(n - D)) {
    const int64_t L = static_cast<int64_t>(declared);
    size_t p = static_cast<size_t>(D + L);
    SkipLineBreakForward(text, p);
    const size_t limit = std::min(text.size(), p + 50);
    while (p < limit && IsPDFSpaceInLine(text[p])) ++p;
    if (text.substr(p, 9) == "endstream") {
      bool withinObject = true;  // the table's last object
      if (header >= 0)
        withinObject = static_cast<int64_t>(p) < header;
      else if (!inData || Document->HasObjectsFrom(start))
        withinObject = next("endstream", &TPDFDocument::TKeywordPositions::EndStream, D, static_cast<int64_t>(p) - 8,
                            true) < 0;
      if (withinObject) {
        dataStart = D;
        length = L;
        return true;
      }
    }
  }

  // A wrong or missing Length: the data runs to the first "endstream" of this object.
  const int64_t e = next("endstream", &TPDFDocument::TKeywordPositions::EndStream, D, n);
  if (e < 0) return false;
  if (next("endobj", &TPDFDocument::TKeywordPositions::EndObj, D, e) >= 0) return false;
  int64_t q = e - 1;
  while (q > D && IsPDFSpaceInLine(text[static_cast<size_t>(q)])) --q;
  SkipLineBreakBackward(text, q, D);
  dataStart = D;
  length = std::max<int64_t>(0, q - D + 1);
  return true;
}

namespace {

// A member whose text was dropped from Data after it was taken.
constexpr int64_t kDroppedText = -2;
// Streams smaller than this keep their whole text: moving it saves too little.
constexpr size_t kMinDroppedBytes = size_t{256} << 10;

// The items of an object stream's header as numbers, NaN for an item that is
// not a number. A header of plain whole numbers is read directly; any other
// text is read as the items of an array would be.
std::vector<double> HeaderNumbers(sv header) {
  std::vector<double> items;
  bool plain = true;
  for (size_t i = 0; i < header.size() && plain;) {
    if (IsPDFWhiteSpace(header[i])) {
      ++i;
      continue;
    }
    // Nine digits at most, which no multiply here can overflow: the array reader
    // takes longer numbers (and anything else) another way.
    constexpr size_t kMaxDigits = 9;
    const size_t from = i;
    int64_t value = 0;
    while (i < header.size() && i - from < kMaxDigits && header[i] >= '0' && header[i] <= '9')
      value = value * 10 + (header[i++] - '0');
    plain = i > from && (i == header.size() || IsPDFWhiteSpace(header[i]));
    items.push_back(static_cast<double>(value));
  }
  if (plain) return items;
  items.clear();
  TPDFStructure scratch;
  std::string text = "[ ";
  text += header;
  text += " ]";
  if (const auto* array = PDFObjectAs<TPDFArray>(scratch.ParseObject(text))) {
    items.reserve(static_cast<size_t>(array->GetCount()));
    for (int32_t i = 0; i < array->GetCount(); ++i) {
      const auto* n = PDFObjectAs<TPDFNumeric>(array->GetItem(i));
      items.push_back(n != nullptr ? n->GetValue() : std::nan(""));
    }
  }
  return items;
}

}  // namespace

void TPDFObjectStream::ReadHeader() {
  Members.clear();
  NumbersIndexed = false;
  IndexOfNumber.clear();
  LiveBytes = 0;
  const size_t headerLength = First > 0 ? std::min(Data.size(), static_cast<size_t>(First)) : 0;
  const std::vector<double> items = HeaderNumbers(sv(Data).substr(0, headerLength));
  HeaderItems = static_cast<int64_t>(items.size());
  Members.resize(std::min(items.size() / 2, static_cast<size_t>(std::max(Count, 0))));
  const double size = static_cast<double>(Data.size());
  for (size_t i = 0; i < Members.size(); ++i) {
    TMember& m = Members[i];
    m.Number = items[2 * i];
    // The text runs from its offset to the next member's, or to the end.
    const double start = static_cast<double>(First) + std::nearbyint(items[2 * i + 1]);
    if (!(start >= 0) || start > size) continue;
    double end = size;
    if (2 * i + 3 < items.size()) {
      const double next = static_cast<double>(First) + std::nearbyint(items[2 * i + 3]);
      if (next > start && next <= size) end = next;
    }
    m.Start = static_cast<int64_t>(start);
    m.End = static_cast<int64_t>(end);
    LiveBytes += m.End - m.Start;
  }
}

void TPDFObjectStream::Take(size_t index) {
  TMember& m = Members[index];
  if (m.Taken) return;
  m.Taken = true;
  if (m.Start >= 0) LiveBytes -= m.End - m.Start;
  if (!KeepTexts) DropTakenTexts();
}

void TPDFObjectStream::DropTakenTexts() {
  // Members whose texts overlap (a damaged header) may need more than Data
  // holds: then nothing moves.
  if (Data.size() < kMinDroppedBytes || LiveBytes > static_cast<int64_t>(Data.size() / 2)) return;
  std::string kept;
  kept.reserve(static_cast<size_t>(LiveBytes));
  for (TMember& m : Members) {
    if (m.Start < 0) continue;
    if (m.Taken) {
      m.Start = m.End = kDroppedText;
      continue;
    }
    const int64_t at = static_cast<int64_t>(kept.size());
    kept.append(Data, static_cast<size_t>(m.Start), static_cast<size_t>(m.End - m.Start));
    m.End = at + (m.End - m.Start);
    m.Start = at;
  }
  Data = std::move(kept);
}

namespace {

// Decodes the stream and reads its header into members.
void LoadObjectStream(TPDFObjectStream& members, const TPDFStream& stream) {
  members.First = stream.Dictionary->GetInteger("First", 0);
  members.Count = stream.Dictionary->GetInteger("N", 0);
  members.Data = stream.GetDecodedData();
  members.ReadHeader();
}

}  // namespace

TPDFObjectStream* TPDFDocument::ObjectStreamOf(TPDFIndObj& container) {
  // The table names the container: one typed otherwise (a damaged /Type) is
  // still read when its N and First are numbers, as other readers read it;
  // a cross-reference stream never is.
  auto* stream = PDFObjectAs<TPDFStream>(container.GetObject());
  if (stream == nullptr) return nullptr;
  const std::string_view type = stream->Dictionary->GetTypeName();
  if (type != "ObjStm" && (type == "XRef" || !PDFEntry<TPDFNumeric>(stream->Dictionary, "N") ||
                           !PDFEntry<TPDFNumeric>(stream->Dictionary, "First")))
    return nullptr;
  if (stream->AttachedObject != nullptr) return stream->AttachedObject;
  if (GetEncryptionState() == 1 && !container.Plain) container.Decrypt();
  auto made = std::make_unique<TPDFObjectStream>();
  LoadObjectStream(*made, *stream);
  TPDFObjectStream* members = made.get();
  ObjectStreams.push_back(std::move(made));
  stream->AttachedObject = members;
  return members;
}

const TPDFDocument::TKeywordPositions* TPDFDocument::FoundDataKeywords() const {
  return KeywordsData == Data.data() && KeywordsSize == Data.size() ? &Keywords : nullptr;
}

const TPDFDocument::TKeywordPositions& TPDFDocument::DataKeywords() {
  if (FoundDataKeywords() == nullptr) {
    const sv data = Data;
    auto collect = [&](sv keyword, std::vector<int64_t>& out) {
      out.clear();
      for (size_t at = data.find(keyword); at != sv::npos; at = data.find(keyword, at + 1))
        out.push_back(static_cast<int64_t>(at));
      // Kept for as long as the document: without the room that growing left.
      out.shrink_to_fit();
    };
    collect("stream", Keywords.Stream);
    collect("endstream", Keywords.EndStream);
    collect("endobj", Keywords.EndObj);
    KeywordsData = Data.data();
    KeywordsSize = Data.size();
  }
  return Keywords;
}

bool TPDFDocument::HasObjectsFrom(int64_t position) const {
  return !HeaderOffsets.empty() && HeaderOffsets.back() >= position;
}

int64_t TPDFDocument::NextHeaderAt(int64_t position) const {
  const auto it = std::lower_bound(HeaderOffsets.begin(), HeaderOffsets.end(), position);
  if (it == HeaderOffsets.end()) return -1;
  // A table from a damaged chain may hold offsets that point anywhere: only bytes
  // that read "n g obj" count as the next object.
  const sv data = Data;
  size_t p = static_cast<size_t>(*it);
  auto digits = [&]() {
    const size_t from = p;
    while (p < data.size() && data[p] >= '0' && data[p] <= '9') ++p;
    return p > from;
  };
  auto blanks = [&]() {
    const size_t from = p;
    while (p < data.size() && IsPDFWhiteSpace(data[p])) ++p;
    return p > from;
  };
  if (digits() && blanks() && digits() && blanks() && data.substr(p, 3) == "obj") return *it;
  return -1;
}

std::string TPDFDocument::GetStreamMemberText(TPDFIndObj& obj) {
  if (!obj.Compressed) return {};
  const std::string placeholder = PlaceholderText(obj.ObjectNumber, obj.Generation);
  TPDFIndObj* container = FindIndObj(obj.StreamNumber);
  if (obj.StreamOffset > 0 && (container == nullptr || container->Offset != obj.StreamOffset)) {
    // A scanned member names the stream it was found in, even where its number
    // leads look-ups to another object (a number used twice in a damaged file).
    const auto first = std::lower_bound(IndexNumbers.begin(), IndexNumbers.end(), obj.StreamNumber);
    for (auto at = first; at != IndexNumbers.end() && *at == obj.StreamNumber; ++at) {
      TPDFIndObj* candidate = IndirectObjects[IndexPositions[at - IndexNumbers.begin()]].get();
      if (candidate->Offset == obj.StreamOffset) container = candidate;
    }
  }
  if (container == nullptr || container == &obj) return placeholder;
  TPDFObjectStream* members = ObjectStreamOf(*container);
  if (members == nullptr) return placeholder;

  const int64_t count = members->Count;
  int64_t index = obj.StreamIndex;
  if (members->First <= 0 || count <= 0 || members->HeaderItems < 2 * count) return placeholder;
  auto& list = members->Members;
  if (index < 0 || index >= count || list[static_cast<size_t>(index)].Number != static_cast<double>(obj.ObjectNumber)) {
    // The table gave the wrong index: find the member by its number in the header.
    if (!members->NumbersIndexed) {
      members->NumbersIndexed = true;
      for (int64_t i = 0; i < count; ++i) {
        const double number = list[static_cast<size_t>(i)].Number;
        if (!std::isnan(number)) members->IndexOfNumber.emplace(RoundedInt32(number), static_cast<int32_t>(i));
      }
    }
    const auto found = members->IndexOfNumber.find(obj.ObjectNumber);
    if (found == members->IndexOfNumber.end()) return placeholder;
    index = found->second;
  }
  if (list[static_cast<size_t>(index)].Start == kDroppedText) {
    // A member taken before (a number listed twice in a damaged table): the
    // stream is decoded again and keeps its text from then on.
    auto* stream = PDFObjectAs<TPDFStream>(container->GetObject());
    if (stream == nullptr) return placeholder;
    LoadObjectStream(*members, *stream);
    members->KeepTexts = true;
  }
  TPDFObjectStream::TMember& member = list[static_cast<size_t>(index)];
  if (member.Start < 0) return placeholder;
  std::string text = std::to_string(obj.ObjectNumber) + " " + std::to_string(obj.Generation) + " obj\r";
  text.append(members->Data, static_cast<size_t>(member.Start), static_cast<size_t>(member.End - member.Start));
  members->Take(static_cast<size_t>(index));
  return text;
}

namespace {

// True when the tree under obj holds a font dictionary of its own (a form's
// resources may give a font directly instead of by reference).
bool HoldsFontDictionary(const TPDFObject* obj) {
  std::vector<const TPDFObject*> pending{obj};
  while (!pending.empty()) {
    const TPDFObject* o = pending.back();
    pending.pop_back();
    if (const auto* stream = PDFObjectAs<TPDFStream>(o)) {
      pending.push_back(stream->Dictionary);
    } else if (const auto* array = PDFObjectAs<TPDFArray>(o)) {
      for (int32_t i = 0, n = array->GetCount(); i < n; ++i) pending.push_back(array->GetItem(i));
    } else if (const auto* dict = PDFObjectAs<TPDFDictionary>(o)) {
      if (dict->GetTypeName() == "Font" || dict->GetValue("BaseFont") || dict->GetValue("FontDescriptor") ||
          dict->GetValue("CharProcs"))
        return true;
      for (int32_t i = 0, n = dict->GetCount(); i < n; ++i) pending.push_back(dict->GetEntry(i).Value);
    }
  }
  return false;
}

// True for what only the drawing of a page reads: XObjects, patterns,
// shadings and graphics states, which the renderer lets go of with the page,
// and arrays of numbers (a font's Widths), which every reader copies.
bool ReadOnlyForDrawing(const TPDFObject* obj) {
  if (const auto* array = PDFObjectAs<TPDFArray>(obj)) return array->GetCount() > 0 && array->IsAllNumeric();
  const auto* stream = PDFObjectAs<TPDFStream>(obj);
  const TPDFDictionary* dict = stream ? stream->Dictionary : PDFObjectAs<TPDFDictionary>(obj);
  if (dict == nullptr) return false;
  const std::string_view type = dict->GetTypeName();
  const bool drawn = type == "XObject" || type == "ExtGState" || type == "Pattern" ||
                     dict->GetValue("PatternType") != nullptr || dict->GetValue("ShadingType") != nullptr ||
                     (stream && (PDFNameEntry(dict, "Subtype") == "Form" || PDFNameEntry(dict, "Subtype") == "Image"));
  return drawn && !HoldsFontDictionary(obj);
}

}  // namespace

void TPDFDocument::NoteParsesForPage() {
  ParsedForPage.clear();
  NotingParses = true;
}

int32_t TPDFDocument::ForgetPageObjects() {
  NotingParses = false;
  std::vector<TPDFObject*> roots;
  std::vector<TPDFIndObj*> forgotten;
  for (TPDFIndObj* obj : ParsedForPage) {
    if (obj->Object == nullptr || obj->IsChanged() || !ReadOnlyForDrawing(obj->Object)) continue;
    roots.push_back(obj->Object);
    forgotten.push_back(obj);
  }
  ParsedForPage.clear();
  if (roots.empty()) return 0;
  const int32_t freed = Store->FreeTrees(roots);
  for (TPDFIndObj* obj : forgotten) {
    obj->Object = nullptr;
    obj->Parsed = false;
    obj->Plain = false;
  }
  return freed;
}
