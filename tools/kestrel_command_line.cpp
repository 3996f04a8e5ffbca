// SPDX-License-Identifier: Apache-2.0
#include "tools/kestrel_command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Options that several commands share.
const TKestrelOption kPassword = {"--password", "PW", "open an encrypted file with the password PW"};
const TKestrelOption kPage = {"--page", "N", "the page, counted from 1"};
const TKestrelOption kOut = {"--out", "OUT", "the file to write; - writes to standard output"};
const TKestrelOption kPageDpi = {"--dpi", "D", "dots per inch, above 0 and at most 4800"};
const TKestrelOption kPageFormat = {"--format", "F",
                                    "bmp, png, jpeg, gif, tiff, tiffbw, emf, wmf, eps, emfplus or html; without it the "
                                    "type OUT's extension names, bmp for a name without one"};
const TKestrelOption kCrlf = {"--crlf", nullptr, "end the lines of text with CR LF instead of LF"};
const TKestrelOption kTextForm = {
    "--text", "FORM",
    "the form of the text: layout (the lines as the page sets them, the default), joined (a paragraph's lines "
    "joined, hyphenated words whole, paragraphs apart by a blank line) or table (cells apart by tabs, rows by lines)"};
const TKestrelOption kLanguages = {"--languages", "L",
                                   "the languages to recognise, as tesseract names them, joined by + (eng+deu)"};
const TKestrelOption kAreaX = {"-x", "X", "the area's left edge in points from the left of the page as drawn (0 by default)"};
const TKestrelOption kAreaY = {"-y", "Y", "the area's top edge in points from the top of the page as drawn (0 by default)"};
const TKestrelOption kAreaW = {"-W", "W", "the area's width in points"};
const TKestrelOption kAreaH = {"-H", "H", "the area's height in points"};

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

const char* const kExitStatusText =
    "Exit status:\n"
    "  0   the command did its work; find: the words were found\n"
    "  1   the file could not be read or the output not written (the engine's error code and a\n"
    "      message go to standard error); find: the words were not found\n"
    "  2   find: the file or a page could not be read\n"
    "  64  the command line is not understood: one line says what, then the command's usage\n";

