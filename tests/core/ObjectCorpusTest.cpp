// SPDX-License-Identifier: Apache-2.0
// Objects of real files: qpdf rewrites a few corpus files in its plain QDF form
// (no object streams, one object per "N G obj"), and every object of the result
// must parse completely, write, and parse back to an equivalent object.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Objects.h"

// The current environment is passed to posix_spawnp through environ.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// argv[0] is "qpdf", the list ends with a null pointer, and posix_spawnp finds qpdf on PATH. The
// result is false when the spawn or the wait fails or qpdf ends abnormally.
bool RunQpdf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("qpdf"));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "qpdf", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // qpdf exits 3 when it wrote the file but had warnings.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

std::string ReadFile(const fs::path& p) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Structural equality; numbers agree to the writer's precision.
bool Equivalent(const TPDFObject* a, const TPDFObject* b, std::string& why) {
  // Kinds are compared first, so every cast below matches the real type.
  if (a->Kind != b->Kind) {
    why = "kind " + std::string(1, a->Kind) + " vs " + std::string(1, b->Kind);
    return false;
  }
  switch (a->Kind) {
    case 'n':
      // The tolerance is relative: for a value of 1000 it allows a difference of 0.5e-4 * 1001,
      // about 0.05.
      if (std::fabs(static_cast<const TPDFNumeric*>(a)->Value - static_cast<const TPDFNumeric*>(b)->Value) >
          0.5e-4 * (1 + std::fabs(static_cast<const TPDFNumeric*>(a)->Value)))
        return why = "number " + a->AsString(), false;
      return true;
    case 'A': {
      auto* x = static_cast<const TPDFArray*>(a);
      auto* y = static_cast<const TPDFArray*>(b);
      if (x->GetCount() != y->GetCount()) return why = "array size", false;
      for (int32_t i = 0; i < x->GetCount(); ++i)
        if (!Equivalent(x->GetItem(i), y->GetItem(i), why)) return false;
      return true;
    }
    case 'D': {
      auto* x = static_cast<const TPDFDictionary*>(a);
      auto* y = static_cast<const TPDFDictionary*>(b);
      if (x->GetCount() != y->GetCount()) return why = "dictionary size", false;
      for (int32_t i = 0; i < x->GetCount(); ++i) {
        // Keys must match in the same order, not only as a set.
        if (x->GetEntry(i).Key->Value != y->GetEntry(i).Key->Value) return why = "key", false;
        if (!Equivalent(x->GetEntry(i).Value, y->GetEntry(i).Value, why)) return false;
      }
      return true;
    }
    default:
      // Names, strings, references and the other kinds compare by their written text.
      if (a->AsString() != b->AsString()) return why = a->AsString() + " vs " + b->AsString(), false;
      return true;
  }
}

TEST(PDFObjectCorpus, QdfObjectsParseAndWriteBack) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (corpus == nullptr || !fs::is_directory(corpus)) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or missing";
  if (system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";

  // Unencrypted files that qpdf reads, small enough to keep the test short.
  std::vector<fs::path> files;
  std::ifstream tsv(fs::path(corpus) / "reference.tsv");
  std::string line;
  // Files are capped at 10 for documents/, 10 for structure/ and 10 for the rest, so at most 30
  // files are checked.
  int perFolder[3] = {0, 0, 0};
  while (std::getline(tsv, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ls(line);
    for (std::string c; std::getline(ls, c, '\t');) cols.push_back(c);
    // Rows with fewer than four columns, rows the peer failed on, and rows whose password column
    // is not "-" are skipped.
    if (cols.size() < 4 || cols[1] == "error" || cols[3] != "-") continue;
    const int folder = cols[0].rfind("documents/", 0) == 0 ? 0 : cols[0].rfind("structure/", 0) == 0 ? 1 : 2;
    if (perFolder[folder] >= 10) continue;
    const fs::path p = fs::path(corpus) / cols[0];
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    // 2u << 20 is 2 MiB, and files whose size cannot be read are skipped too.
    if (ec || size > (2u << 20)) continue;
    files.push_back(p);
    ++perFolder[folder];
  }
  ASSERT_FALSE(files.empty());

  char tmpl[] = "/tmp/velomira-objects-XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl in place, so tmpl then names the new directory.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path tmp(tmpl);
  int filesRead = 0;
  int64_t objectsChecked = 0;
  for (const auto& file : files) {
    // Every file is rewritten to the same path, replacing the previous result.
    const fs::path out = tmp / "qdf.pdf";
    if (!RunQpdf({"--qdf", "--object-streams=disable", "--stream-data=preserve", file.string(), out.string()}))
      continue;
    const std::string text = ReadFile(out);
    ++filesRead;
    // Each object starts after "N G obj" at a line start and ends at "endobj"
    // or, for a stream, at its "stream" keyword.
    size_t at = 0;
    // The object body starts five characters on, just past " obj\n".
    while ((at = text.find(" obj\n", at)) != std::string::npos) {
      const size_t body = at + 5;
      at = body;
      const size_t end = text.find("\nendobj", body);
      // Without a closing "endobj", the rest of that file is not scanned.
      if (end == std::string::npos) break;
      const std::string_view objectText(text.data() + body, end - body);
      TPDFStructure store;
      int64_t consumed = 0;
      TPDFObject* obj = store.ParseObjectAt(objectText, consumed, 1);
      const std::string_view rest = objectText.substr(static_cast<size_t>(consumed));
      // The object counts as complete when only line whitespace remains or the next word is
      // "stream", because stream data is not part of the parsed object.
      const bool complete = rest.find_first_not_of(" \r\n") == std::string_view::npos ||
                            rest.substr(rest.find_first_not_of(" \r\n")).rfind("stream", 0) == 0;
      EXPECT_TRUE(complete) << file << ": object at " << body << " left " << rest.substr(0, 40);
      EXPECT_GT(consumed, 0) << file << ": object at " << body;
      // A null result from text that does not begin with "null" means the parser gave up.
      if (obj->Kind == '0' && objectText.rfind("null", 0) != 0) ADD_FAILURE() << file << ": null at " << body;

      const std::string written = obj->AsString();
      TPDFStructure again;
      TPDFObject* reread = again.ParseObject(written);
      std::string why;
      EXPECT_TRUE(Equivalent(obj, reread, why)) << file << ": object at " << body << ": " << why;
      // The written text must parse back into an equal object that writes again to exactly the
      // same text.
      EXPECT_EQ(reread->AsString(), written) << file << ": object at " << body;
      ++objectsChecked;
      // The next search starts after this object, so a " obj\n" inside its body is not matched.
      at = end;
    }
  }
  fs::remove_all(tmp);
  EXPECT_GT(filesRead, 0);
  // The counts go into the test report as well as standard output.
  RecordProperty("files", filesRead);
  RecordProperty("objects", static_cast<int>(objectsChecked));
  std::printf("checked %lld objects of %d files\n", static_cast<long long>(objectsChecked), filesRead);
}

}  // namespace
