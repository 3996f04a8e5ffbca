/*
 * Keeps a Type 3 font's glyph procedures, read once from its CharProcs dictionary, and either
 * hands one out by glyph name or draws it as bare paths. LoadFromDictionary fills FProcedures and
 * MatrixUsable. GetCharProc finds a procedure by binary search. DrawGlyph tokenizes that text and
 * replays the path operators onto the canvas. Both lookups rely on LoadFromDictionary having
 * sorted and deduplicated the list and found a usable matrix.
 */
#include "fonts/TPDFType3Rasterizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/OrvantaPDFLibraryStructure.h"
#include "fonts/PDFGenericCanvas.h"

void TPDFType3Rasterizer::LoadFromDictionary(TPDFDictionary* Font) {
  FontDictionary = Font;
  FProcedures.clear();
  if (!Font) return;

  // FontMatrix: six finite numbers, else the identity.
  TPDFMatrix m = TPDFMatrix::Identity();
  // An array that does not have exactly six items, or any item that is not a number, keeps the
  // identity.
  if (auto* a = PDFObjectAs<TPDFArray>(ResolveObject(Font->GetValue("FontMatrix")))) {
    double v[6];
    bool ok = a->GetCount() == 6;
    for (int32_t i = 0; ok && i < 6; ++i) {
      auto* n = PDFObjectAs<TPDFNumeric>(ResolveObject(a->GetItem(i)));
      ok = n != nullptr;
      if (ok) v[i] = n->GetValue();
    }
    if (ok) m = {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  const bool finite = std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) &&
                      std::isfinite(m.d) && std::isfinite(m.e) && std::isfinite(m.f);
  // A zero determinant cannot be inverted, e.g. [1 2 2 4 0 0] gives 1*4 - 2*2 = 0, so MatrixUsable
  // turns false while FontMatrix still takes the finite matrix. A non-finite matrix leaves
  // FontMatrix at its earlier value.
  const double det = m.a * m.d - m.b * m.c;
  MatrixUsable = finite && std::isfinite(det) && det != 0;
  if (finite) FontMatrix = m;

  auto* procs = PDFObjectAs<TPDFDictionary>(ResolveObject(Font->GetValue("CharProcs")));
  if (!procs) return;
  // Bytes kept so far, checked against kMaxProcedureBytes.
  size_t total = 0;
  auto resolve = [this](TPDFObject* o) { return ResolveObject(o); };
  for (int32_t i = 0; i < procs->GetCount() && FProcedures.size() < kMaxProcedures; ++i) {
    const TPDFDictionaryEntry e = procs->GetEntry(i);
    if (!e.Key) continue;
    auto* stream = PDFObjectAs<TPDFStream>(ResolveObject(e.Value));
    if (!stream) continue;
    auto* ref = PDFObjectAs<TPDFIndRef>(e.Value);
    std::string text;
    // The load callbacks run only for procedures reached through an indirect reference, and the
    // after-callback runs even when decoding threw.
    if (ref && OnBeforeLoad) OnBeforeLoad(stream, ref);
    try {
      stream->Decode(text, resolve);
    } catch (const std::exception&) {
      text.clear();
    }
    if (ref && OnAfterLoad) OnAfterLoad(stream, ref);
    // The first procedure that would pass the byte limit ends loading: it and every entry after it
    // are left out.
    if (total + text.size() > kMaxProcedureBytes) break;
    total += text.size();
    FProcedures.emplace_back(std::string(e.Key->GetValue()), std::move(text));
  }
  // stable_sort keeps dictionary order among equal names, which lets unique below keep the first
  // of them.
  std::stable_sort(FProcedures.begin(), FProcedures.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // A name given twice keeps its first procedure.
  FProcedures.erase(std::unique(FProcedures.begin(), FProcedures.end(),
                                [](const auto& x, const auto& y) { return x.first == y.first; }),
                    FProcedures.end());
}

// Needs FProcedures sorted by name, as LoadFromDictionary leaves it; the found text is copied into
// Text.
bool TPDFType3Rasterizer::GetCharProc(const std::string& Key, std::string& Text) const {
  if (!MatrixUsable || Key.empty()) return false;
  auto it = std::lower_bound(FProcedures.begin(), FProcedures.end(), Key,
                             [](const auto& p, const std::string& k) { return p.first < k; });
  if (it == FProcedures.end() || it->first != Key) return false;
  Text = it->second;
  return true;
}

namespace {

// PostScript white-space and delimiter characters, each of which ends a token.
bool IsDelimiter(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '<' ||
         c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%';
}

}  // namespace

// The reduced form: paths (m, l, c, h, f and its kin) under cm, nothing else.
// It never runs another glyph, so it cannot recurse.
int32_t TPDFType3Rasterizer::DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas,
                                       const TPDFMatrix& Matrix, const std::string& Key, bool) {
  std::string text;
  if (!Canvas || !GetCharProc(Key, text)) return 0;
  // The current matrix starts as the translation to (X, Y) combined with Matrix; point() maps
  // glyph-space operands through it.
  TPDFMatrix ctm{1, 0, 0, 1, X, Y};
  ConcatMatrix(ctm, ctm, Matrix);
  std::vector<double> operands;
  auto point = [&](size_t i) { return TransformByMatrix(ctm, TPDFPoint{operands[i], operands[i + 1]}); };
  size_t p = 0;
  while (p < text.size()) {
    const char c = text[p];
    if (std::isspace(static_cast<unsigned char>(c))) { ++p; continue; }
    if (c == '%') { while (p < text.size() && text[p] != '\n' && text[p] != '\r') ++p; continue; }
    // The first character is taken even when it is a delimiter, so every pass advances: '/Name'
    // stays one token and a lone '(' is a token of its own.
    size_t q = p + 1;
    while (q < text.size() && !IsDelimiter(text[q])) ++q;
    const std::string token = text.substr(p, q - p);
    p = q;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    // A token is a number only when strtod consumes all of it and it starts with a digit, sign or
    // dot, so a word like nan is read as an operator. At most 16 operands are kept, and non-finite
    // ones become 0.
    if (end && *end == '\0' && !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) ||
                                                  token[0] == '-' || token[0] == '+' || token[0] == '.')) {
      if (operands.size() < 16) operands.push_back(std::isfinite(v) ? v : 0);
      continue;
    }
    // Operators read the last operands on the stack, so extra leading ones are ignored; an
    // operator with too few operands draws nothing.
    const size_t n = operands.size();
    if (token == "m" && n >= 2) {
      const TPDFPoint a = point(n - 2);
      Canvas->MoveTo(a.x, a.y);
    } else if (token == "l" && n >= 2) {
      const TPDFPoint a = point(n - 2);
      Canvas->LineTo(a.x, a.y);
    } else if (token == "c" && n >= 6) {
      const TPDFPoint a = point(n - 6), b = point(n - 4), d = point(n - 2);
      Canvas->CurveTo(a.x, a.y, b.x, b.y, d.x, d.y);
    } else if (token == "h") {
      Canvas->ClosePath();
    } else if (token == "cm" && n >= 6) {
      const TPDFMatrix k{operands[n - 6], operands[n - 5], operands[n - 4],
                         operands[n - 3], operands[n - 2], operands[n - 1]};
      // cm combines its six operands with the current matrix, which changes where all later points
      // are placed.
      ConcatMatrix(ctm, k, ctm);
    } else if (token == "BI") {
      break;  // images are left to the full interpreter
    }
    // Every operator, known or not, empties the operand stack.
    operands.clear();
  }
  // Returns 1 once a procedure was found, even if it drew nothing.
  return 1;
}
