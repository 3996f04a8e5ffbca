/*
 * Builds PDF functions (sampled, exponential, stitching and calculator) from a PDF dictionary or
 * stream and evaluates them on arrays of doubles. CreateFromObject chooses the class by
 * FunctionType, copies the dictionary, resolver and decoded stream bytes into it, reads Domain and
 * Range, and then calls the type's Load. Stitching functions build their pieces through the same
 * Build, sharing one TBuildContext that caps nesting depth and the total number of pieces.
 * Calculator programs are compiled once into a flat token list, and each Evaluate runs that list
 * on a fixed-size stack. Math errors during evaluation throw EPDFFunctionError.
 */
#include "images/PDFFunction.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <numbers>
#include <string_view>

#include "core/Utilities.h"
#include "core/Objects.h"
#include "fonts/PDFMatrix.h"

// Built once per CreateFromObject call and passed by reference to every nested Build, so the
// limits apply to the whole function tree and not to each piece.
struct TPDFFunction::TBuildContext {
  int Depth = 0;   // stitching levels above the function being built
  int Pieces = 0;  // functions built so far for the top-level one
};

namespace {

// Returns def when the index is past the end, so short or missing arrays read as their defaults
// instead of going out of bounds.
double At(const TPDFDoubleArray& a, size_t i, double def) { return i < a.size() ? a[i] : def; }

// x := lo unless x > lo; then hi when x >= hi (so NaN gives lo).
double ClipTo(double x, double lo, double hi) {
  if (!(x > lo)) return lo;
  if (x >= hi) return hi;
  return x;
}

[[noreturn]] void Fail(const char* what) { throw EPDFFunctionError(what); }

}  // namespace

// ---------------------------------------------------------------------------
// Factory and common entries

TPDFObject* TPDFFunction::Resolve(TPDFObject* obj) const {
  // Objects that are not indirect references are returned as they are. References go through the
  // caller's lookup when one was given, otherwise through the reference itself.
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  return OnLookupObject ? OnLookupObject(ref) : ref->Resolve();
}

// A missing key or a value that is not an array gives an empty result. Items that are not numbers
// read as 0 but keep their place, so index i still matches entry i.
TPDFDoubleArray TPDFFunction::ReadNumbers(const char* key) const {
  TPDFDoubleArray out;
  const TPDFArray* arr = PDFObjectAs<TPDFArray>(Resolve(Dict->GetValue(key)));
  if (!arr) return out;
  out.assign(arr->GetCount(), 0.0);
  for (int32_t i = 0; i < arr->GetCount(); ++i) {
    if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(arr->GetItem(i)))) out[i] = n->GetValue();
  }
  return out;
}

// Each top-level call starts with a fresh context, so the depth and piece limits are counted per
// function tree.
std::unique_ptr<TPDFFunction> TPDFFunction::CreateFromObject(TPDFObject* obj,
                                                             const TPDFLookupObjectEvent& resolver) {
  TBuildContext ctx;
  return Build(obj, resolver, ctx);
}

