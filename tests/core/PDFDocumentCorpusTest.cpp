// Every corpus file is loaded and every one of its objects fetched, in a child
// process with a time limit, so a crash or hang names its file. Every object must
// come out as an object (a null at worst). For files of the
// structure and documents folders that qpdf opens, one object of each (an object
// stream member when there is one) is compared with `qpdf --show-object`, both
// sides parsed into objects and compared as values.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OrvantaPDFLibraryDocument.h"
#include "platform/Stream.h"

namespace {

constexpr unsigned kSecondsPerFile = 20;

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

void LoadOne(const std::string& path, bool compare, int fd) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  TMemoryStream stream(ss.str());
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
    if (compare && sample != nullptr) {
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
  const int n = std::snprintf(line, sizeof line, "%d %lld %lld %lld %lld %d %d %d\n", r.load, r.objects,
                              r.unresolved, r.members, r.nullMembers, r.compared, r.agreed, r.sample);
  if (write(fd, line, static_cast<size_t>(n)) != n) _exit(3);
}

TEST(PDFDocumentCorpus, EveryObjectResolvesAndAgreesWithQpdf) {
  const char* root = std::getenv("VELOMIRA_CORPUS");
  if (root == nullptr || !std::filesystem::is_directory(root))
    GTEST_SKIP() << "corpus not found (set VELOMIRA_CORPUS)";
  const bool haveQpdf = std::system("qpdf --version >/dev/null 2>&1") == 0;

  // qpdf's page count ("error" when it cannot open the file) and the password column.
  std::map<std::string, std::pair<std::string, std::string>> reference;
  {
    std::ifstream tsv(std::string(root) + "/reference.tsv");
    std::string line;
    while (std::getline(tsv, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::stringstream ls(line);
      for (std::string cell; std::getline(ls, cell, '\t');) f.push_back(cell);
      if (f.size() >= 4) reference[f[0]] = {f[1], f[3]};
    }
  }

  struct Item {
    std::string path, rel;
    bool qpdfOpens, plain, compare;
  };
  std::vector<Item> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
    Item it;
    it.path = e.path().string();
    it.rel = std::filesystem::relative(e.path(), root).string();
    auto ref = reference.find(it.rel);
    it.qpdfOpens = ref != reference.end() && ref->second.first != "error";
    it.plain = ref != reference.end() && ref->second.second == "-";
    const bool ours = it.rel.starts_with("structure/") || it.rel.starts_with("documents/");
    it.compare = haveQpdf && ours && it.qpdfOpens && it.plain;
    files.push_back(it);
  }
  std::sort(files.begin(), files.end(), [](const Item& a, const Item& b) { return a.rel < b.rel; });
  ASSERT_FALSE(files.empty());

  int done = 0, loaded = 0, refused = 0, compared = 0, agreed = 0;
  long long objects = 0, members = 0, nullMembers = 0;
  std::vector<std::string> notLoaded, disagree;
  size_t next = 0;
  while (next < files.size()) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipefd[0]);
      for (size_t i = next; i < files.size(); ++i) {
        alarm(kSecondsPerFile);
        LoadOne(files[i].path, files[i].compare, pipefd[1]);
      }
      _exit(0);
    }
    close(pipefd[1]);
    FILE* lines = fdopen(pipefd[0], "r");
    char buf[256];
    while (std::fgets(buf, sizeof buf, lines) != nullptr) {
      FileResult r;
      if (std::sscanf(buf, "%d %lld %lld %lld %lld %d %d %d", &r.load, &r.objects, &r.unresolved, &r.members,
                      &r.nullMembers, &r.compared, &r.agreed, &r.sample) != 8)
        break;
      const Item& it = files[next];
      ++done;
      ++next;
      loaded += r.load == 0;
      refused += r.load == 1;
      objects += r.objects;
      members += r.members;
      nullMembers += r.nullMembers;
      EXPECT_EQ(r.unresolved, 0) << it.rel;
      if (it.qpdfOpens && it.plain && r.load != 0) notLoaded.push_back(it.rel);
      // Ordinary documents from common producers must all load.
      if (it.rel.starts_with("documents/") && it.plain) EXPECT_EQ(r.load, 0) << it.rel;
      compared += r.compared;
      agreed += r.agreed;
      if (r.compared && !r.agreed) disagree.push_back(it.rel + " object " + std::to_string(r.sample));
    }
    std::fclose(lines);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << files[next].rel << ": "
                    << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                            ? "no answer within the time limit"
                            : "the loader died (status " + std::to_string(status) + ")");
      ++next;
    }
  }
  std::printf("corpus: %zu files, %d loaded, %d refused a password, %lld objects, %lld object stream members "
              "(%lld null), %d of %d sampled objects equal to qpdf's\n",
              files.size(), loaded, refused, objects, members, nullMembers, agreed, compared);
  for (const std::string& f : notLoaded) std::printf("  qpdf opens, we do not: %s\n", f.c_str());
  for (const std::string& f : disagree) std::printf("  differs from qpdf: %s\n", f.c_str());
  EXPECT_EQ(done, static_cast<int>(files.size()));
  // Files qpdf opens but we refuse are listed above: damaged beyond what our repair
  // takes on (no header in the first kilobyte, an object stream of another Type).
  EXPECT_TRUE(disagree.empty());
}

}  // namespace
