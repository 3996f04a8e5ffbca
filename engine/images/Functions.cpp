// SPDX-License-Identifier: Apache-2.0
#include "images/Functions.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <numbers>
#include <string_view>

#include "core/Flate.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "fonts/Matrix.h"

struct TPDFFunction::TBuildContext {
  int Depth = 0;   // stitching levels above the function being built
  int Pieces = 0;  // functions built so far for the top-level one
};

namespace {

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
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  return OnLookupObject ? OnLookupObject(ref) : ref->Resolve();
}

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

std::unique_ptr<TPDFFunction> TPDFFunction::CreateFromObject(TPDFObject* obj,
                                                             const TPDFLookupObjectEvent& resolver) {
  TBuildContext ctx;
  return Build(obj, resolver, ctx);
}

std::unique_ptr<TPDFFunction> TPDFFunction::Build(TPDFObject* obj, const TPDFLookupObjectEvent& resolver,
                                                  TBuildContext& ctx) {
  if (++ctx.Pieces > kMaxPieces) return nullptr;
  TPDFStream* stream = PDFObjectAs<TPDFStream>(obj);
  TPDFDictionary* dict = stream ? stream->Dictionary : PDFObjectAs<TPDFDictionary>(obj);
  if (!dict) return nullptr;
  TPDFObject* typeObj = dict->GetValue("FunctionType");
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
  f->Domain = f->ReadNumbers("Domain");
  f->Range = f->ReadNumbers("Range");
  f->InputCount = static_cast<int32_t>(f->Domain.size() / 2);
  f->OutputCount = static_cast<int32_t>(f->Range.size() / 2);
  // A sampled function knows the size of its table from its entries and
  // reads its samples later; a calculator compiles its program as it loads.
  const bool sampled = type->GetInteger() == 0;
  if (sampled && !f->Load(ctx)) return nullptr;
  if (stream && f->StreamBytesUsed() > 0) {
    TDecodedStreamLimitScope limit(f->StreamBytesUsed());
    stream->Decode(f->StreamData, [&resolver](TPDFObject* o) -> TPDFObject* {
      TPDFIndRef* r = PDFObjectAs<TPDFIndRef>(o);
      if (!r) return o;
      return resolver ? resolver(r) : r->Resolve();
    });
  }
  if (!sampled && !f->Load(ctx)) return nullptr;
  return f;
}

// ---------------------------------------------------------------------------
// Type 0: sampled

bool TPDFType0Function::Load(TBuildContext&) {
  Size = ReadNumbers("Size");
  BitsPerSample = Dict->GetInteger("BitsPerSample", 0);
  Order = Dict->GetInteger("Order", 1);
  Encode = ReadNumbers("Encode");
  if (Encode.empty()) {
    for (int32_t i = 0; i < InputCount; ++i) {
      Encode.push_back(0);
      Encode.push_back(At(Size, i, 1) - 1);
    }
  }
  if (!Size.empty()) Steps = std::clamp(PDFRound(Size[0]), 0, kMaxSteps);
  Decode = ReadNumbers("Decode");
  if (Decode.empty()) Decode = Range;

  // Every sample index must stay inside a table we can afford: the grid is
  // the product of the sizes times the outputs.
  if (InputCount > kMaxInputs || static_cast<int32_t>(Size.size()) < InputCount) return false;
  int64_t total = std::max<int32_t>(OutputCount, 1);
  for (int32_t i = 0; i < InputCount; ++i) {
    const int32_t s = PDFRound(Size[i]);
    if (s < 1) return false;
    SizeInt.push_back(s);
    total *= s;
    if (total > kMaxSamples) return false;
  }
  Stride.assign(InputCount, 0);
  for (int32_t i = 0; i < InputCount; ++i) Stride[i] = i == 0 ? OutputCount : Stride[i - 1] * SizeInt[i - 1];
  return true;
}

size_t TPDFType0Function::StreamBytesUsed() const {
  if (BitsPerSample < 1 || BitsPerSample > 32) return 0;
  int64_t samples = std::max<int32_t>(OutputCount, 1);
  for (int32_t s : SizeInt) samples *= s;
  return size_t((samples * BitsPerSample + 7) / 8);
}

