// SPDX-License-Identifier: Apache-2.0
// Direct access to the objects of a PDF file: header, cross-reference table,
// object texts bounded by the next object's offset, object streams, stream
// data found by Length or by "endstream", a small object cache, and the
// encryption and catalog read through them.
#include "core/DirectAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CharacterClasses.h"
#include "core/XRefReader.h"
#include "platform/Stream.h"

namespace {

// The version digits at the start of bytes ("0123456789." only), when they
// are a number.
std::string VersionAt(std::string_view bytes) {
  // Takes at most 10 digits and dots. "1.7" and "17" are kept; "1.7.2" and "." give an empty
  // result.
  size_t n = 0;
  while (n < bytes.size() && n < 10 && (std::isdigit(static_cast<unsigned char>(bytes[n])) || bytes[n] == '.')) ++n;
  const std::string_view v = bytes.substr(0, n);
  if (v.empty() || std::count(v.begin(), v.end(), '.') > 1 || v == ".") return {};
  return std::string(v);
}

// Reads "N G obj" at the start of text (after blanks and comments): the
// number and the position just past "obj"; false when the text does not
// start that way.
bool ReadObjectHeader(std::string_view text, int64_t& number, size_t& after) {
  // skip passes white space and %-comments repeatedly, so "% note\n 12 0 obj" reads like "12 0
  // obj".
  size_t p = 0;
  auto skip = [&] {
    for (;;) {
      while (p < text.size() && IsPDFWhiteSpace(text[p])) ++p;
      if (p < text.size() && text[p] == '%') {
        while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
        continue;
      }
      return;
    }
  };
  auto integer = [&](int64_t& v) {
    const size_t start = p;
    v = 0;
    // At most 12 digits are read, so v stays far below the int64 limit.
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) && p - start < 12)
      v = v * 10 + (text[p++] - '0');
    return p > start;
  };
  int64_t generation = 0;
  skip();
  if (!integer(number)) return false;
  skip();
  if (!integer(generation)) return false;
  skip();
  // Only the three letters are compared, not what follows them.
  if (text.substr(p, 3) != "obj") return false;
  after = p + 3;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reader

TSmartPDFReader::TSmartPDFReader(TStream* stream) : FStream(stream) {
  // From here on, FStructure's indirect references resolve through the object cache. Status 1
  // means no usable header; Status 2 means no table or no trailer. Otherwise Trailer is the first
  // trailer reported.
  AttachStructure(FStructure);
  FileSize = FStream ? FStream->Size() : 0;
  if (!CheckHeader()) {
    Status = 1;
  } else if (ReadXRef() && !Trailers.empty()) {
    Trailer = Trailers.front();
  } else {
    Status = 2;
  }
  // Reflects only the Encrypt entry of that one trailer, and is false when there is no trailer.
  Encrypted = Trailer && Trailer->GetValue("Encrypt") != nullptr;
}

TSmartPDFReader::~TSmartPDFReader() = default;

void TSmartPDFReader::AttachStructure(TPDFStructure& structure) {
  // The reference and generation are ignored, so any generation of a number resolves to the same
  // cached object.
  structure.OnResolveIndirect = [this](TPDFIndRef*, int32_t number, int32_t, TPDFObject*& result) {
    result = GetCachedObject(number);
  };
}

// Searches the first 1024 bytes for "%PDF-", or for "%!PS-Adobe-" followed within 20 bytes by
// "PDF-". JunkLength is the count of bytes before "%PDF-", or -1 without it. The PostScript form's
// version wins when both are present.
bool TSmartPDFReader::CheckHeader() {
  if (!FStream) return false;
  std::string head;
  FStream->SetPosition(0);
  FStream->ReadString(head, 1024);
  const size_t a = head.find("%PDF-"), b = head.find("%!PS-Adobe-");
  if (a == std::string::npos && b == std::string::npos) return false;
  JunkLength = a == std::string::npos ? -1 : int32_t(a);
  if (a != std::string::npos) Version = VersionAt(std::string_view(head).substr(a + 5));
  if (b != std::string::npos) {
    const size_t pdf = head.find("PDF-", b + 11);
    if (pdf != std::string::npos && pdf < b + 11 + 20) {
      const std::string v = VersionAt(std::string_view(head).substr(pdf + 4));
      if (!v.empty()) Version = v;
    }
  }
  return !Version.empty();
}

