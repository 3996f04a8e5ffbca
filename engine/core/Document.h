// SPDX-License-Identifier: Apache-2.0
// One PDF document in memory: the whole file as one byte string, its table of
// indirect objects (parsed the first time they are asked for) and its trailer.
//
// Loading reads the cross-reference chain from the end of the file and falls back
// to a raw scan for object headers when the chain is unusable. Objects come from
// the document's TPDFStructure; a TPDFIndRef resolves through the document.
//
// For callers:
// - LoadFromStream returns 0 (loaded), 1 (password refused) or 2 (unreadable) and
//   never throws; a failed load leaves the document empty.
// - FindIndObj / GetObjectByNumber give nullptr for an absent number; an object
//   whose text cannot be read comes out as a TPDFNull.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Objects.h"
#include "core/OptionalContentStates.h"
#include "core/PageTree.h"
#include "core/SecurityHandler.h"
#include "core/Utilities.h"
#include "core/XmpMetadata.h"
#include "platform/PlatformMemory.h"

class TStream;
class TPDFDocument;
class TPDFForm;
class TPDFWritingFont;

// One entry gathered from the cross-reference chain or the raw scan.
struct TPDFXRefEntry {
  int32_t ObjectNumber = 0;
  int32_t Generation = 0;
  int64_t Offset = 0;
  bool InUse = false;
  int32_t StreamNumber = 0;
  int32_t StreamIndex = 0;
  // Of a member found by scanning the file: where its object stream's header
  // stands, which tells that stream from other objects with its number.
  int64_t StreamOffset = 0;
  bool Compressed = false;
};

// The decoded bytes and member index of one object stream; owned by its document.
// A member's text leaves Data once the member has been parsed: when less than
// half of Data is still wanted, the unparsed members' texts move together into
// a new, smaller Data. A big stream then does not stay in memory beside the
// objects parsed from it.
class TPDFObjectStream {
 public:
  struct TMember {
    double Number = 0;   // the header's number; NaN where the header has no plain number
    int64_t Start = -1;  // the member's text in Data; -1 where the header gives no usable place
    int64_t End = -1;
    bool Taken = false;  // handed out for parsing
  };
  std::string Data;              // the decoded stream, or what is left of it
  int32_t First = 0;             // offset of the first member in the decoded stream
  int32_t Count = 0;             // N
  int64_t HeaderItems = 0;       // numbers and other items in the header
  std::vector<TMember> Members;  // one per "number offset" pair of the header, N at most
  // Member index by object number (the first of each number), made when an entry's
  // index does not name its object.
  bool NumbersIndexed = false;
  std::unordered_map<int32_t, int32_t> IndexOfNumber;

  bool KeepTexts = false;  // taken members keep their texts

  // Reads Data's header and places every member; Data must hold the whole decoded stream.
  void ReadHeader();
  // Marks member index (below Members.size()) as parsed; its text may leave Data.
  void Take(size_t index);

 private:
  // Drops the texts of taken members once they are most of Data.
  void DropTakenTexts();
  int64_t LiveBytes = 0;  // bytes of Data that untaken members still need
};

// One indirect object of a document: where its text lies (a file offset, or a
// member of an object stream) and, once parsed, the object.
class TPDFIndObj {
 public:
  explicit TPDFIndObj(TPDFDocument* document);

  // Pointers and offsets first, then the numbers and the flags: a big file
  // has one of these per object.
  TPDFDocument* Document;  // not owned
  TPDFObject* Object = nullptr;  // owned by the document's store
  int64_t Offset = 0;            // byte offset of the header; 0 or less: not in the file
  // Of a member found by scanning the file: where its object stream's header
  // stands, which tells that stream from other objects with its number.
  int64_t StreamOffset = 0;
  int32_t ObjectNumber = 0;
  int32_t Generation = 0;
  int32_t StreamNumber = 0;
  int32_t StreamIndex = 0;
  int32_t ParseMode = 2;
  bool Parsed = false;
  bool Plain = false;       // strings and stream data are in decrypted form
  bool Compressed = false;  // a member of an object stream
  // Of several objects with this number, the one lookups find (kept when the index
  // is rebuilt).
  bool Picked = false;

