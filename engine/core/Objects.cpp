// SPDX-License-Identifier: Apache-2.0
// PDF objects, their writers, and the store that owns them.
#include "core/Objects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/Flate.h"
#include "core/TextConversion.h"
#include "core/Utilities.h"
#include "platform/PlatformMemory.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The 24-byte buffer holds any int64_t in decimal: at most 19 digits plus a sign. Only the
// characters that to_chars wrote, up to res.ptr, are appended.
void AppendInt(std::string& out, int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

// Writes the high nibble, then the low one, as uppercase hex. For example, 0x2F becomes "2F" and
// 0x0A becomes "0A".
void AppendHexByte(std::string& out, unsigned char c) {
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

bool EndsWithLineFeed(const std::string& out) { return !out.empty() && out.back() == '\n'; }

// Bytes a name must carry as "#xx": controls, space, delimiters, "#", DEL and high bytes.
bool NameByteNeedsEscape(unsigned char c) {
  switch (c) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>':
    case '[': case ']': case '{': case '}':
      return true;
    default:
      return c <= 32 || c >= 127;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TPDFObject

std::string TPDFObject::AsString() const {
  std::string out;
  AppendTo(out);
  return out;
}

void TPDFObject::Delete() { Owner->DeleteObject(this); }

void TPDFObject::MakeIndirect(int32_t number, int32_t generation) {
  ObjectNumber = number;
  Generation = generation;
  Indirect = true;
}

void TPDFNull::AppendTo(std::string& out) const { out += "null"; }

void TPDFBoolean::AppendTo(std::string& out) const { out += Value ? "true" : "false"; }

// ---------------------------------------------------------------------------
// TPDFNumeric

int32_t RoundedInt32(double value) {
  // NaN has no integer to round to, so it maps to 0 instead of reaching the cast below.
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);  // the default rounding mode rounds halves to even
  // The clamping is done in double before the cast, because converting an out-of-range double to
  // int32_t is undefined. For example, 3e9 gives INT32_MAX, -1e12 gives INT32_MIN and -2.5 gives
  // -2.
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int32_t TPDFNumeric::GetInteger() const { return RoundedInt32(Value); }

// Decimals is reset to 0, so a value set here prints with the store's PrecisionDigits until
// something raises Decimals again.
void TPDFNumeric::SetValue(double value) {
  Value = value;
  Decimals = 0;
  Changed = true;
}

void TPDFNumeric::AppendTo(std::string& out) const {
  // The digit count is the larger of the store-wide precision and this number's own Decimals. With
  // PrecisionDigits 4 and Decimals 6, six digits are requested.
  out += FormatDecimalText(Value, std::max<int>(Owner->PrecisionDigits, Decimals));
}

// ---------------------------------------------------------------------------
// TPDFString, TPDFName

TPDFString::TPDFString(TPDFStructure* owner)
    : TPDFObject(owner, KindLetter), Value(owner->Memory()) {}

void TPDFString::SetValue(std::string_view bytes) {
  Value.assign(bytes);
  Changed = true;
}

std::u16string TPDFString::GetText() const { return PDFTextToWide(std::string(Value)); }

void TPDFString::AppendTo(std::string& out) const {
  // Mode 1 writes a hex string: each byte becomes two digits, so bytes 0x41 0x42 give "<4142>".
  // Every other mode writes a literal string in parentheses.
  if (Mode == 1) {
    out.reserve(out.size() + Value.size() * 2 + 2);
    out += '<';
    for (unsigned char c : Value) AppendHexByte(out, c);
    out += '>';
    return;
  }
  // This is only a lower bound, because escapes add a byte each. For example, "a(b" is written as
  // "(a\(b)", one byte longer than reserved.
  out.reserve(out.size() + Value.size() + 2);
  out += '(';
  AppendEscapedLiteral(out, Value);
  out += ')';
}

// Only the five control escapes, both parentheses and the backslash are rewritten. Every other
// byte, high bytes and other control bytes included, is copied as it is.
void AppendEscapedLiteral(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
}

TPDFName::TPDFName(TPDFStructure* owner) : TPDFObject(owner, KindLetter), Value(owner->Memory()) {}

void TPDFName::SetValue(std::string_view text) {
  // A shared parsed name must leave the parsed-name table while Value still holds its old text.
  // ForgetParsedName finds the slot by hashing Value, so after the assign it would look in the
  // wrong place.
  if (Common) Owner->ForgetParsedName(this);
  Value.assign(text);
  Changed = true;
}

void TPDFName::AppendTo(std::string& out) const {
  out += '/';
  for (unsigned char c : Value) {
    // Each escaped byte becomes "#" plus two hex digits. For example, the text "A B" is written as
    // "/A#20B".
    if (NameByteNeedsEscape(c)) {
      out += '#';
      AppendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

// ---------------------------------------------------------------------------
// TPDFIndRef

TPDFObject* ResolvedObject(TPDFObject* obj) {
  // Only one level is followed: the result of Resolve is returned as it is, and it may be null.
  // Anything that is not a reference comes back unchanged.
  if (auto* ref = PDFObjectAs<TPDFIndRef>(obj)) return ref->Resolve();
  return obj;
}

TPDFObject* TPDFIndRef::Resolve() {
  TPDFObject* result = nullptr;
  // The result stays null when the store has no OnResolveIndirect handler, or when the handler
  // leaves it unset.
  if (Owner->OnResolveIndirect) Owner->OnResolveIndirect(this, TargetNumber, TargetGeneration, result);
  return result;
}

void TPDFIndRef::OffsetObjectNumbers(int32_t delta) {
  // The sum is done in uint32_t, so a delta that passes the int32_t range wraps around instead of
  // overflowing in signed arithmetic. For example, 5 with a delta of 100 gives 105.
  TargetNumber = static_cast<int32_t>(static_cast<uint32_t>(TargetNumber) + static_cast<uint32_t>(delta));
}

void TPDFIndRef::AppendTo(std::string& out) const {
  AppendInt(out, TargetNumber);
  out += ' ';
  // A WrittenGeneration handler on the store may replace the generation that is written. Without
  // one, the stored TargetGeneration is used, giving text such as "12 0 R".
  AppendInt(out, Owner != nullptr && Owner->WrittenGeneration ? Owner->WrittenGeneration(TargetNumber, TargetGeneration)
                                                               : TargetGeneration);
  out += " R";
}

// ---------------------------------------------------------------------------
// TPDFArray

TPDFArray::TPDFArray(TPDFStructure* owner) : TPDFObject(owner, KindLetter), Slots(owner->Memory()) {}

TPDFObject* TPDFArray::GetItem(int32_t index) const {
  // An index out of range gives null instead of failing, and so does a reserved slot past the
  // count.
  return index >= 0 && index < GetCount() ? Slots[index] : nullptr;
}

void TPDFArray::Add(TPDFObject* obj) {
  // A trailing reserved slot is filled before the vector grows. Reserve and DeleteItem both leave
  // null slots behind the live items for this.
  if (ReservedSlots > 0) {
    Slots[GetCount()] = obj;
    --ReservedSlots;
  } else {
    Slots.push_back(obj);
  }
  Changed = true;
}

void TPDFArray::Reserve(int32_t n) {
  if (ReservedSlots >= n) return;
  // The vector grows to the live count plus n, and the new slots are null. With 3 items and no
  // reserve, Reserve(5) makes 8 slots, 5 of them reserved.
  Slots.resize(static_cast<size_t>(GetCount()) + static_cast<size_t>(n), nullptr);
  ReservedSlots = n;
}

// Removing or replacing an item does not offer it to the store: the array
// still holds it at that moment, so the store would refuse anyway.
void TPDFArray::DeleteItem(int32_t index) {
  if (index < 0 || index >= GetCount()) return;
  // Erasing shifts the later items down one place. The null pushed at the end keeps the vector's
  // size, and the extra slot joins the reserve for the next Add.
  Slots.erase(Slots.begin() + index);
  Slots.push_back(nullptr);
  ++ReservedSlots;
  Changed = true;
}

void TPDFArray::SetItem(int32_t index, TPDFObject* obj) {
  if (index < 0 || index >= GetCount()) return;
  // Only an existing position can be replaced; an index at or past the count is ignored, so
  // SetItem never grows the array.
  Slots[index] = obj;
  Changed = true;
}

// An empty array counts as all-numeric. A null slot or an indirect reference fails the test,
// because items are not resolved here.
bool TPDFArray::IsAllNumeric() const {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (PDFObjectAs<TPDFNumeric>(Slots[i]) == nullptr) return false;
  return true;
}

// Items are compared by their written form, so a name item matches "/Foo", not "Foo". Null slots
// are skipped.
bool TPDFArray::ContainsText(std::string_view text) const {
  std::string s;
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    if (Slots[i] == nullptr) continue;
    s.clear();
    Slots[i]->AppendTo(s);
    if (s == text) return true;
  }
  return false;
}

int32_t TPDFArray::IndexOfText(const TPDFObject* ref) const {
  if (ref == nullptr) return -1;
  // The match is on written text, not on identity. Two distinct numeric objects that print the
  // same both match, and the first index wins.
  std::string want = ref->AsString();
  std::string s;
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    if (Slots[i] == nullptr) continue;
    s.clear();
    Slots[i]->AppendTo(s);
    if (s == want) return i;
  }
  return -1;
}

// Each item's own IsChanged recurses into its children, so a change anywhere below this array is
// reported.
bool TPDFArray::IsChanged() const {
  if (Changed) return true;
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (Slots[i] != nullptr && Slots[i]->IsChanged()) return true;
  return false;
}

void TPDFArray::AppendTo(std::string& out) const {
  const size_t start = out.size();
  out += "[ ";
  // The opening "[ " counts toward the first line's length. A line break is inserted once a line
  // passes 80 bytes.
  size_t lineStart = start;
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    if (Slots[i] != nullptr) Slots[i]->AppendTo(out);
    // An item that already ends in a line feed, such as a dictionary ending in ">>\n", needs no
    // separating space. A null slot writes only the space.
    if (!EndsWithLineFeed(out)) out += ' ';
    if (out.size() - lineStart > 80) {
      out += '\n';
      lineStart = out.size();
    }
  }
  out += ']';
}

// The items are not offered to the store: the array still holds them, so the
// store would refuse them. Only the array itself is freed.
void TPDFArray::Delete() {
  Changed = true;
  Owner->DeleteObject(this);
}

void TPDFArray::OffsetObjectNumbers(int32_t delta) {
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    if (Slots[i] != nullptr) Slots[i]->OffsetObjectNumbers(delta);
    Changed = true;
  }
}

// Only direct items are compared, by pointer; objects nested deeper are not searched.
bool TPDFArray::References(const TPDFObject* obj) const {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (Slots[i] == obj) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TPDFDictionary

TPDFDictionary::TPDFDictionary(TPDFStructure* owner)
    : TPDFObject(owner, KindLetter), EntryList(owner->Memory()) {}

TPDFDictionaryEntry TPDFDictionary::GetEntry(int32_t index) const {
  // An index out of range gives a default-constructed entry instead of failing.
  if (index < 0 || index >= GetCount()) return {};
  return EntryList[index];
}

int32_t TPDFDictionary::IndexOfKey(std::string_view name) const {
  // The search is linear and returns the first match. Keys are dereferenced without a check;
  // PutEntry never stores a null key.
  for (size_t i = 0; i < EntryList.size(); ++i)
    if (EntryList[i].Key->Value == name) return static_cast<int32_t>(i);
  return -1;
}

TPDFObject* TPDFDictionary::GetValue(std::string_view name, bool resolve) const {
  int32_t i = IndexOfKey(name);
  if (i < 0) return nullptr;
  TPDFObject* v = EntryList[i].Value;
  if (resolve) {
    // Only one level of reference is resolved, and the result of Resolve may be null.
    if (auto* ref = PDFObjectAs<TPDFIndRef>(v)) return ref->Resolve();
  }
  return v;
}

void TPDFDictionary::PutEntry(TPDFName* key, TPDFObject* value) {
  if (key == nullptr) return;  // a key-less entry could never be found or written
  int32_t i = IndexOfKey(key->Value);
  // An existing key keeps its position, but both its key object and its value are replaced. A new
  // key is appended, so entries stay in insertion order.
  if (i >= 0)
    EntryList[i] = {key, value};
  else
    EntryList.push_back({key, value});
  Changed = true;
}

void TPDFDictionary::SetValue(std::string_view name, TPDFObject* value) {
  // A dictionary is refused as its own value: AppendTo and IsChanged would then recurse without
  // end. Keys are interned, so dictionaries share one name object per common key.
  if (value != this) PutEntry(Owner->InternName(name), value);
  Changed = true;
}

void TPDFDictionary::RemoveEntry(std::string_view name) {
  int32_t i = IndexOfKey(name);
  // Only the entry goes; neither the key nor the value is offered to the store.
  if (i >= 0) EntryList.erase(EntryList.begin() + i);
  Changed = true;
}

// The key is not offered to the store before the entry goes: the dictionary
// still holds it then, so the store would refuse it.
void TPDFDictionary::RemoveKey(std::string_view name) {
  int32_t i = IndexOfKey(name);
  if (i >= 0) {
    TPDFObject* v = EntryList[i].Value;
    // Only nested dictionaries and arrays are passed to Delete, and DeleteObject frees one only
    // when no owned object reports holding it. Other values stay in the store.
    if (v != nullptr && (v->Kind == TPDFDictionary::KindLetter || v->Kind == TPDFArray::KindLetter))
      v->Delete();
    EntryList.erase(EntryList.begin() + i);
  }
  Changed = true;
}

void TPDFDictionary::Clear() {
  EntryList.clear();
  Changed = true;
}

std::string_view TPDFDictionary::GetTypeName() const {
  // "Type" is not resolved here, so an indirect Type gives an empty view. The view points into the
  // name's storage and is valid only while that name lives.
  if (auto* n = PDFObjectAs<TPDFName>(GetValue("Type"))) return n->Value;
  return {};
}

int32_t TPDFDictionary::GetInteger(std::string_view name, int32_t def) const {
  // The value is resolved one level and rounded with RoundedInt32. def is returned when the key is
  // missing or does not hold a number.
  if (auto* n = PDFObjectAs<TPDFNumeric>(GetValue(name, true))) return n->GetInteger();
  return def;
}

TPDFArray* TPDFDictionary::GetArray(std::string_view name) const {
  return PDFObjectAs<TPDFArray>(GetValue(name, true));
}

TPDFDictionary* TPDFDictionary::GetDictionary(std::string_view name) const {
  return PDFObjectAs<TPDFDictionary>(GetValue(name, true));
}

bool TPDFDictionary::GetNumber(std::string_view name, double& value) const {
  const auto* n = PDFObjectAs<TPDFNumeric>(GetValue(name, true));
  // NaN and infinities are rejected, and value is left untouched on every failure.
  if (!n || !std::isfinite(n->GetValue())) return false;
  value = n->GetValue();
  return true;
}

bool TPDFDictionary::GetRectangle(std::string_view name, double rect[4]) const {
  const TPDFArray* array = GetArray(name);
  if (!array || array->GetCount() < 4) return false;
  double v[4];
  // Only the first four items are read, each resolved one level; any further items are ignored.
  // rect is written only after all four pass.
  for (int32_t i = 0; i < 4; ++i) {
    const auto* n = ResolvedAs<TPDFNumeric>(array->GetItem(i));
    if (!n || !std::isfinite(n->GetValue())) return false;
    v[i] = n->GetValue();
  }
  // Corners are normalised so the lower-left comes first. For example, [10 20 5 8] gives 5 8 10
  // 20.
  rect[0] = std::min(v[0], v[2]), rect[1] = std::min(v[1], v[3]);
  rect[2] = std::max(v[0], v[2]), rect[3] = std::max(v[1], v[3]);
  return true;
}

std::string TPDFDictionary::GetText(std::string_view name) const {
  TPDFObject* v = GetValue(name, true);
  // A name gives its bytes without the "/", a string gives its raw bytes and an array gives its
  // written form. Every other kind gives an empty string.
  if (auto* n = PDFObjectAs<TPDFName>(v)) return std::string(n->Value);
  if (auto* s = PDFObjectAs<TPDFString>(v)) return std::string(s->Value);
  if (auto* a = PDFObjectAs<TPDFArray>(v)) return a->AsString();
  return {};
}

void TPDFDictionary::Assign(const TPDFDictionary* source) {
  Changed = true;
  if (source == nullptr || source == this) return;
  // Within one store the entries are copied shallowly, so both dictionaries share the same key and
  // value objects.
  if (source->Owner == Owner) {
    EntryList.assign(source->EntryList.begin(), source->EntryList.end());
    return;
  }
  // A source from another store is written out and parsed again in this store, so every copied
  // object belongs here. If parsing does not give a dictionary, the entries stay as they were.
  if (auto* parsed = PDFObjectAs<TPDFDictionary>(Owner->ParseObject(source->AsString())))
    EntryList.assign(parsed->EntryList.begin(), parsed->EntryList.end());
}

bool TPDFDictionary::IsChanged() const {
  if (Changed) return true;
  for (const auto& e : EntryList)
    if (e.Value != nullptr && e.Value->IsChanged()) return true;
  return false;
}

void TPDFDictionary::AppendTo(std::string& out) const {
  out += "<<\n";
  for (const auto& e : EntryList) {
    // mark lets a failed entry be cut back to where it started, so nothing half-written remains
    // before the "% bug" comment line. The entries after it are still written.
    const size_t mark = out.size();
    try {
      if (e.Key != nullptr) e.Key->AppendTo(out);
      out += ' ';
      if (e.Value != nullptr) e.Value->AppendTo(out);
      // Each entry ends on its own line, as in "/Type /Page\n". The whole dictionary ends with
      // ">>\n", so containers and streams that follow it start on a fresh line.
      if (!EndsWithLineFeed(out)) out += '\n';
    } catch (...) {
      out.resize(mark);
      out += "% bug \n";
    }
  }
  out += ">>\n";
}

// Keys and leaf values stay: the dictionary still holds them, so the store
// would refuse them. Nested containers are told they are being deleted (which
// marks them changed), then the dictionary itself is freed if nothing holds it.
void TPDFDictionary::Delete() {
  for (const auto& e : EntryList) {
    if (e.Value != nullptr && (e.Value->Kind == TPDFDictionary::KindLetter ||
                               e.Value->Kind == TPDFArray::KindLetter))
      e.Value->Delete();
  }
  Changed = true;
  Owner->DeleteObject(this);
}

void TPDFDictionary::OffsetObjectNumbers(int32_t delta) {
  // Only values are shifted, because keys are names and hold no object numbers.
  for (const auto& e : EntryList)
    if (e.Value != nullptr) e.Value->OffsetObjectNumbers(delta);
  Changed = true;
}

bool TPDFDictionary::References(const TPDFObject* obj) const {
  for (const auto& e : EntryList)
    if (e.Key == obj || e.Value == obj) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TPDFStream

void TPDFStream::SetDictionary(TPDFDictionary* dict) {
  // A null dictionary is ignored. The replaced one is offered to the store, which frees it only if
  // no owned object's References reports it.
  if (dict != nullptr && dict != Dictionary) {
    TPDFDictionary* old = Dictionary;
    Dictionary = dict;
    Owner->DeleteObject(old);
  }
  Changed = true;
}

void TPDFStream::SetRawData(std::string_view bytes) {
  // The bytes are copied into FOwned, and FData views that copy, so the caller's buffer may go
  // away afterwards.
  FOwned.assign(bytes);
  FData = FOwned;
  const double length = static_cast<double>(bytes.size());
  // A direct Length number is updated in place. Anything else under Length, an indirect reference
  // included, is replaced by a new number holding the byte count.
  if (auto* n = PDFObjectAs<TPDFNumeric>(Dictionary->GetValue("Length")))
    n->SetValue(length);
  else
    Dictionary->SetValue("Length", Owner->NewNumeric(length));
  Changed = true;
}

void TPDFStream::SetData(std::string_view bytes, bool compress) {
  if (compress) {
    // Length ends up as the compressed size, because SetRawData counts the bytes it stores.
    SetRawData(CompressString(std::string(bytes)));
    // The old Filter goes through RemoveKey, so a nested array or dictionary under it is passed to
    // Delete before the single FlateDecode name replaces it.
    Dictionary->RemoveKey("Filter");
    Dictionary->SetValue("Filter", Owner->NewName("FlateDecode"));
  } else {
    SetRawData(bytes);
    // Without a Filter entry, readers take the stored bytes as they are.
    Dictionary->RemoveKey("Filter");
  }
  Changed = true;
}

void TPDFStream::AppendTo(std::string& out) const {
  // The dictionary ends in ">>\n", so "stream" starts on its own line, directly before the data.
  Dictionary->AppendTo(out);
  out.reserve(out.size() + FData.size() + 18);
  out += "stream\n";
  out += FData;
  out += "\nendstream";
}

// The stream goes first; its dictionary follows only when the stream was
// really freed. Freeing the dictionary of a stream that some container still
// holds would leave that stream pointing at freed memory.
void TPDFStream::Delete() {
  TPDFDictionary* dict = Dictionary;
  if (Owner->DeleteObject(this)) dict->Delete();
}

void TPDFStream::OffsetObjectNumbers(int32_t delta) {
  Dictionary->OffsetObjectNumbers(delta);
  Changed = true;
}

// Only the dictionary's keys and values are compared; the Dictionary pointer itself is not.
bool TPDFStream::References(const TPDFObject* obj) const { return Dictionary->References(obj); }

// ---------------------------------------------------------------------------
// TPDFRectangle

TPDFRectangle::TPDFRectangle(TPDFArray* array) {
  // The array must have exactly four items, all direct numbers. Otherwise the constructor returns
  // before Rect is bound.
  if (array == nullptr || array->GetCount() != 4 || !array->IsAllNumeric()) return;
  Rect = array;
  Left = static_cast<TPDFNumeric*>(array->GetItem(0));
  Bottom = static_cast<TPDFNumeric*>(array->GetItem(1));
  Right = static_cast<TPDFNumeric*>(array->GetItem(2));
  Top = static_cast<TPDFNumeric*>(array->GetItem(3));
  // The pointers are swapped, not the values, and the array's order stays as it was. For [100 0 0
  // 50], Left points at item 2 (0) and Right at item 0 (100), which gives a width of 100.
  if (Right->Value < Left->Value) std::swap(Left, Right);
  if (Top->Value < Bottom->Value) std::swap(Top, Bottom);
}

double TPDFRectangle::GetWidth() const { return Rect ? Right->Value - Left->Value : 0; }

double TPDFRectangle::GetHeight() const { return Rect ? Top->Value - Bottom->Value : 0; }

// ---------------------------------------------------------------------------
// TPDFObjectArena

namespace {

// Chunks this big come from the platform's arena blocks (huge pages where the
// kernel has them); the small first chunks of every store come from the heap.
constexpr size_t kLargeChunk = size_t{2} << 20;

}  // namespace

void TPDFObjectArena::Release() {
  // Each chunk is freed the way NextChunkBlock got it: a chunk of at least kLargeChunk bytes goes
  // back to the platform, and a smaller one goes back to the heap.
  for (const Chunk& c : Chunks) {
    if (c.Size >= kLargeChunk)
      PlatformFreeArenaBlock(c.Memory, c.Size);
    else
      ::operator delete(c.Memory);
  }
  Chunks.clear();
  Chunks.shrink_to_fit();
  Recycle();
}

void TPDFObjectArena::Recycle() {
  // Free lists point into the chunks, which the bump pointer will hand out again from the start.
  // Keeping the lists would give the same memory out twice.
  for (auto& f : FreeLists) f = nullptr;
  CurrentChunk = 0;
  Bump = Chunks.empty() ? nullptr : Chunks[0].Memory;
  BumpEnd = Chunks.empty() ? nullptr : Chunks[0].Memory + Chunks[0].Size;
}

void* TPDFObjectArena::NextChunkBlock(size_t size) {
  // Chunks kept from before a Recycle() are used again first; new ones grow
  // with the store, from 64 KiB up to 4 MiB.
  while (!Chunks.empty() && CurrentChunk + 1 < Chunks.size()) {
    const Chunk& c = Chunks[++CurrentChunk];
    if (c.Size >= size) {
      Bump = c.Memory + size;
      BumpEnd = c.Memory + c.Size;
      return c.Memory;
    }
  }
  size_t chunk = size_t{64} << 10;
  // The first five chunks are 64 KiB each. After that each chunk doubles, from 128 KiB up to the 4
  // MiB cap, which the eleventh chunk reaches. The tenth chunk is the first 2 MiB one.
  if (Chunks.size() > 4) chunk = std::min(size_t{4} << 20, chunk << std::min<size_t>(Chunks.size() - 4, 6));
  // The slot is reserved before the memory is taken, so a throwing reserve cannot leave a chunk
  // that is never freed.
  Chunks.reserve(Chunks.size() + 1);
  // The first large chunk is not advised for huge pages: a store that has
  // just outgrown its small chunks would hold all 2 MB for the few objects
  // it puts there. A store that reaches the 4 MiB chunks is big, and huge
  // pages spare it most of its page faults.
  char* mem = static_cast<char*>(chunk >= kLargeChunk ? PlatformAllocateArenaBlock(chunk, chunk > kLargeChunk)
                                                      : ::operator new(chunk));
  Chunks.push_back({mem, chunk});
  CurrentChunk = Chunks.size() - 1;
  Bump = mem + size;
  BumpEnd = mem + chunk;
  return mem;
}

void* TPDFObjectArena::do_allocate(size_t bytes, size_t alignment) {
  // Requests that are too big or over-aligned go straight to the global allocator. do_deallocate
  // must see the same bytes and alignment to send them back the same way.
  if (bytes > kMaxSmall || alignment > kGrain) return ::operator new(bytes, std::align_val_t(alignment));
  // Sizes round up to a whole number of grains, and zero bytes takes one grain. The mask assumes
  // kGrain is a power of two; kGrain + 1 bytes gives two grains and free list 1.
  const size_t size = bytes == 0 ? kGrain : (bytes + kGrain - 1) & ~(kGrain - 1);
  FreeBlock*& list = FreeLists[size / kGrain - 1];
  if (list != nullptr) {
    FreeBlock* b = list;
    list = b->Next;
    return b;
  }
  // The current chunk is bump-allocated while it has room. Otherwise NextChunkBlock moves to a
  // later chunk, or a new one.
  if (static_cast<size_t>(BumpEnd - Bump) >= size) {
    void* p = Bump;
    Bump += size;
    return p;
  }
  return NextChunkBlock(size);
}

void TPDFObjectArena::do_deallocate(void* p, size_t bytes, size_t alignment) {
  if (bytes > kMaxSmall || alignment > kGrain) {
    ::operator delete(p, std::align_val_t(alignment));
    return;
  }
  // The rounding matches do_allocate, so a freed block lands on the list for its size class. Freed
  // memory stays in the arena for later requests of the same class.
  const size_t size = bytes == 0 ? kGrain : (bytes + kGrain - 1) & ~(kGrain - 1);
  FreeBlock*& list = FreeLists[size / kGrain - 1];
  // The freed block itself becomes the list node, so freeing needs no extra memory.
  list = new (p) FreeBlock{list};
}

// ---------------------------------------------------------------------------
// TPDFStructure

TPDFStructure::TPDFStructure() { Reset(); }

TPDFStructure::~TPDFStructure() { FreeAll(); }

void TPDFStructure::FreeAll() {
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    // Only the live entries below the count are freed; the reserved slots past them are null.
    FreeObject(OwnedObjects[i]);
    OwnedObjects[i] = nullptr;
  }
  OwnedObjects.clear();
  ReservedSlots = 0;
}

void TPDFStructure::Reset() {
  PrecisionPattern = "0.0000";
  PrecisionDigits = 4;
  FreeAll();
  ParsedNames.clear();
  ParsedNameCount = 0;
  // The cache has one slot per character offset in CommonNames, because InternName indexes it with
  // the offset where a name sits in that list.
  CommonNameCache.assign(CommonNames.size(), nullptr);
  // Every object has given its memory back; keep it for the next objects.
  Pool.Recycle();
}

TPDFObject* TPDFStructure::GetObject(int32_t index) const {
  return index >= 0 && index < GetCount() ? OwnedObjects[index] : nullptr;
}

void TPDFStructure::AddObject(TPDFObject* obj) {
  // When fewer than 100 free slots remain, the reserve is refilled to 1000. For example, 50
  // objects with 99 reserved grow the vector to 1050 slots.
  if (ReservedSlots < 100) EnsureReserved(1000);
  OwnedObjects[GetCount()] = obj;
  --ReservedSlots;
}

void TPDFStructure::EnsureReserved(int32_t n) {
  if (ReservedSlots >= n) return;
  OwnedObjects.resize(static_cast<size_t>(GetCount()) + static_cast<size_t>(n), nullptr);
  ReservedSlots = n;
}

void TPDFStructure::FreeObject(TPDFObject* obj) {
  size_t size = 0, align = 0;
  // The size and alignment are chosen by Kind, so the pool frees the block under the same size
  // class it was allocated from.
  switch (obj->Kind) {
#define VELOMIRA_KIND_SIZE(T) \
  case T::KindLetter:         \
    size = sizeof(T);         \
    align = alignof(T);       \
    break;
    VELOMIRA_KIND_SIZE(TPDFNull)
    VELOMIRA_KIND_SIZE(TPDFBoolean)
    VELOMIRA_KIND_SIZE(TPDFNumeric)
    VELOMIRA_KIND_SIZE(TPDFString)
    VELOMIRA_KIND_SIZE(TPDFName)
    VELOMIRA_KIND_SIZE(TPDFIndRef)
    VELOMIRA_KIND_SIZE(TPDFArray)
    VELOMIRA_KIND_SIZE(TPDFDictionary)
    VELOMIRA_KIND_SIZE(TPDFStream)
#undef VELOMIRA_KIND_SIZE
  }
  // The destructor runs through the base pointer, and the memory then goes back to the pool
  // instead of the global heap.
  obj->~TPDFObject();
  Pool.deallocate(obj, size, align);
}

TPDFNull* TPDFStructure::NewNull() { return Make<TPDFNull>(); }

TPDFBoolean* TPDFStructure::NewBoolean(bool value) {
  auto* o = Make<TPDFBoolean>();
  o->Value = value;
  return o;
}

TPDFNumeric* TPDFStructure::NewNumeric(double value) {
  auto* o = Make<TPDFNumeric>();
  o->SetValue(value);
  return o;
}

TPDFString* TPDFStructure::NewString(std::string_view bytes, uint8_t mode) {
  auto* o = Make<TPDFString>();
  // The name, number and string constructors set their value through SetValue, which also marks
  // the object changed and, for numbers, resets Decimals.
  o->SetValue(bytes);
  o->Mode = mode;
  return o;
}

TPDFName* TPDFStructure::NewName(std::string_view text) {
  auto* o = Make<TPDFName>();
  o->SetValue(text);
  return o;
}

TPDFIndRef* TPDFStructure::NewIndRef(int32_t number, int32_t generation) {
  auto* o = Make<TPDFIndRef>();
  o->TargetNumber = number;
  o->TargetGeneration = generation;
  return o;
}

TPDFArray* TPDFStructure::NewArray() { return Make<TPDFArray>(); }

TPDFArray* TPDFStructure::NewArrayOfObjects(const std::vector<TPDFObject*>& objects) {
  auto* a = Make<TPDFArray>();
  // Every item fills a reserved slot, so the array's vector is sized once.
  a->Reserve(static_cast<int32_t>(objects.size()));
  for (TPDFObject* o : objects) a->Add(o);
  return a;
}

TPDFArray* TPDFStructure::NewArrayOfIntegers(const std::vector<int32_t>& values) {
  std::vector<TPDFObject*> items;
  items.reserve(values.size());
  for (int32_t v : values) items.push_back(NewNumeric(v));
  return NewArrayOfObjects(items);
}

TPDFArray* TPDFStructure::NewArrayOfDoubles(const std::vector<double>& values) {
  std::vector<TPDFObject*> items;
  items.reserve(values.size());
  for (double v : values) items.push_back(NewNumeric(v));
  return NewArrayOfObjects(items);
}

TPDFDictionary* TPDFStructure::NewDictionary() { return Make<TPDFDictionary>(); }

TPDFStream* TPDFStructure::NewStream(std::string_view bytes, bool compress) {
  TPDFDictionary* dict = NewDictionary();
  auto* s = Make<TPDFStream>();
  s->Dictionary = dict;
  // SetData fills in Length and sets or removes Filter on the new dictionary.
  s->SetData(bytes, compress);
  return s;
}

TPDFStream* TPDFStructure::NewStreamWith(std::string_view bytes, TPDFDictionary* dict) {
  if (dict == nullptr) dict = NewDictionary();
  auto* s = Make<TPDFStream>();
  s->Dictionary = dict;
  // The bytes are copied, but the dictionary is kept as given, so Length and Filter are not
  // touched.
  s->FOwned.assign(bytes);
  s->FData = s->FOwned;
  s->Changed = true;
  return s;
}

TPDFStream* TPDFStructure::NewBorrowingStream(std::string_view bytes, TPDFDictionary* dict) {
  if (dict == nullptr) dict = NewDictionary();
  auto* s = Make<TPDFStream>();
  s->Dictionary = dict;
  // FData views the caller's bytes without a copy, so those bytes must outlive the stream and any
  // write of it.
  s->FData = bytes;
  s->Changed = true;
  return s;
}

TPDFName* TPDFStructure::FindName(std::string_view text) {
  // The scan runs in store order, so the first match is the earliest-added name still alive.
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    auto* name = PDFObjectAs<TPDFName>(OwnedObjects[i]);
    if (name != nullptr && name->Value == text) return name;
  }
  return nullptr;
}

namespace {

// Offset of "[" text "]" in the common-name list, or npos.
size_t CommonNameOffset(std::string_view text) {
  std::string_view list = TPDFStructure::CommonNames;
  for (size_t at = list.find(text); at != std::string_view::npos; at = list.find(text, at + 1)) {
    // The text must have "[" right before it and "]" right after. If the list held "[SubType]" and
    // "[Type]", the match of "Type" inside "SubType" would be skipped and the search would go on.
    if (at > 0 && list[at - 1] == '[' && at + text.size() < list.size() && list[at + text.size()] == ']')
      return at;
  }
  return std::string_view::npos;
}

}  // namespace

bool TPDFStructure::IsCommonName(std::string_view text) {
  return CommonNameOffset(text) != std::string_view::npos;
}

TPDFName* TPDFStructure::InternName(std::string_view text) {
  TPDFName* name = nullptr;
  const size_t at = CommonNameOffset(text);
  if (at != std::string_view::npos) {
    // The oldest owned name with this text stays the oldest, so it is
    // remembered instead of searched again.
    name = CommonNameCache[at];
    // The cached name is checked again, because SetValue may have changed its text since it was
    // cached.
    if (name == nullptr || name->Value != text) {
      name = FindName(text);
      CommonNameCache[at] = name;
    }
  }
  if (name == nullptr) {
    name = NewName(text);
    if (at != std::string_view::npos) CommonNameCache[at] = name;
  }
  // Marking the name common makes DeleteObject and FreeTrees leave it alone, because it may key
  // many dictionaries at once.
  name->Common = true;
  return name;
}

namespace {

// A quick hash of a name's bytes, eight at a time (names are mostly short keys).
size_t NameHash(std::string_view text) {
  constexpr uint64_t kMix = 0xFF51AFD7ED558CCDull;
  // The length is mixed in first, so texts that differ only by trailing zero bytes hash
  // differently.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMix;
    h ^= h >> 29;
  }
  if (n > 0) {
    uint64_t word = 0;
    // Tail bytes are packed by index, byte i into bits 8*i. The full 8-byte words are read in the
    // host's byte order.
    for (size_t i = 0; i < n; ++i) word |= uint64_t{static_cast<uint8_t>(p[i])} << (8 * i);
    h = (h ^ word) * kMix;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h ^ (h >> 32));
}

// Slots a look-up tries before it gives up: names made to collide cannot make
// parsing slow, they only go unshared.
constexpr size_t kMaxNameProbes = 32;

}  // namespace

TPDFName* TPDFStructure::ParsedName(std::string_view text) {
  // The table stays at most half full. With 32 slots in use and 64 slots in all, the next insert
  // doubles the table first.
  if (2 * (ParsedNameCount + 1) > ParsedNames.size()) GrowParsedNames();
  const size_t hash = NameHash(text);
  const size_t mask = ParsedNames.size() - 1;
  TParsedNameSlot* free = nullptr;
  for (size_t i = hash & mask, probes = 0; probes < kMaxNameProbes; i = (i + 1) & mask, ++probes) {
    TParsedNameSlot& slot = ParsedNames[i];
    if (slot.Name == nullptr) {
      free = &slot;
      break;
    }
    // The stored hash is compared first, so most non-matching slots are passed over without a byte
    // comparison.
    if (slot.Hash == hash && slot.Name->Value.size() == text.size() &&
        std::memcmp(slot.Name->Value.data(), text.data(), text.size()) == 0)
      return slot.Name;
  }
  TPDFName* name = Make<TPDFName>();
  name->Value.assign(text);
  // If 32 probes find neither a match nor a free slot, the name is made but not shared. It stays
  // non-common, so DeleteObject may free it.
  if (free != nullptr) {
    name->Common = true;
    *free = {hash, name};
    ++ParsedNameCount;
  }
  return name;
}

void TPDFStructure::GrowParsedNames() {
  // The table starts at 64 slots and then doubles, so it is always a power of two and the mask
  // works.
  std::vector<TParsedNameSlot> old(std::max<size_t>(64, 2 * ParsedNames.size()));
  old.swap(ParsedNames);
  const size_t mask = ParsedNames.size() - 1;
  for (const TParsedNameSlot& slot : old) {
    if (slot.Name == nullptr) continue;
    // Entries go back in by their stored hash without a probe limit. Because the table is at most
    // half full, an empty slot always turns up.
    size_t i = slot.Hash & mask;
    while (ParsedNames[i].Name != nullptr) i = (i + 1) & mask;
    ParsedNames[i] = slot;
  }
}

void TPDFStructure::ForgetParsedName(const TPDFName* name) {
  if (ParsedNames.empty()) return;
  const size_t mask = ParsedNames.size() - 1;
  size_t i = NameHash(name->Value) & mask;
  while (ParsedNames[i].Name != nullptr && ParsedNames[i].Name != name) i = (i + 1) & mask;
  if (ParsedNames[i].Name == nullptr) return;
  // Linear probing without tombstones: later slots of the run move up where
  // their home position allows.
  for (size_t j = (i + 1) & mask; ParsedNames[j].Name != nullptr; j = (j + 1) & mask) {
    const size_t home = ParsedNames[j].Hash & mask;
    // An entry at j can fill the hole at i only if i lies on its probe path from home to j. With
    // i=2 and j=4, home 1 can move but home 3 cannot. When the run wraps past the end, i=6 and
    // j=1, home 5 can move but home 7 cannot.
    const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (movable) {
      ParsedNames[i] = ParsedNames[j];
      i = j;
    }
  }
  ParsedNames[i] = {};
  --ParsedNameCount;
}

bool TPDFStructure::DeleteObject(TPDFObject* obj) {
  if (obj == nullptr) return false;
  int32_t index = -1;
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (OwnedObjects[i] == obj) {
      index = i;
      break;
    }
  }
  if (index < 0) return false;
  // Common names are never freed here, because they may key dictionaries the store does not know
  // about.
  if (auto* name = PDFObjectAs<TPDFName>(obj); name != nullptr && name->Common) return false;
  // Every owned object is asked whether it directly holds obj, so each delete costs a pass over
  // the whole store.
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (OwnedObjects[i]->References(obj)) return false;
  FreeObject(obj);
  // Erasing keeps the store in order. The trailing null joins the reserve, and true is returned
  // only when the object was really freed.
  OwnedObjects.erase(OwnedObjects.begin() + index);
  OwnedObjects.push_back(nullptr);
  ++ReservedSlots;
  return true;
}

