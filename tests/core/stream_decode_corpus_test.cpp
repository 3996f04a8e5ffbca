// SPDX-License-Identifier: Apache-2.0
// Decodes the streams of the corpus's structure files and compares them with
// what qpdf decodes from the same raw bytes. qpdf hands us, per file, every
// stream's dictionary and raw (decrypted) data as JSON plus files, and the
// same with its general filters applied; a stream counts when qpdf removed
// its Filter, that is when qpdf could decode it.
//
// Runs over every third file; VELOMIRA_CORPUS_ALL=1 takes every file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Objects.h"

namespace fs = std::filesystem;

namespace {

// ---- a small JSON reader, enough for qpdf's output ------------------------

struct Json {
  // Kind decides which fields carry the value: text for Bool, Number and String, items for Array,
  // and keys with values for Object. A Null value leaves all of them empty.
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  std::string text;  // number text, string value, "true"/"false"
  std::vector<Json> items;
  // An object's members: keys[i] names values[i]. Two vectors, as a vector
  // of pairs would need Json complete here.
  std::vector<std::string> keys;
  std::vector<Json> values;
  // Linear scan that returns the first member with this key, so a key that appears twice yields
  // its earlier value. The pointer stays valid only while values is not resized. On a non-object
  // keys is empty, so the result is nullptr.
  const Json* Find(const std::string& key) const {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return &values[i];
    return nullptr;
  }
};

// Recursive-descent parser over a borrowed string. The one cursor i_ is shared by every helper,
// and each helper leaves it just past what it consumed. t_ is a reference, so the text must
// outlive the reader. In CompareFile the temporary returned by ReadFile lives until the end of the
// full expression, which covers Read.
class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}
  // Succeeds only when one value parses and nothing but whitespace follows it, so trailing text
  // fails the whole document.
  bool Read(Json& out) {
    bool ok = Value(out, 0);
    Space();
    return ok && i_ == t_.size();
  }

 private:
  void Space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
  }
  bool Str(std::string& s) {
    if (i_ >= t_.size() || t_[i_] != '"') return false;
    ++i_;
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_++];
      if (c != '\\') {
        s += c;
        continue;
      }
      if (i_ >= t_.size()) return false;
      char e = t_[i_++];
      switch (e) {
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'u': {
          if (i_ + 4 > t_.size()) return false;
          unsigned v = std::stoul(t_.substr(i_, 4), nullptr, 16);
          i_ += 4;
          s += v < 0x80 ? char(v) : '?';  // only dictionary text needs this, and not exactly
          break;
        }
        default: s += e;
      }
    }
    if (i_ >= t_.size()) return false;
    ++i_;
    return true;
  }
  bool Value(Json& v, int depth) {
    // Caps nesting at 200 levels, so deeply nested input fails instead of recursing without bound.
    if (depth > 200) return false;
    Space();
    if (i_ >= t_.size()) return false;
    char c = t_[i_];
    if (c == '{') {
      v.kind = Json::Object;
      ++i_;
      Space();
      // An empty object "{}" returns at once, so the member loop never sees a closing brace where
      // a key belongs.
      if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
      while (true) {
        Space();
        std::string key;
        if (!Str(key)) return false;
        Space();
        if (i_ >= t_.size() || t_[i_++] != ':') return false;
        Json m;
        if (!Value(m, depth + 1)) return false;
        v.keys.push_back(std::move(key));
        v.values.push_back(std::move(m));
        Space();
        if (i_ < t_.size() && t_[i_] == ',') { ++i_; continue; }
        if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
        return false;
      }
    }
    if (c == '[') {
      v.kind = Json::Array;
      ++i_;
      Space();
      if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
      while (true) {
        Json m;
        if (!Value(m, depth + 1)) return false;
        v.items.push_back(std::move(m));
        Space();
        if (i_ < t_.size() && t_[i_] == ',') { ++i_; continue; }
        if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
        return false;
      }
    }
    if (c == '"') {
      v.kind = Json::String;
      return Str(v.text);
    }
    // Anything else is read as a bare token up to the next comma, bracket, brace or whitespace.
    // The token is not checked, so every word other than null, true or false becomes a Number.
    size_t start = i_;
    while (i_ < t_.size() && std::string(",]} \n\r\t").find(t_[i_]) == std::string::npos) ++i_;
    v.text = t_.substr(start, i_ - start);
    if (v.text == "null") v.kind = Json::Null;
    else if (v.text == "true" || v.text == "false") v.kind = Json::Bool;
    else v.kind = Json::Number;
    // A comma where a value belongs gives an empty token, and that fails the parse.
    return !v.text.empty();
  }
  const std::string& t_;
  size_t i_ = 0;
};

