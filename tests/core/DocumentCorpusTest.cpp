// SPDX-License-Identifier: Apache-2.0
// Every corpus file is loaded and every one of its objects fetched, in a child
// process with a time limit, so a crash or hang names its file. Every object must
// come out as an object (a null at worst). For files of the
// structure and documents folders that qpdf opens, one object of each (an object
// stream member when there is one) is compared with `qpdf --show-object`, both
// sides parsed into objects and compared as values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Document.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"

namespace {

// Equal as PDF values; dictionary order does not matter. A stream's Length is left
// out: ours is the length of the data found, which corrects a wrong one.
bool SameValue(const TPDFObject* a, const TPDFObject* b, bool inStreamDict = false) {
  if (a == nullptr || b == nullptr) return a == b;
  if (const auto* s = PDFObjectAs<TPDFStream>(a)) return SameValue(s->Dictionary, b, true);
  if (a->Kind != b->Kind) return false;
  switch (a->Kind) {
    case 'n': {
      const double x = PDFObjectAs<TPDFNumeric>(a)->Value, y = PDFObjectAs<TPDFNumeric>(b)->Value;
      return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x));
    }
    case 'B': return PDFObjectAs<TPDFBoolean>(a)->Value == PDFObjectAs<TPDFBoolean>(b)->Value;
    case 's': return PDFObjectAs<TPDFString>(a)->Value == PDFObjectAs<TPDFString>(b)->Value;
    case 'N': return PDFObjectAs<TPDFName>(a)->Value == PDFObjectAs<TPDFName>(b)->Value;
    case 'I': {
      const auto *x = PDFObjectAs<TPDFIndRef>(a), *y = PDFObjectAs<TPDFIndRef>(b);
      return x->TargetNumber == y->TargetNumber && x->TargetGeneration == y->TargetGeneration;
    }
    case 'A': {
      const auto *x = PDFObjectAs<TPDFArray>(a), *y = PDFObjectAs<TPDFArray>(b);
      if (x->GetCount() != y->GetCount()) return false;
      for (int32_t i = 0; i < x->GetCount(); ++i)
        if (!SameValue(x->GetItem(i), y->GetItem(i))) return false;
      return true;
    }
    case 'D': {
      const auto *x = PDFObjectAs<TPDFDictionary>(a), *y = PDFObjectAs<TPDFDictionary>(b);
      auto count = [&](const TPDFDictionary* d) {
        int32_t n = d->GetCount();
        if (inStreamDict && d->IndexOfKey("Length") >= 0) --n;
        return n;
      };
      if (count(x) != count(y)) return false;
      for (int32_t i = 0; i < x->GetCount(); ++i) {
        const TPDFDictionaryEntry e = x->GetEntry(i);
        if (inStreamDict && e.Key->Value == "Length") continue;
        if (!SameValue(e.Value, y->GetValue(e.Key->Value))) return false;
      }
      return true;
    }
    default: return true;  // null
  }
}

std::string QpdfShowObject(const std::string& path, int32_t number) {
  const std::string cmd = "qpdf --show-object=" + std::to_string(number) + " '" + path + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  const std::string streamPrefix = "Object is stream.  Dictionary:\n";
  if (out.starts_with(streamPrefix)) out.erase(0, streamPrefix.size());
  return out;
}

struct FileResult {
  int load = -1;            // 0, 1 or 2
  long long objects = 0;    // entries of the object table
  long long unresolved = 0; // entries that gave no object at all
  long long members = 0;    // object stream members
  long long nullMembers = 0;
  int compared = 0, agreed = 0, sample = 0;
};

