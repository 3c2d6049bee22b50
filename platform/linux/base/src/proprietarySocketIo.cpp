// Socket reads and writes of exact byte counts.
#include "platform/linux/base/src/proprietarySocketIo.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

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
    char line[256];
    std::snprintf(line, sizeof line,
                  "ProprietarySocketCommon::receiveChunk() reports error: %i - %i (%s)- fd: %i, Size: %zu, nRead: %zu\n",
                  static_cast<int>(got), error, std::strerror(error), fd, n, done);
    std::cout << line << std::flush;
    return 0;
  }
  return n;
}

namespace {

// Drops the first `done` bytes from the parts; returns how many parts are left.
size_t advance(iovec*& parts, size_t count, size_t done) {
  while (count > 0 && done >= parts->iov_len) {
    done -= parts->iov_len;
    ++parts;
    --count;
  }
  if (count > 0) {
    parts->iov_base = static_cast<char*>(parts->iov_base) + done;
    parts->iov_len -= done;
  }
  return count;
}

}  // namespace

bool sendAll(int fd, iovec* parts, size_t count) {
  count = advance(parts, count, 0);
  while (count > 0) {
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    count = advance(parts, count, static_cast<size_t>(sent));
  }
  return true;
}

size_t sendSome(int fd, iovec* parts, size_t count, int& error) {
  size_t total = 0;
  error = 0;
  count = advance(parts, count, 0);
  while (count > 0) {
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      error = (errno == EWOULDBLOCK) ? EAGAIN : errno;
      break;
    }
    total += static_cast<size_t>(sent);
    count = advance(parts, count, static_cast<size_t>(sent));
  }
  return total;
}

}  // namespace proprietarySocketIo
