// SPDX-License-Identifier: Apache-2.0
// Document load: header, cross-reference chain with its repairs, raw-scan fallback,
// the object table and its index, new objects, catalog and page-tree root.
#include "core/Document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/CharacterClasses.h"
#include "core/DamagedFileScan.h"
#include "core/Digests.h"
#include "core/FormFields.h"
#include "core/WritingFont.h"
#include "core/XRefReader.h"
#include "platform/Stream.h"

namespace {

// Room that the object table and its index keep for objects added after a
// load, beyond the objects of the file.
constexpr size_t kRoomForAddedObjects = 8;

using sv = std::string_view;

// True when an object header ("12 0 obj") stands after the last "%%EOF" of data.
// A file whose last bytes hold a marker cut short ("%%EO") ends there.
bool ObjectsAfterLastEndMarker(sv data) {
  if (data.substr(data.size() > 10 ? data.size() - 10 : 0).find("%%E") != sv::npos) return false;
  const size_t marker = data.rfind("%%EOF");
  if (marker == sv::npos) return false;
  for (size_t at = data.find("obj", marker + 5); at != sv::npos; at = data.find("obj", at + 3)) {
    // Back over blanks, the generation, blanks and the object number.
    size_t p = at;
    auto back = [&](bool digits) {
      const size_t from = p;
      while (p > marker + 5 && (digits ? IsPDFDigit(data[p - 1]) : IsPDFWhiteSpace(data[p - 1]))) --p;
      return p < from;
    };
    if (back(false) && back(true) && back(false) && back(true) && (p == marker + 5 || IsPDFWhiteSpace(data[p - 1])))
      return true;
  }
  return false;
}

// Reads a byte string the caller keeps alive, without copying it: the readers of
// the cross-reference chain and the raw scan work on the document's own bytes.
class TBorrowedBytesStream final : public TStream {
 public:
  explicit TBorrowedBytesStream(std::string_view bytes) : bytes_(bytes) {}
  size_t Read(void* buffer, size_t count) override {
    if (pos_ >= bytes_.size()) return 0;
    const size_t n = std::min(count, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = static_cast<int64_t>(pos_);
    if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(bytes_.size());
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    pos_ = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(pos_);
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// The leading run of version characters of at most ten bytes.
std::string VersionRun(sv bytes) {
  size_t n = 0;
  while (n < bytes.size() && (IsPDFDigit(bytes[n]) || bytes[n] == '.')) ++n;
  return std::string(bytes.substr(0, n));
}

}  // namespace

TPDFDocument::TPDFDocument() {
  ResetState();
  Clear();
}

TPDFDocument::~TPDFDocument() {
  // Whatever may still read a stream goes, in the order members would go,
  // before the file's bytes that streams read in place.
  Form.reset();
  XMP.reset();
  Fonts.clear();
  PageTree.reset();
  Store.reset();
}

void TPDFDocument::ResetState() {
  Store = std::make_unique<TPDFStructure>();
  Store->OnResolveIndirect = [this](TPDFIndRef* ref, int32_t number, int32_t generation, TPDFObject*& result) {
    LookupIndirectObject(ref, number, generation, result);
  };
  Store->OnRegisterIndirect = [this](void* sender, int32_t& number, int32_t& generation, TPDFObject* obj) {
    AddObjectEvent(sender, number, generation, obj);
  };
  IndirectObjects.clear();
  IndexNumbers.clear();
  IndexPositions.clear();
  ObjectStreams.clear();
  Fonts.clear();
  UsedNumbers.Clear();
  Data = {};
  OwnData.Reset();
  Trailer = nullptr;
}

void TPDFDocument::Clear() {
  // The form and the packet belong to the document being emptied.
  Form.reset();
  XMP.reset();
  MakePageTree(nullptr);
  NotingParses = false;
  ParsedForPage.clear();
  IndirectObjects.clear();
  IndexNumbers.clear();
  IndexPositions.clear();
  ObjectStreams.clear();
  Fonts.clear();
  Store->Reset();
  Trailer = Store->NewDictionary();
  Data = {};
  OwnData.Reset();
  XRefEntries.clear();
  EntryCount = 0;
  HeaderOffsets.clear();
  KeywordsData = nullptr;
  UserAccess = false;
  OwnerAccess = false;
  PassedBoth = false;
  EmptyPasswordOpened = false;
  EncryptPresent = false;
  Linearized = false;
  Repaired = false;
  PageListRebuilt = false;
  Security.Reset();
}

// ---------------------------------------------------------------------------
// Load

int TPDFDocument::LoadFromStream(TStream& stream, const std::u16string& password) {
  size_t got = 0;
  try {
    // Streams of the last load may read its bytes where they lie: they go first.
    Clear();
    const int64_t size = stream.Size();
    if (size > 0) {
      stream.SetPosition(0);
      // Read into memory that nothing writes before the file does, made
      // present in one go (a large file's read no longer faults page by page).
      OwnData = TFilledBuffer(static_cast<size_t>(size));
      got = stream.Read(OwnData.Data(), static_cast<size_t>(size));
    }
  } catch (...) {
    Clear();
    return 2;
  }
  return LoadData(std::string_view(OwnData.Data(), got), password);
}

int TPDFDocument::LoadFromBorrowedBytes(std::string_view bytes, const std::u16string& password) {
  Clear();
  return LoadData(bytes, password);
}

int TPDFDocument::LoadData(std::string_view bytes, const std::u16string& password) {
  try {
    Form.reset();
    XMP.reset();
    Data = bytes;
    int r = Open(password);
    if (r == 2) {
      // Offsets written by a producer that did not count leading junk fit once it is gone.
      const size_t header = Data.size() > 1 ? Data.find("%PDF-", 1) : sv::npos;
      if (header != sv::npos) {
        UsedNumbers.Clear();
        IndirectObjects.clear();
        IndexNumbers.clear();
        IndexPositions.clear();
        ObjectStreams.clear();
        Store->Reset();
        Data.remove_prefix(header);
        r = Open(password);
      }
    }
    if (r != 0) Clear();
    return r;
  } catch (...) {
    Clear();
    return 2;
  }
}

int TPDFDocument::Open(const std::u16string& password) {
  Repaired = PageListRebuilt = false;
  if (!CheckHeader() || !ReadXRef()) return 2;
  // Looking for the catalog puts an empty one in the trailer when the table has
  // none; a scan must look for the catalog the trailer named.
  TPDFObject* root = Trailer != nullptr ? Trailer->GetValue("Root") : nullptr;
  int r = OpenTable(password);
  if (r == 2 && !ScannedTable) {
    // A chain that reads without error but leaves the trailer, the catalog or the
    // page tree out of the table is as broken as one that fails: rebuild the table
    // from a scan (a trailer read from the chain stays when the scan finds none).
    if (root != nullptr && Trailer != nullptr) Trailer->SetValue("Root", root);
    ReadXRef(true);
    r = OpenTable(password);
  }
  return r;
}

int TPDFDocument::OpenTable(const std::u16string& password) {
  // A file cut short before any trailer (and any catalog) was written may
  // still hold its pages: the scan's table is searched for them below.
  if (Trailer == nullptr && ScannedTable) Trailer = Store->NewDictionary();
  if (Trailer == nullptr) return 2;

  TPDFObject* encrypt = Trailer->GetValue("Encrypt");
  if (PDFObjectAs<TPDFDictionary>(encrypt) != nullptr || PDFObjectAs<TPDFIndRef>(encrypt) != nullptr) {
    ReadEncryption();
    const int state = GetEncryptionState();
    // A handler we do not support is not a wrong password: asking for another
    // one would not help.
    if (state == 2) return 2;
    if (state == 1) {
      TryPassword(u"");
      EmptyPasswordOpened = UserAccess;
      TryPassword(password);
      PassedBoth = OwnerAccess && UserAccess;
      // Encryption of embedded files alone (strings and streams through
      // identity filters) keeps nothing of the document itself from being
      // read: it opens without the password, which only its attachments need.
      if (!UserAccess && !OwnerAccess && !Security.OnlyEmbeddedFilesEncrypted()) return 1;
      if (Trailer->GetValue("ID") == nullptr) KeepEncryptionWithNewID();
    }
  }
  // Object streams are read once the key is known: an encrypted one decoded
  // before would stay garbage in its cache.
  if (ScannedTable) AddScannedObjectStreamMembers();

  TPDFDictionary* pages = GetPagesRoot();
  if (ScannedTable) pages = RepairPageList(pages);
  if (pages == nullptr) return 2;
  // Each page is an object of its own: a count above the objects the file
  // holds is damage, and the tree is counted again (as look-ups find it).
  if (!ScannedTable && pages->GetInteger("Count", 0) > static_cast<int64_t>(IndirectObjects.size()))
    RecountPageTree(pages);
  Repaired = ScannedTable || Repaired;
  PointCatalogAt(pages);
  MakePageTree(pages);

  // A linearized file: its parameters stop describing the document once it is
  // edited, so the dictionary is emptied.
  const sv head = sv(Data).substr(0, 1024);
  Linearized = false;
  if (head.find("/Linearized") != sv::npos) {
    // The first "obj" keyword after white space ("60 0\r\nobj" too).
    size_t obj = head.find("obj");
    while (obj != sv::npos && (obj == 0 || std::string_view(" \t\r\n\f").find(head[obj - 1]) == sv::npos))
      obj = head.find("obj", obj + 1);
    if (obj != sv::npos && obj > 0) {
      int64_t q = static_cast<int64_t>(obj) - 1;
      while (q >= 0 && !IsPDFDigit(head[q])) --q;  // to the generation's last digit
      while (q >= 0 && IsPDFDigit(head[q])) --q;   // over the generation
      while (q >= 0 && !IsPDFDigit(head[q])) --q;  // over the blanks
      const int64_t end = q;
      while (q >= 0 && IsPDFDigit(head[q])) --q;  // over the object number
      if (end >= 0) {
        const int32_t number = TextToIntDef(std::string(head.substr(q + 1, end - q)), -1);
        TPDFIndObj* ind = number >= 0 ? FindIndObj(number) : nullptr;
        if (auto* dict = PDFObjectAs<TPDFDictionary>(ind != nullptr ? ind->GetObject() : nullptr);
            dict != nullptr && dict->IndexOfKey("Linearized") >= 0) {
          Linearized = true;
          dict->Clear();
        }
      }
    }
  }
  return 0;
}

bool TPDFDocument::CheckHeader() {
  const sv head = sv(Data).substr(0, 1024);
  bool ok = false;
  if (const size_t p = head.find("%PDF-"); p != sv::npos) {
    const sv after = sv(Data).substr(p + 5, 10);
    if (!after.empty()) {
      Version = VersionRun(after);
      ok = true;
    }
  }
  if (const size_t p = head.find("%!PS-Adobe-"); p != sv::npos) {
    const sv after = sv(Data).substr(p + 11, 20);
    if (const size_t q = after.find("PDF-"); q != sv::npos) {
      const sv version = sv(Data).substr(p + 11 + q + 4, 10);
      if (!version.empty()) {
        Version = VersionRun(version);
        ok = true;
      }
    }
  }
  return ok;
}

bool TPDFDocument::ReadXRef(bool scanOnly) {
  TBorrowedBytesStream stream(Data);
  if (!scanOnly) Trailer = nullptr;
  XRefEntries.clear();
  XRefEntries.reserve(1000);
  EntryCount = 0;
  ScannedTable = false;
  KeywordsData = nullptr;  // Data may have changed since the last read
  bool ok = false;
  if (!scanOnly) {
    TPDFXRefReader reader(&stream);
    reader.OnEntryFound = [this](int32_t number, int32_t generation, char kind, int64_t offset) {
      OnXRefEntry(number, generation, kind, offset);
    };
    reader.OnTrailerFound = [this](const std::string& text) { OnTrailerFound(text); };
    ok = reader.ReadSection(reader.FindStartXRef());
  }

  // A table numbered from 1 instead of 0: its first entry claims number 2 while the
  // object there says "1 0 obj".
  if (EntryCount > 0 && XRefEntries[0].ObjectNumber == 2 && Trailer != nullptr) {
    const auto* size = PDFObjectAs<TPDFNumeric>(Trailer->GetValue("Size"));
    const int64_t at = XRefEntries[0].Offset;
    if (size != nullptr && size->GetValue() == static_cast<double>(EntryCount) + 1 && at >= 0 &&
        static_cast<uint64_t>(at) < Data.size() && sv(Data).substr(static_cast<size_t>(at), 7) == "1 0 obj") {
      for (TPDFXRefEntry& e : XRefEntries) --e.ObjectNumber;
    }
  }
  BuildObjectList();

  // Objects after the file's last end marker: an update whose end was cut off
  // (an interrupted download), so the chain read describes an older revision.
  if (ok && ObjectsAfterLastEndMarker(Data)) ok = false;

  // Every entry in use at offset 0: the table is worthless, scan instead.
  int32_t zeroOffsets = 0;
  for (const TPDFXRefEntry& e : XRefEntries)
    if (e.InUse && e.Offset == 0) ++zeroOffsets;
  if (zeroOffsets > 5 && zeroOffsets == EntryCount) ok = false;

  if (!ok) {
    ScannedTable = true;
    TPDFObject* const chainRoot = Trailer != nullptr ? Trailer->GetValue("Root") : nullptr;
    TDamagedFileScan scan;
    scan.Scan(stream);
    XRefEntries.clear();
    for (int32_t i = 0; i < scan.HeaderCount; ++i) {
      const int32_t number = scan.GetObjectNumber(i);
      if (number < 0 || number > kMaxObjectNumber) continue;
      TPDFXRefEntry e;
      e.ObjectNumber = number;
      e.Generation = scan.GetGeneration(i);
      e.Offset = scan.GetOffset(i);
      e.InUse = true;
      XRefEntries.push_back(e);
    }
    EntryCount = static_cast<int32_t>(XRefEntries.size());
    if (!scan.TrailerText.empty()) {
      if (auto* dict = PDFObjectAs<TPDFDictionary>(Store->ParseObject(scan.TrailerText))) Trailer = dict;
    }
    BuildObjectList();
    // A file that keeps its trailers in cross-reference streams has no "trailer"
    // keyword for the scan to find.
    if (Trailer == nullptr) {
      if (TPDFDictionary* dict = ScannedXRefStreamTrailer()) AdoptTrailer(dict);
    }
    if (Trailer == nullptr || Trailer->GetValue("Root") == nullptr) FindScannedCatalog(chainRoot);
  }
  // The object list holds what the entries said; a big table need not stay
  // beside it while pages are drawn.
  std::vector<TPDFXRefEntry>().swap(XRefEntries);
  return true;
}

void TPDFDocument::FindScannedCatalog(TPDFObject* chainRoot) {
  TPDFObject* root = PDFObjectAs<TPDFIndRef>(chainRoot) ? chainRoot : nullptr;
  if (root == nullptr) {
    // The last catalog in the file: an update's catalog follows the one it replaces.
    const TPDFIndObj* found = nullptr;
    for (TPDFIndObj* obj : PlainObjectsByOffset()) {
      auto* dict = PDFObjectAs<TPDFDictionary>(obj->GetObject());
      if (dict != nullptr && dict->GetTypeName() == "Catalog" && dict->GetValue("Pages") != nullptr) found = obj;
    }
    if (found == nullptr) return;
    root = Store->NewIndRef(found->ObjectNumber, found->Generation);
  }
  if (Trailer == nullptr) Trailer = Store->NewDictionary();
  Trailer->SetValue("Root", root);
}

void TPDFDocument::OnXRefEntry(int32_t number, int32_t generation, char kind, int64_t offset) {
  if (number < 0 || number > kMaxObjectNumber) return;
  // The newest section that names a number decides: an object freed by a
  // later update is gone, and an older section's entry for it no longer
  // counts (a reference to it reads as null).
  if (kind == 'f') {
    if (number > 0) UsedNumbers.Add(static_cast<uint32_t>(number));
    return;
  }
  if (kind != 'n' && kind != 'c') return;
  if (!UsedNumbers.Add(static_cast<uint32_t>(number))) return;
  TPDFXRefEntry e;
  e.ObjectNumber = number;
  e.InUse = true;
  if (kind == 'n') {
    e.Generation = generation;
    e.Offset = offset;
  } else {
    e.Compressed = true;
    e.StreamNumber = static_cast<int32_t>(static_cast<uint32_t>(offset & 0xFFFFFFFF));
    e.StreamIndex = generation;
  }
  XRefEntries.push_back(e);  // grows by doubling
  EntryCount = static_cast<int32_t>(XRefEntries.size());
}

void TPDFDocument::OnTrailerFound(const std::string& text) {
  if (Trailer != nullptr) return;
  if (auto* dict = PDFObjectAs<TPDFDictionary>(Store->ParseObject(text))) AdoptTrailer(dict);
}

void TPDFDocument::AdoptTrailer(TPDFDictionary* dict) {
  for (sv key : {"Prev", "Type", "W", "Index", "Length", "Filter"}) dict->RemoveKey(key);
  Trailer = dict;
}

// ---------------------------------------------------------------------------
// Repair beyond the header scan: cross-reference and object streams in the file

std::vector<TPDFIndObj*> TPDFDocument::PlainObjectsByOffset() const {
  std::vector<TPDFIndObj*> plain;
  for (const auto& obj : IndirectObjects)
    if (!obj->Compressed && obj->Offset > 0) plain.push_back(obj.get());
  std::stable_sort(plain.begin(), plain.end(), [](const TPDFIndObj* a, const TPDFIndObj* b) {
    return a->Offset < b->Offset;
  });
  return plain;
}

namespace {

// The object whose header is the last one at or before position, or nullptr.
TPDFIndObj* ObjectHolding(const std::vector<TPDFIndObj*>& byOffset, int64_t position) {
  auto it = std::upper_bound(byOffset.begin(), byOffset.end(), position,
                             [](int64_t p, const TPDFIndObj* obj) { return p < obj->Offset; });
  return it == byOffset.begin() ? nullptr : *(it - 1);
}

// Positions of a name in data that stands whole (not the start of a longer name).
std::vector<int64_t> NamePositions(sv data, sv name) {
  std::vector<int64_t> out;
  for (size_t at = data.find(name); at != sv::npos; at = data.find(name, at + name.size())) {
    const size_t end = at + name.size();
    const unsigned char next = end < data.size() ? static_cast<unsigned char>(data[end]) : ' ';
    const bool nameGoesOn = next > ' ' && next < 0x7F && std::strchr("()<>[]{}/%", next) == nullptr;
    if (!nameGoesOn) out.push_back(static_cast<int64_t>(at));
  }
  return out;
}

// The 0-based position after the "obj" of the header at offset, or npos.
size_t AfterObjKeyword(sv data, int64_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) >= data.size()) return sv::npos;
  const size_t at = data.substr(static_cast<size_t>(offset), 64).find("obj");
  return at == sv::npos ? sv::npos : static_cast<size_t>(offset) + at + 3;
}

}  // namespace

TPDFDictionary* TPDFDocument::ScannedXRefStreamTrailer() {
  const std::vector<TPDFIndObj*> byOffset = PlainObjectsByOffset();
  const std::vector<int64_t> names = NamePositions(Data, "/XRef");
  // From the end: the newest section of an updated file comes last.
  const TPDFIndObj* tried = nullptr;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const TPDFIndObj* holder = ObjectHolding(byOffset, *it);
    if (holder == nullptr || holder == tried) continue;
    tried = holder;
    const size_t start = AfterObjKeyword(Data, holder->Offset);
    if (start == sv::npos || static_cast<int64_t>(start) > *it) continue;
    // Read as it stands: a cross-reference stream is never encrypted, and the
    // parse must leave the object table alone.
    int64_t consumed = 0;
    auto* dict = PDFObjectAs<TPDFDictionary>(Store->ParseObjectAt(Data, consumed, static_cast<int64_t>(start) + 1));
    if (dict != nullptr && dict->GetTypeName() == "XRef" && dict->GetValue("Root") != nullptr) return dict;
  }
  return nullptr;
}

