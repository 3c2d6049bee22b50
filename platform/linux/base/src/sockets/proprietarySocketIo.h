// Socket reads and writes of exact byte counts, shared by the frame reader and the frame writers.
#pragma once

#include <sys/uio.h>

#include <cstddef>

namespace proprietarySocketIo {

// Reads exactly n bytes into buffer and returns n; returns 0 when the peer closed or reset the
// connection or the read failed (bytes already read are then lost). EINTR is retried. Unexpected
// errors print one line on standard output; an orderly close or a reset prints nothing.
size_t receiveChunk(int fd, void* buffer, size_t n);

// Exact reads through a buffer: one recv takes in as many waiting frames as fit, so that a frame
// costs one system call instead of one for its header and one for its payload. Reads of at least
// the buffer's size go straight to the caller's memory.
class TBufferedReader {
public:
  explicit TBufferedReader(int fd, size_t capacity = 16 * 1024);
  TBufferedReader(const TBufferedReader&) = delete;
  TBufferedReader& operator=(const TBufferedReader&) = delete;
  ~TBufferedReader();
  // As receiveChunk: n, or 0 when the connection was closed, reset or failed.
  size_t receive(void* out, size_t n);

private:
  int fd_;
  char* buffer_;
  size_t capacity_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

// Writes every byte of the parts (the array is consumed), continuing after partial writes and
// EINTR. False when the socket fails or makes no progress within its send time-out; errno tells.
bool sendAll(int fd, iovec* parts, size_t count);

// Writes what the socket takes without waiting; returns the bytes written. error is 0, EAGAIN when
// the socket is full, or the error that failed the write.
size_t sendSome(int fd, iovec* parts, size_t count, int& error);

}  // namespace proprietarySocketIo
