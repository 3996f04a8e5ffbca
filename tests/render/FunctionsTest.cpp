// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Objects.h"
#include "images/Functions.h"
#include "render/SoftMask.h"

namespace {

TPDFDictionary* Dict(TPDFStructure& store, const std::string& text) {
  return PDFObjectAs<TPDFDictionary>(store.ParseObject(text));
}

std::unique_ptr<TPDFFunction> FromDict(TPDFStructure& store, const std::string& text) {
  return TPDFFunction::CreateFromObject(store.ParseObject(text));
}

std::unique_ptr<TPDFFunction> FromStream(TPDFStructure& store, const std::string& dict,
                                         const std::string& data) {
  return TPDFFunction::CreateFromObject(store.NewStreamWith(data, Dict(store, dict)));
}

std::unique_ptr<TPDFFunction> Calculator(TPDFStructure& store, const std::string& program, int outputs = 1) {
  std::string range;
  for (int i = 0; i < outputs; ++i) range += " -1000 1000";
  return FromStream(store, "<< /FunctionType 4 /Domain [0 1] /Range [" + range + "] >>", program);
}

TPDFDoubleArray Eval(TPDFFunction& f, TPDFDoubleArray in) {
  TPDFDoubleArray out;
  f.Evaluate(in, out);
  return out;
}

TEST(PDFFunction, FactoryPicksTheClassByFunctionType) {
  TPDFStructure store;
  EXPECT_EQ(FromDict(store, "<< /FunctionType 1 /Domain [0 1] >>"), nullptr);
  EXPECT_EQ(FromDict(store, "<< /Domain [0 1] >>"), nullptr);
  EXPECT_EQ(FromDict(store, "<< /FunctionType /Two >>"), nullptr);
  EXPECT_EQ(TPDFFunction::CreateFromObject(store.ParseObject("[1 2]")), nullptr);
  EXPECT_EQ(TPDFFunction::CreateFromObject(nullptr), nullptr);
  EXPECT_NE(dynamic_cast<TPDFType2Function*>(FromDict(store, "<< /FunctionType 2 /Domain [0 1] >>").get()),
            nullptr);
  // An indirect FunctionType goes through the resolver.
  TPDFObject* two = store.ParseObject("2");
  auto f = TPDFFunction::CreateFromObject(store.ParseObject("<< /FunctionType 5 0 R /Domain [0 1] >>"),
                                          [two](TPDFIndRef*) { return two; });
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->InputCount, 1);
  EXPECT_EQ(f->OutputCount, 1);  // from C0
}

TEST(PDFFunction, ExponentialInterpolation) {
  TPDFStructure store;
  auto linear = FromDict(store, "<< /FunctionType 2 /Domain [0 1] /N 1 >>");
  EXPECT_EQ(Eval(*linear, {0.25}), TPDFDoubleArray{0.25});
  auto square = FromDict(store, "<< /FunctionType 2 /Domain [0 1] /N 2 >>");
  EXPECT_EQ(Eval(*square, {0.5}), TPDFDoubleArray{0.25});
  EXPECT_EQ(Eval(*square, {2}), TPDFDoubleArray{4});  // neither Domain nor Range clips
  auto rgb = FromDict(store, "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>");
  EXPECT_EQ(Eval(*rgb, {0.5}), (TPDFDoubleArray{0.5, 0, 0.5}));
  // C1 shorter than C0: the missing end reads as 1, never past the array.
  auto shortC1 = FromDict(store, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [0.5] >>");
  EXPECT_EQ(Eval(*shortC1, {1}), (TPDFDoubleArray{0.5, 1}));
  auto root = FromDict(store, "<< /FunctionType 2 /Domain [-1 1] /N 0.5 >>");
  EXPECT_THROW(Eval(*root, {-1}), EPDFFunctionError);
  auto inverse = FromDict(store, "<< /FunctionType 2 /Domain [0 1] /N -1 >>");
  EXPECT_THROW(Eval(*inverse, {0}), EPDFFunctionError);
}

TEST(PDFFunction, SampledOneInputClipsToDomainAndRange) {
  TPDFStructure store;
  auto f = FromStream(store, "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
                      std::string("\x00\xFF", 2));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Steps, 2);
  EXPECT_EQ(Eval(*f, {0.5}), TPDFDoubleArray{0.5});
  EXPECT_EQ(Eval(*f, {-1}), TPDFDoubleArray{0});
  EXPECT_EQ(Eval(*f, {7}), TPDFDoubleArray{1});
}