std::unique_ptr<TPDFFunction> TPDFFunction::Build(TPDFObject* obj, const TPDFLookupObjectEvent& resolver,
                                                  TBuildContext& ctx) {
  // The count goes up before any other check, so malformed pieces also use up the budget.
  if (++ctx.Pieces > kMaxPieces) return nullptr;
  TPDFStream* stream = PDFObjectAs<TPDFStream>(obj);
  TPDFDictionary* dict = stream ? stream->Dictionary : PDFObjectAs<TPDFDictionary>(obj);
  if (!dict) return nullptr;
  TPDFObject* typeObj = dict->GetValue("FunctionType");
  // FunctionType is resolved by hand here because no function object, and so no Resolve, exists
  // yet.
  if (TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(typeObj)) typeObj = resolver ? resolver(ref) : ref->Resolve();
  const TPDFNumeric* type = PDFObjectAs<TPDFNumeric>(typeObj);
  if (!type) return nullptr;
  std::unique_ptr<TPDFFunction> f;
  switch (type->GetInteger()) {
    case 0: f.reset(new TPDFType0Function); break;
    case 2: f.reset(new TPDFType2Function); break;
    case 3: f.reset(new TPDFType3Function); break;
    case 4: f.reset(new TPDFType4Function); break;
    default: return nullptr;
  }
  f->Dict = dict;
  f->OnLookupObject = resolver;
  if (stream) {
    // References met while the stream is decoded are resolved with the same lookup rule the
    // function uses.
    stream->Decode(f->StreamData, [&resolver](TPDFObject* o) -> TPDFObject* {
      TPDFIndRef* r = PDFObjectAs<TPDFIndRef>(o);
      if (!r) return o;
      return resolver ? resolver(r) : r->Resolve();
    });
  }
  f->Domain = f->ReadNumbers("Domain");
  f->Range = f->ReadNumbers("Range");
  // Each input or output takes a min/max pair: Domain [0 1 0 1] gives 2 inputs. An odd trailing
  // number is dropped by the division.
  f->InputCount = static_cast<int32_t>(f->Domain.size() / 2);
  f->OutputCount = static_cast<int32_t>(f->Range.size() / 2);
  // A failed Load discards the whole function, and the caller gets null as for an unknown type.
  if (!f->Load(ctx)) return nullptr;
  return f;
}

// ---------------------------------------------------------------------------
// Type 0: sampled

bool TPDFType0Function::Load(TBuildContext&) {
  // Reads the sample grid. It checks that every sample index fits a table of at most kMaxSamples,
  // and precomputes the stride of each dimension for Evaluate.
  Size = ReadNumbers("Size");
  BitsPerSample = Dict->GetInteger("BitsPerSample", 0);
  Order = Dict->GetInteger("Order", 1);
  Encode = ReadNumbers("Encode");
  // With no Encode, input i maps onto the whole sample axis 0..Size[i]-1. A missing size reads as
  // 1, giving the pair 0 0.
  if (Encode.empty()) {
    for (int32_t i = 0; i < InputCount; ++i) {
      Encode.push_back(0);
      Encode.push_back(At(Size, i, 1) - 1);
    }
  }
  // Only the first dimension's sample count is kept in Steps, clamped to 0..kMaxSteps.
  if (!Size.empty()) Steps = std::clamp(PDFRound(Size[0]), 0, kMaxSteps);
  Decode = ReadNumbers("Decode");
  // Without Decode, samples are scaled straight onto Range.
  if (Decode.empty()) Decode = Range;

  // Every sample index must stay inside a table we can afford: the grid is
  // the product of the sizes times the outputs.
  if (InputCount > kMaxInputs || static_cast<int32_t>(Size.size()) < InputCount) return false;
  // The product starts from the output count. With 3 outputs and Size [4 5], the checks see 12 and
  // then 60. Evaluate keeps per-dimension data in fixed arrays of kMaxInputs, which the check
  // above protects.
  int64_t total = std::max<int32_t>(OutputCount, 1);
  for (int32_t i = 0; i < InputCount; ++i) {
    const int32_t s = PDFRound(Size[i]);
    if (s < 1) return false;
    SizeInt.push_back(s);
    total *= s;
    if (total > kMaxSamples) return false;
  }
  Stride.assign(InputCount, 0);
  // Samples are stored with the outputs innermost and then the first dimension. With 3 outputs and
  // Size [4 5], Stride is [3 12], so sample (i, j) starts at 3*i + 12*j.
  for (int32_t i = 0; i < InputCount; ++i) Stride[i] = i == 0 ? OutputCount : Stride[i - 1] * SizeInt[i - 1];
  return true;
}

