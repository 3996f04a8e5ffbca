// SPDX-License-Identifier: Apache-2.0
// The bidirectional-text library is loaded the first time a line of
// right-to-left text is put into reading order, not with the program: most
// documents hold none. The functions below stand in for the library's own,
// with its declarations; each forwards to the library's function of the same
// name. Where the library cannot be loaded, levels are not resolved (the
// level call returns 0) and such lines keep the order they were drawn in.
#include <fribidi.h>

#include "platform/OnDemandLibrary.h"

namespace {

void* FribidiSymbol(const char* name) {
  return OnDemandSymbol({"libfribidi.so.0", "libfribidi.so"}, name,
                        "right-to-left text is not put into reading order");
}

}  // namespace

#define VELOMIRA_FRIBIDI_FORWARD(...) VELOMIRA_ON_DEMAND_FORWARD(FribidiSymbol, __VA_ARGS__)

extern "C" {

void fribidi_get_bidi_types(const FriBidiChar* str, const FriBidiStrIndex len, FriBidiCharType* btypes) {
  VELOMIRA_FRIBIDI_FORWARD(fribidi_get_bidi_types, str, len, btypes);
}
void fribidi_get_bracket_types(const FriBidiChar* str, const FriBidiStrIndex len, const FriBidiCharType* types,
                               FriBidiBracketType* btypes) {
  VELOMIRA_FRIBIDI_FORWARD(fribidi_get_bracket_types, str, len, types, btypes);
}
FriBidiLevel fribidi_get_par_embedding_levels_ex(const FriBidiCharType* bidi_types,
                                                 const FriBidiBracketType* bracket_types, const FriBidiStrIndex len,
                                                 FriBidiParType* pbase_dir, FriBidiLevel* embedding_levels) {
  VELOMIRA_FRIBIDI_FORWARD(fribidi_get_par_embedding_levels_ex, bidi_types, bracket_types, len, pbase_dir,
                           embedding_levels);
}
FriBidiLevel fribidi_reorder_line(FriBidiFlags flags, const FriBidiCharType* bidi_types, const FriBidiStrIndex len,
                                  const FriBidiStrIndex off, const FriBidiParType base_dir,
                                  FriBidiLevel* embedding_levels, FriBidiChar* visual_str, FriBidiStrIndex* map) {
  VELOMIRA_FRIBIDI_FORWARD(fribidi_reorder_line, flags, bidi_types, len, off, base_dir, embedding_levels,
                           visual_str, map);
}

}  // extern "C"
