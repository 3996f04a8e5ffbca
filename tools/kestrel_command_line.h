// SPDX-License-Identifier: Apache-2.0
// kestrel's command line: the commands with their forms and options, the
// parsing of a run's arguments against them, the help texts, and the one-line
// errors for what is not understood.
#pragma once

#include <climits>
#include <map>
#include <string>
#include <vector>

// The exit status of a command line that is not understood.
constexpr int kExitUsage = 64;

// The most of a whole number that has no upper limit.
constexpr long kNoUpperLimit = LONG_MAX;

// The output name that stands for standard output.
inline bool IsStandardOutput(const std::string& name) { return name == "-"; }

struct TKestrelOption {
  const char* Name;   // "--page", or a pdftotext-style "-x"
  const char* Value;  // what its value is called ("N"); nullptr for a switch
  const char* Help;
};

struct TKestrelCommand {
  enum TFile { kFileNeeded, kFileOptional, kNoFile };
  const char* Name;
  // Its forms, each what follows "kestrel NAME " on one usage line.
  std::vector<const char*> Forms;
  const char* Summary;  // one line for the list of commands
  const char* Details;  // more for the command's own --help, or nullptr
  TFile File = kFileNeeded;
  bool TakesWords = false;  // the words after FILE (find)
  std::vector<TKestrelOption> Options;
};

// Every command, in the order --help lists them.
const std::vector<TKestrelCommand>& KestrelCommands();

struct TKestrelArgs {
  std::string command;
  std::string file;
  std::map<std::string, std::string> options;  // "--page" -> "3"; a switch -> "yes"; find's words -> "words"
};

// What a run asks for once its arguments are read.
enum class TKestrelRequest { kRun, kDone, kRefused };

// Reads argv into args. kDone when --help or --version was answered (exit 0),
// kRefused when the line is not understood (one line says why, then the
// usage's first line, on stderr: exit kExitUsage).
TKestrelRequest ParseKestrelArgs(int argc, char** argv, TKestrelArgs& args);

// Says on stderr what is wrong with the command line of a command ("kestrel
// CMD: WHY") and then the first line of its usage; answers kExitUsage.
int UsageError(const std::string& command, const std::string& why);
// The same for an option's value: "kestrel CMD: OPTION: "VALUE" WHY".
int ValueError(const std::string& command, const std::string& option, const std::string& value,
               const std::string& why);

// The option's value, or "" when it is not given.
std::string Option(const TKestrelArgs& args, const std::string& name);
bool HasOption(const TKestrelArgs& args, const std::string& name);

// Option readers for the commands: each leaves value as it is when the option
// is not given and answers true; for a value that is not right it says why
// (ValueError) and answers false.
// A whole number from least to most.
bool WholeNumberOption(const TKestrelArgs& args, const char* name, long least, long most, long& value);
// A number above `above` (or from it, when `inclusive`) and at most `most`.
bool NumberOption(const TKestrelArgs& args, const char* name, double above, bool inclusive, double most,
                  double& value);
// An option that must be given; false after saying it is missing.
bool NeededOption(const TKestrelArgs& args, const char* name);