// Runs on the first Evaluate and expands the stream into one double per stored sample. A short
// stream gives fewer samples than the grid needs, and Evaluate reads the missing ones as 0.
void TPDFType0Function::UnpackSamples() {
  SamplesUnpacked = true;
  Samples.clear();
  const int bps = BitsPerSample;
  // The largest raw sample value, 2^bps - 1, for example 255 for 8 bits. Evaluate divides by it to
  // map samples onto Decode.
  MaxValue = bps >= 1 && bps <= 32 ? std::ldexp(1.0, bps) - 1 : 0;
  if (bps < 1 || bps > 32) return;  // no sample can be read: every value reads as 0
  int64_t needed = std::max<int32_t>(OutputCount, 1);
  for (int32_t s : SizeInt) needed *= s;
  // Reads no more samples than the bytes hold and no more than the grid uses. With 3 bytes at 12
  // bits, that is 24 / 12 = 2 samples.
  const int64_t count = std::min<int64_t>(int64_t(StreamData.size()) * 8 / bps, needed);
  Samples.resize(count);
  const auto* bytes = reinterpret_cast<const uint8_t*>(StreamData.data());
  if (bps == 8) {
    for (int64_t i = 0; i < count; ++i) Samples[i] = bytes[i];
    return;
  }
  if (bps == 16) {
    // 16-bit samples are big-endian byte pairs. count is at most size*8/16, so index 2*i+1 stays
    // inside the data.
    for (int64_t i = 0; i < count; ++i) Samples[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
    return;
  }
  const size_t len = StreamData.size();
  // Other widths are read most significant bit first across byte edges. With 12 bits, the second
  // sample starts at bit 4 of byte 1.
  uint64_t bitPos = 0;
  for (int64_t i = 0; i < count; ++i) {
    uint64_t v = 0;
    for (int b = 0; b < bps; ++b, ++bitPos) {
      const size_t byte = bitPos >> 3;
      const unsigned bit = byte < len ? (bytes[byte] >> (7 - (bitPos & 7))) & 1 : 0;
      v = (v << 1) | bit;
    }
    Samples[i] = static_cast<double>(v);
  }
}

// Multilinear interpolation between the samples around the point, first
// dimension innermost: along each dimension in turn the pairs of corners
// that differ in it become a + (b - a) * weight. A dimension whose point
// falls on a sample takes its lower corner only.
void TPDFType0Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  // Unpacked here and not in Load, so a function that is built but never evaluated does not expand
  // its samples.
  if (!SamplesUnpacked) UnpackSamples();
  outputs.resize(OutputCount);
  // The dimensions in which the point falls between two samples: the
  // distance to the upper sample and the weight of the upper one.
  int64_t step[kMaxInputs];
  double frac[kMaxInputs];
  size_t dims = 0;
  int64_t base = 0;
  for (int32_t i = 0; i < InputCount; ++i) {
    const double d0 = Domain[2 * i], d1 = Domain[2 * i + 1];
    const double x = ClipTo(At(inputs, i, 0), d0, d1);
    const double e0 = At(Encode, 2 * i, 0), e1 = At(Encode, 2 * i + 1, SizeInt[i] - 1);
    // The clipped input is mapped linearly onto Encode. With Domain [0 1], Encode [0 3] and x =
    // 0.5, e is 1.5. A zero-width domain gives e0.
    double e = d1 == d0 ? e0 : e0 + (e1 - e0) * (x - d0) / (d1 - d0);
    // Keeps the position on the grid, so every corner index stays below the size in its dimension.
    e = ClipTo(e, 0, SizeInt[i] - 1);
    const double fl = std::floor(e);
    // base sums the lower-corner offsets. In the 1.5 example with stride 3, it gains 3 and frac
    // gets 0.5.
    base += static_cast<int64_t>(fl) * Stride[i];
    // Only dimensions that fall between samples add a corner axis. An exact hit adds nothing, so
    // the number of corners is 2^dims and not 2^InputCount.
    if (e != fl) {
      step[dims] = Stride[i];
      frac[dims++] = e - fl;
    }
  }
  // Corner c lies above the point in the dimensions of c's set bits.
  constexpr size_t kNear = 16;
  int64_t nearCorners[kNear];
  double nearValues[kNear];
  const size_t corners = size_t(1) << dims;
  int64_t* corner = nearCorners;
  double* values = nearValues;
  // Up to 16 corners fit on the stack. Beyond that, member buffers are grown once and reused on
  // later calls.
  if (corners > kNear) {
    if (Corners.size() < corners) {
      Corners.resize(corners);
      Values.resize(corners);
    }
    corner = Corners.data();
    values = Values.data();
  }
  corner[0] = base;
  // Each pass copies the corners built so far, shifted by one more step. With dims 2 this gives
  // base, base+step0, base+step1 and base+step0+step1, so bit j of a corner's index marks
  // dimension j.
  for (size_t j = 0; j < dims; ++j) {
    const size_t half = size_t(1) << j;
    for (size_t c = 0; c < half; ++c) corner[half + c] = corner[c] + step[j];
  }
  const double* samples = Samples.data();
  const int64_t count = static_cast<int64_t>(Samples.size());
  // Indexes past the unpacked samples read as 0, which covers a stream shorter than the grid.
  auto sample = [samples, count](int64_t at) { return at < count ? samples[at] : 0.0; };
  auto lerp = [](double a, double b, double f) { return a + (b - a) * f; };
  for (int32_t k = 0; k < OutputCount; ++k) {
    double v;
    if (dims == 0) {
      v = sample(base + k);
    } else if (dims == 1) {
      v = lerp(sample(base + k), sample(corner[1] + k), frac[0]);
    } else if (dims == 2) {
      v = lerp(lerp(sample(base + k), sample(corner[1] + k), frac[0]),
               lerp(sample(corner[2] + k), sample(corner[3] + k), frac[0]), frac[1]);
    } else {
      for (size_t c = 0; c < corners; ++c) values[c] = sample(corner[c] + k);
      // Each pass merges neighbouring pairs, which differ in the lowest remaining dimension, and
      // halves n. After dims passes values[0] holds the result.
      for (size_t j = 0, n = corners; j < dims; ++j) {
        n /= 2;
        for (size_t c = 0; c < n; ++c) values[c] = lerp(values[2 * c], values[2 * c + 1], frac[j]);
      }
      v = values[0];
    }
    const double dec0 = At(Decode, 2 * k, 0), dec1 = At(Decode, 2 * k + 1, 0);
    // Maps the raw value onto Decode. With 8 bits, v = 255 and Decode [0 1] give 1. When no sample
    // can be read (MaxValue 0), the output is dec0.
    const double out = MaxValue == 0 ? dec0 : dec0 + (dec1 - dec0) * v / MaxValue;
    // Range bounds are read without defaults because OutputCount was taken from Range's length.
    outputs[k] = ClipTo(out, Range[2 * k], Range[2 * k + 1]);
  }
}

