// SPDX-License-Identifier: Apache-2.0
// Embedded TrueType programs of the corpus: taken out of the PDFs by a peer
// (mutool extract), loaded, and every glyph compared with FreeType.
#include "tests/common/CorpusRunner.h"
#include "tests/fonts/freetype_agreement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

// Declared here so that posix_spawnp below hands the child process the test's own environment,
// including its PATH.
extern char** environ;

using namespace ftcompare;
namespace fs = std::filesystem;

namespace {

// Splits PATH at each colon and checks every directory for an entry called name; the loop runs
// while start is at most the length, so a segment after a trailing colon is also tried.
bool HasProgram(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path)
    return false;
  std::string p(path);
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos)
      end = p.size();
    if (fs::exists(fs::path(p.substr(start, end - start)) / name))
      return true;
    start = end + 1;
  }
  return false;
}

// Runs "timeout 10 mutool extract FILE" inside Dir.
void Extract(const fs::path& File, const fs::path& Dir) {
  // The child starts inside Dir, so the files that mutool extracts land there, and its standard
  // output and error go to /dev/null.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, Dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string file = File.string();
  char* argv[] = {const_cast<char*>("timeout"), const_cast<char*>("10"), const_cast<char*>("mutool"),
                  const_cast<char*>("extract"), file.data(), nullptr};
  pid_t pid;
  // The exit status is not examined: a failed or timed-out extraction only leaves fewer files in
  // Dir, and a spawn failure leaves it empty.
  if (posix_spawnp(&pid, "timeout", &actions, nullptr, argv, environ) == 0) {
    int status;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

TEST(TrueTypeCorpus, EmbeddedFontsAgreeWithFreeType) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || !fs::is_directory(corpus))
    GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  if (!HasProgram("mutool") || !HasProgram("timeout"))
    GTEST_SKIP() << "mutool (mupdf-tools) is not installed";
  const std::vector<std::string> pdfs = CorpusPdfFiles(corpus, {"documents", "render"});
  // mkdtemp rewrites the trailing XXXXXX in place, so pattern then holds the path of the created
  // directory.
  char pattern[] = "/tmp/velomira-ttcorpus-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path work(pattern);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  const TCorpusTimeLimit limit;
  int files = 0, fonts = 0, glyphs = 0, shifted = 0;
  std::vector<std::string> failures;
  for (const fs::path pdf : pdfs) {
    // Checked before each PDF: a non-empty message means the time budget is spent; it is kept as a
    // failure and the scan stops.
    if (const std::string late = limit.Expired(files, pdfs.size()); !late.empty()) {
      failures.push_back(late);
      break;
    }
    ++files;
    // Every PDF gets its own numbered directory, removed after its fonts are compared, so no font
    // is compared twice.
    fs::path dir = work / std::to_string(files);
    fs::create_directory(dir);
    Extract(pdf, dir);
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".ttf")
        continue;
      std::string data = ReadFile(e.path().string());
      FT_Face face;
      if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()), static_cast<FT_Long>(data.size()),
                             0, &face) != 0)
        continue;  // a program that FreeType refuses has nothing to compare with
      TPDFTrueTypeRasterizer2 r;
      r.TableParser.LoadFromString(data);
      if (r.TableParser.CFFTableOffset() > 0) {  // OpenType CFF: the CFF reader's business
        FT_Done_Face(face);
        continue;
      }
      ++fonts;
      // FreeType counts only the glyphs that loca has room for; the glyphs
      // beyond it that maxp announces must be empty here.
      bool extraEmpty = true;
      // Walks the glyphs that the parser counts beyond FreeType's count.
      for (int32_t g = static_cast<int32_t>(face->num_glyphs); g < r.TableParser.GlyphCount(); ++g) {
        TPDFTTglyfTable rec;
        r.TableParser.GetGlyph(g, rec);
        extraEmpty &= rec.Points.empty() && rec.Components.empty();
      }
      if (r.TableParser.GlyphCount() < face->num_glyphs || !extraEmpty) {
        failures.push_back(pdf.filename().string() + "/" + e.path().filename().string() + ": glyph count");
      } else {
        // Compares exactly first and runs the side-bearing comparison only when some glyph
        // differs; if exact agreement is 95 of 100 and the second pass agrees on 100, shifted
        // grows by 5.
        TAgreement exact = Compare(r, face);
        TAgreement a = exact.Agree == exact.Glyphs ? exact : Compare(r, face, true);
        glyphs += a.Glyphs;
        shifted += a.Agree - exact.Agree;
        // Only the first differing glyph of a font is reported.
        if (a.Agree != a.Glyphs)
          failures.push_back(pdf.filename().string() + "/" + e.path().filename().string() + ": glyph " +
                             std::to_string(a.Differ.front()));
      }
      FT_Done_Face(face);
    }
    fs::remove_all(dir);
  }
  FT_Done_FreeType(lib);
  fs::remove_all(work);
  std::printf("%d files, %d embedded TrueType fonts, %d glyphs (%d agree only after FreeType's side-bearing shift)\n",
              files, fonts, glyphs, shifted);
  // Failures are raised after FreeType and the work directory are released, and after the summary
  // is printed.
  for (const auto& f : failures)
    ADD_FAILURE() << f;
}
