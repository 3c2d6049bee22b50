// Debug-log texts: level names, letters and colours, time stamps, path shortening, line format.
#include <cstdio>
#include <ctime>

#include "base/src/debuglog/cdebug.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

struct LevelInfo {
  const char* name;
  const char* letter;
  const char* colour;
};

const LevelInfo kLevels[6] = {
    {"debug", "D", "\x1b[1;32m"},   {"warning", "W", "\x1b[1;31m"}, {"critical", "C", "\x1b[1;31m"},
    {"logging", "L", "\x1b[1;36m"}, {"info", "I", "\x1b[1;33m"},    {"fatal", "F", "\x1b[1;31m"},
};
const char* const kColourReset = "\x1b[1;37m";

bool isLevel(int32_t level) { return level >= 0 && level <= 5; }

// The strftime expansion of the last second stamped on this thread. Plain data only, so that a
// stamp taken during the process's exit never meets a destroyed thread-local object.
struct StampCache {
  time_t second = -1;
  char format[48] = {};
  char text[128] = {};
};
thread_local StampCache tStampCache;

std::string expandLocalTime(const std::string& format, time_t seconds) {
  const bool cacheable = format.size() < sizeof tStampCache.format;
  if (cacheable && tStampCache.second == seconds && format == tStampCache.format) return tStampCache.text;
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return std::string();
  char small[120];
  std::string text;
  size_t n = std::strftime(small, sizeof small, format.c_str(), &local);
  if (n > 0) {
    text.assign(small, n);
  } else {
    // Either the expansion is empty or it did not fit: try once with room to spare.
    std::string large(4096, '\0');
    n = std::strftime(&large[0], large.size(), format.c_str(), &local);
    text.assign(large.data(), n);
  }
  if (cacheable && text.size() < sizeof tStampCache.text) {
    tStampCache.second = seconds;
    std::snprintf(tStampCache.format, sizeof tStampCache.format, "%s", format.c_str());
    std::snprintf(tStampCache.text, sizeof tStampCache.text, "%s", text.c_str());
  }
  return text;
}

}  // namespace

std::string cdebugLevelToString(int32_t level) { return isLevel(level) ? kLevels[level].name : "LEV_NO"; }

int32_t cdebugLevelFromString(const std::string& name) {
  for (int32_t level = 0; level <= 5; ++level)
    if (name == kLevels[level].name) return level;
  return LEV_NO;
}

std::string cdebugLevelLetter(int32_t level) { return isLevel(level) ? kLevels[level].letter : "U"; }

std::string cdebugColorize(int32_t level, const std::string& text) {
  if (!isLevel(level)) return text;
  return kLevels[level].colour + text + kColourReset;
}

std::string cdebugColorizedLetter(int32_t level) { return cdebugColorize(level, cdebugLevelLetter(level)); }

std::string cdebugLevelTypeName() { return "CDebugLevel"; }

std::string cdebugShortenPath(const std::string& path, int32_t depth) {
  std::string text = path;
  const size_t root = text.find("sw");
  if (root != std::string::npos) text.erase(0, root + 2);
  if (depth <= 0) return text;
  size_t end = text.size();
  size_t hit = std::string::npos;
  for (int32_t i = 0; i < depth && end > 0; ++i) {
    hit = text.rfind('/', end - 1);
    if (hit == std::string::npos || hit == 0) break;
    end = hit;
  }
  return hit == std::string::npos ? text : text.substr(hit + 1);
}

void CDebugMsgBuilder::set(const std::string& time, const std::string& category, int32_t level, int32_t line,
                           const std::string& file, const std::string& function, const std::string& message) {
  mMsg.time = time;
  mMsg.category = category;
  mMsg.level = level;
  mMsg.line = line;
  mMsg.file = file;
  mMsg.function = function;
  mMsg.message = message;
}

void CDebugMsgBuilder::set(const std::string& time, const std::string& category, int32_t level, int32_t line,
                           const std::string& file, const std::string& function,
                           const std::ostringstream& message) {
  set(time, category, level, line, file, function, message.str());
}

CDebugMsg CDebugMsgBuilder::message() {
  mMsg.message += mStream.str();
  mStream.str(std::string());
  mStream.clear();
  return mMsg;
}

std::string Cdebug::formatTimestamp(const std::string& format) {
  if (format.empty()) return std::string();
  if (format == "0") {
    char text[16];
    std::snprintf(text, sizeof text, "%7d", static_cast<int32_t>(rtkTimeMs()));
    return text;
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::string text = expandLocalTime(format, now.tv_sec);
  char millis[8];
  std::snprintf(millis, sizeof millis, ":%03ld", static_cast<long>(now.tv_nsec / 1000000) % 1000);
  return text + millis;
}

std::string Cdebug::formatLevel(bool colorize, int32_t level, const std::string& letter) const {
  return colorize ? cdebugColorize(level, letter) : cdebugLevelLetter(level);
}

std::string Cdebug::formatLine(const CDebugMsg& msg) const {
  std::string letter;
  std::string file;
  if (isLevel(msg.level)) {
    letter = cdebugLevelLetter(msg.level);
    const bool severe = msg.level == LEV_WARNING || msg.level == LEV_CRITICAL || msg.level == LEV_FATAL;
    file = cdebugShortenPath(msg.file, getOutputOption(severe ? OPT_PATH_DEPTH_SEVERE : OPT_PATH_DEPTH));
  }
  char line[16];
  std::snprintf(line, sizeof line, "%5d", msg.line);
  std::string text;
  text.reserve(msg.time.size() + msg.category.size() + file.size() + msg.function.size() + msg.message.size() + 40);
  text += '[';
  text += msg.time;
  text += ' ';
  text += formatLevel(getOutputOption(OPT_COLORIZER) != 0, msg.level, letter);
  text += "][";
  text += line;
  text += "][";
  text += msg.category;
  text += "] ";
  text += file;
  text += " - ";
  text += msg.function;
  text += "() - ";
  text += msg.message;
  return text;
}
