// ISO 11783 identifiers and probe stamps.
#include "protocol/ISO11783/base/src/datalink/isoFrame.h"

IsoFrameFields isoFrameDecode(uint32_t identifier) {
  IsoFrameFields f;
  f.priority = static_cast<uint8_t>((identifier >> 26) & 0x7u);
  f.source = static_cast<uint8_t>(identifier & 0xFFu);
  const uint32_t field = (identifier >> 8) & ISO_PGN_MASK;
  if (isoPgnIsPdu1(field)) {
    f.destination = static_cast<uint8_t>(field & 0xFFu);
    f.pgn = field & ~0xFFu;
  } else {
    f.destination = 0xFF;
    f.pgn = field;
  }
  return f;
}

uint32_t isoFrameIdentifier(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source) {
  uint32_t field = pgn & ISO_PGN_MASK;
  if (isoPgnIsPdu1(field)) field = (field & ~0xFFu) | destination;
  return (static_cast<uint32_t>(priority & 0x7u) << 26) | (field << 8) | source;
}

uint32_t isoProbeTime(const uint8_t* data) {
  return static_cast<uint32_t>(data[3]) | (static_cast<uint32_t>(data[4]) << 8) |
         (static_cast<uint32_t>(data[5]) << 16) | (static_cast<uint32_t>(data[6]) << 24);
}

void isoProbeStamp(uint8_t* data, uint32_t nowUs) {
  for (int i = 0; i < 4; ++i) data[3 + i] = static_cast<uint8_t>(nowUs >> (8 * i));
}

void isoProbeResidence(uint8_t* data, uint32_t nowUs) { isoProbeStamp(data, nowUs - isoProbeTime(data)); }
