// SPDX-License-Identifier: Apache-2.0
// Writing a whole document: every object produced again from its parsed form
// (members of object streams as plain objects, their containers left free), an
// encrypted document's objects encrypted with its own key, one classic
// cross-reference table covering every number, the trailer and startxref.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/FormFields.h"
#include "core/WritingFont.h"
#include "core/XmpMetadata.h"
#include "platform/PlatformFile.h"
#include "platform/Stream.h"

namespace {

// The largest offset a cross-reference line can hold (10 digits).
constexpr int64_t kMaxTableOffset = 9999999999;

// One object written: its number, where its header starts and its generation.
struct TWrittenObject {
  int32_t Number;
  int32_t Generation;
  int64_t Offset;
};

// Bytes go to the stream in large pieces; the position counts what was handed in.
class TSaveWriter {
 public:
  explicit TSaveWriter(TStream& stream) : Stream(stream) {
    const int64_t start = stream.Position();
    Base = start > 0 ? start : 0;
  }
  int64_t Position() const { return Base + Written; }
  void Put(std::string_view bytes) {
    Written += static_cast<int64_t>(bytes.size());
    if (Buffer.size() + bytes.size() > kChunk) Flush();
    if (bytes.size() >= kChunk) {
      Send(bytes);
      return;
    }
    Buffer.append(bytes);
  }
  void Flush() {
    if (!Buffer.empty()) Send(Buffer);
    Buffer.clear();
  }

 private:
  static constexpr size_t kChunk = 1u << 20;
  void Send(std::string_view bytes) {
    if (!Stream.WriteBuffer(bytes.data(), bytes.size())) throw std::runtime_error("the document could not be written");
  }
  TStream& Stream;
  std::string Buffer;
  int64_t Base = 0;
  int64_t Written = 0;
};

// Makes the store write each reference with the generation of the object written
// under its number, for as long as it lives.
class TReferenceGenerations {
 public:
  TReferenceGenerations(TPDFStructure& store, const std::vector<TWrittenObject>& written) : Store(store) {
    Store.WrittenGeneration = [&written](int32_t number, int32_t generation) {
      auto it = std::lower_bound(written.begin(), written.end(), number,
                                 [](const TWrittenObject& w, int32_t n) { return w.Number < n; });
      return it != written.end() && it->Number == number ? it->Generation : generation;
    };
  }
  ~TReferenceGenerations() { Store.WrittenGeneration = nullptr; }
  TReferenceGenerations(const TReferenceGenerations&) = delete;
  TReferenceGenerations& operator=(const TReferenceGenerations&) = delete;

 private:
  TPDFStructure& Store;
};

// Encrypts an object for as long as its text is made, whatever happens meanwhile.
class TEncryptedWhileWritten {
 public:
  explicit TEncryptedWhileWritten(TPDFIndObj& obj) : Obj(obj) { Obj.Encrypt(); }
  ~TEncryptedWhileWritten() { Obj.Decrypt(); }
  TEncryptedWhileWritten(const TEncryptedWhileWritten&) = delete;
  TEncryptedWhileWritten& operator=(const TEncryptedWhileWritten&) = delete;

 private:
  TPDFIndObj& Obj;
};

// A stream over a file that replaces its target only when the save is complete.
class TReplacementStream final : public TStream {
 public:
  explicit TReplacementStream(TPlatformReplacementFile& file) : File(file) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    if (!File.Write(buffer, count)) return 0;
    Written += static_cast<int64_t>(count);
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    return offset == 0 && origin != TSeekOrigin::soBeginning ? Written : -1;
  }
  int64_t Size() override { return Written; }

 private:
  TPlatformReplacementFile& File;
  int64_t Written = 0;
};

