// Bit length of a CAN frame: the frame's bit sequence is built, its CRC computed and stuffing counted.
#include "platform/linux/base/src/can/canFrameBits.h"

namespace libbase {

namespace {

// The bits from start of frame to the last CRC bit, most significant bit of each field first.
class TBitSequence {
public:
  void put(uint32_t value, unsigned width) {
    for (unsigned i = width; i-- > 0;) m_bits[m_count++] = static_cast<uint8_t>((value >> i) & 1u);
  }
  unsigned count() const { return m_count; }
  uint8_t operator[](unsigned i) const { return m_bits[i]; }

private:
  uint8_t m_bits[160] = {};
  unsigned m_count = 0;
};

uint16_t crc15(const TBitSequence& bits) {
  uint16_t crc = 0;
  for (unsigned i = 0; i < bits.count(); ++i) {
    const bool next = (bits[i] != 0) != ((crc & 0x4000u) != 0);
    crc = static_cast<uint16_t>((crc << 1) & 0x7FFFu);
    if (next) crc ^= 0x4599u;
  }
  return crc;
}

}  // namespace

uint32_t canFrameBits(const can_frame& frame) {
  const bool remote = (frame.can_id & CAN_RTR_FLAG) != 0;
  const unsigned length = frame.len > CAN_MAX_DLEN ? CAN_MAX_DLEN : frame.len;
  TBitSequence bits;
  bits.put(0, 1);  // start of frame
  if ((frame.can_id & CAN_EFF_FLAG) != 0) {
    const uint32_t id = frame.can_id & CAN_EFF_MASK;
    bits.put(id >> 18, 11);
    bits.put(1, 1);  // substitute remote request
    bits.put(1, 1);  // identifier extension
    bits.put(id & 0x3FFFFu, 18);
    bits.put(remote ? 1 : 0, 1);
    bits.put(0, 2);  // r1, r0
  } else {
    bits.put(frame.can_id & CAN_SFF_MASK, 11);
    bits.put(remote ? 1 : 0, 1);
    bits.put(0, 2);  // identifier extension, r0
  }
  bits.put(length, 4);
  if (!remote) {
    for (unsigned i = 0; i < length; ++i) bits.put(frame.data[i], 8);
  }
  bits.put(crc15(bits), 15);

  // A stuff bit follows every run of five equal bits and starts the next run itself.
  unsigned stuffBits = 0;
  unsigned run = 1;
  uint8_t last = bits[0];
  for (unsigned i = 1; i < bits.count(); ++i) {
    if (bits[i] == last) {
      if (++run == 5) {
        ++stuffBits;
        last = static_cast<uint8_t>(!last);
        run = 1;
      }
    } else {
      last = bits[i];
      run = 1;
    }
  }
  return bits.count() + stuffBits + 1 + 2 + 7 + 3;
}

}  // namespace libbase
