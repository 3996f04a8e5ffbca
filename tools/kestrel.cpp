// kestrel: a thin command-line driver over the engine's API object, for tests
// and benchmarks. Each subcommand maps to API calls; the ones whose engine
// side is not there yet say so and exit 2.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Args {
  std::string command;
  std::string file;
  std::map<std::string, std::string> options;  // "--page" -> "3"
};

const char* const kUsage =
    "usage:\n"
    "  kestrel pages  FILE [--password PW]\n"
    "  kestrel info   FILE [--password PW]\n"
    "  kestrel render FILE --page N --dpi D --out OUT [--format bmp|png|jpeg|gif|tiff|emf|wmf|eps] [--password PW]\n"
    "  kestrel text   FILE --page N [--options K] [--password PW]\n"
    "  kestrel save   FILE --out OUT [--password PW]\n";

bool ParseArgs(int argc, char** argv, Args& args) {
  if (argc < 3) return false;
  args.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return false;
      args.options[a] = argv[++i];
    } else if (args.file.empty()) {
      args.file = a;
    } else {
      return false;
    }
  }
  return !args.file.empty();
}

int NotBuilt(const Args& args) {
  std::fprintf(stderr, "kestrel %s: not built yet\n", args.command.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, std::function<int(const Args&)>> commands = {
      {"pages", NotBuilt}, {"info", NotBuilt}, {"render", NotBuilt},
      {"text", NotBuilt},  {"save", NotBuilt},
  };
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  auto it = commands.find(args.command);
  if (it == commands.end()) {
    std::fprintf(stderr, "kestrel: unknown command \"%s\"\n%s", args.command.c_str(), kUsage);
    return 64;
  }
  return it->second(args);
}
