// SPDX-License-Identifier: Apache-2.0
#include "output/InvisibleTextLayer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Document.h"
#include "core/Flate.h"
#include "core/Objects.h"
#include "core/Utilities.h"

namespace {

// The name the layer's font goes by in the page's resources and as a font.
constexpr char kFontKey[] = "InvisibleText";

// Every code of the font advances this many thousandths of the text size;
// a word's text is stretched across its box from that width.
constexpr double kCodeWidth = 500;

// Zlib's best compression: the layer is small and written once.
constexpr int kBestCompression = 3;

// Codes are two bytes: a crop holds fewer different characters than that.
constexpr uint32_t kMostCodes = 0xFFFF;

std::string Number(double value) { return FormatDecimalText(value, 3); }

void PutU16(std::string& out, uint32_t value) {
  out += char((value >> 8) & 0xFF);
  out += char(value & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}

uint32_t TableChecksum(std::string_view data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    uint32_t word = 0;
    for (size_t j = 0; j < 4; ++j) word = (word << 8) | (i + j < data.size() ? uint8_t(data[i + j]) : 0);
    sum += word;
  }
  return sum;
}

// A TrueType font of one glyph, .notdef, empty and half an em wide: what a
// reader needs to take the layer's font as embedded and draw nothing of it.
std::string GlyphlessTrueType() {
  std::map<std::string, std::string> tables;  // by tag, in the order the directory lists them
  std::string& head = tables["head"];
  PutU32(head, 0x00010000);  // version
  PutU32(head, 0x00010000);  // font revision
  PutU32(head, 0);           // checksum adjustment, set below
  PutU32(head, 0x5F0F3CF5);  // magic number
  PutU16(head, 0x000B);      // flags: baseline at 0, left side bearing at 0, integer scaling
  PutU16(head, 1000);        // units per em
  head.append(16, '\0');     // created, modified
  for (uint32_t v : {0u, 0u, 500u, 1000u}) PutU16(head, v);  // bounding box
  PutU16(head, 0);  // mac style
  PutU16(head, 3);  // lowest readable size
  PutU16(head, 2);  // direction hint
  PutU16(head, 0);  // short offsets in loca
  PutU16(head, 0);  // glyph data format
  std::string& hhea = tables["hhea"];
  PutU32(hhea, 0x00010000);
  for (uint32_t v : {1000u, 0u, 0u, 500u, 0u, 0u, 500u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 1u}) PutU16(hhea, v);
  std::string& maxp = tables["maxp"];
  PutU32(maxp, 0x00010000);
  PutU16(maxp, 1);  // glyphs
  for (uint32_t v : {0u, 0u, 0u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) PutU16(maxp, v);
  std::string& hmtx = tables["hmtx"];
  PutU16(hmtx, 500);
  PutU16(hmtx, 0);
  std::string& loca = tables["loca"];
  PutU16(loca, 0);
  PutU16(loca, 0);
  tables["glyf"];  // the one glyph is empty
  std::string& cmap = tables["cmap"];  // one segment, the closing one: no character has a glyph
  for (uint32_t v : {0u, 1u, 3u, 1u}) PutU16(cmap, v);
  PutU32(cmap, 12);
  for (uint32_t v : {4u, 24u, 0u, 2u, 2u, 0u, 0u, 0xFFFFu, 0u, 0xFFFFu, 1u, 0u}) PutU16(cmap, v);
  std::string& name = tables["name"];
  for (uint32_t v : {0u, 0u, 6u}) PutU16(name, v);
  std::string& post = tables["post"];
  PutU32(post, 0x00030000);
  post.append(8, '\0');  // italic angle, underline position and thickness
  PutU32(post, 1);       // fixed pitch
  post.append(16, '\0');

  const uint32_t count = uint32_t(tables.size());
  uint32_t searchRange = 16, selector = 0;
  while (searchRange * 2 <= count * 16) searchRange *= 2, ++selector;
  std::string font;
  PutU32(font, 0x00010000);
  PutU16(font, count);
  PutU16(font, searchRange);
  PutU16(font, selector);
  PutU16(font, count * 16 - searchRange);
  uint32_t offset = 12 + 16 * count;
  std::string data;
  size_t headAt = 0;
  for (auto& [tag, table] : tables) {
    font += tag;
    PutU32(font, TableChecksum(table));
    PutU32(font, offset);
    PutU32(font, uint32_t(table.size()));
    if (tag == "head") headAt = 12 + 16 * count + data.size();
    data += table;
    data.append((4 - table.size() % 4) % 4, '\0');
    offset = 12 + 16 * count + uint32_t(data.size());
  }
  font += data;
  const uint32_t adjustment = 0xB1B0AFBA - TableChecksum(font);
  std::string patch;
  PutU32(patch, adjustment);
  font.replace(headAt + 8, 4, patch);
  return font;
}

// The code points of text, surrogate pairs joined.
std::vector<uint32_t> CodePoints(const std::u16string& text) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    points.push_back(c);
  }
  return points;
}