void TSmartPDFReader::OnXRefEntry(int32_t number, int32_t generation, char kind, int64_t offset) {
  // Numbers beyond what a loaded document keeps are dropped, as on load.
  if (number <= 0 || number > kMaxObjectNumber) return;
  // An in-use offset beyond the file becomes 0, so the entry stays but reads as no object.
  if (offset > FileSize && kind == 'n') offset = 0, generation = 0;
  // Offsets collects every in-use start, including superseded ones, so that each object can be
  // bounded by the next known start.
  if (kind == 'n' && offset > 0) Offsets.push_back(offset);
  if (size_t(number) >= Entries.size()) Entries.resize(size_t(number) + 1);
  TSmartPDFEntry& e = Entries[size_t(number)];
  if (e.Number == number) return;  // the newest report wins
  e.Number = number;
  e.Offset = offset;
  e.Generation = uint32_t(generation);
  e.Kind = kind;
}

bool TSmartPDFReader::ReadXRef() {
  int64_t start = 0;
  try {
    TPDFXRefReader finder(FStream);
    // Any exception while locating startxref counts as having no table.
    start = finder.FindStartXRef();
  } catch (...) {
    start = 0;
  }
  if (start <= 0) return false;
  // Reads the whole section chain from startxref, with offsets counted from base. Entries go to
  // Entries/Offsets and parsed trailers to Trailers. It runs a second time for shifted files, so
  // the caller swaps out the first run's results beforehand.
  auto readChain = [&](int64_t base) {
    TPDFXRefReader xref(FStream);
    xref.BaseOffset = base;
    xref.OnEntryFound = [this](int32_t number, int32_t generation, char kind, int64_t offset) {
      OnXRefEntry(number, generation, kind, offset);
    };
    xref.OnTrailerFound = [this](const std::string& text) {
      if (auto* d = PDFObjectAs<TPDFDictionary>(FStructure.ParseObject(text))) Trailers.push_back(d);
    };
    bool ok = false;
    try {
      ok = xref.ReadSection(start);
    } catch (...) {
      ok = false;
    }
    // Stays true once any run has seen a stream section.
    HasXRefStream = HasXRefStream || xref.StreamSectionSeen;
    return ok;
  };
  bool ok = readChain(0);
  std::sort(Offsets.begin(), Offsets.end());
  // Offsets that count from the header: no entries came in, or the first
  // objects in use are not where the table says.
  auto misplaced = [&] {
    // Probes at most three in-use entries. One object found where the table says means the offsets
    // are right.
    int tried = 0;
    for (size_t n = 1; n < Entries.size() && tried < 3; ++n)
      if (Entries[n].Kind == 'n' && Entries[n].Offset > 0) {
        ++tried;
        if (!GetObjectText(int32_t(n)).empty()) return false;
      }
    return tried > 0;
  };
  // Only a file with bytes before "%PDF-" is retried with offsets shifted by JunkLength. The
  // shifted run replaces the first only if it produced entries; otherwise the first run's results
  // are restored.
  if (JunkLength > 0 && (Entries.empty() || misplaced())) {
    std::vector<TSmartPDFEntry> entries;
    std::vector<int64_t> offsets;
    std::vector<TPDFDictionary*> trailers;
    entries.swap(Entries);
    offsets.swap(Offsets);
    trailers.swap(Trailers);
    const bool shiftedOk = readChain(JunkLength);
    // Once Shifted is set, every later read adds JunkLength to the table offsets.
    Shifted = !Entries.empty();
    if (Shifted) {
      ok = shiftedOk;
    } else {
      Entries.swap(entries);
      Offsets.swap(offsets);
      Trailers.swap(trailers);
    }
  }
  // A table whose first subsection starts one number late: object 1 carries
  // the free-list head and object 2 points at "1 0 obj".
  if (Entries.size() > 2 && Entries[1].Kind == 'f' && Entries[1].Offset == 0 && Entries[1].Generation == 65535 &&
      Entries[2].Kind == 'n') {
    TStream& s = *FStream;
    std::string probe;
    // If entry 2 points at "1 0 obj", every entry moves down one slot and its number drops by one.
    // Entry 2's data thus become object 1, and the last slot is removed.
    s.SetPosition(Entries[2].Offset + (Shifted ? JunkLength : 0));
    s.ReadString(probe, 7);
    if (probe == "1 0 obj") {
      for (size_t i = 1; i + 1 < Entries.size(); ++i) {
        Entries[i] = Entries[i + 1];
        if (Entries[i].Number > 0) Entries[i].Number -= 1;
      }
      Entries.pop_back();
    }
  }
  // Sorted and deduplicated again after the shifted run, so upper_bound in GetObjectText sees each
  // start once.
  std::sort(Offsets.begin(), Offsets.end());
  Offsets.erase(std::unique(Offsets.begin(), Offsets.end()), Offsets.end());
  return ok || !Entries.empty();
}

