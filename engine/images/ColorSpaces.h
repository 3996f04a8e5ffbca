// SPDX-License-Identifier: Apache-2.0
// The PDF colour spaces that are not plain device spaces, as the interpreter,
// the patterns and the image decoder need them: Lab, Separation, DeviceN and
// Indexed. ICC profiles are not interpreted: an ICCBased space stands for its
// Alternate, or for the device space its N gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/ColorManager.h"
#include "images/Functions.h"

class TPDFArray;
class TPDFStream;

// The document's security handler decrypts a stream in place before it is
// read (OnDecryptStream) and encrypts it again afterwards (OnEncryptStream).
using TPDFStreamEvent = std::function<void(TPDFStream* stream, TPDFIndRef* reference)>;

// The device space an ICCBased stream stands for: its Alternate name, else
// DeviceGray, DeviceRGB or DeviceCMYK by N; empty when neither applies or obj
// is not a stream.
std::string ICCBasedAlternateName(TPDFObject* obj, const TPDFLookupObjectEvent& resolver);

// A function given as a dictionary or a stream (a stream named by a reference
// is decrypted around the read); nullptr for anything else or an unusable
// function.
std::unique_ptr<TPDFFunction> ReadTintTransform(TPDFObject* item, const TPDFLookupObjectEvent& resolver,
                                                const TPDFStreamEvent& decrypt, const TPDFStreamEvent& encrypt);

class TPDFLabColorSpace {
 public:
  double WhitePoint[3] = {0, 0, 0};
  double Range[4] = {-100, 100, -100, 100};  // a*min, a*max, b*min, b*max
  TPDFLookupObjectEvent OnLookupObject;

  // [/Lab << ... >>]; anything else leaves the space as it is.
  void LoadFromArray(TPDFArray* array);
  // Sets the manager's white point and ranges (a simple manager) first.
  uint32_t LabToColor(const TPDFLabValue& lab, TPDFColorManager* manager) const;
  double DecodeAStar(int32_t sample, double maxValue) const;
  double DecodeBStar(int32_t sample, double maxValue) const;
};

class TPDFSeparationColorSpace {
 public:
  // The manager is kept, not owned.
  explicit TPDFSeparationColorSpace(TPDFColorManager* manager) : ColorConverter(manager) {}

  std::string Alternate;
  TPDFCMYKValue CMYK;  // last alternate CMYK values
  TPDFRGBValue RGB;    // last converted colour
  std::string ColorantName;
  std::unique_ptr<TPDFFunction> TintFunction;
  std::string ResourceName;
  uint32_t Color = 0;
  std::string PostScriptColor;
  TPDFColorManager* ColorConverter = nullptr;
  TPDFLookupObjectEvent OnLookupObject;
  TPDFStreamEvent OnDecryptStream;
  TPDFStreamEvent OnEncryptStream;

  // [/Separation name alternate tintTransform].
  void LoadFromArray(TPDFArray* array, const std::string& resourceName);
  // Color (and, unless noPostScript, PostScriptColor) for the tint; black with
  // "0.5 setgray" when the transform or the alternate is not usable. Throws
  // EPDFFunctionError when the tint transform fails.
  void SetTint(bool noPostScript, double tint);

 private:
  // The tint transform's input and outputs, kept between tints.
  TPDFDoubleArray FTintIn = TPDFDoubleArray(1), FTintOut;
};

using TPDFDeviceNColor = std::vector<double>;

class TPDFDeviceNColorSpace {
 public:
  explicit TPDFDeviceNColorSpace(TPDFColorManager* manager) : ColorConverter(manager) {}

  std::string Alternate;
  std::string ColorantNames;  // "[a,b,c]"
  std::unique_ptr<TPDFFunction> TintFunction;
  std::string ResourceName;
  std::vector<std::string> CacheKeys;
  std::vector<uint32_t> CacheColors;
  std::vector<std::string> CachePostScript;
  uint32_t Color = 0;
  std::string PostScriptColor;
  TPDFColorManager* ColorConverter = nullptr;
  int32_t ComponentTotal = 0;
  TPDFLookupObjectEvent OnLookupObject;
  TPDFStreamEvent OnDecryptStream;
  TPDFStreamEvent OnEncryptStream;

  static constexpr size_t kCacheLimit = 1000;

  // [/DeviceN names alternate tintTransform attributes].
  void LoadFromArray(TPDFArray* array, const std::string& resourceName);
  // Color and PostScriptColor for the tints; one-component colours are cached
  // by their text. Throws EPDFFunctionError when the tint transform fails.
  void SetTints(const TPDFDeviceNColor& tints, bool noPostScript);

 private:
  TPDFDoubleArray FTintOut;  // the tint transform's outputs, kept between colours
};

// The colours of a picture's DeviceN samples, given one byte per tint (255
// is a full tint). A combination is converted through the space when it is
// not among the recent ones a fixed table keeps, so a picture of few colours
// runs the tint transform a few times and one of many colours pays one probe
// per pixel more. Made for one picture; the space must outlive it.
class TPDFTintByteColors {
 public:
  TPDFTintByteColors(TPDFDeviceNColorSpace& space, size_t tints);
  // The packed colour of the space for these tints. Throws
  // EPDFFunctionError when the tint transform fails.
  uint32_t ColorOf(const uint8_t* tints);

 private:
  static constexpr size_t kSlots = 4096;
  TPDFDeviceNColorSpace& Space;
  size_t Width;
  std::vector<uint8_t> Keys;     // kSlots keys of Width bytes each
  std::vector<uint32_t> Colors;  // kSlots colours
  std::vector<uint8_t> Filled;   // 1 where the slot holds a key
  TPDFDeviceNColor Tints;
};

class TPDFIndexedColorSpace {
 public:
  std::string BaseSpaceName;
  int32_t MaxIndex = 0;
  std::vector<uint8_t> LookupBytes;
  TPDFLookupObjectEvent OnLookupObject;

  // The base space when it needs more than its name to convert.
  std::string BaseDevice;  // the device space an ICCBased base stands for
  std::unique_ptr<TPDFLabColorSpace> BaseLab;
  std::unique_ptr<TPDFSeparationColorSpace> BaseSeparation;
  std::unique_ptr<TPDFDeviceNColorSpace> BaseDeviceN;

  // [/Indexed base hival lookup].
  void LoadFromArray(TPDFArray* array);
  // The entry's colour converted through the base space. An index outside
  // 0 .. MaxIndex is taken as the nearest end; bytes missing from the table
  // read as 0; a base that cannot be converted gives white.
  uint32_t LookupColor(int32_t index, TPDFColorManager* manager);
  // Bytes per entry; 0 for a base that cannot be converted.
  int32_t EntrySize() const;

 private:
  std::string BaseKind() const;  // the name that decides the conversion
};
