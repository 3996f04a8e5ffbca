// SPDX-License-Identifier: Apache-2.0
#include "platform/FontHost.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include "platform/FontAnswers.h"

namespace {

// Windows face names and the installed families that stand in for them, in
// order of preference. The Latin faces map to metric-compatible families;
// the CJK faces to families of the same script.
struct TSubstitute {
  const char* WindowsName;
  std::vector<const char*> Families;
};

// Native names of the CJK faces as their documents spell them (Shift-JIS
// for the Japanese faces, Big5 for the Chinese ones).
const std::vector<TSubstitute>& SubstituteTable() {
  static const std::vector<const char*> kMincho{"IPAMincho", "IPAexMincho", "Noto Serif CJK JP"};
  static const std::vector<const char*> kPMincho{"IPAPMincho", "IPAexMincho", "IPAMincho", "Noto Serif CJK JP"};
  static const std::vector<const char*> kGothic{"IPAGothic", "IPAexGothic", "Noto Sans CJK JP"};
  static const std::vector<const char*> kPGothic{"IPAPGothic", "IPAexGothic", "IPAGothic", "Noto Sans CJK JP"};
  static const std::vector<const char*> kSong{"AR PL UMing CN", "Noto Serif CJK SC", "WenQuanYi Zen Hei",
                                              "WenQuanYi Micro Hei", "Noto Sans CJK SC"};
  static const std::vector<const char*> kMing{"AR PL UMing TW", "Noto Serif CJK TC", "WenQuanYi Zen Hei",
                                              "WenQuanYi Micro Hei", "Noto Sans CJK TC"};
  static const std::vector<const char*> kKai{"AR PL UKai TW", "AR PL UMing TW", "WenQuanYi Zen Hei",
                                             "WenQuanYi Micro Hei"};
  static const std::vector<const char*> kDotum{"UnDotum", "Noto Sans CJK KR", "NanumGothic", "Baekmuk Dotum",
                                               "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"};
  static const std::vector<TSubstitute> table{
      {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"}},
      {"Arial Narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
      {"Times New Roman", {"Liberation Serif", "Tinos", "Nimbus Roman", "DejaVu Serif"}},
      {"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS", "DejaVu Sans Mono"}},
      {"Symbol", {"DejaVu Sans", "Standard Symbols PS"}},
      {"MS Mincho", kMincho},
      {"MS PMincho", kPMincho},
      {"MS Gothic", kGothic},
      {"MS PGothic", kPGothic},
      {"\x82\x6C\x82\x72\x96\xBE\x92\xA9", kMincho},
      {"\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", kMincho},
      {"\x82\x6C\x82\x72\x82\x6F\x96\xBE\x92\xA9", kPMincho},
      {"\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9", kPMincho},
      {"\x82\x6C\x82\x72\x83\x53\x83\x56\x83\x62\x83\x4E", kGothic},
      {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", kGothic},
      {"\x82\x6C\x82\x72\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", kPGothic},
      {"\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", kPGothic},
      {"SimSun", kSong},
      {"NSimSun", kSong},
      {"\x91\x76\xE9\x93", kSong},
      {"\x90\x56\x91\x76\xE9\x93", kSong},
      {"MingLiU", kMing},
      {"PMingLiU", kMing},
      {"\x8D\xD7\x96\xBE\xE9\x93", kMing},
      {"\x90\x56\x8D\xD7\x96\xBE\xE9\x93", kMing},
      {"DFKai-SB", kKai},
      {"\x95\x57\x9E\xB2\xE9\x93", kKai},
      {"Dotum", kDotum},
  };
  return table;
}

// The installed designs of the standard fonts, by the Windows face that
// stands for them.
const std::vector<std::string>& StandardFamilies(std::string_view WindowsName) {
  static const std::vector<std::string> kSans{"Nimbus Sans"}, kSerif{"Nimbus Roman"}, kMono{"Nimbus Mono PS"},
      kNone;
  if (WindowsName == "Arial") return kSans;
  if (WindowsName == "Times New Roman") return kSerif;
  if (WindowsName == "Courier New") return kMono;
  return kNone;
}

// Hashed once when the program loads: the answers are written when the
// process ends too, after function statics made later are gone.
const uint64_t kSubstitutionRulesHash = [] {
  // Raise when Locate or FamilyCovering come to ask fontconfig otherwise.
  constexpr int kQuestionsRevision = 1;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a, each string ended by a 0
  auto add = [&hash](std::string_view text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    hash *= 1099511628211ull;
  };
  add(std::to_string(kQuestionsRevision));
  for (const auto& s : SubstituteTable()) {
    add(s.WindowsName);
    for (const char* family : s.Families) add(family);
    for (const auto& family : StandardFamilies(s.WindowsName)) add(family);
  }
  return hash;
}();

}  // namespace

std::string FontSubstitutionRules() {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(kSubstitutionRulesHash));
  return text;
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The language whose coverage fontconfig checks for a character set; null
// lists every face.
const char* CharsetLanguage(int32_t Charset) {
  switch (Charset) {
    case ANSI_CHARSET: return "en";
    case SHIFTJIS_CHARSET: return "ja";
    case HANGUL_CHARSET:
    case 130: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    case 161: return "el";
    case 162: return "tr";
    case 163: return "vi";
    case 177: return "he";
    case 178: return "ar";
    case 186: return "lt";
    case 204: return "ru";
    case 222: return "th";
    case 238: return "pl";
    default: return nullptr;
  }
}

uint32_t ReadU32(std::string_view s, size_t pos) {
  if (pos + 4 > s.size())
    return 0;
  return (uint32_t(uint8_t(s[pos])) << 24) | (uint32_t(uint8_t(s[pos + 1])) << 16) |
         (uint32_t(uint8_t(s[pos + 2])) << 8) | uint32_t(uint8_t(s[pos + 3]));
}

double ToFixed(double v) {
  return std::round(v * 65536.0) / 65536.0;
}

// The paths whose state fontconfig's answers depend on: the configuration
// files it read and their folders, the font folders it scans, and the places
// where the user's own configuration and fonts would be added.
std::vector<std::string> FontconfigDependencies() {
  std::vector<std::string> paths;
  auto take = [&paths](FcStrList* list, bool withFolder) {
    if (!list)
      return;
    while (FcChar8* item = FcStrListNext(list)) {
      std::string path = reinterpret_cast<const char*>(item);
      const size_t slash = path.rfind('/');
      if (withFolder && slash != std::string::npos && slash > 0)
        paths.push_back(path.substr(0, slash));
      paths.push_back(std::move(path));
    }
    FcStrListDone(list);
  };
  take(FcConfigGetConfigFiles(nullptr), true);
  take(FcConfigGetConfigDirs(nullptr), false);
  take(FcConfigGetFontDirs(nullptr), false);
  auto folder = [](const char* variable, const char* fallback) -> std::string {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
      return value;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + fallback : std::string();
  };
  if (const std::string config = folder("XDG_CONFIG_HOME", "/.config"); !config.empty())
    for (const char* sub : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
      paths.push_back(config + sub);
  if (const std::string data = folder("XDG_DATA_HOME", "/.local/share"); !data.empty())
    paths.push_back(data + "/fonts");
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    for (const char* sub : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts"})
      paths.push_back(std::string(home) + sub);
  return paths;
}

// The file and face that fontconfig gives for Font, asked anew.
bool LocateInstalled(const TFont& Font, TFontFileRef& Ref) {
  std::vector<std::string> families = TFontHost::SubstituteFamilies(Font.Name);
  if (Font.StandardFont)
    families.insert(families.begin(), StandardFamilies(Font.Name).begin(), StandardFamilies(Font.Name).end());
  families.push_back(Font.Name);
  // First a family that is really installed under one of the names; then
  // whatever fontconfig considers closest to the name asked for.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& family : families) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddInteger(pattern, FC_WEIGHT, Font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pattern, FC_SLANT, Font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, pattern, &result);
      FcPatternDestroy(pattern);
      if (!match)
        continue;
      FcChar8* file = nullptr;
      FcChar8* matched = nullptr;
      int index = 0;
      bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      bool sameFamily = false;
      for (int k = 0; FcPatternGetString(match, FC_FAMILY, k, &matched) == FcResultMatch; ++k)
        if (EqualNoCase(reinterpret_cast<const char*>(matched), family))
          sameFamily = true;
      if (ok && (sameFamily || pass == 1)) {
        Ref.Path = reinterpret_cast<const char*>(file);
        Ref.FaceIndex = index & 0xFFFF;  // the upper bits name a variation instance
        FcPatternGetString(match, FC_FAMILY, 0, &matched);
        Ref.Family = matched ? reinterpret_cast<const char*>(matched) : "";
        FcPatternDestroy(match);
        return true;
      }
      FcPatternDestroy(match);
    }
    // The second pass asks for the Windows name's first substitute or the
    // name itself, and takes what comes.
    families.resize(1);
  }
  return false;
}

}  // namespace

struct TFontHost::TImpl {
  // Pages are drawn on several threads at once (page export), and every one
  // of them asks the host: one question at a time. Recursive because
  // IsInstalled asks InstalledFaceNames.
  std::recursive_mutex Lock;
  // fontconfig reads its configuration on the first question that needs it,
  // not when the host is made: a page whose fonts are all embedded never asks,
  // nor does one whose questions were all answered by an earlier run.
  bool FcTried = false;
  bool FcReady = false;
  // The configuration is held for the host's own answers: the toolkit destroys
  // the current one as its application object goes, and the answers given as
  // the process ends would read it all again.
  FcConfig* HeldConfig = nullptr;
  bool Ready() {
    if (!FcTried) {
      FcTried = true;
      FcReady = FcInit() == FcTrue;
      if (FcReady)
        HeldConfig = FcConfigReference(nullptr);
    }
    return FcReady;
  }
  std::map<int32_t, std::vector<std::string>> Lists;
  // Font files read whole, once for the process: a face asked for again is
  // not read again.
  std::map<std::string, std::shared_ptr<const TFontFileBytes>> Files;
  // Font files open for reading in parts, while some font holds them: one
  // descriptor per file however many fonts draw from it, and none left open
  // once they are gone.
  std::map<std::string, std::weak_ptr<const TFontFileReader>> Readers;
  // What Locate answered, by name, style and standard-font flag: a document
  // with many font objects for one face asks fontconfig once.
  std::map<TFontAnswers::TKey, std::optional<TFontFileRef>> Located;
  // What FamilyCovering answered, by character (bounded).
  std::map<uint32_t, std::string> Covering;

