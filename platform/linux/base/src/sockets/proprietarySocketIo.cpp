// Socket reads and writes of exact byte counts.
#include "platform/linux/base/src/sockets/proprietarySocketIo.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace proprietarySocketIo {

namespace {

// One recv of up to n bytes: the count, or 0 when the connection ended (with a line for
// unexpected errors). EINTR is retried.
size_t receiveSome(int fd, char* out, size_t n, size_t wanted, size_t done) {
  for (;;) {
    const ssize_t got = ::recv(fd, out, n, 0);
    if (got > 0) return static_cast<size_t>(got);
    if (got == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ECONNRESET) return 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "ProprietarySocketCommon::receiveChunk() reports error: %i - %i (%s)- fd: %i, Size: %zu, nRead: %zu\n",
                  static_cast<int>(got), error, std::strerror(error), fd, wanted, done);
    std::cout << line << std::flush;
    return 0;
  }
}

}  // namespace

size_t receiveChunk(int fd, void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const size_t got = receiveSome(fd, static_cast<char*>(buffer) + done, n - done, n, done);
    if (got == 0) return 0;
    done += got;
  }
  return n;
}

TBufferedReader::TBufferedReader(int fd, size_t capacity)
    : fd_(fd), buffer_(new char[capacity]), capacity_(capacity) {}

TBufferedReader::~TBufferedReader() { delete[] buffer_; }

size_t TBufferedReader::receive(void* out, size_t n) {
  char* target = static_cast<char*>(out);
  size_t done = 0;
  while (done < n) {
    if (begin_ < end_) {
      const size_t take = std::min(end_ - begin_, n - done);
      std::memcpy(target + done, buffer_ + begin_, take);
      begin_ += take;
      done += take;
      continue;
    }
    begin_ = end_ = 0;
    if (n - done >= capacity_) {
      const size_t got = receiveSome(fd_, target + done, n - done, n, done);
      if (got == 0) return 0;
      done += got;
    } else {
      const size_t got = receiveSome(fd_, buffer_, capacity_, n, done);
      if (got == 0) return 0;
      end_ = got;
    }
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
