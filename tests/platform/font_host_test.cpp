// SPDX-License-Identifier: Apache-2.0
#include "platform/FontHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

bool HasFile(const char* path) {
  return std::filesystem::exists(path);
}

const char* kWqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

TFont MakeFont(const char* name, bool bold = false, bool italic = false, int32_t size = 750) {
  TFont f;
  f.Name = name;
  f.Bold = bold;
  f.Italic = italic;
  f.Size = size;
  return f;
}

}  // namespace

TEST(FontHost, InstalledFacesIncludeWindowsNamesOfSubstitutes) {
  if (!HasFile(kLiberationSans) || !HasFile("/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"))
    GTEST_SKIP() << "substitute fonts are not installed (scripts/setup.sh)";
  TFontHost& host = TFontHost::Instance();
  const auto& all = host.InstalledFaceNames(DEFAULT_CHARSET);
  for (const char* name : {"Arial", "Times New Roman", "Courier New", "MS Mincho", "MS PMincho", "MS Gothic",
                           "MS PGothic", "Liberation Sans", "IPAMincho"})
    EXPECT_TRUE(host.IsInstalled(name, DEFAULT_CHARSET)) << name;
  EXPECT_TRUE(host.IsInstalled("arial", DEFAULT_CHARSET));
  EXPECT_FALSE(host.IsInstalled("No Such Face", DEFAULT_CHARSET));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  }));
  for (const auto& n : all)
    EXPECT_NE(n.front(), '@');
  // Japanese faces are listed for the Shift-JIS set, Latin-only ones are not.
  EXPECT_TRUE(host.IsInstalled("MS Mincho", SHIFTJIS_CHARSET));
  EXPECT_TRUE(host.IsInstalled("\x82\x6C\x82\x72\x96\xBE\x92\xA9", SHIFTJIS_CHARSET));
  EXPECT_FALSE(host.IsInstalled("Arial", SHIFTJIS_CHARSET));
  EXPECT_TRUE(host.IsInstalled("Arial", ANSI_CHARSET));
  // The list is built once per set and shared.
  EXPECT_EQ(&host.InstalledFaceNames(DEFAULT_CHARSET), &all);
}

TEST(FontHost, LocatesSubstituteFiles) {
  if (!HasFile(kLiberationSans) || !HasFile("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"))
    GTEST_SKIP() << "substitute fonts are not installed (scripts/setup.sh)";
  struct Case {
    const char* name;
    bool bold, italic;
    const char* file;
  } cases[] = {
      {"Arial", false, false, "LiberationSans-Regular.ttf"},
      {"Arial", true, false, "LiberationSans-Bold.ttf"},
      {"Times New Roman", true, true, "LiberationSerif-BoldItalic.ttf"},
      {"Courier New", false, true, "LiberationMono-Italic.ttf"},
      {"MS Mincho", false, false, "ipam.ttf"},
      {"MS PMincho", false, false, "ipamp.ttf"},
      {"MS Gothic", false, false, "ipag.ttf"},
      {"MS PGothic", false, false, "ipagp.ttf"},
      {"Liberation Serif", false, false, "LiberationSerif-Regular.ttf"},
  };
  for (const auto& c : cases) {
    TFontFileRef ref;
    ASSERT_TRUE(TFontHost::Instance().Locate(MakeFont(c.name, c.bold, c.italic), ref)) << c.name;
    EXPECT_EQ(std::filesystem::canonical(ref.Path).filename(), c.file) << c.name;
  }
  // The standard fonts named without a program get the designs they were
  // drawn with where those are installed.
  if (HasFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf")) {
    const Case standard[] = {
        {"Arial", false, false, "NimbusSans-Regular.otf"},
        {"Arial", true, true, "NimbusSans-BoldItalic.otf"},
        {"Times New Roman", false, true, "NimbusRoman-Italic.otf"},
        {"Courier New", true, false, "NimbusMonoPS-Bold.otf"},
        {"Symbol", false, false, "DejaVuSans.ttf"},
    };
    for (const auto& c : standard) {
      TFont font = MakeFont(c.name, c.bold, c.italic);
      font.StandardFont = true;
      TFontFileRef ref;
      ASSERT_TRUE(TFontHost::Instance().Locate(font, ref)) << c.name;
      EXPECT_EQ(std::filesystem::canonical(ref.Path).filename(), c.file) << c.name;
    }
  }
  // A face that is not installed still gets a font, as the system would give.
  TFontFileRef ref;
  EXPECT_TRUE(TFontHost::Instance().Locate(MakeFont("Nonexistent Face 123"), ref));
}