  // The answers of earlier runs (FontAnswers.h), read before the first
  // question; what fontconfig answers anew is added to them.
  bool KeptRead = false;
  std::string KeptPath;
  void ReadKept() {
    if (KeptRead)
      return;
    KeptRead = true;
    KeptPath = FontAnswersPath();
    TFontAnswers kept;
    if (KeptPath.empty() || !ReadFontAnswers(KeptPath, kept))
      return;
    Lists.merge(kept.Lists);
    Located.merge(kept.Located);
    Covering.merge(kept.Covering);
  }
  // A page may ask for many characters that its face lacks: what fontconfig
  // answered for those is written with the next other answer, or when the
  // process ends, not once per character.
  bool CoveringUnwritten = false;
  // Setting fontconfig up costs more than most pages: once it is up for one
  // standard font, every style of the standard families is answered and kept
  // too, so that a later run asking for another finds it kept. The other
  // styles are asked for as the process ends, after the page that needed the
  // first one (a dozen matches cost as much again as setting fontconfig up).
  bool StandardStylesUnasked = false;
  void AnswerStandardStyles() {
    StandardStylesUnasked = false;
    for (const auto& s : SubstituteTable()) {
      if (StandardFamilies(s.WindowsName).empty())
        continue;
      for (int style = 0; style < 4; ++style) {
        TFont font;
        font.Name = s.WindowsName;
        font.Bold = (style & 1) != 0;
        font.Italic = (style & 2) != 0;
        font.StandardFont = true;
        auto key = std::make_tuple(font.Name, font.Bold, font.Italic, true);
        if (Located.count(key))
          continue;
        std::optional<TFontFileRef> answer;
        if (TFontFileRef ref; LocateInstalled(font, ref))
          answer = std::move(ref);
        Located.emplace(std::move(key), std::move(answer));
      }
    }
  }
  void WriteKept() {
    if (KeptPath.empty() || !FcReady)
      return;
    TFontAnswers all;
    all.Lists = Lists;
    all.Located = Located;
    all.Covering = Covering;
    all.Watched = FontconfigDependencies();
    WriteFontAnswers(KeptPath, all);
    CoveringUnwritten = false;
  }
  // Runs when the process ends. The substitute tables it reads were made while
  // the program loaded (kSubstitutionRulesHash reads them), before the host,
  // so they are still there.
  ~TImpl() {
    if (StandardStylesUnasked) {
      AnswerStandardStyles();
      WriteKept();
    } else if (CoveringUnwritten) {
      WriteKept();
    }
    if (HeldConfig)
      FcConfigDestroy(HeldConfig);
  }
};

TFontHost::TFontHost() : FImpl(std::make_unique<TImpl>()) {}

TFontHost::~TFontHost() = default;

TFontHost& TFontHost::Instance() {
  static TFontHost host;
  return host;
}

std::vector<std::string> TFontHost::SubstituteFamilies(std::string_view Name) {
  for (const auto& s : SubstituteTable())
    if (EqualNoCase(Name, s.WindowsName))
      return {s.Families.begin(), s.Families.end()};
  return {};
}

const std::vector<std::string>& TFontHost::InstalledFaceNames(int32_t Charset) {
  // A list once made is never changed again, so the reference stays good
  // after the lock is let go.
  std::lock_guard<std::recursive_mutex> hold(FImpl->Lock);
  FImpl->ReadKept();
  auto found = FImpl->Lists.find(Charset);
  if (found != FImpl->Lists.end())
    return found->second;
  std::vector<std::string>& list = FImpl->Lists[Charset];
  if (!FImpl->Ready())
    return list;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  if (const char* lang = CharsetLanguage(Charset)) {
    FcLangSet* ls = FcLangSetCreate();
    FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, ls);
    FcLangSetDestroy(ls);
  }
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::set<std::string, decltype(&LessNoCase)> names(&LessNoCase);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
        if (family && family[0] != '@')
          names.insert(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (Charset == SYMBOL_CHARSET) {
    // fontconfig knows no symbol coverage: keep the symbol and dingbat faces.
    std::erase_if(names, [](const std::string& n) {
      std::string l(n);
      for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return l.find("symbol") == std::string::npos && l.find("dingbat") == std::string::npos;
    });
  }
  std::vector<std::string> windowsNames;
  for (const auto& s : SubstituteTable())
    for (const char* family : s.Families)
      if (names.count(family)) {
        windowsNames.push_back(s.WindowsName);
        break;
      }
  names.insert(windowsNames.begin(), windowsNames.end());
  list.assign(names.begin(), names.end());
  FImpl->WriteKept();
  return list;
}

bool TFontHost::IsInstalled(std::string_view Name, int32_t Charset) {
  std::lock_guard<std::recursive_mutex> hold(FImpl->Lock);
  for (const auto& n : InstalledFaceNames(Charset))
    if (EqualNoCase(n, Name))
      return true;
  return false;
}

bool TFontHost::Locate(const TFont& Font, TFontFileRef& Ref) {
  std::lock_guard<std::recursive_mutex> hold(FImpl->Lock);
  FImpl->ReadKept();
  auto key = std::make_tuple(Font.Name, Font.Bold, Font.Italic, Font.StandardFont);
  auto known = FImpl->Located.find(key);
  if (known == FImpl->Located.end()) {
    std::optional<TFontFileRef> found;
    TFontFileRef ref;
    if (FImpl->Ready() && LocateInstalled(Font, ref))
      found = std::move(ref);
    known = FImpl->Located.emplace(std::move(key), std::move(found)).first;
    if (Font.StandardFont && FImpl->FcReady)
      FImpl->StandardStylesUnasked = true;
    FImpl->WriteKept();
  }
  if (!known->second)
    return false;
  Ref = *known->second;
  return true;
}

std::string TFontHost::FamilyCovering(uint32_t Code) {
  constexpr size_t kMaxKept = 65536;
  std::lock_guard<std::recursive_mutex> hold(FImpl->Lock);
  FImpl->ReadKept();
  if (auto known = FImpl->Covering.find(Code); known != FImpl->Covering.end())
    return known->second;
  std::string family;
  if (FImpl->Ready()) {
    // The character set ranks above the family in fontconfig's match: the
    // default family when it has the character, else the closest that has.
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, Code);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcCharSet* has = nullptr;
      FcChar8* name = nullptr;
      if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, Code) &&
          FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        family = reinterpret_cast<const char*>(name);
      FcPatternDestroy(match);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
  }
  if (FImpl->Covering.size() < kMaxKept) {
    FImpl->Covering.emplace(Code, family);
    FImpl->CoveringUnwritten = true;
  }
  return family;
}

