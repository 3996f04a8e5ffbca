// SPDX-License-Identifier: Apache-2.0
// Font programs that the threads of one page run share. Each thread draws on
// a document of its own, read from the same file, so a font program stream
// has the same object number in every copy: the first thread that needs the
// program reads and parses it, the others wait for it and take the same
// rasteriser, and its glyph outlines are made once for all of them. The
// installed faces that stand in for fonts without a program are shared the
// same way, by face.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

class TPDFFontRasterizer;

// What a font program stream turned into: the rasteriser (null when the
// program could not be read) and a number the loader keeps with it for what
// else it learnt.
struct TSharedFontProgram {
  std::shared_ptr<TPDFFontRasterizer> Rasterizer;
  int32_t Outcome = 0;
};

class TSharedFontPrograms {
 public:
  // A program by the object number and generation of its stream and the way
  // the loader read it (Variant: which key held the stream and anything of
  // the font dictionary that the rasteriser depends on); an installed face
  // by its collection's key for it (Face, with the numbers 0).
  struct TKey {
    int32_t Number = 0;
    int32_t Generation = 0;
    int32_t Variant = 0;
    std::string Face;
    bool operator<(const TKey& o) const {
      return std::tie(Number, Generation, Variant, Face) < std::tie(o.Number, o.Generation, o.Variant, o.Face);
    }
  };

  // The program kept under the key, or the one Make gives, which is then
  // kept: its rasteriser is marked shared and must not be changed after
  // this. A thread asking for a key while another makes it waits for that
  // one. When Make throws, nothing is kept and the next thread that asks
  // makes it again.
  TSharedFontProgram FindOrMake(const TKey& Key, const std::function<TSharedFontProgram()>& Make);
  // The programs kept.
  size_t Count();

 private:
  struct TEntry {
    bool Ready = false;
    TSharedFontProgram Program;
  };
  std::mutex FLock;
  std::condition_variable FMade;
  std::map<TKey, TEntry> FEntries;
};
