// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "core/Utilities.h"
#include "platform/PlatformText.h"

namespace {


// SetUp fetches the temporary folder. Name records every full path it builds, so TearDown deletes
// those files even when a test stops early. Files reached through other paths are not removed.
class WideFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = GetWideTempPath();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    for (const auto& n : made_) DeleteWideFile(n);
  }
  std::u16string Name(const std::u16string& leaf) {
    made_.push_back(dir_ + leaf);
    return made_.back();
  }
  std::u16string dir_;
  std::vector<std::u16string> made_;
};

TEST_F(WideFiles, NonAsciiNameRoundTrips) {
  // Greek, CJK, an accented letter and a character outside the BMP.
  const std::u16string name = Name(u"\u03B1\u03B2-\u6587\u66F8-\u00E9\U0001F600.pdf");
  // The explicit length keeps the embedded NUL and the 0xFF byte, so the 12-byte round trip checks
  // binary content.
  const std::string payload = std::string("%PDF-1.7\n\0\xFF", 12);
  {
    // The inner scope closes the writer before the file is checked and reopened.
    TKestrelWideFileStream out(name, fmCreate);
    EXPECT_EQ(out.Write(payload.data(), payload.size()), payload.size());
  }
  EXPECT_TRUE(WideFileExists(name));
  EXPECT_TRUE(FindWideFile(name));
  // The system sees the UTF-8 form of the name.
  struct stat st;
  ASSERT_EQ(stat(PlatformFileName(name).c_str(), &st), 0);
  EXPECT_NE(PlatformFileName(name).find("\xCE\xB1\xCE\xB2-\xE6\x96\x87"), std::string::npos);

  TKestrelWideFileStream in(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(in.Size(), static_cast<int64_t>(payload.size()));
  std::string back(payload.size(), '\0');
  EXPECT_EQ(in.Read(back.data(), back.size()), payload.size());
  EXPECT_EQ(back, payload);
  EXPECT_EQ(in.Read(back.data(), 1), 0u);
  // Seeking 3 back from the end of 12 bytes gives 9. A seek to before the start returns -1 and
  // leaves the position at 9.
  EXPECT_EQ(in.Seek(-3, TSeekOrigin::soEnd), 9);
  EXPECT_EQ(in.Seek(-100, TSeekOrigin::soCurrent), -1);
  EXPECT_EQ(in.Position(), 9);
  // A stream opened for reading does not write.
  EXPECT_EQ(in.Write("x", 1), 0u);
  EXPECT_TRUE(DeleteWideFile(name));
  EXPECT_FALSE(WideFileExists(name));
  // A second delete of the same file returns false.
  EXPECT_FALSE(DeleteWideFile(name));
}

TEST_F(WideFiles, OpenFailuresRaiseError) {
  const std::u16string missing = dir_ + u"no-such-file.pdf";
  try {
    // A missing file opened with mode 32 throws EFCreateError, and its message is just "Error".
    TKestrelWideFileStream s(missing, 32);
    FAIL() << "opened a missing file";
  } catch (const EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Error");
  }
  // A folder is not a file, under any mode.
  EXPECT_THROW(TKestrelWideFileStream(dir_, 32), EFCreateError);
  EXPECT_FALSE(WideFileExists(dir_));
  // A NUL inside the name must not open the part before it.
  const std::u16string real = Name(u"real.pdf");
  // The unnamed stream creates real.pdf and is destroyed at the end of the statement, so the file
  // exists but is closed.
  TKestrelWideFileStream(real, fmCreate);
  EXPECT_THROW(TKestrelWideFileStream(real + std::u16string(1, u'\0') + u"x", 32), EFCreateError);
  EXPECT_FALSE(WideFileExists(real + std::u16string(1, u'\0') + u"x"));
  // Modes outside the table.
  for (uint16_t mode : {uint16_t{3}, uint16_t{0x50}, uint16_t{0xF2}})
    EXPECT_THROW(TKestrelWideFileStream(real, 0, mode), EFCreateError) << mode;
  // The third constructor argument is checked against a fixed set of values. The three above
  // throw, and these four open the existing file.
  for (uint16_t mode : {uint16_t{0}, uint16_t{0x12}, uint16_t{0x21}, uint16_t{0x42}})
    EXPECT_NO_THROW(TKestrelWideFileStream(real, 0, mode)) << mode;
  // OpenWideFileHandle reports failure with nullptr instead of throwing.
  EXPECT_EQ(OpenWideFileHandle(missing, 0), nullptr);
  EXPECT_NE(OpenWideFileHandle(real, 2), nullptr);
}

// SetSize cuts the ten written bytes to 4, reopening with fmCreate truncates the file to 0 bytes,
// and CreateWideFile then returns a writable handle to the existing file.
TEST_F(WideFiles, CreateTruncatesAndSetSize) {
  const std::u16string name = Name(u"t.bin");
  {
    auto s = OpenWideFileStream(name, fmCreate);
    s->WriteString("0123456789");
    EXPECT_TRUE(s->SetSize(4));
    EXPECT_EQ(s->Size(), 4);
  }
  {
    TKestrelWideFileStream s(name, fmCreate);
    EXPECT_EQ(s.Size(), 0);
  }
  auto h = CreateWideFile(name);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Write("ab", 2), 2u);
}

