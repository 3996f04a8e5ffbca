// SPDX-License-Identifier: Apache-2.0
#include "fonts/Type3Rasterizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/CharacterClasses.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "fonts/GenericCanvas.h"

void TPDFType3Rasterizer::LoadFromDictionary(TPDFDictionary* Font) {
  FontDictionary = Font;
  FProcedures.clear();
  if (!Font) return;

  // FontMatrix: an array of six items; each number takes its place in the
  // identity and an item that is not a number leaves the identity's element
  // there, so one stray name does not make the glyphs a thousand times too
  // large. Any other value leaves the identity.
  TPDFMatrix m = TPDFMatrix::Identity();
  // With a null font the procedure list stays empty.
  if (auto* a = PDFObjectAs<TPDFArray>(ResolveObject(Font->GetValue("FontMatrix"))); a && a->GetCount() == 6) {
    double v[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    for (int32_t i = 0; i < 6; ++i)
      if (auto* n = PDFObjectAs<TPDFNumeric>(ResolveObject(a->GetItem(i)))) v[i] = n->GetValue();
    m = {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  const bool finite = std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) &&
                      std::isfinite(m.d) && std::isfinite(m.e) && std::isfinite(m.f);
  TPDFMatrix inverse;
  // A singular or non-finite matrix marks the font unusable, and GetCharProc and DrawGlyph then
  // refuse every glyph. A non-finite matrix also leaves FontMatrix at its previous value.
  MatrixUsable = finite && InvertMatrix(m, inverse);
  if (finite) FontMatrix = m;

  auto* procs = PDFObjectAs<TPDFDictionary>(ResolveObject(Font->GetValue("CharProcs")));
  if (!procs) return;
  size_t total = 0;
  auto resolve = [this](TPDFObject* o) { return ResolveObject(o); };
  // Limited both by count and by total decoded bytes. The first entry that would exceed the byte
  // limit ends the loop, so later entries are dropped even when smaller.
  for (int32_t i = 0; i < procs->GetCount() && FProcedures.size() < kMaxProcedures; ++i) {
    const TPDFDictionaryEntry e = procs->GetEntry(i);
    if (!e.Key) continue;
    auto* stream = PDFObjectAs<TPDFStream>(ResolveObject(e.Value));
    if (!stream) continue;
    auto* ref = PDFObjectAs<TPDFIndRef>(e.Value);
    std::string text;
    // The hooks run only for procedures given by indirect reference, and always as a pair, because
    // decode errors are caught in between.
    if (ref && OnBeforeLoad) OnBeforeLoad(stream, ref);
    try {
      stream->Decode(text, resolve);
    } catch (const std::exception&) {
      // A procedure that fails to decode is kept with empty text and still counts toward the count
      // limit.
      text.clear();
    }
    if (ref && OnAfterLoad) OnAfterLoad(stream, ref);
    if (total + text.size() > kMaxProcedureBytes) break;
    total += text.size();
    FProcedures.emplace_back(std::string(e.Key->GetValue()), std::move(text));
  }
  // Sorting by name allows the binary searches below; stability keeps dictionary order among equal
  // names, so the unique pass keeps the earliest.
  std::stable_sort(FProcedures.begin(), FProcedures.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // A name given twice keeps its first procedure.
  FProcedures.erase(std::unique(FProcedures.begin(), FProcedures.end(),
                                [](const auto& x, const auto& y) { return x.first == y.first; }),
                    FProcedures.end());
}

bool TPDFType3Rasterizer::GetCharProc(const std::string& Key, std::string& Text) const {
  if (!MatrixUsable || Key.empty()) return false;
  auto it = std::lower_bound(FProcedures.begin(), FProcedures.end(), Key,
                             [](const auto& p, const std::string& k) { return p.first < k; });
  if (it == FProcedures.end() || it->first != Key) return false;
  Text = it->second;
  return true;
}

// Entries are keyed by glyph name and the byte offset just after the BI token in that glyph's
// procedure.
TPDFType3Rasterizer::TImageEntry* TPDFType3Rasterizer::FindImage(const std::string& Key,
                                                                int64_t Position) {
  auto it = FImageCache.find(std::make_pair(Key, Position));
  return it == FImageCache.end() ? nullptr : &it->second;
}

TPDFType3Rasterizer::TImageEntry* TPDFType3Rasterizer::AddImage(
    const std::string& Key, int64_t Position, std::unique_ptr<TPDFType3GlyphImage> Image,
    int64_t EndPosition) {
  if (!Image) return nullptr;
  const int64_t bytes = std::max<int64_t>(Image->GetDataSize(), 0);
  // The check counts the whole current total, including any entry about to be replaced. A rejected
  // image is destroyed, and a negative size counts as 0.
  if (bytes > kImageCacheBytes - FImageCacheBytes) return nullptr;
  TImageEntry& e = FImageCache[{Key, Position}];
  if (e.Image) FImageCacheBytes -= std::max<int64_t>(e.Image->GetDataSize(), 0);
  e.Image = std::move(Image);
  e.EndPosition = EndPosition;
  FImageCacheBytes += bytes;
  return &e;
}

namespace {

// The next token of a procedure from p on; empty at the end. Strings and hex
// strings are single tokens; a comment runs to the end of its line.
std::string_view NextToken(std::string_view text, size_t& p) {
  for (;;) {
    while (p < text.size() && IsPDFWhiteSpace(text[p])) ++p;
    if (p >= text.size()) return {};
    if (text[p] != '%') break;
    while (p < text.size() && text[p] != '\n' && text[p] != '\r') ++p;
  }
  const size_t start = p;
  const char c = text[p++];
  if (c == '(') {
    // A backslash skips the following byte, and nested parentheses are balanced. The clamp covers
    // an escape at the very end pushing p past the text.
    for (int depth = 1; p < text.size() && depth > 0; ++p) {
      if (text[p] == '\\') ++p;
      else if (text[p] == '(') ++depth;
      else if (text[p] == ')') --depth;
    }
    p = std::min(p, text.size());
  } else if (c == '<') {
    while (p < text.size() && text[p++] != '>') {}
  } else if (c != '\'' && c != '[' && c != ']') {
    while (p < text.size() && !IsPDFWhiteSpace(text[p]) && text[p] != '(' && text[p] != '/' &&
           text[p] != '<' && text[p] != '[' && text[p] != ']' && text[p] != '%')
      ++p;
  }
  return text.substr(start, p - start);
}

// A token's value as a number; 0 for anything that is not one.
double TokenValue(std::string_view token) {
  // Tokens over 64 characters, partial numbers, non-finite values and operator names all count as
  // 0.
  if (token.empty() || token.size() > 64) return 0;
  double v;
  return ReadLeadingNumber(token, v) == token.size() && std::isfinite(v) ? v : 0;
}

}  // namespace

// The reduced form: paths (m, l, c, h, f) under cm and inline images. It never
// runs another glyph, so it cannot recurse.
int32_t TPDFType3Rasterizer::DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas,
                                       const TPDFMatrix& Matrix, const std::string& Key, bool) {
  // Returns 0 when nothing can be drawn and 1 otherwise. X and Y are read but not changed, and the
  // final flag is ignored.
  if (!Canvas || !MatrixUsable || Key.empty()) return 0;
  auto it = std::lower_bound(FProcedures.begin(), FProcedures.end(), Key,
                             [](const auto& p, const std::string& k) { return p.first < k; });
  if (it == FProcedures.end() || it->first != Key) return 0;
  const std::string_view text = it->second;
  // The starting transform places the glyph at the pen position (X, Y) combined with Matrix; cm
  // operators are then folded in as they appear.
  TPDFMatrix ctm{1, 0, 0, 1, X, Y};
  ConcatMatrix(ctm, ctm, Matrix);
  // Pending operands; popping an empty list gives 0.
  std::vector<double> pending;
  auto pop = [&]() {
    if (pending.empty()) return 0.0;
    const double v = pending.back();
    pending.pop_back();
    return v;
  };
  auto popPoint = [&]() {
    // y is popped first because it was pushed last.
    const double y = pop(), x = pop();
    return TransformByMatrix(ctm, TPDFPoint{x, y});
  };
  Canvas->BeginPath();
  size_t p = 0;
  for (;;) {
    const std::string_view token = NextToken(text, p);
    if (token.empty()) break;
    if (token == "m") {
      const TPDFPoint a = popPoint();
      Canvas->MoveTo(a.x, a.y);
    } else if (token == "l") {
      const TPDFPoint a = popPoint();
      Canvas->LineTo(a.x, a.y);
    } else if (token == "c") {
      const TPDFPoint c3 = popPoint(), c2 = popPoint(), c1 = popPoint();
      Canvas->CurveTo(c1.x, c1.y, c2.x, c2.y, c3.x, c3.y);
    } else if (token == "h") {
      Canvas->ClosePath();
    } else if (token == "f") {
      Canvas->Fill();
    } else if (token == "cm") {
      const double f = pop(), e = pop(), d = pop(), c = pop(), b = pop(), a = pop();
      ConcatMatrix(ctm, TPDFMatrix{a, b, c, d, e, f}, ctm);
    } else if (token == "BI") {
      // The offset just after BI is both the cache key and the lower bound for resuming the scan.
      const int64_t at = int64_t(p);
      if (TImageEntry* e = FindImage(Key, at)) {
        e->Image->Draw(*Canvas, ctm, PaintColor);
        p = size_t(std::max<int64_t>(e->EndPosition, at));
        continue;
      }
      // Without a reader, the image data cannot be stepped over, so the rest of the procedure is
      // not drawn.
      if (!OnReadInlineImage) break;
      int64_t end = at;
      std::unique_ptr<TPDFType3GlyphImage> image = OnReadInlineImage(text, end);
      if (image) {
        image->Draw(*Canvas, ctm, PaintColor);
        // If the cache refuses the image, the next draw of this glyph reads it again.
        AddImage(Key, at, std::move(image), end);
      }
      // The scan only moves forward.
      p = size_t(std::clamp<int64_t>(end, at, int64_t(text.size())));
    } else {
      // At most 64 pending operands are kept, with the oldest dropped first. Unrecognized
      // operators are pushed as 0 values.
      if (pending.size() >= 64) pending.erase(pending.begin());
      pending.push_back(TokenValue(token));
    }
  }
  return 1;
}
