// SPDX-License-Identifier: Apache-2.0
// The security handler on files that qpdf encrypts in the test, one per cipher and
// revision: user and owner passwords open them, the decrypted content equals the
// original, clear-text metadata stays as stored; and the dictionary rules on small
// dictionaries built in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Document.h"
#include "platform/Stream.h"

namespace {

// One folder per test: ctest runs the tests side by side.
std::string TestDir() {
  return std::string(VELOMIRA_BINARY_DIR) + "/security-test/" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}
const std::string kContent = "BT /F1 12 Tf 72 720 Td (Hello secret) Tj ET";
const std::string kXmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>plain metadata</x:xmpmeta>";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool RunTool(const std::string& cmd) {
  const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
  return rc != -1 && (WEXITSTATUS(rc) == 0 || WEXITSTATUS(rc) == 3);
}

// A small unencrypted file, tidied by qpdf (it writes the table).
bool MakePlainFile() {
  if (!RunTool("qpdf --version")) return false;
  const std::string kDir = TestDir();
  std::filesystem::create_directories(kDir);
  std::ofstream out(kDir + "/loose.pdf", std::ios::binary);
  out << "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>\nendobj\n"
      << "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      << "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n"
      << "4 0 obj\n<< /Length " << kContent.size() << " >>\nstream\n" << kContent << "\nendstream\nendobj\n"
      << "5 0 obj\n<< /Type /Metadata /Subtype /XML /Length " << kXmp.size() << " >>\nstream\n" << kXmp
      << "\nendstream\nendobj\n6 0 obj\n<< /Title (Secret title) >>\nendobj\n"
      << "trailer\n<< /Root 1 0 R /Info 6 0 R /Size 7 >>\n%%EOF\n";
  out.close();
  return RunTool("qpdf --object-streams=disable --compress-streams=n " + kDir + "/loose.pdf " + kDir + "/plain.pdf");
}

int Load(TPDFDocument& doc, const std::string& bytes, const std::u16string& password) {
  TMemoryStream stream(bytes);
  return doc.LoadFromStream(stream, password);
}

// The decoded data of the first stream whose dictionary has that Type (empty type:
// the page's content stream).
std::string StreamOf(TPDFDocument& doc, std::string_view type) {
  for (auto& ind : doc.IndirectObjects) {
    auto* s = PDFObjectAs<TPDFStream>(ind->GetObject());
    if (s != nullptr && s->Dictionary->GetTypeName() == type) return type.empty() ? s->GetDecodedData() : std::string(s->RawData());
  }
  return {};
}

std::string InfoTitle(TPDFDocument& doc) {
  auto* info = PDFObjectAs<TPDFDictionary>(doc.Trailer->GetValue("Info", true));
  return info != nullptr ? info->GetText("Title") : std::string();
}

struct Variant {
  const char* name;
  const char* qpdfArgs;  // after "--encrypt user owner"
  int revision;
  int keyBits;
  int cipher;  // 1 RC4, 2 AES-128, 3 AES-256
  int level;   // security item 10
  bool clearMetadata;
};

const Variant kVariants[] = {
    {"rc4-40", "40", 2, 40, 1, 7, false},
    {"rc4-128", "128 --use-aes=n", 3, 128, 1, 8, false},
    {"aes-128", "128 --use-aes=y", 4, 128, 2, 12, false},
    {"aes-128-clear", "128 --use-aes=y --cleartext-metadata", 4, 128, 2, 12, true},
    {"aes-256", "256", 6, 256, 3, 15, false},
    {"aes-256-clear", "256 --cleartext-metadata", 6, 256, 3, 15, true},
};