void TPDFType0Function::UnpackSamples() {
  SamplesUnpacked = true;
  Samples.clear();
  const int bps = BitsPerSample;
  MaxValue = bps >= 1 && bps <= 32 ? std::ldexp(1.0, bps) - 1 : 0;
  if (bps < 1 || bps > 32) return;  // no sample can be read: every value reads as 0
  int64_t needed = std::max<int32_t>(OutputCount, 1);
  for (int32_t s : SizeInt) needed *= s;
  const int64_t count = std::min<int64_t>(int64_t(StreamData.size()) * 8 / bps, needed);
  Samples.resize(count);
  const auto* bytes = reinterpret_cast<const uint8_t*>(StreamData.data());
  if (bps == 8) {
    for (int64_t i = 0; i < count; ++i) Samples[i] = bytes[i];
    return;
  }
  if (bps == 16) {
    for (int64_t i = 0; i < count; ++i) Samples[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
    return;
  }
  const size_t len = StreamData.size();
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
    double e = d1 == d0 ? e0 : e0 + (e1 - e0) * (x - d0) / (d1 - d0);
    e = ClipTo(e, 0, SizeInt[i] - 1);
    const double fl = std::floor(e);
    base += static_cast<int64_t>(fl) * Stride[i];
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
  if (corners > kNear) {
    if (Corners.size() < corners) {
      Corners.resize(corners);
      Values.resize(corners);
    }
    corner = Corners.data();
    values = Values.data();
  }
  corner[0] = base;
  for (size_t j = 0; j < dims; ++j) {
    const size_t half = size_t(1) << j;
    for (size_t c = 0; c < half; ++c) corner[half + c] = corner[c] + step[j];
  }
  const double* samples = Samples.data();
  const int64_t count = static_cast<int64_t>(Samples.size());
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
      for (size_t j = 0, n = corners; j < dims; ++j) {
        n /= 2;
        for (size_t c = 0; c < n; ++c) values[c] = lerp(values[2 * c], values[2 * c + 1], frac[j]);
      }
      v = values[0];
    }
    const double dec0 = At(Decode, 2 * k, 0), dec1 = At(Decode, 2 * k + 1, 0);
    const double out = MaxValue == 0 ? dec0 : dec0 + (dec1 - dec0) * v / MaxValue;
    outputs[k] = ClipTo(out, Range[2 * k], Range[2 * k + 1]);
  }
}

// ---------------------------------------------------------------------------
// Type 2: exponential interpolation

bool TPDFType2Function::Load(TBuildContext&) {
  C0 = ReadNumbers("C0");
  if (C0.empty()) C0 = {0};
  C1 = ReadNumbers("C1");
  if (C1.empty()) C1 = {1};
  if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(Dict->GetValue("N")))) N = n->GetValue();
  if (OutputCount == 0) OutputCount = static_cast<int32_t>(C0.size());
  return true;
}

void TPDFType2Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  const double x = At(inputs, 0, 0);
  double p;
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
    outputs[i] = c0 + p * (c1 - c0);
  }
}

// ---------------------------------------------------------------------------
// Type 3: stitching

bool TPDFType3Function::Load(TBuildContext& ctx) {
  Bounds = ReadNumbers("Bounds");
  if (Domain.size() >= 2) Bounds.push_back(Domain[1]);
  Encode = ReadNumbers("Encode");
  if (Encode.empty()) Encode = {0, 1};
  if (ctx.Depth >= kMaxNesting) return false;
  if (const TPDFArray* list = PDFObjectAs<TPDFArray>(Resolve(Dict->GetValue("Functions")))) {
    ++ctx.Depth;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      std::unique_ptr<TPDFFunction> f = Build(Resolve(list->GetItem(i)), OnLookupObject, ctx);
      // A ramp never needs more steps than one table can hold samples.
      if (f) Steps = static_cast<int32_t>(std::min<int64_t>(int64_t(Steps) + f->Steps, kMaxSteps));
      Functions.push_back(std::move(f));
      if (ctx.Pieces > kMaxPieces) break;
    }
    --ctx.Depth;
  }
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
  const double d0 = At(Domain, 0, 0), d1 = At(Domain, 1, 1);
  const double x = ClipTo(At(inputs, 0, 0), d0, d1);
  double lower = d0;
  for (size_t i = 0; i < Bounds.size(); ++i) {
    const double upper = Bounds[i];
    if (lower <= x && x <= upper) {
      const double e0 = At(Encode, 2 * i, 0), e1 = At(Encode, 2 * i + 1, 1);
      SubInputs = inputs;
      if (SubInputs.empty()) SubInputs.push_back(0);
      SubInputs[0] = upper == lower ? e0 : e0 + (e1 - e0) * (x - lower) / (upper - lower);
      if (i < Functions.size() && Functions[i]) Functions[i]->Evaluate(SubInputs, outputs);
      return;
    }
    lower = upper;
  }
}

