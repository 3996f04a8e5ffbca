/*
 * Gives one channel of one ramp sample, or 0 when the entry or the channel is out of range.
 */
#include "render/VrnPattern.h"

double TVrnPattern::GetRampColor(int entry, int channel) const {
  if (entry < 0 || entry >= GetRampCount()) return 0;
  const TPDFRGBValue& c = Ramp[size_t(entry)];
  return channel == 0 ? c.R : channel == 1 ? c.G : channel == 2 ? c.B : 0;
}
