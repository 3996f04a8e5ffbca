// SPDX-License-Identifier: Apache-2.0
// Information, metadata, form fields, XFA and optional content of the plain
// corpus files against the peers: the Metadata packet against `pdfinfo -meta`;
// each packet given new information values, saved and read back by exiftool
// (one value per property, the new ones set, the others unchanged); the form
// fields against `qpdf --json --json-key=acroform`; the XFA packets against
// `qpdf --filtered-stream-data`, and stored back, saved and read again; the
// optional-content groups against the OCGs array as `mutool show` prints it.
// The peers run under a limit of processor time, as the checks do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/FormFields.h"
#include "platform/PlatformText.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"

namespace {

// A peer's output; it may use 30 processor seconds (the clock only catches
// one that waits).
std::string Run(const std::string& command) {
  std::string text;
  if (FILE* p = popen(("ulimit -t 30; timeout 300 " + command).c_str(), "r")) {
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    pclose(p);
  }
  return text;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A JSON string's text (the part between its quotes) decoded to UTF-8.
std::string JsonText(const std::string& s) {
  std::u16string wide;
  std::string out;
  auto flush = [&] {
    out += WideToAnsi(wide);
    wide.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      flush();
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'u' && i + 4 < s.size()) {
      wide += static_cast<char16_t>(std::stoul(s.substr(i + 1, 4), nullptr, 16));
      i += 4;
      continue;
    }
    flush();
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
  }
  flush();
  return out;
}

// exiftool's XMP tags of a packet file: "group:name" -> its values, in order.
std::map<std::string, std::vector<std::string>> XmpTags(const std::string& text) {
  std::map<std::string, std::vector<std::string>> tags;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 3 || line[0] != '[') continue;
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (close == std::string::npos || colon == std::string::npos) continue;
    std::string name = line.substr(close + 1, colon - close - 1);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    tags[line.substr(1, close - 1) + ":" + name].push_back(line.substr(colon + 3));
  }
  return tags;
}

// The values given to every packet and how exiftool shows them.
const std::vector<std::pair<std::string, std::u16string>> kNewInfo = {
    {"Title", u"Saved title \u00fc"},  {"Author", u"Saved author"},       {"Subject", u"Saved subject"},
    {"Keywords", u"saved, keywords"},  {"Creator", u"Saved creator tool"}, {"Producer", u"Saved producer"},
    {"ModDate", u"D:20240115103000+01'00'"},
};
const std::map<std::string, std::string> kExpectedTags = {
    {"XMP-dc:Title", "Saved title \xC3\xBC"},      {"XMP-dc:Creator", "Saved author"},
    {"XMP-dc:Description", "Saved subject"},       {"XMP-pdf:Keywords", "saved, keywords"},
    {"XMP-xmp:CreatorTool", "Saved creator tool"}, {"XMP-pdf:Producer", "Saved producer"},
    {"XMP-xmp:ModifyDate", "2024:01:15 10:30:00+01:00"},
};

struct TPeers {
  bool Pdfinfo = false, Exiftool = false, Qpdf = false, Mutool = false;
};

