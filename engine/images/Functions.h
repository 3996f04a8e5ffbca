// SPDX-License-Identifier: Apache-2.0
// PDF function objects: sampled (type 0), exponential (2), stitching (3) and
// calculator (4) functions mapping input numbers to output numbers. They are
// the tint transforms of colour spaces, shading functions and soft-mask
// transfer functions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TPDFObject;
class TPDFIndRef;
class TPDFDictionary;

// Resolver of the rendering classes: a reference in, the object it names out.
using TPDFLookupObjectEvent = std::function<TPDFObject*(TPDFIndRef*)>;

using TPDFDoubleArray = std::vector<double>;

// Raised by Evaluate for an arithmetic error inside a function (division by
// zero, logarithm or root of an invalid value, a negative base with a
// fractional exponent) and for a calculator whose stack overflows.
class EPDFFunctionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPDFFunction {
 public:
  virtual ~TPDFFunction() = default;
  TPDFFunction(const TPDFFunction&) = delete;
  TPDFFunction& operator=(const TPDFFunction&) = delete;

  // The factory: obj is a function dictionary or stream; FunctionType picks
  // the class. nullptr for another type, a missing type, another kind of
  // object, or a function too large or too deeply nested to build. References
  // go through resolver, or through their own store when it is empty.
  static std::unique_ptr<TPDFFunction> CreateFromObject(TPDFObject* obj,
                                                        const TPDFLookupObjectEvent& resolver = nullptr);

  // Outputs are resized to OutputCount (types 0, 2, 4) or filled by the
  // chosen piece (type 3). Throws EPDFFunctionError on arithmetic errors.
  virtual void Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) = 0;

  TPDFDictionary* Dict = nullptr;  // not owned
  std::string StreamData;          // decoded stream data; empty for a dictionary
  TPDFDoubleArray Domain;
  TPDFDoubleArray Range;
  int32_t InputCount = 0;
  int32_t OutputCount = 0;
  int32_t Steps = 2;  // samples a shading ramp takes from this function
  TPDFLookupObjectEvent OnLookupObject;

  // Limits on what a file can make us build.
  static constexpr int kMaxNesting = 16;        // stitching functions inside each other
  static constexpr int kMaxPieces = 4096;       // functions built for one top-level function
  static constexpr int32_t kMaxSteps = 1 << 24; // Steps never exceeds this

 protected:
  TPDFFunction() = default;
  struct TBuildContext;
  // Reads the common entries, then the subclass's own; false rejects the function.
  virtual bool Load(TBuildContext& ctx) = 0;
  // The decoded stream bytes the function can read (0: it reads none). A
  // stream is decoded that far and no further: a chain of filters that each
  // expand a few hundred bytes a thousandfold would otherwise decode up to
  // the general bound at every stage.
  virtual size_t StreamBytesUsed() const { return 0; }
  TPDFObject* Resolve(TPDFObject* obj) const;
  TPDFDoubleArray ReadNumbers(const char* key) const;
  static std::unique_ptr<TPDFFunction> Build(TPDFObject* obj, const TPDFLookupObjectEvent& resolver,
                                             TBuildContext& ctx);
};

class TPDFType0Function final : public TPDFFunction {
 public:
  void Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;

  TPDFDoubleArray Size;
  int32_t BitsPerSample = 0;
  int32_t Order = 1;  // read; interpolation is multilinear whatever it says
  TPDFDoubleArray Encode;
  TPDFDoubleArray Decode;
  TPDFDoubleArray Samples;  // raw integer sample values, unpacked on first use
  bool SamplesUnpacked = false;

  // More inputs than this, or a sample table larger than kMaxSamples, makes
  // the function unusable (the factory gives nullptr).
  static constexpr int kMaxInputs = 16;
  static constexpr int64_t kMaxSamples = int64_t(1) << 24;

 protected:
  bool Load(TBuildContext& ctx) override;
  // The sample table's bytes; known from the entries once Load has read them.
  size_t StreamBytesUsed() const override;

 private:
  void UnpackSamples();
  std::vector<int32_t> SizeInt;
  std::vector<int64_t> Stride;
  double MaxValue = 0;  // largest sample value, set when the samples are unpacked
  // The offsets of the corners around a point and their values of one
  // output, where a point lies between samples in more than four inputs.
  std::vector<int64_t> Corners;
  std::vector<double> Values;
};

class TPDFType2Function final : public TPDFFunction {
 public:
  void Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;

  TPDFDoubleArray C0;
  TPDFDoubleArray C1;
  double N = 1;

 protected:
  bool Load(TBuildContext& ctx) override;
};

class TPDFType3Function final : public TPDFFunction {
 public:
  void Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;

  TPDFDoubleArray Bounds;  // with the upper end of Domain appended
  TPDFDoubleArray Encode;
  std::vector<std::unique_ptr<TPDFFunction>> Functions;  // a slot may be empty

 protected:
  bool Load(TBuildContext& ctx) override;

 private:
  TPDFDoubleArray SubInputs;
};

// One instruction of a compiled calculator program. Code is an operator, a
// push of Value, or a jump to the instruction at Target (a conditional jump
// pops the condition first). Every program ends with a return.
struct TPDFCalculatorInstruction {
  uint8_t Code = 0;
  int32_t Target = 0;
  double Value = 0;
};

class TPDFType4Function final : public TPDFFunction {
 public:
  void Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;

  // The program as compiled when the function was read: if and ifelse
  // become jumps; an unknown word, a stray "}" or a block left open ends the
  // program where it stands.
  std::vector<TPDFCalculatorInstruction> Program;
  int32_t TextLength = 0;

  // Pushing beyond this raises EPDFFunctionError; blocks nested deeper than
  // kMaxBlockDepth end the compilation there.
  static constexpr size_t kMaxStack = 1000;
  static constexpr int kMaxBlockDepth = 64;
  // Program text read at most; calculator functions of real files take a
  // few kilobytes.
  static constexpr size_t kMaxProgramBytes = size_t(1) << 20;

 protected:
  bool Load(TBuildContext& ctx) override;
  size_t StreamBytesUsed() const override { return kMaxProgramBytes; }

 private:
  // The operand stack: a fixed block, so that a run allocates nothing (a
  // picture or a shading runs the program once per sample).
  std::array<double, kMaxStack> Stack{};
};