void TPDFDocument::AddScannedObjectStreamMembers() {
  const std::vector<TPDFIndObj*> byOffset = PlainObjectsByOffset();
  if (byOffset.empty()) return;

  // The object streams, in file order: the object holding each "/ObjStm".
  std::vector<TPDFIndObj*> containers;
  for (int64_t at : NamePositions(Data, "/ObjStm")) {
    TPDFIndObj* holder = ObjectHolding(byOffset, at);
    if (holder != nullptr && (containers.empty() || containers.back() != holder)) containers.push_back(holder);
  }
  if (containers.empty()) return;
  std::unordered_set<int32_t> containerNumbers;
  for (const TPDFIndObj* c : containers) containerNumbers.insert(c->ObjectNumber);

  // The last header of each number in the file, and whether one was read already.
  std::unordered_map<int32_t, int64_t> lastHeader;
  std::unordered_set<int32_t> parsedNumbers;
  for (const TPDFIndObj* obj : byOffset) {
    lastHeader[obj->ObjectNumber] = obj->Offset;
    if (obj->Parsed) parsedNumbers.insert(obj->ObjectNumber);
  }

  // Without a table, file order is the only clue to which copy of an object is
  // newer: a member replaces the headers of its number that stand before its
  // object stream, and a later object stream replaces an earlier one's member.
  struct Member {
    int32_t Stream, Index;
    int64_t StreamOffset;
  };
  std::unordered_map<int32_t, Member> chosen;
  for (TPDFIndObj* container : containers) {
    TPDFObjectStream* members = ObjectStreamOf(*container);
    if (members == nullptr) continue;
    for (size_t i = 0; i < members->Members.size(); ++i) {
      const double value = members->Members[i].Number;
      if (!(value >= 0 && value <= kMaxObjectNumber) || value != std::floor(value)) continue;
      const int32_t number = static_cast<int32_t>(value);
      if (containerNumbers.count(number) != 0 || parsedNumbers.count(number) != 0) continue;
      const auto last = lastHeader.find(number);
      if (last != lastHeader.end() && last->second > container->Offset) continue;
      chosen[number] = Member{container->ObjectNumber, static_cast<int32_t>(i), container->Offset};
    }
  }
  if (chosen.empty()) return;

  std::erase_if(IndirectObjects, [&](const std::unique_ptr<TPDFIndObj>& obj) {
    return !obj->Compressed && chosen.count(obj->ObjectNumber) != 0;
  });
  // Members have no offset: they go in front, in number order.
  std::vector<std::pair<int32_t, Member>> sorted(chosen.begin(), chosen.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::unique_ptr<TPDFIndObj>> added;
  added.reserve(sorted.size());
  for (const auto& [number, member] : sorted) {
    auto obj = std::make_unique<TPDFIndObj>(this);
    obj->ObjectNumber = number;
    obj->Compressed = true;
    obj->StreamNumber = member.Stream;
    obj->StreamIndex = member.Index;
    obj->StreamOffset = member.StreamOffset;
    added.push_back(std::move(obj));
  }
  IndirectObjects.insert(IndirectObjects.begin(), std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
  // Still loading, nothing handed out yet: the sort picks anew from the new table.
  RebuildObjectIndex(false);
}

// ---------------------------------------------------------------------------
// The object table

void TPDFDocument::BuildObjectList() {
  IndirectObjects.clear();
  // A little room beyond the table: opening a document selects its first
  // page, which adds a content stream of its own, and a list grown by one
  // would double.
  IndirectObjects.reserve(static_cast<size_t>(EntryCount) + kRoomForAddedObjects);
  for (int32_t i = 0; i < EntryCount; ++i) {
    const TPDFXRefEntry& e = XRefEntries[static_cast<size_t>(i)];
    if (!e.InUse || e.Generation < 0) continue;
    auto obj = std::make_unique<TPDFIndObj>(this);
    obj->ObjectNumber = e.ObjectNumber;
    obj->Generation = e.Generation;
    obj->Offset = e.Compressed ? 0 : e.Offset;
    obj->Compressed = e.Compressed;
    obj->StreamNumber = e.StreamNumber;
    obj->StreamIndex = e.StreamIndex;
    IndirectObjects.push_back(std::move(obj));
  }
  std::stable_sort(IndirectObjects.begin(), IndirectObjects.end(),
                   [](const auto& a, const auto& b) { return a->Offset < b->Offset; });
  HeaderOffsets.clear();
  HeaderOffsets.reserve(IndirectObjects.size());
  for (const auto& obj : IndirectObjects)
    if (obj->Offset > 0) HeaderOffsets.push_back(obj->Offset);
  RebuildObjectIndex();
}

void TPDFDocument::RebuildObjectIndex(bool keepPicks) {
  const int32_t n = static_cast<int32_t>(IndirectObjects.size());
  if (IndexNumbers.capacity() < static_cast<size_t>(n)) {
    IndexNumbers.reserve(static_cast<size_t>(n) + kRoomForAddedObjects);
    IndexPositions.reserve(static_cast<size_t>(n) + kRoomForAddedObjects);
  }
  IndexNumbers.resize(static_cast<size_t>(n));
  IndexPositions.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    IndexNumbers[i] = IndirectObjects[i]->ObjectNumber;
    IndexPositions[i] = i;
  }
  // A Shell sort with these exact gaps: among equal numbers (a damaged file scanned
  // for headers) which one comes first is then always the same.
  int32_t gap = n / 2;
  while (gap > 0) {
    for (int32_t i = gap; i < n; ++i) {
      const int32_t number = IndexNumbers[i];
      const int32_t position = IndexPositions[i];
      int32_t j = i;
      while (j >= gap && IndexNumbers[j - gap] > number) {
        IndexNumbers[j] = IndexNumbers[j - gap];
        IndexPositions[j] = IndexPositions[j - gap];
        j -= gap;
      }
      IndexNumbers[j] = number;
      IndexPositions[j] = position;
    }
    gap = static_cast<int32_t>(std::nearbyint(gap / 2.2));
  }
  // A number held twice keeps the object picked before: an object added or deleted
  // since would change the sort's pick, and references read before would then
  // disagree with those read after (and with what a save writes).
  for (int32_t i = 0; i < n;) {
    int32_t j = i + 1;
    while (j < n && IndexNumbers[j] == IndexNumbers[i]) ++j;
    if (j - i > 1) {
      bool kept = false;
      for (int32_t k = i; keepPicks && k < j; ++k) {
        if (IndirectObjects[IndexPositions[k]]->Picked) {
          std::rotate(IndexPositions.begin() + i, IndexPositions.begin() + k, IndexPositions.begin() + k + 1);
          kept = true;
          break;
        }
      }
      if (!kept && ScannedTable) {
        // Headers found by a scan: an update's object follows the one it
        // replaces, so the last in the file is the newest.
        int32_t newest = i;
        for (int32_t k = i + 1; k < j; ++k)
          if (IndirectObjects[IndexPositions[k]]->Offset > IndirectObjects[IndexPositions[newest]]->Offset) newest = k;
        std::rotate(IndexPositions.begin() + i, IndexPositions.begin() + newest, IndexPositions.begin() + newest + 1);
      }
      for (int32_t k = i; k < j; ++k) IndirectObjects[IndexPositions[k]]->Picked = k == i;
    }
    i = j;
  }
}

TPDFIndObj* TPDFDocument::FindIndObj(int32_t number) const {
  size_t lo = 0, hi = IndexNumbers.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (IndexNumbers[mid] < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < IndexNumbers.size() && IndexNumbers[lo] == number) return IndirectObjects[IndexPositions[lo]].get();
  return nullptr;
}

int32_t TPDFDocument::HighestNumber() const {
  if (!IndexNumbers.empty() && IndexNumbers.size() == IndirectObjects.size()) {
    // The index is current: its last number is the highest; objects appended without
    // a rebuild may still be higher.
    int32_t n = IndexNumbers.back();
    return n;
  }
  int32_t n = 0;
  for (const auto& obj : IndirectObjects) n = std::max(n, obj->ObjectNumber);
  return n;
}

TPDFIndObj* TPDFDocument::AddIndirectObject(TPDFObject* obj, bool rebuild) {
  if (Trailer == nullptr) Trailer = Store->NewDictionary();
  auto* size = PDFObjectAs<TPDFNumeric>(Trailer->GetValue("Size"));
  if (size == nullptr) {
    size = Store->NewNumeric(1);
    Trailer->SetValue("Size", size);
  }
  const int32_t n = HighestNumber();
  auto ind = std::make_unique<TPDFIndObj>(this);
  ind->ObjectNumber = n + 1;
  ind->Object = obj;
  ind->Parsed = true;
  ind->Plain = true;
  obj->MakeIndirect(n + 1, 0);
  TPDFIndObj* result = ind.get();
  IndirectObjects.push_back(std::move(ind));
  if (rebuild) RebuildObjectIndex();
  size->SetValue(static_cast<double>(n) + 2);
  return result;
}

TPDFIndRef* TPDFDocument::MakeIndirectRef(TPDFObject* obj) {
  if (!obj->Indirect) AddIndirectObject(obj, true);
  return Store->NewIndRef(obj->ObjectNumber, obj->Generation);
}

void TPDFDocument::LookupIndirectObject(TPDFIndRef*, int32_t number, int32_t, TPDFObject*& result) {
  TPDFIndObj* obj = FindIndObj(number);
  result = obj != nullptr ? obj->GetObject() : nullptr;
}

TPDFWritingFont* TPDFDocument::GetFont(int32_t i) const {
  return i >= 0 && i < GetFontCount() ? Fonts[static_cast<size_t>(i)].get() : nullptr;
}

bool TPDFDocument::HasFont(const void* object) const {
  return object != nullptr &&
         std::any_of(Fonts.begin(), Fonts.end(), [object](const auto& f) { return f.get() == object; });
}

void TPDFDocument::AddObjectEvent(void*, int32_t& number, int32_t& generation, TPDFObject* obj) {
  TPDFIndObj* ind = AddIndirectObject(obj, true);
  number = ind->ObjectNumber;
  generation = ind->Generation;
}

// ---------------------------------------------------------------------------
// Catalog, pages, page-tree callbacks

TPDFDictionary* TPDFDocument::TrailerDictionary(std::string_view key) {
  if (Trailer == nullptr) Trailer = Store->NewDictionary();
  if (auto* dict = PDFEntry<TPDFDictionary>(Trailer, key)) return dict;
  TPDFDictionary* dict = Store->NewDictionary();
  Trailer->SetValue(key, MakeIndirectRef(dict));
  return dict;
}

TPDFDictionary* TPDFDocument::GetRootDictionary() { return TrailerDictionary("Root"); }

TPDFDictionary* TPDFDocument::GetPagesRoot() {
  auto* pages = PDFObjectAs<TPDFDictionary>(GetRootDictionary()->GetValue("Pages", true));
  if (pages == nullptr) return nullptr;
  const auto* type = PDFEntry<TPDFName>(pages, "Type");
  if (type == nullptr || type->GetValue() == "Pages") return pages;
  // Pages points elsewhere (at a page, say): take the last Pages node of the file.
  TPDFDictionary* found = nullptr;
  for (size_t i = 0; i < IndirectObjects.size(); ++i) {
    auto* dict = PDFObjectAs<TPDFDictionary>(IndirectObjects[i]->GetObject());
    if (dict == nullptr) continue;
    const auto* t = PDFEntry<TPDFName>(dict, "Type");
    if (t != nullptr && t->GetValue() == "Pages") found = dict;
  }
  return found != nullptr ? found : pages;
}

void TPDFDocument::PointCatalogAt(TPDFDictionary* pages) {
  TPDFDictionary* catalog = GetRootDictionary();
  if (catalog->GetValue("Pages", true) == pages || !pages->Indirect) return;
  // The catalog's /Pages led to something else and another Pages node was taken:
  // the catalog names it, so a save writes the tree the document shows. A node
  // whose number leads references to another object (a number defined twice in a
  // damaged file) moves to a number of its own.
  auto it = std::find_if(IndirectObjects.begin(), IndirectObjects.end(),
                         [pages](const auto& ind) { return ind->Parsed && ind->Object == pages; });
  if (it == IndirectObjects.end()) return;
  TPDFIndObj* holder = it->get();
  if (FindIndObj(holder->ObjectNumber) != holder) {
    // The key of an encrypted object depends on its number: only a decrypted one moves.
    if (!holder->Plain && GetEncryptionState() == 1) return;
    const int32_t number = HighestNumber() + 1;
    holder->ObjectNumber = number;
    holder->Generation = 0;
    holder->Picked = false;
    pages->MakeIndirect(number, 0);
    RebuildObjectIndex();
  }
  catalog->SetValue("Pages", Store->NewIndRef(holder->ObjectNumber, holder->Generation));
}

TPDFObject* TPDFDocument::GetObjectByNumber(int32_t number) {
  TPDFIndObj* ind = FindIndObj(number);
  if (ind == nullptr) return nullptr;
  if (!ind->Plain && GetEncryptionState() == 1) {
    // Decrypt the object and everything it reaches, each object once.
    std::unordered_set<int32_t> visited{number};
    std::vector<TPDFObject*> pending;
    ind->Decrypt();
    if (ind->GetObject() != nullptr) pending.push_back(ind->GetObject());
    while (!pending.empty()) {
      TPDFObject* obj = pending.back();
      pending.pop_back();
      if (auto* stream = PDFObjectAs<TPDFStream>(obj)) {
        pending.push_back(stream->Dictionary);
      } else if (auto* dict = PDFObjectAs<TPDFDictionary>(obj)) {
        for (int32_t i = 0; i < dict->GetCount(); ++i) pending.push_back(dict->GetEntry(i).Value);
      } else if (auto* array = PDFObjectAs<TPDFArray>(obj)) {
        for (int32_t i = 0; i < array->GetCount(); ++i) pending.push_back(array->GetItem(i));
      } else if (auto* ref = PDFObjectAs<TPDFIndRef>(obj)) {
        if (!visited.insert(ref->TargetNumber).second) continue;
        if (TPDFIndObj* target = FindIndObj(ref->TargetNumber)) {
          if (TPDFObject* value = target->GetObject()) pending.push_back(value);
        }
      }
    }
  }
  return ind->GetObject();
}

void TPDFDocument::DeleteObject(int32_t number, int32_t generation) {
  // Of several objects with this number (a damaged file), the one look-ups give
  // is the one references mean; another of the generation asked for otherwise.
  const TPDFIndObj* picked = FindIndObj(number);
  auto it = std::find_if(IndirectObjects.begin(), IndirectObjects.end(), [&](const auto& ind) {
    return ind.get() == picked && ind->Generation == generation;
  });
  if (it == IndirectObjects.end()) {
    it = std::find_if(IndirectObjects.begin(), IndirectObjects.end(), [&](const auto& ind) {
      return ind->ObjectNumber == number && ind->Generation == generation;
    });
  }
  if (it == IndirectObjects.end()) return;
  IndirectObjects.erase(it);
  RebuildObjectIndex();
}

void TPDFDocument::MakePageTree(TPDFDictionary* root) {
  PageTree.reset();
  PageTree = std::make_unique<TPDFPageTree>(root);
  if (root == nullptr) return;
  PageTree->OnGetObjectByNumber = [this](int32_t number) { return GetObjectByNumber(number); };
  PageTree->OnDeleteObject = [this](int32_t number, int32_t generation) { DeleteObject(number, generation); };
  // Read without TrailerDictionary, which would add a missing catalog.
  PageTree->OnGetInteractiveForm = [this]() -> TPDFDictionary* {
    const auto* catalog = Trailer != nullptr ? PDFEntry<TPDFDictionary>(Trailer, "Root") : nullptr;
    return catalog != nullptr ? PDFEntry<TPDFDictionary>(catalog, "AcroForm") : nullptr;
  };
}

int32_t TPDFDocument::PageNumberOfRef(TPDFIndRef* ref) {
  if (ref == nullptr || PageTree == nullptr) return 0;
  // No numbering can run past the objects the file has, however large its /Count.
  const int32_t count = static_cast<int32_t>(
      std::min<int64_t>(PageTree->GetPageCount(), static_cast<int64_t>(IndirectObjects.size())));
  for (int32_t i = 1; i <= count; ++i) {
    auto* item = PDFObjectAs<TPDFIndRef>(PageTree->GetPageReference(i));
    if (item != nullptr && item->TargetNumber == ref->TargetNumber &&
        item->TargetGeneration == ref->TargetGeneration)
      return i;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Blank document

int TPDFDocument::InitBlankDocument() {
  Clear();
  Version = "1.4";
  TPDFStructure& s = *Store;
  TPDFDictionary* info = s.NewDictionary();
  TPDFDictionary* catalog = s.NewDictionary();
  TPDFDictionary* pages = s.NewDictionary();
  TPDFDictionary* page = s.NewDictionary();
  TPDFDictionary* resources = s.NewDictionary();

  AddIndirectObject(pages, true);
  page->SetValue("Type", s.NewName("Page"));
  page->SetValue("Parent", s.NewIndRef(pages->ObjectNumber, 0));
  page->SetValue("MediaBox", s.NewArrayOfIntegers({0, 0, 612, 792}));
  page->SetValue("CropBox", s.NewArrayOfIntegers({0, 0, 612, 792}));
  TPDFArray* procSet = s.NewArray();
  for (sv name : {"PDF", "Text", "ImageB", "ImageC", "ImageI"}) procSet->Add(s.NewName(name));
  resources->SetValue("ProcSet", procSet);
  page->SetValue("Resources", resources);
  pages->SetValue("Type", s.NewName("Pages"));
  pages->SetValue("Count", s.NewNumeric(1));
  TPDFArray* kids = s.NewArray();
  kids->Add(MakeIndirectRef(page));
  pages->SetValue("Kids", kids);
  catalog->SetValue("Type", s.NewName("Catalog"));
  catalog->SetValue("Pages", s.NewIndRef(pages->ObjectNumber, 0));

  Trailer->SetValue("Root", MakeIndirectRef(catalog));
  Trailer->SetValue("Info", MakeIndirectRef(info));
  MakeDocumentID();
  MakePageTree(pages);
  return 1;
}

void TPDFDocument::MakeDocumentID() {
  if (Trailer == nullptr) Trailer = Store->NewDictionary();
  const std::string id = MD5DigestToBytes(MD5OfText(FloatToText(NowDateTime())));
  TPDFArray* ids = Store->NewArray();
  ids->Add(Store->NewString(id, 1));
  ids->Add(Store->NewString(id, 1));
  Trailer->SetValue("ID", ids);
}