// ---------------------------------------------------------------------------
// Type 2: exponential interpolation

bool TPDFType2Function::Load(TBuildContext&) {
  // Missing C0 and C1 default to single values 0 and 1, so a bare function gives x^N.
  C0 = ReadNumbers("C0");
  if (C0.empty()) C0 = {0};
  C1 = ReadNumbers("C1");
  if (C1.empty()) C1 = {1};
  if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(Dict->GetValue("N")))) N = n->GetValue();
  // Without Range the output count comes from C0's length, and outputs are not clipped in
  // Evaluate.
  if (OutputCount == 0) OutputCount = static_cast<int32_t>(C0.size());
  return true;
}

void TPDFType2Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  const double x = At(inputs, 0, 0);
  double p;
  // N equal to 1 skips pow and the domain checks, so any x passes through unchanged.
  if (N == 1) {
    p = x;
  } else {
    if (x < 0 && N != std::floor(N)) Fail("negative base with a fractional exponent");
    if (x == 0 && N < 0) Fail("division by zero");
    p = std::pow(x, N);
  }
  outputs.resize(OutputCount);
  for (int32_t i = 0; i < OutputCount; ++i) {
    const double c0 = At(C0, i, 0), c1 = At(C1, i, 1);
    // Each output blends C0 into C1 by x^N. With C0 [0], C1 [1], N 2 and x 0.5, the output is
    // 0.25. Missing entries read as 0 and 1.
    outputs[i] = c0 + p * (c1 - c0);
  }
}

// ---------------------------------------------------------------------------
// Type 3: stitching

