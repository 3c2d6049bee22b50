// Fuzz target: OEM2 messages as the bridge's server receives them, from the OEM controller, a
// second controller of the maker, a foreign one or an unknown handle, in any order and with any
// bytes, handed to receiveMsg as the transport's receive thread would. Whatever the server sends
// must be one of its own messages, to its client only, at most eight bytes long.
//
// Input: records of a header byte (bits 0-1 the source: client, second maker, foreign, unknown;
// bits 2-5 the data length, 0 to 15) and that many data bytes (fewer at the end of the input).
// link: isoprop pulsara isobase base linuxbase rtkernel
#include <cstdint>
#include <set>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"
#include "protocol/ISO11783/Proprietary/tests/fakeHost.h"

namespace {

using fuzzsupport::expect;

constexpr uint16_t kClient = 0x10;
constexpr uint16_t kSecondMaker = 0x11;
constexpr uint16_t kForeign = 0x20;
constexpr uint16_t kUnknown = 0x30;

class TCountingServer : public IsoFriendly::Oem2Server {
public:
  explicit TCountingServer(Isobus::IsobusHost& host) : Oem2Server("OEM2", &host) {}
  ~TCountingServer() override { stopServer(); }
  void notify(uint8_t kind, uint16_t) override {
    expect(kind < NotificationKinds, "notification kind out of range");
    ++notices;
  }
  uint32_t notices = 0;
};

const std::set<uint8_t>& transmitIds() {
  static const std::set<uint8_t> ids = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x12, 0x14, 0x15, 0x16, 0x1A, 0x1B,
                                        0x1C, 0x1D, 0x1E, 0x1F, 0x25, 0x26, 0x30, 0x41, 0x42, 0x44, 0x45, 0x46, 0x47};
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::setUp();
  proptest::TFakeHost host;
  host.addPeer(kClient, proptest::nameOf(proptest::kOwnManufacturer, 0x100));
  host.addPeer(kSecondMaker, proptest::nameOf(proptest::kOwnManufacturer, 0x101));
  host.addPeer(kForeign, proptest::nameOf(0x123, 0x102));
  {
    TCountingServer server(host);
    server.setClientAddress(kClient);
    const uint16_t sources[4] = {kClient, kSecondMaker, kForeign, kUnknown};
    size_t at = 0;
    while (at < size) {
      const uint8_t header = data[at++];
      const size_t length = std::min<size_t>((header >> 2) & 0x0F, size - at);
      TIsoPg pg;
      pg.pgn = 0xEF00;
      pg.source = sources[header & 3];
      pg.destination = host.getOwnHandle();
      pg.data.assign(data + at, data + at + length);
      at += length;
      server.receiveMsg(pg);
    }
  }
  for (const proptest::TSent& s : host.sent) {
    expect(s.pg.destination == kClient, "sent to another than the client");
    expect(!s.pg.data.empty() && s.pg.data.size() <= 8, "message length out of range");
    expect(transmitIds().count(s.pg.data[0]) != 0, "message id the server does not send");
  }
  return 0;
}
