// Which release of the software suite the program belongs to: build-time keywords and the installed suite files.
//
// Two keywords are compiled in: the repository keyword "$HeadURL: <url> $", whose path holds
// usr/local/Repository followed by trunk, branches/<name> or tags/<product>-Ver-<major>_<minor>[letter],
// and the build-date keyword "!Build Date: yyyy-mm-dd hh:mm:ss UTC!". The build may define
// SUITE_HEAD_URL_KEYWORD and SUITE_BUILD_DATE_KEYWORD; without them the program is a trunk build
// of the fixed delivery date.
#pragma once

#include <string>
#include <sys/time.h>

// Everything derived from the two keywords.
struct TSuiteVersionInfo {
  std::string repositoryPath;  // "branches/<name>" or "tags/<name>"; empty for the trunk
  bool isTagged = false;
  std::string versionTag;  // "1.40" for CORRIMA-Ver-1_40
  bool hasVersion = false;
  bool tagHasLetter = false;
  bool tagIsPlain = false;
  int major = 0;
  int minor = 0;
  char letter = 0;
  std::string label;          // "CORRIMA 1.40", "Dev-<branch> <date>", "Dev-trunk <date>"
  std::string buildDateText;  // "yyyy-mm-dd hh:mm:ss UTC"
  timeval buildDate = {0, 0};
};

// Derives the values from keywords of the forms above.
TSuiteVersionInfo suiteVersionInfoFrom(const std::string& headUrlKeyword, const std::string& buildDateKeyword);

std::string suiteRepositoryPath();
bool suiteIsTagged();
std::string suiteVersionTag();
bool suiteHasVersion();
bool suiteTagHasLetter();
bool suiteTagIsPlain();
int suiteVersionMajor();
int suiteVersionMinor();
char suiteVersionLetter();
std::string suiteVersionLabel();
std::string suiteBuildDateString();
timeval suiteBuildDate();
// The version tag as taken during static initialisation.
const std::string& suiteStartVersionTag();

// First lines of "suite_version.txt" and "suite_version_label.txt" in the system folder, read
// once; "Unknown" when a file is missing, unreadable or empty.
const std::string& suiteVersionFromFile();
const std::string& suiteVersionLabelFromFile();
std::string readSystemTextFile(const std::string& name);

// Hands this program's version tag and label to the socket layer, which announces them to every
// client of every server of the process (call once at start-up).
void suiteVersionToSockets();
