// SPDX-License-Identifier: Apache-2.0
// Build-time generator of the embedded data. Runs on the build machine, reads
// the installed data packages and writes, into the build folder:
//   velomira_resources.bin   every resource, back to back, stored as the
//                            program reads it in place
//   velomira_resources.cpp   the index of that blob, which it pulls in with .incbin
//   velomira_font_metrics.cpp  the standard-14 width tables and the Symbol glyph set
//
// velomira_rcgen OUTDIR COMPILEDCMAPS CIDTOUNICODEDIR GLYPHLIST AFMDIR DINGBATSTTF
//
// COMPILEDCMAPS holds the predefined CMaps in the program's compact form, and
// DINGBATSTTF is the built-in dingbats font, both made before this tool runs
// (by velomira_compile_cmaps and make_dingbats_font.py).
//
// Any missing input stops the build with the name of the package that ships it.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "resources/GlyphListTable.h"

namespace fs = std::filesystem;

namespace {

const char* const kCMapNames[] = {
#define VRN_CMAP_NAME(n) n,
#include "resources/PredefinedCMapNames.inc"
#undef VRN_CMAP_NAME
};

const char* const kLatinNames[] = {
#define VRN_LATIN_GLYPH(n, u, s, m, w, p) n,
#include "resources/LatinGlyphSet.inc"
#undef VRN_LATIN_GLYPH
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "velomira_rcgen: %s\n", message.c_str());
  std::exit(1);
}

std::string ReadFile(const fs::path& path, const char* package) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string() + ": install the Debian package " + package + " (scripts/setup.sh)");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& data) {
  // Only rewrite when the content changed, so that nothing downstream rebuilds.
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream s;
    s << in.rdbuf();
    if (s.str() == data) return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) Fail("cannot write " + path.string());
}

std::string Compress(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 9) != Z_OK)
    Fail("zlib compression failed");
  out.resize(size);
  return out;
}

void PutLE16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// One hexadecimal Unicode value per line, the line number being the CID. The
// table holds 16-bit little-endian values indexed by CID: a value beyond the
// BMP is 0 there and goes to `beyond` as (CID, low 16 bits, high 16 bits),
// in CID order. CID 0 is .notdef (U+FFFD). A
// no-break space (Adobe-Japan1 lists its space CIDs so) becomes a plain space,
// which is what text extraction wants.
std::string BuildCIDToUnicode(const std::string& text, std::string& beyond) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  unsigned cid = 0;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    unsigned long value = std::strtoul(line.c_str(), nullptr, 16);
    if (cid == 0) value = 0xFFFD;
    if (value > 0xFFFF && value <= 0x10FFFF && cid <= 0xFFFF) {
      PutLE16(beyond, cid);
      PutLE16(beyond, static_cast<unsigned>(value & 0xFFFF));
      PutLE16(beyond, static_cast<unsigned>(value >> 16));
    }
    if (value > 0xFFFF) value = 0;
    if (value == 0x00A0) value = 0x0020;
    PutLE16(out, static_cast<unsigned>(value));
    ++cid;
  }
  if (cid < 2) Fail("CID-to-Unicode table is empty");
  return out;
}

// Glyph-list lines: "/name 16#XXXX", or "% /name 16#XXXX 16#YYYY" for the names
// that stand for several characters; those keep their first character.
std::map<std::string, unsigned> ParseGlyphList(const std::string& text) {
  std::map<std::string, unsigned> names;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("/AdobeGlyphList", 0) == 0) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.rfind(".dicttomark", 0) == 0) break;
    std::string rest = line;
    if (rest.rfind("% /", 0) == 0) rest = rest.substr(2);
    if (rest.empty() || rest[0] != '/') continue;
    std::istringstream fields(rest.substr(1));
    std::string name, value;
    fields >> name >> value;
    if (name.empty() || value.rfind("16#", 0) != 0) continue;
    unsigned v = static_cast<unsigned>(std::strtoul(value.c_str() + 3, nullptr, 16));
    names.emplace(name, v);  // the first mapping of a name wins
  }
  if (names.size() < 4000) Fail("glyph list looks truncated (" + std::to_string(names.size()) + " names)");
  return names;
}