namespace {

// The descriptor of a font file opened for reading, and its size now; -1
// when it cannot be opened, is no regular file or is over
// TFontFileBytes::kMaxBytes.
int OpenFontFile(const std::string& Path, uint64_t& Size) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > TFontFileBytes::kMaxBytes) {
    ::close(fd);
    return -1;
  }
  Size = static_cast<uint64_t>(st.st_size);
  return fd;
}

// Reads up to Count bytes of the file from Offset, over interrupted and
// short reads, and gives how many came: fewer when the file ends earlier
// (shortened since it was opened) or a read fails, which sets Failed.
size_t ReadFontFileAt(int Descriptor, uint64_t Offset, char* Buffer, size_t Count, bool& Failed) {
  size_t got = 0;
  while (got < Count) {
    const ssize_t n = ::pread(Descriptor, Buffer + got, Count - got, static_cast<off_t>(Offset + got));
    if (n < 0 && errno == EINTR)
      continue;
    Failed = n < 0;
    if (n <= 0)
      break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace

std::shared_ptr<const TFontFileBytes> TFontFileBytes::Open(const std::string& Path) {
  uint64_t size = 0;
  const int fd = OpenFontFile(Path, size);
  if (fd < 0)
    return nullptr;
  std::shared_ptr<TFontFileBytes> bytes(new TFontFileBytes);
  // The buffer is not cleared first: every byte kept is one read.
  bytes->FBuffer = TFilledBuffer(static_cast<size_t>(size));
  bool failed = false;
  const size_t got = ReadFontFileAt(fd, 0, bytes->FBuffer.Data(), bytes->FBuffer.Size(), failed);
  ::close(fd);
  if (failed)
    return nullptr;
  bytes->FBytes = std::string_view(bytes->FBuffer.Data(), got);
  return bytes;
}

std::shared_ptr<const TFontFileBytes> TFontHost::FileData(const std::string& Path) {
  std::lock_guard<std::recursive_mutex> hold(FImpl->Lock);
  if (auto known = FileDataIfRead(Path))
    return known;
  auto bytes = TFontFileBytes::Open(Path);
  // A file that cannot be read now is asked for again next time.
  if (bytes)
    FImpl->Files.emplace(Path, bytes);
  return bytes;
}

std::shared_ptr<const TFontFileBytes> TFontHost::FileDataIfRead(const std::string& Path) {
  std::lock_guard<std::recursive_mutex> hold(FImpl->Lock);
  auto found = FImpl->Files.find(Path);
  return found != FImpl->Files.end() ? found->second : nullptr;
}

std::shared_ptr<const TFontFileReader> TFontFileReader::Open(const std::string& Path) {
  uint64_t size = 0;
  const int fd = OpenFontFile(Path, size);
  if (fd < 0)
    return nullptr;
  std::shared_ptr<TFontFileReader> reader(new TFontFileReader);
  reader->FDescriptor = fd;
  reader->FSize = size;
  return reader;
}

TFontFileReader::~TFontFileReader() {
  if (FDescriptor >= 0)
    ::close(FDescriptor);
}

size_t TFontFileReader::ReadAt(uint64_t Offset, void* Buffer, size_t Count) const {
  bool failed = false;
  return ReadFontFileAt(FDescriptor, Offset, static_cast<char*>(Buffer), Count, failed);
}

std::shared_ptr<const TFontFileReader> TFontHost::FileReader(const std::string& Path) {
  std::lock_guard<std::recursive_mutex> hold(FImpl->Lock);
  std::weak_ptr<const TFontFileReader>& held = FImpl->Readers[Path];
  if (auto reader = held.lock())
    return reader;
  auto reader = TFontFileReader::Open(Path);
  held = reader;
  // Entries of files no longer held are dropped as others are added.
  std::erase_if(FImpl->Readers, [](const auto& entry) { return entry.second.expired(); });
  return reader;
}

// ---------------------------------------------------------------------------

namespace {

// FreeType's read call for a face read through a TFontFileReader. A call
// with no bytes asked is a seek, which succeeds (0) inside the file; a read
// gives how many bytes came, and FreeType fails the table or glyph that
// came short.
unsigned long ReadFontStream(FT_Stream Stream, unsigned long Offset, unsigned char* Buffer,
                             unsigned long Count) {
  if (Count == 0)
    return Offset <= Stream->size ? 0 : 1;
  const auto* reader = static_cast<const TFontFileReader*>(Stream->descriptor.pointer);
  return reader->ReadAt(Offset, Buffer, Count);
}

}  // namespace

struct TSystemFont::TFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  // What the face reads: the file's bytes when they were read whole for
  // this font or another, else the file through a stream.
  std::shared_ptr<const TFontFileBytes> Bytes;
  std::shared_ptr<const TFontFileReader> Reader;
  FT_StreamRec Stream{};
  ~TFace() {
    if (Face)
      FT_Done_Face(Face);
    if (Library)
      FT_Done_FreeType(Library);
  }
};

uint32_t TSystemFont::Tag(std::string_view Text) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v = (v << 8) | (i < Text.size() ? static_cast<uint8_t>(Text[i]) : 0x20);
  return v;
}

