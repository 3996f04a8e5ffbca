// SPDX-License-Identifier: Apache-2.0
// Small whole documents written again in fewer bytes: what a crop or an
// export made through another library's writer carries in structure that a
// reader does not need.
#pragma once

#include <string>
#include <string_view>

// Writes the document in pdf again into out: every object that is not a
// stream goes, compressed together, into one object stream; a stream's
// length that stands as an object of its own goes into its dictionary;
// streams of identical dictionaries and data are written once; objects
// nothing reaches from the trailer are left out; the cross-reference
// section is a compressed stream. Objects are numbered again in the order
// they are reached.
//
// Only for a whole, undamaged, unencrypted file whose objects are all of
// generation 0: anything else, or a result that does not read back with
// the same pages, gives false and leaves out as it was.
bool RewriteCompactPDF(std::string_view pdf, std::string& out);