// Runs in the child: loads the file, fetches every object, answers with figures.
std::string LoadOne(const std::string& path, bool compare) {
  TMemoryStream stream(ReadWholeFile(path));
  FileResult r;
  TPDFDocument doc;
  r.load = doc.LoadFromStream(stream, u"");
  if (r.load == 0) {
    const TPDFIndObj* member = nullptr;
    for (auto& obj : doc.IndirectObjects) {
      ++r.objects;
      TPDFObject* value = obj->GetObject();
      if (value == nullptr) ++r.unresolved;
      if (obj->Compressed) {
        ++r.members;
        if (PDFObjectAs<TPDFNull>(value) != nullptr) ++r.nullMembers;
        // Objects that opening the document changed (the first page once it is
        // selected) no longer read as the file wrote them.
        if ((member == nullptr || r.members % 7 == 3) && !obj->IsChanged()) member = obj.get();
      }
    }
    const TPDFIndObj* sample = member;
    for (size_t i = doc.IndirectObjects.size() / 2; sample == nullptr && i < doc.IndirectObjects.size(); ++i)
      if (!doc.IndirectObjects[i]->IsChanged()) sample = doc.IndirectObjects[i].get();
    // A file whose pages were found without its page tree is damaged past its
    // structure: what qpdf makes of its objects is its own repair.
    if (compare && sample != nullptr && !doc.PageListRebuilt) {
      // The first object of that number is the one a lookup gives.
      TPDFIndObj* ours = doc.FindIndObj(sample->ObjectNumber);
      r.sample = ours->ObjectNumber;
      if (!ours->IsChanged()) {
        TPDFStructure theirs;
        TPDFObject* value = theirs.ParseObject(QpdfShowObject(path, ours->ObjectNumber));
        r.compared = 1;
        r.agreed = SameValue(ours->GetObject(), value);
      }
    }
  }
  char line[256];
  std::snprintf(line, sizeof line, "%d %lld %lld %lld %lld %d %d %d", r.load, r.objects, r.unresolved, r.members,
                r.nullMembers, r.compared, r.agreed, r.sample);
  return line;
}

TEST(PDFDocumentCorpus, EveryObjectResolvesAndAgreesWithQpdf) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "corpus not found (set VELOMIRA_CORPUS)";
  const bool haveQpdf = std::system("qpdf --version >/dev/null 2>&1") == 0;

  // qpdf's page count ("error" when it cannot open the file) and the password column.
  std::map<std::string, TCorpusReference> reference;
  for (const TCorpusReference& row : ReadCorpusReference(root)) reference[row.Path] = row;

  struct Item {
    std::string path, rel;
    bool qpdfOpens, plain, compare;
  };
  std::vector<Item> files;
  for (const std::string& path : CorpusPdfFiles(root)) {
    Item it;
    it.path = path;
    it.rel = std::filesystem::relative(path, root).string();
    auto ref = reference.find(it.rel);
    it.qpdfOpens = ref != reference.end() && ref->second.Pages != "error";
    it.plain = ref != reference.end() && ref->second.Password == "-";
    const bool ours = it.rel.starts_with("structure/") || it.rel.starts_with("documents/");
    it.compare = haveQpdf && ours && it.qpdfOpens && it.plain;
    files.push_back(it);
  }
  ASSERT_FALSE(files.empty());

  int loaded = 0, refused = 0, compared = 0, agreed = 0;
  long long objects = 0, members = 0, nullMembers = 0;
  std::vector<std::string> notLoaded, disagree;
  TCorpusRun run;
  run.Check = [&](size_t i) { return LoadOne(files[i].path, files[i].compare); };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    FileResult r;
    std::sscanf(line.c_str(), "%d %lld %lld %lld %lld %d %d %d", &r.load, &r.objects, &r.unresolved, &r.members,
                &r.nullMembers, &r.compared, &r.agreed, &r.sample);
    const Item& it = files[i];
    loaded += r.load == 0;
    refused += r.load == 1;
    objects += r.objects;
    members += r.members;
    nullMembers += r.nullMembers;
    EXPECT_EQ(r.unresolved, 0) << it.rel;
    if (it.qpdfOpens && it.plain && r.load != 0) notLoaded.push_back(it.rel);
    // Ordinary documents from common producers must all load.
    if (it.rel.starts_with("documents/") && it.plain) {
      EXPECT_EQ(r.load, 0) << it.rel;
    }
    compared += r.compared;
    agreed += r.agreed;
    if (r.compared && !r.agreed) disagree.push_back(it.rel + " object " + std::to_string(r.sample));
  };
  run.OnDeath = [&](size_t i, const std::string& why) { ADD_FAILURE() << files[i].rel << ": " << why; };
  const size_t done = RunInChildren(files.size(), run);
  std::printf("corpus: %zu files, %d loaded, %d refused a password, %lld objects, %lld object stream members "
              "(%lld null), %d of %d sampled objects equal to qpdf's\n",
              files.size(), loaded, refused, objects, members, nullMembers, agreed, compared);
  for (const std::string& f : notLoaded) std::printf("  qpdf opens, we do not: %s\n", f.c_str());
  for (const std::string& f : disagree) std::printf("  differs from qpdf: %s\n", f.c_str());
  EXPECT_EQ(done, files.size());
  // Files qpdf opens but we refuse are listed above: damaged beyond what our repair
  // takes on (no header in the first kilobyte, an object stream of another Type).
  EXPECT_TRUE(disagree.empty());
}

}  // namespace