// The packet round trip through exiftool: "" when it holds, else what went wrong.
std::string ExiftoolRoundTrip(TPDFDocument& doc, const std::string& before, const std::string& dir) {
  for (const auto& [key, value] : kNewInfo) doc.SetInfoText(key, value);
  TMemoryStream saved;
  if (!doc.WriteToStream(saved)) return "not saved";
  TPDFDocument copy;
  saved.SetPosition(0);
  if (copy.LoadFromStream(saved, u"") != 0) return "copy does not load";
  const std::string after = copy.GetMetadataText();
  std::ofstream(dir + "/before.xmp", std::ios::binary) << before;
  std::ofstream(dir + "/after.xmp", std::ios::binary) << after;
  // One exiftool run reads both (its start-up is most of its time); it heads
  // each file's tags with a "======== name" line.
  const std::string both = Run("exiftool -a -G1 -s -n -XMP:all '" + dir + "/before.xmp' '" + dir + "/after.xmp' 2>/dev/null");
  const size_t split = both.find("======== " + dir + "/after.xmp");
  if (split == std::string::npos) return "exiftool reads nothing";
  auto old = XmpTags(both.substr(0, split));
  auto now = XmpTags(both.substr(split));
  if (now.empty()) return "exiftool reads nothing";
  // One value per property. exiftool flattens the items of structures in bags
  // (a PDF/A extension schema's properties) into repeated tags: those are as
  // many, and the same, as in the packet we were given.
  for (const auto& [tag, values] : now) {
    auto was = old.find(tag);
    if (values.size() != 1 && (was == old.end() || was->second != values))
      return tag + " has " + std::to_string(values.size()) + " values";
  }
  for (const auto& [tag, value] : kExpectedTags) {
    auto it = now.find(tag);
    if (it == now.end() || it->second[0] != value) return tag + " is not the new value";
  }
  // Everything else as it was; our own additions (an empty dc:format, ...) aside.
  static const std::set<std::string> kOurs = {"XMP-dc:Format", "XMP-dc:Subject", "XMP-xmp:CreateDate"};
  for (const auto& [tag, values] : old) {
    if (kExpectedTags.count(tag) || kOurs.count(tag)) continue;
    // Alternative-language copies of a property we set go with it.
    if (tag.rfind("XMP-dc:Title-", 0) == 0 || tag.rfind("XMP-dc:Description-", 0) == 0) continue;
    auto it = now.find(tag);
    if (it == now.end()) return tag + " lost";
    if (it->second != std::vector<std::string>{values.back()} && it->second != values) return tag + " changed";
  }
  return "";
}

// The XFA packets: each as qpdf gives its stream's data, then all stored back
// (trees written out), the document saved and loaded again, and each read back
// as stored. "packets same readback" or "packets same readback:why".
std::string CheckXFA(TPDFDocument& doc, TPDFDictionary* acroForm, const std::string& quoted) {
  TPDFForm form;
  form.LoadFields(acroForm);
  std::vector<std::pair<std::string, TPDFIndRef*>> packets;  // the first stream of each name
  TPDFObject* xfa = acroForm->GetValue("XFA");
  if (auto* whole = PDFObjectAs<TPDFIndRef>(xfa); whole && form.HasSingleXFAStream()) {
    packets.emplace_back("", whole);
  } else if (auto* array = PDFObjectAs<TPDFArray>(form.ResolveObject(xfa))) {
    std::set<std::string> names;
    for (int32_t i = 0; i + 1 < array->GetCount(); i += 2) {
      const auto* name = PDFObjectAs<TPDFString>(form.ResolveObject(array->GetItem(i)));
      auto* ref = PDFObjectAs<TPDFIndRef>(array->GetItem(i + 1));
      if (name && ref && !name->GetValue().empty() && names.insert(std::string(name->GetValue())).second)
        packets.emplace_back(std::string(name->GetValue()), ref);
    }
  }
  int same = 0;
  std::string why;
  for (const auto& [name, ref] : packets) {
    const std::string peer = Run("qpdf --show-object=" + std::to_string(ref->TargetNumber) + "," +
                                 std::to_string(ref->TargetGeneration) + " --filtered-stream-data " + quoted +
                                 " 2>/dev/null");
    if (form.GetXFAPacket(name) == peer) ++same;
    else if (why.empty()) why = "differs:" + name;
  }
  std::string readBack = "1";
  if (!form.LoadXFA()) {
    readBack = "0:not_loaded";
  } else {
    form.XFA->DatasetsChanged = form.XFA->DatasetsNode != nullptr;
    form.XFA->TemplateChanged = form.XFA->TemplateNode != nullptr;
    form.StoreXFAPackets();
    std::map<std::string, std::string> stored;
    for (const auto& [name, ref] : packets) stored[name] = form.GetXFAPacket(name);
    if (!form.HasSingleXFAStream())
      for (const char* name : {"datasets", "template"}) stored[name] = form.GetXFAPacket(name);
    TMemoryStream saved;
    TPDFDocument copy;
    TPDFDictionary* copyForm = nullptr;
    if (doc.WriteToStream(saved)) {
      saved.SetPosition(0);
      if (copy.LoadFromStream(saved, u"") == 0)
        copyForm = PDFObjectAs<TPDFDictionary>(copy.GetRootDictionary()->GetValue("AcroForm", true));
    }
    if (!copyForm) {
      readBack = "0:no_copy";
    } else {
      TPDFForm again;
      again.LoadFields(copyForm);
      for (const auto& [name, text] : stored)
        if (again.GetXFAPacket(name) != text) {
          readBack = "0:" + name;
          break;
        }
    }
  }
  return std::to_string(packets.size()) + " " + std::to_string(same) + " " + readBack + (why.empty() ? "" : " " + why);
}

