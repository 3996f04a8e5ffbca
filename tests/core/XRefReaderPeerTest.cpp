// SPDX-License-Identifier: Apache-2.0
// Files written by qpdf in the test (object streams, linearized, incremental updates
// appended here) are read, and the table the reader's events give (the first entry
// for a number wins, as the document keeps it) matches qpdf's own view.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/XRefReader.h"
#include "platform/Stream.h"

namespace {

// If the file cannot be opened, nothing is inserted and the result is an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream closes at the end of the statement, so the whole file is on disk before
// qpdf reads it.
void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Only standard output is collected, and the exit status is ignored. A failed popen yields an
// empty string.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool HaveQpdf() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

struct Table {
  bool ok = false;
  std::map<int, std::string> entries;  // number -> "N/G: ..." as qpdf writes it
};

// The text of each entry copies qpdf's --show-xref lines so the two maps compare directly. For a
// compressed entry the reader passes the object-stream number as offset and the index as g. Free
// entries are not recorded, and the count check keeps the first report of each number.
Table ReadTable(const std::string& bytes) {
  TMemoryStream stream(bytes);
  TPDFXRefReader reader(&stream);
  Table t;
  reader.OnEntryFound = [&](int32_t n, int32_t g, char kind, int64_t offset) {
    if (t.entries.count(n)) return;
    if (kind == 'n')
      t.entries[n] = std::to_string(n) + "/" + std::to_string(g) +
                     ": uncompressed; offset = " + std::to_string(offset);
    else if (kind == 'c')
      t.entries[n] = std::to_string(n) + "/0: compressed; stream = " + std::to_string(offset) +
                     ", index = " + std::to_string(g);
  };
  // An unreadable chain sets ok to false, and the entries gathered up to that point are still
  // compared.
  t.ok = reader.ReadSection(reader.FindStartXRef());
  return t;
}

std::map<int, std::string> QpdfTable(const std::string& path) {
  std::map<int, std::string> out;
  // Each line begins with its object number, which stoi takes as the key. If qpdf fails, the map
  // is empty, and CheckFile asserts against that.
  std::istringstream lines(Capture("qpdf --show-xref '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out[std::stoi(line)] = line;
  return out;
}

int64_t StartXRef(const std::string& bytes) {
  TMemoryStream stream(bytes);
  return TPDFXRefReader(&stream).FindStartXRef();
}

// Classic entries need ten digits: 1234 becomes "0000001234".
std::string Pad10(int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%010lld", static_cast<long long>(v));
  return buf;
}

// A three-page document with a classic table.
std::string BaseDocument() {
  // Objects 1 to 6 are the catalog, the page tree, three pages and their shared content stream,
  // whose 17 data bytes match its Length. offsets[k] is the offset of object k + 1, taken before
  // that object's text is added.
  std::string pdf = "%PDF-1.5\n";
  std::vector<int64_t> offsets;
  auto add = [&](const std::string& body) {
    offsets.push_back(static_cast<int64_t>(pdf.size()));
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int i = 0; i < 3; ++i)
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>");
  add("<< /Length 17 >>\nstream\n0 0 m 100 100 l S\nendstream");
  const int64_t xref = static_cast<int64_t>(pdf.size());
  // The table runs from 0 with seven entries: the free-list head, then objects 1 to 6 in order.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (int64_t o : offsets) pdf += Pad10(o) + " 00000 n \n";
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Appends an update that replaces object 3 and adds object `fresh`, with a classic
// table or a cross-reference stream.
std::string AppendUpdate(std::string pdf, int fresh, bool asStream) {
  // The previous startxref offset becomes /Prev, so the reader walks from this section back to the
  // older ones.
  const int64_t prev = StartXRef(pdf);
  // The catalog as the last trailer names it (qpdf renumbers objects).
  const size_t rootAt = pdf.rfind("/Root ");
  // Takes the text from the last "/Root " up to the next 'R', for example "/Root 1 0 R". A second
  // update therefore copies the root written by the first.
  const std::string root = pdf.substr(rootAt, pdf.find('R', rootAt + 6) + 1 - rootAt);
  const int64_t three = static_cast<int64_t>(pdf.size());
  pdf += "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>\nendobj\n";
  const int64_t added = static_cast<int64_t>(pdf.size());
  pdf += std::to_string(fresh) + " 0 obj\n(added)\nendobj\n";
  const int64_t xref = static_cast<int64_t>(pdf.size());
  // The cross-reference stream itself is object fresh + 1, so Size, one past the highest number,
  // is fresh + 2.
  const std::string size = std::to_string(fresh + 2);
  if (asStream) {
    // Writes v big-endian in w bytes: be(0x1234, 4) gives 00 00 12 34.
    auto be = [](int64_t v, int w) {
      std::string s(static_cast<size_t>(w), '\0');
      for (int i = w - 1; i >= 0; --i, v >>= 8) s[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
      return s;
    };
    // Each row is 7 bytes under /W [1 4 2]: type 1, offset, generation 0. The three rows are
    // object 3, object fresh and the stream itself, in the order /Index [3 1 fresh 2] names them.
    const std::string data = be(1, 1) + be(three, 4) + be(0, 2) + be(1, 1) + be(added, 4) +
                             be(0, 2) + be(1, 1) + be(xref, 4) + be(0, 2);
    pdf += std::to_string(fresh + 1) + " 0 obj\n<< /Type /XRef /Size " + size +
           " /W [1 4 2] /Index [3 1 " + std::to_string(fresh) + " 2] " + root + " /Prev " +
           std::to_string(prev) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream\nendobj\n";
  } else {
    // Holds the free-list head, then one-entry subsections for object 3 and the new object.
    pdf += "xref\n0 1\n0000000000 65535 f \n3 1\n" + Pad10(three) + " 00000 n \n" +
           std::to_string(fresh) + " 1\n" + Pad10(added) + " 00000 n \ntrailer\n<< /Size " +
           size + " " + root + " /Prev " + std::to_string(prev) + " >>\n";
  }
  return pdf + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Each test gets its own temporary directory holding base.pdf, and SetUp skips the test when qpdf
// is absent.
class PDFXRefReaderPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/velomira-xref-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Spit(Path("base.pdf"), BaseDocument());
  }
  void TearDown() override {
    // A test skipped in SetUp never sets dir_, so nothing is removed.
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Makes name from base.pdf with qpdf's options and checks it.
  void CheckQpdfOutput(const std::string& name, const std::string& options) {
    // ASSERT_EQ returns only from this helper, so after a failed qpdf run CheckFile is skipped and
    // the calling test goes on to its next file.
    ASSERT_EQ(std::system(("qpdf " + options + " '" + Path("base.pdf") + "' '" + Path(name) + "'").c_str()), 0);
    CheckFile(name);
  }

  void CheckFile(const std::string& name) {
    SCOPED_TRACE(name);
    // The whole maps are compared, so any extra, missing or differently placed number fails.
    const Table ours = ReadTable(Slurp(Path(name)));
    EXPECT_TRUE(ours.ok);
    const auto theirs = QpdfTable(Path(name));
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.entries, theirs);
  }

  std::string dir_;
};

TEST_F(PDFXRefReaderPeer, QpdfClassicAndObjectStreamFiles) {
  CheckQpdfOutput("classic.pdf", "--object-streams=disable");
  CheckQpdfOutput("objstm.pdf", "--object-streams=generate");
}

TEST_F(PDFXRefReaderPeer, QpdfLinearizedFiles) {
  CheckQpdfOutput("lin.pdf", "--linearize");
  CheckQpdfOutput("lin-objstm.pdf", "--linearize --object-streams=generate");
}

TEST_F(PDFXRefReaderPeer, IncrementalUpdatesAppendedHere) {
  ASSERT_EQ(std::system(("qpdf --object-streams=disable '" + Path("base.pdf") + "' '" + Path("c.pdf") + "'").c_str()), 0);
  ASSERT_EQ(std::system(("qpdf --object-streams=generate '" + Path("base.pdf") + "' '" + Path("s.pdf") + "'").c_str()), 0);
  // Two classic updates on a classic file, one stream update on an object-stream file.
  Spit(Path("c-upd.pdf"), AppendUpdate(AppendUpdate(Slurp(Path("c.pdf")), 20, false), 30, false));
  // Here the chain runs from a cross-reference stream written by this code back to the one qpdf
  // wrote.
  Spit(Path("s-upd.pdf"), AppendUpdate(Slurp(Path("s.pdf")), 20, true));
  CheckFile("c-upd.pdf");
  CheckFile("s-upd.pdf");
}

}  // namespace