// ---------------------------------------------------------------------------
// Type 4: calculator

namespace {

// Instruction codes: the operators in the order of their names, then the
// codes the compiler makes of numbers and blocks.
enum : uint8_t {
  opAbs, opAdd, opAnd, opAtan, opBitshift, opCeiling, opCopy, opCos, opCvi, opCvr, opDiv, opDup, opEq,
  opExch, opExp, opFalse, opFloor, opGe, opGt, opIdiv, opIndex, opLe, opLn, opLog, opLt, opMod, opMul,
  opNe, opNeg, opNot, opOr, opPop, opRoll, opRound, opSin, opSqrt, opSub, opTrue, opTruncate, opXor,
  opIf, opIfElse,  // words only: they compile to jumps
  opPush,          // Value
  opJumpUnless,    // pops the condition; jumps to Target unless it is true
  opJump,          // to Target
  opReturn,
};

constexpr std::string_view kOperatorNames[] = {
    "abs", "add", "and", "atan", "bitshift", "ceiling", "copy", "cos", "cvi", "cvr", "div", "dup", "eq",
    "exch", "exp", "false", "floor", "ge", "gt", "idiv", "index", "le", "ln", "log", "lt", "mod", "mul",
    "ne", "neg", "not", "or", "pop", "roll", "round", "sin", "sqrt", "sub", "true", "truncate", "xor",
    "if", "ifelse",
};

int OperatorCode(std::string_view name) {
  for (size_t i = 0; i < std::size(kOperatorNames); ++i)
    if (kOperatorNames[i] == name) return static_cast<int>(i);
  return -1;
}

bool IsCalcSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

class TCalculatorCompiler {
 public:
  TCalculatorCompiler(std::string_view text, std::vector<TPDFCalculatorInstruction>& out) : Text(text), Out(out) {}

  void CompileProgram() {
    Block(0);
    Emit(opReturn);
  }

 private:
  std::string_view Text;
  std::vector<TPDFCalculatorInstruction>& Out;
  size_t Pos = 0;
  bool Stopped = false;

  std::string_view Next() {
    while (Pos < Text.size() && IsCalcSpace(Text[Pos])) ++Pos;
    if (Pos >= Text.size()) return {};
    const size_t start = Pos;
    if (Text[Pos] == '{' || Text[Pos] == '}') return Text.substr(Pos++, 1);
    while (Pos < Text.size() && !IsCalcSpace(Text[Pos]) && Text[Pos] != '{' && Text[Pos] != '}') ++Pos;
    return Text.substr(start, Pos - start);
  }

  size_t Emit(uint8_t code, double value = 0) {
    Out.push_back({code, 0, value});
    return Out.size() - 1;
  }

  int32_t Here() const { return static_cast<int32_t>(Out.size()); }

  // Compiles up to the "}" that closes this block; true when it was found.
  bool Block(int depth) {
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
        Emit(opPush, ParsePDFDecimal(std::string(tok)));
        continue;
      }
      const int op = OperatorCode(tok);
      if (op < 0 || op == opIf || op == opIfElse) {  // unknown, or a condition without its block
        Stopped = true;
        return false;
      }
      Emit(static_cast<uint8_t>(op));
    }
    return false;
  }

  // "{ a } if" becomes: unless-true jump past a; a.
  // "{ a } { b } ifelse" becomes: unless-true jump to b; a; jump past b; b.
  // A conditional that does not compile is taken out, and the program ends
  // where it began.
  void Conditional(int depth) {
    const size_t start = Emit(opJumpUnless);
    auto fail = [&] {
      Out.resize(start);
      Stopped = true;
    };
    if (depth + 1 > TPDFType4Function::kMaxBlockDepth || !Block(depth + 1) || Stopped) return fail();
    std::string_view tok = Next();
    size_t skip = 0;
    if (tok == "{") {
      skip = Emit(opJump);
      Out[start].Target = Here();
      if (!Block(depth + 1) || Stopped) return fail();
      Out[skip].Target = Here();
      tok = Next();
      if (tok != "ifelse") return fail();
      return;
    }
    if (tok != "if") return fail();
    Out[start].Target = Here();
  }
};

