// SPDX-License-Identifier: Apache-2.0
#include "render/ColorOperators.h"

#include <cmath>

#include "core/Objects.h"
#include "core/Utilities.h"
#include "render/Painter.h"
#include "render/SoftMask.h"

namespace {

// A value that is not an indirect reference is returned as it is; a reference goes through the
// run's resolve hook where one is set, else resolves itself.
TPDFObject* Resolve(const TPDFColorRun& run, TPDFObject* obj) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  return run.OnResolve ? run.OnResolve(ref) : ref->Resolve();
}

// Anything but a name gives the empty string, so a non-name matches none of the names callers
// compare it with.
std::string NameOf(const TPDFObject* obj) {
  const TPDFName* n = PDFObjectAs<TPDFName>(obj);
  return n ? std::string(n->GetValue()) : std::string();
}

// The entry of a resource category named by an operand without its "/".
TPDFObject* FindResource(const TPDFColorRun& run, const char* category, const std::string& nameOperand) {
  // Null without resources, when the category is not a dictionary, or when the name has no entry;
  // NameTokenKey turns the operand into the dictionary key.
  if (!run.Resources) return nullptr;
  const TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(Resolve(run, run.Resources->GetValue(category)));
  if (!dict) return nullptr;
  return Resolve(run, dict->GetValue(NameTokenKey(nameOperand)));
}

// The numbers in turn, then the operator, e.g. {1, 0, 0} and "setrgbcolor" for red.
std::string ColorText(std::initializer_list<double> values, const char* op) {
  std::string text;
  for (double v : values) AppendPostScriptNumber(text, v);
  return text + op;
}