bool TPDFType3Function::Load(TBuildContext& ctx) {
  Bounds = ReadNumbers("Bounds");
  // Appending the domain's upper end closes the last subdomain, so Bounds holds one upper limit
  // per piece.
  if (Domain.size() >= 2) Bounds.push_back(Domain[1]);
  Encode = ReadNumbers("Encode");
  if (Encode.empty()) Encode = {0, 1};
  // Checked before any piece is built, so a chain of stitching functions stops at kMaxNesting
  // levels.
  if (ctx.Depth >= kMaxNesting) return false;
  if (const TPDFArray* list = PDFObjectAs<TPDFArray>(Resolve(Dict->GetValue("Functions")))) {
    ++ctx.Depth;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      // Pieces that fail to build are kept as null so that Functions[i] still matches Bounds[i]
      // and Encode pair i.
      std::unique_ptr<TPDFFunction> f = Build(Resolve(list->GetItem(i)), OnLookupObject, ctx);
      // A ramp never needs more steps than one table can hold samples.
      if (f) Steps = static_cast<int32_t>(std::min<int64_t>(int64_t(Steps) + f->Steps, kMaxSteps));
      Functions.push_back(std::move(f));
      // Once the shared piece budget is spent, no more pieces are built, and the check below fails
      // this function.
      if (ctx.Pieces > kMaxPieces) break;
    }
    --ctx.Depth;
  }
  // Exceeding the budget anywhere in the tree fails every stitching level above it, so the
  // top-level build returns null.
  if (ctx.Pieces > kMaxPieces) return false;
  // Range is optional here; callers that choose by output count (tint
  // transforms) still need to know how many outputs the pieces give.
  if (OutputCount == 0) {
    for (const auto& f : Functions) {
      if (f) {
        OutputCount = f->OutputCount;
        break;
      }
    }
  }
  return true;
}

void TPDFType3Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  // A missing Domain reads as [0 1].
  const double d0 = At(Domain, 0, 0), d1 = At(Domain, 1, 1);
  const double x = ClipTo(At(inputs, 0, 0), d0, d1);
  double lower = d0;
  for (size_t i = 0; i < Bounds.size(); ++i) {
    const double upper = Bounds[i];
    // The first interval that holds x wins, with both ends inclusive, so a point on a bound goes
    // to the earlier piece. With Domain [0 1], Bounds [0.5] and Encode [0 1 0 1], x = 0.75 picks
    // piece 1 with input 0.5. When no interval or piece applies, outputs is not written.
    if (lower <= x && x <= upper) {
      const double e0 = At(Encode, 2 * i, 0), e1 = At(Encode, 2 * i + 1, 1);
      SubInputs = inputs;
      if (SubInputs.empty()) SubInputs.push_back(0);
      SubInputs[0] = upper == lower ? e0 : e0 + (e1 - e0) * (x - lower) / (upper - lower);
      // Only the first input is remapped. Any further inputs pass to the piece unchanged.
      if (i < Functions.size() && Functions[i]) Functions[i]->Evaluate(SubInputs, outputs);
      return;
    }
    lower = upper;
  }
}

// ---------------------------------------------------------------------------
// Type 4: calculator

namespace {

// Token kinds in the compiled program. A jump's Target is an index into the token list, and Run
// stops at any token whose kind is neither number nor operator.
enum : uint8_t {
  kNumber = 2,
  kOperator = 3,
  kJump = 4,
};

// The order matches kOperatorNames, so a name's index in that table is its operator code.
// opEndBlock has no name, so only the compiler can emit it.
enum : uint8_t {
  opAbs, opAdd, opAnd, opAtan, opBitshift, opCeiling, opCopy, opCos, opCvi, opCvr, opDiv, opDup, opEq,
  opExch, opExp, opFalse, opFloor, opGe, opGt, opIdiv, opIndex, opLe, opLn, opLog, opLt, opMod, opMul,
  opNe, opNeg, opNot, opOr, opPop, opRoll, opRound, opSin, opSqrt, opSub, opTrue, opTruncate, opXor,
  opIf, opIfElse, opEndBlock,
};

constexpr std::string_view kOperatorNames[] = {
    "abs", "add", "and", "atan", "bitshift", "ceiling", "copy", "cos", "cvi", "cvr", "div", "dup", "eq",
    "exch", "exp", "false", "floor", "ge", "gt", "idiv", "index", "le", "ln", "log", "lt", "mod", "mul",
    "ne", "neg", "not", "or", "pop", "roll", "round", "sin", "sqrt", "sub", "true", "truncate", "xor",
    "if", "ifelse",
};

// Linear search over the name table. Names that are not found give -1.
int OperatorCode(std::string_view name) {
  for (size_t i = 0; i < std::size(kOperatorNames); ++i)
    if (kOperatorNames[i] == name) return static_cast<int>(i);
  return -1;
}

// The PDF whitespace characters: NUL, tab, line feed, form feed, carriage return and space.
bool IsCalcSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Compiles calculator text into the flat token list in one pass. Each conditional becomes three
// reserved tokens followed by its blocks, each ending in opEndBlock. Any error sets Stopped and
// keeps the tokens emitted so far.
class TCalculatorCompiler {
 public:
  TCalculatorCompiler(std::string_view text, std::vector<TPDFType4Token>& out) : Text(text), Out(out) {}