TEST(FontHost, FontDataOfCollectionFaces) {
  if (!HasFile(kWqy))
    GTEST_SKIP() << "fonts-wqy-microhei is not installed (scripts/setup.sh)";
  TSystemFont mono(MakeFont("WenQuanYi Micro Hei Mono"));
  ASSERT_TRUE(mono.Valid());
  ASSERT_EQ(mono.FileRef().FaceIndex, 1);
  uint32_t total = mono.GetFontData(TSystemFont::Tag("ttcf"), 0, nullptr, 0);
  uint32_t size = mono.GetFontData(0, 0, nullptr, 0);
  EXPECT_EQ(total, std::filesystem::file_size(kWqy));
  ASSERT_LT(size, total);
  // The face's data starts with its own table directory.
  std::string data(size, '\0');
  EXPECT_EQ(mono.GetFontData(0, 0, data.data(), size), size);
  EXPECT_EQ(data.substr(0, 4), std::string("\0\1\0\0", 4));
  // The same bytes without a copy, and where they start in the file.
  EXPECT_EQ(mono.FontData(), data);
  EXPECT_EQ(mono.CollectionOffset(), total - size);
  // A single table, and reads clipped at its end.
  uint32_t head = mono.GetFontData(TSystemFont::Tag("head"), 0, nullptr, 0);
  EXPECT_EQ(head, 54u);
  char buf[8];
  EXPECT_EQ(mono.GetFontData(TSystemFont::Tag("head"), 50, buf, 8), 4u);
  EXPECT_EQ(mono.GetFontData(TSystemFont::Tag("head"), 60, buf, 8), GDI_ERROR);
  EXPECT_EQ(mono.GetFontData(TSystemFont::Tag("zzzz"), 0, nullptr, 0), GDI_ERROR);

  TSystemFont arial(MakeFont("Arial"));
  ASSERT_TRUE(arial.Valid());
  EXPECT_EQ(arial.GetFontData(TSystemFont::Tag("ttcf"), 0, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(arial.GetFontData(0, 0, nullptr, 0), std::filesystem::file_size(arial.FileRef().Path));
  EXPECT_EQ(arial.FontData().size(), std::filesystem::file_size(arial.FileRef().Path));
  EXPECT_EQ(arial.CollectionOffset(), 0u);
}

// A font file is read once for the process: every font drawn from it
// shares the same bytes, which are the file's own.
TEST(FontHost, FileBytesAreSharedAndExact) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velomira-font-bytes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string bytes("\0\1\0\0 not really a font \xff", 26);
  std::ofstream((dir / "face.ttf").string(), std::ios::binary) << bytes;
  std::ofstream((dir / "empty.ttf").string(), std::ios::binary);
  TFontHost& host = TFontHost::Instance();
  auto first = host.FileData((dir / "face.ttf").string());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Bytes(), bytes);
  EXPECT_EQ(host.FileData((dir / "face.ttf").string()), first);
  auto empty = host.FileData((dir / "empty.ttf").string());
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->Bytes().empty());
  EXPECT_EQ(host.FileData((dir / "missing.ttf").string()), nullptr);
  // One that could not be read is looked for again.
  std::ofstream((dir / "missing.ttf").string(), std::ios::binary) << "late";
  auto late = host.FileData((dir / "missing.ttf").string());
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->Bytes(), "late");
  std::filesystem::remove_all(dir);
  // The bytes outlive the file's name.
  EXPECT_EQ(first->Bytes(), bytes);

  if (HasFile(kLiberationSans)) {
    TSystemFont a(MakeFont("Arial")), b(MakeFont("Arial", false, false, 12));
    ASSERT_TRUE(a.Valid() && b.Valid());
    auto file = host.FileData(a.FileRef().Path);
    ASSERT_NE(file, nullptr);
    const uint32_t size = a.GetFontData(0, 0, nullptr, 0);
    ASSERT_EQ(size, file->Bytes().size());
    std::string viaA(size, '\0'), viaB(size, '\0');
    ASSERT_EQ(a.GetFontData(0, 0, viaA.data(), size), size);
    ASSERT_EQ(b.GetFontData(0, 0, viaB.data(), size), size);
    EXPECT_EQ(viaA, file->Bytes());
    EXPECT_EQ(viaB, viaA);
  }
}

