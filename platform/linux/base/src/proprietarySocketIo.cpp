// Blocking reads of exact byte counts from a connected socket.
#include "platform/linux/base/src/proprietarySocketIo.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace proprietarySocketIo {

size_t receiveChunk(int fd, void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::recv(fd, static_cast<char*>(buffer) + done, n - done, 0);
    if (got > 0) {
      done += static_cast<size_t>(got);
      continue;
    }
    if (got == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ECONNRESET) return 0;
    std::printf("ProprietarySocketCommon::receiveChunk() reports error: %i - %i (%s)- fd: %i, Size: %zu, nRead: %zu\n",
                static_cast<int>(got), error, std::strerror(error), fd, n, done);
    std::fflush(stdout);
    return 0;
  }
  return n;
}

}  // namespace proprietarySocketIo