// True for a condition that rounds to 1 (as cvi would round it): the
// comparisons and true give 1, false gives 0.
bool IsTrue(double v) { return v > 0.5 && v < 1.5; }

}  // namespace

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
  TCalculatorCompiler(text, Program).CompileProgram();
  return true;
}

// The interpreter keeps the stack's count in a local, and the operators
// that take one or two values work on the stack in place. A pop from an
// empty stack gives 0. Each operator ends by jumping straight to the code of
// the next instruction through a table of label addresses (a program runs
// for every sample of a picture or shading, and one shared dispatch would
// cost more than most operators do).
void TPDFType4Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  constexpr double kDeg = std::numbers::pi / 180.0;
  double* const s = Stack.data();
  size_t n = 0;
  auto push = [&](double v) {
    if (n >= kMaxStack) [[unlikely]] Fail("calculator stack overflow");
    s[n++] = v;
  };
  auto pop = [&]() -> double { return n > 0 ? s[--n] : 0.0; };
  auto popInt = [&]() -> int32_t { return PDFRound(pop()); };
  // The top value replaced by f(top).
  auto unary = [&](auto f) {
    if (n > 0) [[likely]] {
      s[n - 1] = f(s[n - 1]);
    } else {
      s[0] = f(0.0);
      n = 1;
    }
  };
  // The top two values a b replaced by f(a, b).
  auto binary = [&](auto f) {
    if (n >= 2) [[likely]] {
      s[n - 2] = f(s[n - 2], s[n - 1]);
      --n;
    } else {
      s[0] = f(0.0, n == 1 ? s[0] : 0.0);
      n = 1;
    }
  };
  auto integers = [&](auto f) {
    const int32_t b = popInt(), a = popInt();
    push(static_cast<double>(f(a, b)));
  };

  // In the order of the instruction codes.
  static constexpr void* kCode[] = {
      &&Abs, &&Add, &&And, &&Atan, &&Bitshift, &&Ceiling, &&Copy, &&Cos, &&Cvi, &&Cvr, &&Div, &&Dup, &&Eq,
      &&Exch, &&Exp, &&False, &&Floor, &&Ge, &&Gt, &&Idiv, &&Index, &&Le, &&Ln, &&Log, &&Lt, &&Mod, &&Mul,
      &&Ne, &&Neg, &&Not, &&Or, &&Pop, &&Roll, &&Round, &&Sin, &&Sqrt, &&Sub, &&True, &&Truncate, &&Xor,
      &&Return, &&Return, &&Push, &&JumpUnless, &&Jump, &&Return,
  };
  static_assert(std::size(kCode) == opReturn + 1);
  const TPDFCalculatorInstruction* const code = Program.data();
  const TPDFCalculatorInstruction* ip = code;
#define CALC_GO(at) goto* kCode[(ip = (at))->Code]
#define CALC_NEXT CALC_GO(ip + 1)

  for (double v : inputs) push(v);
  if (Program.empty()) goto Return;
  CALC_GO(code);
Push:
  push(ip->Value);
  CALC_NEXT;
JumpUnless:
  if (!IsTrue(pop())) CALC_GO(code + ip->Target);
  CALC_NEXT;
Jump:
  CALC_GO(code + ip->Target);
Abs:
  unary([](double a) { return std::fabs(a); });
  CALC_NEXT;
Add:
  binary([](double a, double b) { return a + b; });
  CALC_NEXT;
And:
  integers([](int32_t a, int32_t b) { return a & b; });
  CALC_NEXT;
Atan:
  binary([](double num, double den) {
    const double r = std::atan2(num, den) / kDeg;
    return r < 0 ? r + 360 : r;
  });
  CALC_NEXT;
Bitshift:
  integers([](int32_t a, int32_t b) {
    const uint32_t u = static_cast<uint32_t>(a);
    uint32_t r = 0;
    if (b >= 0 && b < 32) r = u << b;
    else if (b < 0 && b > -32) r = u >> -b;
    return static_cast<int32_t>(r);
  });
  CALC_NEXT;
Ceiling:
  unary([](double a) { return std::ceil(a); });
  CALC_NEXT;
Copy: {
  const int32_t k = popInt();
  if (k > 0 && static_cast<size_t>(k) <= n) {
    if (n + k > kMaxStack) Fail("calculator stack overflow");
    std::copy(s + n - k, s + n, s + n);
    n += k;
  }
  CALC_NEXT;
}
Cos:
  unary([](double a) { return std::cos(a * kDeg); });
  CALC_NEXT;