bool TSmartPDFReader::IsInObjectStream(int32_t number) const {
  return number > 0 && size_t(number) < Entries.size() && Entries[size_t(number)].Kind == 'c';
}

int32_t TSmartPDFReader::GenerationOf(int32_t number) const {
  // Free and compressed entries report generation 0.
  if (number <= 0 || size_t(number) >= Entries.size() || Entries[size_t(number)].Kind != 'n') return 0;
  return int32_t(Entries[size_t(number)].Generation);
}

std::string TSmartPDFReader::GetObjectText(int32_t number) {
  if (number <= 0 || size_t(number) >= Entries.size()) return {};
  const TSmartPDFEntry& e = Entries[size_t(number)];
  if (e.Number != number || e.Kind == 'f') return {};
  // For a compressed entry, Offset holds the containing object stream's number and Generation
  // holds the index within it.
  if (e.Kind == 'c') {
    if (e.Offset <= 0 || e.Offset > kMaxObjectNumber) return {};
    return ExtractFromObjectStream(int32_t(e.Offset), number, e.Generation);
  }
  // Offset 0 (or one past the end, which reads as 0) is no object.
  const int64_t start = e.Offset;
  if (start <= 0 || start >= FileSize) return {};
  auto next = std::upper_bound(Offsets.begin(), Offsets.end(), start);
  // An object runs to the byte before the next larger start, or to the file's last byte. With
  // starts 100 and 250, the object at 100 gets bytes 100..249, 150 bytes.
  const int64_t end = next == Offsets.end() ? FileSize - 1 : *next - 1;
  std::string text;
  FStream->SetPosition(start + (Shifted ? JunkLength : 0));
  FStream->ReadString(text, size_t(std::max<int64_t>(0, end - start + 1)));
  // The text must be the object its entry names.
  int64_t found = 0;
  size_t after = 0;
  // Only the object number is compared; the generation in the text is not checked.
  if (!ReadObjectHeader(text, found, after) || found != number) return {};
  return text.substr(after);
}