TEST(PDFFunction, SampledUnpacksBitsMostSignificantFirst) {
  TPDFStructure store;
  struct Case {
    int bits;
    std::string data;
    std::vector<double> samples;
  } cases[] = {
      {4, "\x5A", {5, 10}},
      {1, "\xA0", {1, 0, 1, 0, 0, 0, 0, 0}},
      {12, "\xAB\xCD\xEF", {0xABC, 0xDEF}},
      {16, "\x12\x34", {0x1234}},
      {24, "\x01\x02\x03", {0x010203}},
      {32, "\xFF\xFF\xFF\xFF", {4294967295.0}},
      {0, "\x12", {}},  // no width: nothing to read, every sample is 0
  };
  for (const Case& c : cases) {
    auto f = FromStream(store,
                        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [8] /BitsPerSample " +
                            std::to_string(c.bits) + " >>",
                        c.data);
    ASSERT_NE(f, nullptr);
    Eval(*f, {0});
    EXPECT_EQ(static_cast<TPDFType0Function&>(*f).Samples, c.samples) << c.bits;
  }
}

TEST(PDFFunction, SampledThreeInputsFirstVaryingFastest) {
  TPDFStructure store;
  // A 2x2x2 grid whose sample at (i, j, k) is i + 2j + 4k.
  std::string data;
  for (int v = 0; v < 8; ++v) data += static_cast<char>(v);
  auto f = FromStream(store,
                      "<< /FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 7] /Decode [0 255] /Size [2 2 2] "
                      "/BitsPerSample 8 >>",
                      data);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Eval(*f, {1, 0, 0}), TPDFDoubleArray{1});
  EXPECT_EQ(Eval(*f, {0, 1, 0}), TPDFDoubleArray{2});
  EXPECT_EQ(Eval(*f, {0, 0, 1}), TPDFDoubleArray{4});
  EXPECT_EQ(Eval(*f, {0.5, 0.5, 0.5}), TPDFDoubleArray{3.5});
  // Two outputs interleave; a table cut short reads the missing samples as 0.
  auto two = FromStream(store,
                        "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1] /Size [2 2] /BitsPerSample 8 >>",
                        std::string("\x00\xFF\xFF\x00\x33\x66", 6));
  EXPECT_EQ(Eval(*two, {1, 0}), (TPDFDoubleArray{1, 0}));
  EXPECT_EQ(Eval(*two, {0, 1}), (TPDFDoubleArray{0.2, 0.4}));
  EXPECT_EQ(Eval(*two, {1, 1}), (TPDFDoubleArray{0, 0}));
}

// Multilinear interpolation written out as a recursion over the inputs,
// last input outermost, each level a + (b - a) * weight and the upper
// sample left out where the weight is 0.
double ReferenceSampled(const TPDFType0Function& f, const TPDFDoubleArray& in, int k) {
  const int n = f.InputCount;
  std::vector<int64_t> lo(n), hi(n), stride(n);
  std::vector<double> frac(n);
  for (int i = 0; i < n; ++i) {
    const double size = f.Size[i], d0 = f.Domain[2 * i], d1 = f.Domain[2 * i + 1];
    const double x = std::clamp(in[i], d0, d1);
    const double e0 = f.Encode[2 * i], e1 = f.Encode[2 * i + 1];
    const double e = std::clamp(e0 + (e1 - e0) * (x - d0) / (d1 - d0), 0.0, size - 1);
    lo[i] = int64_t(std::floor(e));
    hi[i] = int64_t(std::ceil(e));
    frac[i] = e - std::floor(e);
    stride[i] = i == 0 ? f.OutputCount : stride[i - 1] * int64_t(f.Size[i - 1]);
  }
  std::function<double(int, int64_t)> at = [&](int dim, int64_t base) -> double {
    if (dim < 0) return base < int64_t(f.Samples.size()) ? f.Samples[size_t(base)] : 0.0;
    const double a = at(dim - 1, base + lo[dim] * stride[dim]);
    if (frac[dim] == 0) return a;
    const double b = at(dim - 1, base + hi[dim] * stride[dim]);
    return a + (b - a) * frac[dim];
  };
  const double max = std::ldexp(1.0, f.BitsPerSample) - 1;
  const double dec0 = f.Decode[2 * k], dec1 = f.Decode[2 * k + 1];
  return std::clamp(dec0 + (dec1 - dec0) * at(n - 1, k) / max, f.Range[2 * k], f.Range[2 * k + 1]);
}