// The packed glyph list, a hash table laid out as resources/GlyphListTable.h
// describes.
std::string PackGlyphList(const std::map<std::string, unsigned>& names) {
  std::vector<std::pair<std::string_view, unsigned>> kept;
  for (const auto& [name, value] : names)
    if (!name.empty() && name.size() <= 255) kept.emplace_back(name, value & 0xFFFF);
  size_t slots = 16;
  while (slots < kept.size() + kept.size() / 2) slots *= 2;
  if (kept.size() > 0xFFFF || slots > 0x8000) Fail("glyph list too long to pack");
  std::vector<unsigned> slot(slots, 0);
  const size_t header = 4 + 2 * slots + 3 * kept.size();
  std::string positions, entries;
  for (size_t i = 0; i < kept.size(); ++i) {
    const auto& [name, value] = kept[i];
    size_t at = static_cast<size_t>(GlyphListHash(name)) & (slots - 1);
    while (slot[at] != 0) at = (at + 1) & (slots - 1);
    slot[at] = static_cast<unsigned>(i + 1);
    const size_t position = header + entries.size();
    if (position > 0xFFFFFF) Fail("glyph list too long to pack");
    for (int k = 0; k < 3; ++k) positions.push_back(static_cast<char>((position >> (8 * k)) & 0xFF));
    entries.push_back(static_cast<char>(name.size()));
    entries += name;
    PutLE16(entries, value);
  }
  std::string out;
  PutLE16(out, static_cast<unsigned>(kept.size()));
  PutLE16(out, static_cast<unsigned>(slots));
  for (unsigned s : slot) PutLE16(out, s);
  return out + positions + entries;
}

struct AfmGlyph {
  int Code;
  int Width;
  std::string Name;
};

std::vector<AfmGlyph> ParseAfm(const fs::path& path) {
  std::string text = ReadFile(path, "fonts-urw-base35");
  std::vector<AfmGlyph> glyphs;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("C ", 0) != 0) continue;
    AfmGlyph g{-1, 0, {}};
    std::istringstream items(line);
    std::string item;
    while (std::getline(items, item, ';')) {
      std::istringstream f(item);
      std::string key;
      f >> key;
      if (key == "C") f >> g.Code;
      else if (key == "WX") f >> g.Width;
      else if (key == "N") f >> g.Name;
    }
    if (!g.Name.empty()) glyphs.push_back(g);
  }
  if (glyphs.empty()) Fail("no metrics in " + path.string());
  return glyphs;
}

std::string BuildPackedCIDWidths(const fs::path& afmDir, const std::map<std::string, unsigned>& glyphList);