// The colour text of a packed colour (red in the low byte): the colour of
// a space that PostScript is not told about (Indexed, Lab).
std::string PackedColorText(uint32_t rgb) {
  // Green is the second byte and blue the third: 0x0000FF gives 1 0 0, 0xFF0000 gives 0 0 1.
  return ColorText({(rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0}, "setrgbcolor");
}

int32_t HandleAfter(const std::string& text, size_t prefix) {
  // The handle is the number after the space's prefix ("Separation" is 10 characters, "DeviceN"
  // and "Indexed" 7, "Lab" 3); 0 when nothing follows or it is not a number.
  return text.size() > prefix ? TextToIntDef(text.substr(prefix), 0) : 0;
}

// Builds a space of one kind from a resource array, once per array.
template <class T, class Make>
std::string SpaceFromArray(TPDFColorRun& run, TPDFColorSpaceList::TKind kind, const char* prefix,
                           std::vector<std::unique_ptr<T>>& list, TPDFArray* array, Make make) {
  TPDFColorSpaceList& spaces = *run.Spaces;
  // LoadedArrays is indexed by kind minus one and keyed by the array object, so a space drawn
  // again from the same array keeps its object and handle.
  auto& loaded = spaces.LoadedArrays[kind - 1];
  auto it = loaded.find(array);
  if (it != loaded.end()) return prefix + std::to_string(it->second);
  list.push_back(make());
  const int32_t handle = spaces.GetObjectHandle(list.back().get(), kind);
  loaded[array] = handle;
  return prefix + std::to_string(handle);
}

void ApplyPattern(TPDFColorRun& run, bool stroke) {
  // The space text is "Pattern" or "Pattern[underlying]", with ":" and the operand appended by
  // TakePatternName.
  TPDFGraphicsState& gs = *run.State;
  const std::string& space = stroke ? gs.StrokeColorSpace : gs.FillColorSpace;
  TPattern* pattern = nullptr;
  std::string name;
  const size_t colon = space.find(':');
  if (colon != std::string::npos) {
    name = space.substr(colon + 1);
    if (run.FindPattern) pattern = run.FindPattern(name);
  }
  (stroke ? gs.StrokePattern : gs.FillPattern) = pattern;
  // With no name or no pattern found, the colour becomes white and neither hook is called.
  if (!pattern) {
    (stroke ? gs.StrokeRGB : gs.FillRGB) = 0xFFFFFF;
    return;
  }
  std::string underlying;
  // For "Pattern[DeviceRGB]:/P1" the name is "/P1" and the underlying space "DeviceRGB".
  const size_t open = space.find('['), close = space.find(']');
  if (open != std::string::npos && close != std::string::npos && close > open)
    underlying = space.substr(open + 1, close - open - 1);
  if (run.UsePattern) run.UsePattern(pattern, name, underlying, stroke);
}

// The part of SetFillColor and SetStrokeColor that they share.
void SetColor(TPDFColorRun& run, bool stroke) {
  // The last component is on top of the stack, so components are popped last first: "1 0 0 rg"
  // pops b 0, g 0, then r 1.
  TPDFGraphicsState& gs = *run.State;
  TPDFOperandStack& ops = *run.Operands;
  TPDFColorManager& cm = *run.ColorConverter;
  const std::string& space = stroke ? gs.StrokeColorSpace : gs.FillColorSpace;
  uint32_t& rgbOut = stroke ? gs.StrokeRGB : gs.FillRGB;
  std::string& textOut = stroke ? gs.StrokeColorText : gs.FillColorText;
  TPDFColorSpaceList& spaces = *run.Spaces;

  if (space == "DeviceRGB") {
    const double b = ops.PopNumber(), g = ops.PopNumber(), r = ops.PopNumber();
    TPDFRGBValue rgb{r, g, b};
    rgbOut = cm.RGBToColor(rgb);
    textOut = ColorText({r, g, b}, "setrgbcolor");
  } else if (space == "DeviceCMYK") {
    const double k = ops.PopNumber(), y = ops.PopNumber(), m = ops.PopNumber(), c = ops.PopNumber();
    TPDFRGBValue rgb;
    cm.CMYKToRGB({c, m, y, k}, rgb);
    rgbOut = cm.RGBToColor(rgb);
    textOut = ColorText({c, m, y, k}, "setcmykcolor");
    // Only the fill keeps its CMYK components.
    if (!stroke) gs.FillCMYK = {c, m, y, k};
  } else if (space == "DeviceGray") {
    const double g = ops.PopNumber();
    rgbOut = PackGray(g);
    textOut = ColorText({g}, "setgray");
  } else if (space.starts_with("Separation")) {
    // Without a space of this kind under the handle, nothing is popped or changed.
    auto* sep = static_cast<TPDFSeparationColorSpace*>(
        spaces.GetHandleObject(HandleAfter(space, 10), TPDFColorSpaceList::kSeparation));
    if (!sep) return;
    sep->SetTint(false, ops.PopNumber());
    rgbOut = sep->Color;
    textOut = sep->PostScriptColor;
    if (!stroke) {
      gs.FillAlternateSpace = sep->Alternate;
      // The fill keeps the separation's CMYK only when its alternate space is DeviceCMYK.
      if (sep->Alternate == "DeviceCMYK") gs.FillCMYK = sep->CMYK;
    }
  } else if (space.starts_with("DeviceN")) {
    auto* dn = static_cast<TPDFDeviceNColorSpace*>(
        spaces.GetHandleObject(HandleAfter(space, 7), TPDFColorSpaceList::kDeviceN));
    if (!dn) return;
    // A negative component total counts as none; tints are filled from the last, the first being
    // deepest on the stack.
    TPDFDeviceNColor tints(std::max(dn->ComponentTotal, 0));
    for (size_t i = tints.size(); i-- > 0;) tints[i] = ops.PopNumber();
    dn->SetTints(tints, false);
    rgbOut = dn->Color;
    textOut = dn->PostScriptColor;
  } else if (space.starts_with("Indexed")) {
    auto* ix = static_cast<TPDFIndexedColorSpace*>(
        spaces.GetHandleObject(HandleAfter(space, 7), TPDFColorSpaceList::kIndexed));
    if (!ix) return;
    // The index is truncated and held in 0 to 0x7FFFFFFF: 2.7 gives 2, -1 gives 0.
    const double index = std::trunc(ops.PopNumber());
    rgbOut = ix->LookupColor(index > 0x7FFFFFFF ? 0x7FFFFFFF : index < 0 ? 0 : static_cast<int32_t>(index), &cm);
    // Indexed and Lab colours are written as RGB from the packed result.
    textOut = PackedColorText(rgbOut);
  } else if (space.starts_with("Lab")) {
    auto* lab = static_cast<TPDFLabColorSpace*>(spaces.GetHandleObject(HandleAfter(space, 3), TPDFColorSpaceList::kLab));
    if (!lab) return;
    const double b = ops.PopNumber(), a = ops.PopNumber(), l = ops.PopNumber();
    rgbOut = lab->LabToColor({l, a, b}, &cm);
    textOut = PackedColorText(rgbOut);
  } else if (space.starts_with("Pattern")) {
    // Nothing is popped: the pattern's name was taken by TakePatternName.
    ApplyPattern(run, stroke);
  }
}

// scn and SCN name the pattern of a pattern space.
void TakePatternName(TPDFColorRun& run, std::string& space) {
  // A name already on the space is replaced, so each scn leaves a single ":name".
  if (!space.starts_with("Pattern")) return;
  const size_t colon = space.find(':');
  if (colon != std::string::npos) space.erase(colon);
  space += ":" + run.Operands->PopOperand();
}

}  // namespace

