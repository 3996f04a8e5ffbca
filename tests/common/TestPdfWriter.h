// Small PDF files for tests: numbered objects with a classic cross-reference
// table and a trailer whose Root is object 1.
#pragma once

#include <string>
#include <vector>

// Writes objects[i] as object i + 1 and returns the whole file.
std::string AssembleTestPDF(const std::vector<std::string>& objects);

// A stream object: the dictionary's entries (Length added) and the data.
inline std::string TestStreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}