// Nothing of the file is read here: the face reads what its outlines,
// metrics and indices need, and the font data calls read the whole file.
TSystemFont::TSystemFont(const TFont& Font, int32_t ResolutionDpi) {
  int32_t dpi = ResolutionDpi > 0 ? ResolutionDpi : 96;
  FPixelsPerEm = static_cast<double>(Font.Size) * dpi / 72.0;
  FLocated = TFontHost::Instance().Locate(Font, FRef);
}

TSystemFont::TSystemFont(const TFontFileRef& Ref, int32_t ResolutionDpi) : FRef(Ref), FLocated(true) {
  TFont font;
  FPixelsPerEm = static_cast<double>(font.Size) * (ResolutionDpi > 0 ? ResolutionDpi : 96) / 72.0;
}

void TSystemFont::ReadFile() const {
  if (FFileTried)
    return;
  FFileTried = true;
  if (!FLocated)
    return;
  auto bytes = TFontHost::Instance().FileData(FRef.Path);
  if (!bytes || bytes->Bytes().size() < 12)
    return;
  const std::string_view file = bytes->Bytes();
  if (ReadU32(file, 0) == Tag("ttcf")) {
    uint32_t count = ReadU32(file, 8);
    if (static_cast<uint32_t>(FRef.FaceIndex) >= count ||
        12 + 4 * static_cast<uint64_t>(FRef.FaceIndex) + 4 > file.size())
      return;
    const uint32_t offset = ReadU32(file, 12 + 4 * FRef.FaceIndex);
    if (offset >= file.size())
      return;
    FCollection = true;
    FFaceOffset = offset;
  }
  FFile = std::move(bytes);
}

