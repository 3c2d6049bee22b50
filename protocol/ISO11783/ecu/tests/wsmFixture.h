// A working-set master client registered with a stand-in daemon that plays the VT (and any other unit) in the tests.
#pragma once

#include <doctest/doctest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/tests/fakeMuxServer.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

namespace wsmtest {

using namespace DorezuDezez;

constexpr uint16_t kOwn = 0;
constexpr uint16_t kVt = 5;
constexpr uint8_t kOwnAddress = 0x80;
constexpr uint8_t kVtAddress = 0x26;
// Function 29 (VT), function instance 0; the system's own manufacturer code.
const TIsoName kVtName(0x00001D00u, static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21 | 7u);
const TIsoName kOwnName(0xA0820000u, 0x00200001u);

inline std::vector<uint8_t> codesTo(TFakeMuxServer& server, uint32_t pgn) {
  std::vector<uint8_t> out;
  for (const auto& m : server.messages())
    if (m.pgn == pgn && !m.data.empty()) out.push_back(m.data[0]);
  return out;
}

inline size_t countCode(TFakeMuxServer& server, uint8_t code) {
  const auto codes = codesTo(server, 0xE700);
  return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

// Calls a function every periodMs on a thread of its own until destroyed: the periodic messages
// (VT status, auxiliary maintenance) that keep a unit alive.
class TPump {
public:
  TPump(int periodMs, std::function<void()> tick) : m_tick(std::move(tick)), m_thread([this, periodMs] {
    while (!m_stop) {
      m_tick();
      for (int waited = 0; waited < periodMs && !m_stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }) {}
  ~TPump() {
    m_stop = true;
    m_thread.join();
  }

private:
  std::atomic<bool> m_stop{false};
  std::function<void()> m_tick;
  std::thread m_thread;
};

// The local notifications a client handed to the application since the last call, by code.
inline std::vector<uint8_t> localNotifications(IsobusMuxClientWSM_VLevents& client) {
  std::vector<uint8_t> out;
  while (TMuxPacket* p = client.popMessage()) {
    TIsoMsgRef ref;
    if (muxDecodeRxRecord(p, &ref) && isWsmLocalNotification(ref.pgn, ref.status, ref.length, ref.data))
      out.push_back(ref.data[0]);
    delete p;
  }
  return out;
}

struct Fixture {
  TFakeMuxServer server;
  IsobusMuxClientWSM_VLevents client;

  // places: the places of each command queue.
  explicit Fixture(const TPrefVtList& preferred = TPrefVtList(), uint16_t places = 250)
      : client("wsmtest", 0, places, places, 3, preferred, TWsMemberList(), 86, server.getPort()) {
    REQUIRE(client.registerCf(kOwnName, kOwnAddress));
    REQUIRE(server.waitClient());
    Isobus::Mux::RegisterCFReply reply;
    reply.handle = kOwn;
    server.sendMux(reply);
    entry(kOwn, kOwnAddress, kOwnName);
    entry(kVt, kVtAddress, kVtName);
    REQUIRE(server.waitFor([](const std::vector<TFakeMuxServer::TRecord>& r) {
      return std::count_if(r.begin(), r.end(), [](const auto& x) { return x.command == 1002; }) >= 10;
    }));
    REQUIRE(waitUntil([&] { return client.isClaimed(kVt); }));
  }
  void entry(uint16_t index, uint8_t address, const TIsoName& name, const std::string& software = std::string()) {
    Isobus::Mux::AdrTableInformation e;
    e.handle = index;
    e.address = address;
    e.name = name;
    e.state = 3;
    e.softwareIdentification = software;
    server.sendMux(e);
  }
  void status(uint16_t dataMask = 0x1000, uint16_t source = kVt) {
    server.sendPg(0xE600, source, 0xFFFF,
                  {0xFE, kOwnAddress, static_cast<uint8_t>(dataMask), static_cast<uint8_t>(dataMask >> 8), 0x00, 0x20,
                   0, 0xFF});
  }
  void vt(std::vector<uint8_t> data, uint32_t pgn = 0xE600, uint16_t source = kVt) {
    server.sendPg(pgn, source, kOwn, data);
  }
  void answerProperties(uint16_t source = kVt, uint8_t vtVersion = 4) {
    vt({'d', 'e', 0x40, 1, 0x55, 0x00, 0xFF, 0xFF}, 0xFE0F, source);
    vt({0xC0, vtVersion, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xE600, source);
    vt({0xC2, 0xFF, 0xFF, 0xFF, 60, 32, 64, 6}, 0xE600, source);
    vt({0xC3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x83}, 0xE600, source);
    vt({0xC7, 0xFF, 2, 0x0F, 0xE0, 0x01, 0xE0, 0x01}, 0xE600, source);
  }
  // Local notifications handed to the application, by code.
  std::vector<uint8_t> notifications() { return localNotifications(client); }
  template <typename F>
  static bool waitUntil(F done, int timeoutMs = 4000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

}  // namespace wsmtest
