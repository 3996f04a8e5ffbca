// SPDX-License-Identifier: Apache-2.0
// The direct reader on the corpus: every object of each file that qpdf checks
// without a warning (object-stream members too, encrypted files with their
// password) writes as the loaded document's parse of it does, and no such
// file is refused for its header or its cross-reference. Objects that loading
// mends (a page given its MediaBox, a field its appearance) are counted apart:
// the direct reader leaves the file's objects as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Utilities.h"
#include "core/DirectAccess.h"
#include "platform/PlatformText.h"
#include "tests/common/CorpusRunner.h"

namespace {

// The object as written. A stream's Length is left out: loading writes the
// length it found in place of a reference, the direct reader keeps the entry.
std::string Written(TPDFObject* obj) {
  if (!obj) return "(none)";
  std::string text = obj->AsString();
  if (PDFObjectAs<TPDFStream>(obj)) {
    static const std::regex length("/Length (\\d+ \\d+ R|\\d+)");
    text = std::regex_replace(text, length, "/Length", std::regex_constants::format_first_only);
  }
  return text;
}

TEST(SmartReaderCorpus, ObjectsWriteAsTheLoadedDocumentsDo) {
  const std::string dir = CorpusRoot();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set";
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  const std::vector<TCorpusReference> rows = ReadCorpusReference(dir);
  if (rows.empty()) GTEST_SKIP() << "no reference.tsv under " << dir;

  // Files read apart on purpose: an object stream whose pairs do not name the
  // objects its cross-reference entries put at those indexes (loading
  // searches the pairs, the direct reader takes none); streams whose data
  // end after their Length, before "endstream" (the direct reader keeps those
  // bytes, loading takes the Length); a free-text note that loading lays out
  // again.
  const std::vector<std::string> apart = {
      "structure/object-stream-self-ref.pdf", "structure/newline-before-endstream-nl-objstm.pdf",
      "structure/streams-with-newlines.pdf", "render/rotated_freetexts.pdf"};
  int64_t files = 0, encrypted = 0, objects = 0, same = 0, mendedOnLoad = 0;
  TCorpusRun run;
  // One file holds some 65,000 objects: read whole, it takes a minute on a
  // busy machine. Only a hang runs out of this.
  run.SecondsPerFile = 300;
  run.Check = [&](size_t i) {
    const TCorpusReference& row = rows[i];
    const std::string path = dir + "/" + row.Path;
    const std::string& pw = row.Password;
    if (row.Pages == "error" || pw == "(unknown)") return std::string("skip");
    const std::string password = pw == "-" || pw == "(empty)" ? "" : pw;
    const std::string check = "qpdf --check " + std::string(password.empty() ? "" : "--password='" + password + "' ") +
                              "'" + path + "' >/dev/null 2>&1";
    if (std::system(check.c_str()) != 0) return std::string("skip");

    TKestrelWideFileStream loadedFile(AnsiToWide(path), fmOpenRead | fmShareDenyWrite);
    TPDFDocument loaded;
    if (loaded.LoadFromStream(loadedFile, AnsiToWide(password)) != 0) return std::string("skip");
    TKestrelWideFileStream directFile(AnsiToWide(path), fmOpenRead | fmShareDenyWrite);
    TSmartPDFReader reader(&directFile);
    if (reader.Status != 0) return "refused " + std::to_string(reader.Status);
    TSmartPDFInfo info(reader, false, u"");
    if (info.EncryptionState != 0) {
      if (!info.CheckPassword(AnsiToWide(password))) return std::string("password");
      info.SetPassword(AnsiToWide(password));
    }
    int64_t count = 0, agree = 0, mended = 0;
    std::string first;
    for (int32_t n = 1; n <= reader.GetHighestObjectNumber(); ++n) {
      if (reader.GetEntries()[size_t(n)].Kind == 'f' || reader.GetEntries()[size_t(n)].Number == 0) continue;
      TPDFObject* direct = reader.LoadObject(n, nullptr);
      if (!direct) continue;  // entries with no object behind them
      TPDFObject* parsed = loaded.GetObjectByNumber(n);
      if (parsed && parsed->IsChanged()) {
        ++mended;
        continue;
      }
      ++count;
      const std::string a = Written(direct), b = Written(parsed);
      if (a == b)
        ++agree;
      else if (first.empty())
      {
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        const size_t from = at > 30 ? at - 30 : 0;
        first = " first " + std::to_string(n) + ": " + a.substr(from, 70) + " | " + b.substr(from, 70);
      }
    }
    return std::string(info.EncryptionState != 0 ? "E " : "P ") + std::to_string(count) + " " +
           std::to_string(agree) + " " + std::to_string(mended) + first;
  };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    if (line == "skip") return;
    ++files;
    EXPECT_NE(line.rfind("refused", 0), 0u) << rows[i].Path << " " << line;
    EXPECT_NE(line, "password") << rows[i].Path << ": its password was refused";
    long long count = 0, agree = 0, mended = 0;
    char kind = 0;
    if (std::sscanf(line.c_str(), "%c %lld %lld %lld", &kind, &count, &agree, &mended) != 4) return;
    mendedOnLoad += mended;
    if (kind == 'E') ++encrypted;
    objects += count;
    same += agree;
    const bool excused = std::find(apart.begin(), apart.end(), rows[i].Path) != apart.end();
    if (agree != count && !excused) ADD_FAILURE() << rows[i].Path << ": " << agree << " of " << count << " agree;" << line;
  };
  run.OnDeath = [&](size_t i, const std::string& why) {
    ADD_FAILURE() << rows[i].Path << " crashed or ran over its time: " << why;
  };
  RunInChildren(rows.size(), run);
  std::printf("files: %lld (%lld encrypted); objects: %lld, written alike: %lld; mended on load: %lld\n",
              (long long)files, (long long)encrypted, (long long)objects, (long long)same, (long long)mendedOnLoad);
  EXPECT_GT(objects, 0);
}

}  // namespace