const std::shared_ptr<const TFontFileBytes>& TSystemFont::File() const {
  ReadFile();
  return FFile;
}

uint32_t TSystemFont::CollectionOffset() const {
  ReadFile();
  return FCollection ? FFaceOffset : 0;
}

// The FreeType face is opened on the first call that needs outlines or
// metrics; asking only for font data never opens it. Bytes of the file
// already read whole are used where they lie; otherwise the face reads the
// file in parts, which for a large face is a small share of it.
FT_Face TSystemFont::Face() const {
  if (FFace)
    return FFace->Face;
  if (!FLocated || FFaceTried)
    return nullptr;
  FFaceTried = true;
  auto face = std::make_unique<TFace>();
  if (FT_Init_FreeType(&face->Library) != 0)
    return nullptr;
  TFontHost& host = TFontHost::Instance();
  face->Bytes = FFile ? FFile : host.FileDataIfRead(FRef.Path);
  if (face->Bytes) {
    const std::string_view file = face->Bytes->Bytes();
    if (FT_New_Memory_Face(face->Library, reinterpret_cast<const FT_Byte*>(file.data()),
                           static_cast<FT_Long>(file.size()), FRef.FaceIndex, &face->Face) != 0)
      return nullptr;
  } else {
    face->Reader = host.FileReader(FRef.Path);
    if (!face->Reader)
      return nullptr;
    face->Stream.size = static_cast<unsigned long>(face->Reader->Size());
    face->Stream.descriptor.pointer = const_cast<TFontFileReader*>(face->Reader.get());
    face->Stream.read = ReadFontStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &face->Stream;
    if (FT_Open_Face(face->Library, &args, FRef.FaceIndex, &face->Face) != 0)
      return nullptr;
  }
  FT_Select_Charmap(face->Face, FT_ENCODING_UNICODE);
  FFace = std::move(face);
  return FFace->Face;
}