Cvi:
  unary([](double a) { return static_cast<double>(PDFRound(a)); });
  CALC_NEXT;
Cvr:  // the value stays on the stack as it is
  CALC_NEXT;
Div:
  binary([](double a, double b) {
    if (b == 0) Fail("division by zero");
    return a / b;
  });
  CALC_NEXT;
Dup:
  if (n == 0) s[0] = 0, n = 1;
  push(s[n - 1]);
  CALC_NEXT;
Eq:
  binary([](double a, double b) { return a == b ? 1.0 : 0.0; });
  CALC_NEXT;
Exch:
  if (n >= 2) [[likely]] {
    std::swap(s[n - 1], s[n - 2]);
  } else {
    const double b = pop(), a = pop();
    push(b);
    push(a);
  }
  CALC_NEXT;
Exp:
  binary([](double a, double b) {
    if (a < 0 && b != std::floor(b)) Fail("negative base with a fractional exponent");
    if (a == 0 && b < 0) Fail("division by zero");
    return std::pow(a, b);
  });
  CALC_NEXT;
False:
  push(0);
  CALC_NEXT;
Floor:
  unary([](double a) { return std::floor(a); });
  CALC_NEXT;
Ge:
  binary([](double a, double b) { return a >= b ? 1.0 : 0.0; });
  CALC_NEXT;
Gt:
  binary([](double a, double b) { return a > b ? 1.0 : 0.0; });
  CALC_NEXT;
Idiv:
  integers([](int64_t a, int64_t b) {
    if (b == 0) Fail("division by zero");
    return a / b;
  });
  CALC_NEXT;
Index: {
  const int32_t k = popInt();
  push(k >= 0 && static_cast<size_t>(k) < n ? s[n - 1 - k] : 0);
  CALC_NEXT;
}
Le:
  binary([](double a, double b) { return a <= b ? 1.0 : 0.0; });
  CALC_NEXT;
Ln:
  unary([](double a) {
    if (!(a > 0)) Fail("logarithm of an invalid value");
    return std::log(a);
  });
  CALC_NEXT;
Log:
  unary([](double a) {
    if (!(a > 0)) Fail("logarithm of an invalid value");
    return std::log10(a);
  });
  CALC_NEXT;
Lt:
  binary([](double a, double b) { return a < b ? 1.0 : 0.0; });
  CALC_NEXT;
Mod:
  integers([](int64_t a, int64_t b) {
    if (b == 0) Fail("division by zero");
    return a % b;
  });
  CALC_NEXT;
Mul:
  binary([](double a, double b) { return a * b; });
  CALC_NEXT;
Ne:
  binary([](double a, double b) { return a != b ? 1.0 : 0.0; });
  CALC_NEXT;
Neg:
  unary([](double a) { return -a; });
  CALC_NEXT;
Not:
  push(~popInt());
  CALC_NEXT;
Or:
  integers([](int32_t a, int32_t b) { return a | b; });
  CALC_NEXT;
Pop:
  pop();
  CALC_NEXT;
Roll: {
  const int32_t j = popInt();
  const int32_t k = popInt();
  if (k > 0 && static_cast<size_t>(k) <= n && j != 0) {
    const int32_t shift = ((j % k) + k) % k;  // j > 0 moves the top value down
    std::rotate(s + n - k, s + n - shift, s + n);
  }
  CALC_NEXT;
}
Round:
  unary([](double a) { return std::nearbyint(a); });
  CALC_NEXT;
Sin:
  unary([](double a) { return std::sin(a * kDeg); });
  CALC_NEXT;
Sqrt:
  unary([](double a) {
    if (a < 0) Fail("square root of a negative value");
    return std::sqrt(a);
  });
  CALC_NEXT;
Sub:
  binary([](double a, double b) { return a - b; });
  CALC_NEXT;
True:
  push(1);
  CALC_NEXT;
Truncate:
  unary([](double a) { return std::trunc(a); });
  CALC_NEXT;
Xor:
  integers([](int32_t a, int32_t b) { return a ^ b; });
  CALC_NEXT;
#undef CALC_NEXT
#undef CALC_GO

Return:
  outputs.resize(OutputCount);
  for (int32_t k = OutputCount - 1; k >= 0; --k) outputs[k] = ClipTo(pop(), Range[2 * k], Range[2 * k + 1]);
}