TEST(SecurityHandler, QpdfEncryptedFilesOpenWithEitherPassword) {
  if (!MakePlainFile()) GTEST_SKIP() << "qpdf not installed";
  const std::string kDir = TestDir();
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::string file = kDir + "/" + v.name + ".pdf";
    ASSERT_TRUE(RunTool(std::string("qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n --encrypt user owner ") +
                    v.qpdfArgs + " -- " + kDir + "/plain.pdf " + file));
    const std::string bytes = ReadFile(file);

    TPDFDocument user;
    ASSERT_EQ(Load(user, bytes, u"user"), 0);
    EXPECT_TRUE(user.UserAccess);
    EXPECT_FALSE(user.OwnerAccess);
    EXPECT_EQ(user.Security.Revision, v.revision);
    EXPECT_EQ(user.GetKeyBits(), v.keyBits);
    EXPECT_EQ(user.GetCipher(), v.cipher);
    EXPECT_EQ(user.GetSecurityItemCode(10), v.level);
    EXPECT_EQ(user.GetSecurityItemCode(11), 3);
    EXPECT_EQ(user.GetSecurityItemCode(12), 2);
    EXPECT_EQ(StreamOf(user, ""), kContent);
    EXPECT_EQ(InfoTitle(user), "Secret title");
    // Metadata is always readable; kept in the clear it was never encrypted.
    EXPECT_EQ(StreamOf(user, "Metadata"), kXmp);
    if (v.clearMetadata) {
      EXPECT_NE(bytes.find(kXmp), std::string::npos);
    }

    TPDFDocument owner;
    ASSERT_EQ(Load(owner, bytes, u"owner"), 0);
    EXPECT_TRUE(owner.OwnerAccess);
    EXPECT_FALSE(owner.UserAccess);
    EXPECT_FALSE(owner.PassedBoth);
    EXPECT_EQ(StreamOf(owner, ""), kContent);
    EXPECT_EQ(InfoTitle(owner), "Secret title");

    TPDFDocument wrong;
    EXPECT_EQ(Load(wrong, bytes, u"guess"), 1);
    EXPECT_TRUE(wrong.IndirectObjects.empty());
  }
}

// Dropping the encryption leaves every object read in clear text and marked so;
// a saved copy opens without a password and reads as the original.
TEST(SecurityHandler, RemovedEncryptionLeavesEveryObjectPlain) {
  if (!MakePlainFile()) GTEST_SKIP() << "qpdf not installed";
  const std::string kDir = TestDir();
  for (const Variant& v : {kVariants[1], kVariants[4]}) {
    SCOPED_TRACE(v.name);
    const std::string file = kDir + "/" + v.name + ".pdf";
    ASSERT_TRUE(RunTool(std::string("qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n --encrypt user owner ") +
                        v.qpdfArgs + " -- " + kDir + "/plain.pdf " + file));
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, ReadFile(file), u"owner"), 0);
    ASSERT_TRUE(doc.RemoveEncryption());
    EXPECT_EQ(doc.GetEncryptionState(), 0);
    EXPECT_EQ(doc.Trailer->GetValue("Encrypt"), nullptr);
    for (const auto& ind : doc.IndirectObjects) {
      if (ind->Parsed && ind->Object != nullptr) {
        EXPECT_TRUE(ind->Plain) << ind->ObjectNumber;
      }
    }
    EXPECT_EQ(StreamOf(doc, ""), kContent);
    EXPECT_EQ(InfoTitle(doc), "Secret title");

    const std::string saved = kDir + "/" + v.name + "-open.pdf";
    ASSERT_TRUE(doc.SaveToFile(std::u16string(saved.begin(), saved.end())));
    TPDFDocument reopened;
    ASSERT_EQ(Load(reopened, ReadFile(saved), u""), 0);
    EXPECT_EQ(reopened.GetEncryptionState(), 0);
    EXPECT_EQ(StreamOf(reopened, ""), kContent);
    EXPECT_EQ(InfoTitle(reopened), "Secret title");
  }
}

// An AES-256 file whose owner password is empty: the empty password opens it as
// user only.
TEST(SecurityHandler, EmptyAES256PasswordOpensAsUserWhereItCanElseAsOwner) {
  if (!MakePlainFile()) GTEST_SKIP() << "qpdf not installed";
  const std::string kDir = TestDir();
  // Both passwords empty: user access only. Only the owner password empty:
  // the empty password is the owner's and opens the file (as qpdf does).
  const struct {
    const char* user;
    bool owner;
  } cases[] = {{"", false}, {"user", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const std::string file = kDir + "/aes-256-empty.pdf";
    ASSERT_TRUE(RunTool(std::string("qpdf --encrypt '") + c.user + "' '' 256 --allow-insecure -- " + kDir +
                        "/plain.pdf " + file));
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, ReadFile(file), u""), 0);
    EXPECT_NE(doc.UserAccess, c.owner);
    EXPECT_EQ(doc.OwnerAccess, c.owner);
    EXPECT_EQ(StreamOf(doc, ""), kContent);
    EXPECT_EQ(InfoTitle(doc), "Secret title");
  }
}