  void CompileProgram() { Block(0); }

 private:
  std::string_view Text;
  std::vector<TPDFType4Token>& Out;
  size_t Pos = 0;
  bool Stopped = false;

  // Skips whitespace and returns the next word, or a single brace, which ends a word without a
  // space. An empty result means the text is used up.
  std::string_view Next() {
    while (Pos < Text.size() && IsCalcSpace(Text[Pos])) ++Pos;
    if (Pos >= Text.size()) return {};
    const size_t start = Pos;
    if (Text[Pos] == '{' || Text[Pos] == '}') return Text.substr(Pos++, 1);
    while (Pos < Text.size() && !IsCalcSpace(Text[Pos]) && Text[Pos] != '{' && Text[Pos] != '}') ++Pos;
    return Text.substr(start, Pos - start);
  }

  void Emit(uint8_t kind, uint8_t op = 0, double value = 0, int32_t target = 0) {
    Out.push_back({kind, op, value, target});
  }

  // Compiles up to the "}" that closes this block; true when it was found.
  bool Block(int depth) {
    // A "}" at the top level, or end of text inside a block, ends compilation. Any word that
    // starts outside a to z is parsed as a number.
    while (!Stopped) {
      std::string_view tok = Next();
      if (tok.empty()) return false;
      if (tok == "}") {
        if (depth > 0) return true;
        Stopped = true;
        return false;
      }
      if (tok == "{") {
        Conditional(depth);
        continue;
      }
      const char c = tok[0];
      if (c < 'a' || c > 'z') {
        Emit(kNumber, 0, ParsePDFDecimal(std::string(tok)));
        continue;
      }
      const int op = OperatorCode(tok);
      if (op < 0 || op == opIf || op == opIfElse) {  // unknown, or a condition without its block
        Stopped = true;
        return false;
      }
      Emit(kOperator, static_cast<uint8_t>(op));
    }
    return false;
  }

  void Conditional(int depth) {
    // Reserves three tokens: the conditional operator, a jump to the second block and a jump past
    // the whole construct. The first block starts right after them at slot + 3, which Run relies
    // on.
    const size_t slot = Out.size();
    Out.resize(Out.size() + 3);
    if (depth + 1 > TPDFType4Function::kMaxBlockDepth || !Block(depth + 1) || Stopped) {
      Stopped = true;
      return;
    }
    Emit(kOperator, opEndBlock);
    std::string_view tok = Next();
    int32_t second = -1;
    if (tok == "{") {
      second = static_cast<int32_t>(Out.size());
      if (!Block(depth + 1) || Stopped) {
        Stopped = true;
        return;
      }
      Emit(kOperator, opEndBlock);
      tok = Next();
    }
    const int32_t after = static_cast<int32_t>(Out.size());
    // "if" must follow a single block and "ifelse" two. For "if" the middle reserved token is left
    // unused.
    if (tok == "if" && second < 0) {
      Out[slot] = {kOperator, opIf, 0, 0};
      Out[slot + 2] = {kJump, 0, 0, after};
    } else if (tok == "ifelse" && second >= 0) {
      Out[slot] = {kOperator, opIfElse, 0, 0};
      Out[slot + 1] = {kJump, 0, 0, second};
      Out[slot + 2] = {kJump, 0, 0, after};
    } else {
      Stopped = true;
    }
  }
};

}  // namespace