TEST(PDFFunction, SampledInterpolationMatchesTheRecursion) {
  // One to six inputs (up to 64 corners around a point), points on samples
  // in some inputs and between them in others, outside the domain, and a
  // table cut short: every output exactly as the recursion gives it.
  TPDFStructure store;
  uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int inputs = 1; inputs <= 6; ++inputs) {
    std::string domain, size, range;
    int64_t total = 2;
    for (int i = 0; i < inputs; ++i) {
      const int n = 2 + i % 3;
      domain += i % 2 ? " -1 2" : " 0 1";
      size += " " + std::to_string(n);
      total *= n;
    }
    range = " 0 1 -2 3";
    std::string data;
    for (int64_t i = 0; i + (inputs == 3 ? 5 : 0) < total; ++i) data += char(next());
    auto f = FromStream(store,
                        "<< /FunctionType 0 /Domain [" + domain + "] /Range [" + range + "] /Size [" + size +
                            "] /Decode [0 1 -3 4] /BitsPerSample 8 >>",
                        data);
    ASSERT_NE(f, nullptr);
    auto& sampled = static_cast<TPDFType0Function&>(*f);
    for (int point = 0; point < 200; ++point) {
      TPDFDoubleArray in(inputs);
      for (int i = 0; i < inputs; ++i) {
        const uint32_t r = next();
        // A sample's own position, a point between samples, or outside.
        in[size_t(i)] = r % 4 == 0 ? double(r / 4 % 3) / 2 : double(r % 3000) / 1000 - 1.2;
      }
      const TPDFDoubleArray out = Eval(*f, in);
      ASSERT_EQ(out.size(), 2u);
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(out[size_t(k)], ReferenceSampled(sampled, in, k)) << inputs << " inputs, point " << point;
    }
  }
}

TEST(PDFFunction, SampledTablesOutsideTheLimitsAreRefused) {
  TPDFStructure store;
  const char* refused[] = {
      // A grid of 2^32 points would be read sample by sample.
      "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [65536 65536] /BitsPerSample 8 >>",
      // More inputs than the interpolation can afford (2^n corners per output).
      "<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] "
      "/Range [0 1] /Size [1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>",
  };
  for (const char* d : refused) EXPECT_EQ(FromStream(store, d, "\x01\x02"), nullptr) << d;
}

// A function's stream is decoded as far as the function can read and no
// further: 210 bytes of chained LZW filters expanded at every stage took
// 13 s and 150 MB to build a calculator of a few words.
TEST(PDFFunction, StreamsAreDecodedOnlyAsFarAsTheFunctionReads) {
  TPDFStructure store;
  auto compressed = [](const std::string& text) {
    std::string out;
    CompressBuffer(text.data(), text.size(), out);
    return out;
  };
  const std::string blanks(4 << 20, ' ');
  auto calculator = FromStream(store, "<< /FunctionType 4 /Domain [0 1] /Range [0 1] /Filter /FlateDecode >>",
                               compressed("{ 0.25 " + blanks + "}"));
  ASSERT_NE(calculator, nullptr);
  EXPECT_EQ(calculator->StreamData.size(), TPDFType4Function::kMaxProgramBytes);
  EXPECT_EQ(Eval(*calculator, {0.5}), TPDFDoubleArray{0.25}) << "the program before the cut runs";

  auto sampled = FromStream(store,
                            "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [3] /BitsPerSample 4 "
                            "/Filter /FlateDecode >>",
                            compressed(std::string("\x0f\x00\xf0", 3) + std::string(4 << 20, '\x77')));
  ASSERT_NE(sampled, nullptr);
  EXPECT_EQ(sampled->StreamData.size(), 3u) << "three samples of two outputs in four bits";
  EXPECT_EQ(Eval(*sampled, {1}), (TPDFDoubleArray{1, 0}));

  auto exponential = FromStream(store, "<< /FunctionType 2 /Domain [0 1] /N 1 /Filter /FlateDecode >>",
                                compressed(blanks));
  ASSERT_NE(exponential, nullptr);
  EXPECT_TRUE(exponential->StreamData.empty());
}

