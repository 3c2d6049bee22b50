// Fuzz target: the proprietary protocol's reassembly of its own segment frames from any frames
// of several senders, and the segmentation of any payload.
//
// Input: a series of frames, each a header byte (low 2 bits the sender, the upper bits the frame
// length 0..8 after a modulo) and that many bytes. A completed message never exceeds 95 bytes
// plus one frame's spill, and a payload of 9 to 95 bytes cut by segmentPayload must come back
// whole through a reassembler of its own.
// link: isoprop pulsara isobase base linuxbase rtkernel
#include <cstdint>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/Proprietary/src/common/propSegments.h"

using fuzzsupport::expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IsoProp::TSegmentReassembler rx;
  size_t at = 0;
  while (at < size) {
    const uint8_t head = data[at++];
    const uint32_t length = static_cast<uint32_t>((head >> 2) % 9);
    if (at + length > size) break;
    IsoProp::TSegmentHeader frame;
    frame.source = head & 3;
    IsoProp::TSegmentHeader header;
    TByteBuffer message;
    if (rx.feed(frame, data + at, length, header, message)) {
      // At most the announced total less one byte plus a whole last frame of 6.
      expect(message.size() >= 1 && message.size() <= IsoProp::kSegmentedMax + 5,
             "reassembled length within one frame of the announced total");
      expect(header.source == frame.source, "a message keeps its sender");
    }
    at += length;
  }

  const TByteBuffer payload(data, size);
  const std::vector<TByteBuffer> frames = IsoProp::segmentPayload(size > 0 ? data[0] & 0xF0 : 0, payload);
  expect(frames.empty() == !IsoProp::isSegmented(payload.size()), "segmented exactly the 9 to 95 byte payloads");
  IsoProp::TSegmentReassembler back;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    expect(frames[k].size() <= 8, "frames of at most 8 bytes");
    IsoProp::TSegmentHeader header;
    TByteBuffer message;
    const bool done = back.feed(IsoProp::TSegmentHeader(), frames[k].data(), frames[k].size(), header, message);
    expect(done == (k + 1 == frames.size()), "complete with the last frame only");
    if (done) expect(message == payload, "round trip");
  }
  return 0;
}