  // The object, parsed on first use and decrypted when the document is encrypted.
  // nullptr only while the object is being parsed further up the stack (a Length
  // or object stream that leads back to it) or when parses nest too deep.
  TPDFObject* GetObject();
  // Parses the object's text once; an unreadable header gives a TPDFNull.
  void Parse();
  bool IsChanged() const;
  // "n g obj" LF, the object's syntax, LF "endobj" LF (parsed when needed, not decrypted).
  std::string WriteText();
  // Decrypt in place with the document's key; encrypt again before writing.
  void Decrypt();
  void Encrypt();

  // The data of a stream whose dictionary dict ends at the 0-based offset start of
  // text: sets dataStart (0-based) and length. False when no usable stream follows;
  // a wrong Length is corrected by the search for "endstream".
  bool FindStreamBounds(std::string_view text, int64_t start, const TPDFDictionary& dict,
                        int64_t& dataStart, int64_t& length);
};

class TPDFDocument {
 public:
  TPDFDocument();
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  // Object numbers above this are treated as damage: nothing is allocated for them.
  static constexpr int32_t kMaxObjectNumber = 1 << 24;
  // Parses that lead into further parses (Length references, object streams,
  // filters given by reference) stop this deep.
  static constexpr int kMaxParseDepth = 64;

  TSortedUniqueIntegerList UsedNumbers;
  // The entries of the table being read; emptied once the object list is built.
  std::vector<TPDFXRefEntry> XRefEntries;
  int32_t EntryCount = 0;
  std::vector<std::unique_ptr<TPDFObjectStream>> ObjectStreams;
  std::string Version;
  // The whole file: the document's own copy (OwnData), or the bytes that
  // LoadFromBorrowedBytes was given.
  std::string_view Data;
  std::unique_ptr<TPDFStructure> Store;
  std::vector<std::unique_ptr<TPDFIndObj>> IndirectObjects;
  std::vector<int32_t> IndexNumbers;
  std::vector<int32_t> IndexPositions;
  TPDFDictionary* Trailer = nullptr;
  // The pages; replaced on every load, clear and blank-document build.
  std::unique_ptr<TPDFPageTree> PageTree;
  // The fonts added for writing text (fonts/Font.h makes them).
  std::vector<std::unique_ptr<TPDFWritingFont>> Fonts;
  // The metadata packet, made on the first change of an information entry.
  std::unique_ptr<TXMPMetadata> XMP;
  // The interactive form, when one was built over the catalog's AcroForm: a
  // save stores its changed XFA packets into their streams first.
  std::unique_ptr<TPDFForm> Form;

  // Security state (set by the security handler).
  bool EncryptPresent = false;
  bool UserAccess = false;
  bool OwnerAccess = false;
  bool PassedBoth = false;
  bool EmptyPasswordOpened = false;
  bool Linearized = false;
  // The file was damaged and repaired at load: its cross-reference chain was
  // broken (the table was rebuilt by a scan of the file), or its page tree was
  // (the page list was rebuilt from the page objects in the file).
  bool Repaired = false;
  // The page list was rebuilt from the page objects in the file (a part of Repaired).
  bool PageListRebuilt = false;
  int32_t ParseMode = 2;

  // State of the API calls on this document: API units per point (1 points,
  // 25.4 / 72 millimetres, 1 / 72 inches), the corner coordinates are measured
  // from (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right) and the text
  // area in points (left from the page's left edge, top from its bottom edge).
  double UnitFactor = 1.0;
  int32_t OriginCorner = 0;
  bool TextAreaOn = false;
  double TextAreaLeft = 0;
  double TextAreaTop = 0;
  double TextAreaWidth = 0;
  double TextAreaHeight = 0;

  // Current depth of nested object parses (see kMaxParseDepth).
  int ParseDepth = 0;

  void ResetState();
  // Frees every object and empties the document (no root, no pages).
  void Clear();

