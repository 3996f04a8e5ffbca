// Checks over the shared corpus that must survive a crash or a hang of the code
// under test: the files are checked in a child process, which answers with one
// line per file, each file under a fresh time limit. When the child dies, the file
// it was on is reported and a new child goes on with the next one, so a crash or a
// hang names its file instead of taking the test program down.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The corpus folder named by VELOMIRA_CORPUS; empty when unset or not a folder.
std::string CorpusRoot();

// Every .pdf file below root, sorted by path.
std::vector<std::string> CorpusPdfFiles(const std::string& root);

// Every .pdf file below those folders of root that exist, sorted by path.
std::vector<std::string> CorpusPdfFiles(const std::string& root,
                                        std::initializer_list<const char*> folders);

// One row of the corpus's reference.tsv.
struct TCorpusReference {
  std::string Path;      // relative to the corpus root
  std::string Pages;     // qpdf's page count, "error" when qpdf could not open the file
  std::string PageSize;  // the first page's size as pdfinfo gives it
  std::string Password;  // "-" not encrypted, "(empty)", "(unknown)" or the password
};
std::vector<TCorpusReference> ReadCorpusReference(const std::string& root);

// The whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

struct TCorpusRun {
  // Long enough for the largest file on a loaded machine; only a hang runs out.
  unsigned SecondsPerFile = 60;
  // Runs in the child: the answer for item i, one line (line breaks become blanks).
  std::function<std::string(size_t)> Check;
  // Runs in the parent with each answer, in item order.
  std::function<void(size_t, const std::string&)> OnAnswer;
  // Runs in the parent for an item whose child died or ran out of time: why.
  std::function<void(size_t, const std::string&)> OnDeath;
};

// Checks items 0 to count - 1; every item gets either OnAnswer or OnDeath.
// Returns the number of answers.
size_t RunInChildren(size_t count, const TCorpusRun& run);
