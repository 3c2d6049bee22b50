// Blocking reads of exact byte counts from a connected socket, shared by the frame reader.
#pragma once

#include <cstddef>

namespace proprietarySocketIo {

// Reads exactly n bytes into buffer and returns n; returns 0 when the peer closed or reset the
// connection or the read failed (bytes already read are then lost). EINTR is retried. Unexpected
// errors print one line on standard output; an orderly close or a reset prints nothing.
size_t receiveChunk(int fd, void* buffer, size_t n);

}  // namespace proprietarySocketIo