// Each object stream is decoded once and kept in ObjectStreams, even when unusable, so a bad
// stream is not retried until ClearCache.
std::string TSmartPDFReader::ExtractFromObjectStream(int32_t streamNumber, int32_t number, uint32_t index) {
  const TObjectStream* found = nullptr;
  for (const TObjectStream& o : ObjectStreams)
    if (o.Number == streamNumber) found = &o;
  if (!found) {
    // A stream that is itself being loaded, or is itself compressed, yields nothing. This stops
    // loops of streams inside streams.
    if (Loading.count(streamNumber) || IsInObjectStream(streamNumber)) return {};
    TObjectStream o;
    o.Number = streamNumber;
    if (auto* stream = PDFObjectAs<TPDFStream>(LoadObject(streamNumber, nullptr))) {
      const TPDFDictionary& d = *stream->Dictionary;
      const auto* n = PDFObjectAs<TPDFNumeric>(d.GetValue("N"));
      const auto* first = PDFObjectAs<TPDFNumeric>(d.GetValue("First"));
      try {
        o.Data = stream->GetDecodedData();
      } catch (...) {
        o.Data.clear();
      }
      // N and First must be non-negative and within the decoded size. The header must hold at
      // least 2N numbers, read as pairs of object number and offset counted from First.
      if (d.GetTypeName() == "ObjStm" && n && first && first->GetValue() >= 0 &&
          first->GetValue() <= double(o.Data.size()) && n->GetValue() >= 0 && n->GetValue() <= double(o.Data.size())) {
        o.First = size_t(first->GetValue());
        TPDFStructure header;
        // Wrapping the header in brackets lets the ordinary parser read all the pairs as one
        // array.
        auto* list = PDFObjectAs<TPDFArray>(header.ParseObject("[ " + o.Data.substr(0, o.First) + " ]"));
        const size_t count = size_t(n->GetValue());
        if (list && size_t(list->GetCount()) >= 2 * count) {
          auto value = [&](size_t i) {
            const auto* v = PDFObjectAs<TPDFNumeric>(list->GetItem(int32_t(i)));
            return v ? v->GetValue() : 0.0;
          };
          for (size_t i = 0; i < count; ++i) o.Pairs.emplace_back(value(2 * i), value(2 * i + 1));
          o.Usable = true;
        }
      }
    }
    ObjectStreams.push_back(std::move(o));
    found = &ObjectStreams.back();
  }
  // The pair at the entry's index must name the object.
  const TObjectStream& o = *found;
  if (!o.Usable || index >= o.Pairs.size() || o.Pairs[index].first != number) return {};
  const double size = double(o.Data.size());
  const double from = o.Pairs[index].second + double(o.First);
  // An object ends where the next pair's offset starts, or at the end of the data. With First 20
  // and offsets 0 and 15, index 0 gets bytes 20..34.
  const double to = index + 1 < o.Pairs.size() ? o.Pairs[index + 1].second + double(o.First) : size;
  if (!(from >= 0) || from > size) return {};
  // An end before the start gives an empty result; one past the data is cut at the data's end.
  const double end = std::clamp(to, from, size);
  return o.Data.substr(size_t(from), size_t(end - from));
}