  // 0 loaded, 1 password refused, 2 unreadable. Reads the stream from its start.
  int LoadFromStream(TStream& stream, const std::u16string& password);
  // The same on bytes the caller keeps unchanged for as long as the document
  // lives, read where they are instead of copied (several documents drawing
  // pages of one file at once hold the file once).
  int LoadFromBorrowedBytes(std::string_view bytes, const std::u16string& password);
  // The same on Data as it stands.
  int Open(const std::u16string& password);
  // Finds "%PDF-" (or "%!PS-Adobe-" ... "PDF-") in the first 1024 bytes; sets Version.
  bool CheckHeader();
  // Reads the chain, or rebuilds the table by a raw scan; always true. With
  // scanOnly the chain is not read and the trailer already held stays unless the
  // scan finds one.
  bool ReadXRef(bool scanOnly = false);
  void OnXRefEntry(int32_t number, int32_t generation, char kind, int64_t offset);
  void OnTrailerFound(const std::string& text);

  // Makes this a new one-page Letter document; returns 1.
  int InitBlankDocument();

  // The object table and its number index.
  void BuildObjectList();
  // keepPicks: a number held twice keeps the object its lookups found before.
  void RebuildObjectIndex(bool keepPicks = true);
  // The object with that number (the first in index order when there are several).
  TPDFIndObj* FindIndObj(int32_t number) const;
  // "n g obj" CR and the member's bytes, or a null placeholder.
  std::string GetStreamMemberText(TPDFIndObj& obj);
  // The decoded members of an object stream, decoded once and cached; nullptr when
  // the object is not a stream of Type ObjStm.
  TPDFObjectStream* ObjectStreamOf(TPDFIndObj& container);

  // Sorted 0-based positions of the keywords that bound an object's stream data in
  // Data, found in one pass over the file the first time they are asked for: the
  // long searches of the lazy parse in a damaged file then cost a lookup each
  // instead of a rescan of the rest of the file for every object.
  struct TKeywordPositions {
    std::vector<int64_t> Stream;     // "stream", also the one inside "endstream"
    std::vector<int64_t> EndStream;  // "endstream"
    std::vector<int64_t> EndObj;     // "endobj"
  };
  const TKeywordPositions& DataKeywords();
  // The positions when they have been found for the current Data, else null.
  const TKeywordPositions* FoundDataKeywords() const;
  // The first header offset of the object table at or after position, when the
  // bytes there read as an object header ("n g obj"); else -1.
  int64_t NextHeaderAt(int64_t position) const;
  // Whether the object table places any object at or after position.
  bool HasObjectsFrom(int64_t position) const;

  // Objects parsed for one page, given back once it is drawn: a document
  // that draws each page once (a worker's copy in a run of pages) need not
  // keep what only one page read. After NoteParsesForPage every object
  // parsed from the file's bytes is noted; ForgetPageObjects frees the noted
  // XObjects, patterns, shadings, graphics states and arrays of numbers (a
  // tree that holds a font dictionary stays: fonts are kept for later
  // pages) and leaves them
  // unparsed, to be parsed again from the same bytes when asked for, and
  // stops noting. Nothing but the drawing of the page may hold them.
  // Returns the number of objects freed.
  void NoteParsesForPage();
  int32_t ForgetPageObjects();
  // The objects parsed since NoteParsesForPage (see TPDFIndObj::Parse).
  bool NotingParses = false;
  std::vector<TPDFIndObj*> ParsedForPage;

  // Adds obj as a new indirect object numbered one above the highest in use.
  TPDFIndObj* AddIndirectObject(TPDFObject* obj, bool rebuild);
  TPDFIndRef* MakeIndirectRef(TPDFObject* obj);
  void LookupIndirectObject(TPDFIndRef* ref, int32_t number, int32_t generation, TPDFObject*& result);
  void AddObjectEvent(void* sender, int32_t& number, int32_t& generation, TPDFObject* obj);

  // The trailer's dictionary under key; an empty one, made an indirect
  // object, when the trailer has none.
  TPDFDictionary* TrailerDictionary(std::string_view key);
  // The catalog; an empty one is made when the trailer has none.
  TPDFDictionary* GetRootDictionary();
  // The root of the page tree, or nullptr.
  TPDFDictionary* GetPagesRoot();
  // Makes the catalog's /Pages lead to pages, the page tree root that loading took.
  void PointCatalogAt(TPDFDictionary* pages);

