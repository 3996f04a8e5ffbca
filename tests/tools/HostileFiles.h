// SPDX-License-Identifier: Apache-2.0
// Small PDF files that ask for unbounded work or memory: each is a few
// kilobytes to a megabyte and names one way a file can try to exhaust the
// engine. The hostile-file test renders page 1 of each and measures the
// memory it took; the page-rendering fuzz target writes them as its seeds.
#pragma once

#include <string>
#include <vector>

struct THostileFile {
  std::string Name;   // also the seed's file name
  std::string Bytes;  // the whole file
  // A word the page's error text must hold (the bound it reached), or empty
  // where the page draws without one.
  std::string Bound;
};

std::vector<THostileFile> HostileFiles();
// A one-page file that draws one rectangle: the memory of a page that asks
// for nothing unusual.
std::string PlainPageFile();
