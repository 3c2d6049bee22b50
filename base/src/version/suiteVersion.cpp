// Which release of the software suite the program belongs to: build-time keywords and the installed suite files.
#include "base/src/version/suiteVersion.h"

#include "platform/linux/base/src/util/stringFormat.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

#ifndef SUITE_HEAD_URL_KEYWORD
#define SUITE_HEAD_URL_KEYWORD "$HeadURL: svn://velmora/usr/local/Repository/trunk/base/src/suiteVersion.cpp $"
#endif
#ifndef SUITE_BUILD_DATE_KEYWORD
#define SUITE_BUILD_DATE_KEYWORD "!Build Date: 1901-01-01 00:00:00 UTC!"
#endif

namespace {
std::string repositoryPathOf(const std::string& keyword) {
  const std::vector<std::string> parts = stringSplit(keyword, "/");
  for (std::size_t i = 0; i + 5 < parts.size(); ++i) {
    if (parts[i] == "usr" && parts[i + 1] == "local" && parts[i + 2] == "Repository") {
      if (parts[i + 3] == "branches" || parts[i + 3] == "tags") return parts[i + 3] + "/" + parts[i + 4];
      return std::string();
    }
  }
  return std::string();
}

std::string versionTagOf(const std::string& repositoryPath) {
  if (!stringStartsWith(repositoryPath, "tags/")) return std::string();
  const std::vector<std::string> parts = stringSplit(repositoryPath, "-");
  if (parts.size() <= 2) return std::string();
  std::string tag = parts.back();
  for (char& c : tag)
    if (c == '_') c = '.';
  return tag;
}

std::string labelOf(const std::string& repositoryPath, const std::string& versionTag, const std::string& buildDateText) {
  if (repositoryPath.empty()) return "Dev-trunk " + buildDateText;
  std::string label;
  const std::vector<std::string> parts = stringSplit(repositoryPath, "/");
  if (parts.size() > 1) {
    if (parts[0] == "branches") {
      label = "Dev-" + parts[1] + " " + buildDateText;
    } else if (parts[0] == "tags") {
      const std::vector<std::string> pieces = stringSplit(parts[1], "-");
      for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
        if (pieces[k] != "Ver") continue;
        label = stringJoin(std::vector<std::string>(pieces.begin(), pieces.begin() + static_cast<long>(k)), "-");
        if (!label.empty()) label += " " + versionTag;
        break;
      }
    }
  }
  if (label.empty()) label = "Dev-unknown TAG " + buildDateText;
  return label;
}

timeval buildDateOf(const std::string& text) {
  auto number = [&text](std::size_t first, std::size_t count) {
    int value = 0;
    for (std::size_t i = first; i < first + count; ++i) value = value * 10 + (i < text.size() ? text[i] - '0' : 0);
    return value;
  };
  tm broken = {};
  broken.tm_year = number(0, 4) - 1900;
  broken.tm_mon = number(5, 2) - 1;
  broken.tm_mday = number(8, 2);
  broken.tm_hour = number(11, 2);
  broken.tm_min = number(14, 2);
  broken.tm_sec = number(17, 2);
  timeval record;
  record.tv_sec = timegm(&broken);
  record.tv_usec = 0;
  return record;
}

const TSuiteVersionInfo& compiledInfo() {
  static const TSuiteVersionInfo info = suiteVersionInfoFrom(SUITE_HEAD_URL_KEYWORD, SUITE_BUILD_DATE_KEYWORD);
  return info;
}

const std::string startVersionTag = compiledInfo().versionTag;

struct CachedFile {
  std::mutex lock;
  std::string text;
};

const std::string& cachedSystemFile(CachedFile& cache, const char* name) {
  std::lock_guard<std::mutex> guard(cache.lock);
  if (cache.text.empty()) cache.text = readSystemTextFile(name);
  return cache.text;
}
}  // namespace

TSuiteVersionInfo suiteVersionInfoFrom(const std::string& headUrlKeyword, const std::string& buildDateKeyword) {
  TSuiteVersionInfo info;
  info.repositoryPath = repositoryPathOf(headUrlKeyword);
  info.isTagged = stringStartsWith(info.repositoryPath, "tags/");
  info.versionTag = versionTagOf(info.repositoryPath);
  info.hasVersion = !info.versionTag.empty();
  const char last = info.versionTag.empty() ? '\0' : info.versionTag.back();
  info.tagHasLetter = info.isTagged && last >= 'a' && last <= 'z';
  info.tagIsPlain = info.isTagged && !info.tagHasLetter;
  const std::size_t dot = info.versionTag.find('.');
  if (info.isTagged && dot != std::string::npos) {
    info.major = std::atoi(info.versionTag.substr(0, dot).c_str());
    info.minor = std::atoi(info.versionTag.substr(dot + 1).c_str());
  }
  info.letter = info.tagHasLetter ? last : '\0';
  info.buildDateText = buildDateKeyword.size() > 13 ? buildDateKeyword.substr(13, 23) : std::string();
  info.label = labelOf(info.repositoryPath, info.versionTag, info.buildDateText);
  info.buildDate = buildDateOf(info.buildDateText);
  return info;
}

std::string suiteRepositoryPath() { return compiledInfo().repositoryPath; }
bool suiteIsTagged() { return compiledInfo().isTagged; }
std::string suiteVersionTag() { return compiledInfo().versionTag; }
bool suiteHasVersion() { return compiledInfo().hasVersion; }
bool suiteTagHasLetter() { return compiledInfo().tagHasLetter; }
bool suiteTagIsPlain() { return compiledInfo().tagIsPlain; }
int suiteVersionMajor() { return compiledInfo().major; }
int suiteVersionMinor() { return compiledInfo().minor; }
char suiteVersionLetter() { return compiledInfo().letter; }
std::string suiteVersionLabel() { return compiledInfo().label; }
std::string suiteBuildDateString() { return compiledInfo().buildDateText; }
timeval suiteBuildDate() { return compiledInfo().buildDate; }
const std::string& suiteStartVersionTag() { return startVersionTag; }

const std::string& suiteVersionFromFile() {
  static CachedFile cache;
  return cachedSystemFile(cache, "suite_version.txt");
}

const std::string& suiteVersionLabelFromFile() {
  static CachedFile cache;
  return cachedSystemFile(cache, "suite_version_label.txt");
}

std::string readSystemTextFile(const std::string& name) {
  std::string line;
  const int16_t handle = filefunc::fileOpenRead(combinePath(clSystemDir(), name));
  if (handle >= 0) {
    filefunc::fileReadLine(static_cast<int>(handle), line, 1024);
    filefunc::fileClose(static_cast<int>(handle));
  }
  return line.empty() ? std::string("Unknown") : line;
}

void suiteVersionToSockets() {
  ProprietarySocketServer::setApplicationInfo(std::string(), suiteStartVersionTag(), suiteVersionLabel());
}