const std::vector<TKestrelCommand> kCommands = {
    {"pages", {"FILE [--password PW]"}, "print the number of pages", nullptr, TKestrelCommand::kFileNeeded, false,
     {kPassword}},
    {"info",
     {"FILE [--password PW]"},
     "print \"Key: value\" lines: pages, page 1's size in points, encryption, document information",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPassword}},
    {"render",
     {"FILE --page N --dpi D --out OUT [--format bmp|png|jpeg|gif|tiff|tiffbw|emf|wmf|eps|emfplus|html] "
      "[--password PW] [--backend cairo|ovpr --library ABSOLUTE-PATH] [--annotations on|off] [--glyph-runs]"},
     "draw page N at D dots per inch into the file OUT, of the type --format or OUT's extension names",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPage, kPageDpi, kOut, kPageFormat, kPassword,
      {"--backend", "B", "cairo or ovpr: draw through that library, loaded from --library"},
      {"--library", "ABSOLUTE-PATH", "the library of --backend"},
      {"--annotations", "on|off", "off draws the page without its annotations and form fields"},
      {"--glyph-runs", nullptr, "draw the text of installed fonts as glyph runs instead of outlines"}}},
    {"export",
     {"FILE --first A --last B --dpi D --out NAME [--format bmp|png|jpeg|gif|tiff|tiffbw|emf|wmf|eps|emfplus|html] "
      "[--workers N] [--password PW]"},
     "draw pages A to B, each into a file of its own named after NAME (%p stands for the page number)",
     "Each file is named after NAME with the format's extension (.bmp, .png, .jpg, .gif, .tif, .emf,\n"
     "  .wmf, .eps, .html): NAME's own extension is replaced when it is another format's, else the\n"
     "  format's is added. %p in NAME stands for the page number; without it the number goes in front\n"
     "  of the extension.\n",
     TKestrelCommand::kFileNeeded,
     false,
     {{"--first", "A", "the first page"},
      {"--last", "B", "the last page"},
      kPageDpi,
      {"--out", "NAME", "the files' name; - writes the pages to standard output, one after the other"},
      kPageFormat,
      {"--workers", "N", "draw on N threads (as many as the machine has cores by default)"},
      kPassword}},
    {"images", {"FILE --page N [--password PW]"}, "list the images that page N paints", nullptr,
     TKestrelCommand::kFileNeeded, false, {kPage, kPassword}},
    {"text",
     {"FILE --page N | --pages A-B [--type T] [-x X -y Y -W W -H H | --area x0,y0,x1,y1] "
      "[--text layout|joined|table] [--password PW] [--from-file] [--crlf]",
      "FILE --page N --recognise [--area X,Y,W,H | -x X -y Y -W W -H H] [--languages L] [--password PW] [--crlf]"},
     "print the text of page N, of pages A-B, or of an area of the page",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPage,
      {"--pages", "A-B", "pages A to B, each ended by a form feed"},
      {"--type", "T", "the kind of text, 0 to 8 (8 by default)"},
      {"--options", "K", "the older name of --type"},
      kAreaX, kAreaY, kAreaW, kAreaH,
      {"--area", "AREA",
       "with --recognise X,Y,W,H; else x0,y0,x1,y1, the older form: the corners in points from the bottom-left "
       "corner of the page as drawn"},
      kTextForm,
      {"--from-file", nullptr, "read the text straight from the file, page by page, without loading the document"},
      {"--recognise", nullptr, "read the text from what the page draws where it has none of its own"},
      kLanguages, kPassword, kCrlf}},
    {"crop",
     {"FILE --page N --area X,Y,W,H --format svg|pdf|png|txt --out F [--dpi D] [--rotate 0|90|180|270] "
      "[--text layout|joined|table] [--trim PAD] [--recognise] [--languages L] [--password PW] [--crlf]",
      "FILE --pages A-B --area X,Y,W,H --format svg|pdf|png|txt --out NAME [the options of crop above]"},
     "write an area of page N, or the same area of each of pages A-B, as SVG, PDF, PNG or text",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPage,
      {"--pages", "A-B", "the same area of pages A to B, each into a file of its own"},
      {"--area", "X,Y,W,H", "the area (or -x X -y Y -W W -H H)"},
      kAreaX, kAreaY, kAreaW, kAreaH,
      {"--format", "F", "svg, pdf, png or txt; without it the type OUT's extension names"},
      {"--out", "F",
       "the file to write; with --pages NAME, %p standing for the page number and %% for a percent sign; "
       "- writes to standard output"},
      {"--dpi", "D", "dots per inch of a PNG crop, above 0 and at most 4800 (144 by default)"},
      {"--rotate", "DEGREES", "turn the area by 0, 90, 180 or 270 degrees"},
      kTextForm,
      {"--trim", "PAD", "trim the area to its ink plus PAD points first and print the area then cropped as X,Y,W,H"},
      {"--recognise", nullptr,
       "pdf: the words read in a scanned area as invisible text; txt: the text read from what the area draws "
       "where it has none of its own (without --recognise such an area gives an empty text)"},
      kLanguages, kPassword, kCrlf}},
    {"save", {"FILE --out OUT [--password PW]"}, "write the document to OUT as a new PDF file", nullptr,
     TKestrelCommand::kFileNeeded, false, {kOut, kPassword}},
    {"find",
     {"FILE WORDS... [--pages A-B] [--whole-words] [--match-accents] [--first-match] [--password PW]"},
     "print the page and the box (X Y W H) of each match of WORDS",
     nullptr,
     TKestrelCommand::kFileNeeded,
     true,
     {{"--pages", "A-B", "search pages A to B only"},
      {"--whole-words", nullptr, "find the words only as whole words"},
      {"--match-accents", nullptr, "make accents count (by default the page's accents are passed over)"},
      {"--first-match", nullptr, "print the first match only"},
      kPassword}},
    {"outline", {"FILE [--password PW]"}, "print the outline: each item's depth, page (0: none) and title", nullptr,
     TKestrelCommand::kFileNeeded, false, {kPassword}},
    {"links", {"FILE --page N [--password PW]"}, "print the links of page N: each one's box (X Y W H) and target",
     nullptr, TKestrelCommand::kFileNeeded, false, {kPage, kPassword}},
    {"write",
     {"[FILE] --out OUT --text T [--page N] [--x X] [--y Y] [--font 0..13] [--size S] [--password PW]"},
     "write a line of text onto a page (of FILE, or of a blank page) and save the result as OUT",
     nullptr,
     TKestrelCommand::kFileOptional,
     false,
     {kOut,
      {"--text", "T", "the line of text to write"},
      {"--page", "N", "the page to write on (1 by default)"},
      {"--x", "X", "the text's start in points from the page's left edge (72 by default)"},
      {"--y", "Y", "the text's baseline in points from the page's bottom edge (720 by default)"},
      {"--font", "F", "a standard font, 0 to 13 (4, Helvetica, by default)"},
      {"--size", "S", "the font size in points (12 by default)"},
      kPassword}},
    {"printers", {""}, "list the printers, the default one first", nullptr, TKestrelCommand::kNoFile, false, {}},
    {"print",
     {"FILE --printer P [--from N] [--to M] [--file OUT] [--password PW]"},
     "print pages on printer P, or with --file into the PDF file the printer would get",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {{"--printer", "P", "the printer"},
      {"--from", "N", "the first page (1 by default)"},
      {"--to", "M", "the last page (the document's last by default)"},
      {"--file", "OUT", "write the PDF file the printer would get to OUT; - writes it to standard output"},
      kPassword}},
};

