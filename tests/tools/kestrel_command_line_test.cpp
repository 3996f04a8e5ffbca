// SPDX-License-Identifier: Apache-2.0
// kestrel's command line as scripts meet it: what a refused line says and
// its exit code, the help, standard output as an output, one form of area
// in every command, find's exit codes and the names export gives its files;
// and its numbers, read and printed the same under a decimal comma.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "tests/common/DecimalCommaLocale.h"
#include "tests/common/TestPdfWriter.h"
#include "tools/kestrel_command_line.h"

namespace {

const std::string kKestrel = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel";
const std::string kSample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";

struct TRun {
  int Status = -1;
  std::string Out, Err;
};

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// kestrel with the arguments (a shell line), its standard output and error
// kept apart. A run that has not ended after ten minutes is stopped.
TRun Kestrel(const std::string& args) {
  char dir[] = "/tmp/kestrel-run-XXXXXX";
  TRun run;
  if (!mkdtemp(dir)) return run;
  const std::string d = dir;
  const int status =
      std::system(("timeout 600 " + kKestrel + " " + args + " >" + d + "/out 2>" + d + "/err").c_str());
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFile(d + "/out");
  run.Err = ReadFile(d + "/err");
  std::system(("rm -rf " + d).c_str());
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A page of 400 x 200 points with two words far apart, and a second page
// with the word once more; page 1 holds "NEAR" twice.
std::string WordsFixture(const std::string& pageEntries = "") {
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] " + pageEntries +
          " /Resources << /Font << /F 5 0 R >> >> /Contents 4 0 R >>",
      TestStreamObject("", "BT /F 12 Tf 20 160 Td (NEAR) Tj 280 -130 Td (FAR) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F 5 0 R >> >> "
      "/Contents 7 0 R >>",
      TestStreamObject("", "BT /F 12 Tf 20 100 Td (NEAR again) Tj ET"),
  });
}

// A scan: a 300 x 100 page whose words are a picture, with no text of its own.
std::string ScanFixture() {
  TestTempFile words(HelveticaPageTestPDF("300 100", "BT /F 24 Tf 20 40 Td (SCANNED WORDS) Tj ET"));
  TOrvantaPDFLibrary1111 api;
  std::unique_ptr<TBitmap> picture;
  if (api.OpenDocumentFile(words.Wide(), u"") != 1 ||
      api.RenderPageAreaToBitmap(1, 200, 0, 0, 300, 100, 0, picture) != 1 || !picture)
    return {};
  return PicturePageTestPDF(*picture, "300 100", "300 0 0 100 0 0");
}

// A folder of files that are no PDF files, each by a name that says it is
// one, and encrypted copies of a document (qpdf's, when it is installed).
struct TFilesThatDoNotOpen {
  std::string Folder, Text, Empty, Damaged, Locked;
  explicit TFilesThatDoNotOpen(const std::string& document) {
    char dir[] = "/tmp/kestrel-files-XXXXXX";
    if (!mkdtemp(dir)) return;
    Folder = dir;
    Text = Folder + "/notes.pdf", Empty = Folder + "/empty.pdf", Damaged = Folder + "/damaged.pdf";
    const auto write = [](const std::string& path, const std::string& bytes) {
      if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
      }
    };
    write(Text, "Shopping list: milk, bread, eggs.\n");
    write(Empty, "");
    write(Damaged, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\nnothing of a document follows\n");
    if (std::system("qpdf --version >/dev/null 2>&1") == 0 &&
        std::system(("qpdf --encrypt user owner 256 -- " + document + " " + Folder + "/locked.pdf").c_str()) == 0)
      Locked = Folder + "/locked.pdf";
  }
  ~TFilesThatDoNotOpen() {
    if (!Folder.empty()) std::system(("rm -rf " + Folder).c_str());
  }
};

}  // namespace

