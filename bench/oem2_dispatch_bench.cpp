// Benchmark of the OEM2 server's receive dispatcher in-process: messages per second through
// receiveMsg on the caller's thread, over a bus-less host with the client connected, for the
// diagnostic requests (their replies included where the server sends at once) and for ids
// without a handler.
//
//   oem2_dispatch_bench [messages per kind, default 200000]
// link: isoprop pulsara isobase base linuxbase rtkernel
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"
#include "protocol/ISO11783/Proprietary/tests/fakeHost.h"

namespace {

constexpr uint16_t kClient = 0x10;

class TQuietServer : public IsoFriendly::Oem2Server {
public:
  explicit TQuietServer(Isobus::IsobusHost& host) : Oem2Server("OEM2", &host) {}
  ~TQuietServer() override { stopServer(); }
  void notify(uint8_t, uint16_t) override { ++notices; }
  uint64_t notices = 0;
};

double run(TQuietServer& server, proptest::TFakeHost& host, const std::vector<std::vector<uint8_t>>& mix, long count) {
  TIsoPg pg;
  pg.pgn = 0xEF00;
  pg.source = kClient;
  pg.destination = host.getOwnHandle();
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    pg.data = mix[static_cast<size_t>(i) % mix.size()];
    server.receiveMsg(pg);
    if ((i & 0xFFF) == 0) host.clearSent();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(count) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 200000;
  proptest::TFakeHost host;
  host.addPeer(kClient, proptest::nameOf(proptest::kOwnManufacturer, 0x100));
  TQuietServer server(host);
  server.setClientAddress(kClient);
  TIsoPg connect;
  connect.pgn = 0xEF00;
  connect.source = kClient;
  connect.data = {0x00};
  server.receiveMsg(connect);

  const std::vector<std::vector<uint8_t>> requests = {
      {0x00}, {0x01, 3}, {0x03, 5}, {0x04}, {0x05, 3, 1, 2, 0, 7}, {0x06}, {0x07, 2},
      {0x0A, 1}, {0x0B, 1}, {0x0C, 1}, {0x0D, 1}, {0x0E}};
  const std::vector<std::vector<uint8_t>> unhandled = {{0x02}, {0x90, 1, 2}, {0x7F}};
  const std::vector<std::vector<uint8_t>> foreign = {{0x00}};
  std::printf("OEM2 dispatcher, %ld messages per kind:\n", count);
  std::printf("  diagnostic requests 0x00 to 0x0E: %.0f messages/s\n", run(server, host, requests, count));
  std::printf("  ids without a handler:            %.0f messages/s\n", run(server, host, unhandled, count));
  host.addPeer(0x20, proptest::nameOf(0x123, 0x102));
  TIsoPg pg;
  pg.pgn = 0xEF00;
  pg.source = 0x20;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    pg.data = foreign[0];
    server.receiveMsg(pg);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("  requests from another source:     %.0f messages/s\n", static_cast<double>(count) / seconds);
  std::printf("  (%llu notifications)\n", static_cast<unsigned long long>(server.notices));
  return 0;
}
