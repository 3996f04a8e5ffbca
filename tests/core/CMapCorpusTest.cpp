// SPDX-License-Identifier: Apache-2.0
// CMaps of real files: every ToUnicode (or other embedded) CMap in the corpus
// parses, and for a few CJK files the codes of their text map to the Unicode
// text that pdftotext finds.
//
// The streams are found by a raw scan of each file and inflated when they are
// Flate data; that reaches every stream of an unencrypted file, since streams
// never sit inside object streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/CMap.h"
#include "core/Utilities.h"
#include "core/Flate.h"

namespace fs = std::filesystem;

namespace {

// Empty when VELOMIRA_CORPUS is unset or is not a directory, and the corpus tests then skip.
std::string CorpusDir() {
  const char* dir = std::getenv("VELOMIRA_CORPUS");
  return dir && fs::is_directory(dir) ? dir : "";
}

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The data of every stream of a PDF file, inflated where it inflates.
std::vector<std::string> StreamsOf(const std::string& pdf) {
  // Finds streams by scanning the raw bytes for the keyword "stream", without parsing any objects.
  std::vector<std::string> streams;
  size_t pos = 0;
  while ((pos = pdf.find("stream", pos)) != std::string::npos) {
    size_t start = pos + 6;
    pos = start;
    // A match preceded by "end" is the tail of "endstream" and is skipped; pos already points past
    // it, so the search moves on.
    if (start >= 9 && pdf.compare(start - 9, 3, "end") == 0) continue;
    if (start < pdf.size() && pdf[start] == '\r') ++start;
    // The keyword must be followed by LF or CR LF; a bare CR or any other byte is not taken as the
    // start of a stream.
    if (start < pdf.size() && pdf[start] == '\n') ++start;
    else continue;
    size_t end = pdf.find("endstream", start);
    if (end == std::string::npos) break;
    // The data runs up to the next "endstream", including any end-of-line just before it.
    std::string raw = pdf.substr(start, end - start);
    std::string inflated;
    DecompressBuffer(raw.data(), raw.size(), inflated, 0, 16 << 20);
    // When inflating yields nothing, because the data is not Flate or is broken, the raw bytes are
    // kept instead.
    streams.push_back(inflated.empty() ? std::move(raw) : std::move(inflated));
    pos = end + 9;
  }
  return streams;
}

bool LooksLikeCMap(const std::string& s) {
  // True when the text has the begincmap keyword, or has both beginbf and endbf.
  return s.find("begincmap") != std::string::npos ||
         (s.find("beginbf") != std::string::npos && s.find("endbf") != std::string::npos);
}

// The hex strings, brackets and numbers of a text, in order.
std::vector<std::string> SimpleTokens(std::string_view text) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    // A hex string is taken whole from '<' to the next '>', and an unclosed '<' ends the scan. A
    // run of digits becomes one token, and names, operators and other bytes are skipped.
    if (c == '<') {
      size_t end = text.find('>', i);
      if (end == std::string_view::npos) break;
      tokens.emplace_back(text.substr(i, end - i + 1));
      i = end + 1;
    } else if (c == '[' || c == ']') {
      tokens.emplace_back(1, c);
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      tokens.emplace_back(text.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  return tokens;
}

bool IsHex(const std::string& t, size_t minDigits = 1) {
  // At least minDigits hex digits must sit between the brackets, so "<>" is never hex.
  if (t.size() < 2 + minDigits || t.front() != '<' || t.back() != '>') return false;
  return std::all_of(t.begin() + 1, t.end() - 1, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool IsTarget(const std::string& t) {
  // A target is a hex string of at least 4 digits, the start of an array, or a decimal CID; tokens
  // are never empty, so t[0] exists.
  return IsHex(t, 4) || t == "[" || std::isdigit(static_cast<unsigned char>(t[0]));
}

// A bfchar, bfrange, cidchar or cidrange entry whose codes are hex strings of
// one length followed by a hex or decimal target.
bool HasWellFormedEntry(const std::string& text) {
  for (const char* kind : {"bfchar", "bfrange", "cidchar", "cidrange"}) {
    const std::string begin = std::string("begin") + kind, end = std::string("end") + kind;
    const bool range = std::string_view(kind).ends_with("range");
    // Each section is tokenized from its begin keyword, so the entry count written before the
    // keyword is not read as an entry; an unclosed section runs to the end of the text.
    for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
      size_t stop = text.find(end, at);
      auto t = SimpleTokens(std::string_view(text).substr(at, stop == std::string::npos ? std::string::npos : stop - at));
      for (size_t i = 0; i + (range ? 2 : 1) < t.size(); ++i) {
        if (!range && IsHex(t[i]) && IsTarget(t[i + 1])) return true;
        // Range codes must have equal digit counts. In "<0000> <FFFFFFFF> <>" the counts are 4 and
        // 8, and "<>" is no target, so that text has no well-formed entry.
        if (range && IsHex(t[i]) && IsHex(t[i + 1]) && t[i].size() == t[i + 1].size() && IsTarget(t[i + 2]))
          return true;
      }
    }
  }
  return false;
}

}  // namespace

TEST(CMapCorpus, EveryEmbeddedCMapParses) {
  // The check that stands in for a second parser.
  EXPECT_TRUE(HasWellFormedEntry("1 beginbfchar\n<01> <0041>\nendbfchar"));
  EXPECT_TRUE(HasWellFormedEntry("1 begincidrange <8140> <817e> 633 endcidrange"));
  EXPECT_FALSE(HasWellFormedEntry("1 beginbfrange\n<0000> <FFFFFFFF> <>\nendbfrange"));
  // "begincodespacerange" contains none of the four begin keywords, so no section is found and the
  // result is false.
  EXPECT_FALSE(HasWellFormedEntry("1 begincodespacerange <00> <FF> endcodespacerange"));
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or not a folder";
  auto began = std::chrono::steady_clock::now();
  int files = 0, cmaps = 0, empty = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
    // Files over 64 MiB are skipped.
    if (entry.file_size() > (64u << 20)) continue;
    ++files;
    for (const std::string& s : StreamsOf(ReadFile(entry.path()))) {
      if (!LooksLikeCMap(s)) continue;
      ++cmaps;
      auto cmap = ParseCMap("corpus", s);
      ASSERT_NE(cmap, nullptr);
      // A CMap counts as empty when it gives neither bf nor cid ranges.
      if (cmap->BfRangeList.empty() && cmap->CidRangeList.empty()) {
        ++empty;
        // Only a CMap without a single well-formed entry may give nothing.
        EXPECT_FALSE(HasWellFormedEntry(s)) << entry.path();
      }
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%d files, %d CMaps, %d without mappings, %.1f s\n", files, cmaps, empty, seconds);
  // More than 50 CMaps must turn up across the corpus, so a nearly empty corpus does not pass.
  EXPECT_GT(cmaps, 50);
}

namespace {

// The strings of a content stream: literal (escapes and nesting resolved) and
// hexadecimal, in order.
std::vector<std::string> StringsOf(const std::string& content) {
  std::vector<std::string> out;
  for (size_t i = 0; i < content.size(); ++i) {
    char c = content[i];
    // A % comment is skipped to the end of its line.
    if (c == '%') {
      while (i < content.size() && content[i] != '\n' && content[i] != '\r') ++i;
    } else if (c == '(') {
      std::string s;
      int depth = 1;
      for (++i; i < content.size(); ++i) {
        char d = content[i];
        if (d == '\\' && i + 1 < content.size()) {
          char e = content[++i];
          // Up to three octal digits are read, so "\101" gives byte 65; i then steps back one
          // place so the outer ++i lands on the byte after the digits.
          if (e >= '0' && e <= '7') {
            int v = 0;
            for (int k = 0; k < 3 && i < content.size() && content[i] >= '0' && content[i] <= '7'; ++k, ++i)
              v = v * 8 + (content[i] - '0');
            --i;
            s.push_back(static_cast<char>(v));
          } else {
            // Named escapes become control characters. A backslash before a line end is dropped as
            // a continuation, and any other escaped byte, such as \(, is kept as itself.
            static const std::string from = "nrtbf", to = "\n\r\t\b\f";
            size_t k = from.find(e);
            if (k != std::string::npos) s.push_back(to[k]);
            else if (e != '\n' && e != '\r') s.push_back(e);
          }
        } else if (d == '(') {
          // Unescaped parentheses nest, and only the one that brings depth back to 0 ends the
          // string, so "(a(b)c)" gives "a(b)c".
          ++depth;
          s.push_back(d);
        } else if (d == ')') {
          if (--depth == 0) break;
          s.push_back(d);
        } else {
          s.push_back(d);
        }
      }
      out.push_back(s);
    } else if (c == '<' && i + 1 < content.size() && content[i + 1] != '<') {
      size_t end = content.find('>', i);
      if (end == std::string::npos) break;
      std::string hex, s;
      // Whitespace and other non-hex bytes are skipped, and an odd digit count gets a trailing 0,
      // so "<41 4>" gives "A@".
      for (size_t k = i + 1; k < end; ++k)
        if (std::isxdigit(static_cast<unsigned char>(content[k]))) hex.push_back(content[k]);
      if (hex.size() % 2) hex.push_back('0');
      for (size_t k = 0; k < hex.size(); k += 2) s.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
      out.push_back(s);
      i = end;
    } else if (c == '<') {
      // Skipping the second '<' of "<<" stops it being read as the start of a hex string.
      ++i;  // a dictionary
    }
  }
  return out;
}

// The byte length of codes in a codespace range, from its high end.
int CodeBytes(const TCMapCodespaceRange& r) {
  // Ranges are sized by their upper end: a High of 0x8140 gives 2 bytes, 0x41 gives 1.
  return r.High > 0xFFFFFF ? 4 : r.High > 0xFFFF ? 3 : r.High > 0xFF ? 2 : 1;
}

struct TLoadedCMap {
  std::unique_ptr<TCMap> Own, Parent;
};

// A parent is loaded only when the CMap names one, and Parent stays null if none is named or
// loading fails.
TLoadedCMap LoadWithParent(const std::string& name) {
  TLoadedCMap l;
  l.Own = ReadPredefinedCMap(name);
  if (l.Own && !l.Own->ParentCMapName.empty()) l.Parent = ReadPredefinedCMap(l.Own->ParentCMapName);
  return l;
}

// Splits bytes into codes by the codespace ranges and maps each code to
// Unicode: through the CMap to a CID, then through the collection's table.
std::u16string DecodeByPredefined(const std::string& bytes, const TLoadedCMap& cmap, TWordPairList& cidToUnicode) {
  // Uses the CMap's own codespace ranges, or the parent's when it has none of its own.
  const auto& ranges = cmap.Own->CodeSpaceList.empty() && cmap.Parent ? cmap.Parent->CodeSpaceList
                                                                       : cmap.Own->CodeSpaceList;
  std::u16string text;
  size_t i = 0;
  while (i < bytes.size()) {
    int length = 0;
    uint32_t code = 0;
    // Tries lengths 1 to 4 and keeps the shortest whose big-endian value lies in a range of that
    // length. For example, bytes 81 40, with a 2-byte range covering 8140 and no 1-byte range
    // holding 81, give code 0x8140 of length 2.
    for (int n = 1; n <= 4 && !length; ++n) {
      if (i + n > bytes.size()) break;
      uint32_t c = 0;
      for (int k = 0; k < n; ++k) c = (c << 8) | static_cast<uint8_t>(bytes[i + k]);
      for (const auto& r : ranges)
        if (CodeBytes(r) == n && r.Low <= c && c <= r.High) length = n, code = c;
    }
    // A byte that starts no valid code is taken alone as a 1-byte code, so decoding always moves
    // forward.
    if (!length) length = 1, code = static_cast<uint8_t>(bytes[i]);
    i += length;
    uint16_t units[4];
    int n = cmap.Own->MapCodeByRanges(code, units);
    // Codes the CMap does not map go to the parent, and codes that neither maps are dropped.
    if (n <= 0 && cmap.Parent) n = cmap.Parent->MapCodeByRanges(code, units);
    if (n <= 0) continue;
    // units[0] is taken as a CID and turned into Unicode by the collection's table; a zero result
    // adds nothing.
    uint16_t u = cidToUnicode.Find(units[0]);
    if (u) text.push_back(static_cast<char16_t>(u));
  }
  return text;
}

// Two-byte codes that are CIDs (Identity-H): through the ToUnicode CMap, and
// through the collection's table where it has no entry.
std::u16string DecodeByToUnicode(const std::string& bytes, const TCMap& toUnicode,
                                 TWordPairList& cidToUnicode) {
  std::u16string text;
  // Reads big-endian byte pairs; a trailing odd byte is ignored.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint16_t code = static_cast<uint16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]));
    uint16_t units[4];
    int n = toUnicode.MapCodeByRanges(code, units);
    for (int k = 0; k < n; ++k) text.push_back(static_cast<char16_t>(units[k]));
    // The code itself is looked up as a CID only when ToUnicode yields no units for it.
    if (n <= 0 && cidToUnicode.Find(code)) text.push_back(static_cast<char16_t>(cidToUnicode.Find(code)));
  }
  return text;
}

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    // The lead byte sets the length: 110xxxxx means two bytes, 1110xxxx three, and anything else
    // four. A sequence cut short at the end uses only the bytes present.
    if (c < 0x80) cp = c, n = 1;
    else if (c >> 5 == 6) cp = c & 0x1F, n = 2;
    else if (c >> 4 == 14) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    // Values above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving D83D
    // DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::u16string WithoutSpace(std::u16string s) {
  // Removes every byte up to 0x20, the no-break space and the ideographic space, so spacing and
  // line breaks on either side do not affect the comparison.
  std::erase_if(s, [](char16_t c) { return c <= 0x20 || c == 0x3000 || c == 0xA0 || c == 0x0C; });
  return s;
}

// pdftotext's text of the first page, run without a shell.
bool PeerText(const fs::path& pdf, std::string& text) {
  // The child's stdout is the pipe's write end, the child closes the read end, and its stderr goes
  // to /dev/null; -l 1 stops after page one and "-" sends the text to stdout.
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string file = pdf.string();
  char* argv[] = {const_cast<char*>("pdftotext"), const_cast<char*>("-q"), const_cast<char*>("-enc"),
                  const_cast<char*>("UTF-8"), const_cast<char*>("-l"), const_cast<char*>("1"), file.data(),
                  const_cast<char*>("-"), nullptr};
  pid_t pid;
  int rc = posix_spawnp(&pid, "pdftotext", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end so that read sees end of file once the child exits;
  // otherwise the loop below would block.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  // Reading everything before waitpid keeps the child from stalling on a full pipe.
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts, though any output read before a failure stays in
  // text.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(CMapCorpus, CJKCodesMapToThePeersText) {
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or not a folder";
  struct Case {
    const char* File;
    const char* CMap;  // a predefined CMap, or nullptr for the file's ToUnicode CMap
    int CodePage;
  } cases[] = {
      {"render/90ms_rksj_h_sample.pdf", "90ms-RKSJ-H", 932},
      {"render/issue2128r.pdf", "GBK-EUC-H", 936},
      {"render/issue3521.pdf", "GBKp-EUC-H", 936},
      {"render/issue8372.pdf", "UniGB-UTF16-H", 936},
      {"render/issue5010.pdf", nullptr, 949},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    fs::path path = fs::path(corpus) / c.File;
    // A case whose file is absent from the corpus is skipped, while a missing pdftotext skips the
    // whole test.
    if (!fs::exists(path)) continue;
    std::string peer;
    if (!PeerText(path, peer)) GTEST_SKIP() << "pdftotext is not installed";
    auto streams = StreamsOf(ReadFile(path));
    std::u16string ours;
    if (c.CMap) {
      TLoadedCMap cmap = LoadWithParent(c.CMap);
      ASSERT_TRUE(cmap.Own);
      for (const auto& s : streams) {
        // Only streams holding Tj or TJ are treated as page content, and every string in them is
        // decoded.
        if (s.find("Tj") == std::string::npos && s.find("TJ") == std::string::npos) continue;
        for (const auto& str : StringsOf(s)) ours += DecodeByPredefined(str, cmap, *GetCIDToUnicodeMap(c.CodePage));
      }
    } else {
      std::unique_ptr<TCMap> toUnicode;
      // When several streams look like CMaps, the last one wins.
      for (const auto& s : streams)
        if (LooksLikeCMap(s)) toUnicode = ParseCMap("ToUnicode", s);
      ASSERT_TRUE(toUnicode);
      for (const auto& s : streams) {
        if (s.find("Tj") == std::string::npos && s.find("TJ") == std::string::npos) continue;
        for (const auto& str : StringsOf(s)) ours += DecodeByToUnicode(str, *toUnicode, *GetCIDToUnicodeMap(c.CodePage));
      }
    }
    // The decoded text must be non-empty, and equal to pdftotext's once all spacing is removed
    // from both.
    EXPECT_FALSE(WithoutSpace(ours).empty());
    EXPECT_EQ(WithoutSpace(ours), WithoutSpace(Utf8ToUtf16(peer)));
  }
}