// The program's outer braces are removed: the leading "{" and everything from the last "}". With
// no "}" the final character is dropped.
bool TPDFType4Function::Load(TBuildContext&) {
  std::string_view text = StreamData;
  if (!text.empty() && text[0] == '{') text.remove_prefix(1);
  const size_t close = text.rfind('}');
  if (close != std::string_view::npos) {
    text = text.substr(0, close);
  } else if (!text.empty()) {
    text.remove_suffix(1);
  }
  TextLength = static_cast<int32_t>(text.size());
  TCalculatorCompiler(text, Tokens).CompileProgram();
  return true;
}

// Inlined into the interpreter: a calculator program pushes for nearly
// every token.
[[gnu::always_inline]] inline void TPDFType4Function::Push(double v) {
  // The stack has a fixed size, so pushing past kMaxStack throws rather than writing past the end.
  if (Depth >= kMaxStack) [[unlikely]] Fail("calculator stack overflow");
  Stack[Depth++] = v;
}

[[gnu::always_inline]] inline double TPDFType4Function::Pop() {
  // Popping an empty stack gives 0, so a program that consumes more values than it has still runs.
  if (Depth == 0) [[unlikely]] return 0;
  return Stack[--Depth];
}

int32_t TPDFType4Function::PopInt() { return PDFRound(Pop()); }

