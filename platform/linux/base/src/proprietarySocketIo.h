// Socket reads and writes of exact byte counts, shared by the frame reader and the frame writers.
#pragma once

#include <sys/uio.h>

#include <cstddef>

namespace proprietarySocketIo {

// Reads exactly n bytes into buffer and returns n; returns 0 when the peer closed or reset the
// connection or the read failed (bytes already read are then lost). EINTR is retried. Unexpected
// errors print one line on standard output; an orderly close or a reset prints nothing.
size_t receiveChunk(int fd, void* buffer, size_t n);

// Writes every byte of the parts (the array is consumed), continuing after partial writes and
// EINTR. False when the socket fails or makes no progress within its send time-out; errno tells.
bool sendAll(int fd, iovec* parts, size_t count);

// Writes what the socket takes without waiting; returns the bytes written. error is 0, EAGAIN when
// the socket is full, or the error that failed the write.
size_t sendSome(int fd, iovec* parts, size_t count, int& error);

}  // namespace proprietarySocketIo