// One file: "meta exif fields matched ocg" fields; "-" where not applicable.
std::string CheckOne(const std::string& path, const TPeers& peers) {
  TPDFDocument doc;
  TMemoryStream in(ReadWholeFile(path));
  if (doc.LoadFromStream(in, u"") != 0) return "load";
  std::string meta = "-", exif = "-", fields = "-", ocg = "-";
  const std::string quoted = "'" + path + "'";
  const std::string ours = doc.GetMetadataText();

  // Metadata against pdfinfo -meta, which adds a line break. Where it had to
  // rebuild a damaged file's table, pdfinfo reads a stream up to "endstream"
  // and keeps the line end before it that /Length leaves out (qpdf and mutool
  // give the /Length bytes, as we do): "2" is that case.
  if (peers.Pdfinfo) {
    std::string peer = Run("pdfinfo -meta " + quoted + " 2>/dev/null");
    if (!peer.empty() && peer.back() == '\n') peer.pop_back();
    if (!peer.empty() || !ours.empty()) {
      const bool lineEnd = peer.size() > ours.size() && peer.compare(0, ours.size(), ours) == 0 &&
                           peer.find_first_not_of("\r\n", ours.size()) == std::string::npos &&
                           peer.size() - ours.size() <= 2;
      meta = peer == ours ? "1" : lineEnd ? "2" : "0";
    }
  }

  // Form fields against qpdf: every field it lists is ours, by object, with its
  // partial name and kind, or is the widget kid of a check box or radio field we list.
  auto* acroForm = PDFObjectAs<TPDFDictionary>(doc.GetRootDictionary()->GetValue("AcroForm", true));
  if (acroForm && peers.Qpdf) {
    TPDFForm form;
    form.LoadFields(acroForm);
    std::map<int, TPDFField*> byNumber;
    for (auto& f : form.Fields)
      if (auto* ref = PDFObjectAs<TPDFIndRef>(f->Reference)) byNumber.emplace(ref->TargetNumber, f.get());
    char dir[] = "/tmp/velomira-acroform-XXXXXX";
    std::string json, warnings;
    if (mkdtemp(dir)) {
      json = Run("qpdf --json --json-key=acroform " + quoted + " 2>'" + dir + "/err'");
      warnings = ReadWholeFile(std::string(dir) + "/err");
      std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    }
    // qpdf also lists, as fields, widgets on the pages that no field of the
    // form's tree reaches (it warns of each); a form has no such field.
    std::set<int> unreachable;
    for (size_t at = warnings.find(", object "); at != std::string::npos; at = warnings.find(", object ", at + 1)) {
      const size_t end = warnings.find('\n', at);
      if (warnings.substr(at, end - at).find("not reachable from /AcroForm") != std::string::npos)
        unreachable.insert(std::atoi(warnings.c_str() + at + 9));
    }
    int listed = 0, matched = 0, outside = 0;
    std::string firstMiss;
    // qpdf prints one key per line; a field's keys sit between "{" and "}" at one depth.
    std::istringstream lines(json);
    std::string line;
    std::map<std::string, std::string> field;
    int depth = 0;
    bool inFields = false;
    auto value = [](const std::string& l) {
      const size_t colon = l.find("\": ");
      std::string v = colon == std::string::npos ? "" : l.substr(colon + 3);
      if (!v.empty() && v.back() == ',') v.pop_back();
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = JsonText(v.substr(1, v.size() - 2));
      return v;
    };
    auto key = [](const std::string& l) {
      const size_t a = l.find('"'), b = l.find('"', a + 1);
      return a == std::string::npos || b == std::string::npos ? std::string() : l.substr(a + 1, b - a - 1);
    };
    for (; std::getline(lines, line);) {
      if (line.find("\"fields\": [") != std::string::npos) {
        inFields = true;
        continue;
      }
      if (!inFields) continue;
      const std::string trimmed = line.substr(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '));
      if (depth == 0 && trimmed.rfind("]", 0) == 0) break;
      if (trimmed.rfind("{", 0) == 0 || trimmed.find(": {") != std::string::npos) {
        if (++depth == 1) field.clear();
        continue;
      }
      if (trimmed.rfind("}", 0) == 0) {
        if (--depth == 0) {
          const int number = std::atoi(field["object"].c_str());
          if (unreachable.count(number)) {
            ++outside;
            continue;
          }
          ++listed;
          const int parent = std::atoi(field["parent"].c_str());
          const std::string type = field["fieldtype"];
          int kind = type == "/Tx" ? 1 : type == "/Ch" ? 5 : type == "/Sig" ? 6 : 0;
          if (type == "/Btn") kind = field["ischeckbox"] == "true" ? 3 : field["isradiobutton"] == "true" ? 4 : 2;
          bool ok = false;
          if (auto it = byNumber.find(number); it != byNumber.end()) {
            const std::string name = WideToAnsi(it->second->Name);
            ok = name == field["partialname"] && (kind == 0 || it->second->GetFieldKind() == kind);
          }
          if (!ok && (kind == 3 || kind == 4)) {
            auto it = byNumber.find(parent);
            ok = it != byNumber.end() && it->second->GetFieldKind() == kind;
          }
          if (ok) ++matched;
          else if (firstMiss.empty()) firstMiss = std::to_string(number);
        }
        continue;
      }
      if (depth == 1) field[key(trimmed)] = value(trimmed);
    }
    fields = std::to_string(listed) + " " + std::to_string(matched) + " " + std::to_string(outside) +
             (firstMiss.empty() ? "" : " miss:" + firstMiss);
  } else {
    fields = "- - -";
  }

  // XFA packets against qpdf, then stored back, saved and read again.
  std::string xfa = "-";
  if (acroForm && acroForm->GetValue("XFA") && peers.Qpdf) xfa = CheckXFA(doc, acroForm, quoted);

  // Optional-content groups against the OCGs array.
  if (doc.GetOCProperties() && peers.Mutool) {
    const std::string array = Run("mutool show " + quoted + " trailer/Root/OCProperties/OCGs 2>/dev/null");
    int refs = 0;
    for (size_t at = array.find(" R"); at != std::string::npos; at = array.find(" R", at + 2)) ++refs;
    ocg = doc.GetOCGCount() == refs ? "1" : "0:" + std::to_string(doc.GetOCGCount()) + "/" + std::to_string(refs);
  }

  // Last: it changes the document.
  if (!ours.empty() && peers.Exiftool) {
    char dir[] = "/tmp/velomira-xmp-XXXXXX";
    if (mkdtemp(dir)) {
      const std::string why = ExiftoolRoundTrip(doc, ours, dir);
      exif = why.empty() ? "1" : "0:" + why;
      std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    }
  }
  for (char& c : exif)
    if (c == ' ') c = '_';
  for (char& c : xfa)
    if (c == ' ') c = '_';
  return meta + " " + exif + " " + fields + " " + ocg + " " + xfa;
}

TEST(DocumentInfoCorpus, MetadataFieldsAndGroupsAgreeWithPeers) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "corpus not found (set VELOMIRA_CORPUS)";
  TPeers peers{Have("pdfinfo"), Have("exiftool"), Have("qpdf"), Have("mutool")};
  std::vector<std::string> files;
  for (const TCorpusReference& row : ReadCorpusReference(root))
    if (row.Password == "-") files.push_back(row.Path);
  ASSERT_FALSE(files.empty());

  int metaFiles = 0, metaSame = 0, metaLineEnd = 0, exifFiles = 0, exifOk = 0, formFiles = 0, ocgFiles = 0, ocgSame = 0;
  int xfaFiles = 0, xfaReadBack = 0;
  long listed = 0, matched = 0, outside = 0, xfaPackets = 0, xfaSame = 0;
  std::vector<std::string> notes;
  TCorpusRun run;
  run.Check = [&](size_t i) { return CheckOne(root + "/" + files[i], peers); };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    if (line == "load") return;
    std::istringstream in(line);
    std::string meta, exif, fieldsListed, fieldsMatched, fieldsOutside, miss, ocg, xfa;
    in >> meta >> exif >> fieldsListed >> fieldsMatched >> fieldsOutside >> ocg;
    if (ocg.rfind("miss:", 0) == 0) {
      miss = " " + ocg;
      in >> ocg;
    }
    in >> xfa;
    const std::string& rel = files[i];
    if (meta != "-") {
      ++metaFiles;
      metaSame += meta != "0";
      metaLineEnd += meta == "2";
      if (meta == "0") notes.push_back("metadata differs from pdfinfo -meta: " + rel);
      if (meta == "2") notes.push_back("pdfinfo -meta keeps the line end before endstream: " + rel);
    }
    if (exif != "-") {
      ++exifFiles;
      exifOk += exif == "1";
      if (exif != "1") notes.push_back("exiftool round trip: " + exif.substr(2) + ": " + rel);
    }
    if (fieldsListed != "-") {
      ++formFiles;
      listed += std::atol(fieldsListed.c_str());
      matched += std::atol(fieldsMatched.c_str());
      outside += std::atol(fieldsOutside.c_str());
      if (fieldsListed != fieldsMatched)
        notes.push_back("fields " + fieldsMatched + "/" + fieldsListed + miss + ": " + rel);
    }
    if (ocg != "-" && !ocg.empty()) {
      ++ocgFiles;
      ocgSame += ocg == "1";
      if (ocg != "1") notes.push_back("OCG count " + ocg + ": " + rel);
    }
    if (xfa != "-" && !xfa.empty()) {
      // "packets_same_readback[_why]"
      ++xfaFiles;
      std::replace(xfa.begin(), xfa.end(), '_', ' ');
      std::istringstream x(xfa);
      long packets = 0, same = 0;
      std::string readBack;
      x >> packets >> same >> readBack;
      xfaPackets += packets;
      xfaSame += same;
      xfaReadBack += readBack == "1";
      notes.push_back("XFA " + std::to_string(same) + "/" + std::to_string(packets) + " as qpdf, stored and read back " +
                      readBack + ": " + rel);
    }
  };
  run.OnDeath = [&](size_t i, const std::string& why) { ADD_FAILURE() << files[i] << ": " << why; };
  const size_t done = RunInChildren(files.size(), run);
  std::printf("corpus: %zu plain files; metadata as pdfinfo -meta %d/%d (%d with its line end); exiftool round trip "
              "%d/%d; form fields as qpdf %ld/%ld in %d files (%ld more it takes from widgets outside the form); "
              "XFA packets as qpdf %ld/%ld, read back after a save %d/%d files; OCG counts %d/%d\n",
              files.size(), metaSame, metaFiles, metaLineEnd, exifOk, exifFiles, matched, listed, formFiles, outside,
              xfaSame, xfaPackets, xfaReadBack, xfaFiles, ocgSame, ocgFiles);
  for (const std::string& n : notes) std::printf("  %s\n", n.c_str());
  EXPECT_EQ(done, files.size());
  EXPECT_EQ(metaSame, metaFiles);
  EXPECT_EQ(exifOk, exifFiles);
  EXPECT_EQ(matched, listed);
  EXPECT_EQ(ocgSame, ocgFiles);
  EXPECT_EQ(xfaSame, xfaPackets);
  EXPECT_EQ(xfaReadBack, xfaFiles);
}

}  // namespace