// Puts the page tree's set-aside streams back, however the save ends.
class TSelectionPutBack {
 public:
  explicit TSelectionPutBack(TPDFPageTree* tree) : Tree(tree) {}
  ~TSelectionPutBack() {
    if (Tree) Tree->PutBackUnusedStreams();
  }
  TSelectionPutBack(const TSelectionPutBack&) = delete;
  TSelectionPutBack& operator=(const TSelectionPutBack&) = delete;

 private:
  TPDFPageTree* Tree;
};

}  // namespace

bool TPDFDocument::SaveToFile(const std::u16string& fileName) {
  TPlatformReplacementFile file;
  if (!file.Begin(fileName)) return false;
  TReplacementStream stream(file);
  if (!WriteToStream(stream)) return false;  // the temporary file goes with `file`
  return file.Commit();
}

bool TPDFDocument::WriteToStream(TStream& stream) {
  // Fonts that embed a subset take in every character given to them since.
  for (const auto& font : Fonts) font->UpdateEmbeddedSubset(true);
  if (XMP) {
    const std::string packet = XMP->SavePacket();
    // A packet that did not parse (or came out empty) leaves the stored one alone.
    if (!packet.empty()) StoreMetadata(packet);
  }
  // Changed XFA packets go back into their streams.
  if (Form) Form->StoreXFAPackets();
  const int32_t selected = PageTree ? PageTree->SelectedPageNumber : 0;
  bool ok = false;
  try {
    // Streams made only because a page was selected, and never drawn into, stay out.
    std::vector<int32_t> unused;
    if (PageTree) unused = PageTree->SetAsideUnusedStreams();
    TSelectionPutBack putBack(PageTree.get());
    std::sort(unused.begin(), unused.end());
    ok = WriteObjects(stream, unused);
  } catch (...) {
    ok = false;
  }
  if (PageTree && selected > 0) PageTree->SelectPage(selected);
  return ok;
}

