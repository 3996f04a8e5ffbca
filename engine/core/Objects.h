// SPDX-License-Identifier: Apache-2.0
// PDF objects and the store that owns them.
//
// Every PDF value the engine reads, builds or writes is a TPDFObject made by a
// TPDFStructure. The store owns its objects (containers only point at their
// members), frees them together, shares frequent key names and parses PDF
// object syntax. Objects live in the store's memory pool, so parsing does not
// go to the heap for each token.
//
// Conventions for callers:
// - Test an object's kind before using it: PDFObjectAs<TPDFDictionary>(obj)
//   gives nullptr for nullptr or another kind.
// - Accessors never throw; a missing key, an index out of range or a value of
//   another kind gives nullptr, an empty text, false or the given default.
// - Text positions passed to the parser are 1-based (position 1 is the first
//   byte); indexes of items and entries are 0-based.
// - Views (std::string_view) returned by accessors point into the object and
//   stay valid until the object is changed or freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

class TPDFStructure;
class TPDFObjectStream;  // the decoded index of an object stream, owned by its document
class TPDFName;
class TPDFDictionary;
class TPDFIndRef;

// ---------------------------------------------------------------------------
// Objects

class TPDFObject {
 public:
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  TPDFStructure* Owner = nullptr;  // the store that made this object and frees it
  int32_t ObjectNumber = 0;        // valid when Indirect
  int32_t Generation = 0;          // valid when Indirect
  bool Indirect = false;           // an indirect object of a document
  bool Changed = false;            // modified since parsed or last cleared
  const char Kind;                 // 'B' 'n' 's' 'N' 'A' 'D' 'S' 'I' '0'

  // True when this object or (for containers) a member was modified.
  virtual bool IsChanged() const { return Changed; }
  // The object as PDF syntax, exactly as saved files carry it.
  std::string AsString() const;
  // Appends AsString() to out without building a temporary.
  virtual void AppendTo(std::string& out) const = 0;
  // Asks the owner to free this object (refused while anything still holds it).
  virtual void Delete();
  // Adds delta to every reference target number below this object.
  virtual void OffsetObjectNumbers(int32_t delta) {}
  // True when obj is a direct member of this container (not recursive).
  virtual bool References(const TPDFObject* obj) const { return false; }

  void MakeIndirect(int32_t number, int32_t generation);
  void SetChanged(bool flag) { Changed = flag; }

 protected:
  TPDFObject(TPDFStructure* owner, char kind) : Owner(owner), Kind(kind) {}
  virtual ~TPDFObject() = default;
  friend class TPDFStructure;
};

// obj with a reference followed through its owner's OnResolveIndirect
// (nullptr without a handler); anything else as it is.
TPDFObject* ResolvedObject(TPDFObject* obj);

// Kind-checked downcast: nullptr when obj is nullptr or of another kind.
template <class T>
T* PDFObjectAs(TPDFObject* obj) {
  return obj != nullptr && obj->Kind == T::KindLetter ? static_cast<T*>(obj) : nullptr;
}
template <class T>
const T* PDFObjectAs(const TPDFObject* obj) {
  return obj != nullptr && obj->Kind == T::KindLetter ? static_cast<const T*>(obj) : nullptr;
}
// ResolvedObject(obj) as kind T: nullptr when absent or of another kind.
template <class T>
T* ResolvedAs(TPDFObject* obj) {
  return PDFObjectAs<T>(ResolvedObject(obj));
}

class TPDFNull final : public TPDFObject {
 public:
  static constexpr char KindLetter = '0';
  void AppendTo(std::string& out) const override;

 private:
  explicit TPDFNull(TPDFStructure* owner) : TPDFObject(owner, KindLetter) {}
  friend class TPDFStructure;
};

class TPDFBoolean final : public TPDFObject {
 public:
  static constexpr char KindLetter = 'B';
  bool Value = false;

  bool GetValue() const { return Value; }
  void SetValue(bool value) { Value = value; }  // leaves Changed alone
  void AppendTo(std::string& out) const override;