// Gives the start and length of the raw stream data relative to text, or false when the object has
// no stream.
bool TSmartPDFReader::FindStreamData(std::string_view text, int64_t& start, int64_t& length) {
  if (text.find("stream") == std::string_view::npos) return false;
  TPDFStructure scratch;
  int64_t consumed = 0;
  auto* dict = PDFObjectAs<TPDFDictionary>(scratch.ParseObjectAt(text, consumed, 1));
  size_t p = size_t(std::max<int64_t>(0, consumed));
  if (!dict || consumed <= 0 || text.size() < p + 13) return false;
  // The keyword before the end of the object: a "stream" after its "endobj"
  // belongs to another object.
  const size_t keyword = text.find("stream", p);
  if (keyword == std::string_view::npos) return false;
  // find returns npos when "endobj" is absent, which is never below keyword, so a missing "endobj"
  // passes.
  if (const size_t endObj = text.find("endobj", p); endObj < keyword) return false;
  p = keyword + 6;
  while (p < text.size() && (text[p] == 0 || text[p] == '\t' || text[p] == '\f' || text[p] == ' ')) ++p;
  // After "stream", blanks are skipped; then CR LF, LF or a lone CR must end the line, and
  // anything else means no data.
  if (p < text.size() && text[p] == '\r') ++p;
  if (p < text.size() && text[p] == '\n') ++p;
  else if (p < text.size() && text[p - 1] != '\r') return false;
  // Length, through the cache when it is a reference (never this object's
  // own number, which is being parsed).
  TPDFObject* lengthObject = dict->GetValue("Length");
  // A referenced Length is loaded through the cache. While this object is being parsed, its own
  // number gives null unless cached, which makes declared -1.
  if (auto* ref = PDFObjectAs<TPDFIndRef>(lengthObject)) lengthObject = LoadObject(ref->TargetNumber, nullptr);
  const auto* lengthNumber = PDFObjectAs<TPDFNumeric>(lengthObject);
  const double declared =
      lengthNumber && std::isfinite(lengthNumber->GetValue()) ? std::round(lengthNumber->GetValue()) : -1;
  // Example: "stream\nABC\r\nendstream" with no Length gives start at A and length 3, once the
  // trailing CR and LF are removed.
  if (declared < 0 || declared > double(text.size())) {
    // No usable Length, or one past the text: the data end at the last "endstream".
    const size_t last = text.rfind("endstream");
    if (last == std::string_view::npos || last < p) return false;
    start = int64_t(p);
    length = int64_t(last - p);
    while (length > 0 && (text[size_t(start + length - 1)] == '\n' || text[size_t(start + length - 1)] == '\r')) --length;
    return true;
  }
  int64_t e = int64_t(p) + int64_t(declared);
  if (e > int64_t(text.size())) e = int64_t(text.size());
  size_t q = size_t(e);
  while (q < text.size() && (text[q] == 0 || text[q] == '\t' || text[q] == '\f' || text[q] == ' ')) ++q;
  if (q < text.size() && text[q] == '\r') ++q;
  if (q < text.size() && text[q] == '\n') ++q;
  const size_t h = text.find("endstream", q);
  start = int64_t(p);
  // The declared Length is accepted when "endstream" follows at once, or after at most two CR/LF
  // bytes beyond the skipped blanks and line end.
  if (h == q || (h != std::string_view::npos && h > q && h - q <= 2 &&
                 text.substr(q, h - q).find_first_not_of("\r\n") == std::string_view::npos)) {
    length = int64_t(declared);
    return true;
  }
  // Example: Length 10, with "endstream" 14 bytes past the data start and no line end before it,
  // gives length 14.
  if (h != std::string_view::npos) {
    // Bytes between the declared end and "endstream" join the data.
    size_t end = h;
    if (end > size_t(e) && text[end - 1] == '\n') --end;
    if (end > size_t(e) && text[end - 1] == '\r') --end;
    length = int64_t(std::max(end, size_t(e)) - p);
    return true;
  }
  // No "endstream" after the declared end: one may start a little before it.
  for (int64_t back = 1; back <= 21 && e - back >= int64_t(p); ++back)
    if (text.substr(size_t(e - back), 9) == "endstream") {
      // "endstream" found up to 21 bytes before the declared end cuts the data there.
      length = e - back - int64_t(p);
      return true;
    }
  // With no "endstream" anywhere near, the declared Length stands.
  length = int64_t(declared);
  return true;
}

TPDFObject* TSmartPDFReader::ParseObject(int32_t number, TPDFStructure& structure) {
  // An object asked for again while its own text is being parsed, for instance through its Length,
  // yields null. TDone removes the number on every return path.
  if (Loading.count(number)) return nullptr;
  Loading.insert(number);
  struct TDone {
    std::unordered_set<int32_t>& S;
    int32_t N;
    ~TDone() { S.erase(N); }
  } done{Loading, number};
  const std::string text = GetObjectText(number);
  if (text.empty()) return nullptr;
  TPDFObject* obj = structure.ParseObject(text);
  // A dictionary followed by stream data is replaced by a stream object built from that data and
  // the dictionary.
  if (!obj || obj->Kind == TPDFNull::KindLetter) return obj;
  if (auto* dict = PDFObjectAs<TPDFDictionary>(obj)) {
    int64_t start = 0, length = 0;
    if (FindStreamData(text, start, length)) {
      obj = structure.NewStreamWith(std::string_view(text).substr(size_t(start), size_t(length)), dict);
    }
  }
  // Only objects read from the file itself reach OnDecryptObject, with their table generation;
  // objects from object streams do not.
  if (OnDecryptObject && !IsInObjectStream(number)) OnDecryptObject(number, GenerationOf(number), obj);
  return obj;
}