TEST(PDFFunction, StitchingChoosesTheLowerPieceAtABound) {
  TPDFStructure store;
  auto f = FromDict(store,
                    "<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Encode [0 1 0 1] /Functions ["
                    "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [10] >>"
                    "<< /FunctionType 2 /Domain [0 1] /C0 [100] /C1 [200] >>] >>");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->OutputCount, 1);  // no Range: taken from the pieces
  EXPECT_EQ(f->Steps, 6);
  EXPECT_EQ(Eval(*f, {1}), TPDFDoubleArray{10});
  EXPECT_EQ(Eval(*f, {1.5}), TPDFDoubleArray{150});
  EXPECT_EQ(Eval(*f, {5}), TPDFDoubleArray{200});
  // Without Encode the first piece maps its subdomain to 0 .. 1.
  auto g = FromDict(store,
                    "<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Functions ["
                    "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [10] >>"
                    "<< /FunctionType 2 /Domain [0 1] /C0 [100] /C1 [200] >>] >>");
  EXPECT_EQ(Eval(*g, {0.5}), TPDFDoubleArray{5});
  EXPECT_EQ(Eval(*g, {2}), TPDFDoubleArray{200});  // missing Encode entries read as 0 .. 1
}

TEST(PDFFunction, StitchingThatContainsItselfIsBounded) {
  TPDFStructure store;
  // Object 1 lists itself twice: without a limit it would never end, and
  // even with a depth limit alone it would build 2^depth pieces.
  TPDFObject* self = store.ParseObject("<< /FunctionType 3 /Domain [0 1] /Functions [1 0 R 1 0 R] >>");
  int lookups = 0;
  auto f = TPDFFunction::CreateFromObject(self, [&](TPDFIndRef*) {
    ++lookups;
    return self;
  });
  EXPECT_EQ(f, nullptr);
  EXPECT_LT(lookups, 2 * TPDFFunction::kMaxPieces + 100);
}

TEST(PDFFunction, StepsOfManyLargePiecesStayBounded) {
  TPDFStructure store;
  TPDFObject* piece = store.ParseObject(
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [16777216] /BitsPerSample 8 >>");
  std::string list;
  for (int i = 0; i < 300; ++i) list += " 1 0 R";
  auto f = TPDFFunction::CreateFromObject(
      store.ParseObject("<< /FunctionType 3 /Domain [0 1] /Functions [" + list + "] >>"),
      [piece](TPDFIndRef*) { return piece; });
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Steps, TPDFFunction::kMaxSteps);
}

TEST(PDFFunction, CalculatorPrograms) {
  TPDFStructure store;
  struct Case {
    const char* program;
    std::vector<double> in;
    std::vector<double> out;
  } cases[] = {
      {"{ 2 mul }", {0.25}, {0.5}},
      {"{ dup 0.5 gt { pop 1 } { 2 mul } ifelse }", {0.25}, {0.5}},
      {"{ dup 0.5 gt { pop 1 } { 2 mul } ifelse }", {0.75}, {1}},
      {"{ pop 1 2 sub }", {0}, {-1}},
      {"{ pop 5 2 idiv }", {0}, {2}},
      {"{ pop -5 2 mod }", {0}, {-1}},
      {"{ pop 2.5 round }", {0}, {2}},
      {"{ pop 2.5 cvi }", {0}, {2}},
      {"{ pop 3.5 cvi }", {0}, {4}},
      {"{ pop 1 3 bitshift }", {0}, {8}},
      {"{ pop 8 -3 bitshift }", {0}, {1}},
      {"{ pop 1 not }", {0}, {-2}},
      {"{ pop 0 1 atan }", {0}, {0}},
      {"{ pop -1 0 atan }", {0}, {270}},
      {"{ 90 sin exch pop }", {0}, {1}},
      {"{ 0 index add }", {3}, {6}},
      {"{ 1 index add }", {3}, {3}},           // index below the bottom pushes 0
      {"{ 0.5 gt { 7 } if }", {1}, {7}},
      {"{ 0.5 gt { 7 } if }", {0}, {0}},       // the if consumed the input; pop of empty is 0
      {"{ 2 mul bogus 3 add }", {1}, {2}},     // an unknown word ends the program
      {"{ pop 5000 }", {0}, {1000}},           // clipped to Range
      {"{ pop +1 }", {0}, {1}},                // a leading plus is part of the number
      {"2 mul ", {0.75}, {1.5}},               // without braces the last character is dropped
      {"2 mul", {0.75}, {2}},                  // ... so "mu" is an unknown word
      {"{ pop 1 2 3 4 copy }", {0}, {3}},      // copy with more than the stack holds does nothing
      {"{ pop 1 2 5 -3 roll }", {0}, {2}},     // roll over more than the stack does nothing
  };
  for (const Case& c : cases) {
    auto f = Calculator(store, c.program);
    ASSERT_NE(f, nullptr) << c.program;
    EXPECT_EQ(Eval(*f, c.in), c.out) << c.program;
  }
  // roll and copy move several values; outputs keep the order of the stack.
  auto roll = Calculator(store, "{ pop 1 2 3 3 1 roll }", 3);
  EXPECT_EQ(Eval(*roll, {0}), (TPDFDoubleArray{3, 1, 2}));
  auto back = Calculator(store, "{ pop 1 2 3 3 -1 roll }", 3);
  EXPECT_EQ(Eval(*back, {0}), (TPDFDoubleArray{2, 3, 1}));
  auto copy = Calculator(store, "{ pop 1 2 2 copy }", 4);
  EXPECT_EQ(Eval(*copy, {0}), (TPDFDoubleArray{1, 2, 1, 2}));
}

