// Fuzz target: the test VT's state machine under any messages from two working sets and any
// operator input (pool transfers, End of Object Pool, change commands and macros on the shadow,
// versions stored in a private folder, queries, maintenance and its time-out).
//
// Input: up to 96 steps of [head][uint16 length, little-endian][bytes]. Head bit 0: which of two
// working sets sends; bits 1-3: the clock advances by that many times 250 ms first; bit 4: the
// bytes are operator input instead (first byte the kind, then ids and values) rather than a
// message. The VT keeps at most its memory of pools, every message it sends is one of its own
// codes, and the message parser reads every message without reading past it.
// link: simvtserver simvtpool
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "sim/vt/server/vtMessages.h"
#include "sim/vt/server/vtServer.h"

using namespace SimVt;
using fuzzsupport::expect;

namespace {

constexpr size_t kMemory = 6000;

class TOutput : public TVtOutput {
public:
  void send(uint16_t, uint32_t pgn, uint8_t, const std::vector<uint8_t>& data) override {
    expect(!data.empty(), "an empty message");
    if (pgn == kPgnVtToEcu)
      expect(data[0] <= 8 || data[0] == Fc::EndOfObjectPool || data[0] >= 146, "a VT message with an ECU's code");
  }
};

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void operatorInput(TVtServer& vt, const uint8_t* p, size_t n, int64_t now) {
  if (n < 3) return;
  const uint16_t id = u16(p + 1);
  const uint8_t value = n > 3 ? p[3] : 0;
  std::string why;
  switch (p[0] % 7) {
    case 0: vt.operatorKey(id, value & 3, now, why); break;
    case 1: vt.operatorButton(id, value & 3, now, why); break;
    case 2: vt.operatorPoint(id, value * 2, value % 3, now, why); break;
    case 3: vt.operatorSelect(id, (value & 1) != 0, now, why); break;
    case 4: vt.operatorEsc(now, why); break;
    case 5: vt.operatorNumber(id, n > 6 ? static_cast<uint32_t>(u16(p + 3) | u16(p + 5) << 16) : value, now, why); break;
    default: vt.operatorString(id, std::string(reinterpret_cast<const char*>(p + 3), n - 3), now, why); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string versions = fuzzsupport::setUp() + "/versions";
  fuzzsupport::emptyFolder(versions);  // each input starts without stored versions
  TVtProfile profile;
  profile.memory = kMemory;
  TOutput output;
  TVtLog log(nullptr);
  TVtServer vt(profile, versions, output, log);
  const TWsIdentity sets[2] = {{0x10, 0x80, 0xA00C820000200001ull}, {0x11, 0x81, 0xA00C820000200002ull}};
  int64_t now = 0;
  size_t at = 0;
  for (int step = 0; step < 96 && at + 3 <= size; ++step) {
    const uint8_t head = data[at];
    size_t length = u16(data + at + 1);
    at += 3;
    if (length > size - at) length = size - at;
    // Each message in a buffer of its own size, so that reading past it is caught.
    const std::vector<uint8_t> bytes(data + at, data + at + length);
    at += length;
    now += 250 * ((head >> 1) & 7);
    vt.tick(now);
    if (head & 0x10) {
      operatorInput(vt, bytes.data(), bytes.size(), now);
    } else {
      (void)parseMessage(bytes.data(), bytes.size());
      vt.onMessage(sets[head & 1], bytes.data(), bytes.size(), now);
    }
    vt.tick(now);
    size_t used = 0;
    for (const auto& s : vt.sessions()) used += s.second.memoryUsed();
    expect(used <= kMemory, "more pool kept than the VT's memory");
  }
  return 0;
}