TPDFObject* TSmartPDFReader::GetCachedObject(int32_t number) {
  // A linear list of at most kCacheCapacity entries, with the oldest evicted first. Null results
  // are cached too, so a missing object is not sought again until ClearCache.
  for (const auto& [n, obj] : Cache)
    if (n == number) return obj;
  if (Loading.count(number)) return nullptr;  // asked for while it is parsed
  TPDFObject* obj = ParseObject(number, FStructure);
  if (int32_t(Cache.size()) >= kCacheCapacity) Cache.erase(Cache.begin());
  Cache.emplace_back(number, obj);
  return obj;
}

TPDFObject* TSmartPDFReader::LoadObject(int32_t number, TPDFStructure* structure) {
  // A caller's structure gets its own parse, bypassing the cache. Its references then resolve
  // through this reader's cache.
  if (structure) {
    AttachStructure(*structure);
    return ParseObject(number, *structure);
  }
  return GetCachedObject(number);
}

void TSmartPDFReader::ClearCache() {
  // Also drops decoded object streams, so they are read again as well.
  Cache.clear();
  ObjectStreams.clear();
}

// Tries the main trailer first, then each trailer in the order read, resolving references through
// the cache. Returns the first value that is a dictionary.
TPDFDictionary* TSmartPDFReader::GetTrailerDictionary(std::string_view key) {
  if (!Trailer) return nullptr;
  auto resolve = [&](TPDFObject* v) -> TPDFObject* {
    if (auto* ref = PDFObjectAs<TPDFIndRef>(v)) return GetCachedObject(ref->TargetNumber);
    return v;
  };
  if (auto* d = PDFObjectAs<TPDFDictionary>(resolve(Trailer->GetValue(key)))) return d;
  for (TPDFDictionary* t : Trailers)
    if (auto* d = PDFObjectAs<TPDFDictionary>(resolve(t->GetValue(key)))) return d;
  return nullptr;
}

// Same search order, but returns the reference itself without loading its target.
TPDFIndRef* TSmartPDFReader::GetTrailerReference(std::string_view key) {
  if (!Trailer) return nullptr;
  if (auto* r = PDFObjectAs<TPDFIndRef>(Trailer->GetValue(key))) return r;
  for (TPDFDictionary* t : Trailers)
    if (auto* r = PDFObjectAs<TPDFIndRef>(t->GetValue(key))) return r;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Security handler

TSmartPDFCrypt::TSmartPDFCrypt(const TSmartPDFEncryption& values, const TPDFDictionary* encrypt,
                               std::string_view fileID, uint8_t state)
    : FValues(values), FState(state) {
  FHandler.ReadEncryption(state != 0, encrypt, 0, fileID);
}

// Codes: 0 for 40-bit, 4 for between 40 and 128 bits, 1 otherwise. For AES (Cipher 1), a 32-byte
// key gives 5 with revision 6 and 3 otherwise; any other length gives 2.
uint8_t TSmartPDFCrypt::Strength() const {
  const int32_t bits = FValues.KeyLength;
  uint8_t s = bits == 40 ? 0 : bits > 40 && bits < 128 ? 4 : 1;
  if (FValues.Cipher == 1) s = bits == 32 ? (FValues.Revision == 6 ? 5 : 3) : 2;
  return s;
}

bool TSmartPDFCrypt::CheckUserPassword(const std::u16string& password) {
  // Without an Encrypt dictionary only the empty password matches.
  if (FState == 0) return password.empty();
  // Checks run on a copy, so a trial password never changes the handler in use.
  TPDFSecurityHandler trial = FHandler;
  return trial.CheckUserPassword(password);
}

bool TSmartPDFCrypt::CheckOwnerPassword(const std::u16string& password) {
  if (FState == 0) return password.empty();
  TPDFSecurityHandler trial = FHandler;
  return trial.CheckOwnerPassword(password);
}

void TSmartPDFCrypt::SetPassword(const std::u16string& password) {
  if (FState == 0) {
    FAccepted = password.empty();
    return;
  }
  TPDFSecurityHandler trial = FHandler;
  // The handler is replaced only when the password activates it; a wrong one leaves FAccepted
  // unchanged.
  trial.TryPassword(password);
  if (trial.SecurityActive()) {
    FHandler = trial;
    FAccepted = true;
  }
}

std::string TSmartPDFCrypt::ComputeObjectKey(int32_t number, int32_t generation) const {
  return FHandler.ComputeObjectKey(number, generation);
}

void TSmartPDFCrypt::DecryptObject(int32_t number, int32_t generation, TPDFObject* obj) const {
  // Decrypts only in state 1 with an accepted password; in state 2 (V of 0) objects stay as read.
  if (FState == 1 && FAccepted) FHandler.DecryptObject(number, generation, obj);
}

// ---------------------------------------------------------------------------
// Info

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader& reader, bool readCatalog, const std::u16string& password)
    : FReader(reader) {
  // Encryption values are read first, then the crypt object is built from them and the first ID
  // string. The catalog is read only when unencrypted or when the password matches.
  Version = reader.Version;
  ReadEncryption();
  std::string fileID;
  if (reader.Trailer)
    if (auto* ids = PDFEntry<TPDFArray>(reader.Trailer, "ID"))
      if (auto* first = PDFObjectAs<TPDFString>(ids->GetItem(0))) fileID = std::string(first->GetValue());
  Crypt = std::make_unique<TSmartPDFCrypt>(Encryption, Encrypt, fileID, EncryptionState);
  Crypt->SetPassword(password);
  if (readCatalog && (EncryptionState == 0 || (EncryptionState == 1 && CheckPassword(password)))) ReadAll();
}

