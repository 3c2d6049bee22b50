// Test support for end-to-end runs: the terminal's side of the bus in the test process (a
// multiplexer client registered with a real glenrick on the simulated bus, with its host) and
// the events of the process-wide queue collected with their times.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/Proprietary/tests/e2eChild.h"
#include "protocol/ISO11783/base/src/host/isobusHost.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

namespace e2e {

class TNodeClient : public DorezuDezez::IsobusMuxClient {
public:
  explicit TNodeClient(int port) : IsobusMuxClient(port) {}
  ~TNodeClient() override { closeSocket(false); }
  void forwardMsgToAppl(DorezuDezez::TMuxPacket* packet) override { delete packet; }
  bool handleMessage(const DorezuDezez::TMuxPacket*) override { return false; }
};

struct TEvent {
  uint32_t event;
  uint32_t parameter;
  std::chrono::steady_clock::time_point at;
};

// Collects every event of the process-wide queue on a dispatcher thread of its own.
class TEventRecorder {
public:
  TEventRecorder() {
    self() = this;
    eventSetHandler([](uint32_t event, uint32_t parameter) {
      TEventRecorder* r = self();
      std::lock_guard<std::mutex> guard(r->m_lock);
      r->m_events.push_back(TEvent{event, parameter, std::chrono::steady_clock::now()});
    });
    m_thread = std::thread([this] {
      while (!m_stop) eventDispatch();
    });
  }
  ~TEventRecorder() {
    m_stop = true;
    eventPost(0, 0, 0);
    m_thread.join();
    eventSetHandler(nullptr);
  }
  std::vector<TEvent> events() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
  }
  int count(uint32_t event) {
    int n = 0;
    for (const TEvent& e : events()) n += e.event == event ? 1 : 0;
    return n;
  }
  bool waitCount(uint32_t event, int n, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (count(event) < n) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

private:
  static TEventRecorder*& self() {
    static TEventRecorder* recorder = nullptr;
    return recorder;
  }
  std::mutex m_lock;
  std::vector<TEvent> m_events;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Hub, glenrick and the registered client of the terminal's control function.
class TTerminalNode {
public:
  explicit TTerminalNode(std::vector<std::string> hubArguments = {})
      : hub({"can0"}, hubArguments),
        port(freePort()),
        glenrick("glenrick", {"-n", "-i", "0", "-p", std::to_string(port)}, folder.path() + "/glenrick.log"),
        client(port) {}

  // Connects, registers the NAME and waits until its address is claimed.
  bool up(const TIsoName& name, uint8_t address, int timeoutMs = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!client.connectSocket()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    client.registerCf(name, address);
    while (!client.isRegistered() || !client.isClaimed(client.getCfHandle())) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  std::string file(const std::string& name) const { return folder.path() + "/" + name; }

  TestFolder folder;
  SimCanHub hub;
  int port;
  TChild glenrick;
  TNodeClient client;
  Isobus::IsobusHost_glenrick host{&client};
};

}  // namespace e2e
