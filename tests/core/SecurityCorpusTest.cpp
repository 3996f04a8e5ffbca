// SPDX-License-Identifier: Apache-2.0
// Encrypted files of the corpus: each opens with its password, a wrong one is refused,
// and every stream decrypts to the bytes qpdf gives for it (qpdf's JSON output keeps
// the file's object numbers and, with no decoding, carries the decrypted raw data).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/Document.h"
#include "core/TextConversion.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"

namespace {

// Empty, and the tests skip, when the corpus is absent (a user's clone).
std::string CorpusDir() { return CorpusRoot(); }

// Runs qpdf through the shell with all output discarded; only a zero status from std::system
// counts, so a missing qpdf, or a shell that cannot run it, skips the tests that need it.
bool HaveQpdf() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// Reads the whole file in binary mode so bytes pass unchanged; a file that cannot be opened gives
// an empty string, because the failed stream copies nothing into ss.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Wraps s in single quotes for the shell and turns each embedded quote into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s', so a password or path always reaches qpdf
// as one argument.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Adds six bits per alphabet character to val. bits starts at -8, so a byte is emitted once eight
// bits are pending. Anything else, including '=' padding, is skipped. Traced on TWE=: T gives bits
// -2; W gives 1238 with bits 4, emitting 1238>>4 = 77 'M'; E gives 79236 with bits 2, emitting
// (79236>>2)&0xFF = 97 'a'. The result is "Ma".
std::string Base64Decode(const std::string& in) {
  std::string out;
  int val = 0, bits = -8;
  for (unsigned char c : in) {
    int d;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    else if (c >= '0' && c <= '9') d = c - '0' + 52;
    else if (c == '+') d = 62;
    else if (c == '/') d = 63;
    else continue;
    val = (val << 6) + d;
    bits += 6;
    if (bits >= 0) {
      out += static_cast<char>((val >> bits) & 0xFF);
      bits -= 8;
    }
  }
  return out;
}

// Object number -> decrypted raw stream data, from qpdf.
std::map<int, std::string> QpdfStreams(const std::string& file, const std::string& password) {
  // Uses one fixed file under the build folder; each call overwrites it and removes it once it has
  // been read.
  const std::string tmp = std::string(VELOMIRA_BINARY_DIR) + "/security-corpus.json";
  // --decode-level=none leaves the stream filters applied, so the bytes compared are decrypted but
  // still encoded, matching what RawData gives here. Inline stream data puts them in the JSON as
  // base64.
  const std::string cmd = "qpdf --json=2 --json-key=qpdf --decode-level=none --json-stream-data=inline --password=" +
                          Quote(password) + " " + Quote(file) + " > " + Quote(tmp) + " 2>/dev/null";
  std::map<int, std::string> out;
  const int rc = std::system(cmd.c_str());
  // Exit status 3 is qpdf's success with warnings. Any other failure returns an empty map, which
  // the caller asserts against.
  if (rc != 0 && WEXITSTATUS(rc) != 3) return out;
  const std::string json = ReadFile(tmp);
  std::remove(tmp.c_str());
  size_t pos = 0;
  // Scans the text for each "obj: key instead of parsing JSON. The object's data is taken only
  // when its "stream" and "data" keys both come before the next object's key; otherwise the object
  // is skipped.
  while ((pos = json.find("\"obj:", pos)) != std::string::npos) {
    // atoi stops at the first non-digit, so text such as obj:12 0 R yields 12.
    const int number = std::atoi(json.c_str() + pos + 5);
    const size_t next = json.find("\"obj:", pos + 5);
    const size_t stream = json.find("\"stream\": {", pos);
    // Moving past the current key before any continue stops the next find from matching the same
    // key again.
    pos += 5;
    if (stream == std::string::npos || stream > next) continue;
    const size_t data = json.find("\"data\": \"", stream);
    if (data == std::string::npos || data > next) continue;
    const size_t start = data + 9;
    // Base64 text holds no quote characters, so the next quote closes the value.
    const size_t end = json.find('"', start);
    out[number] = Base64Decode(json.substr(start, end - start));
  }
  return out;
}

// Any completed run is accepted here; the text is only searched for phrases, so missing or empty
// output leaves every permission read as not allowed.
std::string QpdfShowEncryption(const std::string& file, const std::string& password) {
  const std::string tmp = std::string(VELOMIRA_BINARY_DIR) + "/security-show.txt";
  const std::string cmd = "qpdf --show-encryption --password=" + Quote(password) + " " + Quote(file) + " > " +
                          Quote(tmp) + " 2>/dev/null";
  if (std::system(cmd.c_str()) == -1) return {};
  std::string text = ReadFile(tmp);
  std::remove(tmp.c_str());
  return text;
}

// A revision or keyBits of 0 means that value of the file is not checked.
struct Case {
  const char* file;
  const char* password;  // one that opens it
  int pages;
  int revision;
  int keyBits;
};

// Paths are relative to the corpus folder, and a file is listed once for each password that should
// open it.
const Case kCases[] = {
    {"structure/enc-R2,V1.pdf", "", 30, 2, 40},
    {"structure/enc-R2,V1,O=master.pdf", "", 30, 2, 40},
    {"structure/enc-R2,V1,O=master.pdf", "master", 30, 2, 40},
    {"structure/enc-R2,V1,U=view,O=master.pdf", "view", 30, 2, 40},
    {"structure/enc-R2,V1,U=view,O=master.pdf", "master", 30, 2, 40},
    {"structure/enc-R2,V1,U=view,O=view.pdf", "view", 30, 2, 40},
    {"structure/enc-R3,V2,O=master.pdf", "", 30, 3, 128},
    {"structure/enc-R3,V2,O=master.pdf", "master", 30, 3, 128},
    {"structure/enc-R3,V2,U=view,O=view.pdf", "view", 30, 3, 128},
    {"structure/V4.pdf", "", 30, 4, 128},
    {"structure/metadata-crypt-filter.pdf", "", 30, 4, 128},
    {"structure/enc-XI-R6,V5,O=master.pdf", "", 30, 6, 256},
    {"structure/enc-XI-R6,V5,O=master.pdf", "master", 30, 6, 256},
    {"structure/enc-XI-R6,V5,U=view,attachments,cleartext-metadata.pdf", "view", 30, 6, 256},
    {"structure/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "wwwww", 30, 6, 256},
    {"structure/pages-copy-encryption.pdf", "user", 2, 0, 0},
    {"documents/005-libreoffice-writer-password__libreoffice-writer-password.pdf", "openpassword", 1, 0, 0},
    {"render/print_protection.pdf", "password", 1, 0, 0},
    // Streams through a crypt filter, strings through /Identity.
    {"render/bug1782186.pdf", "Hello", 1, 4, 128},
};

// Loads from an in-memory copy of the file. These tests expect 0 when the password opens it and 1
// when it is refused.
int Load(TPDFDocument& doc, const std::string& path, const std::u16string& password) {
  TMemoryStream stream(ReadFile(path));
  return doc.LoadFromStream(stream, password);
}

// Widens each char to one UTF-16 unit, which is right only for ASCII passwords like those in
// kCases.
std::u16string Wide(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

TEST(SecurityCorpus, OpensAndDecryptsLikeQpdf) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " with \"" + c.password + "\"");
    const std::string path = dir + "/" + c.file;
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, path, Wide(c.password)), 0);
    EXPECT_EQ(doc.GetEncryptionState(), 1);
    if (c.revision != 0) {
      EXPECT_EQ(doc.Security.Revision, c.revision);
    }
    if (c.keyBits != 0) {
      EXPECT_EQ(doc.GetKeyBits(), c.keyBits);
    }

    const std::map<int, std::string> expected = QpdfStreams(path, c.password);
    // An empty map means qpdf failed or found no streams; either way the comparison below would
    // check nothing.
    ASSERT_FALSE(expected.empty());
    int compared = 0;
    for (const auto& [number, bytes] : expected) {
      TPDFIndObj* ind = doc.FindIndObj(number);
      if (ind == nullptr) continue;  // objects qpdf made itself (none in these files)
      const auto* stream = PDFObjectAs<TPDFStream>(ind->GetObject());
      ASSERT_NE(stream, nullptr) << "object " << number;
      EXPECT_EQ(stream->RawData(), bytes) << "object " << number;
      ++compared;
    }
    EXPECT_GT(compared, 0);

    // Permissions as qpdf reads them.
    const std::string shown = QpdfShowEncryption(path, c.password);
    auto qpdfAllows = [&](const std::string& what) {
      return shown.find(what + ": allowed") != std::string::npos;
    };
    // qpdf's two print permissions collapse into item 3's three codes: 4 for high resolution, 10
    // for low resolution only, 5 for neither.
    const int print = qpdfAllows("print high resolution") ? 4 : qpdfAllows("print low resolution") ? 10 : 5;
    EXPECT_EQ(doc.GetSecurityItemCode(3), print);
    const std::pair<int, const char*> items[] = {
        {4, "modify other"},          {5, "extract for any purpose"},   {6, "modify annotations"},
        {7, "modify forms"},          {8, "extract for accessibility"}, {9, "modify document assembly"}};
    for (const auto& [item, what] : items)
      EXPECT_EQ(doc.GetSecurityItemCode(item), qpdfAllows(what) ? 6 : 5) << what;
    EXPECT_EQ(doc.GetSecurityItemCode(0), 1);
    // Item 1 is 2 when qpdf shows an empty user password and 3 otherwise.
    EXPECT_EQ(doc.GetSecurityItemCode(1), shown.find("User password = \n") != std::string::npos ? 2 : 3);
    EXPECT_EQ(doc.GetEncryptionKind(), 1);

    // The given password is tried after the empty one and its result stands, so a
    // wrong password is refused even where the empty one would have done.
    TPDFDocument wrong;
    EXPECT_EQ(Load(wrong, path, u"not the password"), 1);
  }
}

