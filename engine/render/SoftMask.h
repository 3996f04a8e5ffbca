// SPDX-License-Identifier: Apache-2.0
// The parsed form of a soft-mask dictionary: its kind, backdrop colour and
// transfer function.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "images/Functions.h"

class TPDFColorManager;

class TSoftMaskGroup {
 public:
  // The colour manager is kept, not owned.
  explicit TSoftMaskGroup(TPDFColorManager* colorManager) : ColorConverter(colorManager) {}

  TPDFDictionary* Source = nullptr;  // the dictionary last loaded; not owned
  TPDFColorManager* ColorConverter = nullptr;
  uint8_t MaskKind = 0;  // 0 Alpha, 1 Luminosity
  // When unset, references resolve through their own store.
  TPDFLookupObjectEvent OnLookupObject;
  std::vector<double> Backdrop;  // BC, for luminosity masks
  // TR, owned; nullptr when absent or not a function of one input and one output.
  std::unique_ptr<TPDFFunction> TransferFunction;

  // S picks the kind (anything but /Luminosity is Alpha); a luminosity mask
  // takes its backdrop from BC, items that are not numbers counting as 0; TR
  // (a dictionary or stream) gives the transfer function, a name none.
  // nullptr resets the kind and keeps nothing else.
  void LoadFromDictionary(TPDFDictionary* dict);
  int32_t GetBackdropCount() const { return static_cast<int32_t>(Backdrop.size()); }
  // 0 for an index outside the backdrop.
  double GetBackdropComponent(int32_t index) const;
  // The mask value through the transfer function; the first value unchanged
  // without one (0 for no values). A function that fails on the value (an
  // arithmetic error) also leaves it unchanged: the back end asks from inside
  // its own drawing, where nothing may be thrown.
  double ApplyTransfer(const std::vector<double>& values) const;

 private:
  TPDFObject* Resolve(TPDFObject* obj) const;
};
