// SPDX-License-Identifier: Apache-2.0
// Small seeds of the document readers' fuzz targets, written by the build
// beside those made from the corpus (fuzz/make_seeds.py), so that a run
// starts from every kind of outline item, destination and action, a name
// tree of several levels, a file cut or flipped where its structure is, and
// SVG of every element cairo writes, even without the corpus.
#pragma once

#include <string>
#include <utility>
#include <vector>

// (file name, bytes) of the seeds of a target: outline_links,
// damaged_files, compact_rewrite or svg_compaction; empty for another.
std::vector<std::pair<std::string, std::string>> ReaderSeeds(const std::string& target);