TSystemFont::~TSystemFont() = default;

bool TSystemFont::Valid() const {
  return Face() != nullptr;
}

std::string_view TSystemFont::FontData() const {
  ReadFile();
  return FFile ? FFile->Bytes().substr(FFaceOffset) : std::string_view();
}

uint32_t TSystemFont::GetFontData(uint32_t Table, uint32_t Offset, void* Buffer, uint32_t Size) const {
  ReadFile();
  if (!FFile)
    return GDI_ERROR;
  const std::string_view file = FFile->Bytes();
  uint64_t start, length;
  if (Table == 0) {
    start = FFaceOffset;
    length = file.size() - FFaceOffset;
  } else if (Table == Tag("ttcf")) {
    if (!FCollection)
      return GDI_ERROR;
    start = 0;
    length = file.size();
  } else {
    uint32_t tables = (ReadU32(file, FFaceOffset + 4) >> 16) & 0xFFFF;
    bool found = false;
    start = length = 0;
    for (uint32_t i = 0; i < tables; ++i) {
      uint64_t entry = FFaceOffset + 12 + 16ull * i;
      if (entry + 16 > file.size())
        break;
      if (ReadU32(file, entry) == Table) {
        start = ReadU32(file, entry + 8);
        length = ReadU32(file, entry + 12);
        found = true;
        break;
      }
    }
    if (!found || start > file.size())
      return GDI_ERROR;
    length = std::min<uint64_t>(length, file.size() - start);
  }
  if (Offset > length)
    return GDI_ERROR;
  uint64_t available = length - Offset;
  if (!Buffer)
    return static_cast<uint32_t>(std::min<uint64_t>(available, GDI_ERROR - 1));
  uint64_t n = std::min<uint64_t>(available, Size);
  std::memcpy(Buffer, file.data() + start + Offset, static_cast<size_t>(n));
  return static_cast<uint32_t>(n);
}