int32_t TPDFStructure::FreeTrees(const std::vector<TPDFObject*>& roots) {
  // A sorted list, not a hash set: a page's trees can hold tens of thousands
  // of objects, and the list costs a pointer for each.
  std::vector<const TPDFObject*> doomed;
  std::vector<const TPDFObject*> pending(roots.begin(), roots.end());
  while (!pending.empty()) {
    const TPDFObject* obj = pending.back();
    pending.pop_back();
    // Objects of other stores and common names are skipped, and so are their children. References
    // are leaves: the reference object is freed, not its target.
    if (obj == nullptr || obj->Owner != this) continue;
    if (const auto* name = PDFObjectAs<TPDFName>(obj); name != nullptr && name->Common) continue;
    doomed.push_back(obj);
    if (const auto* array = PDFObjectAs<TPDFArray>(obj)) {
      for (int32_t i = 0, n = array->GetCount(); i < n; ++i) pending.push_back(array->GetItem(i));
    } else if (const auto* dict = PDFObjectAs<TPDFDictionary>(obj)) {
      for (const TPDFDictionaryEntry& entry : dict->EntryList) {
        pending.push_back(entry.Key);
        pending.push_back(entry.Value);
      }
    } else if (const auto* stream = PDFObjectAs<TPDFStream>(obj)) {
      pending.push_back(stream->Dictionary);
    }
  }
  if (doomed.empty()) return 0;
  // Sorting and removing duplicates lets children shared by several trees be freed once, and it
  // lets binary_search find them below.
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  // The survivors close up in their order; the freed slots join the reserve.
  const int32_t count = GetCount();
  int32_t kept = 0;
  // Unlike DeleteObject, no holder check is made here: every reachable non-common object that is
  // in the store's list is freed. The count returned covers only those.
  for (int32_t i = 0; i < count; ++i) {
    TPDFObject* obj = OwnedObjects[i];
    if (std::binary_search(doomed.begin(), doomed.end(), obj)) {
      FreeObject(obj);
    } else {
      OwnedObjects[kept++] = obj;
    }
  }
  std::fill(OwnedObjects.begin() + kept, OwnedObjects.begin() + count, nullptr);
  const int32_t freed = count - kept;
  ReservedSlots += freed;
  return freed;
}

TPDFObject* TPDFStructure::ParseObject(std::string_view text) {
  int64_t consumed = 0;
  // The number of bytes consumed is not passed on to the caller.
  return ParseObjectAt(text, consumed, 1);
}
