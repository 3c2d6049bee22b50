// Writing a whole buffer to a file descriptor with nothing but write(2): safe in a signal handler
// and between fork and exec, where the streams are not.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace threadfunc {

// Writes length bytes of text, again after an interruption; stops at the first error.
inline void writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace threadfunc
