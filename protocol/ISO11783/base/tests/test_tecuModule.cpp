// The tractor-data and system-data modules with their threads, fed through the network
// management from a stand-in multiplexer daemon: speed, Maintain Power on the wire, Time/Date
// and the shortcut-button events.
#include <doctest/doctest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/sysdata/IsoSysData.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"
#include "protocol/ISO11783/base/tests/fakeMuxServer.h"

using namespace DorezuDezez;

namespace {

class TPlainClient : public IsobusMuxClient {
public:
  explicit TPlainClient(int port) : IsobusMuxClient(port) {}
  ~TPlainClient() override { closeSocket(false); }
  void forwardMsgToAppl(TMuxPacket* packet) override { delete packet; }
  bool handleMessage(const TMuxPacket*) override { return false; }
  void registered(uint16_t handle) {
    Isobus::Mux::RegisterCFReply reply;
    reply.handle = handle;
    TMuxPacket* packet = Isobus::Mux::makePacket(reply);
    handleRxPacket(packet);
    delete packet;
  }
};

// Events of the process-wide queue, collected by a dispatcher thread.
struct TEventLog {
  static TEventLog*& current() {
    static TEventLog* log = nullptr;
    return log;
  }
  TEventLog() {
    current() = this;
    eventSetHandler([](uint32_t event, uint32_t parameter) {
      TEventLog* log = current();
      std::lock_guard<std::mutex> guard(log->lock);
      log->events.emplace_back(event, parameter);
    });
    dispatcher = std::thread([this] {
      while (!stop) eventDispatch();
    });
  }
  ~TEventLog() {
    stop = true;
    eventPost(0, 0, 0);  // wakes the dispatcher
    dispatcher.join();
    eventSetHandler(nullptr);
  }
  int count(uint32_t event, uint32_t parameter) {
    std::lock_guard<std::mutex> guard(lock);
    int n = 0;
    for (const auto& e : events) n += (e.first == event && e.second == parameter) ? 1 : 0;
    return n;
  }
  std::mutex lock;
  std::vector<std::pair<uint32_t, uint32_t>> events;
  std::atomic<bool> stop{false};
  std::thread dispatcher;
};

bool eventually(const std::function<bool()>& done, int timeoutMs = 4000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

struct TModuleRig {
  TFakeMuxServer server;
  TPlainClient client{server.getPort()};
  TEventLog events;
  TModuleRig() {
    REQUIRE(netmanCreate(1));
    REQUIRE(tecuInit(TTecuEventNumbers{99, 101}));
    REQUIRE(isoSysDataInit(TIsoSysDataEvents{98, 104}));
    REQUIRE(client.connectSocket());
    client.registered(2);
    netmanAttachClient(0, &client);
    REQUIRE(server.waitClient());
    server.settle();
  }
  ~TModuleRig() {
    tecuShutdown();
    isoSysDataShutdown();
    netmanShutdown();
  }
  std::vector<Isobus::Mux::Message> maintainPower() {
    std::vector<Isobus::Mux::Message> out;
    for (const auto& m : server.messages())
      if (m.pgn == 65095) out.push_back(m);
    return out;
  }
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("tractor messages through the network management set the speed and Maintain Power goes out on the wire") {
  TModuleRig rig;
  tecuMaintainEcuPower(0, true);
  // Wheel-based speed 1.5 m/s, forward, key switch off.
  const std::vector<uint8_t> keyOff{0xDC, 0x05, 0, 0, 0, 0, 5, 0xF1};
  for (int k = 0; k < 3; ++k) {
    rig.server.sendPg(65096, 9, 0xFFFF, keyOff);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  REQUIRE(eventually([] { return tecuGetSpeed() == 1500; }));
  CHECK(tecuGetActiveSpeedSource() == tecu::SrcWheelBased);
  CHECK(tecuGetSourceSender(tecu::SrcWheelBased) == 10);  // handle 9 behind one local control function
  REQUIRE(eventually([&] { return rig.events.count(99, 0) == 1; }));
  REQUIRE(eventually([&] { return rig.maintainPower().size() >= 2; }));
  const auto first = rig.maintainPower();
  CHECK(first[0].data == std::vector<uint8_t>{0x4F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(first[0].destinationHandle == 0xFFFF);
  CHECK(first[0].sourceHandle == 2);
  tecuMaintainEcuPower(0, false);
  REQUIRE(eventually([&] { return rig.maintainPower().back().data[0] == 0x0F; }));
  const std::size_t sent = rig.maintainPower().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  CHECK(rig.maintainPower().size() == sent);
  CHECK(tecuReceivedCount() >= 3);
}

TEST_CASE("Time/Date and the shortcut button through the network management post their events") {
  TModuleRig rig;
  rig.server.sendPg(65254, 11, 0xFFFF, {20, 30, 12, 6, 60, 38, 155, 127});
  TRtkTime time{};
  TRtkDate date{};
  REQUIRE(eventually([&] { return isoSysDataGetLocalTime(&time, &date); }));
  CHECK(time.hour == 15);
  CHECK(time.minute == 0);
  CHECK(date.day == 15);
  CHECK(isoSysDataGetTimeSource(0) == 12);

  rig.server.sendPg(64770, 11, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0xFC});  // stop
  REQUIRE(eventually([&] { return rig.events.count(98, 2) == 1; }));
  rig.server.sendPg(64770, 11, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0xFE});  // error
  REQUIRE(eventually([&] { return rig.events.count(104, 0) == 1; }));
  // Silent for 3 s: the stop no longer holds.
  REQUIRE(eventually([&] { return rig.events.count(98, 1) == 1; }, 5000));
  CHECK(isoSysDataGetImplState() == 1);
}

}  // TEST_SUITE
