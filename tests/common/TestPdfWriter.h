// Small PDF files for tests: numbered objects with a classic cross-reference
// table and a trailer whose Root is object 1.
#pragma once

#include <string>
#include <vector>

// Writes objects[i] as object i + 1 and returns the whole file.
std::string AssembleTestPDF(const std::vector<std::string>& objects);