// Crypt filters by other names than StdCF, strings left as stored through
// /Identity while streams are encrypted, and the reverse: a qpdf AES-128 file
// edited in place (every edit keeps its length, so the offsets stand).
TEST(SecurityHandler, StringsAndStreamsFollowTheirOwnCryptFilters) {
  if (!MakePlainFile()) GTEST_SKIP() << "qpdf not installed";
  const std::string kDir = TestDir();
  const std::string file = kDir + "/aes-128.pdf";
  ASSERT_TRUE(RunTool("qpdf --object-streams=disable --compress-streams=n --encrypt user owner 128 --use-aes=y -- " +
                      kDir + "/plain.pdf " + file));
  const std::string original = ReadFile(file);
  auto replaced = [](std::string bytes, const std::string& from, std::string to) {
    const size_t at = bytes.find(from);
    if (at == std::string::npos || to.size() > from.size()) return std::string();
    to.resize(from.size(), ' ');
    return bytes.replace(at, from.size(), to);
  };
  // The encrypted title as a plain string of the same length.
  const size_t title = original.find("/Title <");
  ASSERT_NE(title, std::string::npos);
  const size_t titleEnd = original.find('>', title);
  const std::string cipherTitle = original.substr(title, titleEnd + 1 - title);
  std::string plainTitle = "(Plain title)";
  plainTitle.resize(cipherTitle.size() - 7, ' ');
  plainTitle = "/Title " + plainTitle;
  const std::string filter = "<< /CFM /AESV2 /Length 16 >>";

  struct Case {
    const char* name;
    std::string strF, stmF;
    bool plainStrings, plainStreams;
  };
  const Case cases[] = {
      // No StrF: /Identity.
      {"streams by another name, strings as stored", "", "/Fltr1", true, false},
      {"both by another name", "/StrF /Fltr1", "/Fltr1", false, false},
      {"strings encrypted, streams through a None filter", "/StrF /Fltr1", "/P", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = replaced(original, "/CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >>",
                                 "/CF << /Fltr1 " + filter + " /P << /CFM /None >> >>");
    bytes = replaced(bytes, "/StmF /StdCF /StrF /StdCF", "/StmF " + c.stmF + " " + c.strF);
    if (c.plainStrings) bytes = replaced(bytes, cipherTitle, plainTitle);
    ASSERT_FALSE(bytes.empty());
    if (c.plainStreams) {
      // The content stream's ciphertext in place of its plain text: the
      // stream is then the plain content padded with blanks.
      const size_t contents = bytes.find("/Contents ");
      ASSERT_NE(contents, std::string::npos);
      const std::string object = "\n" + std::to_string(std::atoi(bytes.c_str() + contents + 10)) + " 0 obj";
      const size_t at = bytes.find("stream\n", bytes.find(object)) + 7;
      const size_t end = bytes.find("endstream", at);
      bytes.replace(at, end - at, kContent + std::string(end - at - kContent.size(), ' '));
    }
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, bytes, u"user"), 0);
    EXPECT_EQ(StreamOf(doc, "").substr(0, kContent.size()), kContent);
    EXPECT_EQ(InfoTitle(doc).substr(0, 12), c.plainStrings ? "Plain title" : "Secret title");
  }
}

// An RC4 dictionary whose Length is not its key's length: U confirms the
// key of the usual length, so the file opens with it.
TEST(SecurityHandler, RC4KeyLengthThatTheDictionaryMisstates) {
  if (!MakePlainFile()) GTEST_SKIP() << "qpdf not installed";
  const std::string kDir = TestDir();
  const std::string file = kDir + "/rc4-128.pdf";
  ASSERT_TRUE(RunTool("qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n --encrypt user owner "
                      "128 --use-aes=n -- " + kDir + "/plain.pdf " + file));
  std::string bytes = ReadFile(file);
  const size_t length = bytes.find("/Length 128 /O");
  ASSERT_NE(length, std::string::npos);
  bytes.replace(length, 11, "/Length 56 ");
  for (const char16_t* password : {u"user", u"owner"}) {
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, bytes, password), 0);
    EXPECT_EQ(doc.GetKeyBits(), 128);
    EXPECT_EQ(StreamOf(doc, ""), kContent);
    EXPECT_EQ(InfoTitle(doc), "Secret title");
  }
  TPDFDocument wrong;
  EXPECT_NE(Load(wrong, bytes, u"wrong"), 0);
}

