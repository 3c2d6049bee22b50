// The check of a foreign copy of the configuration file (thumb drive, file server) before any of
// it enters the terminal's working copy, and the same check of the working copy itself at start.
//
// Such a copy comes from outside: only the configuration's own keys, with values of their form,
// on lines of a bounded length, are taken. Every other line is refused and logged once, in
// printable form, so the installer can see what was left out; the working copy never holds it.
#pragma once

#include <cstddef>
#include <string>

#include "base/src/settings/iniFile.h"

#include "base/src/settings/foreignSettings.h"

// The longest line taken; the longest setting needs well under 100 characters.
constexpr std::size_t kConfigfileMaxLineLength = kForeignMaxLineLength;
// The largest copy read at all; a real one holds a few hundred bytes.
constexpr std::size_t kConfigfileMaxForeignSize = kForeignMaxSize;
// Refused lines logged one by one per copy; the rest are counted in one more line.
constexpr std::size_t kConfigfileMaxLoggedRefusals = kForeignMaxLoggedRefusals;

// Empty when the key is one of the configuration's and the value of its form, otherwise why not.
std::string configfileRefusal(const std::string& key, const std::string& value);

// Applies the lines of the copy at the path to the unnamed section of the working copy, in file
// order: "key = value" sets the key, "!key =" removes it; blank lines and "#" comments are skipped.
// A copy that cannot be read changes nothing. Returns the number of refused lines.
std::size_t configfileMergeForeign(TIniFile& working, const std::string& path);

// Checks the program's own working copy as a foreign copy is checked (it holds no removals):
// when a line is refused (or a byte-order mark begins the file) the refused lines are logged once
// and the file is written again from the lines taken alone. Returns the number of refused lines.
std::size_t configfileCheckWorkingCopy(const std::string& path);

// The text as one log line shows it: printable ASCII as it is, a backslash doubled, every other
// byte as "\xHH"; at most maximum bytes of the text, a longer one ends in "..." and its length.
std::string configfilePrintable(const std::string& text, std::size_t maximum);
