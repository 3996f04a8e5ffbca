// SPDX-License-Identifier: Apache-2.0
// Small documents written again in fewer bytes: what is reached is kept and
// reads back the same, repeated streams are written once, and what cannot be
// rewritten safely is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Document.h"
#include "output/CompactRewrite.h"
#include "tests/common/TestPdfWriter.h"

namespace {

TPDFDictionary* Dict(TPDFObject* obj) {
  if (auto* ref = PDFObjectAs<TPDFIndRef>(obj)) obj = ref->Resolve();
  return PDFObjectAs<TPDFDictionary>(obj);
}

// The reference under key in dict, or nullptr.
TPDFIndRef* RefAt(TPDFDictionary* dict, const char* key) {
  return dict ? PDFObjectAs<TPDFIndRef>(dict->GetValue(key)) : nullptr;
}

// A page whose content's length is an object of its own, two pictures of
// the same bytes under two names, and an object nothing refers to.
std::string PageWithRepeats(const std::string& content) {
  const std::string form = "q 1 0 0 RG 0 0 m 10 10 l S Q";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /XObject << /A 6 0 R /B 7 0 R >> >> >>",
      "<< /Length 5 0 R >>\nstream\n" + content + "\nendstream",
      std::to_string(content.size()),
      TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", form),
      TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", form),
      "<< /Note (left behind) >>",
  });
}

}  // namespace

TEST(CompactRewrite, KeepsWhatIsReachedAndWritesRepeatsOnce) {
  const std::string content = "/A Do 1 0 0 1 50 0 cm /B Do";
  const std::string original = PageWithRepeats(content);
  std::string out;
  ASSERT_TRUE(RewriteCompactPDF(original, out));
  EXPECT_LT(out.size(), original.size());
  EXPECT_NE(out.find("/Type/ObjStm"), std::string::npos);
  EXPECT_NE(out.find("/Type/XRef"), std::string::npos);

  TPDFDocument doc;
  ASSERT_EQ(doc.LoadFromBorrowedBytes(out, u""), 0);
  EXPECT_FALSE(doc.Repaired);
  ASSERT_TRUE(doc.PageTree);
  EXPECT_EQ(doc.PageTree->GetPageCount(), 1);
  TPDFDictionary* page = doc.PageTree->GetPageDictionary(1);
  ASSERT_TRUE(page);
  // Selecting the page at load put its content into an array.
  doc.PageTree->SetAsideUnusedStreams();
  auto* contents = PDFObjectAs<TPDFStream>(RefAt(page, "Contents") ? RefAt(page, "Contents")->Resolve() : nullptr);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->GetDecodedData(), content);
  TPDFDictionary* pictures = Dict(Dict(page->GetValue("Resources"))->GetValue("XObject"));
  ASSERT_TRUE(pictures);
  ASSERT_TRUE(RefAt(pictures, "A") && RefAt(pictures, "B"));
  EXPECT_EQ(RefAt(pictures, "A")->TargetNumber, RefAt(pictures, "B")->TargetNumber);
  // Catalog, pages, page, content, one form, the object stream and the
  // table (numbers 1 to 7): the length, the second form and the lone object
  // are gone.
  EXPECT_NE(out.find("/Size 8/"), std::string::npos);
  EXPECT_EQ(out.find("left behind"), std::string::npos);

  // A second pass finds nothing more to leave out.
  std::string again;
  ASSERT_TRUE(RewriteCompactPDF(out, again));
  EXPECT_EQ(again, out);
}

TEST(CompactRewrite, LeavesAloneWhatItCannotRewriteSafely) {
  const std::string whole = PageWithRepeats("/A Do");
  std::string damaged = whole;
  damaged.replace(damaged.rfind("startxref") + 10, 3, "999");
  std::string older = whole;
  older.replace(older.find("3 0 obj"), 7, "3 1 obj");
  older.replace(older.find("[3 0 R]"), 7, "[3 1 R]");
  // A standard security handler whose password is not the empty one.
  std::string encrypted = whole;
  encrypted.insert(encrypted.find("<<", encrypted.rfind("trailer")) + 2,
                   " /Encrypt << /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + std::string(64, '1') +
                       "> /U <" + std::string(64, '2') + "> >> /ID [<00> <00>]");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no PDF at all", "hello"},
      {"a damaged table (the file is repaired at load)", damaged},
      {"an object of an older generation", older},
      {"an encrypted file", encrypted},
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    EXPECT_FALSE(RewriteCompactPDF(c.bytes, out)) << c.name;
    EXPECT_EQ(out, "untouched") << c.name;
  }
}
