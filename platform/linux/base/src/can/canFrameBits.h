// The length of a classic CAN frame on the wire, stuff bits counted, for bus timing and load.
#pragma once

#include <linux/can.h>

#include <cstdint>

namespace libbase {

// Bits a data or remote frame occupies on the bus: start of frame to the end of the CRC with
// the stuff bits that its actual content needs, then CRC delimiter, acknowledge slot and
// delimiter, end of frame and the 3-bit intermission. An 8-byte extended frame without stuff bits
// takes 131 bits, a standard one 111 bits.
uint32_t canFrameBits(const can_frame& frame);

// The time in nanoseconds that many bits take at a bit rate (bit/s, not 0).
inline int64_t canBitsToNs(uint64_t bits, uint32_t bitrate) {
  return static_cast<int64_t>(bits * 1000000000ull / bitrate);
}

}  // namespace libbase
