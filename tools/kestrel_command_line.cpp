// SPDX-License-Identifier: Apache-2.0
#include "tools/kestrel_command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Utilities.h"

namespace {

// Help text on how an area is written. Only the full help prints it, after the list of commands.
const char* const kAreasText =
    "Areas:\n"
    "  An area is X,Y,W,H: its left edge X and top edge Y in points from the top-left corner of the\n"
    "  page as drawn (its crop box, turned by its /Rotate), its width W and height H in points, as\n"
    "  pdftotext's -x -y -W -H take them. crop and text take it as -x X -y Y -W W -H H, and crop and\n"
    "  text --recognise also as --area X,Y,W,H; the boxes that find and links print and the area that\n"
    "  crop --trim prints are the same. text --area x0,y0,x1,y1 (without --recognise) is the older\n"
    "  form, still read: the area's corners in points from the bottom-left corner of the page as drawn.\n";

const char* const kStandardOutputText =
    "Standard output:\n"
    "  --out - (render, export, crop, save, write) and print --file - write to standard output\n"
    "  instead of a file; messages then go to standard error only. export and crop --pages write\n"
    "  their pages one after the other (a text crop ends each page with a form feed).\n";

const char* const kOutputTypeText =
    "Output type:\n"
    "  render, export and crop write the type --format names; without --format, the type the\n"
    "  extension of OUT names: .bmp, .png, .jpg or .jpeg, .gif, .tif or .tiff, .wmf, .emf, .eps, .html\n"
    "  or .htm (render, export), .svg, .pdf, .png or .txt (crop). render and crop refuse an extension\n"
    "  that names no type; render writes BMP to a name without an extension and to standard output,\n"
    "  and export adds the type's extension to its names. crop --format txt writes the area's own\n"
    "  text: only with --recognise is text read from what the area draws.\n";

const char* const kErrorsText =
    "Errors:\n"
    "  A file that cannot be opened is said in one line, the engine's error code first, then why:\n"
    "    kestrel: cannot open FILE: error 401: no such file\n"
    "  401: no such file, a directory, not a PDF file (no %PDF- header), an empty file, a file that\n"
    "  cannot be read, or one damaged beyond repair; 404: the file is encrypted and no --password was\n"
    "  given, or the password was refused; 409 (text --from-file): its cross-reference cannot be read\n"
    "  straight from the file. A page the file lacks is \"FILE has no page N (it has M)\", in every\n"
    "  command; an area that misses the page says the page's size: \"the area X,Y,W,H lies outside\n"
    "  page N, which is W x H points\".\n";

// The full help and each command's help both end with this text, so the exit codes are listed
// wherever usage is shown.
const char* const kExitStatusText =
    "Exit status:\n"
    "  0   the command did its work; find: the words were found\n"
    "  1   the file could not be read or the output not written (the engine's error code and a\n"
    "      message go to standard error); find: the words were not found\n"
    "  2   find: the file or a page could not be read\n"
    "  64  the command line is not understood: one line says what, then the command's usage\n";

// Linear search on the exact name, where the first match wins and a later duplicate is never
// reached. A null result is what the parser reports as an unknown command.
const TKestrelCommand* FindCommand(const std::vector<TKestrelCommand>& commands, const std::string& name) {
  for (const TKestrelCommand& command : commands)
    if (name == command.Name) return &command;
  return nullptr;
}

// Matches the whole argument, so a word like "--out=x" is not found and falls through to the
// parser's unknown-option check.
const TKestrelOption* FindOption(const TKestrelCommand& command, const std::string& name) {
  for (const TKestrelOption& option : command.Options)
    if (name == option.Name) return &option;
  return nullptr;
}

// "kestrel NAME FORM", without a trailing blank for a form that is empty.
std::string FormLine(const TKestrelCommand& command, const char* form) {
  return std::string("kestrel ") + command.Name + (*form ? " " : "") + form;
}

// Only the very first form gets "Usage: ". Every later form, including those of later commands,
// gets "  or:  ", so all forms read as one list.
void PrintForms(const std::vector<const TKestrelCommand*>& commands) {
  const char* lead = "Usage: ";
  for (const TKestrelCommand* command : commands)
    for (const char* form : command->Forms) {
      std::printf("%s%s\n", lead, FormLine(*command, form).c_str());
      lead = "  or:  ";
    }
}

void PrintHelp(const std::vector<TKestrelCommand>& commands) {
  std::vector<const TKestrelCommand*> all;
  for (const TKestrelCommand& command : commands) all.push_back(&command);
  PrintForms(all);
  std::printf(
      "\n"
      "kestrel draws, reads and writes the pages of PDF files with Velomira's PDF engine,\n"
      "without the viewer's window. \"kestrel COMMAND --help\" lists the options of a command.\n"
      "\n"
      "Commands:\n");
  // Names are padded to 9 columns; a longer name pushes its summary right instead of being cut.
  for (const TKestrelCommand& command : commands) std::printf("  %-9s %s\n", command.Name, command.Summary);
  std::printf(
      "\n%s\n%s\n%s\n%s\n"
      "Options:\n"
      "  --password PW  open an encrypted file with the password PW\n"
      "  --crlf         end the lines of text (text, crop --format txt) with CR LF instead of LF\n"
      "  --text FORM    the form of the text (text, crop --format txt): layout (the lines as the page sets\n"
      "                 them, the default), joined (a paragraph's lines joined, hyphenated words whole,\n"
      "                 paragraphs apart by a blank line) or table (cells apart by tabs, rows by lines)\n"
      "  -h, --help     show this help and exit\n"
      "  --version      show the version and exit\n"
      "\n%s",
      kAreasText, kStandardOutputText, kOutputTypeText, kErrorsText, kExitStatusText);
}

void PrintCommandHelp(const TKestrelCommand& command) {
  PrintForms({&command});
  // The summary is printed as a sentence: its first letter is upper-cased and a full stop is
  // added. The cast avoids passing a negative char to toupper. This needs a non-empty summary.
  std::printf("\n%c%s.\n", std::toupper(static_cast<unsigned char>(command.Summary[0])), command.Summary + 1);
  // Details are printed as they stand after a two-space indent, with no wrapping, so they must
  // carry their own line breaks.
  if (command.Details) std::printf("  %s", command.Details);
  if (!command.Options.empty()) {
    std::printf("\nOptions:\n");
    // Each option's help in a column of its own, its words wrapped at 100
    // characters.
    constexpr size_t kColumn = 21, kWidth = 100;
    for (const TKestrelOption& option : command.Options) {
      // For example, name "--out" with value "OUT" gives "--out OUT", and a flag with no value
      // gives the name alone.
      const std::string name = std::string(option.Name) + (option.Value ? std::string(" ") + option.Value : "");
      std::string line = "  " + name;
      // Pads the name out to column 21. A name reaching the column gets exactly one blank after
      // it, so its help starts there rather than on a new line.
      line.resize(std::max(line.size() + 1, kColumn), ' ');
      const std::string help = option.Help;
      for (size_t at = 0; at < help.size();) {
        size_t end = help.find(' ', at);
        if (end == std::string::npos) end = help.size();
        const std::string word = help.substr(at, end - at);
        // Wraps only when the line already holds a word past the column. A single word wider than
        // 100 characters therefore stays on its own over-long line instead of looping. For
        // example, at 95 characters the word "points" needs 95+1+6=102 > 100, so the line is
        // flushed and restarted with 21 blanks.
        if (line.size() > kColumn && line.size() + 1 + word.size() > kWidth) {
          std::printf("%s\n", line.c_str());
          line.assign(kColumn, ' ');
        }
        // No space is added right after the padding, whether that is the 21 blanks of a new line
        // or the blank after a long name.
        line += (line.size() > kColumn && line.back() != ' ' ? " " : "") + word;
        // Steps past the space. After the last word, end equals the size, so at goes beyond it and
        // the loop stops.
        at = end + 1;
      }
      std::printf("%s\n", line.c_str());
    }
  }
  // The help row is written by hand in the same layout: two blanks, an 18-wide name and one blank
  // put its text at column 21.
  std::printf("  %-18s %s\n\n%s", "-h, --help", "show this help and exit", kExitStatusText);
}

void PrintVersion() {
  std::printf("kestrel (Velomira) %s\nLicensed under the Apache License, Version 2.0.\n", VELOMIRA_VERSION);
}

// The line after an error about no command in particular.
int GeneralUsageError(const std::string& why) {
  // Messages go to standard error, so help and version text on standard output stay apart from
  // errors.
  std::fprintf(stderr, "kestrel: %s\nusage: kestrel COMMAND [FILE] [OPTIONS]  (kestrel --help lists the commands)\n",
               why.c_str());
  return kExitUsage;
}

bool IsHelp(const std::string& a) { return a == "--help"; }

}  // namespace