void TPDFType4Function::Run(size_t i) {
  constexpr double kDeg = std::numbers::pi / 180.0;
  while (i < Tokens.size()) {
    const TPDFType4Token& t = Tokens[i];
    if (t.Kind == kNumber) {
      Push(t.Value);
      ++i;
      continue;
    }
    if (t.Kind != kOperator) return;
    switch (t.Operator) {
      case opIf:
        // A condition counts as true only when it rounds to 1. The taken block runs recursively
        // until its opEndBlock, and then execution jumps past the construct.
        if (PDFRound(Pop()) == 1) Run(i + 3);
        i = Tokens[i + 2].Target;
        continue;
      case opIfElse:
        if (PDFRound(Pop()) == 1) {
          Run(i + 3);
        } else {
          // The false branch starts at the index stored in the first jump token.
          Run(Tokens[i + 1].Target);
        }
        i = Tokens[i + 2].Target;
        continue;
      case opEndBlock:
        return;
      case opAbs: Push(std::fabs(Pop())); break;
      case opAdd: { const double b = Pop(), a = Pop(); Push(a + b); break; }
      case opAnd: { const int32_t b = PopInt(), a = PopInt(); Push(a & b); break; }
      case opAtan: {
        const double den = Pop(), num = Pop();
        // The angle is in degrees within [0, 360). Numerator -1 and denominator 0 give -90, which
        // becomes 270.
        double r = std::atan2(num, den) / kDeg;
        if (r < 0) r += 360;
        Push(r);
        break;
      }
      case opBitshift: {
        const int32_t b = PopInt();
        const uint32_t a = static_cast<uint32_t>(PopInt());
        uint32_t r = 0;
        // Positive counts shift left and negative counts shift right. 1 and 3 give 8, and counts
        // of 32 or more either way give 0.
        if (b >= 0 && b < 32) r = a << b;
        else if (b < 0 && b > -32) r = a >> -b;
        Push(static_cast<int32_t>(r));
        break;
      }
      case opCeiling: Push(std::ceil(Pop())); break;
      case opCopy: {
        const int32_t n = PopInt();
        // Copies the top n values in their order. Counts of zero, below zero or above the stack
        // depth copy nothing.
        if (n > 0 && static_cast<size_t>(n) <= Depth) {
          const size_t from = Depth - n;
          for (int32_t k = 0; k < n; ++k) Push(Stack[from + k]);
        }
        break;
      }
      case opCos: Push(std::cos(Pop() * kDeg)); break;
      case opCvi: Push(PDFRound(Pop())); break;
      case opCvr: break;  // the value stays on the stack as it is
      case opDiv: {
        const double b = Pop(), a = Pop();
        if (b == 0) Fail("division by zero");
        Push(a / b);
        break;
      }
      case opDup: { const double a = Pop(); Push(a); Push(a); break; }
      case opEq: { const double b = Pop(), a = Pop(); Push(a == b ? 1 : 0); break; }
      case opExch: { const double b = Pop(), a = Pop(); Push(b); Push(a); break; }
      case opExp: {
        const double b = Pop(), a = Pop();
        if (a < 0 && b != std::floor(b)) Fail("negative base with a fractional exponent");
        if (a == 0 && b < 0) Fail("division by zero");
        Push(std::pow(a, b));
        break;
      }
      case opFalse: Push(0); break;
      case opFloor: Push(std::floor(Pop())); break;
      case opGe: { const double b = Pop(), a = Pop(); Push(a >= b ? 1 : 0); break; }
      case opGt: { const double b = Pop(), a = Pop(); Push(a > b ? 1 : 0); break; }
      case opIdiv: {
        const int64_t b = PopInt(), a = PopInt();
        if (b == 0) Fail("division by zero");
        Push(static_cast<double>(a / b));
        break;
      }
      case opIndex: {
        const int32_t n = PopInt();
        // Counting down from the top, so 0 index duplicates the top value. An index out of reach
        // pushes 0.
        Push(n >= 0 && static_cast<size_t>(n) < Depth ? Stack[Depth - 1 - n] : 0);
        break;
      }
      case opLe: { const double b = Pop(), a = Pop(); Push(a <= b ? 1 : 0); break; }
      case opLn: {
        const double a = Pop();
        if (!(a > 0)) Fail("logarithm of an invalid value");
        Push(std::log(a));
        break;
      }
      case opLog: {
        const double a = Pop();
        if (!(a > 0)) Fail("logarithm of an invalid value");
        Push(std::log10(a));
        break;
      }
      case opLt: { const double b = Pop(), a = Pop(); Push(a < b ? 1 : 0); break; }
      case opMod: {
        // Integer division truncates toward zero, so the remainder takes the dividend's sign: -7
        // and 3 give -1.
        const int64_t b = PopInt(), a = PopInt();
        if (b == 0) Fail("division by zero");
        Push(static_cast<double>(a % b));
        break;
      }
      case opMul: { const double b = Pop(), a = Pop(); Push(a * b); break; }
      case opNe: { const double b = Pop(), a = Pop(); Push(a != b ? 1 : 0); break; }
      case opNeg: Push(-Pop()); break;
      case opNot: Push(~PopInt()); break;
      case opOr: { const int32_t b = PopInt(), a = PopInt(); Push(a | b); break; }
      case opPop: Pop(); break;
      case opRoll: {
        const int32_t j = PopInt();
        const int32_t n = PopInt();
        if (n > 0 && static_cast<size_t>(n) <= Depth && j != 0) {
          double* const end = Stack.data() + Depth;
          const int32_t shift = ((j % n) + n) % n;  // j > 0 moves the top value down
          // Rotating by shift moves the top shift values to the bottom of the window. n 3 and j 1
          // turn [a b c] into [c a b].
          std::rotate(end - n, end - shift, end);
        }
        break;
      }
      // Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2.
      case opRound: Push(std::nearbyint(Pop())); break;
      case opSin: Push(std::sin(Pop() * kDeg)); break;
      case opSqrt: {
        const double a = Pop();
        if (a < 0) Fail("square root of a negative value");
        Push(std::sqrt(a));
        break;
      }
      case opSub: { const double b = Pop(), a = Pop(); Push(a - b); break; }
      case opTrue: Push(1); break;
      case opTruncate: Push(std::trunc(Pop())); break;
      case opXor: { const int32_t b = PopInt(), a = PopInt(); Push(a ^ b); break; }
      default: return;
    }
    ++i;
  }
}

void TPDFType4Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  // The stack is reset, so values left by an earlier call do not carry over. The inputs are pushed
  // in order, leaving the last input on top.
  Depth = 0;
  for (double v : inputs) Push(v);
  Run(0);
  outputs.resize(OutputCount);
  // Outputs are popped last first, so output 0 is the deepest of the top OutputCount values.
  // Missing values read as 0 before clipping to Range.
  for (int32_t k = OutputCount - 1; k >= 0; --k) outputs[k] = ClipTo(Pop(), Range[2 * k], Range[2 * k + 1]);
}