// Each operator once, conditionals inside conditionals and code after them
// (the jumps the compiler makes of blocks), conditions other than exactly 1,
// and programs whose blocks do not compile.
TEST(PDFFunction, CalculatorOperatorsAndBlocks) {
  TPDFStructure store;
  struct Case {
    const char* program;
    double in;
    double out;
  } cases[] = {
      {"{ pop -2.5 abs }", 0, 2.5},
      {"{ pop 1 2 add }", 0, 3},
      {"{ pop 12 10 and }", 0, 8},
      {"{ pop 12 10 or }", 0, 14},
      {"{ pop 12 10 xor }", 0, 6},
      {"{ pop 1.2 ceiling }", 0, 2},
      {"{ pop -1.2 floor }", 0, -2},
      {"{ pop -1.7 truncate }", 0, -1},
      {"{ pop 180 cos }", 0, -1},
      {"{ pop 3 cvr }", 0, 3},
      {"{ pop 1 4 div }", 0, 0.25},
      {"{ pop 3 dup mul }", 0, 9},
      {"{ pop 1 2 exch sub }", 0, 1},
      {"{ pop 2 8 exp }", 0, 256},
      {"{ pop 1 ln }", 0, 0},
      {"{ pop 100 log }", 0, 2},
      {"{ neg }", 0.25, -0.25},
      {"{ pop 16 sqrt }", 0, 4},
      {"{ pop true }", 0, 1},
      {"{ pop false }", 0, 0},
      {"{ pop 2 2 eq 2 3 ne add 3 2 ge add 3 2 gt add 2 2 le add 2 3 lt add }", 0, 6},
      {"{ pop 2 3 eq 2 2 ne add 2 3 ge add 2 2 gt add 3 2 le add 3 2 lt add }", 0, 0},
      {"{ pop add }", 0, 0},   // both operands of an empty stack are 0
      {"{ pop 3 sub }", 0, -3},
      {"{ dup 0.5 gt { dup 0.75 gt { pop 3 } { pop 2 } ifelse } { pop 1 } ifelse }", 0.9, 3},
      {"{ dup 0.5 gt { dup 0.75 gt { pop 3 } { pop 2 } ifelse } { pop 1 } ifelse }", 0.6, 2},
      {"{ dup 0.5 gt { dup 0.75 gt { pop 3 } { pop 2 } ifelse } { pop 1 } ifelse }", 0.1, 1},
      {"{ 0.5 gt { 1 } { 2 } ifelse 10 mul }", 1, 10},
      {"{ 0.5 gt { 1 } { 2 } ifelse 10 mul }", 0, 20},
      {"{ 0.5 gt { 5 } if 2 add }", 1, 7},
      {"{ 0.5 gt { 5 } if 2 add }", 0, 2},
      {"{ pop 1.4 { 7 } if }", 0, 7},  // a condition counts as true when it rounds to 1
      {"{ pop 2 { 7 } if }", 0, 0},
      {"{ pop 0 { 7 } if }", 0, 0},
      {"{ 2 mul { 3 } 4 }", 1, 2},           // a block without if: the program ends before it
      {"{ 2 mul { 3 } { 4 } if }", 1, 2},    // two blocks need ifelse
      {"{ 2 mul { 3 } ifelse }", 1, 2},      // ... and ifelse two blocks
      {"{ 2 mul { 1 { 3 } } if }", 1, 2},    // a broken block inside a block ends it too
      {"{ 2 mul } 3 add }", 1, 2},           // a stray } ends the program
      {"{ 2 mul { 3", 1, 2},                 // a block left open
  };
  for (const Case& c : cases) {
    auto f = Calculator(store, c.program);
    ASSERT_NE(f, nullptr) << c.program;
    EXPECT_EQ(Eval(*f, {c.in}), TPDFDoubleArray{c.out}) << c.program << " on " << c.in;
  }
}

