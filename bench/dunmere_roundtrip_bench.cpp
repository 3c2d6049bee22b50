// Request-to-report round trips through the controller's Dunmere server on loopback: a client
// asks for the nozzle spacing (1024) and waits for its report (1022), 10000 times in a row.
// link: ctrlservice ctrlbase ipc pulsara base linuxbase rtkernel
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "controller/service/src/ipc/dunmereServer.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "sim/ctrl-harness/memoryHandler.h"

int main() {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 10000;
  ctrlharness::MemoryHandler handler(2);
  Dunmere::DunmereServer server(0, 2, handler);
  if (!server.startServer(false)) return 1;
  sockettest::RawPeer client = sockettest::RawPeer::connectTo(server.getPort());
  const int one = 1;
  ::setsockopt(client.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockettest::Frame frame;
  if (!client.readFrameWith(2, frame)) return 1;

  std::vector<double> microseconds;
  microseconds.reserve(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    if (!client.sendFrame(Dunmere::Msg::requestNozzleSpacing, {}) || !client.readFrameWith(Dunmere::Msg::NozzleSpacing, frame))
      return 1;
    microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(microseconds.begin(), microseconds.end());
  std::printf("dunmere_roundtrip_median: %.1f us\n", microseconds[microseconds.size() / 2]);
  std::printf("dunmere_roundtrip_p99: %.1f us\n", microseconds[microseconds.size() * 99 / 100]);
  return 0;
}
