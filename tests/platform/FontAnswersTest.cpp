// SPDX-License-Identifier: Apache-2.0
#include "platform/FontAnswers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Truncates, so an existing file is replaced whole rather than overwritten in part.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// nullopt for an unset variable, so that Restore can unset it again instead of setting it to an
// empty string.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FontAnswersTest : public testing::Test {
 public:
  void SetUp() override {
    // The process id in the name keeps concurrent runs apart. remove_all clears what an earlier
    // run with the same id left.
    Dir = fs::temp_directory_path() / ("velomira-font-answers-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "fonts");
    fs::create_directories(Dir / "conf.d");
    WriteText(Dir / "fonts" / "Face.ttf", "face");
    WriteText(Dir / "conf.d" / "10-some.conf", "<fontconfig/>");
    // Names holding a tab, a percent sign and a newline, which the file's tab-separated lines must
    // escape. The bad-escape case below shows that a percent sign starts an escape.
    Answers.Lists[0] = {"Arial", "Face\tWith Tab", "100% Face", "Line\nBreak"};
    // An empty list must come back as a key with no names, not as a missing key.
    Answers.Lists[2] = {};
    TFontFileRef ref;
    ref.Path = (Dir / "fonts" / "Face.ttf").string();
    ref.FaceIndex = 3;
    ref.Family = "Face Family";
    // A located key is a name plus three flags. One key maps to a file and face, the other to
    // nullopt, a recorded "not found" that must also survive the round trip.
    Answers.Located[{"Helvetica", true, false, true}] = ref;
    Answers.Located[{"No Such Face", false, true, false}] = std::nullopt;
    Answers.Covering[0x5F55] = "WenQuanYi Micro Hei";
    // 0x10FFFF is the highest Unicode code point; it is given an empty family name.
    Answers.Covering[0x10FFFF] = "";
    // user.conf does not exist yet. Its absence is part of the recorded state, so creating it
    // later must drop the answers.
    Answers.Watched = {(Dir / "fonts").string(), (Dir / "conf.d").string(), (Dir / "conf.d" / "10-some.conf").string(),
                       (Dir / "user.conf").string()};
    // Nothing under Dir / "cache" exists yet, so WriteFontAnswers has to create the folders
    // itself.
    File = (Dir / "cache" / "velomira" / "font-answers-3").string();
  }
  void TearDown() override { fs::remove_all(Dir); }

  // Moves a path's time of change a second on, as an edit would.
  void Touch(const fs::path& path) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
  }

  fs::path Dir;
  std::string File;
  TFontAnswers Answers;
};