TEST(PDFFunction, CalculatorErrorsAndLimits) {
  TPDFStructure store;
  for (const char* bad : {"{ 0 div }", "{ pop -1 ln }", "{ pop 0 log }", "{ pop -4 sqrt }", "{ 0 idiv }",
                          "{ 0 mod }", "{ pop -2 0.5 exp }"}) {
    auto f = Calculator(store, bad);
    EXPECT_THROW(Eval(*f, {1}), EPDFFunctionError) << bad;
  }
  // Each copy doubles the stack: a few tokens would otherwise grow it without end.
  std::string grow = "{ 1";
  for (int i = 0; i < 40; ++i) grow += " dup";
  for (int i = 0; i < 40; ++i) grow += " " + std::to_string(1 << std::min(i, 20)) + " copy";
  auto f = Calculator(store, grow + " }");
  EXPECT_THROW(Eval(*f, {0}), EPDFFunctionError);
  // Plain pushes reach the limit as well; one fewer is fine.
  std::string pushes = "{";
  for (size_t i = 1; i < TPDFType4Function::kMaxStack; ++i) pushes += " 1";
  auto full = Calculator(store, pushes + " }");
  EXPECT_EQ(Eval(*full, {0}), TPDFDoubleArray{1});
  auto over = Calculator(store, pushes + " 1 }");
  EXPECT_THROW(Eval(*over, {0}), EPDFFunctionError);
  // Blocks nested beyond the limit end the compilation; what came before runs.
  std::string deep = "{ 3 mul";
  for (int i = 0; i < 10000; ++i) deep += " {";
  auto g = Calculator(store, deep + " }");
  EXPECT_EQ(Eval(*g, {1}), TPDFDoubleArray{3});
}

TEST(PDFFunction, SoftMaskTransferFunction) {
  TPDFStructure store;
  TSoftMaskGroup m(nullptr);
  m.LoadFromDictionary(Dict(store, "<< /S /Luminosity /TR << /FunctionType 2 /Domain [0 1] /Range [0 1] /N 2 >> >>"));
  ASSERT_NE(m.TransferFunction, nullptr);
  EXPECT_EQ(m.ApplyTransfer({0.5}), 0.25);
  // Two outputs: discarded, values pass unchanged.
  m.LoadFromDictionary(Dict(store, "<< /S /Alpha /TR << /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] >> >>"));
  EXPECT_EQ(m.TransferFunction, nullptr);
  EXPECT_EQ(m.ApplyTransfer({0.3}), 0.3);
  // A calculator transfer that fails on a value leaves the value unchanged.
  TPDFStream* tr = store.NewStreamWith("{ 1 exch div }", Dict(store, "<< /FunctionType 4 /Domain [0 1] /Range [0 10] >>"));
  std::map<int32_t, TPDFObject*> objects = {{4, tr}};
  m.OnLookupObject = [&objects](TPDFIndRef* ref) { return objects[ref->TargetNumber]; };
  m.LoadFromDictionary(Dict(store, "<< /S /Alpha /TR 4 0 R >>"));
  ASSERT_NE(m.TransferFunction, nullptr);
  EXPECT_EQ(m.ApplyTransfer({0.5}), 2);
  EXPECT_EQ(m.ApplyTransfer({0}), 0);
}

}  // namespace