bool TPDFDocument::WriteObjects(TStream& stream, const std::vector<int32_t>& leftOut) {
  TSaveWriter out(stream);
  out.Put("%PDF-" + (Version.empty() ? std::string("1.4") : Version) + "\n%\xE2\xE3\xCF\xD3\n");

  // Object streams that hold members: their members are written one by one, so the
  // containers themselves are left out.
  TSortedUniqueIntegerList containers;
  for (const auto& ind : IndirectObjects)
    if (ind->Compressed && ind->StreamNumber > 0) containers.Add(static_cast<uint32_t>(ind->StreamNumber));

  const bool encrypted = GetEncryptionState() == 1 && SecurityActive();
  const int32_t encryptNumber = encrypted ? Security.EncryptObjectNumber : 0;
  int32_t highest = 0;
  // The objects written, chosen before any is written. Copied: parsing an object can
  // parse others, which must not disturb this walk.
  std::vector<TPDFIndObj*> all;
  all.reserve(IndirectObjects.size());
  for (const auto& owned : IndirectObjects) all.push_back(owned.get());
  std::vector<TPDFIndObj*> order;
  order.reserve(all.size());
  for (TPDFIndObj* ind : all) {
    const int32_t number = ind->ObjectNumber;
    if (number <= 0) continue;  // damage: no record can hold it
    if (std::binary_search(leftOut.begin(), leftOut.end(), number)) continue;
    highest = std::max(highest, number);
    // A number held twice (a damaged file scanned for headers): only the object
    // that references to it resolve to.
    if (FindIndObj(number) != ind) continue;
    // A container is left out only when it is the object stream its members are
    // read from: under its number they find this object, and nothing else.
    if (containers.Contains(static_cast<uint32_t>(number))) {
      const auto* container = PDFObjectAs<TPDFStream>(ind->GetObject());
      if (container != nullptr && container->Dictionary->GetTypeName() == "ObjStm") continue;
    }
    order.push_back(ind);
  }
  std::vector<TWrittenObject> written;
  written.reserve(order.size());
  for (TPDFIndObj* ind : order) {
    // Parsed first: the header is matched with the generation as the table had it.
    ind->GetObject();
    // A generation a table line cannot hold is written as the highest one, in the
    // object's header and its line alike (and its key, when encrypted).
    if (ind->Generation < 0 || ind->Generation > 65535) ind->Generation = std::clamp(ind->Generation, 0, 65535);
    written.push_back({ind->ObjectNumber, ind->Generation, 0});
  }
  std::sort(written.begin(), written.end(),
            [](const TWrittenObject& a, const TWrittenObject& b) { return a.Number < b.Number; });
  // References are resolved by number alone: each one is written with the
  // generation of the object its number leads to, so that readers that match
  // generations too find the same object.
  TReferenceGenerations generations(*Store, written);

  std::vector<int64_t> offsets;
  offsets.reserve(order.size());
  for (TPDFIndObj* ind : order) {
    const int32_t number = ind->ObjectNumber;
    std::string text;
    if (encrypted) {
      if (number == encryptNumber) {
        text = ind->WriteText();
      } else {
        TEncryptedWhileWritten crypt(*ind);
        text = ind->WriteText();
      }
    } else {
      text = ind->WriteText();
    }
    const int64_t offset = out.Position();
    if (offset > kMaxTableOffset) return false;  // a table line could not hold it
    offsets.push_back(offset);
    out.Put(text);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    auto it = std::lower_bound(written.begin(), written.end(), order[i]->ObjectNumber,
                               [](const TWrittenObject& w, int32_t n) { return w.Number < n; });
    it->Offset = offsets[i];
  }

  const int64_t table = out.Position();
  if (table > kMaxTableOffset) return false;
  out.Put("xref\n0 " + std::to_string(int64_t(highest) + 1) + "\n0000000000 65535 f \n");
  // Numbers without an object are free entries; the free list is not linked.
  char line[32];
  size_t next = 0;
  for (int32_t n = 1; n <= highest; ++n) {
    while (next < written.size() && written[next].Number < n) ++next;
    if (next < written.size() && written[next].Number == n) {
      std::snprintf(line, sizeof line, "%010lld %05d n \n", static_cast<long long>(written[next].Offset),
                    written[next].Generation);
      out.Put(std::string_view(line, 20));
    } else {
      out.Put("0000000000 00000 f \n");
    }
  }

  if (Trailer == nullptr) Trailer = Store->NewDictionary();
  // One table and nothing before it.
  Trailer->RemoveEntry("XRefStm");
  Trailer->RemoveEntry("Prev");
  Trailer->SetValue("Size", Store->NewNumeric(static_cast<double>(int64_t(highest) + 1)));
  std::string trailer = "trailer\n";
  Trailer->AppendTo(trailer);
  if (trailer.back() != '\n') trailer += '\n';
  out.Put(trailer);
  out.Put("startxref\n" + std::to_string(table) + "\n%%EOF\n");
  out.Flush();
  return true;
}

void TPDFDocument::StoreMetadata(const std::string& packet) {
  if (packet.empty()) return;
  // An encrypted document keeps its stored packet: only the one held in memory changes.
  if (GetEncryptionState() == 0) {
    TPDFDictionary* catalog = GetRootDictionary();
    auto* stream = PDFObjectAs<TPDFStream>(catalog->GetValue("Metadata", true));
    // A stored packet that we could not read as one stays: what it holds is not ours to lose.
    const bool unreadable = stream != nullptr && GetMetadataText().empty() && !stream->RawData().empty();
    if (!unreadable) {
      if (stream == nullptr) {
        stream = Store->NewStream("", false);
        catalog->SetValue("Metadata", MakeIndirectRef(stream));
      }
      stream->Dictionary->SetValue("Type", Store->NewName("Metadata"));
      stream->Dictionary->SetValue("Subtype", Store->NewName("XML"));
      stream->Dictionary->RemoveKey("DecodeParms");
      stream->SetData(packet, false);
    }
  }
  XMP = std::make_unique<TXMPMetadata>();
  XMP->LoadPacket(packet);
}
