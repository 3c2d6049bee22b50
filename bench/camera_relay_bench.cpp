// From camera A's location change to camera B's location states: A sends 1008, the server
// combines the cameras' states and sends them to B as 1006, which B acknowledges; 1000 changes.
// link: ipc base linuxbase rtkernel
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/linux/base/tests/socketTestPeers.h"
#include "protocol/IPC/src/pulsaraTcpServer.h"

namespace {

sockettest::RawPeer camera(int port, uint32_t tx, uint32_t rx) {
  sockettest::RawPeer peer = sockettest::RawPeer::connectTo(port);
  const int one = 1;
  ::setsockopt(peer.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockettest::Bytes caps;
  for (uint32_t word : {tx, rx, 0u})
    for (int i = 0; i < 4; ++i) caps.push_back(static_cast<uint8_t>(word >> (8 * i)));
  peer.sendFrame(1007, caps);
  sockettest::Frame frame;
  peer.readFrameWith(100, frame);
  return peer;
}

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  constexpr int kChanges = 1000;
  constexpr uint16_t kLocations = 16;
  PulsaraTcpSocket::PulsaraServer server(0);
  libbase::Slot<> relay([&] { server.sendLocationStates(server.getLocationStates(), kLocations); });
  server.locationStatesSignal.connect(&relay);
  if (!server.startServer(false)) return 1;
  server.setNumberOfLocations(kLocations);
  sockettest::RawPeer a = camera(server.getPort(), 0x01, 0);
  sockettest::RawPeer b = camera(server.getPort(), 0, 0x20);

  std::vector<double> microseconds;
  sockettest::Frame frame;
  for (int i = 0; i < kChanges; ++i) {
    const int value = i + 1;  // never all off: that is where the states start
    const sockettest::Bytes states{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    const auto start = Clock::now();
    if (!a.sendFrame(1008, states)) return 1;
    do {
      if (!b.readFrameWith(1006, frame)) return 1;
    } while (frame.payload != states);
    microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    b.sendFrame(100, {0xEE, 0x03});
  }
  std::sort(microseconds.begin(), microseconds.end());
  std::printf("camera_relay_median: %.1f us\n", microseconds[microseconds.size() / 2]);
  std::printf("camera_relay_p99: %.1f us\n", microseconds[microseconds.size() * 99 / 100]);
  return 0;
}