 private:
  explicit TPDFBoolean(TPDFStructure* owner) : TPDFObject(owner, KindLetter) {}
  friend class TPDFStructure;
};

class TPDFNumeric final : public TPDFObject {
 public:
  static constexpr char KindLetter = 'n';
  // The most decimals a parsed number keeps when written again.
  static constexpr int kMaxKeptDecimals = 15;
  // Decimals the number had in the text it was parsed from (0 once set by SetValue).
  uint8_t Decimals = 0;
  double Value = 0;  // every PDF number, integer or real

  double GetValue() const { return Value; }
  // Rounded to the nearest integer (halves to even), saturated to 32 bits; NaN gives 0.
  int32_t GetInteger() const;
  void SetValue(double value);
  // Written with the owner's precision digits (4 by default): 2.5, 0.25, -0.25, 7;
  // a number read from a file with more decimals keeps them (up to kMaxKeptDecimals).
  void AppendTo(std::string& out) const override;

 private:
  explicit TPDFNumeric(TPDFStructure* owner) : TPDFObject(owner, KindLetter) {}
  friend class TPDFStructure;
};

// Appends bytes as the inside of a literal string: backspace, tab, LF, form
// feed, CR, parentheses and backslash escaped, every other byte as it is.
void AppendEscapedLiteral(std::string& out, std::string_view bytes);

class TPDFString final : public TPDFObject {
 public:
  static constexpr char KindLetter = 's';
  std::pmr::string Value;  // the string's bytes, escapes already resolved
  uint8_t Mode = 0;        // 0 written as (literal), 1 written as <hex>

  std::string_view GetValue() const { return Value; }
  void SetValue(std::string_view bytes);
  // The bytes read as a PDF text string (UTF-16BE with a mark, else PDFDocEncoding).
  std::u16string GetText() const;
  void AppendTo(std::string& out) const override;

 private:
  explicit TPDFString(TPDFStructure* owner);
  friend class TPDFStructure;
};

class TPDFName final : public TPDFObject {
 public:
  static constexpr char KindLetter = 'N';
  std::pmr::string Value;  // without the leading "/", "#xx" escapes resolved
  // Handed out by TPDFStructure::InternName, or one name object that the parser
  // puts in every container where the name occurs; never freed alone.
  bool Common = false;

  std::string_view GetValue() const { return Value; }
  void SetValue(std::string_view text);
  void AppendTo(std::string& out) const override;

 private:
  explicit TPDFName(TPDFStructure* owner);
  friend class TPDFStructure;
};

class TPDFIndRef final : public TPDFObject {
 public:
  static constexpr char KindLetter = 'I';
  int32_t TargetGeneration = 0;
  int32_t TargetNumber = 0;

  // The referenced object through the owner's OnResolveIndirect; nullptr without a handler.
  TPDFObject* Resolve();
  void OffsetObjectNumbers(int32_t delta) override;
  void AppendTo(std::string& out) const override;  // "12 0 R"

 private:
  explicit TPDFIndRef(TPDFStructure* owner) : TPDFObject(owner, KindLetter) {}
  friend class TPDFStructure;
};

class TPDFArray final : public TPDFObject {
 public:
  static constexpr char KindLetter = 'A';

  int32_t GetCount() const { return static_cast<int32_t>(Slots.size()) - ReservedSlots; }
  // nullptr when index is out of range.
  TPDFObject* GetItem(int32_t index) const;
  // Appends obj (filling a reserved slot when there is one).
  void Add(TPDFObject* obj);
  // Makes sure n slots are allocated beyond the items; nothing visible changes.
  void Reserve(int32_t n);
  // Removes the item (ignored out of range); the item stays in the store.
  void DeleteItem(int32_t index);
  // Replaces the item (ignored out of range); the old item stays in the store.
  void SetItem(int32_t index, TPDFObject* obj);
  // True when every item is numeric (also for an empty array).
  bool IsAllNumeric() const;
  // True when some item's AsString() equals text.
  bool ContainsText(std::string_view text) const;
  // Index of the first item whose AsString() equals ref's, else -1.
  int32_t IndexOfText(const TPDFObject* ref) const;
  int32_t GetReservedSlots() const { return ReservedSlots; }

