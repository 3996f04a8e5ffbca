// SPDX-License-Identifier: Apache-2.0
// Fuzzes the readers of the viewer's stored settings, which anyone can edit in
// the settings file: the Keys text with its shortcut values, and the Options
// flags. Each value read must give a shortcut that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/ViewerSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  int count = -1;
  const TShortcutValues values = ParseKeys(text, &count);
  if (count < 0 || count > kShortcutCount) std::abort();
  for (int v : values) {
    if (v < 0 || v > 0xFFFF) std::abort();
    const QKeySequence sequence = ShortcutToKeySequence(v);
    if (!sequence.isEmpty() && ShortcutToKeySequence(KeySequenceToShortcut(sequence)) != sequence) std::abort();
  }
  if (ParseKeys(KeysText(values)) != values) std::abort();
  (void)DigitsToInt(text);
  TViewerSettings settings;
  settings.ApplyOptionsText(text);
  if (text.size() > 10 && settings.OptionsText().size() != 11) std::abort();
  return 0;
}