int BlendModeCode(std::string_view name, bool fullModel) {
  // A mode's position in this table is its code: the twelve separable modes 0 to 11, the four
  // non-separable ones 12 to 15 only with fullModel, else -1. "Compatible" is Normal; an unknown
  // or empty name gives -1.
  static constexpr std::string_view kNames[] = {"Normal",    "Multiply",   "Screen",     "Overlay",
                                                "Darken",    "Lighten",    "ColorDodge", "ColorBurn",
                                                "HardLight", "SoftLight",  "Difference", "Exclusion",
                                                "Hue",       "Saturation", "Color",      "Luminosity"};
  if (name == "Compatible") return 0;
  for (int i = 0; i < 16; ++i) {
    if (kNames[i] == name) return i < 12 || fullModel ? i : -1;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Handles

int32_t TPDFColorSpaceList::GetObjectHandle(const void* obj, TKind kind) {
  // Null gets 0. A handle is kHandleBase plus the object's position, found by a linear search, so
  // an object asked for again gets the same handle.
  if (!obj) return 0;
  for (size_t i = 0; i < FHandles.size(); ++i) {
    if (FHandles[i].Obj == obj) return kHandleBase + static_cast<int32_t>(i);
  }
  FHandles.push_back({obj, kind});
  return kHandleBase + static_cast<int32_t>(FHandles.size() - 1);
}

void* TPDFColorSpaceList::GetHandleObject(int32_t handle, TKind kind) const {
  // The handle must carry every bit of kHandleBase; its low 27 bits are the position. A wrong kind
  // or a forgotten slot gives null.
  if ((handle & kHandleBase) != kHandleBase) return nullptr;
  const size_t index = handle & 0x7FFFFFF;
  if (index >= FHandles.size() || FHandles[index].Kind != kind) return nullptr;
  return const_cast<void*>(FHandles[index].Obj);
}

void TPDFColorSpaceList::ForgetObject(const void* obj) {
  // Slots are emptied, not removed, so later handles keep their positions.
  for (THandle& h : FHandles) {
    if (h.Obj == obj) h.Obj = nullptr;
  }
}

void TPDFColorSpaceList::ClearColorSpaces() {
  for (THandle& h : FHandles) {
    // Pattern handles survive; every colour space goes with its list, and the arrays they were
    // loaded from are forgotten, so a later array builds a new space.
    if (h.Kind != kPattern) h.Obj = nullptr;
  }
  FSeparationSpaces.clear();
  FLabSpaces.clear();
  FDeviceNSpaces.clear();
  FIndexedSpaces.clear();
  for (auto& m : LoadedArrays) m.clear();
}

// ---------------------------------------------------------------------------
// Colour operators

std::string SelectColorSpace(TPDFColorRun& run, const std::string& name) {
  // The device spaces and Pattern come without a resource lookup, named without the "/".
  if (name == "/DeviceRGB") return "DeviceRGB";
  if (name == "/DeviceGray") return "DeviceGray";
  if (name == "/DeviceCMYK") return "DeviceCMYK";
  if (name == "/Pattern") return "Pattern";
  TPDFObject* entry = FindResource(run, "ColorSpace", name);
  const std::string entryName = NameOf(entry);
  // A resource entry that is itself a device space's name stands for that space.
  if (entryName == "DeviceRGB" || entryName == "DeviceGray" || entryName == "DeviceCMYK") return entryName;
  TPDFArray* array = PDFObjectAs<TPDFArray>(entry);
  const std::string family = array ? NameOf(array->GetItem(0)) : std::string();
  TPDFColorSpaceList& spaces = *run.Spaces;
  // Each new space gets the run's resolve hook, and the stream hooks only where its type has those
  // members.
  auto prepare = [&run](auto& space) {
    space.OnLookupObject = run.OnResolve;
    if constexpr (requires { space.OnDecryptStream; }) {
      space.OnDecryptStream = run.OnBeforeStreamRead;
      space.OnEncryptStream = run.OnAfterStreamRead;
    }
  };
  if (family == "ICCBased") {
    // ICCBased stands for its alternate; without one it falls through to DeviceRGB.
    std::string alt = ICCBasedAlternateName(Resolve(run, array->GetItem(1)), run.OnResolve);
    if (!alt.empty()) return alt;
  } else if (family == "Separation") {
    // Shared by resource name: forms that reuse the name get the first space.
    std::string text;
    // Separation spaces are shared by resource name, where the other families below are shared by
    // array.
    for (const auto& s : spaces.FSeparationSpaces) {
      if (s->ResourceName == name)
        text = "Separation" + std::to_string(spaces.GetObjectHandle(s.get(), TPDFColorSpaceList::kSeparation));
    }
    if (!text.empty()) return text;
    auto space = std::make_unique<TPDFSeparationColorSpace>(run.ColorConverter);
    prepare(*space);
    space->LoadFromArray(array, name);
    spaces.FSeparationSpaces.push_back(std::move(space));
    return "Separation" +
           std::to_string(spaces.GetObjectHandle(spaces.FSeparationSpaces.back().get(), TPDFColorSpaceList::kSeparation));
  } else if (family == "DeviceN") {
    return SpaceFromArray(run, TPDFColorSpaceList::kDeviceN, "DeviceN", spaces.FDeviceNSpaces, array, [&] {
      auto space = std::make_unique<TPDFDeviceNColorSpace>(run.ColorConverter);
      prepare(*space);
      space->LoadFromArray(array, name);
      return space;
    });
  } else if (family == "Lab") {
    return SpaceFromArray(run, TPDFColorSpaceList::kLab, "Lab", spaces.FLabSpaces, array, [&] {
      auto space = std::make_unique<TPDFLabColorSpace>();
      prepare(*space);
      space->LoadFromArray(array);
      return space;
    });
  } else if (family == "Indexed") {
    return SpaceFromArray(run, TPDFColorSpaceList::kIndexed, "Indexed", spaces.FIndexedSpaces, array, [&] {
      auto space = std::make_unique<TPDFIndexedColorSpace>();
      prepare(*space);
      space->LoadFromArray(array);
      return space;
    });
  } else if (family == "CalGray") {
    // CalGray is taken as DeviceGray; CalRGB and other families fall through to DeviceRGB.
    return "DeviceGray";
  } else if (family == "Pattern") {
    // "Pattern[DeviceRGB]" for an uncoloured pattern over DeviceRGB; ApplyPattern reads the
    // brackets back.
    const std::string under = NameOf(array->GetItem(1));
    return under.empty() ? "Pattern" : "Pattern[" + under + "]";
  }
  // An unknown family or a missing resource gives DeviceRGB, so the next colour pops three
  // numbers.
  return "DeviceRGB";
}

void SetFillColor(TPDFColorRun& run) {
  TPDFGraphicsState& gs = *run.State;
  // Inside a knockout group only a back end that composes groups itself
  // takes new fill colours.
  const bool composesGroups = run.Painter && run.Painter->DrawsTransparencyGroups();
  // Neither case pops the operands.
  if (run.Uncoloured || (gs.Knockout && !composesGroups)) return;
  // The state's blend mode goes to the painter before each new fill colour.
  if (run.Painter) run.Painter->SetBlendMode(gs.BlendMode);
  // Cleared first: SetColor sets the pattern again only for a pattern space, and the alternate
  // only for Separation.
  gs.FillPattern = nullptr;
  gs.FillAlternateSpace.clear();
  SetColor(run, false);
}

void SetStrokeColor(TPDFColorRun& run) {
  // A stroke colour is taken inside a knockout group too.
  if (run.Uncoloured) return;
  run.State->StrokePattern = nullptr;
  SetColor(run, true);
}

// False for any other operator, with nothing popped, so the caller can try its own.
bool RunColorOperator(TPDFColorRun& run, std::string_view op) {
  TPDFGraphicsState& gs = *run.State;
  if (op == "cs") {
    // Choosing a space leaves the current colour as it is until sc, scn or a colour operator.
    gs.FillColorSpace = SelectColorSpace(run, run.Operands->PopOperand());
  } else if (op == "CS") {
    gs.StrokeColorSpace = SelectColorSpace(run, run.Operands->PopOperand());
  } else if (op == "sc" || op == "scn") {
    if (op == "scn") TakePatternName(run, gs.FillColorSpace);
    SetFillColor(run);
  } else if (op == "SC" || op == "SCN") {
    if (op == "SCN") TakePatternName(run, gs.StrokeColorSpace);
    SetStrokeColor(run);
  } else if (op == "g" || op == "rg" || op == "k") {
    // g, rg and k choose the device space and set the colour in one step.
    gs.FillColorSpace = op == "g" ? "DeviceGray" : op == "rg" ? "DeviceRGB" : "DeviceCMYK";
    SetFillColor(run);
  } else if (op == "G" || op == "RG" || op == "K") {
    gs.StrokeColorSpace = op == "G" ? "DeviceGray" : op == "RG" ? "DeviceRGB" : "DeviceCMYK";
    SetStrokeColor(run);
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// ExtGState

void ApplyExtGState(TPDFColorRun& run, const std::string& nameOperand) {
  // A Type entry, where present, must name ExtGState, or nothing is applied.
  TPDFDictionary* ext = PDFObjectAs<TPDFDictionary>(FindResource(run, "ExtGState", nameOperand));
  if (!ext) return;
  const TPDFObject* type = Resolve(run, ext->GetValue("Type"));
  if (type && NameOf(type) != "ExtGState") return;
  TPDFGraphicsState& gs = *run.State;
  // What the painter's back end does itself: the non-separable blend modes,
  // groups and soft-mask groups, and dashes in user space.
  const bool allModes = run.Painter && run.Painter->BlendsNonSeparableModes();
  const bool groups = run.Painter && run.Painter->DrawsTransparencyGroups();
  const bool userSpace = run.Painter && run.Painter->DrawsInUserSpace();
  // Writes out only when the entry resolves to a number, and says whether it did.
  auto number = [&](const char* key, double& out) {
    const auto* n = PDFEntry<TPDFNumeric>(ext, key, [&](TPDFObject* o) { return Resolve(run, o); });
    if (n) out = n->GetValue();
    return n != nullptr;
  };
  double v;
  number("LW", gs.LineWidth);
  // Caps and joins are rounded to whole codes.
  if (number("LC", v)) gs.LineCap = PDFRound(v);
  if (number("LJ", v)) gs.LineJoin = PDFRound(v);
  number("ML", gs.MiterLimit);
  if (const TPDFArray* font = PDFObjectAs<TPDFArray>(Resolve(run, ext->GetValue("Font")))) {
    const TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(font->GetItem(0));
    const TPDFNumeric* size = PDFObjectAs<TPDFNumeric>(Resolve(run, font->GetItem(1)));
    // Font is taken only as exactly two items: a reference and a size.
    if (font->GetCount() == 2 && ref && size) {
      gs.FontResource = ref->AsString();
      gs.FontSize = size->GetValue();
    }
  }
  if (const TPDFArray* dash = PDFObjectAs<TPDFArray>(Resolve(run, ext->GetValue("D")))) {
    // A D entry clears the dash even when its pattern is not an array; items that are not numbers
    // stay 0, and an absent phase keeps the last one.
    gs.DashArray.clear();
    if (const TPDFArray* pattern = PDFObjectAs<TPDFArray>(Resolve(run, dash->GetItem(0)))) {
      gs.DashArray.assign(pattern->GetCount(), 0.0);
      for (int32_t i = 0; i < pattern->GetCount(); ++i) {
        if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(run, pattern->GetItem(i))))
          gs.DashArray[i] = n->GetValue();
      }
    }
    if (const TPDFNumeric* phase = PDFObjectAs<TPDFNumeric>(Resolve(run, dash->GetItem(1))))
      gs.DashPhase = phase->GetValue();
  }
  // A painter dashing in user space gets the state's dash on every ExtGState, whether or not this
  // one had a D entry.
  if (userSpace) run.Painter->SetDash(gs.DashArray, gs.DashPhase);

  TPDFObject* smask = Resolve(run, ext->GetValue("SMask"));
  // Any name, as /None, ends the soft mask.
  if (PDFObjectAs<TPDFName>(smask)) {
    gs.SoftMaskActive = false;
    gs.SoftMask.reset();
    if (groups && run.ClearSoftMask) run.ClearSoftMask();
  } else if (TPDFDictionary* maskDict = PDFObjectAs<TPDFDictionary>(smask)) {
    gs.SoftMaskActive = true;
    gs.SoftMask.reset();
    // SoftMaskActive is set even where no hook builds the mask; a group painter applies the mask
    // itself, others keep the built mask in the state.
    if (groups ? bool(run.ApplySoftMaskGroup) : bool(run.MakeSoftMask)) {
      TSoftMaskGroup mask(run.ColorConverter);
      mask.OnLookupObject = run.OnResolve;
      mask.LoadFromDictionary(maskDict);
      if (groups) run.ApplySoftMaskGroup(mask);
      else gs.SoftMask = run.MakeSoftMask(mask);
    }
  }

  // Inside a knockout group without group painting, the line settings, font, dash and mask above
  // still apply, but alphas and blend mode are kept.
  if (gs.Knockout && !groups) return;
  number("CA", gs.StrokeAlpha);
  number("ca", gs.FillAlpha);
  // A BM that is not a name, such as an array, gives -1 and the blend mode is kept.
  const int code = BlendModeCode(NameOf(Resolve(run, ext->GetValue("BM"))), allModes);
  if (code >= 0) gs.BlendMode = static_cast<uint8_t>(code);
}