  bool IsChanged() const override;
  void AppendTo(std::string& out) const override;  // "[ 1 2 ]"
  void Delete() override;
  void OffsetObjectNumbers(int32_t delta) override;
  bool References(const TPDFObject* obj) const override;

 private:
  explicit TPDFArray(TPDFStructure* owner);
  friend class TPDFStructure;

  int32_t ReservedSlots = 0;            // allocated, unfilled slots at the end of Slots
  std::pmr::vector<TPDFObject*> Slots;  // items, then ReservedSlots nullptrs
};

struct TPDFDictionaryEntry {
  TPDFName* Key = nullptr;
  TPDFObject* Value = nullptr;
};

class TPDFDictionary final : public TPDFObject {
 public:
  static constexpr char KindLetter = 'D';

  int32_t GetCount() const { return static_cast<int32_t>(EntryList.size()); }
  // Both members nullptr when index is out of range.
  TPDFDictionaryEntry GetEntry(int32_t index) const;
  // Index of the entry whose key is name (exact bytes), else -1.
  int32_t IndexOfKey(std::string_view name) const;
  // The value under name, or nullptr; with resolve, a reference is followed
  // through the owner's OnResolveIndirect (nullptr without a handler).
  TPDFObject* GetValue(std::string_view name, bool resolve = false) const;
  // Replaces the entry with key's name in place (key and value), else appends.
  void PutEntry(TPDFName* key, TPDFObject* value);
  // PutEntry with the interned key name; a dictionary is never put into itself.
  void SetValue(std::string_view name, TPDFObject* value);
  // Removes the entry; its objects stay in the store.
  void RemoveEntry(std::string_view name);
  // Removes the entry, offering its key and (container) value for deletion.
  void RemoveKey(std::string_view name);
  void Clear();
  // The Type entry's name, else empty.
  std::string_view GetTypeName() const;
  // The value (a reference followed) rounded when numeric, else def.
  int32_t GetInteger(std::string_view name, int32_t def) const;
  // The value (a reference followed) as text: a name's text, a string's bytes,
  // an array's AsString(); else empty.
  std::string GetText(std::string_view name) const;
  // The value (a reference followed) as an array or a dictionary; nullptr
  // when absent or of another kind.
  TPDFArray* GetArray(std::string_view name) const;
  TPDFDictionary* GetDictionary(std::string_view name) const;
  // The value (a reference followed) when it is a finite number; false,
  // value untouched, otherwise.
  bool GetNumber(std::string_view name, double& value) const;
  // A rectangle (/Rect, /BBox): an array (a reference followed) of at least
  // four items whose first four are finite numbers (each may be a reference),
  // put into rect as x0, y0, x1, y1 with x0 <= x1 and y0 <= y1. False, rect
  // untouched, otherwise.
  bool GetRectangle(std::string_view name, double rect[4]) const;
  // Copies source's entries (same store: the same objects; another store: parsed from its text).
  void Assign(const TPDFDictionary* source);

  bool IsChanged() const override;
  void AppendTo(std::string& out) const override;
  void Delete() override;
  void OffsetObjectNumbers(int32_t delta) override;
  bool References(const TPDFObject* obj) const override;

 private:
  explicit TPDFDictionary(TPDFStructure* owner);
  friend class TPDFStructure;

  std::pmr::vector<TPDFDictionaryEntry> EntryList;  // insertion order, unique keys
};

class TPDFStream final : public TPDFObject {
 public:
  static constexpr char KindLetter = 'S';
  TPDFDictionary* Dictionary = nullptr;          // the stream dictionary, never nullptr
  TPDFObjectStream* AttachedObject = nullptr;    // not owned; set by the document

  // The raw (still encoded) stream bytes: the stream's own, or the bytes of
  // the document it was read from (see NewBorrowingStream).
  std::string_view RawData() const { return FData; }
  // Frees the old dictionary when nothing else holds it and takes dict.
  void SetDictionary(TPDFDictionary* dict);
  // Stores a copy of the bytes (the stream's own from then on) and keeps the
  // Length entry in step.
  void SetRawData(std::string_view bytes);
  // Stores the bytes, Flate-compressed with compress (Filter /FlateDecode),
  // else as they are (no Filter).
  void SetData(std::string_view bytes, bool compress);

