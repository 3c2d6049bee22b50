// The small log interface of the layers below the debug log: they log through it, and the debug
// log installs itself behind it, so the lower layers never include the debug log.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// The six levels of the system's log, shared by the debug log and the layers below it.
enum CDebugLevel : int32_t {
  LEV_DEBUG = 0,
  LEV_WARNING = 1,
  LEV_CRITICAL = 2,
  LEV_LOGGING = 3,
  LEV_INFO = 4,
  LEV_FATAL = 5,
  LEV_NO = 6,
};

namespace libbase {

// Whether a message of the category and level would be written.
using TLogEnabledFunction = bool (*)(const char* category, int32_t level);
// Writes one message.
using TLogWriteFunction = void (*)(int32_t level, const char* category, int32_t line, const char* file,
                                   const char* function, const std::string& message);

// Installs the sink (both null: back to the default). The debug log installs itself when it is
// linked; until then, or without it, warnings and more severe messages go to standard error and
// the rest is dropped.
void setLogSink(TLogEnabledFunction enabled, TLogWriteFunction write);

bool logEnabled(const char* category, int32_t level);
void logWrite(int32_t level, const char* category, int32_t line, const char* file, const char* function,
              const std::string& message);

}  // namespace libbase

// Ask first, compose only when enabled (the same convention as the debug log's macros).
#define LIBBASE_LOG_STREAM(level, category, expr)                                  \
  do {                                                                            \
    if (::libbase::logEnabled((category), (level))) {                             \
      std::ostringstream libbaseLogStream_;                                       \
      libbaseLogStream_ << expr;                                                  \
      ::libbase::logWrite((level), (category), __LINE__, __FILE__, __func__,      \
                          libbaseLogStream_.str());                               \
    }                                                                             \
  } while (0)