std::string BuildMetricsSource(const fs::path& afmDir, const std::map<std::string, unsigned>& glyphList) {
  // The URW base fonts carry the metrics of the standard 14.
  static const char* const kLatinFonts[12] = {
      "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic",
      "NimbusSans-Regular",   "NimbusSans-Bold",   "NimbusSans-BoldItalic",   "NimbusSans-Italic",
      "NimbusRoman-Regular",  "NimbusRoman-Bold",  "NimbusRoman-Italic",      "NimbusRoman-BoldItalic"};
  std::ostringstream s;
  s << "// Generated by velomira_rcgen from the installed font metrics. Do not edit.\n"
       "#include \"resources/StandardFontMetrics.h\"\n\n"
       "const int16_t kStandardLatinWidths[12][kLatinGlyphCount] = {\n";
  for (const char* font : kLatinFonts) {
    auto glyphs = ParseAfm(afmDir / (std::string(font) + ".afm"));
    std::map<std::string, int> widths;
    for (const auto& g : glyphs) widths.emplace(g.Name, g.Width);
    s << "  {";
    for (size_t i = 0; i < std::size(kLatinNames); ++i) {
      auto it = widths.find(kLatinNames[i]);
      if (it == widths.end()) Fail(std::string("glyph ") + kLatinNames[i] + " missing from " + font);
      s << it->second << (i + 1 < std::size(kLatinNames) ? "," : "");
      if (i % 20 == 19) s << "\n   ";
    }
    s << "},\n";
  }
  s << "};\n\n";

  auto symbol = ParseAfm(afmDir / "StandardSymbolsPS.afm");
  std::vector<AfmGlyph> encoded;
  for (const auto& g : symbol)
    if (g.Code >= 32 && g.Code <= 254) encoded.push_back(g);
  s << "const TSymbolGlyph kSymbolGlyphs[] = {\n";
  for (const auto& g : encoded) {
    auto it = glyphList.find(g.Name);
    if (it == glyphList.end()) Fail("Symbol glyph " + g.Name + " has no Unicode value in the glyph list");
    s << "  {\"" << g.Name << "\", " << g.Code << ", 0x" << std::hex << it->second << std::dec << ", " << g.Width
      << "},\n";
  }
  s << "};\nconst int kSymbolGlyphCount = " << encoded.size() << ";\n\n";

  auto dingbats = ParseAfm(afmDir / "D050000L.afm");
  int widths[223] = {};
  for (const auto& g : dingbats)
    if (g.Code >= 32 && g.Code <= 254) widths[g.Code - 32] = g.Width;
  s << "const int16_t kZapfDingbatsWidths[223] = {\n  ";
  for (int i = 0; i < 223; ++i) {
    s << widths[i] << (i < 222 ? "," : "");
    if (i % 20 == 19) s << "\n  ";
  }
  s << "};\n\n";

  std::string packed = BuildPackedCIDWidths(afmDir, glyphList);
  s << "const unsigned char kHeiseiKakuGoW5Widths[] = {";
  for (size_t i = 0; i < packed.size(); ++i) {
    if (i % 20 == 0) s << "\n  ";
    s << static_cast<unsigned>(static_cast<unsigned char>(packed[i])) << ",";
  }
  s << "\n};\nconst size_t kHeiseiKakuGoW5WidthsSize = " << packed.size() << ";\n";
  return s.str();
}

// Widths for a CID font named HeiseiKakuGo-W5 that carries none: a
// Helvetica-like design keyed by Unicode value, packed in blocks of 513 bytes
// (the high byte of the codes, then 256 big-endian widths, 0 for none) and
// zlib-compressed. Blocks: Basic Latin and Latin-1, general punctuation,
// Greek, Latin Extended-A, alphabetic presentation forms, and the full- and
// half-width forms.
std::string BuildPackedCIDWidths(const fs::path& afmDir, const std::map<std::string, unsigned>& glyphList) {
  std::map<unsigned, int> byUnicode;
  for (const auto& g : ParseAfm(afmDir / "NimbusSans-Regular.afm")) {
    auto it = glyphList.find(g.Name);
    if (it != glyphList.end()) byUnicode.emplace(it->second, g.Width);
  }
  for (unsigned u = 0xFF01; u <= 0xFF60; ++u) byUnicode[u] = 1000;  // full-width forms
  for (unsigned u = 0xFF61; u <= 0xFF9F; ++u) byUnicode[u] = 500;   // half-width katakana
  for (unsigned u = 0xFFE0; u <= 0xFFE6; ++u) byUnicode[u] = 1000;
  for (unsigned u = 0xFFE8; u <= 0xFFEE; ++u) byUnicode[u] = 500;
  std::string packed;
  for (unsigned high : {0x00u, 0x20u, 0x03u, 0x01u, 0xFBu, 0xFFu}) {
    packed.push_back(static_cast<char>(high));
    for (unsigned low = 0; low < 256; ++low) {
      auto it = byUnicode.find(high << 8 | low);
      int w = it == byUnicode.end() ? 0 : it->second;
      packed.push_back(static_cast<char>((w >> 8) & 0xFF));
      packed.push_back(static_cast<char>(w & 0xFF));
    }
  }
  return Compress(packed);
}

