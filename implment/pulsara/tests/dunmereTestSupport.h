// Test support for the Dunmere client: the terminal program's event numbers, a recording server
// end on loopback, and packets made from hex text.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "implment/pulsara/tests/bytes.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

namespace dunmeretest {

// The terminal program's numbers of the client's notifications, in notification order.
inline Dunmere::TClientEventTable terminalEvents() {
  return {188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205,
          206, 207, 208, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224,
          225, 226, 227, 228, 229, 230, 231, 232, 233, 235, 236, 237, 238, 239, 241, 242, 243, 259,
          240, 250, 244, 245, 246, 247, 248, 249, 251, 252, 253, 254, 255, 256, 257, 258};
}

// The event a report posts in the terminal program (the table of the client's events).
inline uint32_t terminalEventOf(uint16_t report) {
  using namespace Dunmere;
  if (isTripleReport(report)) {
    const uint32_t index = (report - kFirstTripleReport) / 3;  // 200..208, then 210..227
    return index < 9 ? 200 + index : 201 + index;
  }
  static const std::map<uint16_t, uint32_t> events = {
      {1000, 188}, {1003, 189}, {1004, 190}, {1005, 191}, {1006, 192}, {1007, 193}, {1012, 194}, {1013, 195},
      {1014, 196}, {1015, 197}, {1016, 198}, {1019, 199}, {1103, 228}, {1107, 229}, {1110, 230}, {1113, 231},
      {1116, 232}, {1118, 233}, {1121, 235}, {1123, 236}, {1163, 237}, {1128, 238}, {1130, 239}, {1132, 241},
      {1135, 242}, {1160, 243}, {1185, 259}, {1137, 240}, {1139, 250}, {1168, 244}, {1170, 245}, {1172, 246},
      {1174, 247}, {1200, 248}, {1176, 249}, {1179, 251}, {1180, 252}, {1181, 253}, {1182, 254}, {1183, 255},
      {1141, 256}, {1145, 257}, {1157, 258}};
  const auto found = events.find(report);
  return found != events.end() ? found->second : 0;
}

// Hands one report to the client as its reader thread would.
inline void feed(Dunmere::DunmereClient& client, uint16_t id, const std::string& hex) {
  ProprietarySocketCommon::TPacket* packet = Dunmere::makePacket(id, bytesOf(hex)).release();
  client.handleRxPacket(packet);
  delete packet;
}

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A server end on an ephemeral loopback port that keeps every request as "id hexpayload".
class RecordingServer : public ProprietarySocketServer {
public:
  // Port 0: an ephemeral one.
  explicit RecordingServer(int port = 0) : ProprietarySocketServer(port, 2) {}
  ~RecordingServer() override { stopServer(); }

  void handleRxPacket(int, TPacket*& packet) override {
    std::string line = std::to_string(packet->command());
    if (packet->size() > 0) {
      std::string hex = hexOf(packet->payload());
      hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
      line += " " + hex;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
  }
  bool waitForLines(std::size_t count) {
    return waitUntil([&] { return lines().size() >= count; });
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// The server end of the process-wide Dunmere client, connected once. The client's endpoint is
// fixed when it is first built, so every case that uses the process-wide client calls this
// first, whichever of them runs first in the process.
inline RecordingServer& processController() {
  static RecordingServer* server = [] {
    auto* s = new RecordingServer();
    s->startServer(false);
    dunmereClientSetEndpoint(s->getPort(), "127.0.0.1");
    dunmereClientObj().connectSocket();
    // No event numbers are set: the checks expect the module's own (the terminal program's).
    return s;
  }();
  return *server;
}

}  // namespace dunmeretest
