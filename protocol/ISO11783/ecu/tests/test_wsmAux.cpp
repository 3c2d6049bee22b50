// The working-set master's auxiliary input devices: ready and lost events, NAME queries, auxiliary input status and event 86.
#include <doctest/doctest.h>

#include <mutex>
#include <tuple>

#include "base/tests/eventRecorder.h"
#include "protocol/ISO11783/ecu/tests/wsmFixture.h"

using namespace wsmtest;

namespace {

constexpr uint16_t kDeviceA = 9;
constexpr uint16_t kDeviceB = 10;
// Auxiliary input units of another maker (code 0x155), function 23.
const TIsoName kDeviceAName(0x00001700u, 0x155u << 21 | 41u);
const TIsoName kDeviceBName(0x00001701u, 0x155u << 21 | 42u);

using TAuxRecord = std::tuple<Isobus::TAuxEvent, unsigned short, unsigned short>;

// Collects what the client emits on its auxiliary event signal.
class TAuxEvents {
public:
  explicit TAuxEvents(IsobusMuxClientWSM& client)
      : m_slot([this](Isobus::TAuxEvent e, unsigned short handle, unsigned short other) {
          std::lock_guard<std::mutex> lock(m_lock);
          m_events.emplace_back(e, handle, other);
        }) {
    client.auxEventSignal.connect(&m_slot);
  }
  std::vector<TAuxRecord> events() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
  }
  size_t count(Isobus::TAuxEvent e) {
    size_t n = 0;
    for (const TAuxRecord& r : events()) n += std::get<0>(r) == e ? 1 : 0;
    return n;
  }
  bool has(const TAuxRecord& wanted) {
    const auto all = events();
    return std::find(all.begin(), all.end(), wanted) != all.end();
  }

private:
  std::mutex m_lock;
  std::vector<TAuxRecord> m_events;
  libbase::Slot<Isobus::TAuxEvent, unsigned short, unsigned short> m_slot;
};

void maintenance(Fixture& f, uint16_t device, uint16_t model, uint8_t status) {
  f.server.sendPg(0xE700, device, 0xFFFF,
                  {0x23, static_cast<uint8_t>(model), static_cast<uint8_t>(model >> 8), status, 0xFF, 0xFF, 0xFF, 0xFF});
}

// Devices report every 40 ms against the 300 ms they may stay silent. On a loaded machine a test
// thread can still stall longer than that, and the client then rightly reports the device lost (and
// may report ready again when it returns): the checks below allow for such extra losses.
constexpr int kDevicePeriodMs = 40;
const TAuxRecord kReady(Isobus::AuxEventReady, IsoHandle::kNone, IsoHandle::kGlobal);

