// Test support of the OEM2 transport and server: a server on the bus-less host that records its
// notifications, the handles of the test's peers, and small helpers over the sent messages.
#pragma once

#include <doctest/doctest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"
#include "protocol/ISO11783/Proprietary/tests/fakeHost.h"

// Messages print as hexadecimal bytes in failure reports.
namespace doctest {
template <>
struct StringMaker<std::vector<uint8_t>> {
  static String convert(const std::vector<uint8_t>& bytes) {
    std::string text = "[";
    char hex[4];
    for (const uint8_t b : bytes) {
      std::snprintf(hex, sizeof hex, "%02X", b);
      text += (text.size() > 1 ? " " : "") + std::string(hex);
    }
    return (text + "]").c_str();
  }
};
template <>
struct StringMaker<std::vector<std::vector<uint8_t>>> {
  static String convert(const std::vector<std::vector<uint8_t>>& messages) {
    String text = "{";
    for (const std::vector<uint8_t>& m : messages) text += StringMaker<std::vector<uint8_t>>::convert(m) + " ";
    return text + "}";
  }
};
}  // namespace doctest

namespace oem2test {

using Bytes = std::vector<uint8_t>;
using proptest::TFakeHost;

// The handles of the test: the OEM controller (the bridge's remote control function, so with the
// maker's NAME), a second controller of the maker and a foreign one.
constexpr uint16_t kClient = 0x10;
constexpr uint16_t kSecondMaker = 0x11;
constexpr uint16_t kForeign = 0x20;
constexpr uint16_t kGlobal = 0xFFFF;
constexpr uint16_t kForeignManufacturer = 0x123;

inline void addPeers(TFakeHost& host) {
  host.addPeer(kClient, proptest::nameOf(proptest::kOwnManufacturer, 0x100));
  host.addPeer(kSecondMaker, proptest::nameOf(proptest::kOwnManufacturer, 0x101));
  host.addPeer(kForeign, proptest::nameOf(kForeignManufacturer, 0x102));
}

struct TNotice {
  uint8_t kind;
  uint16_t address;
  bool operator==(const TNotice& other) const { return kind == other.kind && address == other.address; }
};

inline std::ostream& operator<<(std::ostream& out, const TNotice& n) {
  return out << "{" << static_cast<int>(n.kind) << ", " << n.address << "}";
}

class TRecordingServer : public IsoFriendly::Oem2Server {
public:
  // A subclass that overrides more starts the server itself once it is built (startNow false).
  explicit TRecordingServer(TFakeHost& host, const std::string& name = "OEM2", bool startNow = true)
      : Oem2Server(name, &host) {
    if (startNow) start();
  }
  ~TRecordingServer() override { stopServer(); }

  // A change of the client's session is counted apart: it follows the notice of the message
  // that made it, which is what the tests of the messages look at.
  void notify(uint8_t kind, uint16_t address) override {
    std::lock_guard<std::mutex> guard(m_noticeLock);
    if (kind == IsoFriendly::Oem2Server::NotifySessionChanged) ++m_sessionChanges;
    else m_notices.push_back(TNotice{kind, address});
  }
  std::size_t sessionChanges() {
    std::lock_guard<std::mutex> guard(m_noticeLock);
    return m_sessionChanges;
  }
  std::vector<TNotice> notices() {
    std::lock_guard<std::mutex> guard(m_noticeLock);
    return m_notices;
  }
  std::vector<TNotice> noticesOf(uint8_t kind) {
    std::vector<TNotice> out;
    for (const TNotice& n : notices())
      if (n.kind == kind) out.push_back(n);
    return out;
  }
  void clearNotices() {
    std::lock_guard<std::mutex> guard(m_noticeLock);
    m_notices.clear();
  }

private:
  std::mutex m_noticeLock;
  std::vector<TNotice> m_notices;
  std::size_t m_sessionChanges = 0;
};

// The data bytes of the sent messages that match, oldest first.
inline std::vector<Bytes> sentData(TFakeHost& host, uint16_t destination, int firstByte = -1) {
  std::vector<Bytes> out;
  for (const proptest::TSent& s : host.sentTo(destination, firstByte)) out.push_back(s.pg.data);
  return out;
}

// Waits until the receive thread has handled everything injected so far: a message of an id
// without a handler goes through the same queue, and the host sees nothing of it, so a marker is
// a short sleep-free wait on the notifications instead. Used after each injection.
inline bool waitNotices(TRecordingServer& server, std::size_t count, int timeoutMs = 3000) {
  return proptest::eventually([&] { return server.notices().size() >= count; }, timeoutMs);
}

// Connects kClient with a RequestVersionInfo and forgets what that caused.
inline bool connectClient(TFakeHost& host, TRecordingServer& server) {
  server.setClientAddress(kClient);
  host.receive(kClient, {0x00});
  const bool connected = proptest::eventually([&] { return server.isClientConnected(); });
  waitNotices(server, 2);
  server.clearNotices();
  host.clearSent();
  return connected;
}

// Lets the receive thread drain: a RequestCapabilities from the client is answered by a notice.
inline bool drain(TFakeHost& host, TRecordingServer& server) {
  const std::size_t before = server.noticesOf(IsoFriendly::Oem2Server::NotifyCapabilitiesReq).size();
  host.receive(kClient, {0x0E});
  return proptest::eventually(
      [&] { return server.noticesOf(IsoFriendly::Oem2Server::NotifyCapabilitiesReq).size() > before; });
}

}  // namespace oem2test
