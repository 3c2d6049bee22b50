// The packet of the socket message layer: a 16-bit command and a byte payload, and its frame I/O.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/linux/base/src/sockets/libbaseData.h"

// Programs name this type ProprietarySocketCommon::TPacket (proprietarySocketCommon.h).
//
// Packets travel between threads as heap objects; whoever holds the pointer owns the packet.
class ProprietarySocketPacket {
public:
  // Frame header: total length (u32), command (u16), header length (u16), all big-endian.
  static constexpr uint32_t kHeaderSize = 8;
  // Largest payload a receiver accepts unless its connection is configured otherwise: the header
  // admits 4 GiB and the reader allocates what it announces, so a bound keeps one bad peer from
  // exhausting the process.
  static constexpr uint32_t kDefaultMaxPayload = 16u * 1024u * 1024u;

  explicit ProprietarySocketPacket(uint16_t command = 0) : command_(command) {}
  ProprietarySocketPacket(uint32_t size, uint16_t command) : payload_(size), command_(command) {}
  ProprietarySocketPacket(const ProprietarySocketPacket&) = default;
  ProprietarySocketPacket& operator=(const ProprietarySocketPacket&) = default;
  virtual ~ProprietarySocketPacket();

  uint32_t size() const { return payload_.size(); }
  uint16_t command() const { return command_; }
  void setCommand(uint16_t command) { command_ = command; }
  // First payload byte; null when the payload is empty.
  uint8_t* data() { return payload_.empty() ? nullptr : payload_.data(); }
  const uint8_t* data() const { return payload_.empty() ? nullptr : payload_.data(); }
  libbase::TData& payload() { return payload_; }
  const libbase::TData& payload() const { return payload_; }

  // Diagnostic print on standard output: title and command, then the first 12 payload bytes.
  void dump(const std::string& title = std::string()) const;

  // The frame bytes of this packet (header and payload), as sendPacket writes them.
  libbase::TData frame() const;
  void frameHeader(uint8_t (&header)[kHeaderSize]) const;
  // Writes the packet as one frame, continuing after partial writes and EINTR until every byte is
  // out. False when the socket failed or stalled (no progress within its send time-out); the frame
  // may then be cut, so the caller must end the connection to keep the stream in sync.
  bool sendPacket(int fd) const;
  // Reads one frame. False on a closed, reset or failed socket, on a malformed header (header
  // length below 8 or above the total length) and on a payload above maxPayload; the command is
  // then 0 and the payload empty.
  bool readPacket(int fd, uint32_t maxPayload = kDefaultMaxPayload);
  // The same from a source of exact byte counts (returns n, or 0 when the connection failed); fd
  // only names the connection in messages.
  using TChunkReader = std::function<size_t(void* buffer, size_t n)>;
  bool readPacket(const TChunkReader& receive, uint32_t maxPayload, int fd);

private:
  libbase::TData payload_;
  uint16_t command_ = 0;
};
