// The proprietary protocol's own segmentation: payloads of 9 to 95 bytes cut into frames of at
// most 8 bytes (message id 204), and the per-sender reassembly of such frames.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/linux/base/src/sockets/libbaseData.h"

namespace IsoProp {

constexpr uint32_t kPgnProprietaryA = 0xEF00;

// Message ids of the common layer (payload byte 0).
enum CommonMsgId : uint8_t {
  MsgIdRequest = 200,
  MsgIdGeneralResponse = 201,
  MsgIdServerName = 202,
  MsgIdSwVersion = 203,
  MsgIdSegment = 204,
  MsgIdConnect = 207,
  MsgIdAlive = 208,
};

constexpr uint32_t kSegmentedMin = 9;   // shorter payloads go as one frame
constexpr uint32_t kSegmentedMax = 95;  // longer ones go through the bus's transport protocol

inline bool isSegmented(uint32_t payloadSize) { return payloadSize >= kSegmentedMin && payloadSize <= kSegmentedMax; }

// The frames of one segmented message with counter c (its low nibble 0): [204, c, n, b0..b4],
// then [204, c + k, next up to 6 bytes]; the last frame is not padded. A payload outside 9..95
// gives no frames.
std::vector<TByteBuffer> segmentPayload(uint8_t counter, const TByteBuffer& payload);

// What travels with a reassembled message: the header of its first frame.
struct TSegmentHeader {
  uint8_t priority = 6;
  uint16_t source = 0xFFFE;
  uint16_t destination = 0xFFFE;
  uint32_t pgn = 0xFFFFF;
  uint8_t status = 0;
};

// Reassembly state per source handle. There is no time-out: an unfinished message waits for the
// next frame of its source, and any frame out of sequence starts over.
class TSegmentReassembler {
public:
  // Feeds one frame (payload byte 0 = 204). True when it completed a message: header is that of
  // its first frame, message holds every collected byte (extra bytes of the last frame stay at
  // its end).
  bool feed(const TSegmentHeader& frameHeader, const uint8_t* frame, uint32_t length, TSegmentHeader& header,
            TByteBuffer& message);
  bool isBusy(uint16_t source) const;
  std::size_t busyCount() const;

private:
  struct TSegmentRx {
    uint8_t total = 0;
    uint8_t expected = 0;
    bool busy = false;
    TSegmentHeader header;
    TByteBuffer collected;
  };
  std::map<uint16_t, TSegmentRx> m_states;
};

}  // namespace IsoProp