  // Optional content. The catalog's OCProperties (nullptr when missing);
  // the number of its OCGs; group index (1-based) as its reference, nullptr
  // when that item is no reference or out of range.
  TPDFDictionary* GetOCProperties() const;
  int32_t GetOCGCount() const;
  TPDFObject* GetOCG(int32_t index) const;
  // 1 when the group is seen for the event ("View" or "Print"), else 0: the
  // default configuration's base state with its ON and OFF lists, then its
  // usage applications for the event, which can only turn a group on. 1 when
  // the document has no configuration. Nothing in the document changes.
  int32_t GetOCGUsage(TPDFObject* group, std::string_view event) const;
  int32_t GetViewUsage(TPDFObject* group) const { return GetOCGUsage(group, "View"); }
  int32_t GetPrintUsage(TPDFObject* group) const { return GetOCGUsage(group, "Print"); }
  // One entry per group of the list, in its order.
  TOptionalContentStates GetOCGStates(std::string_view event) const;
  TOptionalContentStates GetViewOCGStates() const { return GetOCGStates("View"); }
  TOptionalContentStates GetPrintOCGStates() const { return GetOCGStates("Print"); }

  // The object with that number, decrypted together with everything it refers to.
  TPDFObject* GetObjectByNumber(int32_t number);
  // Removes and frees the object with that number and generation that look-ups
  // give (of several with one number, the picked one when its generation matches).
  void DeleteObject(int32_t number, int32_t generation);
  // 1-based number of the page that ref names, 0 when none.
  int32_t PageNumberOfRef(TPDFIndRef* ref);

  // The fonts list: its count, font i (nullptr out of range), and whether
  // object is one of them.
  int32_t GetFontCount() const { return static_cast<int32_t>(Fonts.size()); }
  TPDFWritingFont* GetFont(int32_t i) const;
  bool HasFont(const void* object) const;

  // Information entries. The trailer's Info; a document without one gets an
  // empty Info dictionary (so a read can add one).
  TPDFDictionary* GetInfoDictionary();
  // The entry's bytes: a string's, a stream's decoded data, else empty.
  std::string GetInfoRaw(std::string_view key);
  // The entry as PDF text (PDFDocEncoding or UTF-16BE with its mark).
  std::u16string GetInfoText(std::string_view key);
  // A string entry changes in place; anything else is replaced by a string.
  void SetInfoRaw(std::string_view key, std::string_view bytes);
  // Sets the entry as PDF text and mirrors it into the XMP packet ("Title",
  // "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate",
  // "ModDate"; "dc:subject" goes to the packet only).
  void SetInfoText(std::string_view key, const std::u16string& text);
  // The catalog's Metadata packet (a stream of Type /Metadata and Subtype,
  // or SubType, /XML), decoded; empty otherwise.
  std::string GetMetadataText();

  // Saving. The whole document goes to a new file that replaces fileName only once
  // it is complete (fileName untouched on failure; saving over the file the
  // document came from works). WriteToStream writes the same bytes to a stream:
  // the pending metadata packet is stored first, then every object from its
  // parsed form, encrypted again with the document's key when it was encrypted,
  // one cross-reference table and the trailer. Members of object streams become
  // plain objects. False when the stream refuses bytes or an offset would not
  // fit the table; the document is left as it was (the selected page too).
  bool SaveToFile(const std::u16string& fileName);
  bool WriteToStream(TStream& stream);
  // Puts the packet into the catalog's Metadata stream (uncompressed) and reloads
  // the XMP object from it. An empty packet changes nothing; an encrypted
  // document, or one whose stored Metadata we cannot read as a packet, keeps
  // its stored stream.
  void StoreMetadata(const std::string& packet);

