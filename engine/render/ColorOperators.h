// SPDX-License-Identifier: Apache-2.0
// Colour operators (cs CS sc scn SC SCN g G rg RG k K), colour-space
// selection, and the ExtGState operator gs with its blend modes: what they do
// to the run's graphics state, given the run's resources and the renderer's
// colour spaces. The interpreter pops the operator's name and calls in here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "images/ColorSpaces.h"
#include "render/GraphicsState.h"

class TPagePainter;
class TPattern;
class TSoftMaskGroup;

// The blend mode's code (0 Normal/Compatible .. 15 Luminosity); the four
// non-separable modes (12 to 15) only when fullModel. -1 for other names.
int BlendModeCode(std::string_view name, bool fullModel);

// The colour-space objects a renderer makes while drawing, and the handles
// (0x58000000 + index) that name them in colour-space texts.
class TPDFColorSpaceList {
 public:
  enum TKind : uint8_t { kSeparation = 1, kLab, kDeviceN, kIndexed, kPattern };

  std::vector<std::unique_ptr<TPDFSeparationColorSpace>> FSeparationSpaces;
  std::vector<std::unique_ptr<TPDFLabColorSpace>> FLabSpaces;
  std::vector<std::unique_ptr<TPDFDeviceNColorSpace>> FDeviceNSpaces;
  std::vector<std::unique_ptr<TPDFIndexedColorSpace>> FIndexedSpaces;

  static constexpr int32_t kHandleBase = 0x58000000;

  // 0 for nullptr; else the object's handle, adding it on first use.
  int32_t GetObjectHandle(const void* obj, TKind kind);
  // The object a handle names, nullptr when the handle is not valid, names
  // an object of another kind, or its object was freed.
  void* GetHandleObject(int32_t handle, TKind kind) const;
  // Makes the handle of obj name nothing (its owner frees it).
  void ForgetObject(const void* obj);
  // Frees the colour spaces. Their handles stay taken and name nothing, so a
  // stale colour-space text sets no colour instead of reaching freed memory.
  void ClearColorSpaces();

  // Spaces loaded from one resource array are made once: (kind, array) to handle.
  std::unordered_map<const void*, int32_t> LoadedArrays[5];

 private:
  struct THandle {
    const void* Obj;
    TKind Kind;
  };
  std::vector<THandle> FHandles;
};

// What the colour and ExtGState operators need of the renderer and its run.
struct TPDFColorRun {
  TPDFGraphicsState* State = nullptr;
  TPDFOperandStack* Operands = nullptr;
  TPDFDictionary* Resources = nullptr;  // the run's resources, or nullptr
  TPDFColorSpaceList* Spaces = nullptr;
  TPDFColorManager* ColorConverter = nullptr;
  TPagePainter* Painter = nullptr;      // may be nullptr (no drawing)
  bool Uncoloured = false;              // set by d1: colour operators do nothing
  TPDFLookupObjectEvent OnResolve;
  TPDFStreamEvent OnBeforeStreamRead;
  TPDFStreamEvent OnAfterStreamRead;

  // Patterns (the renderer's pattern lookup): the pattern named by a name
  // operand (with its "/"), or nullptr.
  std::function<TPattern*(const std::string& name)> FindPattern;
  // Called when a fill (stroke false) or stroke colour found its pattern;
  // underlying is the pattern space's underlying space name, or empty. The
  // renderer pops an uncoloured pattern's components and renders tiles here.
  std::function<void(TPattern* pattern, const std::string& name, const std::string& underlying, bool stroke)>
      UsePattern;
  // Soft masks in the external-renderer modes: install a loaded mask's group,
  // or clear the current mask.
  std::function<void(TSoftMaskGroup& mask)> ApplySoftMaskGroup;
  std::function<void()> ClearSoftMask;
  // Soft masks in the other modes: the mask drawn at the device's
  // resolution, or nullptr when none can be made.
  std::function<std::shared_ptr<const TPDFMaskImage>(TSoftMaskGroup& mask)> MakeSoftMask;
};

// The colour-space text for a cs/CS name operand: "DeviceGray", "DeviceRGB",
// "DeviceCMYK", "Separation"/"DeviceN"/"Indexed"/"Lab" + handle, "Pattern"
// or "Pattern[underlying]", or an ICCBased space's Alternate name.
// "DeviceRGB" when the resource is missing or of a kind not handled.
std::string SelectColorSpace(TPDFColorRun& run, const std::string& nameOperand);

// Pop the operands of the current fill / stroke colour space and set the
// colour. Nothing happens (operands stay) after d1, and for fills inside a
// knockout group outside the external-renderer modes. Throws
// EPDFFunctionError when a tint transform fails.
void SetFillColor(TPDFColorRun& run);
void SetStrokeColor(TPDFColorRun& run);

// Runs one of cs CS sc scn SC SCN g G rg RG k K with its operands on the
// stack; false (nothing done) for any other operator.
bool RunColorOperator(TPDFColorRun& run, std::string_view op);

// gs: applies the ExtGState resource named by the operand (with its "/").
// A missing or malformed one changes nothing.
void ApplyExtGState(TPDFColorRun& run, const std::string& nameOperand);
