// SPDX-License-Identifier: Apache-2.0
// kestrel's command line: the form of its table of commands, the parsing of a
// run's arguments against that table, the help texts made from it, the
// one-line errors for what is not understood, and the numbers of options,
// read and printed the same whatever the locale.
#pragma once

#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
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

struct TKestrelArgs;

// One command: what its help and usage say, what it takes, and its work.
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
  // Does the command's work once its arguments are read; answers the exit
  // status.
  int (*Run)(const TKestrelArgs& args) = nullptr;
};

struct TKestrelArgs {
  const TKestrelCommand* Command = nullptr;  // set once the command is known
  std::string command;
  std::string file;
  std::map<std::string, std::string> options;  // "--page" -> "3"; a switch -> "yes"; find's words -> "words"
};

// What a run asks for once its arguments are read.
enum class TKestrelRequest { kRun, kDone, kRefused };

// Reads argv into args against the commands (listed by --help in their
// order). kDone when --help or --version was answered (exit 0), kRefused when
// the line is not understood (one line says why, then the usage's first line,
// on stderr: exit kExitUsage).
TKestrelRequest ParseKestrelArgs(int argc, char** argv, const std::vector<TKestrelCommand>& commands,
                                 TKestrelArgs& args);

// Says on stderr what is wrong with the command line of the command ("kestrel
// CMD: WHY") and then the first line of its usage; answers kExitUsage.
int UsageError(const TKestrelArgs& args, const std::string& why);
// The same for an option's value: "kestrel CMD: OPTION: "VALUE" WHY".
int ValueError(const TKestrelArgs& args, const std::string& option, const std::string& value, const std::string& why);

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

// Numbers as the command line reads and prints them, with "." for the
// decimal point whatever the locale (a locale's "," would split an area's
// X,Y,W,H in other places).
// The whole of text as one number, as strtod reads it in the "C" locale:
// leading white space, a sign, digits with an optional "." and exponent, or
// inf and nan. False when any of text is left over.
bool ReadNumber(std::string_view text, double& value);
// Four numbers as ReadNumber takes them, joined by commas ("0,0,200,60"),
// each finite.
bool ParseFourNumbers(const std::string& text, double (&v)[4]);
// The whole of text as a whole number in base 10, as strtol reads it: leading
// white space, a sign and digits. std::errc::invalid_argument when it is not
// one, std::errc::result_out_of_range when a long cannot hold it.
std::errc ReadWholeNumber(std::string_view text, long& value);
// The number with as few digits as read it back exactly, without an exponent:
// "4800", "0.5", "-inf".
std::string NumberText(double value);