const TKestrelCommand* FindCommand(const std::string& name) {
  for (const TKestrelCommand& command : kCommands)
    if (name == command.Name) return &command;
  return nullptr;
}

const TKestrelOption* FindOption(const TKestrelCommand& command, const std::string& name) {
  for (const TKestrelOption& option : command.Options)
    if (name == option.Name) return &option;
  return nullptr;
}

// "kestrel NAME FORM", without a trailing blank for a form that is empty.
std::string FormLine(const TKestrelCommand& command, const char* form) {
  return std::string("kestrel ") + command.Name + (*form ? " " : "") + form;
}

void PrintForms(const std::vector<const TKestrelCommand*>& commands) {
  const char* lead = "Usage: ";
  for (const TKestrelCommand* command : commands)
    for (const char* form : command->Forms) {
      std::printf("%s%s\n", lead, FormLine(*command, form).c_str());
      lead = "  or:  ";
    }
}

void PrintHelp() {
  std::vector<const TKestrelCommand*> all;
  for (const TKestrelCommand& command : kCommands) all.push_back(&command);
  PrintForms(all);
  std::printf(
      "\n"
      "kestrel draws, reads and writes the pages of PDF files with Velomira's PDF engine,\n"
      "without the viewer's window. \"kestrel COMMAND --help\" lists the options of a command.\n"
      "\n"
      "Commands:\n");
  for (const TKestrelCommand& command : kCommands) std::printf("  %-9s %s\n", command.Name, command.Summary);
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
  std::printf("\n%c%s.\n", std::toupper(static_cast<unsigned char>(command.Summary[0])), command.Summary + 1);
  if (command.Details) std::printf("  %s", command.Details);
  if (!command.Options.empty()) {
    std::printf("\nOptions:\n");
    // Each option's help in a column of its own, its words wrapped at 100
    // characters.
    constexpr size_t kColumn = 21, kWidth = 100;
    for (const TKestrelOption& option : command.Options) {
      const std::string name = std::string(option.Name) + (option.Value ? std::string(" ") + option.Value : "");
      std::string line = "  " + name;
      line.resize(std::max(line.size() + 1, kColumn), ' ');
      const std::string help = option.Help;
      for (size_t at = 0; at < help.size();) {
        size_t end = help.find(' ', at);
        if (end == std::string::npos) end = help.size();
        const std::string word = help.substr(at, end - at);
        if (line.size() > kColumn && line.size() + 1 + word.size() > kWidth) {
          std::printf("%s\n", line.c_str());
          line.assign(kColumn, ' ');
        }
        line += (line.size() > kColumn && line.back() != ' ' ? " " : "") + word;
        at = end + 1;
      }
      std::printf("%s\n", line.c_str());
    }
  }
  std::printf("  %-18s %s\n\n%s", "-h, --help", "show this help and exit", kExitStatusText);
}

void PrintVersion() {
  std::printf("kestrel (Velomira) %s\nLicensed under the Apache License, Version 2.0.\n", VELOMIRA_VERSION);
}

// The line after an error about no command in particular.
int GeneralUsageError(const std::string& why) {
  std::fprintf(stderr, "kestrel: %s\nusage: kestrel COMMAND [FILE] [OPTIONS]  (kestrel --help lists the commands)\n",
               why.c_str());
  return kExitUsage;
}

bool IsHelp(const std::string& a) { return a == "--help"; }

}  // namespace

const std::vector<TKestrelCommand>& KestrelCommands() { return kCommands; }

int UsageError(const std::string& command, const std::string& why) {
  const TKestrelCommand* known = FindCommand(command);
  if (!known) return GeneralUsageError(why);
  std::fprintf(stderr, "kestrel %s: %s\nusage: %s\n", command.c_str(), why.c_str(),
               FormLine(*known, known->Forms.front()).c_str());
  return kExitUsage;
}