struct Resource {
  int Id;
  std::string Data;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) Fail("usage: velomira_rcgen OUTDIR COMPILEDCMAPS CIDTOUNICODEDIR GLYPHLIST AFMDIR DINGBATSTTF");
  fs::path outDir = argv[1], compiledCMapsPath = argv[2], cidDir = argv[3], glyphListPath = argv[4],
           afmDir = argv[5], dingbatsPath = argv[6];
  fs::create_directories(outDir);

  std::vector<Resource> resources;
  const std::string compiledCMaps = ReadFile(compiledCMapsPath, "poppler-data");
  size_t at = 0;
  for (int k = 1; k <= static_cast<int>(std::size(kCMapNames)); ++k) {
    if (compiledCMaps.size() - at < 4) Fail(compiledCMapsPath.string() + " is cut short");
    size_t length = 0;
    for (int b = 0; b < 4; ++b) length |= size_t(static_cast<uint8_t>(compiledCMaps[at + b])) << (8 * b);
    at += 4;
    if (compiledCMaps.size() - at < length) Fail(compiledCMapsPath.string() + " is cut short");
    resources.push_back({11000 + k, compiledCMaps.substr(at, length)});
    at += length;
  }
  static const std::pair<int, const char*> kCollections[] = {
      {11932, "Adobe-Japan1"}, {11936, "Adobe-GB1"}, {11949, "Adobe-Korea1"}, {11950, "Adobe-CNS1"}};
  // The values beyond the BMP of collection table N are resource N + 1000.
  for (const auto& [id, collection] : kCollections) {
    std::string beyond;
    resources.push_back({id, BuildCIDToUnicode(ReadFile(cidDir / collection, "poppler-data"), beyond)});
    resources.push_back({id + 1000, beyond});
  }

  auto glyphList = ParseGlyphList(ReadFile(glyphListPath, "libgs10-common"));
  // The glyph list stays uncompressed: every start looks names up in it,
  // and reading it in place costs nothing where inflating it cost every
  // start.
  resources.push_back({15902, PackGlyphList(glyphList)});
  std::string dingbats = ReadFile(dingbatsPath, "fonts-urw-base35 and python3-fonttools");
  if (dingbats.size() < 1000 || dingbats.compare(0, 4, std::string("\0\1\0\0", 4)) != 0)
    Fail(dingbatsPath.string() + " is not a TrueType font");
  // The dingbats font is stored as it is too: a page that draws dingbats
  // copies it, where inflating it cost a million instructions.
  resources.push_back({15903, dingbats});
  std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) { return a.Id < b.Id; });

  std::string blob;
  std::ostringstream index;
  fs::path blobPath = fs::absolute(outDir / "velomira_resources.bin");
  std::string blobName = blobPath.string();
  if (blobName.find_first_of("\"\\\n") != std::string::npos) Fail("the build folder's path must not hold quotes or backslashes");
  index << "// Generated by velomira_rcgen. Do not edit.\n"
           "#include \"resources/VelomiraResources.h\"\n\n"
           "__asm__(\".section .rodata\\n\"\n"
           "        \".balign 16\\n\"\n"
           "        \".globl velomira_embedded_blob\\n\"\n"
           "        \".hidden velomira_embedded_blob\\n\"\n"
           "        \"velomira_embedded_blob:\\n\"\n"
           "        \".incbin \\\""
        << blobName
        << "\\\"\\n\"\n"
           "        \".previous\\n\");\n\n"
           "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char velomira_embedded_blob[]\n"
           "    __asm__(\"velomira_embedded_blob\");\n\n"
           "const TEmbeddedResource kEmbeddedResources[] = {\n";
  for (const auto& r : resources) {
    index << "  {" << r.Id << ", velomira_embedded_blob + " << blob.size() << ", " << r.Data.size() << "},\n";
    blob += r.Data;
  }
  index << "};\nconst size_t kEmbeddedResourceCount = " << resources.size() << ";\n";

  WriteFile(blobPath, blob);
  WriteFile(outDir / "velomira_resources.cpp", index.str());
  WriteFile(outDir / "velomira_font_metrics.cpp", BuildMetricsSource(afmDir, glyphList));
  return 0;
}
