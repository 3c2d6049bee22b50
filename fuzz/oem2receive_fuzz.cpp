// Fuzz target: OEM2 messages as the bridge's server receives them, from the OEM controller, a
// second controller of the maker, a foreign one or an unknown handle, in any order and with any
// bytes, handed to receiveMsg as the transport's receive thread would: every id, the multi-part
// sets (boom configuration, compact rates, individual PWM and rates) broken off, out of order or
// without end included. The server has the bridge's capabilities (240 sections, 20 rates) and 64
// solenoids. Whatever the server sends must be one of its own messages, to its client only, at
// most eight bytes long, a boom configuration answer 0 or 1; a published PWM set of more segments
// than the rates allow is held at one level; a published rate set keeps to the rates allowed; both
// are valid segments that follow each other from nozzle 1 on, the PWM set over the boom's nozzles
// exactly; a pressure scaled by 10 never wraps.
//
// Input: records of a header byte (bits 0-1 the source: client, second maker, foreign, unknown;
// bits 2-5 the data length, 0 to 15) and that many data bytes (fewer at the end of the input).
// link: isoprop pulsara isobase base linuxbase rtkernel
#include <cstdint>
#include <limits>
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
  explicit TCountingServer(Isobus::IsobusHost& host) : Oem2Server("OEM2", &host) { start(); }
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

// The 32-bit value at the position as the server reads it: a value cut by the end of the data is
// built from the bytes present, most significant first.
uint32_t u32At(const TIsoPg& pg, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = at; i < at + 4 && i < pg.data.size(); ++i) v = v << 8 | pg.data[i];
  return v;
}

uint32_t timesTen(uint32_t v) {
  const uint64_t product = static_cast<uint64_t>(v) * 10;
  return product > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(product);
}

constexpr uint32_t kMaxRates = 20;

// Valid segments, each starting right after the one before, the first at nozzle 1.
template <class Profile>
void expectSegmentsInOrder(const Profile& profile, const char* what) {
  uint32_t next = 1;
  for (const auto& segment : profile.segments()) {
    expect(segment.isValid() && segment.getFirst() == next, what);
    next = segment.getLast() + 1u;
  }
}

// The pressures a message from the client sets: id, getter.
struct TPressure {
  uint8_t id;
  uint32_t (IsoFriendly::Oem2Server::*get)() const;
};
const TPressure kPressures[] = {{0x11, &IsoFriendly::Oem2Server::getTargetPressure},
                                {0x20, &IsoFriendly::Oem2Server::getMaxSensorPressure},
                                {0x2D, &IsoFriendly::Oem2Server::getJumpPointPressure}};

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
    server.setCapabilities(240, kMaxRates, 0x82);
    server.setSolenoidsDetected(64);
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
      uint32_t before[3];
      for (int i = 0; i < 3; ++i) before[i] = (server.*kPressures[i].get)();
      server.receiveMsg(pg);
      // A pressure changes only to the received value times 10, held at the top.
      for (int i = 0; i < 3; ++i) {
        const uint32_t now = (server.*kPressures[i].get)();
        expect(now == before[i] || (!pg.data.empty() && pg.data[0] == kPressures[i].id && pg.source == kClient &&
                                    now == timesTen(u32At(pg, 1))),
               "a pressure other than the received one times 10");
      }
      // A published PWM set covers the boom; one of more segments than the rates allow is held
      // at one level.
      const Pulsara::TPwmRangeProfile pwm = server.getIndividualPwm();
      expectSegmentsInOrder(pwm, "a PWM set of invalid or unordered segments");
      expect(!pwm.hasSegments() || pwm.getLastNozzle() == server.getRxMaxNumberOfLocations(),
             "a PWM set that does not end at the boom's last nozzle");
      if (pwm.getSegmentCount() > kMaxRates) {
        for (const Pulsara::TPwmRangeSegment& segment : pwm.segments()) {
          expect(segment.getFirstPwm() == pwm.getFirstPwm() && segment.getLastPwm() == pwm.getFirstPwm(),
                 "a PWM set of too many segments not held at one level");
        }
      }
      // A published rate set keeps to the rates allowed.
      const Pulsara::TApplicationRateProfile rate = server.getTargetApplicationRate();
      expectSegmentsInOrder(rate, "a rate set of invalid or unordered segments");
      expect(rate.getSegmentCount() <= kMaxRates, "a rate set of more segments than the rates allow");
    }
  }
  for (const proptest::TSent& s : host.sent) {
    expect(s.pg.destination == kClient, "sent to another than the client");
    expect(!s.pg.data.empty() && s.pg.data.size() <= 8, "message length out of range");
    expect(transmitIds().count(s.pg.data[0]) != 0, "message id the server does not send");
    if (s.pg.data[0] == 0x42) expect(s.pg.data.size() >= 2 && s.pg.data[1] <= 1, "boom configuration answer not 0 or 1");
  }
  return 0;
}
