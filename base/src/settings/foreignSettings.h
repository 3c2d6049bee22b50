// A foreign copy of a settings file (a thumb drive, a file-server volume) read line by line with
// a check of every line before any of it is taken.
//
// Such a copy comes from outside: it is read only up to a bounded size, a UTF-8 byte-order mark
// that an editor put before its first line is taken off, lines longer than a setting needs are
// refused, and every "key = value" line goes through the owner's check. Each refused line is
// logged once, in printable form (up to a number of them, the rest counted in one more line), so
// that the installer can see what was left out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The longest line taken; settings need well under 100 characters.
constexpr std::size_t kForeignMaxLineLength = 256;
// The largest copy read at all; a real one holds a few hundred bytes.
constexpr std::size_t kForeignMaxSize = 256 * 1024;
// Refused lines logged one by one per copy; the rest are counted in one more line.
constexpr std::size_t kForeignMaxLoggedRefusals = 32;

// One line taken: a key set in a section ("" for the unnamed one) or, with remove, "!key =".
struct TForeignEntry {
  std::string section;
  std::string key;
  std::string value;
  bool remove = false;
};

struct TForeignCheck {
  const char* category = "cconfigfile";  // of the log lines
  std::string logPrefix;                 // they begin with it and ": "
  bool sectionsAllowed = false;          // "[section]" headers; without, a named section is refused
  bool removalsAllowed = false;          // "!key =" lines
  // Empty when the entry is taken, otherwise why not.
  std::function<std::string(const TForeignEntry&)> refusal;
};

struct TForeignResult {
  bool read = false;         // the copy could be read (and was not too large)
  bool tooLarge = false;     // refused whole for its size (counted as one refused line)
  bool markRemoved = false;  // it began with a byte-order mark, now taken off
  std::size_t refused = 0;   // lines refused
  std::vector<TForeignEntry> entries;  // the lines taken, in file order
};

// Reads and checks the copy at the path. A copy that cannot be read gives nothing and logs only
// at the debug level.
TForeignResult foreignSettingsRead(const std::string& path, const TForeignCheck& check);
// The same on a text already read.
TForeignResult foreignSettingsCheck(const std::string& text, const std::string& path, const TForeignCheck& check);

// The text as one log line shows it: printable ASCII as it is, a backslash doubled, every other
// byte as "\xHH"; at most maximum bytes of the text, a longer one ends in "..." and its length.
std::string foreignSettingsPrintable(const std::string& text, std::size_t maximum);
// The same between double quotes, a double quote inside escaped with a backslash, so that the
// quoted text ends where it ends.
std::string foreignSettingsQuoted(const std::string& text, std::size_t maximum);
