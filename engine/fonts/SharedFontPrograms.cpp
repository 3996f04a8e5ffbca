// SPDX-License-Identifier: Apache-2.0
#include "fonts/SharedFontPrograms.h"

#include "fonts/FontRasterizer.h"
#include "fonts/Type1Decoder.h"

TSharedFontProgram TSharedFontPrograms::FindOrMake(const TKey& Key, const std::function<TSharedFontProgram()>& Make) {
  std::unique_lock<std::mutex> hold(FLock);
  // Each wake-up searches the map again. A finished entry is returned. A key erased after a failed
  // Make lets this thread become the maker. An entry still being made means waiting once more.
  for (;;) {
    const auto found = FEntries.find(Key);
    if (found == FEntries.end())
      break;
    if (found->second.Ready)
      return found->second.Program;
    FMade.wait(hold);
  }
  // The placeholder goes in before the lock is released, so threads that ask while Make runs wait
  // for this result instead of reading and parsing the same program a second time.
  FEntries.emplace(Key, TEntry{});  // being made: others wait
  // Make runs without the lock, so programs under other keys can be found or made in the meantime.
  hold.unlock();
  TSharedFontProgram made;
  try {
    made = Make();
  } catch (...) {
    hold.lock();
    FEntries.erase(Key);
    FMade.notify_all();
    throw;
  }
  if (made.Rasterizer) {
    // Nothing the rasteriser was read with may be reached once the thread
    // that made it has gone.
    made.Rasterizer->OnResolve = nullptr;
    made.Rasterizer->OnBeforeLoad = nullptr;
    made.Rasterizer->OnAfterLoad = nullptr;
    if (auto* decoder = dynamic_cast<TPDFType1Decoder*>(made.Rasterizer.get()))
      decoder->OnResolveObject = nullptr;
    made.Rasterizer->Sharing.Share();
  }
  hold.lock();
  // This finds the placeholder inserted above. Only the thread that inserted it erases it, so it
  // is still there.
  TEntry& entry = FEntries[Key];
  entry.Program = made;
  entry.Ready = true;
  FMade.notify_all();
  return made;
}

size_t TSharedFontPrograms::Count() {
  std::lock_guard<std::mutex> hold(FLock);
  return FEntries.size();
}
