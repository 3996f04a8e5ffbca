// SPDX-License-Identifier: Apache-2.0
// Small PDF files for tests: numbered objects with a classic cross-reference
// table and a trailer whose Root is object 1.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Writes objects[i] as object i + 1 and returns the whole file.
std::string AssembleTestPDF(const std::vector<std::string>& objects);

// A stream object: the dictionary's entries (Length added) and the data.
inline std::string TestStreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page of 400 x 400 points drawing a form (a path of `points` lines,
// filled) `draws` times: a few kilobytes of file whose drawing takes as long
// as all the points drawn, as a damaged glyph shown over and over can.
std::string LongPathsTestPDF(int points, int draws);

// A file in /tmp holding the bytes, removed with the object; path is empty
// when it could not be written.
struct TestTempFile {
  explicit TestTempFile(const std::string& bytes) {
    char name[] = "/tmp/velomira-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      path = name;
      if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::remove(name), path.clear();
      close(fd);
    }
  }
  ~TestTempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
  TestTempFile(const TestTempFile&) = delete;
  TestTempFile& operator=(const TestTempFile&) = delete;
  std::u16string Wide() const { return std::u16string(path.begin(), path.end()); }
  std::string path;
};

// What a shell command writes on its standard output.
std::string CommandOutput(const std::string& command);

class TBitmap;

// A scan: a page of size ("400 200") holding only the 32-bit picture, placed
// by matrix ("400 0 0 200 0 0" fills the page upright); no text of its own.
std::string PicturePageTestPDF(const TBitmap& picture, const std::string& size, const std::string& matrix);

// A page of size ("400 200") drawing content, with Helvetica in WinAnsi as
// font /F.
std::string HelveticaPageTestPDF(const std::string& size, const std::string& content);