bool TSystemFont::GetGlyphOutline(uint32_t Code, TGlyphOutline& Outline) const {
  Outline = TGlyphOutline();
  FT_Face face = Face();
  if (!face)
    return false;
  FT_UInt glyph = FT_Get_Char_Index(face, Code);
  if (glyph == 0)
    return false;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return false;
  double scale = face->units_per_EM ? FPixelsPerEm / face->units_per_EM : 0;
  Outline.CellIncX = static_cast<int32_t>(std::lround(static_cast<double>(face->glyph->metrics.horiAdvance) * scale));
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  const FT_Outline& o = face->glyph->outline;
  auto point = [&](int i) {
    return TOutlinePoint{ToFixed(static_cast<double>(o.points[i].x) * scale), ToFixed(static_cast<double>(o.points[i].y) * scale)};
  };
  auto mid = [](TOutlinePoint a, TOutlinePoint b) {
    return TOutlinePoint{ToFixed((a.X + b.X) / 2), ToFixed((a.Y + b.Y) / 2)};
  };
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    int last = o.contours[c];
    int n = last - first + 1;
    if (n <= 0 || last >= o.n_points) {
      first = last + 1;
      continue;
    }
    auto tag = [&](int k) { return FT_CURVE_TAG(o.tags[first + (k % n)]); };
    auto pt = [&](int k) { return point(first + (k % n)); };
    // Start at the first on-curve point; a contour of off-curve points only
    // starts at the midpoint of its first two.
    int startK = -1;
    for (int k = 0; k < n; ++k)
      if (tag(k) == FT_CURVE_TAG_ON) {
        startK = k;
        break;
      }
    TOutlinePolygon poly;
    std::vector<TOutlinePoint> pts;  // the contour from its start, closed
    std::vector<char> kinds;          // 'n' on, 'q' conic control, 'c' cubic control
    if (startK < 0) {
      poly.Start = mid(pt(0), pt(1 % n));
      for (int k = 1; k <= n; ++k) {
        pts.push_back(pt(k));
        kinds.push_back('q');
      }
      pts.push_back(poly.Start);
      kinds.push_back('n');
    } else {
      poly.Start = pt(startK);
      for (int k = 1; k <= n; ++k) {
        pts.push_back(pt(startK + k));
        const int t = tag(startK + k);
        kinds.push_back(t == FT_CURVE_TAG_ON ? 'n' : t == FT_CURVE_TAG_CONIC ? 'q' : 'c');
      }
    }
    // Group runs: consecutive lines into one line record; a run of conic
    // controls with its end point into one quadratic record; cubic pieces
    // into cubic records.
    size_t i = 0;
    while (i < pts.size()) {
      TOutlineCurve curve;
      if (kinds[i] == 'n') {
        curve.Type = TT_PRIM_LINE;
        while (i < pts.size() && kinds[i] == 'n')
          curve.Points.push_back(pts[i++]);
      } else if (kinds[i] == 'q') {
        curve.Type = TT_PRIM_QSPLINE;
        while (i < pts.size() && kinds[i] == 'q')
          curve.Points.push_back(pts[i++]);
        curve.Points.push_back(i < pts.size() ? pts[i++] : poly.Start);
      } else {
        curve.Type = TT_PRIM_CSPLINE;
        while (i < pts.size() && kinds[i] == 'c')
          curve.Points.push_back(pts[i++]);
        curve.Points.push_back(i < pts.size() ? pts[i++] : poly.Start);
      }
      poly.Curves.push_back(std::move(curve));
    }
    // The last piece returns to the start point; a closing line adds nothing.
    if (!poly.Curves.empty() && poly.Curves.back().Type == TT_PRIM_LINE) {
      auto& p = poly.Curves.back().Points;
      if (!p.empty() && p.back().X == poly.Start.X && p.back().Y == poly.Start.Y)
        p.pop_back();
      if (p.empty())
        poly.Curves.pop_back();
    }
    Outline.Polygons.push_back(std::move(poly));
    first = last + 1;
  }
  return !Outline.Polygons.empty();
}

