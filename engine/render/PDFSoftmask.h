// The parsed form of a soft-mask dictionary: its kind, backdrop colour and
// transfer function.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TPDFObject;
class TPDFIndRef;
class TPDFDictionary;
class TPDFColorManager;

// Resolver of the rendering classes: a reference in, the object it names out.
using TPDFLookupObjectEvent = std::function<TPDFObject*(TPDFIndRef*)>;

class TVrnSoftmask {
 public:
  // The colour manager is kept, not owned.
  explicit TVrnSoftmask(TPDFColorManager* colorManager) : ColorConverter(colorManager) {}

  TPDFDictionary* Source = nullptr;  // the dictionary last loaded; not owned
  TPDFColorManager* ColorConverter = nullptr;
  uint8_t MaskKind = 0;  // 0 Alpha, 1 Luminosity
  // When unset, references resolve through their own store.
  TPDFLookupObjectEvent OnLookupObject;
  std::vector<double> Backdrop;  // BC, for luminosity masks

  // S picks the kind (anything but /Luminosity is Alpha); a luminosity mask
  // takes its backdrop from BC, items that are not numbers counting as 0.
  // nullptr resets the kind and keeps nothing else.
  void LoadFromDictionary(TPDFDictionary* dict);
  int32_t GetBackdropCount() const { return static_cast<int32_t>(Backdrop.size()); }
  // 0 for an index outside the backdrop.
  double GetBackdropComponent(int32_t index) const;
  // The mask value through the transfer function; the first value unchanged
  // without one (0 for no values). TR is not read until the engine has PDF
  // functions, so for now every value passes unchanged.
  double ApplyTransfer(const std::vector<double>& values) const;

 private:
  TPDFObject* Resolve(TPDFObject* obj) const;
};
