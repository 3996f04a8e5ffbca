// SPDX-License-Identifier: Apache-2.0
// A reader of the metafiles that the engine writes (EMF, EMF+ in EMF
// comments, WMF with the placeable header), for tests: it checks the
// structure (sizes, counts, handles, object ids) and plays the drawing back
// into a picture with cairo, so a page can be compared with the bitmap the
// same renderer makes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tests/common/ImageCompare.h"

struct TMetafileSummary {
  uint32_t Records = 0;               // EMF or WMF records
  std::map<uint32_t, int> Types;      // record type -> count (EMF: type, WMF: function)
  std::map<uint32_t, int> PlusTypes;  // EMF+ record type -> count
  int32_t Width = 0, Height = 0;      // EMF: the device size; WMF: the placeable box
  uint32_t Handles = 0;               // EMF: nHandles; WMF: number of objects
};

// False with a reason when the structure is wrong.
bool CheckEMF(const std::string& bytes, TMetafileSummary& summary, std::string& error);
bool CheckWMF(const std::string& bytes, TMetafileSummary& summary, std::string& error);

// Plays the drawing onto white at the metafile's own size (EMF: the device
// size in pixels). plus: the EMF+ records instead of the EMF ones. False when
// the file cannot be read.
bool PlayEMF(const std::string& bytes, bool plus, TRGBImage& image, std::string& error);