int ValueError(const std::string& command, const std::string& option, const std::string& value,
               const std::string& why) {
  return UsageError(command, option + ": \"" + value + "\" " + why);
}

TKestrelRequest ParseKestrelArgs(int argc, char** argv, TKestrelArgs& args) {
  if (argc < 2) {
    GeneralUsageError("no command given");
    return TKestrelRequest::kRefused;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    PrintHelp();
    return TKestrelRequest::kDone;
  }
  if (first == "--version") {
    PrintVersion();
    return TKestrelRequest::kDone;
  }
  const TKestrelCommand* command = FindCommand(first);
  if (!command) {
    GeneralUsageError("unknown command \"" + first + "\"");
    return TKestrelRequest::kRefused;
  }
  args.command = first;
  // -h only right after the command: a word to find may be "-h".
  if (argc >= 3 && std::strcmp(argv[2], "-h") == 0) {
    PrintCommandHelp(*command);
    return TKestrelRequest::kDone;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (IsHelp(a)) {
      PrintCommandHelp(*command);
      return TKestrelRequest::kDone;
    }
    if (const TKestrelOption* option = FindOption(*command, a)) {
      if (!option->Value) {
        args.options[a] = "yes";
      } else if (i + 1 < argc) {
        args.options[a] = argv[++i];
      } else {
        UsageError(args.command, a + " needs a value (" + option->Value + ")");
        return TKestrelRequest::kRefused;
      }
    } else if (a.rfind("--", 0) == 0 ||
               (a.size() > 1 && a[0] == '-' && !args.file.empty() && !command->TakesWords)) {
      UsageError(args.command, a + " is not an option of " + args.command);
      return TKestrelRequest::kRefused;
    } else if (args.file.empty() && command->File != TKestrelCommand::kNoFile) {
      args.file = a;
    } else if (command->TakesWords) {
      // The words to find: the rest of the line, one space between them.
      std::string& words = args.options["words"];
      words += words.empty() ? a : " " + a;
    } else {
      UsageError(args.command, "\"" + a + "\" is one argument too many");
      return TKestrelRequest::kRefused;
    }
  }
  if (command->File == TKestrelCommand::kFileNeeded && args.file.empty()) {
    UsageError(args.command, "FILE is missing");
    return TKestrelRequest::kRefused;
  }
  if (command->TakesWords && Option(args, "words").empty()) {
    UsageError(args.command, "WORDS are missing");
    return TKestrelRequest::kRefused;
  }
  return TKestrelRequest::kRun;
}

std::string Option(const TKestrelArgs& args, const std::string& name) {
  auto it = args.options.find(name);
  return it != args.options.end() ? it->second : std::string();
}

bool HasOption(const TKestrelArgs& args, const std::string& name) { return args.options.count(name) != 0; }

bool WholeNumberOption(const TKestrelArgs& args, const char* name, long least, long most, long& value) {
  if (!HasOption(args, name)) return true;
  const std::string text = Option(args, name);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != 0) {
    char* numberEnd = nullptr;
    std::strtod(text.c_str(), &numberEnd);
    const bool number = !text.empty() && numberEnd && *numberEnd == 0;
    ValueError(args.command, name, text, number ? "is not a whole number" : "is not a number");
    return false;
  }
  if (errno == ERANGE || v < least || v > most) {
    ValueError(args.command, name, text,
               "is not from " + std::to_string(least) + (most == kNoUpperLimit ? " up" : " to " + std::to_string(most)));
    return false;
  }
  value = v;
  return true;
}

bool NumberOption(const TKestrelArgs& args, const char* name, double above, bool inclusive, double most,
                  double& value) {
  if (!HasOption(args, name)) return true;
  const std::string text = Option(args, name);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || !end || *end != 0 || !std::isfinite(v)) {
    ValueError(args.command, name, text, "is not a number");
    return false;
  }
  if (inclusive ? v < above : v <= above) {
    char bound[64];
    std::snprintf(bound, sizeof bound, "%g", above);
    ValueError(args.command, name, text, std::string(inclusive ? "is below " : "is not above ") + bound);
    return false;
  }
  if (v > most) {
    char bound[64];
    std::snprintf(bound, sizeof bound, "%g", most);
    ValueError(args.command, name, text, std::string("is above ") + bound);
    return false;
  }
  value = v;
  return true;
}

bool NeededOption(const TKestrelArgs& args, const char* name) {
  if (HasOption(args, name)) return true;
  UsageError(args.command, std::string(name) + " is missing");
  return false;
}
