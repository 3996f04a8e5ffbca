// SPDX-License-Identifier: Apache-2.0
// Text capture: the strings of Tj, TJ, ' and " are measured
// exactly as text showing places their glyphs, turned into Unicode text and
// cut into runs (words, or single characters under wide character spacing)
// that go to the text funnel with their positions, box, size and colour.
//
// Positions are glyph units of the glyph matrix, which carries the
// horizontal scaling once, as it does for drawn glyphs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/CMap.h"
#include "core/Objects.h"
#include "core/TextConversion.h"
#include "core/Utilities.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/TextCaptureSink.h"
#include "render/TextFont.h"

namespace {

bool IsSpaceLike(char16_t c) {
  return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Latin ligatures (U+FB00 to U+FB06) become the letters they join, as
// readers expect of copied text: "\uFB01le" is searched for as "file".
void ExpandLigatures(std::u16string& text) {
  static const char16_t* const kLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"\u017Ft", u"st"};
  if (std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xFB00 && c <= 0xFB06; })) return;
  std::u16string out;
  for (char16_t c : text) {
    if (c >= 0xFB00 && c <= 0xFB06) out += kLetters[c - 0xFB00];
    else out.push_back(c);
  }
  text.swap(out);
}

void AppendHex(std::string& out, int v) {
  static const char* const kDigits = "0123456789ABCDEF";
  v = v < 0 ? 0 : v > 255 ? 255 : v;
  out += kDigits[v >> 4];
  out += kDigits[v & 15];
}

// The Unicode value of a CID in a collection's table, as text; nothing for
// a CID the table does not hold.
void AppendCollectionUnicode(TWordPairList* table, int32_t cid, std::u16string& text) {
  if (!table || cid < 0 || cid > 0xFFFF) return;
  const uint32_t u = CIDToUnicodeValue(table, uint16_t(cid));
  if (u > 0xFFFF) {
    text.push_back(char16_t(0xD800 + ((u - 0x10000) >> 10)));
    text.push_back(char16_t(0xDC00 + ((u - 0x10000) & 0x3FF)));
  } else if (u != 0) {
    text.push_back(char16_t(u));
  }
}

// The text of one code of a composite font; false when the font's ToUnicode
// maps the code to no text (<>), which no other look-up overrules.
bool CompositeGlyphText(const TPDFTextFont& font, int32_t c0, int32_t length, std::u16string& text) {
  text.clear();
  int32_t c = c0;
  auto toCID = [&] {
    if (font.CMapIndex != -1 && font.LookupCMapCode) {
      const int32_t t = font.LookupCMapCode(font.CMapIndex, c, uint32_t(length));
      if (t != -1) c = t;
    }
  };
  if (font.ToUnicodeCMap) {
    if (font.ToUnicodeCMap->MapCodeToText(uint32_t(c0), text, uint32_t(length)) == 0) return false;
    // A code the map leaves out: the value of its CID in the collection's
    // UCS2 map the map builds on, else in the font's own collection.
    if (text.empty()) {
      toCID();
      AppendCollectionUnicode(font.ToUnicodeCollection ? font.ToUnicodeCollection : font.CollectionUnicode, c, text);
    }
  } else {
    toCID();
    // A substitute's map takes CIDs to Unicode; a font's own CIDToGIDMap
    // (GlyphMapEnabled) names glyphs, not characters.
    if (font.GlyphMap && !font.GlyphMapEnabled && font.GetUnicode) {
      const uint16_t t = font.GlyphMap->Find(uint16_t(c));
      if (t != 0) font.GetUnicode(t, text);
    }
    // A font of a CJK collection with its own program and no ToUnicode:
    // the collection's Unicode value of the CID.
    if (text.empty()) AppendCollectionUnicode(font.CollectionUnicode, c, text);
  }
  if (text.empty() && font.StandardOrdering && c >= 0 && size_t(c) < font.StandardLatinCIDCount) {
    int32_t u = font.StandardLatinCIDs[c];
    if (u != -1) {
      if (font.SubtypeName != "CIDFontType0") u -= 2;
      if (u > 0 && u <= 0xFFFF) text.push_back(char16_t(u));
    }
  }
  if (text.empty() && font.GetUnicode) font.GetUnicode(c, text);
  return true;
}

}  // namespace