// The callback holds a raw pointer into this object's Crypt, so it must be detached here.
TSmartPDFInfo::~TSmartPDFInfo() { FReader.OnDecryptObject = nullptr; }

void TSmartPDFInfo::ReadEncryption() {
  Encryption = TSmartPDFEncryption{};
  Encrypt = FReader.GetTrailerDictionary("Encrypt");
  if (!Encrypt) {
    EncryptionState = 0;
    return;
  }
  TPDFDictionary& e = *Encrypt;
  auto integer = [&](TPDFDictionary& d, std::string_view key, int32_t def) {
    const auto* n = PDFObjectAs<TPDFNumeric>(d.GetValue(key, true));
    // Numbers are rounded and clamped to ±2e9; a missing or non-numeric value gives def.
    return n && std::isfinite(n->GetValue()) ? int32_t(std::clamp(std::round(n->GetValue()), -2.0e9, 2.0e9)) : def;
  };
  auto bytes = [&](std::string_view key) {
    const auto* s = PDFObjectAs<TPDFString>(e.GetValue(key, true));
    return s ? std::string(s->GetValue()) : std::string();
  };
  const int32_t v = integer(e, "V", 0), r = integer(e, "R", 0), length = integer(e, "Length", 40);
  uint32_t p = 0;
  if (const auto* n = PDFObjectAs<TPDFNumeric>(e.GetValue("P", true)); n && std::isfinite(n->GetValue()))
    p = uint32_t(int64_t(std::fmod(std::round(n->GetValue()), 4294967296.0)));
  auto take = [&] {
    Encryption.Revision = r;
    Encryption.Version = uint32_t(v);
    Encryption.Owner = bytes("O");
    Encryption.User = bytes("U");
    Encryption.Permissions = p;
  };
  // Only the Standard filter with a supported V/R pair fills Encryption. Anything else leaves the
  // defaults, but a nonzero V still gives state 1.
  if (e.GetText("Filter") == "Standard") {
    auto* cf = PDFObjectAs<TPDFDictionary>(e.GetValue("CF", true));
    auto* stdCF = PDFEntry<TPDFDictionary>(cf, "StdCF");
    const bool stdFilters = e.GetText("StrF") == "StdCF" && e.GetText("StmF") == "StdCF" && stdCF;
    if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
      take();
      // V 1 with R 2 forces 40 bits; otherwise Length is used, defaulting to 40.
      Encryption.KeyLength = v > 1 || (v == 1 && r == 3) ? length : 40;
    } else if (v == 4 && r == 4) {
      if (const auto* b = PDFObjectAs<TPDFBoolean>(e.GetValue("EncryptMetadata", true)))
        Encryption.EncryptMetadata = b->GetValue();
      if (stdFilters) {
        const std::string cfm = stdCF->GetText("CFM");
        if (cfm == "AESV2" || cfm == "V2") {
          take();
          Encryption.Cipher = cfm == "AESV2" ? 1 : 0;
          Encryption.KeyLength = integer(*stdCF, "Length", cfm == "AESV2" ? 128 : 40);
        }
      }
    } else if (v == 5 && (r == 5 || r == 6) && stdFilters && stdCF->GetText("CFM") == "AESV3") {
      take();
      Encryption.OwnerKey = bytes("OE");
      Encryption.UserKey = bytes("UE");
      Encryption.Perms = bytes("Perms");
      Encryption.Cipher = 1;
      Encryption.KeyLength = integer(*stdCF, "Length", 32);
      // A length given in bits (256) is converted to the 32 bytes in which the key size is kept.
      if (Encryption.KeyLength == 256) Encryption.KeyLength = 32;
    }
  }
  // A missing V reads as 0 and gives state 2.
  EncryptionState = v != 0 ? 1 : 2;
}