// With a known command, only its first form is shown, so every command needs at least one form.
// Returning the exit code lets callers return this call directly.
int UsageError(const TKestrelArgs& args, const std::string& why) {
  const TKestrelCommand* known = args.Command;
  if (!known) return GeneralUsageError(why);
  std::fprintf(stderr, "kestrel %s: %s\nusage: %s\n", known->Name, why.c_str(),
               FormLine(*known, known->Forms.front()).c_str());
  return kExitUsage;
}

// For example, option "--dpi", value "abc" and why "is not a number" give: --dpi: "abc" is not a
// number.
int ValueError(const TKestrelArgs& args, const std::string& option, const std::string& value, const std::string& why) {
  return UsageError(args, option + ": \"" + value + "\" " + why);
}

// Result kDone means help or the version was printed, kRefused means a usage message went out, and
// kRun means args is filled. Command is stored before any option is read, so every later error
// names the command.
TKestrelRequest ParseKestrelArgs(int argc, char** argv, const std::vector<TKestrelCommand>& commands,
                                 TKestrelArgs& args) {
  if (argc < 2) {
    GeneralUsageError("no command given");
    return TKestrelRequest::kRefused;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    PrintHelp(commands);
    return TKestrelRequest::kDone;
  }
  if (first == "--version") {
    PrintVersion();
    return TKestrelRequest::kDone;
  }
  const TKestrelCommand* command = FindCommand(commands, first);
  if (!command) {
    GeneralUsageError("unknown command \"" + first + "\"");
    return TKestrelRequest::kRefused;
  }
  args.Command = command;
  args.command = first;
  // -h only right after the command: a word to find may be "-h".
  if (argc >= 3 && std::strcmp(argv[2], "-h") == 0) {
    PrintCommandHelp(*command);
    return TKestrelRequest::kDone;
  }
  // Each argument is tried in this order: help, a known option, an unknown dash word, the file, a
  // word to find, and otherwise one argument too many.
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // "--help" counts anywhere after the command, but not where it was just taken as an option's
    // value, because ++i skips it.
    if (IsHelp(a)) {
      PrintCommandHelp(*command);
      return TKestrelRequest::kDone;
    }
    if (const TKestrelOption* option = FindOption(*command, a)) {
      if (!option->Value) {
        // Flags are stored as "yes". A repeated option overwrites the earlier entry, so the last
        // one wins.
        args.options[a] = "yes";
      } else if (i + 1 < argc) {
        // The next argument is taken as the value whatever it looks like. For example, "--password
        // --help" sets the password to "--help".
        args.options[a] = argv[++i];
      } else {
        UsageError(args, a + " needs a value (" + option->Value + ")");
        return TKestrelRequest::kRefused;
      }
    } else if (a.rfind("--", 0) == 0 ||
               (a.size() > 1 && a[0] == '-' && !args.file.empty() && !command->TakesWords)) {
      UsageError(args, a + " is not an option of " + args.command);
      return TKestrelRequest::kRefused;
    } else if (args.file.empty() && command->File != TKestrelCommand::kNoFile) {
      args.file = a;
    } else if (command->TakesWords) {
      // The words to find: the rest of the line, one space between them.
      std::string& words = args.options["words"];
      words += words.empty() ? a : " " + a;
    } else {
      UsageError(args, "\"" + a + "\" is one argument too many");
      return TKestrelRequest::kRefused;
    }
  }
  // These checks come after the loop, so options may appear before or after the file.
  if (command->File == TKestrelCommand::kFileNeeded && args.file.empty()) {
    UsageError(args, "FILE is missing");
    return TKestrelRequest::kRefused;
  }
  if (command->TakesWords && Option(args, "words").empty()) {
    UsageError(args, "WORDS are missing");
    return TKestrelRequest::kRefused;
  }
  return TKestrelRequest::kRun;
}