// qpdf's JSON form of an object (names "/N", references "N G R", strings
// "u:text" or "b:hex") written back as PDF syntax.
std::string ToPdf(const Json& v) {
  switch (v.kind) {
    case Json::Null: return "null";
    case Json::Bool:
    case Json::Number: return v.text;
    case Json::String: {
      const std::string& s = v.text;
      // Names already carry their slash in qpdf's form and pass through verbatim.
      if (!s.empty() && s[0] == '/') return s;
      // A reference such as "12 0 R" is kept as it is. The test requires a trailing " R" and
      // nothing but digits, spaces and R.
      if (s.size() > 2 && s.compare(s.size() - 2, 2, " R") == 0 &&
          s.find_first_not_of("0123456789 R") == std::string::npos)
        return s;
      // Example: "b:48ff" becomes the hex string <48ff>.
      if (s.rfind("b:", 0) == 0) return "<" + s.substr(2) + ">";
      // A "u:" prefix is dropped, and a string with no prefix is treated as text in the same way.
      std::string body = s.rfind("u:", 0) == 0 ? s.substr(2) : s;
      std::string out = "(";
      for (char c : body) {
        // Parentheses and backslashes are escaped so the literal string stays balanced. Example:
        // "u:a(b" becomes (a\(b). All other bytes are copied unchanged.
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
      }
      return out + ")";
    }
    case Json::Array: {
      std::string out = "[";
      for (const Json& i : v.items) out += " " + ToPdf(i);
      return out + " ]";
    }
    case Json::Object: {
      std::string out = "<<";
      // Keys keep their leading slash from qpdf's JSON, so they are emitted as PDF names directly.
      for (size_t i = 0; i < v.keys.size(); ++i) out += " " + v.keys[i] + " " + ToPdf(v.values[i]);
      return out + " >>";
    }
  }
  // Reached only if kind holds a value outside the enum.
  return "null";
}