// Every encrypted file of the corpus that qpdf opens with the password the
// corpus gives for it opens here with that password too.
TEST(SecurityCorpus, EveryFileQpdfOpensOpensHere) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
  int checked = 0;
  for (const TCorpusReference& row : ReadCorpusReference(dir)) {
    // Rows marked - or (unknown) carry no password to try; (empty) stands for the empty password.
    if (row.Password == "-" || row.Password == "(unknown)") continue;
    const std::string password = row.Password == "(empty)" ? "" : row.Password;
    const std::string path = dir + "/" + row.Path;
    const int rc = std::system(("qpdf --show-npages --password=" + Quote(password) + " " + Quote(path) +
                                " >/dev/null 2>&1").c_str());
    // Any outcome other than success or success with warnings (3) means qpdf itself cannot open
    // the file with that password, so the row is neither checked nor counted.
    if (rc == -1 || (WEXITSTATUS(rc) != 0 && WEXITSTATUS(rc) != 3)) continue;
    ++checked;
    TPDFDocument doc;
    // UTF8ToWide, since corpus passwords need not be ASCII.
    EXPECT_EQ(Load(doc, path, UTF8ToWide(password)), 0) << row.Path;
  }
  // Fails if the reference list gave no file that qpdf could open, which would otherwise pass
  // vacuously.
  EXPECT_GT(checked, 0);
}

// Files whose password nobody knows: recognised, and refused rather than unreadable.
TEST(SecurityCorpus, UnknownPasswordsAreRefused) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  for (const char* file : {"structure/c-r4.pdf", "structure/c-r6-in.pdf", "structure/encrypted-40-bit-R3.pdf",
                           "structure/short-O-U.pdf", "structure/enc-XI-long-password.pdf",
                           "render/saslprep-r6.pdf"}) {
    SCOPED_TRACE(file);
    TPDFDocument doc;
    // The empty password must be refused with 1, which is distinct from a load that fails for
    // other reasons.
    EXPECT_EQ(Load(doc, dir + "/" + file, u""), 1);
  }
}

}  // namespace