// A client with its VT (the primary one) selected and two auxiliary devices in the table.
struct AuxFixture : Fixture {
  AuxFixture() {
    entry(kDeviceA, 0x30, kDeviceAName);
    entry(kDeviceB, 0x31, kDeviceBName);
    REQUIRE(waitUntil([&] { return client.isClaimed(kDeviceB); }));
    status();
    REQUIRE(waitUntil([&] { return client.getVtAddress() == kVt; }));
  }
  void poolUploaded() { vt({0x12, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("auxiliary devices: one ready event once every device is ready after the pool and the enable and again after a not-ready report or a new enable") {
  AuxFixture f;
  TAuxEvents events(f.client);
  std::atomic<uint8_t> statusA{1}, statusB{0};
  TPump vtStatus(500, [&] { f.status(); });
  TPump devices(kDevicePeriodMs, [&] {
    maintenance(f, kDeviceA, 1, statusA);
    maintenance(f, kDeviceB, 2, statusB);
  });
  auto ready = [&] { return events.count(Isobus::AuxEventReady); };
  auto lost = [&] { return events.count(Isobus::AuxEventLost); };

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  f.poolUploaded();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CHECK(ready() == 0);  // not enabled yet
  f.client.auxEnableSlot.emit(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(ready() == 0);  // device B still initialising
  statusB = 1;
  REQUIRE(Fixture::waitUntil([&] { return ready() >= 1; }, 3000));
  CHECK(events.has(kReady));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(ready() <= 1 + lost());  // not repeated while they keep reporting ready

  size_t before = ready();
  statusA = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  statusA = 1;
  REQUIRE(Fixture::waitUntil([&] { return ready() > before; }, 3000));
  before = ready();
  f.client.auxEnableSlot.emit(true);
  REQUIRE(Fixture::waitUntil([&] { return ready() > before; }, 3000));
  f.client.auxEnableSlot.emit(false);
  before = ready();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(ready() == before);
}

TEST_CASE("auxiliary devices: a device silent for 300 ms is reported lost and the NAME queries find only live devices by maker") {
  AuxFixture f;
  TAuxEvents events(f.client);
  std::atomic<bool> bTalks{true};
  TPump vtStatus(500, [&] { f.status(); });
  TPump devices(kDevicePeriodMs, [&] {
    maintenance(f, kDeviceA, 0x0101, 1);
    if (bTalks) maintenance(f, kDeviceB, 0x0202, 1);
  });
  auto modelOf = [&](const TIsoName& name) {
    unsigned short model = 0;
    f.client.auxModelQuerySlot.emit(name, model);
    return model;
  };
  auto nameOf = [&](const TIsoName& name, unsigned short model) {
    TIsoName out(0x1u, 0x1u);
    f.client.auxNameQuerySlot.emit(name, model, out);
    return out;
  };
  REQUIRE(Fixture::waitUntil([&] { return modelOf(kDeviceBName) == 0x0202 && modelOf(kDeviceAName) == 0x0101; }));
  // The identity number and NAME bit 48 are ignored; the maker and the rest of the NAME count.
  CHECK(modelOf(TIsoName(kDeviceBName[1] | 0x10000u, kDeviceBName[0] ^ 0x1FFFFFu)) == 0x0202);
  CHECK(modelOf(TIsoName(0x00001700u, 0x156u << 21)) == 0xFFFF);
  CHECK(nameOf(TIsoName(0x00001701u, 0x155u << 21), 0x0202) == kDeviceBName);
  CHECK(nameOf(TIsoName(0x00001701u, 0x155u << 21), 0xFFFF) == kDeviceBName);
  CHECK(nameOf(TIsoName(0x00001701u, 0x155u << 21), 0x0303) == TIsoName());

  bTalks = false;
  const TAuxRecord bLost(Isobus::AuxEventLost, kDeviceB, IsoHandle::kGlobal);
  REQUIRE(Fixture::waitUntil([&] { return events.has(bLost); }, 3000));
  CHECK(nameOf(kDeviceBName, 0xFFFF) == TIsoName());
  CHECK(modelOf(kDeviceBName) == 0xFFFF);
  bTalks = true;  // back: it takes a free record again
  REQUIRE(Fixture::waitUntil([&] { return nameOf(kDeviceBName, 0x0202) == kDeviceBName; }));
}

TEST_CASE("auxiliary devices: losing the primary VT reports a loss and the next ready event needs a new pool and a new enable") {
  bool poolFirst = true;
  SUBCASE("pool then enable") { poolFirst = true; }
  SUBCASE("enable then pool") { poolFirst = false; }
  AuxFixture f;
  TAuxEvents events(f.client);
  std::atomic<bool> vtTalks{true};
  TPump vtStatus(400, [&] {
    if (vtTalks) f.status();
  });
  TPump devices(kDevicePeriodMs, [&] { maintenance(f, kDeviceA, 1, 1); });
  auto ready = [&] { return events.count(Isobus::AuxEventReady); };
  f.poolUploaded();
  f.client.auxEnableSlot.emit(true);
  REQUIRE(Fixture::waitUntil([&] { return ready() >= 1; }, 3000));

  vtTalks = false;
  const TAuxRecord vtLost(Isobus::AuxEventLost, IsoHandle::kNone, IsoHandle::kGlobal);
  REQUIRE(Fixture::waitUntil([&] { return events.has(vtLost); }, 8000));
  const size_t before = ready();
  vtTalks = true;
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }, 5000));
  // Either one alone is not enough: the loss cleared both.
  if (poolFirst)
    f.poolUploaded();
  else
    f.client.auxEnableSlot.emit(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(ready() == before);
  if (poolFirst)
    f.client.auxEnableSlot.emit(true);
  else
    f.poolUploaded();
  REQUIRE(Fixture::waitUntil([&] { return ready() > before; }, 3000));
}

TEST_CASE("auxiliary input status reaches the application only while enabled and each passed-on message posts one event 86") {
  EventRecorder recorder;
  AuxFixture f;
  f.client.acceptPgn(0xE600);  // as the VT client does: VT messages go to the application
  size_t popped = 0;
  // Every packet handed to the application; the ordinary messages' data in order.
  std::vector<std::vector<uint8_t>> seen;
  auto popAll = [&] {
    while (TMuxPacket* p = f.client.popMessage()) {
      ++popped;
      TIsoMsgRef ref;
      // VT status messages are passed on too (the first may race the accept above): not looked at.
      if (muxDecodeRxRecord(p, &ref) && ref.status == 0 && ref.length > 0 && ref.data[0] != 0xFE)
        seen.emplace_back(ref.data, ref.data + ref.length);
      delete p;
    }
  };
  const std::vector<uint8_t> auxStatus = {0x26, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00, 0xFF};
  const std::vector<uint8_t> hardware = {0xC7, 0xFF, 2, 0x0F, 0xE0, 0x01, 0xE0, 0x01};
  f.vt(auxStatus);
  f.vt(hardware);  // the first one is consumed
  f.vt(hardware);  // a repeated one is passed on: it marks that the auxiliary status went before
  REQUIRE(Fixture::waitUntil([&] {
    popAll();
    return !seen.empty();
  }));
  REQUIRE(seen.size() == 1);
  CHECK(seen[0] == hardware);

  f.client.auxEnableSlot.emit(true);
  f.vt(auxStatus);
  f.vt(auxStatus);
  REQUIRE(Fixture::waitUntil([&] {
    popAll();
    return seen.size() >= 3;
  }));
  CHECK(seen[1] == auxStatus);
  CHECK(seen[2] == auxStatus);
  CHECK(f.client.popMessage() == nullptr);
  // One event per packet handed on (local notifications included), with the working set's index.
  const auto posted = recorder.drain();
  CHECK(EventRecorder::count(posted, 86) == popped);
  for (const auto& e : posted)
    if (e.first == 86) CHECK(e.second == 0);
}

}  // TEST_SUITE