std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(size_t(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[size_t(i)] = kDigits[value & 0xF];
  return out;
}

// The code point as UTF-16BE in hex.
std::string UTF16Hex(uint32_t c) {
  if (c < 0x10000) return Hex(c, 4);
  c -= 0x10000;
  return Hex(0xD800 + (c >> 10), 4) + Hex(0xDC00 + (c & 0x3FF), 4);
}

std::string ToUnicodeCMap(const std::vector<uint32_t>& characters) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (size_t start = 0; start < characters.size(); start += 100) {
    const size_t end = std::min(characters.size(), start + 100);
    cmap += std::to_string(end - start) + " beginbfchar\n";
    for (size_t i = start; i < end; ++i)
      cmap += "<" + Hex(uint32_t(i + 1), 4) + "> <" + UTF16Hex(characters[i]) + ">\n";
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

// The text drawing of the words, in points from the bottom-left corner of a
// page pageHeight high; each distinct character gets the next code, its
// code point noted in characters.
std::string WordsContent(const std::vector<TInvisibleWord>& words, double pageHeight,
                         std::vector<uint32_t>& characters) {
  std::map<uint32_t, uint32_t> codes;
  std::string content = "BT\n3 Tr\n";
  for (const TInvisibleWord& word : words) {
    if (!(word.Right - word.Left > 0.01) || !(word.Bottom - word.Top > 0.01) || !std::isfinite(word.Right) ||
        !std::isfinite(word.Bottom))
      continue;
    std::string shown;
    size_t length = 0;
    for (const uint32_t c : CodePoints(word.Text)) {
      auto [at, added] = codes.try_emplace(c, uint32_t(characters.size() + 1));
      if (added) {
        if (characters.size() >= kMostCodes) {
          codes.erase(at);
          continue;
        }
        characters.push_back(c);
      }
      shown += Hex(at->second, 4);
      ++length;
    }
    if (length == 0) continue;
    // The box in the page's space (y up), and the word's baseline along the
    // side its letters stand on.
    const double x0 = word.Left, x1 = word.Right, y0 = pageHeight - word.Bottom, y1 = pageHeight - word.Top;
    double a = 1, b = 0, c = 0, d = 1, e = x0, f = y0, along = x1 - x0, across = y1 - y0;
    switch (((word.Turns % 4) + 4) % 4) {
      case 1: a = 0, b = 1, c = -1, d = 0, e = x1, f = y0, std::swap(along, across); break;
      case 2: a = -1, b = 0, c = 0, d = -1, e = x1, f = y1; break;
      case 3: a = 0, b = -1, c = 1, d = 0, e = x0, f = y1, std::swap(along, across); break;
      default: break;
    }
    const double size = across;
    const double stretch = 100 * along / (double(length) * kCodeWidth / 1000 * size);
    content += "/" + std::string(kFontKey) + " " + Number(size) + " Tf " + Number(stretch) + " Tz " + Number(a) +
               " " + Number(b) + " " + Number(c) + " " + Number(d) + " " + Number(e) + " " + Number(f) + " Tm <" +
               shown + "> Tj\n";
  }
  content += "ET\n";
  return content;
}

// The offset after the last "startxref" of pdf; false without one.
bool LastCrossReferenceOffset(std::string_view pdf, uint64_t& offset) {
  const size_t at = pdf.rfind("startxref");
  if (at == std::string_view::npos) return false;
  size_t i = at + 9;
  while (i < pdf.size() && (pdf[i] == ' ' || pdf[i] == '\r' || pdf[i] == '\n')) ++i;
  if (i >= pdf.size() || pdf[i] < '0' || pdf[i] > '9') return false;
  offset = 0;
  for (; i < pdf.size() && pdf[i] >= '0' && pdf[i] <= '9' && offset < (uint64_t(1) << 48); ++i)
    offset = offset * 10 + uint64_t(pdf[i] - '0');
  return offset < pdf.size();
}

// The entries of dict as PDF syntax, those named in skip left out.
std::string EntriesExcept(const TPDFDictionary* dict, std::initializer_list<std::string_view> skip) {
  std::string out;
  if (!dict) return out;
  for (int32_t i = 0; i < dict->GetCount(); ++i) {
    const TPDFDictionaryEntry entry = dict->GetEntry(i);
    if (!entry.Key || !entry.Value) continue;
    const std::string key = entry.Key->AsString();
    if (std::find(skip.begin(), skip.end(), std::string_view(key).substr(1)) != skip.end()) continue;
    out += key + " " + entry.Value->AsString() + "\n";
  }
  return out;
}

}  // namespace

bool AddInvisibleTextLayer(std::string_view pdf, const std::vector<TInvisibleWord>& words, std::string& out) {
  TPDFDocument doc;
  if (doc.LoadFromBorrowedBytes(pdf, u"") != 0 || doc.EncryptPresent || doc.Repaired || !doc.Trailer) return false;
  uint64_t previous = 0;
  if (!LastCrossReferenceOffset(pdf, previous) || !doc.PageTree) return false;
  // Selecting a page at load gave it a stream to draw into: not the file's.
  doc.PageTree->SetAsideUnusedStreams();
  const auto* root = PDFObjectAs<TPDFIndRef>(doc.Trailer->GetValue("Root"));
  const int32_t size = doc.Trailer->GetInteger("Size", 0);
  auto* catalog = ResolvedAs<TPDFDictionary>(doc.Trailer->GetValue("Root"));
  TPDFDictionary* pages = catalog ? catalog->GetDictionary("Pages") : nullptr;
  const TPDFArray* kids = pages ? pages->GetArray("Kids") : nullptr;
  const auto* pageRef = kids && kids->GetCount() == 1 ? PDFObjectAs<TPDFIndRef>(kids->GetItem(0)) : nullptr;
  auto* page = pageRef ? PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(pageRef->TargetNumber)) : nullptr;
  const TPDFArray* mediaBox = page ? page->GetArray("MediaBox") : nullptr;
  double top = 0, bottom = 0;
  if (!root || !page || pageRef->TargetGeneration != 0 || size < 1 || size >= TPDFDocument::kMaxObjectNumber ||
      !mediaBox || mediaBox->GetCount() != 4)
    return false;
  const auto* y0 = PDFObjectAs<TPDFNumeric>(mediaBox->GetItem(1));
  const auto* y1 = PDFObjectAs<TPDFNumeric>(mediaBox->GetItem(3));
  if (!y0 || !y1) return false;
  bottom = y0->GetValue(), top = y1->GetValue();

  std::vector<uint32_t> characters;
  std::string text = WordsContent(words, top - bottom, characters);
  if (characters.empty()) return false;
  // The words are laid from the media box's lower corner.
  if (bottom != 0) text = "1 0 0 1 0 " + Number(bottom) + " cm\n" + text;

  // New objects from the file's size on: the page's drawing opened in a
  // save of its state and closed before the words, which then stand in the
  // page's own space whatever the drawing left set; the font and its parts.
  const int32_t saveState = size, layer = size + 1, font = size + 2, cidFont = size + 3, descriptor = size + 4,
                toUnicode = size + 5, program = size + 6, next = size + 7;
  auto ref = [](int32_t number) { return std::to_string(number) + " 0 R"; };
  std::string contents = ref(saveState);
  TPDFObject* oldContents = page->GetValue("Contents");
  if (const auto* array = PDFObjectAs<TPDFArray>(oldContents)) {
    for (int32_t i = 0; i < array->GetCount(); ++i)
      if (const TPDFObject* item = array->GetItem(i)) contents += " " + item->AsString();
  } else if (oldContents) {
    contents += " " + oldContents->AsString();
  }
  contents += " " + ref(layer);
  const TPDFDictionary* resources = page->GetDictionary("Resources");
  const TPDFDictionary* fonts = resources ? resources->GetDictionary("Font") : nullptr;
  if (fonts && fonts->GetValue(kFontKey)) return false;  // never met: the name is ours
  const std::string pageObject = "<<\n" + EntriesExcept(page, {"Contents", "Resources"}) + "/Contents [" + contents +
                                 "]\n/Resources <<\n" + EntriesExcept(resources, {"Font"}) + "/Font <<\n" +
                                 EntriesExcept(fonts, {}) + "/" + kFontKey + " " + ref(font) + "\n>>\n>>\n>>";

  std::string update(pdf);
  if (update.empty() || (update.back() != '\n' && update.back() != '\r')) update += '\n';
  std::map<int32_t, uint64_t> offsets;
  auto object = [&](int32_t number, const std::string& body) {
    offsets[number] = update.size();
    update += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Streams are compressed where that makes them smaller: the words of a
  // page of text are kilobytes of much the same operators.
  auto stream = [&](int32_t number, const std::string& head, const std::string& data) {
    std::string packed;
    const bool pack = CompressBuffer(data.data(), data.size(), packed, kBestCompression) &&
                      packed.size() + sizeof("/Filter /FlateDecode ") < data.size();
    const std::string& written = pack ? packed : data;
    object(number, "<< " + head + (pack ? "/Filter /FlateDecode " : "") + "/Length " +
                       std::to_string(written.size()) + " >>\nstream\n" + written + "\nendstream");
  };
  object(pageRef->TargetNumber, pageObject);
  stream(saveState, "", "q");
  stream(layer, "", "Q\n" + text);
  object(font, std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + kFontKey +
                   " /Encoding /Identity-H /DescendantFonts [" + ref(cidFont) + "] /ToUnicode " + ref(toUnicode) +
                   " >>");
  object(cidFont, std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /") + kFontKey +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                      ref(descriptor) + " /DW " + Number(kCodeWidth) + " /CIDToGIDMap /Identity >>");
  object(descriptor, std::string("<< /Type /FontDescriptor /FontName /") + kFontKey +
                         " /Flags 5 /FontBBox [0 0 500 1000] /ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000"
                         " /StemV 80 /FontFile2 " +
                         ref(program) + " >>");
  stream(toUnicode, "", ToUnicodeCMap(characters));
  const std::string trueType = GlyphlessTrueType();
  stream(program, "/Length1 " + std::to_string(trueType.size()) + " ", trueType);

  const uint64_t table = update.size();
  update += "xref\n";
  for (auto at = offsets.begin(); at != offsets.end();) {
    // Runs of numbers that follow each other, a subsection each.
    auto end = at;
    int32_t last = at->first;
    while (std::next(end) != offsets.end() && std::next(end)->first == last + 1) ++end, ++last;
    update += std::to_string(at->first) + " " + std::to_string(last - at->first + 1) + "\n";
    for (++end; at != end; ++at) {
      const std::string digits = std::to_string(at->second);
      update += std::string(10 - std::min<size_t>(10, digits.size()), '0') + digits + " 00000 n\r\n";
    }
  }
  update += "trailer\n<< /Size " + std::to_string(next) + " /Root " + root->AsString();
  if (const TPDFObject* info = doc.Trailer->GetValue("Info")) update += " /Info " + info->AsString();
  if (const TPDFObject* id = doc.Trailer->GetValue("ID")) update += " /ID " + id->AsString();
  update += " /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
  out = std::move(update);
  return true;
}
