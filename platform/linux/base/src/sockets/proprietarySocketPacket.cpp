// Packet of the socket message layer: diagnostic dump and the frame codec on a connected socket.
#include "platform/linux/base/src/sockets/proprietarySocketPacket.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <iostream>
#include <new>
#include <sstream>

#include "platform/linux/base/src/sockets/proprietarySocketIo.h"

ProprietarySocketPacket::~ProprietarySocketPacket() = default;

void ProprietarySocketPacket::dump(const std::string& title) const {
  std::ostringstream out;
  out << title << "TPacket command: " << command_ << "\n";
  const uint32_t shown = payload_.size() < 12 ? payload_.size() : 12;
  for (uint32_t i = 0; i < shown; ++i) {
    const uint8_t b = payload_[i];
    char line[64];
    std::snprintf(line, sizeof line, "%4u: %3u - %02X : '%c'\n", i + 1, static_cast<unsigned>(b),
                  static_cast<unsigned>(b), (b < 0x20 || b > 0x7F) ? '.' : static_cast<char>(b));
    out << line;
  }
  std::cout << out.str() << std::flush;
}

namespace {
void putHeader(uint8_t* header, uint32_t payloadSize, uint16_t command) {
  const uint32_t total = payloadSize + ProprietarySocketPacket::kHeaderSize;
  header[0] = static_cast<uint8_t>(total >> 24);
  header[1] = static_cast<uint8_t>(total >> 16);
  header[2] = static_cast<uint8_t>(total >> 8);
  header[3] = static_cast<uint8_t>(total);
  header[4] = static_cast<uint8_t>(command >> 8);
  header[5] = static_cast<uint8_t>(command);
  header[6] = 0;
  header[7] = static_cast<uint8_t>(ProprietarySocketPacket::kHeaderSize);
}
}  // namespace

libbase::TData ProprietarySocketPacket::frame() const {
  uint8_t header[kHeaderSize];
  putHeader(header, payload_.size(), command_);
  libbase::TData bytes;
  bytes.reserve(kHeaderSize + payload_.size());
  bytes.append(header, kHeaderSize);
  bytes.append(payload_);
  return bytes;
}

bool ProprietarySocketPacket::sendPacket(int fd) const {
  if (fd < 0) return false;
  uint8_t header[kHeaderSize];
  putHeader(header, payload_.size(), command_);
  iovec parts[2];
  parts[0].iov_base = header;
  parts[0].iov_len = kHeaderSize;
  parts[1].iov_base = const_cast<uint8_t*>(payload_.data());
  parts[1].iov_len = payload_.size();
  // A frame cut in the middle would shift every later frame, so a short write is continued until
  // the whole frame is out; only a failing or stalled socket gives up.
  return proprietarySocketIo::sendAll(fd, parts, 2);
}

void ProprietarySocketPacket::frameHeader(uint8_t (&header)[kHeaderSize]) const {
  putHeader(header, payload_.size(), command_);
}

bool ProprietarySocketPacket::readPacket(int fd, uint32_t maxPayload) {
  return readPacket([fd](void* buffer, size_t n) { return proprietarySocketIo::receiveChunk(fd, buffer, n); },
                    maxPayload, fd);
}

bool ProprietarySocketPacket::readPacket(const TChunkReader& receive, uint32_t maxPayload, int fd) {
  auto fail = [this]() {
    command_ = 0;
    payload_.clear();
    payload_.setCursor(0);
    return false;
  };
  auto report = [fd](const std::string& text) {
    std::cerr << "ProprietarySocketCommon::readPacket() fd " + std::to_string(fd) + ": " + text + ", connection ended\n"
              << std::flush;
  };
  uint8_t header[kHeaderSize];
  if (receive(header, kHeaderSize) != kHeaderSize) return fail();
  const uint32_t total = (static_cast<uint32_t>(header[0]) << 24) | (static_cast<uint32_t>(header[1]) << 16) |
                         (static_cast<uint32_t>(header[2]) << 8) | header[3];
  command_ = static_cast<uint16_t>((header[4] << 8) | header[5]);
  const uint32_t headerLength = static_cast<uint32_t>((header[6] << 8) | header[7]);
  // A header shorter than its own fixed fields or longer than the whole frame cannot be framed
  // reliably: the connection is ended rather than guessing where the next frame starts.
  if (headerLength < kHeaderSize || headerLength > total) {
    report("malformed frame header (total length " + std::to_string(total) + ", header length " +
           std::to_string(headerLength) + ", command " + std::to_string(command_) + ")");
    return fail();
  }
  const uint32_t payloadSize = total - headerLength;
  if (payloadSize > maxPayload) {
    report("frame of " + std::to_string(payloadSize) + " payload bytes exceeds the limit of " +
           std::to_string(maxPayload) + " (command " + std::to_string(command_) + ")");
    return fail();
  }
  // Further header bytes are allowed by the format and skipped.
  uint32_t extra = headerLength - kHeaderSize;
  uint8_t skip[256];
  while (extra > 0) {
    const uint32_t chunk = extra < sizeof skip ? extra : static_cast<uint32_t>(sizeof skip);
    if (receive(skip, chunk) != chunk) return fail();
    extra -= chunk;
  }
  try {
    payload_.resize(payloadSize);
  } catch (const std::bad_alloc&) {
    report("no memory for " + std::to_string(payloadSize) + " payload bytes");
    return fail();
  }
  payload_.setCursor(0);
  if (payloadSize > 0 && receive(payload_.data(), payloadSize) != payloadSize) return fail();
  return true;
}
