// SPDX-License-Identifier: Apache-2.0
#include "output/CompactRewrite.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/CharacterClasses.h"
#include "core/Document.h"
#include "core/Flate.h"

namespace {

// Zlib's best compression: these files are small and written once.
constexpr int kBestCompression = 3;

// What naming Flate costs a stream's dictionary.
constexpr size_t kFilterEntryBytes = sizeof("/Filter/FlateDecode") - 1;

// Calls visit for every reference below obj (a stream's dictionary
// included), each reference object once however often it is met.
template <class Visit>
void ForEachReference(TPDFObject* obj, std::unordered_set<TPDFIndRef*>& seen, Visit&& visit, int depth = 0) {
  if (!obj || depth > TPDFStructure::MaxNestingDepth) return;
  if (auto* ref = PDFObjectAs<TPDFIndRef>(obj)) {
    if (seen.insert(ref).second) visit(ref);
  } else if (auto* dict = PDFObjectAs<TPDFDictionary>(obj)) {
    for (int32_t i = 0; i < dict->GetCount(); ++i) ForEachReference(dict->GetEntry(i).Value, seen, visit, depth + 1);
  } else if (auto* array = PDFObjectAs<TPDFArray>(obj)) {
    for (int32_t i = 0; i < array->GetCount(); ++i) ForEachReference(array->GetItem(i), seen, visit, depth + 1);
  } else if (auto* stream = PDFObjectAs<TPDFStream>(obj)) {
    ForEachReference(stream->Dictionary, seen, visit, depth + 1);
  }
}

// obj as PDF syntax without the blanks the store's writer puts between
// entries and items for people to read.
void AppendTight(std::string& out, const TPDFObject* obj, int depth = 0) {
  auto put = [&](const TPDFObject* item) {
    const size_t at = out.size();
    if (!item) {
      out += "null";
    } else if (depth < TPDFStructure::MaxNestingDepth) {
      AppendTight(out, item, depth + 1);
    } else {
      item->AppendTo(out);
    }
    if (at > 0 && at < out.size() && IsPDFRegular(out[at - 1]) && IsPDFRegular(out[at])) out.insert(at, 1, ' ');
  };
  if (auto* dict = PDFObjectAs<TPDFDictionary>(obj)) {
    out += "<<";
    for (int32_t i = 0; i < dict->GetCount(); ++i) {
      const TPDFDictionaryEntry entry = dict->GetEntry(i);
      if (!entry.Key) continue;
      entry.Key->AppendTo(out);
      put(entry.Value);
    }
    out += ">>";
  } else if (auto* array = PDFObjectAs<TPDFArray>(obj)) {
    out += '[';
    for (int32_t i = 0; i < array->GetCount(); ++i) put(array->GetItem(i));
    out += ']';
  } else {
    obj->AppendTo(out);
  }
}

// value as a big-endian field of width bytes.
void AppendField(std::string& out, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

int BytesFor(uint64_t value) {
  int n = 1;
  while (n < 8 && (value >> (8 * n)) != 0) ++n;
  return n;
}

void AppendStreamObject(std::string& out, int32_t number, std::string_view head, std::string_view data) {
  out += std::to_string(number);
  out += " 0 obj\n<<";
  out += head;
  out += "/Length ";
  out += std::to_string(data.size());
  out += ">>stream\n";
  out += data;
  out += "\nendstream\nendobj\n";
}

int32_t PageCount(TPDFDocument& doc) { return doc.PageTree ? doc.PageTree->GetPageCount() : 0; }

}  // namespace

bool RewriteCompactPDF(std::string_view pdf, std::string& out) {
  TPDFDocument doc;
  if (doc.LoadFromBorrowedBytes(pdf, u"") != 0 || doc.EncryptPresent || doc.Repaired || !doc.Trailer) return false;
  const int32_t pages = PageCount(doc);
  auto* root = PDFObjectAs<TPDFIndRef>(doc.Trailer->GetValue("Root"));
  auto* info = PDFObjectAs<TPDFIndRef>(doc.Trailer->GetValue("Info"));
  if (!root || pages < 1) return false;
  // Selecting a page at load adds a stream to draw into: not the file's.
  doc.PageTree->SetAsideUnusedStreams();

  // The objects reached from the trailer, in the order reached, each under
  // its new number (its place in kept, from 1); a stream equal to one kept
  // before takes that one's number.
  std::vector<TPDFObject*> kept;
  std::unordered_map<int32_t, int32_t> numberOf;  // old number -> new
  // The new numbers of the streams kept, by a hash of their dictionary and
  // data.
  std::unordered_map<size_t, std::vector<int32_t>> streamsByHash;
  std::vector<TPDFIndRef*> references;
  std::unordered_set<TPDFIndRef*> seen;
  std::vector<int32_t> pending;
  bool sound = true;
  auto reach = [&](TPDFIndRef* ref) {
    references.push_back(ref);
    if (ref->TargetGeneration != 0) sound = false;
    if (!numberOf.count(ref->TargetNumber)) {
      numberOf[ref->TargetNumber] = 0;  // met, not yet numbered
      pending.push_back(ref->TargetNumber);
    }
  };
  reach(root);
  if (info) reach(info);
  for (size_t next = 0; next < pending.size() && sound; ++next) {
    const int32_t number = pending[next];
    TPDFObject* obj = doc.GetObjectByNumber(number);
    if (!obj || PDFObjectAs<TPDFNull>(obj)) {
      sound = false;
      break;
    }
    if (auto* stream = PDFObjectAs<TPDFStream>(obj)) {
      // The length is written from the data: one given by reference is an
      // object less.
      stream->Dictionary->RemoveEntry("Length");
      const std::string dict = stream->Dictionary->AsString();
      const size_t hash = std::hash<std::string_view>{}(stream->RawData()) * 31 + std::hash<std::string>{}(dict);
      std::vector<int32_t>& alike = streamsByHash[hash];
      const auto same = std::find_if(alike.begin(), alike.end(), [&](int32_t keptNumber) {
        const auto* other = PDFObjectAs<TPDFStream>(kept[keptNumber - 1]);
        return other->RawData() == stream->RawData() && other->Dictionary->AsString() == dict;
      });
      if (same != alike.end()) {
        numberOf[number] = *same;
        continue;
      }
      numberOf[number] = int32_t(kept.size()) + 1;
      alike.push_back(numberOf[number]);
    } else {
      numberOf[number] = int32_t(kept.size()) + 1;
    }
    kept.push_back(obj);
    ForEachReference(obj, seen, reach);
  }
  if (!sound) return false;
  for (TPDFIndRef* ref : references) {
    ref->TargetNumber = numberOf[ref->TargetNumber];
    ref->TargetGeneration = 0;
  }

  // Streams as objects of their own, everything else in the object stream.
  const int32_t containerNumber = int32_t(kept.size()) + 1;
  const int32_t tableNumber = containerNumber + 1;
  std::vector<uint64_t> offsets(size_t(tableNumber) + 1, 0);
  std::vector<int32_t> members;
  std::string written = "%PDF-";
  written += doc.Version >= "1.5" && doc.Version.size() == 3 ? doc.Version : "1.5";
  written += "\n%\xE2\xE3\xCF\xD3\n";
  for (int32_t i = 0; i < int32_t(kept.size()); ++i) {
    auto* stream = PDFObjectAs<TPDFStream>(kept[i]);
    if (!stream) {
      members.push_back(i + 1);
      continue;
    }
    // Data that takes fewer bytes plain than compressed with its filter
    // named (a glyph's few operators) is written plain.
    std::string_view data = stream->RawData();
    std::string plain;
    const auto* filter = PDFObjectAs<TPDFName>(stream->Dictionary->GetValue("Filter"));
    if (filter && filter->GetValue() == "FlateDecode" && !stream->Dictionary->GetValue("DecodeParms") &&
        data.size() < 256 && stream->Decode(plain) && plain.size() < data.size() + kFilterEntryBytes) {
      stream->Dictionary->RemoveEntry("Filter");
      data = plain;
    }
    std::string head;
    AppendTight(head, stream->Dictionary);
    head = head.substr(2, head.size() - 4);
    offsets[i + 1] = written.size();
    AppendStreamObject(written, i + 1, head, data);
  }
  std::string header, body;
  for (int32_t number : members) {
    header += std::to_string(number);
    header += ' ';
    header += std::to_string(body.size());
    header += ' ';
    AppendTight(body, kept[number - 1]);
    body += '\n';
  }
  std::string packed;
  if (!CompressBuffer((header + body).data(), header.size() + body.size(), packed, kBestCompression)) return false;
  offsets[containerNumber] = written.size();
  AppendStreamObject(written, containerNumber,
                     "/Type/ObjStm/N " + std::to_string(members.size()) + "/First " + std::to_string(header.size()) +
                         "/Filter/FlateDecode",
                     packed);

  // The cross-reference stream: number 0 free, streams by offset, members
  // by their place in the object stream, then the two streams written here.
  offsets[tableNumber] = written.size();
  const int offsetBytes = BytesFor(std::max<uint64_t>(offsets[tableNumber], containerNumber));
  const int indexBytes = BytesFor(std::max<size_t>(members.size(), 1));
  std::vector<int32_t> memberIndex(size_t(tableNumber) + 1, -1);
  for (size_t i = 0; i < members.size(); ++i) memberIndex[members[i]] = int32_t(i);
  std::string table;
  for (int32_t number = 0; number <= tableNumber; ++number) {
    if (number == 0) {
      table += '\0';
      AppendField(table, 0, offsetBytes);
      AppendField(table, ~uint64_t(0), indexBytes);
    } else if (memberIndex[number] >= 0) {
      table += '\2';
      AppendField(table, containerNumber, offsetBytes);
      AppendField(table, memberIndex[number], indexBytes);
    } else {
      table += '\1';
      AppendField(table, offsets[number], offsetBytes);
      AppendField(table, 0, indexBytes);
    }
  }
  std::string packedTable;
  if (!CompressBuffer(table.data(), table.size(), packedTable, kBestCompression)) return false;
  std::string head = "/Type/XRef/Size " + std::to_string(tableNumber + 1) + "/W[1 " + std::to_string(offsetBytes) +
                     " " + std::to_string(indexBytes) + "]/Root " + root->AsString();
  if (info) head += "/Info " + info->AsString();
  if (TPDFObject* id = doc.Trailer->GetValue("ID")) AppendTight(head += "/ID", id);
  // A short table compresses to little less than itself.
  const bool packTable = packedTable.size() + kFilterEntryBytes < table.size();
  if (packTable) head += "/Filter/FlateDecode";
  AppendStreamObject(written, tableNumber, head, packTable ? packedTable : table);
  written += "startxref\n";
  written += std::to_string(offsets[tableNumber]);
  written += "\n%%EOF\n";

  // What is written must read back whole, with the pages it had.
  TPDFDocument check;
  if (check.LoadFromBorrowedBytes(written, u"") != 0 || check.Repaired || PageCount(check) != pages) return false;
  out = std::move(written);
  return true;
}
