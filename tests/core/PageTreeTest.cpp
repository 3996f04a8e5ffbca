// SPDX-License-Identifier: Apache-2.0
// The page tree over small files built in memory: lookups in flat, nested and
// damaged trees, page sizes, resources and the content streams of a selected page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/Document.h"
#include "core/PageTree.h"
#include "core/WritingFont.h"
#include "platform/Stream.h"

namespace {

// A file with a classic table; bodies maps object numbers to their text. Object 1
// is the catalog, whose /Pages is object 2.
std::string BuildFile(const std::map<int, std::string>& bodies) {
  std::string s = "%PDF-1.4\n";
  std::map<int, size_t> offsets;
  for (const auto& [number, text] : bodies) {
    offsets[number] = s.size();
    s += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
  }
  const int size = bodies.rbegin()->first + 1;
  const size_t xref = s.size();
  s += "xref\n0 " + std::to_string(size) + "\n";
  for (int n = 0; n < size; ++n) {
    char line[32];
    auto it = offsets.find(n);
    std::snprintf(line, sizeof line, "%010zu %05d %c \n", it != offsets.end() ? it->second : 0,
                  it != offsets.end() ? 0 : 65535, it != offsets.end() ? 'n' : 'f');
    s += line;
  }
  s += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
       "\n%%EOF\n";
  return s;
}

struct Loaded {
  explicit Loaded(std::map<int, std::string> bodies) {
    bodies.emplace(1, "<< /Type /Catalog /Pages 2 0 R >>");
    TMemoryStream stream(BuildFile(bodies));
    result = doc.LoadFromStream(stream, u"");
  }
  TPDFPageTree& tree() { return *doc.PageTree; }
  // The object number of page n, 0 when there is none.
  int PageNumber(int n) {
    TPDFDictionary* page = tree().GetPageDictionary(n);
    return page != nullptr ? page->ObjectNumber : 0;
  }
  TPDFDocument doc;
  int result = -1;
};

std::string Page(const std::string& extra = "") { return "<< /Type /Page /Parent 2 0 R " + extra + " >>"; }

TEST(PDFPageTree, FindsPagesInFlatAndNestedTrees) {
  // Flat: every kid is a page.
  Loaded flat({{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>"},
               {3, Page()}, {4, Page()}, {5, Page()}});
  ASSERT_EQ(flat.result, 0);
  EXPECT_EQ(flat.tree().GetPageCount(), 3);
  EXPECT_EQ(flat.PageNumber(2), 4);
  EXPECT_EQ(flat.PageNumber(0), 0);
  EXPECT_EQ(flat.PageNumber(4), 0);

  // Nested: a Pages node of two pages, then a page; page 3 is found by skipping the node.
  Loaded nested({{2, "<< /Type /Pages /Kids [6 0 R 5 0 R] /Count 3 >>"},
                 {6, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>"},
                 {3, Page()}, {4, Page()}, {5, Page()}});
  ASSERT_EQ(nested.result, 0);
  EXPECT_EQ(nested.PageNumber(1), 3);
  EXPECT_EQ(nested.PageNumber(2), 4);
  EXPECT_EQ(nested.PageNumber(3), 5);
  EXPECT_EQ(nested.tree().CurrentParent, nested.tree().Root);

  // As many kids as pages, but the kids are Pages nodes of one page each.
  Loaded twoLevels({{2, "<< /Type /Pages /Kids [6 0 R 7 0 R] /Count 2 >>"},
                    {6, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>"},
                    {7, "<< /Kids [4 0 R] /Count 1 >>"},  // a node without /Type
                    {3, Page()}, {4, Page()}});
  EXPECT_EQ(twoLevels.PageNumber(1), 3);
  EXPECT_EQ(twoLevels.PageNumber(2), 4);
  auto* ref = PDFObjectAs<TPDFIndRef>(twoLevels.tree().GetPageReference(2));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->TargetNumber, 4);
}

TEST(PDFPageTree, GetPageReferenceKeepsTheLookupState) {
  Loaded nested({{2, "<< /Type /Pages /Kids [6 0 R 5 0 R] /Count 3 >>"},
                 {6, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>"},
                 {3, Page()}, {4, Page()}, {5, Page()}});
  TPDFPageTree& tree = nested.tree();
  tree.GetPageDictionary(1);
  TPDFDictionary* parent = tree.CurrentParent;
  const int32_t number = tree.CurrentNumber;
  auto* ref = PDFObjectAs<TPDFIndRef>(tree.GetPageReference(3));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->TargetNumber, 5);
  EXPECT_EQ(tree.CurrentParent, parent);
  EXPECT_EQ(tree.CurrentNumber, number);
  EXPECT_EQ(nested.doc.PageNumberOfRef(ref), 3);
  EXPECT_EQ(tree.GetPageReference(9), nullptr);
}

TEST(PDFPageTree, RepairsKidsThatNameNoDictionary) {
  // Kid 8 does not exist, kid 9 is a number: both become blank pages in the Kids
  // array. The lookup that repairs them counts on past them.
  Loaded doc({{2, "<< /Type /Pages /Kids [3 0 R 8 0 R 9 0 R 4 0 R] /Count 3 >>"},
              {3, Page()}, {4, Page()}, {9, "42"}});
  ASSERT_EQ(doc.result, 0);
  EXPECT_EQ(doc.PageNumber(2), 4);
  auto* kids = PDFObjectAs<TPDFArray>(doc.tree().Root->GetValue("Kids"));
  ASSERT_EQ(kids->GetCount(), 4);
  for (int i : {1, 2}) {
    auto* blank = PDFObjectAs<TPDFDictionary>(PDFObjectAs<TPDFIndRef>(kids->GetItem(i))->Resolve());
    ASSERT_NE(blank, nullptr) << i;
    EXPECT_EQ(blank->GetTypeName(), "Page");
    EXPECT_EQ(blank->GetValue("MediaBox")->AsString(), "[ 0 0 612 792 ]");
    EXPECT_EQ(blank->GetValue("Parent")->AsString(), "2 0 R");
  }
  // Later lookups count the new pages.
  EXPECT_EQ(doc.PageNumber(2), PDFObjectAs<TPDFIndRef>(kids->GetItem(1))->TargetNumber);
}

TEST(PDFPageTree, DamagedTreesGiveNoPageWithoutHanging) {
  struct Case {
    const char* name;
    std::map<int, std::string> bodies;
    int count;
    int firstPage;  // object number of page 1, 0 for none
  };
  const Case cases[] = {
      // A count above the objects of the file is counted again from the tree.
      {"node lists itself", {{2, "<< /Type /Pages /Kids [2 0 R] /Count 5 >>"}}, 0, 0},
      {"two nodes in a loop",
       {{2, "<< /Type /Pages /Kids [6 0 R] /Count 3 >>"}, {6, "<< /Type /Pages /Kids [7 0 R] /Count 3 >>"},
        {7, "<< /Type /Pages /Kids [6 0 R] /Count 3 >>"}},
       3, 0},
      {"absurd count", {{2, "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>"}, {3, Page()}}, 1, 3},
      {"count too big to hold", {{2, "<< /Type /Pages /Kids [3 0 R] /Count 99999999999 >>"}, {3, Page()}}, 1, 3},
      {"negative count", {{2, "<< /Type /Pages /Kids [3 0 R] /Count -5 >>"}, {3, Page()}}, 0, 0},
      {"Kids not an array", {{2, "<< /Type /Pages /Kids 3 0 R /Count 1 >>"}, {3, Page()}}, 1, 0},
      {"direct kids", {{2, "<< /Type /Pages /Kids [<< /Type /Page >>] /Count 1 >>"}}, 1, 0},
  };
  for (const Case& c : cases) {
    Loaded doc(c.bodies);
    ASSERT_EQ(doc.result, 0) << c.name;
    EXPECT_EQ(doc.tree().GetPageCount(), c.count) << c.name;
    EXPECT_EQ(doc.PageNumber(1), c.firstPage) << c.name;
    for (int n : {2, 3, c.count + 1}) EXPECT_EQ(doc.tree().GetPageDictionary(n), nullptr) << c.name << " " << n;
    doc.tree().SelectPage(1);
    EXPECT_EQ(doc.tree().PageReady, c.firstPage != 0) << c.name;
    EXPECT_EQ(doc.tree().GetPageWidth(), c.firstPage != 0 ? 612 : 0) << c.name;
  }
  // The absurd count gives way to the two real pages.
  Loaded big({{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2147483647 >>"}, {3, Page()}, {4, Page()}});
  EXPECT_EQ(big.tree().GetPageCount(), 2);
  EXPECT_EQ(big.PageNumber(2), 4);
  EXPECT_EQ(big.doc.PageNumberOfRef(big.doc.Store->NewIndRef(4, 0)), 2);
}

TEST(PDFPageTree, DeepTreesFindTheirPagesAndLoopsEnd) {
  // A chain of Pages nodes, each holding the next: 30,000 levels down to one
  // page (peers find it too), found without a stack as deep as the chain.
  std::map<int, std::string> bodies;
  const int levels = 30000;
  for (int i = 0; i < levels; ++i)
    bodies[2 + i] = "<< /Type /Pages /Kids [" + std::to_string(3 + i) + " 0 R] /Count 1 >>";
  bodies[2 + levels] = "<< /Type /Page /Parent " + std::to_string(1 + levels) + " 0 R >>";
  Loaded deep(bodies);
  ASSERT_EQ(deep.result, 0);
  EXPECT_EQ(deep.PageNumber(1), 2 + levels);

  // The same chain closed into a loop: the search ends without a page.
  bodies[1 + levels] = "<< /Type /Pages /Kids [2 0 R] /Count 1 >>";
  bodies.erase(2 + levels);
  Loaded loop(bodies);
  EXPECT_EQ(loop.PageNumber(1), 0);

  bodies.clear();
  for (int i = 0; i < 20; ++i)
    bodies[2 + i] = "<< /Type /Pages /Kids [" + std::to_string(3 + i) + " 0 R] /Count 1 >>";
  bodies[22] = "<< /Type /Page >>";
  Loaded shallow(bodies);
  EXPECT_EQ(shallow.PageNumber(1), 22);
}

TEST(PDFPageTree, PageSizes) {
  struct Case {
    const char* name;
    std::string root, page, middle;
    double width, height;
  };
  const Case cases[] = {
      {"own box", "", "/MediaBox [0 0 595.276 841.89]", "", 595.276, 841.89},
      {"corners swapped", "", "/MediaBox [612 792 0 0]", "", 612, 792},
      {"inherited from the root", "/MediaBox [0 0 300 400]", "", "", 300, 400},
      {"inherited two levels up", "/MediaBox [0 0 300 400]", "", "/MediaBox [10 10 110 60]", 100, 50},
      {"box by reference", "", "/MediaBox 9 0 R", "", 200, 100},
      {"non-number item", "", "/MediaBox [0 0 /x 100]", "", 612, 792},
      {"empty box, parent's used", "/MediaBox [0 0 300 400]", "/MediaBox [0 0 0 0]", "", 300, 400},
  };
  for (const Case& c : cases) {
    Loaded doc({{2, "<< /Type /Pages /Kids [6 0 R] /Count 1 " + c.root + " >>"},
                {6, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 " + c.middle + " >>"},
                {3, "<< /Type /Page /Parent 6 0 R " + c.page + " >>"},
                {9, "[0 0 200 100]"}});
    ASSERT_EQ(doc.result, 0) << c.name;
    EXPECT_DOUBLE_EQ(doc.tree().GetPageWidth(), c.width) << c.name;
    EXPECT_DOUBLE_EQ(doc.tree().GetPageHeight(), c.height) << c.name;
  }
}

TEST(PDFPageTree, MissingMediaBoxIsWrittenIntoThePage) {
  Loaded none({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, Page()}});
  EXPECT_DOUBLE_EQ(none.tree().GetPageWidth(), 612);
  EXPECT_DOUBLE_EQ(none.tree().GetPageHeight(), 792);
  EXPECT_EQ(none.tree().SelectedPage->GetValue("MediaBox")->AsString(), "[ 0 0 612 792 ]");

  // A /Parent loop without a box anywhere ends the walk.
  Loaded loop({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 6 0 R >>"},
               {6, "<< /Type /Pages /Parent 2 0 R >>"},
               {3, Page()}});
  EXPECT_DOUBLE_EQ(loop.tree().GetPageWidth(), 612);
}

TEST(PDFPageTree, SelectingPreparesATaggedStreamToDrawInto) {
  const std::string big500k(500000, ' ');
  struct Case {
    const char* name;
    std::string contents;  // the page's /Contents entry
    int streams;           // content streams after selection
    bool appended;         // a new tagged stream was added
  };
  const Case cases[] = {
      {"no contents", "", 1, true},
      {"one stream", "/Contents 7 0 R", 2, true},
      {"array", "/Contents [7 0 R 7 0 R]", 3, true},
      {"last is tagged", "/Contents [7 0 R 8 0 R]", 2, false},
      {"tagged but full", "/Contents [7 0 R 10 0 R]", 3, true},
      {"missing stream", "/Contents [7 0 R 99 0 R]", 3, true},
  };
  for (const Case& c : cases) {
    Loaded doc({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, Page(c.contents)},
                {7, "<< /Length 3 >>\nstream\nq Q\nendstream"},
                {8, "<< /LC /zTlw /Length 500000 >>\nstream\n" + big500k + "\nendstream"},
                {10, "<< /LC /zTlw /Length 500001 >>\nstream\n" + big500k + " \nendstream"}});
    ASSERT_EQ(doc.result, 0) << c.name;
    TPDFPageTree& tree = doc.tree();
    ASSERT_TRUE(tree.PageReady) << c.name;
    EXPECT_EQ(static_cast<int>(tree.ContentStreams.size()), c.streams) << c.name;
    EXPECT_EQ(tree.CurrentStreamIndex, c.streams) << c.name;
    const TPDFStream* last = tree.ContentStreams.back();
    EXPECT_EQ(last->Dictionary->GetText("LC"), "zTlw") << c.name;
    EXPECT_EQ(last->RawData().empty(), c.appended) << c.name;
    auto* array = PDFObjectAs<TPDFArray>(tree.SelectedPage->GetValue("Contents", true));
    ASSERT_NE(array, nullptr) << c.name;
    EXPECT_EQ(array->GetCount(), c.streams) << c.name;
    // Selecting the page again adds nothing.
    const size_t objects = doc.doc.IndirectObjects.size();
    tree.SelectPage(1);
    EXPECT_EQ(static_cast<int>(tree.ContentStreams.size()), c.streams) << c.name;
    EXPECT_EQ(doc.doc.IndirectObjects.size(), objects) << c.name;
  }
}

TEST(PDFPageTree, OutOfRangeSelectionKeepsThePage) {
  Loaded doc({{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
              {3, Page("/MediaBox [0 0 100 100]")},
              {4, Page("/MediaBox [0 0 200 200]")}});
  TPDFPageTree& tree = doc.tree();
  tree.SelectPage(2);
  EXPECT_EQ(tree.SelectedPageNumber, 2);
  EXPECT_DOUBLE_EQ(tree.GetPageWidth(), 200);
  for (int n : {0, 3, -1}) {
    tree.SelectPage(n);
    EXPECT_EQ(tree.SelectedPageNumber, 2);
    EXPECT_TRUE(tree.PageReady);
  }
  tree.SelectPage(1);
  EXPECT_DOUBLE_EQ(tree.GetPageWidth(), 100);
}

TEST(PDFPageTree, ResourcesOwnInheritedOrNew) {
  Loaded doc({{2, "<< /Type /Pages /Kids [6 0 R 4 0 R 5 0 R] /Count 3 /Resources << /Font << /R 7 0 R >> >> >>"},
              {6, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>"},
              {3, "<< /Type /Page /Parent 6 0 R >>"},
              {4, Page("/Resources << /ProcSet [/PDF] >>")},
              {5, Page("/Resources 8 0 R")},
              {8, "<< /XObject << >> >>"}});
  TPDFPageTree& tree = doc.tree();
  tree.SelectPage(1);  // inherited from two levels up
  ASSERT_NE(tree.GetResources(), nullptr);
  EXPECT_NE(tree.GetResources()->GetValue("Font"), nullptr);
  EXPECT_EQ(tree.SelectedPage->GetValue("Resources"), nullptr);
  tree.SelectPage(2);
  EXPECT_NE(tree.GetResources()->GetValue("ProcSet"), nullptr);
  tree.SelectPage(3);
  EXPECT_NE(tree.GetResources()->GetValue("XObject"), nullptr);
  EXPECT_EQ(TPDFPageTree::FindInheritedValue(tree.SelectedPage, "Font"), nullptr);

  // No resources anywhere: readers get an empty dictionary and the page stays as it
  // was; a font written to the page stores them.
  Loaded bare({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, Page()}, {9, "<< /Type /Font >>"}});
  TPDFPageTree& t = bare.tree();
  ASSERT_NE(t.GetResources(), nullptr);
  EXPECT_EQ(t.GetResources()->GetCount(), 0);
  EXPECT_EQ(t.SelectedPage->GetValue("Resources"), nullptr);
  TPDFWritingFont font(bare.doc.Store.get(), "F9");
  font.Reference = bare.doc.Store->NewIndRef(9, 0);
  t.AddFontResource(font);
  auto* stored = PDFObjectAs<TPDFDictionary>(t.SelectedPage->GetValue("Resources"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->AsString().find("/F9 9 0 R") != std::string::npos, true) << stored->AsString();
}

}  // namespace
