// Benchmark of the tractor data through glenrick: sim-tractor sends ground-based speed and the
// GNSS speed over ground at 1000 messages/s each for 10 s on the simulated bus (1 Mbit/s, so the
// bus itself has room); the terminal's multiplexer client, the network management's forwarding
// queue and the tractor-data threads take them. Prints the messages sent and received, those
// lost, the received-message store's highest use, the tractor mailbox's highest fill and the
// CPU time of this process per received message.
// link: isoprop pulsara isobase base linuxbase rtkernel
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "protocol/ISO11783/Proprietary/tests/terminalNode.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/rxstore/isoMsgStore.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

unsigned long long sentBy(const std::string& output) {
  const std::size_t at = output.find("sent: ");
  return at == std::string::npos ? 0 : std::stoull(output.substr(at + 6));
}

}  // namespace

int main() {
  isoSetOwnManufacturerCode(ISO_DEFAULT_OWN_MANUFACTURER_CODE);
  e2e::TTerminalNode node({"--bitrate", "1000000"});
  if (!node.hub.running()) {
    std::fprintf(stderr, "tractor_bench: the hub did not start\n");
    return 1;
  }
  netmanCreate(1);
  tecuInit(TTecuEventNumbers{99, 101});
  const TIsoName name(0xA00C8000u, (static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21) | 0x26u);
  if (!node.up(name, 0x26)) {
    std::fprintf(stderr, "tractor_bench: no registration with glenrick\n%s", node.glenrick.output().c_str());
    return 1;
  }
  netmanAttachClient(0, &node.client);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  isoMsgPoolResetMax();
  const uint32_t before = tecuReceivedCount();
  const double cpuBefore = cpuSeconds();
  e2e::TChild tractor("sim-tractor",
                      {"--period", "ground=1", "--period", "gnss=1", "--stop", "wheel", "--stop", "machine", "--stop",
                       "nav", "--stop", "time", "--stop", "isb", "--duration", "10", "can0"},
                      node.file("tractor.log"));
  tractor.wait(20000);
  // Let the last messages arrive.
  uint32_t received = tecuReceivedCount() - before;
  for (int k = 0; k < 40; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint32_t now = tecuReceivedCount() - before;
    if (now == received) break;
    received = now;
  }
  const double cpu = cpuSeconds() - cpuBefore;
  const unsigned long long sent = sentBy(tractor.output());
  std::printf("tractor_messages_sent: %llu messages\n", sent);
  std::printf("tractor_messages_received: %u messages\n", received);
  std::printf("tractor_messages_dropped: %lld messages\n", static_cast<long long>(sent) - received);
  std::printf("tractor_rate: %.0f messages/s\n", sent / 10.0);
  std::printf("rxstore_max_used: %u records\n", static_cast<unsigned>(isoMsgPoolMaxUsed()));
  std::printf("tecu_mailbox_high_water: %u records\n", static_cast<unsigned>(tecuMailboxHighWater()));
  std::printf("receive_cpu_per_message: %.2f us\n", received > 0 ? cpu * 1e6 / received : 0.0);
  tecuShutdown();
  netmanShutdown();
  return 0;
}