bool TSmartPDFInfo::CheckPassword(const std::u16string& password) {
  return Crypt->CheckUserPassword(password) || Crypt->CheckOwnerPassword(password);
}

void TSmartPDFInfo::SetPassword(const std::u16string& password) {
  FPassword = password;
  Crypt->SetPassword(password);
  if (EncryptionState == 1 && Crypt->Accepted()) {
    TSmartPDFCrypt* crypt = Crypt.get();
    // The Encrypt dictionary's own strings are never encrypted.
    const TPDFIndRef* encryptRef = FReader.GetTrailerReference("Encrypt");
    const int32_t encryptNumber = encryptRef ? encryptRef->TargetNumber : -1;
    FReader.OnDecryptObject = [crypt, encryptNumber](int32_t number, int32_t generation, TPDFObject* obj) {
      if (number != encryptNumber) crypt->DecryptObject(number, generation, obj);
    };
    // Objects parsed before the key was known are parsed again.
    FReader.ClearCache();
  }
  // The catalog is read again whether or not the password was accepted.
  ReadCatalog();
}

void TSmartPDFInfo::ReadAll() {
  ReadCatalog();
  ReadAcroForm();
}

void TSmartPDFInfo::ReadCatalog() {
  if (!FReader.Trailer) return;
  // References come straight from the trailers, while dictionaries are loaded through the cache.
  // Either is null when absent.
  RootRef = FReader.GetTrailerReference("Root");
  Root = FReader.GetTrailerDictionary("Root");
  InfoRef = FReader.GetTrailerReference("Info");
  Info = FReader.GetTrailerDictionary("Info");
  Pages = nullptr;
  PagesRef = Root ? PDFObjectAs<TPDFIndRef>(Root->GetValue("Pages")) : nullptr;
  if (Root) Pages = PDFEntry<TPDFDictionary>(Root, "Pages");
  // PageCount changes only when Pages looks like a page tree. A missing Count, or one outside
  // 1..2^32-2, then gives 0.
  if (Pages && (Pages->GetTypeName() == "Pages" || Pages->GetValue("Kids"))) {
    const auto* count = PDFEntry<TPDFNumeric>(Pages, "Count");
    PageCount = count && count->GetValue() > 0 && count->GetValue() < 4294967295.0 ? uint32_t(count->GetValue()) : 0;
  }
}

void TSmartPDFInfo::ReadAcroForm() {
  // Counts only the top-level Fields entries, not their kids.
  AcroForm = PDFEntry<TPDFDictionary>(Root, "AcroForm");
  FieldCount = 0;
  if (AcroForm)
    if (auto* fields = PDFEntry<TPDFArray>(AcroForm, "Fields"))
      FieldCount = uint32_t(fields->GetCount());
}
