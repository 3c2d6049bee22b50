// The process's nozzle server on a host without a bus, beside the application rig: a client
// connects, announces its capabilities and sends its messages as it would over ISOBUS, and the
// server's events reach the application's handler through the rig's pump.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/events/eventNames.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/Proprietary/tests/fakeHost.h"

namespace corrimaltest {

constexpr uint16_t kClient = 5;
constexpr uint16_t kStranger = 8;

struct TPropRig {
  proptest::TFakeHost host;
  std::atomic<bool> stopAlive{false};
  std::thread keepAlive;

  TPropRig() {
    host.addPeer(kClient, proptest::nameOf(proptest::kOwnManufacturer, 5));
    host.addPeer(kStranger, proptest::nameOf(proptest::kOwnManufacturer, 8));
    pulsaraServerObjInit(&host, EV_isobusPropPulsaraClientConnected);
  }
  ~TPropRig() {
    stopAlive = true;
    if (keepAlive.joinable()) keepAlive.join();
    pulsaraServerObjFree();
  }
  // The client connects and keeps itself alive.
  void connect() {
    std::vector<uint8_t> data{207};
    for (const uint8_t b : host.getName(kClient).data()) data.push_back(b);
    host.receive(kClient, data);
    REQUIRE(waitUntil([] { return pulsaraServerObj().isClientConnected(kClient); }));
    keepAlive = std::thread([this] {
      while (!stopAlive) {
        host.receive(kClient, {208, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  // The capabilities message: the capability word, the client status word and the option byte.
  static std::vector<uint8_t> capabilities(uint32_t caps, uint16_t status = 0, uint8_t options = 0) {
    return {100, static_cast<uint8_t>(caps), static_cast<uint8_t>(caps >> 8), static_cast<uint8_t>(caps >> 16),
            static_cast<uint8_t>(caps >> 24), static_cast<uint8_t>(status), static_cast<uint8_t>(status >> 8), options};
  }
  // Sends a message of the source and waits until the server handled it: the server takes the
  // messages in order, so once a probe behind it is answered its event has been posted.
  // The probe comes from the connected client, so that it is answered also behind a stranger's message.
  void send(const std::vector<uint8_t>& message, uint16_t source = kClient) {
    const std::size_t before = probeAnswers();
    host.receive(source, message);
    host.receive(kClient, {200, 99, 0});
    REQUIRE(waitUntil([&] { return probeAnswers() > before; }, 3000));
  }
  std::size_t probeAnswers() {
    std::size_t n = 0;
    for (const proptest::TSent& s : host.sentTo(kClient, 201)) n += s.pg.data.size() > 1 && s.pg.data[1] == 200 ? 1 : 0;
    return n;
  }
};

}  // namespace corrimaltest