// An encrypted file without an ID keeps its encryption: objects are read with the
// key of the file as it stands, then an ID is made and U follows the new key.
TEST(SecurityHandler, FileWithoutIDGetsOneAndStaysEncrypted) {
  if (!MakePlainFile()) GTEST_SKIP() << "qpdf not installed";
  const std::string kDir = TestDir();
  for (const char* args : {"256", "128 --use-aes=y"}) {
    SCOPED_TRACE(args);
    const std::string file = kDir + "/noid.pdf";
    ASSERT_TRUE(RunTool(std::string("qpdf --allow-weak-crypto --encrypt user owner ") + args + " -- " + kDir +
                    "/plain.pdf " + file));
    std::string bytes = ReadFile(file);
    TPDFDocument withID;
    ASSERT_EQ(Load(withID, bytes, u"user"), 0);
    const std::string fileKey = withID.Security.FileKeyForTests();
    if (std::string(args) == "256") {
      // The ID plays no part in the AES-256 key: blank it out in place.
      const size_t id = bytes.rfind("/ID [");
      ASSERT_NE(id, std::string::npos);
      const size_t end = bytes.find(']', id);
      bytes.replace(id, end + 1 - id, std::string(end + 1 - id, ' '));
      TPDFDocument doc;
      ASSERT_EQ(Load(doc, bytes, u"user"), 0);
      EXPECT_NE(doc.Trailer->GetValue("ID"), nullptr);
      EXPECT_NE(doc.Trailer->GetValue("Encrypt"), nullptr);
      EXPECT_EQ(doc.GetEncryptionState(), 1);
      EXPECT_EQ(StreamOf(doc, ""), kContent);
    } else {
      // Revision 4 keys depend on the ID: a new one gives a new key and U, which a
      // fresh read of the dictionary accepts with the same password.
      auto* encrypt = PDFObjectAs<TPDFDictionary>(withID.Trailer->GetValue("Encrypt", true));
      ASSERT_NE(encrypt, nullptr);
      const std::string newID(16, 'N');
      const std::string u = withID.Security.RekeyForFileID(newID);
      ASSERT_EQ(u.size(), 32u);
      EXPECT_NE(withID.Security.FileKeyForTests(), fileKey);
      encrypt->SetValue("U", withID.Store->NewString(u, 1));
      TPDFSecurityHandler fresh;
      fresh.ReadEncryption(true, encrypt, 0, newID);
      fresh.TryPassword(u"user");
      EXPECT_TRUE(fresh.UserAccess);
      EXPECT_EQ(fresh.FileKeyForTests(), withID.Security.FileKeyForTests());
      fresh.TryPassword(u"owner");
      EXPECT_TRUE(fresh.OwnerAccess);
    }
  }
}