std::string ReadFile(const fs::path& p) {
  // A file that cannot be opened yields an empty string, because nothing is extracted from the
  // unopened buffer.
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs qpdf with an argument vector (no shell); true for exit 0 or 3 (warnings).
bool RunQpdf(const std::vector<std::string>& args, const fs::path& out) {
  pid_t pid = fork();
  // In the child, stdout is pointed at out so qpdf's JSON lands in that file, and stderr is
  // discarded.
  if (pid == 0) {
    FILE* o = std::freopen(out.c_str(), "wb", stdout);
    FILE* e = std::freopen("/dev/null", "wb", stderr);
    (void)o;
    (void)e;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp("qpdf", argv.data());
    // Reached only if execvp failed. _exit ends the child without running the parent's exit
    // handlers, and 127 is not one of the accepted codes.
    _exit(127);
  }
  int status = 0;
  // A failed fork or a failed wait counts as failure, like a bad exit code.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  // A child killed by a signal fails the WIFEXITED test and so counts as failure.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

// "obj:N G R" -> object value, from qpdf's JSON of a file.
const Json* Objects(const Json& root) {
  const Json* q = root.Find("qpdf");
  // Requires an array of at least two entries and returns the second. Callers treat it as the
  // object map keyed "obj:N G R".
  if (!q || q->kind != Json::Array || q->items.size() < 2) return nullptr;
  return &q->items[1];
}

// Counters for the printed summary, plus one message for each stream whose bytes differ or whose
// dictionary did not parse.
struct Tally {
  int files = 0, streams = 0, agreed = 0, qpdfCouldNot = 0;
  std::vector<std::string> differences;
};

void CompareFile(const fs::path& pdf, const fs::path& work, Tally& tally) {
  const fs::path rawJson = work / "raw.json", fltJson = work / "flt.json";
  const std::string rawPrefix = (work / "raw").string(), fltPrefix = (work / "flt").string();
  // Empties the work folder first, so stream files left by the previous PDF cannot be read as this
  // file's data.
  for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
  // The raw run leaves streams undecoded and the generalized run applies qpdf's filters. Each
  // writes per-stream data files under its own prefix. If either run fails, the file is skipped
  // and not counted.
  if (!RunQpdf({"qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=file",
                "--json-stream-prefix=" + rawPrefix, "--decode-level=none", pdf.string()}, rawJson) ||
      !RunQpdf({"qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=file",
                "--json-stream-prefix=" + fltPrefix, "--decode-level=generalized", pdf.string()}, fltJson))
    return;
  Json raw, flt;
  if (!JsonReader(ReadFile(rawJson)).Read(raw) || !JsonReader(ReadFile(fltJson)).Read(flt)) return;
  const Json* rawObjs = Objects(raw);
  const Json* fltObjs = Objects(flt);
  if (!rawObjs || !fltObjs) return;
  // A file is counted only after both JSON documents parse and contain an object map.
  ++tally.files;

  // Each file gets a fresh store and a fresh resolution cache, so object numbers never resolve
  // across files.
  TPDFStructure store;
  std::map<std::string, TPDFObject*> resolved;
  store.OnResolveIndirect = [&](TPDFIndRef*, int32_t n, int32_t g, TPDFObject*& result) {
    const std::string key = "obj:" + std::to_string(n) + " " + std::to_string(g) + " R";
    auto it = resolved.find(key);
    if (it != resolved.end()) {
      result = it->second;
      return;
    }
    result = nullptr;
    // The placeholder is in place while ParseObject runs. A nested lookup of the same key
    // therefore hits the cache instead of recursing, and the placeholder is overwritten once
    // parsing ends.
    resolved[key] = nullptr;  // a reference cycle resolves to nothing
    // A missing object, or an object without "value", resolves to nullptr.
    if (const Json* o = rawObjs->Find(key))
      if (const Json* value = o->Find("value")) result = store.ParseObject(ToPdf(*value));
    resolved[key] = result;
  };

  int perFile = 0;
  for (size_t i = 0; i < rawObjs->keys.size(); ++i) {
    const std::string& key = rawObjs->keys[i];
    const Json* s = rawObjs->values[i].Find("stream");
    // At most 300 compared streams per file. Once the cap is reached, the remaining streams are
    // skipped without being counted anywhere.
    if (!s || perFile >= 300) continue;
    const Json* dict = s->Find("dict");
    const Json* file = s->Find("datafile");
    // Only streams that have a Filter and a raw data file are candidates. A stream missing from
    // the generalized run is skipped silently below.
    if (!dict || !file || !dict->Find("/Filter")) continue;
    const Json* fobj = fltObjs->Find(key);
    const Json* fs_ = fobj ? fobj->Find("stream") : nullptr;
    const Json* fdict = fs_ ? fs_->Find("dict") : nullptr;
    const Json* ffile = fs_ ? fs_->Find("datafile") : nullptr;
    if (!fdict || !ffile) continue;
    // A Filter still present after generalized decoding means qpdf left the stream encoded. Such a
    // stream is tallied separately and never compared.
    if (fdict->Find("/Filter")) {
      ++tally.qpdfCouldNot;
      continue;
    }
    ++perFile;
    ++tally.streams;
    // The dictionary is rebuilt from the raw JSON. References inside it, for example an indirect
    // Filter or DecodeParms, go through OnResolveIndirect.
    TPDFDictionary* d = PDFObjectAs<TPDFDictionary>(store.ParseObject(ToPdf(*dict)));
    if (!d) {
      tally.differences.push_back(pdf.filename().string() + " " + key + ": dictionary did not parse");
      continue;
    }
    TPDFStream* stream = store.NewStreamWith(ReadFile(file->text), d);
    std::string ours;
    // Decode's return value is ignored here; the decoded bytes alone decide agreement.
    stream->Decode(ours);
    const std::string theirs = ReadFile(ffile->text);
    if (ours == theirs) {
      ++tally.agreed;
    } else {
      // The message names the file, the object key, the whole dictionary and both lengths, so a
      // mismatch can be found in the corpus again.
      tally.differences.push_back(pdf.filename().string() + " " + key + " " + ToPdf(*dict) + ": ours " +
                                  std::to_string(ours.size()) + " bytes, qpdf " +
                                  std::to_string(theirs.size()));
    }
  }
}

TEST(StreamDecodeCorpus, AgreesWithQpdf) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || !fs::is_directory(fs::path(corpus) / "structure")) GTEST_SKIP() << "no corpus (VELOMIRA_CORPUS)";
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(corpus) / "structure"))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  // Sorting makes the every-third selection the same files on each run, whatever order the
  // directory lists them in.
  std::sort(files.begin(), files.end());
  const bool all = std::getenv("VELOMIRA_CORPUS_ALL") != nullptr;

  char tmpl[] = "/tmp/velomira-streams-XXXXXX";
  // mkdtemp replaces the X's in tmpl with the name it created.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path work(tmpl);
  Tally tally;
  for (size_t i = 0; i < files.size(); ++i)
    if (all || i % 3 == 0) CompareFile(files[i], work, tally);
  fs::remove_all(work);

  std::printf("streams decoded by qpdf: %d in %d files; agreed %d; qpdf could not decode %d more\n",
              tally.streams, tally.files, tally.agreed, tally.qpdfCouldNot);
  // At most the first 30 differences become failures, so a broad regression does not flood the
  // log.
  for (size_t i = 0; i < tally.differences.size() && i < 30; ++i)
    ADD_FAILURE() << tally.differences[i];
  // Fewer than 101 compared streams fails the test, so a corpus that decodes almost nothing cannot
  // pass trivially.
  EXPECT_GT(tally.streams, 100);
  EXPECT_EQ(tally.agreed, tally.streams);
}

}  // namespace
