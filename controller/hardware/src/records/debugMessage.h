// One way for the hardware drivers to write to the debug log: the message is composed only when
// its category and level are enabled, and carries the class as source file and the operation's
// name as function.
#pragma once

#include <sstream>

#include "base/src/debuglog/cdebug.h"

// expr is streamed: HW_DEBUG_MESSAGE(LEV_WARNING, "cIIODevice", "IIODevice", "readBuffer", name << ": x");
#define HW_DEBUG_MESSAGE(level, category, sourceName, function, expr)                          \
  do {                                                                                         \
    Cdebug& hwDebugLog_ = Cdebug::getInstance();                                               \
    if (hwDebugLog_.isEnabled((category), (level))) {                                          \
      std::ostringstream hwDebugText_;                                                         \
      hwDebugText_ << expr;                                                                    \
      hwDebugLog_.log((level), (category), __LINE__, (sourceName), (function), hwDebugText_.str()); \
    }                                                                                          \
  } while (0)