void TPDFRenderer::GetCaptureColor(TRun& run, TPDFTextColor& color) const {
  const TPDFGraphicsState& gs = run.GState;
  color.ColorText.clear();
  color.Components.clear();
  if (TextSink()->ReportCMYK && (gs.FillColorSpace == "DeviceCMYK" || gs.FillAlternateSpace == "DeviceCMYK")) {
    for (double v : {gs.FillCMYK.C, gs.FillCMYK.M, gs.FillCMYK.Y, gs.FillCMYK.K}) {
      AppendHex(color.ColorText, PDFRound(v * 255));
      color.Components.push_back(v);
    }
    return;
  }
  const uint32_t a = gs.FillRGB;
  color.ColorText = "#";
  for (int shift : {0, 8, 16}) {
    const int v = int((a >> shift) & 255);
    AppendHex(color.ColorText, v);
    color.Components.push_back(v / 255.0);
  }
}

void TPDFRenderer::BeginActualText(TRun& run, const std::string& properties) {
  // The section's properties: a dictionary written in place, parsed here and
  // freed again, or one named in the resources.
  TPDFDictionary* dict = nullptr;
  TPDFObject* parsed = nullptr;
  if (properties[0] == '/') {
    if (!run.Resources) return;
    TPDFDictionary* list = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("Properties")));
    if (list) dict = PDFObjectAs<TPDFDictionary>(Resolve(list->GetValue(NameTokenKey(properties))));
  } else if (properties.compare(0, 2, "<<") == 0 && FObjectStore) {
    parsed = FObjectStore->ParseObject(properties);
    dict = PDFObjectAs<TPDFDictionary>(parsed);
  }
  if (dict) {
    if (const TPDFString* text = PDFObjectAs<TPDFString>(Resolve(dict->GetValue("ActualText")))) {
      run.ActualText = TRun::TActualText{};
      run.ActualText->Depth = run.MarkedContentStack.size();
      run.ActualText->Text = text->GetText();
    }
  }
  if (parsed) FObjectStore->FreeTrees({parsed});
}

void TPDFRenderer::FinishActualText(TRun& run) {
  const std::optional<TRun::TActualText> span = std::move(run.ActualText);
  run.ActualText.reset();
  if (!span || !span->HasGlyphs || !TextSink()) return;
  // Line breaks and other control characters of the text read as spaces.
  std::u16string text = span->Text;
  for (char16_t& c : text)
    if (c < u' ') c = u' ';
  if (text.find_first_not_of(u' ') == std::u16string::npos) return;
  ExpandLigatures(text);
  TextSink()->PrepareGlyphText(text);
  // The characters share the stretch of the line the glyphs cover.
  const double start = span->Start, width = span->End - span->Start;
  std::vector<double> positions(text.size());
  for (size_t k = 0; k < text.size(); ++k) positions[k] = start + width / double(text.size()) * double(k);
  TextSink()->AddText(span->M, text, positions, start, span->Baseline, width, span->Height, span->Em,
                     span->FontName, span->Color);
}