bool TSystemFont::GetOutlineTextMetrics(TOutlineTextMetrics& M) const {
  M = TOutlineTextMetrics();
  FT_Face face = Face();
  if (!face)
    return false;
  if (face->units_per_EM == 0)
    return false;
  double s = FPixelsPerEm / face->units_per_EM;
  auto px = [&](FT_Pos v) { return static_cast<int32_t>(std::lround(static_cast<double>(v) * s)); };
  M.EmSquare = face->units_per_EM;
  M.Ascent = px(face->ascender);
  M.Descent = px(face->descender);
  M.LineGap = px(face->height - face->ascender + face->descender);
  M.FontBoxLeft = px(face->bbox.xMin);
  M.FontBoxBottom = px(face->bbox.yMin);
  M.FontBoxRight = px(face->bbox.xMax);
  M.FontBoxTop = px(face->bbox.yMax);
  M.FixedPitch = FT_IS_FIXED_WIDTH(face);
  M.MaxCharWidth = px(face->max_advance_width);
  M.FamilyName = face->family_name ? face->family_name : "";
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->version != 0xFFFF) M.AvgCharWidth = px(os2->xAvgCharWidth);
    if (os2->version >= 2) {
      M.CapHeight = px(os2->sCapHeight);
      M.XHeight = px(os2->sxHeight);
    }
  }
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
    M.ItalicAngle = static_cast<int32_t>(std::lround(static_cast<double>(post->italicAngle) / 65536.0 * 10));
  return true;
}

void TSystemFont::GetGlyphIndices(const char16_t* Chars, size_t Count, uint16_t* Indices) const {
  for (size_t i = 0; i < Count; ++i) {
    FT_UInt g = Face() ? FT_Get_Char_Index(Face(), Chars[i]) : 0;
    Indices[i] = (g == 0 || g > 0xFFFE) ? 0xFFFF : static_cast<uint16_t>(g);
  }
}

bool TSystemFont::GetCharWidth32(uint32_t First, uint32_t Last, int32_t* Widths) const {
  FT_Face face = Face();
  if (!face || Last < First)
    return false;
  double s = face->units_per_EM ? FPixelsPerEm / face->units_per_EM : 0;
  for (uint32_t c = First; c <= Last; ++c) {
    // A character without a glyph takes the missing glyph's advance.
    FT_UInt g = FT_Get_Char_Index(face, c);
    FT_Fixed advance = 0;
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
      advance = face->glyph->metrics.horiAdvance;
    Widths[c - First] = static_cast<int32_t>(std::lround(static_cast<double>(advance) * s));
  }
  return true;
}
