// Segmentation and reassembly of the proprietary protocol's 9- to 95-byte payloads.
#include "protocol/ISO11783/Proprietary/src/common/propSegments.h"

#include <algorithm>

namespace IsoProp {

namespace {
constexpr uint32_t kFirstFrameBytes = 5;  // payload bytes in the first frame
constexpr uint32_t kNextFrameBytes = 6;
}  // namespace

std::vector<TByteBuffer> segmentPayload(uint8_t counter, const TByteBuffer& payload) {
  std::vector<TByteBuffer> frames;
  const uint32_t n = payload.size();
  if (!isSegmented(n)) return frames;
  TByteBuffer first;
  first.putU8LE(MsgIdSegment);
  first.putU8LE(counter);
  first.putU8LE(static_cast<uint8_t>(n));
  first.append(payload.data(), kFirstFrameBytes);
  frames.push_back(first);
  uint8_t sequence = counter;
  for (uint32_t at = kFirstFrameBytes; at < n; at += kNextFrameBytes) {
    TByteBuffer frame;
    frame.putU8LE(MsgIdSegment);
    frame.putU8LE(++sequence);
    frame.append(payload.data() + at, std::min(kNextFrameBytes, n - at));
    frames.push_back(frame);
  }
  return frames;
}

bool TSegmentReassembler::feed(const TSegmentHeader& frameHeader, const uint8_t* frame, uint32_t length,
                               TSegmentHeader& header, TByteBuffer& message) {
  TSegmentRx& state = m_states[frameHeader.source];
  if (frame == nullptr || length < 2) {
    state = TSegmentRx();
    return false;
  }
  const uint8_t sequence = frame[1];
  if (state.busy && sequence == state.expected) {
    state.collected.append(frame + 2, length - 2);
  } else {
    state = TSegmentRx();
    if (length < 4 || (sequence & 0x0F) != 0) return false;
    const uint8_t total = frame[2];
    if (total == 0 || total > kSegmentedMax) return false;
    state.busy = true;
    state.expected = sequence;
    state.total = total;
    state.header = frameHeader;
    state.collected.append(frame + 3, length - 3);
  }
  if (state.collected.size() < state.total) {
    ++state.expected;
    return false;
  }
  header = state.header;
  message = std::move(state.collected);
  state = TSegmentRx();
  return true;
}

bool TSegmentReassembler::isBusy(uint16_t source) const {
  const auto it = m_states.find(source);
  return it != m_states.end() && it->second.busy;
}

std::size_t TSegmentReassembler::busyCount() const {
  std::size_t n = 0;
  for (const auto& entry : m_states) n += entry.second.busy ? 1 : 0;
  return n;
}

}  // namespace IsoProp