// A missing option reads as an empty string, the same as one given an empty value; HasOption tells
// the two apart.
std::string Option(const TKestrelArgs& args, const std::string& name) {
  auto it = args.options.find(name);
  return it != args.options.end() ? it->second : std::string();
}

bool HasOption(const TKestrelArgs& args, const std::string& name) { return args.options.count(name) != 0; }

// An absent option returns true and leaves value as it was, so callers set the default first. On
// false the message is already printed. "2.5" fails the whole-number read but passes ReadNumber,
// giving "is not a whole number"; "abc" gives "is not a number"; "0" with least 1 and no upper
// limit gives "is not from 1 up".
bool WholeNumberOption(const TKestrelArgs& args, const char* name, long least, long most, long& value) {
  if (!HasOption(args, name)) return true;
  const std::string text = Option(args, name);
  long v = 0;
  const std::errc read = ReadWholeNumber(text, v);
  if (read == std::errc::invalid_argument) {
    double number = 0;
    ValueError(args, name, text, ReadNumber(text, number) ? "is not a whole number" : "is not a number");
    return false;
  }
  // A read that is not errc() here is result_out_of_range, so a number too large for long gets the
  // same range message.
  if (read != std::errc() || v < least || v > most) {
    ValueError(args, name, text,
               "is not from " + std::to_string(least) + (most == kNoUpperLimit ? " up" : " to " + std::to_string(most)));
    return false;
  }
  value = v;
  return true;
}