  // Given an object, the object that a TPDFIndRef among them names.
  using TLookupObject = std::function<TPDFObject*(TPDFObject*)>;
  // Replaces out with the raw bytes run through the Filter chain (Flate with
  // predictors, LZW, ASCII85, ASCIIHex, RunLength; image filters, Crypt and
  // unknown names pass the data on unchanged). References in Filter go
  // through resolver when one is given, else through the store. Returns false
  // when a filter met damaged data; out then holds what could be decoded.
  // The first filter writes into out's own room, so a caller that knows the
  // decoded size can reserve it.
  bool Decode(std::string& out, const TLookupObject& resolver = nullptr) const;
  // Decode without a resolver.
  std::string GetDecodedData() const;

  void AppendTo(std::string& out) const override;  // dictionary "stream" LF data LF "endstream"
  void Delete() override;
  void OffsetObjectNumbers(int32_t delta) override;
  bool References(const TPDFObject* obj) const override;

 private:
  explicit TPDFStream(TPDFStructure* owner) : TPDFObject(owner, KindLetter) {}
  friend class TPDFStructure;

  std::string FOwned;      // the bytes when the stream holds its own
  std::string_view FData;  // the raw bytes: FOwned, or bytes the stream borrows
};

// A box read from a four-number array, with the corners put in order.
class TPDFRectangle {
 public:
  explicit TPDFRectangle(TPDFArray* array);

  TPDFArray* Rect = nullptr;  // nullptr when the array was unusable
  TPDFNumeric* Left = nullptr;
  TPDFNumeric* Bottom = nullptr;
  TPDFNumeric* Right = nullptr;
  TPDFNumeric* Top = nullptr;

  double GetWidth() const;   // 0 without Rect
  double GetHeight() const;  // 0 without Rect
};

// ---------------------------------------------------------------------------
// The store

// The memory of one store: small blocks come from size-class free lists over
// large chunks, so making, growing and freeing objects rarely reaches the heap.
// Recycle() makes all of it free again for reuse (the caller has given back
// every block it still needs freed), Release() returns it to the heap.
class TPDFObjectArena final : public std::pmr::memory_resource {
 public:
  TPDFObjectArena() = default;
  ~TPDFObjectArena() override { Release(); }
  TPDFObjectArena(const TPDFObjectArena&) = delete;
  TPDFObjectArena& operator=(const TPDFObjectArena&) = delete;
  void Recycle();
  void Release();

 private:
  static constexpr size_t kGrain = 8;
  static constexpr size_t kMaxSmall = 512;
  struct FreeBlock {
    FreeBlock* Next;
  };
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* p, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  void* NextChunkBlock(size_t size);

  struct Chunk {
    char* Memory;
    size_t Size;
  };
  FreeBlock* FreeLists[kMaxSmall / kGrain] = {};
  std::vector<Chunk> Chunks;
  size_t CurrentChunk = 0;  // Chunks[CurrentChunk] holds the bump range
  char* Bump = nullptr;
  char* BumpEnd = nullptr;
};

class TPDFStructure {
 public:
  // Returns the object that a reference names (the handler always sets result).
  using TResolveIndirectEvent =
      std::function<void(TPDFIndRef* ref, int32_t number, int32_t generation, TPDFObject*& result)>;
  // Makes obj an indirect object of the document and reports its number and generation.
  using TRegisterIndirectEvent =
      std::function<void(void* sender, int32_t& number, int32_t& generation, TPDFObject* obj)>;

  // Frequent key names shared between dictionaries by InternName.
  static constexpr std::string_view CommonNames =
      "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents]"
      "[BaseFont][PDF][Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1]"
      "[TrueType][WinAnsiEncoding][Filter][FlateDecode][Annot][URI][Goto][XYZ][zTlw][Kestrel]";
  // Containers nested deeper than this make the parse fail like damaged input.
  static constexpr int MaxNestingDepth = 256;

