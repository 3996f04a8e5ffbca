// SPDX-License-Identifier: Apache-2.0
// Checks over the shared corpus that must survive a crash or a hang of the code
// under test: the files are checked in a child process, which answers with one
// line per file, each file under a fresh time limit. When the child dies, the file
// it was on is reported and a new child goes on with the next one, so a crash or a
// hang names its file instead of taking the test program down.
#pragma once

#include <chrono>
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

// A check over the corpus covers its whole, fixed list of files however slow
// the machine is: it never stops early to pass on fewer. A check that uses
// more than its limit of processor time fails and says how far it came, so a
// check grown too slow for CI is seen instead of quietly checking less. The
// limit counts this process's processor time, not the clock: a machine busy
// with other work gives the same verdict.
class TCorpusTimeLimit {
public:
  explicit TCorpusTimeLimit(unsigned Seconds = 400);
  // Empty while there is time; once it is up, the failure message naming
  // how many of Total items were done.
  std::string Expired(size_t Done, size_t Total) const;

private:
  double FStart;
  unsigned FSeconds;
};

// Processor seconds this process has used so far.
double ProcessorSeconds();

struct TCorpusRun {
  // Processor seconds an item may take: long enough for the largest file;
  // only a hang runs out. A child that waits without using the processor is
  // given ten times as long by the clock.
  unsigned SecondsPerFile = 60;
  // Runs in the child: the answer for item i, one line (line breaks and NUL bytes become blanks).
  std::function<std::string(size_t)> Check;
  // Runs in the parent with each answer, in item order.
  std::function<void(size_t, const std::string&)> OnAnswer;
  // Runs in the parent for an item whose child died or ran out of time: why.
  std::function<void(size_t, const std::string&)> OnDeath;
};

// Checks items 0 to count - 1; every item gets either OnAnswer or OnDeath.
// Returns the number of answers.
size_t RunInChildren(size_t count, const TCorpusRun& run);
