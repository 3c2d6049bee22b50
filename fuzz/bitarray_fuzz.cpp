// Fuzz target: the byte encodings of bit arrays as they arrive in messages: the compact form, the
// raw form in its modes, and arrays built from bytes with a fill value.
//
// Input: one control byte (bits 0..1 the raw mode, bit 2 the fill for the byte constructor),
// then the encoded bytes. Whatever a decoder makes of the bytes must encode and decode back to
// the same bits, fill and size; an array built from bytes must read each byte back.
// link: base linuxbase rtkernel
#include <cstdint>
#include <vector>

#include "base/src/values/bitArray.h"
#include "fuzz/fuzzSupport.h"

using fuzzsupport::expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] & 3;
  const bool fill = (data[0] & 4) != 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);

  BitArray compact;
  compact.decode(bytes);
  std::vector<uint8_t> encoded;
  compact.encode(encoded);
  BitArray again(true);
  again.decode(encoded);
  // Compared bit by bit: the raw form inside the compact one keeps words equal to the fill.
  expect((again ^ compact).isAll(false), "compact form: bits survive a second round");
  expect(again.size() == compact.size(), "compact form: size survives a second round");

  // Mode 0 reads a marker (with a size after 0xFC and 0xFD), which encoding mode 1 writes; the
  // other modes read and write the words alone.
  BitArray raw;
  raw.decodeRaw(bytes, 0, mode);
  std::vector<uint8_t> rawEncoded;
  raw.encodeRaw(rawEncoded, mode == 0 ? 1 : 2);
  BitArray rawAgain;
  rawAgain.decodeRaw(rawEncoded, 0, mode);
  expect(rawAgain.words() == raw.words(), "raw form: words survive a second round");
  expect(rawAgain.fillValue() == raw.fillValue(), "raw form: the fill survives a second round");

  const BitArray fromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), fill);
  std::vector<uint8_t> back(bytes.size());
  if (!bytes.empty()) fromBytes.getBytes(static_cast<uint32_t>(bytes.size() * 8), back.data(), 0);
  expect(back == bytes, "bytes read back from an array built from them");
  expect(fromBytes.get(static_cast<uint32_t>(bytes.size() * 8)) == fill, "bits after the bytes hold the fill");
  return 0;
}
