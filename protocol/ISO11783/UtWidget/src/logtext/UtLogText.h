// Texts as they go into a log line: control bytes and the backslash escaped.
//
// A text entered on the VT or set by the program is data: written as it is, a line end inside it
// would start a log line of its own, and the zero bytes of a UTF-16 text would cut the line.
#pragma once

#include <string>

namespace UtObjPool {

// Backslash as "\\", line ends as "\n" and "\r", other control bytes (zero included) and 0x7F as
// "\xHH"; every other byte as it is.
std::string logText(const std::string& text);

}  // namespace UtObjPool