// Dictionary rules, on dictionaries parsed from text.
TEST(SecurityHandler, ReadsWhatItCanUse) {
  using H = TPDFSecurityHandler;
  struct Row {
    const char* dict;
    int state;
    int keyBits;
    int32_t permissions;
    uint8_t strings = H::kCipherRC4, streams = H::kCipherRC4;  // for state 1
  };
  const Row rows[] = {
      {"<< /Filter /Standard /V 1 /R 2 /P -3904 >>", 1, 40, -3904},
      {"<< /Filter /Standard /V 1 /R 2 /P 4294963392 >>", 1, 40, -3904},
      {"<< /Filter /Standard /V 2 /R 3 /Length 56 /P -4 >>", 1, 56, -4},
      {"<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /V2 >> >> /StmF /StdCF /StrF /StdCF >>",
       1, 128, 0},
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF >>",
       1, 128, 0, H::kCipherAES128, H::kCipherAES128},
      // Crypt filters go by any name; strings and streams each have their own,
      // /Identity (also when absent) and the method None leave data as stored.
      {"<< /Filter /Standard /V 4 /R 4 /CF << /Mine << /CFM /AESV2 >> >> /StmF /Mine /StrF /Mine >>", 1, 128, 0,
       H::kCipherAES128, H::kCipherAES128},
      {"<< /Filter /Standard /V 4 /R 4 /CF << /Mine << /CFM /AESV2 >> >> /StmF /Mine /StrF /Identity >>", 1, 128, 0,
       H::kCipherNone, H::kCipherAES128},
      {"<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /S << /CFM /V2 >> >> /StrF /S >>", 1, 128, 0,
       H::kCipherRC4, H::kCipherNone},
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /None >> >> /StmF /StdCF /StrF /StdCF >>", 1, 40, 0,
       H::kCipherNone, H::kCipherNone},
      {"<< /Filter /Standard /V 5 /R 6 /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> /StmF /StdCF /StrF /StdCF >>",
       1, 256, 0, H::kCipherAES256, H::kCipherAES256},
      {"<< /Filter /Standard /V 5 /R 6 /CF << /A << /CFM /AESV3 >> >> /StmF /A /StrF /Identity >>", 1, 256, 0,
       H::kCipherNone, H::kCipherAES256},
      // A filter that nothing defines, or a method the version does not have.
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /Other /StrF /StdCF >>", 2, 0, 0},
      {"<< /Filter /Standard /V 5 /R 6 /CF << /StdCF << /CFM /V2 >> >> /StmF /StdCF /StrF /StdCF >>", 2, 0, 0},
      {"<< /Filter /Other /V 2 /R 3 /P -4 >>", 2, 0, -4},
  };
  TPDFStructure store;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dict);
    auto* dict = PDFObjectAs<TPDFDictionary>(store.ParseObject(row.dict));
    ASSERT_NE(dict, nullptr);
    TPDFSecurityHandler h;
    h.ReadEncryption(true, dict, 0, "");
    EXPECT_EQ(h.GetState(), row.state);
    EXPECT_EQ(h.KeyBits, row.keyBits);
    EXPECT_EQ(h.Permissions, row.permissions);
    if (row.state == 1) {
      EXPECT_EQ(h.StringCipher, row.strings);
      EXPECT_EQ(h.StreamCipher, row.streams);
    }
    h.TryPassword(u"");
    if (row.state == 2) {
      EXPECT_FALSE(h.UserAccess || h.OwnerAccess);
    }
  }
}

TEST(SecurityHandler, PasswordBytes) {
  EXPECT_EQ(PasswordToPDFDocBytes(u"caf\u00E9"), "caf\xE9");
  EXPECT_EQ(PasswordToPDFDocBytes(u"\u2022"), "\x80");  // bullet has a PDFDocEncoding code
  EXPECT_EQ(PasswordToUTF8Bytes(u"a\u00A0b\u00ADc"), "a bc");
  EXPECT_EQ(PasswordToUTF8Bytes(std::u16string(200, u'x')).size(), 127u);
}

TEST(SecurityHandler, ObjectKeysLeaveTheEncryptDictionaryAlone) {
  TPDFStructure store;
  auto* dict = PDFObjectAs<TPDFDictionary>(store.ParseObject("<< /Filter /Standard /V 1 /R 2 /P -4 /O <00> /U <00> >>"));
  TPDFSecurityHandler h;
  h.ReadEncryption(true, dict, 7, "");
  EXPECT_TRUE(h.ComputeObjectKey(7, 0).empty());
}

}  // namespace

namespace {

std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// A revision 6 U value whose hash stops at the first round allowed (the 64th):
// counting the rounds one off gives another hash.
TEST(SecurityHandler, R6HashStopsAfterTheRightRound) {
  const std::string u = FromHex(
      "eaae1cc99a9796203a745f0cbdae621ee4590a554f2419ad7d21a9b4fe3bc2d893e7bf3a6aeda3a73e65bacacd208010");
  const std::string password = "user";
  EXPECT_EQ(TPDFSecurityHandler::ComputeR6Hash(password + u.substr(32, 8), password, ""), u.substr(0, 32));
}

}  // namespace