// above is a lower bound that is exclusive unless inclusive is set; most is an inclusive upper
// bound. For example, with above 0 and inclusive false, "0" gives "is not above 0". The absent
// case works as in WholeNumberOption.
bool NumberOption(const TKestrelArgs& args, const char* name, double above, bool inclusive, double most,
                  double& value) {
  if (!HasOption(args, name)) return true;
  const std::string text = Option(args, name);
  double v = 0;
  // Values that read but are not finite, infinity or NaN, are refused as not numbers.
  if (!ReadNumber(text, v) || !std::isfinite(v)) {
    ValueError(args, name, text, "is not a number");
    return false;
  }
  if (inclusive ? v < above : v <= above) {
    ValueError(args, name, text, (inclusive ? "is below " : "is not above ") + NumberText(above));
    return false;
  }
  if (v > most) {
    ValueError(args, name, text, "is above " + NumberText(most));
    return false;
  }
  value = v;
  return true;
}

bool NeededOption(const TKestrelArgs& args, const char* name) {
  if (HasOption(args, name)) return true;
  UsageError(args, std::string(name) + " is missing");
  return false;
}

// The whole text must be consumed; empty text is refused before ReadLeadingNumber is called.
bool ReadNumber(std::string_view text, double& value) {
  return !text.empty() && ReadLeadingNumber(text, value) == text.size();
}

// Accepts exactly four numbers joined by single commas with nothing after. "10,20,300,40" fills v;
// "10,20,300" fails because nothing is left to read a fourth. On failure v may be partly written.
bool ParseFourNumbers(const std::string& text, double (&v)[4]) {
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    const size_t read = ReadLeadingNumber(rest, v[i]);
    if (read == 0 || !std::isfinite(v[i])) return false;
    rest.remove_prefix(read);
    if (i < 3) {
      if (rest.empty() || rest.front() != ',') return false;
      rest.remove_prefix(1);
    }
  }
  return rest.empty();
}

std::errc ReadWholeNumber(std::string_view text, long& value) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  // from_chars reads a "-" itself but no "+": one sign, right before the digits.
  if (at < text.size() && text[at] == '+') {
    ++at;
    // A "+" must be followed directly by a digit, so "+-4" and a lone "+" are refused.
    if (at == text.size() || text[at] < '0' || text[at] > '9') return std::errc::invalid_argument;
  }
  const char* end = text.data() + text.size();
  long v = 0;
  const auto [stop, error] = std::from_chars(text.data() + at, end, v, 10);
  if (error == std::errc::invalid_argument || stop != end) return std::errc::invalid_argument;
  // Overflow is reported only once the whole text has matched as digits, and value stays
  // untouched.
  if (error != std::errc()) return error;
  value = v;
  return std::errc();
}

std::string NumberText(double value) {
  // The largest double has 309 digits before the point.
  char text[400];
  // Fixed notation with the shortest digits that read back the same, so 0.5 gives "0.5" and 1e20
  // gives twenty-one digits with no exponent. 400 characters hold any finite double, which leaves
  // the empty-string result for a failed write.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, end) : std::string();
}
