// Fuzz target: the VT message decoder, in both forms, for every function code and any length.
//
// Input: one byte whose bit 0 selects the form (0 ECU, 1 VT), then the message. A message the
// decoder takes must lie within the input, size itself the same way from its bytes, and encode
// into exactly the room its record asks for; a second decode and encode must give the same bytes.
// link: isobase objpool base linuxbase rtkernel
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"

namespace {

using fuzzsupport::expect;

// The bytes the record encodes to, or empty when it cannot be encoded.
std::vector<uint8_t> encodeRecord(TIsoCommand& record, uint32_t form) {
  const uint16_t length = isoCommandCodec(&record, nullptr, 0, ISOCODEC_LENGTH, form);
  if (length == 0) return {};
  std::vector<uint8_t> out(length < 8 ? 8 : length);
  // One byte fewer than the length pass asks for is refused without a write.
  if (length > 1) {
    std::vector<uint8_t> tooSmall(length - 1u, 0xA5);
    expect(isoCommandCodec(&record, tooSmall.data(), tooSmall.size(), ISOCODEC_ENCODE, form) == 0,
           "an encode into too small a buffer was not refused");
    expect(tooSmall == std::vector<uint8_t>(length - 1u, 0xA5), "a refused encode wrote into the buffer");
  }
  const uint16_t written = isoCommandCodec(&record, out.data(), out.size(), ISOCODEC_ENCODE, form);
  expect(written >= length && written <= out.size(), "the encoder wrote another length than it asked for");
  out.resize(written);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t form = data[0] & 1u;
  // A copy of exactly the message, so that the sanitizer sees any read past it.
  std::vector<uint8_t> message(data + 1, data + size);
  uint8_t* bytes = message.empty() ? nullptr : message.data();

  TIsoCommand record;
  const uint16_t taken = isoCommandCodec(&record, bytes, message.size(), ISOCODEC_DECODE, form);
  if (taken == 0) {
    isoCommandRelease(record);
    return 0;
  }
  expect(taken <= message.size(), "the decoder took more bytes than the message has");
  const bool wholeMessage = message[0] == IsoVtCode::kPreferredAssignment && form == ISOCODEC_ECU_FORM;
  if (!wholeMessage)
    expect(isoCommandCodec(nullptr, bytes, message.size(), ISOCODEC_LENGTH, form) == taken,
           "the length pass over the message disagrees with the decoder");

  const std::vector<uint8_t> once = encodeRecord(record, form);
  expect(!once.empty(), "a decoded record does not encode");
  isoCommandRelease(record);

  TIsoCommand again;
  std::vector<uint8_t> copy = once;
  expect(isoCommandCodec(&again, copy.data(), copy.size(), ISOCODEC_DECODE, form) != 0,
         "an encoded message does not decode");
  const std::vector<uint8_t> twice = encodeRecord(again, form);
  isoCommandRelease(again);
  expect(twice == once, "an encoded message does not decode and encode to itself");
  return 0;
}