// Each refused line says in its first line which option or value is wrong
// and why, then gives the first line of the command's usage, and exits 64
// with nothing on standard output; failures of the work itself exit 1 (find
// as grep: 1 for nothing found, 2 for a file it cannot read), in one line.
TEST(KestrelCommandLine, EachCaseExitsWithItsCodeAndSaysWhy) {
  TestTempFile words(WordsFixture());
  TestTempFile pageless(AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 >>"}));
  TestTempFile scan(ScanFixture());
  const TFilesThatDoNotOpen files(kSample);
  const std::string s = kSample, w = words.path, f = files.Folder;
  const std::string render = "render " + s + " --page 1 --dpi 72 --out /dev/null";
  const std::string crop = "crop " + s + " --page 1 --out /dev/null";
  struct TCase {
    std::string Args;
    int Status;
    std::string Says;   // the first line on stderr, whole
    std::string Usage;  // how the second line starts; "" when there is none
    const char* Prints = nullptr;  // standard output, whole, when it is checked
  };
  std::vector<TCase> cases = {
      {"", 64, "kestrel: no command given", "usage: kestrel COMMAND"},
      {"frobnicate x.pdf", 64, "kestrel: unknown command \"frobnicate\"", "usage: kestrel COMMAND"},
      {"render", 64, "kestrel render: FILE is missing", "usage: kestrel render FILE --page N --dpi D"},
      {render + " --colour red", 64, "kestrel render: --colour is not an option of render", "usage: kestrel render "},
      {render + " -r 72", 64, "kestrel render: -r is not an option of render", "usage: kestrel render "},
      {render + " --format", 64, "kestrel render: --format needs a value (F)", "usage: kestrel render "},
      {render + " " + s, 64, "kestrel render: \"" + s + "\" is one argument too many", "usage: kestrel render "},
      {"render " + s + " --dpi 72 --out x", 64, "kestrel render: --page is missing", "usage: kestrel render "},
      {"render " + s + " --page x --dpi 72 --out x", 64, "kestrel render: --page: \"x\" is not a number",
       "usage: kestrel render "},
      {"render " + s + " --page 1.5 --dpi 72 --out x", 64, "kestrel render: --page: \"1.5\" is not a whole number",
       "usage: kestrel render "},
      {"render " + s + " --page 0 --dpi 72 --out x", 64, "kestrel render: --page: \"0\" is not from 1 up",
       "usage: kestrel render "},
      {"render " + s + " --page 1 --dpi 0 --out x", 64, "kestrel render: --dpi: \"0\" is not above 0",
       "usage: kestrel render "},
      {"render " + s + " --page 1 --dpi 9000 --out x", 64, "kestrel render: --dpi: \"9000\" is above 4800",
       "usage: kestrel render "},
      {render + " --format xyz", 64, "kestrel render: unknown format \"xyz\"", "usage: kestrel render "},
      {render + " --annotations maybe", 64, "kestrel render: --annotations: \"maybe\" is not on or off",
       "usage: kestrel render "},
      {render + " --backend skia --library /x.so", 64, "kestrel render: --backend: \"skia\" is not cairo or ovpr",
       "usage: kestrel render "},
      {crop + " --format png --area 0,0,10,10 --dpi abc", 64, "kestrel crop: --dpi: \"abc\" is not a number",
       "usage: kestrel crop FILE --page N --area X,Y,W,H"},
      {crop + " --format png", 64, "kestrel crop: --area X,Y,W,H (or -x X -y Y -W W -H H) is missing",
       "usage: kestrel crop "},
      {crop + " --format png --area 1,2,3", 64, "kestrel crop: --area: \"1,2,3\" is not X,Y,W,H (four numbers)",
       "usage: kestrel crop "},
      {crop + " --format png --area 0,0,0,10", 64,
       "kestrel crop: --area: \"0,0,0,10\" has a width or height not above 0", "usage: kestrel crop "},
      {crop + " --format png -x 0 -y 0 -W 10", 64, "kestrel crop: -H is missing", "usage: kestrel crop "},
      {crop + " --format png --area 0,0,9,9 -W 10 -H 10", 64, "kestrel crop: the area is --area or -x -y -W -H, not both",
       "usage: kestrel crop "},
      {crop + " --format gif --area 0,0,9,9", 64, "kestrel crop: --format: \"gif\" is not svg, pdf, png or txt",
       "usage: kestrel crop "},
      {crop + " --format png --area 0,0,9,9 --rotate 45", 64, "kestrel crop: --rotate: \"45\" is not 0, 90, 180 or 270",
       "usage: kestrel crop "},
      {crop + " --format png --area 0,0,9,9 --recognise", 64, "kestrel crop: --recognise takes --format pdf or txt",
       "usage: kestrel crop "},
      {"text " + s, 64, "kestrel text: --page N or --pages A-B is missing", "usage: kestrel text "},
      {"text " + s + " --pages 3-1", 64, "kestrel text: --pages: \"3-1\" is not A-B, pages A to B counted from 1",
       "usage: kestrel text "},
      {"text " + s + " --page 1 --area 10,10,5,20", 64,
       "kestrel text: --area: \"10,10,5,20\" has x1 or y1 not above x0 or y0", "usage: kestrel text "},
      {"text " + s + " --page 1 --type 9", 64, "kestrel text: the type is a number from 0 to 8", "usage: kestrel text "},
      {"find " + s, 64, "kestrel find: WORDS are missing", "usage: kestrel find "},
      {"find " + s + " ' '", 64, "kestrel find: nothing to find in \" \"", "usage: kestrel find "},
      {"export " + s + " --first 2 --last 1 --dpi 50 --out x", 64, "kestrel export: --last: \"1\" is before --first 2",
       "usage: kestrel export "},
      {"export " + s + " --first 1 --last 1 --dpi 50 --out x --workers 0", 64,
       "kestrel export: --workers: \"0\" is not from 1 up", "usage: kestrel export "},
      {"write --out x --text hello --font 14", 64, "kestrel write: --font: \"14\" is not from 0 to 13",
       "usage: kestrel write "},
      {"write --out x --text ''", 64, "kestrel write: --text is empty: there is nothing to write",
       "usage: kestrel write "},
      {"print " + s + " --printer p --from 3 --to 2", 64, "kestrel print: --to: \"2\" is before --from 3",
       "usage: kestrel print "},
      {"printers extra", 64, "kestrel printers: \"extra\" is one argument too many", "usage: kestrel printers"},
      // An output type from the name: one that names none is refused.
      {"render " + s + " --page 1 --dpi 72 --out " + f + "/page.xyz", 64,
       "kestrel render: --out: \"" + f + "/page.xyz\" ends in .xyz, which names no format: give --format F",
       "usage: kestrel render "},
      {"render " + s + " --page 1 --dpi 72 --out " + f + "/page.svg", 64,
       "kestrel render: --out: \"" + f + "/page.svg\" ends in .svg, which names no format: give --format F",
       "usage: kestrel render "},
      {"crop " + s + " --page 1 --area 0,0,9,9 --out " + f + "/area.gif", 64,
       "kestrel crop: --out: \"" + f + "/area.gif\" ends in .gif, which names no format: give --format F",
       "usage: kestrel crop "},
      {"text " + w + " --pages 2-99999999999999999999 --from-file", 64,
       "kestrel text: --pages: \"2-99999999999999999999\" is not A-B, pages A to B counted from 1",
       "usage: kestrel text "},
      // The work itself failing.
      {"render /nonexistent.pdf --page 1 --dpi 72 --out /dev/null", 1,
       "kestrel: cannot open /nonexistent.pdf: error 401: no such file", ""},
      {"pages " + f, 1, "kestrel: cannot open " + f + ": error 401: a directory, not a PDF file", ""},
      {"info " + files.Text, 1,
       "kestrel: cannot open " + files.Text + ": error 401: not a PDF file (it has no %PDF- header)", ""},
      {"pages " + files.Empty, 1,
       "kestrel: cannot open " + files.Empty + ": error 401: the file is empty, not a PDF file", ""},
      {"pages " + files.Damaged, 1,
       "kestrel: cannot open " + files.Damaged + ": error 401: the file is damaged beyond repair", ""},
      {"text /nonexistent.pdf --page 1 --from-file", 1,
       "kestrel: cannot open /nonexistent.pdf: error 401: no such file", ""},
      {"text " + files.Text + " --page 1 --from-file", 1,
       "kestrel: cannot open " + files.Text + ": error 409: not a PDF file (it has no %PDF- header)", ""},
      {"render " + s + " --page 9 --dpi 72 --out /dev/null", 1, "kestrel render: " + s + " has no page 9 (it has 1)", ""},
      // Every command checks its pages the one way, text from the file too.
      {"text " + w + " --page 9 --from-file", 1,
       "kestrel text: " + w + " has no page 9 (it has 2 as read straight from the file)", ""},
      {"text " + w + " --page 4294967297 --from-file", 1,
       "kestrel text: " + w + " has no page 4294967297 (it has 2 as read straight from the file)", ""},
      {"text " + w + " --pages 2-3 --from-file", 1,
       "kestrel text: " + w + " has no page 3 (it has 2 as read straight from the file)", "", ""},
      // An area that misses the page, with the page's size as drawn.
      {crop + " --area 900,0,10,10 --format png", 1,
       "kestrel crop: the area 900,0,10,10 lies outside page 1, which is 612 x 792 points", ""},
      {"crop " + w + " --page 1 --area 250,0,10,10 --rotate 90 --format svg --out /dev/null", 1,
       "kestrel crop: the area 250,0,10,10 lies outside page 1, which is 200 x 400 points", ""},
      {"text " + w + " --page 2 --recognise --area 0,300.5,10,10", 1,
       "kestrel text: the area 0,300.5,10,10 lies outside page 2, which is 400 x 200 points", "", ""},
      // A text crop reads text from the picture only when asked to.
      {"crop " + scan.path + " --page 1 --area 0,0,300,100 --format txt --out -", 0,
       "kestrel crop: no text in the area (--recognise reads it from what the area draws)", "", ""},
      {"find " + w + " absent", 1, "", ""},
      {"find " + w + " near", 0, "", ""},
      {"find /nonexistent.pdf near", 2, "kestrel: cannot open /nonexistent.pdf: error 401: no such file", ""},
      {"find " + pageless.path + " near", 2, "kestrel find: cannot read page 1 of " + pageless.path + ": error 401", ""},
  };
  if (!files.Locked.empty()) {
    const std::string l = files.Locked, needed = "the file is encrypted: give its password with --password PW";
    cases.push_back({"pages " + l, 1, "kestrel: cannot open " + l + ": error 404: " + needed, ""});
    cases.push_back({"pages " + l + " --password wrong", 1,
                     "kestrel: cannot open " + l + ": error 404: the password was refused", ""});
    cases.push_back(
        {"text " + l + " --page 1 --from-file", 1, "kestrel: cannot open " + l + ": error 404: " + needed, ""});
    cases.push_back({"text " + l + " --page 1 --from-file --password wrong", 1,
                     "kestrel: cannot open " + l + ": error 404: the password was refused", ""});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Kestrel(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    if (c.Prints) {
      EXPECT_EQ(run.Out, c.Prints);
    }
    const std::vector<std::string> said = Lines(run.Err);
    if (c.Says.empty()) {
      EXPECT_EQ(run.Err, "");
      continue;
    }
    // A case whose lines are not there is told and the others still run.
    EXPECT_EQ(said.size(), c.Usage.empty() ? 1u : 2u) << run.Err;
    if (said.size() != (c.Usage.empty() ? 1u : 2u)) continue;
    EXPECT_EQ(said[0], c.Says);
    if (!c.Usage.empty()) {
      EXPECT_EQ(said[1].rfind(c.Usage, 0), 0u) << said[1];
      EXPECT_EQ(run.Out, "");
    }
  }
}

// Without --format the type is the one the output's name says, as the
// viewer's Save As takes it; a name without an extension is a BMP page.
TEST(KestrelCommandLine, OutputTypeFollowsTheNamesExtension) {
  TestTempFile words(WordsFixture());
  char dir[] = "/tmp/kestrel-types-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir, render = "render " + words.path + " --page 1 --dpi 30 --out ",
                    crop = "crop " + words.path + " --page 1 --area 0,0,200,60 --out ";
  const struct {
    std::string Args;     // OUT stands for the file's path
    const char* Name;     // the name of OUT in the folder
    const char* Written;  // the file then written, when another
    std::string Start;    // how the file starts
  } cases[] = {
      {render + "OUT", "page.png", nullptr, "\x89PNG"},
      {render + "OUT", "page.JPG", nullptr, "\xFF\xD8\xFF"},
      {render + "OUT", "page.jpeg", nullptr, "\xFF\xD8\xFF"},
      {render + "OUT", "page.tif", nullptr, "II*"},
      {render + "OUT", "page.gif", nullptr, "GIF8"},
      {render + "OUT", "page.eps", nullptr, "%!PS-Adobe"},
      {render + "OUT", "page.html", nullptr, "<!DOCTYPE html>"},
      {render + "OUT", "page", nullptr, "BM"},
      {render + "OUT --format bmp", "page.png", nullptr, "BM"},
      {crop + "OUT", "area.svg", nullptr, "<?xml"},
      {crop + "OUT", "area.pdf", nullptr, "%PDF-"},
      {crop + "OUT", "area.png", nullptr, "\x89PNG"},
      {crop + "OUT", "area.txt", nullptr, "NEAR"},
      {"export " + words.path + " --first 1 --last 1 --dpi 30 --out OUT", "page.png", "page1.png", "\x89PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args + " " + c.Name);
    std::string args = c.Args;
    args.replace(args.find("OUT"), 3, d + "/" + c.Name);
    const TRun run = Kestrel(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string written = d + "/" + (c.Written ? c.Written : c.Name);
    EXPECT_EQ(ReadFile(written).substr(0, c.Start.size()), c.Start);
    std::remove(written.c_str());
  }
  std::system(("rm -rf " + d).c_str());
}

// --help names every command; each command's --help gives its forms and
// every option its forms use; --version says the licence.
TEST(KestrelCommandLine, HelpListsEveryCommandAndEachCommandItsOptions) {
  const TRun help = Kestrel("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.rfind("Usage: kestrel ", 0), 0u);
  const size_t listed = help.Out.find("\nCommands:\n");
  ASSERT_NE(listed, std::string::npos) << help.Out;
  for (const char* command : {"pages", "info", "render", "export", "images", "text", "crop", "save", "find", "outline",
                              "links", "write", "printers", "print"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(help.Out.find(std::string("\n  ") + command + " ", listed), std::string::npos);
    for (const char* asked : {"--help", "-h"}) {
      const TRun own = Kestrel(std::string(command) + " " + asked);
      EXPECT_EQ(own.Status, 0) << own.Err;
      EXPECT_EQ(own.Out.rfind(std::string("Usage: kestrel ") + command, 0), 0u) << own.Out;
      // Every option in the command's usage forms is explained below them.
      const size_t options = own.Out.find("\nOptions:\n");
      const std::string forms = own.Out.substr(0, own.Out.find("\n\n"));
      std::istringstream tokens(forms);
      for (std::string token; tokens >> token;) {
        token.erase(0, token.find_first_not_of("[|"));
        if (token.size() < 2 || token[0] != '-' || token == "-") continue;
        token.erase(std::min(token.find(']'), token.size()));
        ASSERT_NE(options, std::string::npos) << own.Out;
        EXPECT_NE(own.Out.find("\n  " + token + " ", options), std::string::npos) << token << "\n" << own.Out;
      }
    }
  }
  // The help says both forms of an area, standard output and the exit codes.
  for (const char* says : {"X,Y,W,H", "x0,y0,x1,y1", "top-left", "bottom-left", "--out -", "\n  64  ", "\n  2   find"})
    EXPECT_NE(help.Out.find(says), std::string::npos) << says;
  const TRun version = Kestrel("--version");
  EXPECT_EQ(version.Status, 0);
  const std::vector<std::string> lines = Lines(version.Out);
  ASSERT_EQ(lines.size(), 2u) << version.Out;
  EXPECT_EQ(lines[0].rfind("kestrel (Velomira) ", 0), 0u);
  EXPECT_EQ(lines[1], "Licensed under the Apache License, Version 2.0.");
}

// --out - gives standard output the bytes the file would get, and nothing
// else: what the run says goes to standard error.
TEST(KestrelCommandLine, OutDashWritesTheFileToStandardOutput) {
  TestTempFile words(WordsFixture());
  char dir[] = "/tmp/kestrel-stdout-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir, w = words.path;
  const struct {
    std::string Args;  // OUT stands where the output goes
    std::string File;  // the file it is then written to
  } cases[] = {
      {"render " + w + " --page 1 --dpi 40 --format png --out OUT", "OUT"},
      {"render " + w + " --page 1 --dpi 40 --format tiff --out OUT", "OUT"},
      {"render " + w + " --page 2 --dpi 40 --format eps --out OUT", "OUT"},
      {"crop " + w + " --page 1 --area 0,0,200,60 --format svg --out OUT", "OUT"},
      {"crop " + w + " --page 1 --area 0,0,200,60 --format pdf --out OUT", "OUT"},
      {"crop " + w + " --page 1 --area 0,0,200,60 --format png --out OUT", "OUT"},
      {"crop " + w + " --page 1 -x 0 -y 0 -W 200 -H 60 --format txt --crlf --out OUT", "OUT"},
      {"crop " + w + " --page 1 --area 0,0,400,200 --trim 1 --format txt --out OUT", "OUT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    std::string toFile = c.Args, toStandardOutput = c.Args;
    toFile.replace(toFile.find("OUT"), 3, d + "/file");
    toStandardOutput.replace(toStandardOutput.find("OUT"), 3, "-");
    const TRun file = Kestrel(toFile), piped = Kestrel(toStandardOutput);
    ASSERT_EQ(file.Status, 0) << file.Err;
    ASSERT_EQ(piped.Status, 0) << piped.Err;
    const std::string bytes = ReadFile(d + "/file");
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(piped.Out == bytes) << piped.Out.size() << " bytes, the file " << bytes.size();
    // What the file's run printed (the trimmed area) goes to stderr instead.
    EXPECT_EQ(piped.Err, file.Out + file.Err);
    std::remove((d + "/file").c_str());
  }
  // Pages of export and of a crop over pages come one after the other; text
  // crops end each page with a form feed, as text --pages does.
  const TRun pages = Kestrel("export " + w + " --first 1 --last 2 --dpi 30 --format png --out -");
  ASSERT_EQ(pages.Status, 0) << pages.Err;
  ASSERT_EQ(Kestrel("export " + w + " --first 1 --last 2 --dpi 30 --format png --out " + d + "/p").Status, 0);
  EXPECT_TRUE(pages.Out == ReadFile(d + "/p1.png") + ReadFile(d + "/p2.png"));
  const TRun texts = Kestrel("crop " + w + " --pages 1-2 --area 0,0,400,200 --format txt --out -");
  ASSERT_EQ(texts.Status, 0) << texts.Err;
  EXPECT_EQ(texts.Out, Kestrel("crop " + w + " --page 1 --area 0,0,400,200 --format txt --out -").Out + "\f" +
                           Kestrel("crop " + w + " --page 2 --area 0,0,400,200 --format txt --out -").Out + "\f");
  // Documents the engine writes by name: the bytes are a whole PDF file.
  for (const std::string& args : {"save " + w + " --out -", "write " + w + " --text Added --x 20 --y 20 --out -"}) {
    SCOPED_TRACE(args);
    const TRun saved = Kestrel(args);
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    EXPECT_EQ(saved.Err, "");
    EXPECT_EQ(saved.Out.rfind("%PDF-", 0), 0u);
    FILE* f = std::fopen((d + "/saved.pdf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(saved.Out.data(), 1, saved.Out.size(), f);
    std::fclose(f);
    EXPECT_EQ(Kestrel("pages " + d + "/saved.pdf").Out, "2\n");
  }
  EXPECT_NE(Kestrel("text " + d + "/saved.pdf --page 1").Out.find("Added"), std::string::npos);
  // A standard output that refuses the bytes fails the run.
  for (const std::string& args : {"render " + w + " --page 1 --dpi 40 --format png --out -", "save " + w + " --out -"}) {
    const int status = std::system((kKestrel + " " + args + " >/dev/full 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args;
  }
  std::system(("rm -rf " + d).c_str());
}

// One area, X,Y,W,H from the top-left corner of the page as drawn, in every
// command that takes one and in each of its spellings, holds NEAR and not
// FAR; the older corners of text --area (from the bottom-left corner) give
// the same text.
TEST(KestrelCommandLine, EveryCommandReadsTheAreaTheSameWay) {
  const struct {
    const char* PageEntries;
    const char* Area;     // X,Y,W,H
    const char* Corners;  // x0,y0,x1,y1 of the same area
  } pages[] = {
      {"", "0,0,200,60", "0,140,200,200"},
      {"/CropBox [0 100 400 200]", "0,0,200,60", "0,40,200,100"},
      {"/Rotate 90", "140,0,60,100", "140,300,200,400"},
      {"/UserUnit 2", "0,0,400,120", "0,280,400,400"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.PageEntries);
    TestTempFile file(WordsFixture(page.PageEntries));
    std::string parts = page.Area;
    std::replace(parts.begin(), parts.end(), ',', ' ');
    std::istringstream numbers(parts);
    std::string x, y, w, h;
    numbers >> x >> y >> w >> h;
    const std::string split = " -x " + x + " -y " + y + " -W " + w + " -H " + h;
    const std::string area = std::string(" --area ") + page.Area, f = file.path;
    const std::string text = Kestrel("text " + f + " --page 1 --area " + page.Corners).Out;
    EXPECT_NE(text.find("NEAR"), std::string::npos) << text;
    EXPECT_EQ(text.find("FAR"), std::string::npos) << text;
    for (const std::string& same : {"text " + f + " --page 1" + split, "text " + f + " --page 1 --from-file" + split,
                                    "text " + f + " --page 1 --from-file --area " + page.Corners})
      EXPECT_EQ(Kestrel(same).Out, text) << same;
    const std::string crop = Kestrel("crop " + f + " --page 1 --format txt --out -" + area).Out;
    EXPECT_NE(crop.find("NEAR"), std::string::npos) << crop;
    EXPECT_EQ(crop.find("FAR"), std::string::npos) << crop;
    for (const std::string& same : {"crop " + f + " --page 1 --format txt --out -" + split,
                                    "text " + f + " --page 1 --recognise" + area,
                                    "text " + f + " --page 1 --recognise" + split})
      EXPECT_EQ(Kestrel(same).Out, crop) << same;
  }
}

// --first-match prints the first match and nothing after it.
TEST(KestrelCommandLine, FindFirstMatchPrintsOneMatch) {
  TestTempFile words(WordsFixture());
  const TRun all = Kestrel("find " + words.path + " near");
  EXPECT_EQ(all.Status, 0);
  ASSERT_EQ(Lines(all.Out).size(), 2u) << all.Out;
  const TRun first = Kestrel("find " + words.path + " near --first-match");
  EXPECT_EQ(first.Status, 0);
  EXPECT_EQ(first.Out, Lines(all.Out)[0] + "\n");
  const TRun none = Kestrel("find " + words.path + " absent --first-match");
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Out, "");
}

// export names each file with its format's extension, whatever NAME ends in.
TEST(KestrelCommandLine, ExportNamesFilesWithTheFormatsExtension) {
  TestTempFile words(WordsFixture());
  char dir[] = "/tmp/kestrel-export-names-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  ASSERT_EQ(mkdir((d + "/dotted.d").c_str(), 0700), 0);
  const struct {
    const char* Name;
    const char* Format;
    const char* Written;
  } cases[] = {
      {"page", "png", "page1.png"},          {"page.png", "bmp", "page1.bmp"},
      {"page.PNG", "png", "page1.PNG"},      {"page.jpeg", "jpeg", "page1.jpeg"},
      {"page", "jpeg", "page1.jpg"},         {"page.tiff", "tiffbw", "page1.tiff"},
      {"page.emfplus", "emfplus", "page1.emf"}, {"page.svg", "eps", "page1.eps"},
      {"%p-page", "gif", "1-page.gif"},      {"dotted.d/page", "wmf", "dotted.d/page1.wmf"},
      {"page", "html", "page1.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + std::string(" ") + c.Format);
    const TRun run = Kestrel("export " + words.path + " --first 1 --last 1 --dpi 20 --format " + c.Format + " --out '" +
                             d + "/" + c.Name + "'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(std::remove((d + "/" + c.Written).c_str()), 0);
  }
  std::system(("rm -rf " + d).c_str());
}

namespace {

// The process's numbers under a locale whose decimal point is a comma while
// this lives: the installed one of the other tests, else one that localedef
// makes of a decimal comma alone (a few milliseconds), found through LOCPATH.
class TCommaNumbers {
 public:
  TCommaNumbers() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    Previous = current ? current : "C";
    if (std::setlocale(LC_NUMERIC, kDecimalCommaLocale)) return;
    char dir[] = "/tmp/kestrel-locale-XXXXXX";
    if (!mkdtemp(dir)) return;
    Folder = dir;
    if (std::FILE* f = std::fopen((Folder + "/comma").c_str(), "wb")) {
      std::fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n", f);
      std::fclose(f);
    }
    // -c: the categories it leaves out are only warned about.
    std::system(("localedef -c -i " + Folder + "/comma " + Folder + "/xx_XX >/dev/null 2>&1").c_str());
    if (const char* path = std::getenv("LOCPATH")) PreviousPath = path;
    setenv("LOCPATH", Folder.c_str(), 1);
    std::setlocale(LC_NUMERIC, "xx_XX");
  }
  ~TCommaNumbers() {
    std::setlocale(LC_NUMERIC, Previous.c_str());
    if (Folder.empty()) return;
    if (PreviousPath.empty()) unsetenv("LOCPATH");
    else setenv("LOCPATH", PreviousPath.c_str(), 1);
    std::system(("rm -rf " + Folder).c_str());
  }
  TCommaNumbers(const TCommaNumbers&) = delete;
  TCommaNumbers& operator=(const TCommaNumbers&) = delete;
  bool Active() const { return DecimalCommaInEffect(); }

 private:
  std::string Previous, Folder, PreviousPath;
};

}  // namespace

// Options read "." as the decimal point and refuse ",", areas split at their
// commas, and bounds print whole, whatever the locale's decimal point.
TEST(KestrelCommandLine, NumbersReadAndPrintTheSameUnderADecimalComma) {
  const TCommaNumbers comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be had (localedef)";
  const struct {
    const char* Text;
    bool Read;
    double Value;
  } numbers[] = {
      {"1.5", true, 1.5},   {" +22.5e-1", true, 2.25}, {"-0.125", true, -0.125}, {"4800", true, 4800},
      {"1,5", false, 0},    {"1.5x", false, 0},        {"", false, 0},           {"--1", false, 0},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.Text);
    double value = -7;
    EXPECT_EQ(ReadNumber(n.Text, value), n.Read);
    if (n.Read) {
      EXPECT_EQ(value, n.Value);
    }
  }
  const struct {
    const char* Text;
    std::errc Read;
    long Value;
  } wholes[] = {
      {"42", std::errc(), 42},
      {" +7", std::errc(), 7},
      {"-3", std::errc(), -3},
      {"1.0", std::errc::invalid_argument, 0},
      {"1,0", std::errc::invalid_argument, 0},
      {"+-1", std::errc::invalid_argument, 0},
      {"7 ", std::errc::invalid_argument, 0},
      {"99999999999999999999", std::errc::result_out_of_range, 0},
  };
  for (const auto& w : wholes) {
    SCOPED_TRACE(w.Text);
    long value = -7;
    EXPECT_EQ(ReadWholeNumber(w.Text, value), w.Read);
    EXPECT_EQ(value, w.Read == std::errc() ? w.Value : -7);
  }
  // An area's commas part its numbers; "." stays their decimal point.
  double area[4] = {};
  ASSERT_TRUE(ParseFourNumbers("0.5,1,2.25,3e1", area));
  EXPECT_EQ(std::vector<double>(area, area + 4), (std::vector<double>{0.5, 1, 2.25, 30}));
  ASSERT_TRUE(ParseFourNumbers("0,5,1,2", area));
  EXPECT_EQ(std::vector<double>(area, area + 4), (std::vector<double>{0, 5, 1, 2}));
  EXPECT_FALSE(ParseFourNumbers("0,5,1,2,5", area));
  EXPECT_FALSE(ParseFourNumbers("0;5,1,2", area));
  EXPECT_FALSE(ParseFourNumbers("0,5,1,inf", area));
  // Bounds print with every digit they have, and a "." in them.
  for (const auto& [value, text] : std::vector<std::pair<double, std::string>>{
           {4800, "4800"}, {0.5, "0.5"}, {14400.25, "14400.25"}, {1234567.125, "1234567.125"}, {-0.1, "-0.1"}})
    EXPECT_EQ(NumberText(value), text);
  // As an option's value, with its bound in the error.
  const TKestrelCommand command = {"measure", {"--size S"}, "measure", nullptr, TKestrelCommand::kNoFile, false,
                                   {{"--size", "S", "the size"}}, nullptr};
  TKestrelArgs args;
  args.Command = &command;
  args.command = command.Name;
  for (const auto& [given, read, says] : std::vector<std::tuple<std::string, double, std::string>>{
           {"1234.5", 1234.5, ""},
           {"1,5", 0, "kestrel measure: --size: \"1,5\" is not a number\n"},
           {"1234567.5", 0, "kestrel measure: --size: \"1234567.5\" is above 1234567.125\n"},
           {"0.25", 0, "kestrel measure: --size: \"0.25\" is not above 0.5\n"}}) {
    SCOPED_TRACE(given);
    args.options["--size"] = given;
    double size = 0;
    testing::internal::CaptureStderr();
    const bool taken = NumberOption(args, "--size", 0.5, false, 1234567.125, size);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(taken, says.empty());
    EXPECT_EQ(size, read);
    EXPECT_EQ(error.substr(0, error.find("usage:")), says);
  }
}