// Another program may shorten or grow an installed font file while we use
// it: the bytes read stay as they were (a mapped file shortened under its
// mapping would stop the process at the next read past its new end), and a
// file read again gives what it holds now. A file too large to hold is not
// read at all.
TEST(FontHost, FileBytesHoldWhileTheFileChangesSize) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velomira-font-resize-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "face.otf").string();
  struct Case {
    const char* what;
    size_t size;  // small files come from the heap, large ones from a block of their own
  };
  for (const Case& c : {Case{"small", 3000}, Case{"large", 600000}}) {
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 7 + i / 4096);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const auto before = TFontFileBytes::Open(path);
    ASSERT_NE(before, nullptr) << c.what;
    std::filesystem::resize_file(path, 10);
    EXPECT_EQ(before->Bytes(), bytes) << c.what;
    const auto shortened = TFontFileBytes::Open(path);
    ASSERT_NE(shortened, nullptr) << c.what;
    EXPECT_EQ(shortened->Bytes(), bytes.substr(0, 10)) << c.what;
    std::filesystem::resize_file(path, c.size * 2);
    const auto grown = TFontFileBytes::Open(path);
    ASSERT_NE(grown, nullptr) << c.what;
    EXPECT_EQ(grown->Bytes(), bytes.substr(0, 10) + std::string(c.size * 2 - 10, '\0')) << c.what;
    EXPECT_EQ(before->Bytes(), bytes) << c.what;
  }
  // Sparse: no disk space is used.
  std::filesystem::resize_file(path, TFontFileBytes::kMaxBytes + 1);
  EXPECT_EQ(TFontFileBytes::Open(path), nullptr);
  EXPECT_EQ(TFontFileBytes::Open((dir / "missing.otf").string()), nullptr);
  EXPECT_EQ(TFontFileBytes::Open(dir.string()), nullptr);  // a folder
  std::filesystem::remove_all(dir);
}

// A face draws from its file in parts, read as they are needed: it gives
// the outlines the file's bytes read whole give, and once another program
// shortens the file, a glyph past its new end fails to load (no outline)
// instead of stopping the process, while a face over bytes read whole keeps
// drawing.
TEST(FontHost, FaceReadInPartsFailsCleanlyOnceItsFileIsShortened) {
  if (!HasFile(kLiberationSans))
    GTEST_SKIP() << "fonts-liberation2 is not installed (scripts/setup.sh)";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velomira-font-parts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "face.ttf").string();
  std::filesystem::copy_file(kLiberationSans, path, std::filesystem::copy_options::overwrite_existing);
  const TFontFileRef ref{path, 0, ""};
  auto same = [](const TGlyphOutline& a, const TGlyphOutline& b) {
    if (a.CellIncX != b.CellIncX || a.Polygons.size() != b.Polygons.size())
      return false;
    for (size_t i = 0; i < a.Polygons.size(); ++i) {
      const auto &p = a.Polygons[i], &q = b.Polygons[i];
      if (p.Start.X != q.Start.X || p.Start.Y != q.Start.Y || p.Curves.size() != q.Curves.size())
        return false;
      for (size_t k = 0; k < p.Curves.size(); ++k) {
        if (p.Curves[k].Type != q.Curves[k].Type || p.Curves[k].Points.size() != q.Curves[k].Points.size())
          return false;
        for (size_t j = 0; j < p.Curves[k].Points.size(); ++j)
          if (p.Curves[k].Points[j].X != q.Curves[k].Points[j].X ||
              p.Curves[k].Points[j].Y != q.Curves[k].Points[j].Y)
            return false;
      }
    }
    return true;
  };

  TSystemFont inParts(ref, 96);
  TGlyphOutline partsA, partsB;
  ASSERT_TRUE(inParts.GetGlyphOutline('A', partsA));
  ASSERT_NE(TFontHost::Instance().FileData(path), nullptr);  // read whole from here on
  TSystemFont whole(ref, 96);
  TGlyphOutline wholeA, wholeB;
  ASSERT_TRUE(whole.GetGlyphOutline('A', wholeA));
  EXPECT_TRUE(same(partsA, wholeA));

  std::filesystem::resize_file(path, 2000);
  EXPECT_FALSE(inParts.GetGlyphOutline('B', partsB));
  EXPECT_TRUE(partsB.Polygons.empty());
  EXPECT_TRUE(whole.GetGlyphOutline('B', wholeB));
  // A face first opened now, over the short file, is no face at all.
  std::filesystem::rename(path, dir / "short.ttf");
  TSystemFont opened(TFontFileRef{(dir / "short.ttf").string(), 0, ""}, 96);
  EXPECT_FALSE(opened.Valid());
  TGlyphOutline none;
  EXPECT_FALSE(opened.GetGlyphOutline('A', none));
  std::filesystem::remove_all(dir);
}

