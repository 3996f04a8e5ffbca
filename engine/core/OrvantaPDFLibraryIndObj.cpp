// Indirect objects parsed on demand: the tolerant header test, stream boundaries
// that survive a wrong Length, and members of object streams.
#include <cmath>
#include <string>
#include <string_view>

#include "OrvantaPDFLibraryDocument.h"
#include "OrvantaPDFLibraryExtra.h"
#include "OrvantaPDFLibraryStructure.h"

namespace {

using sv = std::string_view;

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '.'; }
// NUL, TAB, FF and space: the blanks around stream keywords.
bool IsBlank(char c) { return c == 0 || c == 9 || c == 12 || c == 32; }
bool IsWhite(char c) { return IsBlank(c) || c == 10 || c == 13; }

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
  while (pos < text.size() && IsWhite(text[pos])) ++pos;
  sv rest = text.substr(std::min(pos, text.size()));
  sv keyword;
  if (rest.starts_with("obj(") || rest.starts_with("obj<<") || rest.starts_with("obj[") ||
      rest.starts_with("obj/")) {
    keyword = rest.substr(0, 3);
    pos += 3;
  } else {
    size_t end = pos;
    while (end < text.size() && !IsWhite(text[end])) ++end;
    keyword = text.substr(pos, end - pos);
    pos = end;
  }
  while (pos < text.size() && IsWhite(text[pos])) ++pos;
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
      TPDFStream* stream =
          store.NewStreamWith(text.substr(static_cast<size_t>(dataStart), static_cast<size_t>(length)), dict);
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

  // The keyword "stream" before the end of the object.
  int64_t at = -1;
  for (size_t i = static_cast<size_t>(start);;) {
    i = text.find_first_of("se", i);
    if (i == sv::npos) break;
    if (text[i] == 's' && text.substr(i, 6) == "stream") {
      at = static_cast<int64_t>(i);
      break;
    }
    if (text[i] == 'e' && text.substr(i, 6) == "endobj") break;
    ++i;
  }
  if (at < 0) return false;

  size_t d = static_cast<size_t>(at) + 6;
  while (d < text.size() && IsBlank(text[d])) ++d;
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
  const auto* lengthNumber = PDFObjectAs<TPDFNumeric>(lengthValue);
  if (lengthNumber == nullptr) return false;

  // Length taken at its word when "endstream" follows it and the data holds none.
  const double declared = std::nearbyint(lengthNumber->GetValue());
  if (declared >= 0 && declared <= static_cast<double>(n - D)) {
    const int64_t L = static_cast<int64_t>(declared);
    size_t p = static_cast<size_t>(D + L);
    SkipLineBreakForward(text, p);
    const size_t limit = std::min(text.size(), p + 50);
    while (p < limit && IsBlank(text[p])) ++p;
    if (text.substr(p, 9) == "endstream") {
      const size_t inside = text.substr(static_cast<size_t>(D), p - static_cast<size_t>(D)).find("endstream");
      if (inside == sv::npos) {
        dataStart = D;
        length = L;
        return true;
      }
    }
  }

  // A wrong Length: the data runs to the first "endstream" of this object.
  const size_t e = text.find("endstream", static_cast<size_t>(D));
  if (e == sv::npos) return false;
  const size_t o = text.find("endobj", static_cast<size_t>(D));
  if (o != sv::npos && o < e) return false;
  int64_t q = static_cast<int64_t>(e) - 1;
  while (q > D && IsBlank(text[static_cast<size_t>(q)])) --q;
  SkipLineBreakBackward(text, q, D);
  dataStart = D;
  length = std::max<int64_t>(0, q - D + 1);
  return true;
}

std::string TPDFDocument::GetStreamMemberText(TPDFIndObj& obj) {
  if (!obj.Compressed) return {};
  const std::string placeholder = PlaceholderText(obj.ObjectNumber, obj.Generation);
  TPDFIndObj* container = FindIndObj(obj.StreamNumber);
  if (container == nullptr || container == &obj) return placeholder;
  auto* stream = PDFObjectAs<TPDFStream>(container->GetObject());
  if (stream == nullptr || stream->Dictionary->GetTypeName() != "ObjStm") return placeholder;

  TPDFObjectStream* members = stream->AttachedObject;
  if (members == nullptr) {
    if (GetEncryptionState() == 1 && !container->Plain) container->Decrypt();
    auto made = std::make_unique<TPDFObjectStream>();
    made->First = stream->Dictionary->GetInteger("First", 0);
    made->Count = stream->Dictionary->GetInteger("N", 0);
    made->Data = stream->GetDecodedData();
    const size_t headerLength =
        made->First > 0 ? std::min(made->Data.size(), static_cast<size_t>(made->First)) : 0;
    std::string header = "[ ";
    header.append(made->Data, 0, headerLength);
    header += " ]";
    made->Pairs = PDFObjectAs<TPDFArray>(Store->ParseObject(header));
    members = made.get();
    ObjectStreams.push_back(std::move(made));
    stream->AttachedObject = members;
  }

  const int64_t count = members->Count;
  int64_t index = obj.StreamIndex;
  if (members->First <= 0 || count <= 0 || members->Pairs == nullptr || members->Pairs->GetCount() < 2 * count)
    return placeholder;
  const auto* number = index >= 0 && index < count
                           ? PDFObjectAs<TPDFNumeric>(members->Pairs->GetItem(static_cast<int32_t>(2 * index)))
                           : nullptr;
  if (number == nullptr || number->GetValue() != static_cast<double>(obj.ObjectNumber)) {
    // The table gave the wrong index: find the member by its number in the header.
    if (!members->NumbersIndexed) {
      members->NumbersIndexed = true;
      for (int64_t i = 0; i < count; ++i) {
        if (const auto* n = PDFObjectAs<TPDFNumeric>(members->Pairs->GetItem(static_cast<int32_t>(2 * i))))
          members->IndexOfNumber.emplace(n->GetInteger(), static_cast<int32_t>(i));
      }
    }
    const auto found = members->IndexOfNumber.find(obj.ObjectNumber);
    if (found == members->IndexOfNumber.end()) return placeholder;
    index = found->second;
  }
  const auto* offset = PDFObjectAs<TPDFNumeric>(members->Pairs->GetItem(static_cast<int32_t>(2 * index + 1)));
  if (offset == nullptr) return placeholder;
  const int64_t size = static_cast<int64_t>(members->Data.size());
  const double startValue = static_cast<double>(members->First) + std::nearbyint(offset->GetValue());
  if (!(startValue >= 0) || startValue > static_cast<double>(size)) return placeholder;
  const int64_t start = static_cast<int64_t>(startValue);
  int64_t end = size;
  if (2 * index + 3 < members->Pairs->GetCount()) {
    if (const auto* next = PDFObjectAs<TPDFNumeric>(members->Pairs->GetItem(static_cast<int32_t>(2 * index + 3)))) {
      const double endValue = static_cast<double>(members->First) + std::nearbyint(next->GetValue());
      if (endValue > startValue && endValue <= static_cast<double>(size)) end = static_cast<int64_t>(endValue);
    }
  }
  std::string text = std::to_string(obj.ObjectNumber) + " " + std::to_string(obj.Generation) + " obj\r";
  text.append(members->Data, static_cast<size_t>(start), static_cast<size_t>(end - start));
  return text;
}