  TPDFStructure();
  ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  TResolveIndirectEvent OnResolveIndirect;
  TRegisterIndirectEvent OnRegisterIndirect;
  // While set, a reference is written with the generation this gives for its
  // number and generation (a save writes each number's object under one).
  std::function<int32_t(int32_t number, int32_t generation)> WrittenGeneration;
  std::string PrecisionPattern = "0.0000";  // callers that change the precision set both
  int32_t PrecisionDigits = 4;              // decimals of written numbers

  // Frees every object and restores the default precision; the events stay.
  void Reset();

  int32_t GetCount() const { return static_cast<int32_t>(OwnedObjects.size()) - ReservedSlots; }
  int32_t GetReservedSlots() const { return ReservedSlots; }
  // The owned object at index (oldest first), nullptr out of range.
  TPDFObject* GetObject(int32_t index) const;
  void AddObject(TPDFObject* obj);
  void EnsureReserved(int32_t n);

  // Factory: every object is made here and owned by this store.
  TPDFNull* NewNull();
  TPDFBoolean* NewBoolean(bool value);
  TPDFNumeric* NewNumeric(double value);
  TPDFString* NewString(std::string_view bytes, uint8_t mode);
  TPDFName* NewName(std::string_view text);  // not interned
  TPDFIndRef* NewIndRef(int32_t number, int32_t generation);
  TPDFArray* NewArray();
  TPDFArray* NewArrayOfObjects(const std::vector<TPDFObject*>& objects);
  TPDFArray* NewArrayOfIntegers(const std::vector<int32_t>& values);
  TPDFArray* NewArrayOfDoubles(const std::vector<double>& values);
  TPDFDictionary* NewDictionary();
  // A stream with a new dictionary, filled by TPDFStream::SetData.
  TPDFStream* NewStream(std::string_view bytes, bool compress);
  // A stream with the given dictionary and raw bytes (Length not touched).
  TPDFStream* NewStreamWith(std::string_view bytes, TPDFDictionary* dict);
  // The same reading the bytes where they lie, without a copy: for a document's
  // own bytes, which stay unchanged for as long as the document's objects live.
  // Setting the stream's data later (decryption, an edit) gives it a copy.
  TPDFStream* NewBorrowingStream(std::string_view bytes, TPDFDictionary* dict);

  // The oldest owned name with exactly this text, or nullptr.
  TPDFName* FindName(std::string_view text);
  // The name object to use as a dictionary key: names of CommonNames are shared,
  // others are new; the result is marked Common either way.
  TPDFName* InternName(std::string_view text);
  // True when "[" text "]" occurs in CommonNames.
  static bool IsCommonName(std::string_view text);

  // Frees obj unless it is not owned, is a Common name, or an owned object
  // still References it. Returns true when it was freed.
  bool DeleteObject(TPDFObject* obj);
  // Frees the trees under roots (a container with its members, a stream
  // with its dictionary; Common names stay) in one pass over the store,
  // where DeleteObject would search the store for each object. The caller
  // makes sure that nothing outside the trees holds any of their objects.
  // Returns the number of objects freed.
  int32_t FreeTrees(const std::vector<TPDFObject*>& roots);

  // Parses one object from position 1; an unreadable text gives a TPDFNull.
  TPDFObject* ParseObject(std::string_view text);
  // Parses one object at the 1-based position start. consumed receives the
  // characters taken (leading whitespace and comments included), 0 when the
  // text is damaged. Never throws; an unreadable object gives a new TPDFNull.
  TPDFObject* ParseObjectAt(std::string_view text, int64_t& consumed, int64_t start);
  // Decodes a content-stream literal string given with its parentheses.
  static std::string DecodeLiteralString(std::string_view text);
  static std::string DecodeHexString(std::string_view text);

  // The memory the objects of this store live in.
  std::pmr::memory_resource* Memory() { return &Pool; }

 private:
  class Parser;
  friend class Parser;
  friend class TPDFName;
  template <class T>
  T* Make();
  void FreeObject(TPDFObject* obj);
  void FreeAll();

