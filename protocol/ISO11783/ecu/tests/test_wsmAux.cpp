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

private:
  std::mutex m_lock;
  std::vector<TAuxRecord> m_events;
  libbase::Slot<Isobus::TAuxEvent, unsigned short, unsigned short> m_slot;
};

void maintenance(Fixture& f, uint16_t device, uint16_t model, uint8_t status) {
  f.server.sendPg(0xE700, device, 0xFFFF,
                  {0x23, static_cast<uint8_t>(model), static_cast<uint8_t>(model >> 8), status, 0xFF, 0xFF, 0xFF, 0xFF});
}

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

TEST_CASE("auxiliary devices: one ready event once every device is ready after the pool and the enable, again after a not-ready report or a new enable") {
  AuxFixture f;
  TAuxEvents events(f.client);
  std::atomic<uint8_t> statusA{1}, statusB{0};
  TPump vtStatus(500, [&] { f.status(); });
  TPump devices(80, [&] {
    maintenance(f, kDeviceA, 1, statusA);
    maintenance(f, kDeviceB, 2, statusB);
  });

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  f.poolUploaded();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CHECK(events.events().empty());  // not enabled yet
  f.client.auxEnableSlot.emit(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(events.events().empty());  // device B still initialising
  statusB = 1;
  REQUIRE(Fixture::waitUntil([&] { return events.count(Isobus::AuxEventReady) == 1; }, 2000));
  CHECK(events.events().front() == TAuxRecord(Isobus::AuxEventReady, IsoHandle::kNone, IsoHandle::kGlobal));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(events.count(Isobus::AuxEventReady) == 1);  // not repeated while they keep reporting ready

  statusA = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  statusA = 1;
  REQUIRE(Fixture::waitUntil([&] { return events.count(Isobus::AuxEventReady) == 2; }, 2000));
  f.client.auxEnableSlot.emit(true);
  REQUIRE(Fixture::waitUntil([&] { return events.count(Isobus::AuxEventReady) == 3; }, 2000));
  f.client.auxEnableSlot.emit(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(events.count(Isobus::AuxEventReady) == 3);
  CHECK(events.count(Isobus::AuxEventLost) == 0);
}

TEST_CASE("auxiliary devices: a device silent for 300 ms is reported lost and the NAME queries find only live devices by maker") {
  AuxFixture f;
  TAuxEvents events(f.client);
  std::atomic<bool> bTalks{true};
  TPump vtStatus(500, [&] { f.status(); });
  TPump devices(80, [&] {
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
  REQUIRE(Fixture::waitUntil([&] { return modelOf(kDeviceBName) == 0x0202; }));
  // The identity number and NAME bit 48 are ignored; the maker counts.
  CHECK(modelOf(TIsoName(kDeviceBName[1] | 0x10000u, kDeviceBName[0] ^ 0x1FFFFFu)) == 0x0202);
  CHECK(modelOf(kDeviceAName) == 0x0101);
  CHECK(modelOf(TIsoName(0x00001700u, 0x156u << 21)) == 0xFFFF);
  CHECK(nameOf(TIsoName(0x00001701u, 0x155u << 21), 0x0202) == kDeviceBName);
  CHECK(nameOf(TIsoName(0x00001701u, 0x155u << 21), 0xFFFF) == kDeviceBName);
  CHECK(nameOf(TIsoName(0x00001701u, 0x155u << 21), 0x0303) == TIsoName());

  bTalks = false;
  REQUIRE(Fixture::waitUntil([&] { return events.count(Isobus::AuxEventLost) == 1; }, 2000));
  CHECK(events.events().back() == TAuxRecord(Isobus::AuxEventLost, kDeviceB, IsoHandle::kGlobal));
  CHECK(nameOf(kDeviceBName, 0xFFFF) == TIsoName());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  CHECK(events.count(Isobus::AuxEventLost) == 1);  // device A keeps talking
  bTalks = true;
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
  TPump devices(80, [&] { maintenance(f, kDeviceA, 1, 1); });
  f.poolUploaded();
  f.client.auxEnableSlot.emit(true);
  REQUIRE(Fixture::waitUntil([&] { return events.count(Isobus::AuxEventReady) == 1; }, 2000));

  vtTalks = false;
  REQUIRE(Fixture::waitUntil([&] { return events.count(Isobus::AuxEventLost) == 1; }, 6000));
  CHECK(events.events().back() == TAuxRecord(Isobus::AuxEventLost, IsoHandle::kNone, IsoHandle::kGlobal));
  vtTalks = true;
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }, 3000));
  // Either one alone is not enough: the loss cleared both.
  if (poolFirst)
    f.poolUploaded();
  else
    f.client.auxEnableSlot.emit(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(events.count(Isobus::AuxEventReady) == 1);
  if (poolFirst)
    f.client.auxEnableSlot.emit(true);
  else
    f.poolUploaded();
  REQUIRE(Fixture::waitUntil([&] { return events.count(Isobus::AuxEventReady) == 2; }, 2000));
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
      if (muxDecodeRxRecord(p, &ref) && ref.status == 0) seen.emplace_back(ref.data, ref.data + ref.length);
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
