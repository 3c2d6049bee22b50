// The process-wide debug log: categorised, levelled messages handed to a writer.
//
// Interim interface: the full log (writer thread, configuration files, rules) replaces the body of
// this file; the entry points below and the CDEBUG_* macros keep their form.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

enum CDebugLevel : int32_t {
  LEV_DEBUG = 0,
  LEV_WARNING = 1,
  LEV_CRITICAL = 2,
  LEV_LOGGING = 3,
  LEV_INFO = 4,
  LEV_FATAL = 5,
  LEV_NO = 6,
};

class Cdebug {
public:
  static Cdebug& getInstance();

  bool isEnabled(const std::string& category, int32_t level);
  void log(int32_t level, const std::string& category, int32_t line, const std::string& file,
           const std::string& function, const std::string& message);
  void logf(int32_t level, const std::string& category, int32_t line, const std::string& file,
            const std::string& function, const char* format, ...) __attribute__((format(printf, 7, 8)));
  void logStream(int32_t level, const std::string& category, int32_t line, const std::string& file,
                 const std::string& function, const std::ostringstream& stream);
  void setEnabled(bool enabled);
  void flush();

private:
  Cdebug() = default;
};

// The calling convention of the whole system: ask first, compose only when enabled.
#define CDEBUG_LOGF(level, category, ...)                                                        \
  do {                                                                                           \
    Cdebug& cdebugInstance_ = Cdebug::getInstance();                                             \
    if (cdebugInstance_.isEnabled((category), (level)))                                          \
      cdebugInstance_.logf((level), (category), __LINE__, __FILE__, __func__, __VA_ARGS__);      \
  } while (0)

#define CDEBUG_LOG(level, category, text)                                                        \
  do {                                                                                           \
    Cdebug& cdebugInstance_ = Cdebug::getInstance();                                             \
    if (cdebugInstance_.isEnabled((category), (level)))                                          \
      cdebugInstance_.log((level), (category), __LINE__, __FILE__, __func__, (text));            \
  } while (0)

// Streams: CDEBUG_STREAM(LEV_DEBUG, "cDefault", "value " << v);
#define CDEBUG_STREAM(level, category, expr)                                                     \
  do {                                                                                           \
    Cdebug& cdebugInstance_ = Cdebug::getInstance();                                             \
    if (cdebugInstance_.isEnabled((category), (level))) {                                        \
      std::ostringstream cdebugStream_;                                                          \
      cdebugStream_ << expr;                                                                     \
      cdebugInstance_.logStream((level), (category), __LINE__, __FILE__, __func__, cdebugStream_); \
    }                                                                                            \
  } while (0)