  // Names inside parsed containers: one object per text, shared by every
  // container the parser puts it in (a file with thousands of annotations
  // repeats the same few keys in each). A name that is set to another text
  // leaves the table first.
  struct TParsedNameSlot {
    size_t Hash = 0;
    TPDFName* Name = nullptr;
  };
  TPDFName* ParsedName(std::string_view text);
  void ForgetParsedName(const TPDFName* name);
  void GrowParsedNames();
  std::vector<TParsedNameSlot> ParsedNames;  // open addressing, a power of two long
  size_t ParsedNameCount = 0;

  TPDFObjectArena Pool;
  int32_t ReservedSlots = 0;
  std::vector<TPDFObject*> OwnedObjects;  // owned objects, then ReservedSlots nullptrs
  std::vector<TPDFName*> CommonNameCache;  // interned common names by their offset in CommonNames
};

// Defined here, not in a .cpp: the parser's unit makes objects too, and an
// optimised build emits no copy of a template that its own unit inlined.
template <class T>
T* TPDFStructure::Make() {
  void* mem = Pool.allocate(sizeof(T), alignof(T));
  T* obj = new (mem) T(this);
  try {
    AddObject(obj);
  } catch (...) {
    FreeObject(obj);
    throw;
  }
  return obj;
}

// Typed reads of a dictionary entry. The value under name, a reference
// followed (through its store, or through resolve where the caller follows
// references its own way), when it has the asked type; otherwise, and for a
// null dictionary, nullptr or the default.
template <class T>
T* PDFEntry(const TPDFDictionary* dict, std::string_view name) {
  return dict ? PDFObjectAs<T>(dict->GetValue(name, true)) : nullptr;
}
template <class T, class Resolve>
T* PDFEntry(const TPDFDictionary* dict, std::string_view name, Resolve&& resolve) {
  return dict ? PDFObjectAs<T>(resolve(dict->GetValue(name))) : nullptr;
}
inline double PDFNumberEntry(const TPDFDictionary* dict, std::string_view name, double def) {
  const auto* n = PDFEntry<TPDFNumeric>(dict, name);
  return n ? n->GetValue() : def;
}
template <class Resolve>
double PDFNumberEntry(const TPDFDictionary* dict, std::string_view name, double def, Resolve&& resolve) {
  const auto* n = PDFEntry<TPDFNumeric>(dict, name, resolve);
  return n ? n->GetValue() : def;
}
// The number rounded as TPDFNumeric::GetInteger rounds it.
inline int32_t PDFIntegerEntry(const TPDFDictionary* dict, std::string_view name, int32_t def) {
  const auto* n = PDFEntry<TPDFNumeric>(dict, name);
  return n ? n->GetInteger() : def;
}
template <class Resolve>
int32_t PDFIntegerEntry(const TPDFDictionary* dict, std::string_view name, int32_t def, Resolve&& resolve) {
  const auto* n = PDFEntry<TPDFNumeric>(dict, name, resolve);
  return n ? n->GetInteger() : def;
}
// A name's text (without the "/"); empty when the entry is no name.
inline std::string_view PDFNameEntry(const TPDFDictionary* dict, std::string_view name) {
  const auto* n = PDFEntry<TPDFName>(dict, name);
  return n ? n->GetValue() : std::string_view();
}
template <class Resolve>
std::string_view PDFNameEntry(const TPDFDictionary* dict, std::string_view name, Resolve&& resolve) {
  const auto* n = PDFEntry<TPDFName>(dict, name, resolve);
  return n ? n->GetValue() : std::string_view();
}

// Rounded to the nearest integer (halves to even), saturated to 32 bits; NaN gives 0.
int32_t RoundedInt32(double value);

// Decodes "<hex digits>"; anything not starting with "<" and ending with ">" gives empty.
std::string HexStringToBytes(std::string_view text);

// The key a name token stands for: the leading "/" dropped (when there is
// one) and "#xx" escapes resolved, as dictionary keys are stored ("/F#201"
// names the key "F 1").
std::string NameTokenKey(std::string_view token);
