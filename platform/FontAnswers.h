// SPDX-License-Identifier: Apache-2.0
// Answers about installed fonts kept between runs. Reading fontconfig's
// configuration costs more than drawing a small page, so what earlier runs
// learnt (the faces installed for a character set, the file that realises a
// font, the family that has a character) is kept in the user's cache folder and used as long as nothing it
// depends on has changed: the fontconfig version, the environment variables
// that steer it, and the state (time of change and size, or absence) of every
// path it was told to watch (fontconfig's configuration files and their
// folders, every font folder it scans) and of every file answered. Anything
// changed, missing or malformed: nothing is used, and fontconfig answers.
// Paths in the user's home folder (and variables that name one) are kept
// from "~", so the answers also hold under another home folder whose fonts
// and font configuration are in the same state (none, say, in a new one).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/FontHost.h"

struct TFontAnswers {
  // By name, bold, italic and standard-font flag; no value: nothing installed.
  using TKey = std::tuple<std::string, bool, bool, bool>;
  std::map<int32_t, std::vector<std::string>> Lists;  // by character set
  std::map<TKey, std::optional<TFontFileRef>> Located;
  // The installed family that has a character, by its Unicode value; empty:
  // none has it.
  std::map<uint32_t, std::string> Covering;
  // Files and folders whose state the answers depend on.
  std::vector<std::string> Watched;
};

// Where the answers are kept: $XDG_CACHE_HOME (or ~/.cache) /velomira/font-answers-3;
// empty when neither is set to an absolute path.
std::string FontAnswersPath();

// A fingerprint of the rules that turn a font into fontconfig's questions
// (the substitute tables, how the questions are put): answers kept by a build
// with other rules are not used.
std::string FontSubstitutionRules();

// Reads answers written by WriteFontAnswers; false (Answers left empty) when
// the file is missing, malformed, of another fontconfig version or written
// under other environment variables, or when a watched path or an answered
// file has changed since.
bool ReadFontAnswers(const std::string& Path, TFontAnswers& Answers);

// Writes Answers, merged with the answers other processes wrote meanwhile (kept
// where Answers hold nothing for their key; a damaged or outdated file is
// ignored and rebuilt), with the present state of what they depend on. Writers
// take turns under a lock beside the file, and the new file is renamed into
// place, so readers see an old or a new whole file.
bool WriteFontAnswers(const std::string& Path, const TFontAnswers& Answers);