TEST(FontHost, OutlinesMetricsIndicesAndWidths) {
  if (!HasFile(kLiberationSans))
    GTEST_SKIP() << "fonts-liberation2 is not installed (scripts/setup.sh)";
  // 750 points at 96 pixels per inch: one em is 1000 pixels.
  TSystemFont arial(MakeFont("Arial"), 96);
  ASSERT_TRUE(arial.Valid());
  EXPECT_DOUBLE_EQ(arial.PixelsPerEm(), 1000.0);
  TGlyphOutline o;
  // "l" is one rectangle: a start point and one line record of three points.
  ASSERT_TRUE(arial.GetGlyphOutline('l', o));
  ASSERT_EQ(o.Polygons.size(), 1u);
  ASSERT_EQ(o.Polygons[0].Curves.size(), 1u);
  EXPECT_EQ(o.Polygons[0].Curves[0].Type, TT_PRIM_LINE);
  EXPECT_EQ(o.Polygons[0].Curves[0].Points.size(), 3u);
  EXPECT_EQ(o.CellIncX, 222);  // 455 / 2048 em
  // "O" has two contours of quadratic records.
  ASSERT_TRUE(arial.GetGlyphOutline('O', o));
  ASSERT_EQ(o.Polygons.size(), 2u);
  for (const auto& poly : o.Polygons) {
    for (const auto& c : poly.Curves) {
      if (c.Type == TT_PRIM_QSPLINE) {
        EXPECT_GE(c.Points.size(), 2u);
      }
    }
  }
  EXPECT_FALSE(arial.GetGlyphOutline(0x4E00, o));

  TOutlineTextMetrics m;
  ASSERT_TRUE(arial.GetOutlineTextMetrics(m));
  EXPECT_EQ(m.EmSquare, 2048);
  EXPECT_EQ(m.Ascent, 905);
  EXPECT_EQ(m.Descent, -212);
  EXPECT_FALSE(m.FixedPitch);

  const char16_t chars[] = {u'A', 0x4E00};
  uint16_t idx[2];
  arial.GetGlyphIndices(chars, 2, idx);
  EXPECT_EQ(idx[0], 36);
  EXPECT_EQ(idx[1], 0xFFFF);
  int32_t w[2];
  ASSERT_TRUE(arial.GetCharWidth32('A', 'B', w));
  EXPECT_EQ(w[0], 667);
  EXPECT_EQ(w[1], 667);

  // Half the resolution gives half the pixels.
  TSystemFont small(MakeFont("Arial"), 48);
  ASSERT_TRUE(small.GetCharWidth32('A', 'A', w));
  EXPECT_EQ(w[0], 333);
}