// The temporary folder must be a directory owned by the current user with mode 0700. It must end
// in "/" so leaf names can be appended, and it must be the same on each call. CreateExclusive
// fails when the file already exists, and it creates the file with mode 0600.
TEST_F(WideFiles, TempFolderIsPrivate) {
  struct stat st;
  const std::string path = PlatformFileName(dir_);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  EXPECT_EQ(dir_.back(), u'/');
  EXPECT_EQ(GetWideTempPath(), dir_);
  TPlatformFile f;
  const std::u16string name = Name(u"excl.tmp");
  EXPECT_TRUE(f.CreateExclusive(name));
  TPlatformFile again;
  EXPECT_FALSE(again.CreateExclusive(name));
  ASSERT_EQ(stat(PlatformFileName(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Names split at the last "/": the file part follows it and the path part keeps it. The extension
// starts at the last dot of the file part, so "/a.b/c" has none and ".hidden" is all extension.
TEST(WidePaths, SplitAtSlash) {
  struct Case {
    std::u16string name, file, path, ext;
  } cases[] = {
      {u"/a.b/c", u"c", u"/a.b/", u""},
      {u"/a/c.tar.gz", u"c.tar.gz", u"/a/", u".gz"},
      {u"plain.pdf", u"plain.pdf", u"", u".pdf"},
      {u"dir/", u"", u"dir/", u""},
      {u"", u"", u"", u""},
      {u"/x/.hidden", u".hidden", u"/x/", u".hidden"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractWideFileName(c.name), c.file);
    EXPECT_EQ(ExtractWideFilePath(c.name), c.path);
    EXPECT_EQ(ExtractWideFileExt(c.name), c.ext);
  }
}

// Inserting 5 bytes at offset 4 while the position is 10 moves the position to 15. Inserting at
// 20, past the position, leaves it at 15. An offset equal to the size appends, and one beyond it
// does nothing.
TEST(InsertIntoStream, MovesTailAndPosition) {
  TMemoryStream s(std::string("0123456789ABCDEF"));
  s.Seek(10, TSeekOrigin::soBeginning);
  InsertTextIntoStream(s, "xxxxx", 4);
  EXPECT_EQ(s.Bytes(), "0123xxxxx456789ABCDEF");
  EXPECT_EQ(s.Position(), 15);
  InsertTextIntoStream(s, "yy", 20);
  EXPECT_EQ(s.Position(), 15);
  EXPECT_EQ(s.Bytes(), "0123xxxxx456789ABCDEyyF");
  InsertTextIntoStream(s, "", 0);
  InsertTextIntoStream(s, "z", 99);  // beyond the end: nothing
  EXPECT_EQ(s.Bytes().size(), 23u);
  InsertTextIntoStream(s, "<", 0);
  InsertTextIntoStream(s, ">", s.Size());
  EXPECT_EQ(s.Bytes(), "<0123xxxxx456789ABCDEyyF>");

  // A tail of several blocks moves intact.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  TMemoryStream m(big);
  // The whole 200000-byte result must equal the original with every byte from offset 3 shifted by
  // exactly 8.
  InsertTextIntoStream(m, "INSERTED", 3);
  EXPECT_EQ(m.Bytes(), big.substr(0, 3) + "INSERTED" + big.substr(3));
}

// Each of 200 names must be 8 lowercase hex digits, and all 200 must differ.
TEST(Misc, UniqueNamesAndClocks) {
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    const std::string n = MakeUniqueName8();
    ASSERT_EQ(n.size(), 8u);
    EXPECT_EQ(n.find_first_not_of("0123456789abcdef"), std::string::npos) << n;
    names.insert(n);
  }
  EXPECT_EQ(names.size(), 200u);

  TSystemTime t{2001, 1, 0, 1, 0, 0, 0, 0};
  const int64_t since = MillisecondsSinceSystemTime(t, true);
  EXPECT_GT(since, int64_t{700000000} * 1000);
  // A second field of 13 is rejected, and the result is 0.
  TSystemTime bad{2001, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(MillisecondsSinceSystemTime(bad, false), 0);

  EXPECT_TRUE(ProgIdRegistered(u"MSXML2.DOMDocument.6.0"));
  // The lowercase form is accepted, so the look-up ignores case. A different version suffix is
  // rejected.
  EXPECT_TRUE(ProgIdRegistered(u"msxml2.saxxmlreader"));
  EXPECT_FALSE(ProgIdRegistered(u"MSXML2.DOMDocument.5.0"));
  EXPECT_FALSE(ProgIdRegistered(u"Word.Application"));
}

// SetText splits at "\n", and SaveToStream ends every line, the last included, with "\r\n".
TEST(StringListStream, SaveWritesLines) {
  TKestrelStringList list;
  list.SetText("a\nb");
  TMemoryStream s;
  list.SaveToStream(s);
  EXPECT_EQ(s.Bytes(), "a\r\nb\r\n");
}

}  // namespace