void TPDFRenderer::CaptureText(TRun& run) {
  TPDFGraphicsState& gs = run.GState;
  const std::vector<TPDFOperand> shown = TakeShownOperands(run);
  TPDFTextFont font;
  const double size = gs.FontSize;
  if (!GetTextFont(font) || size == 0 || !std::isfinite(size)) return;
  if (!TextSink()) return;  // nobody to hand the text to
  TTextCaptureSink& funnel = *TextSink();

  const double O = font.Type3 ? 1.0 : 1000.0;
  TPDFShownTextWalk walk = StartWalk(gs, font);
  // Runs are measured along the writing direction. A vertical line goes down
  // the glyph space's y axis: its runs are given in a frame turned a quarter,
  // whose x runs down the line (the pen's -Y) and whose y runs across it, so
  // that they follow one another as the runs of a horizontal line do.
  const bool vertical = font.Vertical;
  TPDFMatrix M = GlyphMatrix(gs, font);
  if (vertical) {
    const TPDFMatrix down{0, -1, 1, 0, 0, 0};
    TPDFMatrix turned;
    ConcatMatrix(turned, down, M);
    M = turned;
  }
  auto pen = [&] { return vertical ? -walk.Y : walk.X; };

  // Ascent and descent in glyph units.
  double A = font.Ascent, Dn = -std::fabs(font.Descent);
  auto fromBox = [&] {
    A = font.BoxTop * size * M.a / 1.5;
    Dn = -std::fabs(font.BoxBottom * size * M.a) / 2;
  };
  if (A == 0 && Dn == 0) {
    fromBox();
    if (font.Type3) {
      A *= font.FontMatrix.a;
      Dn *= font.FontMatrix.a;
    }
    if (A == 0 && Dn == 0) {
      A = 2.5 * size;
      Dn = -std::fabs(size / 2);
    }
  }
  if (A - Dn > 1500) {
    const double span = A - Dn;
    A = A * 1000 / span;
    Dn = Dn * 1000 / span;
  }
  if (!(A > 20)) fromBox();
  // Type 3 glyph units are the font's own glyph space, where the rules above
  // (made for thousandths of an em) give a box a fraction of the size tall:
  // its box is the font's bounding box, and its em one text space unit.
  double em = O;
  const double unit = std::fabs(font.FontMatrix.d);
  if (font.Type3 && unit > 0 && std::isfinite(1 / unit)) {
    em = 1 / unit;
    if (font.BoxTop > font.BoxBottom && font.BoxTop > 0) {
      A = font.BoxTop;
      Dn = -std::fabs(font.BoxBottom);
    } else {
      A = 0.75 * em;
      Dn = -0.25 * em;
    }
  }
  if (funnel.OmitDescent) Dn = 0;
  if (!std::isfinite(A) || !std::isfinite(Dn)) A = Dn = 0;

  // The em height on the page.
  const double h = em;
  const TPDFPoint p0 = TransformByMatrix(M, {0, 0}), p1 = TransformByMatrix(M, {0, h});
  const double m = std::hypot(p1.x - p0.x, p1.y - p0.y);
  double baseline = Dn + gs.TextRise / std::fabs(size) / walk.UnitY;
  if (vertical) {
    // Across a vertical line a glyph is centred on the pen: its box is the em
    // to either side.
    A = em / 2;
    Dn = -em / 2;
    baseline = Dn;
  }

  const bool wideSpacing = std::fabs(gs.CharSpacing) > 1;
  double u = 0, v = 0;
  std::u16string R;
  std::vector<double> P;
  TPDFTextColor color;
  // One run to the funnel.
  auto add = [&](const std::u16string& text, const std::vector<double>& positions, double x, double width) {
    GetCaptureColor(run, color);
    funnel.AddText(M, text, positions, x, baseline, width, A - Dn, m, font.Name, color);
  };
  auto flush = [&](double width) {
    add(R, P, u, width);
    R.clear();
    P.clear();
  };
  auto extend = [&](const std::u16string& T, double X, double D) {
    const size_t L = T.size();
    R += T;
    for (size_t k = 0; k < L; ++k) P.push_back(X + D / double(L) * double(k));
  };

  // Inside a section with /ActualText (of this run or of one that drew it)
  // the glyphs only mark where its text stands.
  TRun* spanRun = &run;
  while (spanRun && !spanRun->ActualText) spanRun = spanRun->Outer;
  TRun::TActualText* span = spanRun ? &*spanRun->ActualText : nullptr;

  // Glyphs in a row that stand for no text: where the first starts, and how
  // many.
  double clusterStart = 0;
  size_t clusterGlyphs = 0;
  std::u16string T;
  walk.OnGlyph = [&](const TPDFShownGlyph& g) {
    const double X = pen();
    // The advance along the line and the spacing added to it.
    const double width = vertical ? -font.VerticalAdvance : g.Width;
    const double spacing = vertical ? -g.Spacing : g.Spacing;
    if (span) {
      if (!span->HasGlyphs) {
        span->HasGlyphs = true;
        span->M = M;
        span->Start = span->End = X;
        span->Baseline = baseline;
        span->Height = A - Dn;
        span->Em = m;
        span->FontName = font.Name;
        GetCaptureColor(run, span->Color);
      }
      // Only glyphs on the first glyph's line stretch it.
      TPDFMatrix inverse;
      if (!InvertMatrix(span->M, inverse)) return;
      const TPDFPoint from = TransformByMatrix(inverse, TransformByMatrix(M, {X, baseline}));
      const TPDFPoint to = TransformByMatrix(inverse, TransformByMatrix(M, {X + width, baseline}));
      if (!std::isfinite(from.x) || !std::isfinite(to.x) || std::fabs(from.y - span->Baseline) > span->Height / 2)
        return;
      span->Start = std::min({span->Start, from.x, to.x});
      span->End = std::max({span->End, from.x, to.x});
      return;
    }
    const bool composite = font.Composite;
    bool hasText = true;
    if (composite) {
      hasText = CompositeGlyphText(font, g.Code0, g.CodeLength, T);
      for (char16_t& c : T)
        if (IsSpaceLike(c)) c = u' ';
      if (hasText && (T.empty() || (T[0] < u' ' && !funnel.KeepControlChars))) T = u" ";
    } else {
      T.clear();
      if (font.ToUnicodeCMap) hasText = font.ToUnicodeCMap->MapCodeToText(uint32_t(g.Code0), T, 1) != 0;
      if (hasText && T.empty() && font.GetUnicode) font.GetUnicode(g.Code0, T);
    }
    if (!hasText) {
      // A glyph that stands for no text (a ToUnicode target <>) leaves a gap
      // in the run; the funnel decides from its width whether words part
      // there.
      v = spacing;
      if (!R.empty()) {
        flush(X - u);
        funnel.SetMatch(true);
      }
      u = X + width + v;
      if (clusterGlyphs++ == 0) clusterStart = X;
      return;
    }
    ExpandLigatures(T);
    funnel.PrepareGlyphText(T);
    v = spacing;
    // Characters of a composite font share out the spacing too.
    const double D = composite ? width + v : width;
    // A shaped right-to-left word whose map gives the whole word to one
    // glyph and no text to the glyphs drawn before it: its characters stand
    // over them all, at least one glyph for each.
    const size_t before = std::exchange(clusterGlyphs, 0);
    if (before > 0 && R.empty() && T.size() > before && !wideSpacing && funnel.HasRightToLeftLetters(T)) {
      u = clusterStart;
      extend(T, clusterStart, X + D - clusterStart);
      return;
    }
    const double next = X + width + v;
    const bool space = T == u" ";
    const bool wideGaps = !composite && (gs.WordSpacing > 1 || gs.CharSpacing > 1);
    if (funnel.BreakAtDoubleBlank && space && !R.empty() && R.back() == u' ') {
      if (R != u" ") flush(X - u);
      R.clear();
      P.clear();
      funnel.SetMatch(false);
      u = next;
    } else if (wideGaps && space && !R.empty()) {
      flush(X - u);
      funnel.SetMatch(true);
      u = next;
    } else if (space && funnel.BreakAtWordGaps) {
      if (!R.empty()) flush(X - u);
      funnel.SetMatch(false);
      u = next;
    } else if (wideSpacing) {
      // Every glyph its own run, as wide as the glyph.
      if (composite) funnel.SetMatch(!space || !funnel.BreakAtWordGaps);
      add(T, std::vector<double>(T.size(), X), X, width);
      R.clear();
      P.clear();
      funnel.SetMatch(composite ? !funnel.BreakAtWordGaps : true);
      u = next;
    } else if (!composite && gs.WordSpacing > 1 && space) {
      u = next;
    } else if (wideGaps && g.Code0 == 32) {
      // Byte 32 drawn with a glyph that is no space still takes the word
      // spacing: the gap after it parts the words as a space would.
      extend(T, X, D);
      flush(X + width - u);
      funnel.SetMatch(true);
      u = next;
    } else {
      extend(T, X, D);
    }
  };
  walk.OnAdjust = [&](double move) {
    if (span) return true;
    // A TJ number ends the run before it moves the pen (down a vertical line
    // for a negative number).
    const double X = pen();
    if (!R.empty()) {
      flush(X - u - v);
      funnel.SetMatch(true);
    }
    u = (vertical ? X + move : X - move) - v;
    return true;
  };
  walk.Walk(shown);

  const double X = pen();
  if (!R.empty() && (R != u" " || !funnel.BreakAtWordGaps)) flush(X - u - v);
  AdvanceTextMatrix(gs, font, walk.X, walk.Y);
}

std::u16string TPDFRenderer::ShownGlyphText(const TPDFTextFont& font, const TPDFShownGlyph& g) const {
  std::u16string text;
  if (font.Composite) {
    if (!CompositeGlyphText(font, g.Code0, g.CodeLength, text)) text.clear();
  } else if (!font.ToUnicodeCMap || font.ToUnicodeCMap->MapCodeToText(uint32_t(g.Code0), text, 1) != 0) {
    if (text.empty() && font.GetUnicode) font.GetUnicode(g.Code0, text);
  }
  // Control characters stand for no text a reader could use.
  if (text.size() == 1 && text[0] < u' ') text.clear();
  ExpandLigatures(text);
  return text;
}