TEST_F(FontAnswersTest, RoundTripKeepsEveryAnswer) {
  ASSERT_TRUE(WriteFontAnswers(File, Answers));
  // The folders it creates must be 0700: read, write and search for the owner only.
  EXPECT_EQ(fs::status(fs::path(File).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  TFontAnswers read;
  ASSERT_TRUE(ReadFontAnswers(File, read));
  EXPECT_EQ(read.Lists, Answers.Lists);
  ASSERT_EQ(read.Located.size(), 2u);
  const auto& ref = read.Located.at({"Helvetica", true, false, true});
  ASSERT_TRUE(ref.has_value());
  EXPECT_EQ(ref->Path, Answers.Located.at({"Helvetica", true, false, true})->Path);
  EXPECT_EQ(ref->FaceIndex, 3);
  EXPECT_EQ(ref->Family, "Face Family");
  EXPECT_FALSE(read.Located.at({"No Such Face", false, true, false}).has_value());
  EXPECT_EQ(read.Covering, Answers.Covering);
}

// Whatever the answers depend on changes, or the file is not one we wrote:
// nothing is used.
TEST_F(FontAnswersTest, AnyChangeDropsTheAnswers) {
  // Each case alters one thing after a good write and read, and the next read must then fail.
  struct Case {
    const char* what;
    std::function<void(FontAnswersTest&)> change;
  } cases[] = {
      {"a font added to a watched folder", [](FontAnswersTest& t) {
         WriteText(t.Dir / "fonts" / "New.ttf", "new");
         // The folder's own time is moved too, so the added font shows as a change of the watched
         // folder.
         t.Touch(t.Dir / "fonts");
       }},
      {"a configuration file edited", [](FontAnswersTest& t) { t.Touch(t.Dir / "conf.d" / "10-some.conf"); }},
      {"a missing configuration file made", [](FontAnswersTest& t) { WriteText(t.Dir / "user.conf", "<x/>"); }},
      {"the answered font file replaced", [](FontAnswersTest& t) { WriteText(t.Dir / "fonts" / "Face.ttf", "longer"); }},
      {"the answered font file removed", [](FontAnswersTest& t) { fs::remove(t.Dir / "fonts" / "Face.ttf"); }},
      {"another language asked for", [](FontAnswersTest&) { ::setenv("FC_LANG", "ja", 1); }},
      {"a line cut short", [](FontAnswersTest& t) {
         std::string text = ReadText(t.File);
         // "font\t" is five characters, so + 7 keeps two characters of the next field and cuts the
         // last font line there.
         WriteText(t.File, text.substr(0, text.rfind("font\t") + 7));
       }},
      {"an unknown record", [](FontAnswersTest& t) { WriteText(t.File, ReadText(t.File) + "more\tx\n"); }},
      {"a bad escape", [](FontAnswersTest& t) { WriteText(t.File, ReadText(t.File) + "list\t0\tA%G1\n"); }},
      {"a character past Unicode", [](FontAnswersTest& t) {
         // 1114112 is 0x110000, one past the highest code point.
         WriteText(t.File, ReadText(t.File) + "covering\t1114112\tX\n");
       }},
      {"an answered file that is not checked", [](FontAnswersTest& t) {
         // A font record naming a file whose state the writer never recorded; the reader must
         // refuse the whole file.
         WriteText(t.File, ReadText(t.File) + "font\tX\t0\t0\t0\t/etc/passwd\t0\tX\n");
       }},
      {"another version", [](FontAnswersTest& t) {
         std::string text = ReadText(t.File);
         const size_t at = text.find("version\t") + 8;
         // "version\t" is eight characters; a 1 is put in front of the version value so it no
         // longer matches.
         WriteText(t.File, text.substr(0, at) + "1" + text.substr(at));
       }},
      {"other substitution rules", [](FontAnswersTest& t) {
         std::string text = ReadText(t.File);
         ASSERT_NE(text.find("rules\t"), std::string::npos);
         const size_t at = text.find("rules\t") + 6;
         // "rules\t" is six characters; a 0 is put in front of the value that follows.
         WriteText(t.File, text.substr(0, at) + "0" + text.substr(at));
       }},
      {"no substitution rules (a file of an earlier build)", [](FontAnswersTest& t) {
         std::string text = ReadText(t.File);
         const size_t at = text.find("rules\t");
         ASSERT_NE(at, std::string::npos);
         // Cuts out the whole rules line, through its newline.
         WriteText(t.File, text.substr(0, at) + text.substr(text.find('\n', at) + 1));
       }},
      {"an empty file", [](FontAnswersTest& t) { WriteText(t.File, ""); }},
  };
  for (const auto& c : cases) {
    // A fresh folder and a fresh file for each case, since an earlier case may have removed the
    // font or damaged the file. FC_LANG is unset on both sides so that only the language case
    // changes it.
    SetUp();
    ::unsetenv("FC_LANG");
    ASSERT_TRUE(WriteFontAnswers(File, Answers)) << c.what;
    TFontAnswers read;
    ASSERT_TRUE(ReadFontAnswers(File, read)) << c.what;
    c.change(*this);
    // read still holds the answers of the good read above. The next check shows that a failed read
    // also empties it.
    EXPECT_FALSE(ReadFontAnswers(File, read)) << c.what;
    EXPECT_TRUE(read.Lists.empty() && read.Located.empty() && read.Covering.empty()) << c.what;
    ::unsetenv("FC_LANG");
  }
}

// Two processes learn answers at once, each writing the file after every new
// one: neither loses what the other wrote.
TEST_F(FontAnswersTest, ProcessesWritingAtOnceKeepEachOthersAnswers) {
  // Child p writes list keys p * 1000 + i, that is 0..39 and 1000..1039, so the two children never
  // share a list key.
  constexpr int kLearnt = 40;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = ::fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      TFontAnswers mine;
      mine.Watched = Answers.Watched;
      bool ok = true;
      for (int i = 0; i < kLearnt; ++i) {
        mine.Lists[p * 1000 + i] = {"Face " + std::to_string(p) + "/" + std::to_string(i)};
        // Alternating the flag gives each child exactly two located keys, each written again and
        // again.
        mine.Located[{"Font " + std::to_string(p), i % 2 == 0, false, false}] = std::nullopt;
        ok = WriteFontAnswers(File, mine) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TFontAnswers read;
  ASSERT_TRUE(ReadFontAnswers(File, read));
  // 80 lists means neither writer's merge dropped entries the other had already written.
  EXPECT_EQ(read.Lists.size(), 2u * kLearnt);
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kLearnt; ++i) {
      ASSERT_TRUE(read.Lists.count(p * 1000 + i)) << p << " " << i;
      EXPECT_EQ(read.Lists.at(p * 1000 + i).at(0), "Face " + std::to_string(p) + "/" + std::to_string(i));
    }
    EXPECT_TRUE(read.Located.count({"Font " + std::to_string(p), true, false, false}));
    EXPECT_TRUE(read.Located.count({"Font " + std::to_string(p), false, false, false}));
  }
}

// A damaged file is replaced by what the writer knows; an answer learnt anew
// wins over the one written before.
TEST_F(FontAnswersTest, DamagedFileIsRebuiltAndNewAnswersWin) {
  fs::create_directories(fs::path(File).parent_path());
  // A file that starts like a header and goes on with garbage; the writer must replace it rather
  // than fail.
  WriteText(File, "velomira font answers 3\ngarbage\n");
  ASSERT_TRUE(WriteFontAnswers(File, Answers));
  TFontAnswers read;
  ASSERT_TRUE(ReadFontAnswers(File, read));
  EXPECT_EQ(read.Lists, Answers.Lists);

  TFontAnswers newer;
  newer.Lists[0] = {"Other Face"};
  // newer holds list 0 only. Writing merges it with the file: list 0 takes the new names, while
  // list 2, the located fonts and the coverings stay from the earlier write.
  ASSERT_TRUE(WriteFontAnswers(File, newer));
  ASSERT_TRUE(ReadFontAnswers(File, read));
  EXPECT_EQ(read.Lists.at(0), std::vector<std::string>{"Other Face"});
  EXPECT_EQ(read.Lists.count(2), 1u);  // kept from the earlier writer
  EXPECT_EQ(read.Located.size(), 2u);
  EXPECT_EQ(read.Covering, Answers.Covering);
}

// What fontconfig reads in the home folder is found from the home folder of
// the run: answers written under one hold under another whose fonts and font
// configuration are in the same state (none at all, as in a new one), and are
// dropped when the other has something there.
TEST_F(FontAnswersTest, AnotherHomeFolderWithTheSameFontsUsesTheAnswers) {
  // HOME and XDG_CONFIG_HOME are changed below and restored at the end.
  const std::optional<std::string> savedHome = Variable("HOME"), savedConfig = Variable("XDG_CONFIG_HOME");
  const fs::path first = Dir / "home-1", second = Dir / "home-2";
  fs::create_directories(first);
  fs::create_directories(second);
  // Points both variables at one home folder, with its configuration folder at home/.config.
  auto live = [](const fs::path& home) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& first, const fs::path& second)> change;
    bool holds;
  } cases[] = {
      {"nothing there in either", [](const fs::path&, const fs::path&) {}, true},
      {"a font folder in the other", [](const fs::path&, const fs::path& h) { fs::create_directories(h / ".fonts"); },
       false},
      {"a configuration file in the other",
       [](const fs::path&, const fs::path& h) {
         fs::create_directories(h / ".config" / "fontconfig");
         WriteText(h / ".config" / "fontconfig" / "fonts.conf", "<fontconfig/>");
       },
       false},
      {"the configuration folder outside the other",
       [](const fs::path&, const fs::path& h) { ::setenv("XDG_CONFIG_HOME", (h.parent_path() / "config").c_str(), 1); },
       false},
  };
  for (const auto& c : cases) {
    SetUp();
    fs::create_directories(first);
    fs::create_directories(second);
    live(first);
    TFontAnswers mine = Answers;
    for (const char* sub : {".fonts", ".config/fontconfig", ".config/fontconfig/fonts.conf"})
      mine.Watched.push_back((first / sub).string());
    ASSERT_TRUE(WriteFontAnswers(File, mine)) << c.what;
    EXPECT_EQ(ReadText(File).find(first.string()), std::string::npos) << c.what;
    live(second);
    c.change(first, second);
    TFontAnswers read;
    EXPECT_EQ(ReadFontAnswers(File, read), c.holds) << c.what;
    if (c.holds) {
      EXPECT_EQ(read.Lists, Answers.Lists);
      // Read under the second home, the home-relative entries resolve against that home, and each
      // appears once.
      EXPECT_EQ(std::count(read.Watched.begin(), read.Watched.end(), (second / ".fonts").string()), 1) << c.what;
    }
  }
  // A font answered from the home folder is that file only.
  SetUp();
  fs::create_directories(first / ".fonts");
  fs::create_directories(second / ".fonts");
  WriteText(first / ".fonts" / "Own.ttf", "own");
  // The same bytes lie in both homes, so the refusal below does not come from differing content.
  WriteText(second / ".fonts" / "Own.ttf", "own");
  live(first);
  TFontAnswers own;
  own.Located[{"Own", false, false, false}] = TFontFileRef{(first / ".fonts" / "Own.ttf").string(), 0, "Own"};
  ASSERT_TRUE(WriteFontAnswers(File, own));
  TFontAnswers read;
  ASSERT_TRUE(ReadFontAnswers(File, read));
  EXPECT_EQ(read.Located.at({"Own", false, false, false})->Path, (first / ".fonts" / "Own.ttf").string());
  live(second);
  // Under the second home the answer naming the first home's font no longer holds.
  EXPECT_FALSE(ReadFontAnswers(File, read));
  Restore("HOME", savedHome);
  Restore("XDG_CONFIG_HOME", savedConfig);
}

TEST(FontAnswers, KeptInTheUsersCacheFolder) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string saved = cache ? cache : "";
  ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  // An absolute XDG_CACHE_HOME is used as it stands, with velomira/font-answers-3 under it.
  EXPECT_EQ(FontAnswersPath(), "/somewhere/cache/velomira/font-answers-3");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  // A relative XDG_CACHE_HOME is passed over for HOME/.cache; this is checked only when HOME is an
  // absolute path.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    EXPECT_EQ(FontAnswersPath(), std::string(home) + "/.cache/velomira/font-answers-3");
  }
  if (cache)
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