  // Security handler entry points. The four queries read the Encrypt dictionary
  // first when it has not been read since the last reset.
  // 0 no Encrypt, 1 a handler we can use, 2 present but not usable.
  int GetEncryptionState();
  // Key length in bits (0 when not encrypted).
  int32_t GetKeyBits();
  // 0 not recognised, 1 RC4, 2 AES-128, 3 AES-256.
  int GetCipher();
  bool IsAES256R6();
  void ReadEncryption();
  // Tests the password as user and as owner password; sets UserAccess, OwnerAccess.
  void TryPassword(const std::u16string& password);
  // A recognised handler and an accepted password.
  bool SecurityActive();
  bool UserPasswordRequired();
  bool OwnerAccessMissing();
  // Drops the encryption: every object is read decrypted and stays so.
  bool RemoveEncryption();
  // Parses (and decrypts) every object that is not inside an object stream.
  void LoadAllObjects();
  void MakeDocumentID();
  // An encrypted file without an ID: every object is read decrypted, a new ID is
  // made and the key derived again with it, so a saved copy stays encrypted.
  void KeepEncryptionWithNewID();

  // The API's security queries: 0 not encrypted, 1 standard handler, 2 another one;
  // the key length in bits (0 when not encrypted); and the status code of one
  // security item (0 to 13; 11 for any other item, 9 for every item of a handler we
  // do not support).
  int32_t GetEncryptionKind();
  int32_t GetEncryptionKeyBits();
  int32_t GetSecurityItemCode(int32_t item);

  TPDFSecurityHandler Security;

 private:
  int32_t HighestNumber() const;
  // Writes every object but those numbered in leftOut (sorted).
  bool WriteObjects(TStream& stream, const std::vector<int32_t>& leftOut);
  // A new page tree over root (nullptr: no pages) with the document's callbacks.
  void MakePageTree(TPDFDictionary* root);
  // Open's steps after the table is read: trailer, security, page tree root.
  int OpenTable(const std::u16string& password);
  // Takes dict as the trailer, without the keys that only describe a cross-reference
  // section.
  void AdoptTrailer(TPDFDictionary* dict);
  // The objects of the table that have a place in the file, by ascending offset.
  std::vector<TPDFIndObj*> PlainObjectsByOffset() const;
  // After a scan without a trailer: the dictionary of the last cross-reference
  // stream in the file that names a catalog, or nullptr.
  TPDFDictionary* ScannedXRefStreamTrailer();
  // After a scan that left no trailer naming a catalog: the catalog the failed
  // chain's trailer named (chainRoot), else the last dictionary of the file
  // whose /Type is Catalog and that has /Pages, becomes the trailer's /Root.
  void FindScannedCatalog(TPDFObject* chainRoot);
  // After a scan: the members of the object streams in the file join the table.
  void AddScannedObjectStreamMembers();
  // After a scan: the Pages root to draw from. root itself (nullptr when the
  // catalog names none) while its tree is whole or reaches every page object of
  // the table; else a new root over the table's page objects in file order,
  // which the catalog then names. nullptr when there is neither.
  TPDFDictionary* RepairPageList(TPDFDictionary* root);
  // Sets each node's /Count under root to the pages a look-up can reach
  // there; a kid whose object is missing is given a blank page in its place,
  // which counts; a node met again on its own path counts nothing.
  void RecountPageTree(TPDFDictionary* root);
  // The page dictionaries of the table (the object a look-up of each number
  // gives), in file order; the members of object streams after the plain
  // objects, in the order of their streams.
  std::vector<TPDFDictionary*> PageObjectsInFile();

  bool ScannedTable = false;  // the table came from the raw scan
  std::vector<int64_t> HeaderOffsets;  // offsets of the table's objects in the file, ascending
  TKeywordPositions Keywords;
  // Loads the document from bytes that Data then views (LoadFromStream's result).
  int LoadData(std::string_view bytes, const std::u16string& password);
  // The file's bytes when the document holds its own copy. Streams parsed
  // from the file read their data here (or in the borrowed bytes) in place,
  // so the bytes are dropped or replaced only after the store is emptied.
  TFilledBuffer OwnData;
  const char* KeywordsData = nullptr;  // the bytes Keywords was made for
  size_t KeywordsSize = 0;
};
