// Benchmark of the proprietary nozzle protocol through glenrick on the paced simulated bus
// (250 kbit/s): sim-propclient sends a 95-byte target flow-rate message (16 segment frames of
// the protocol's own) 200 times, each after the previous one reached the application; the time
// from its send to the nozzle server's event on the event queue, median and p99.
// link: isoprop pulsara isobase base linuxbase rtkernel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/Proprietary/tests/terminalNode.h"

namespace {

constexpr uint32_t kFirstEvent = 109;
constexpr int kRounds = 200;

// The send times the client printed, in order.
std::vector<long long> sendTimes(const std::string& output) {
  std::vector<long long> times;
  for (std::size_t at = output.find("# sent "); at != std::string::npos; at = output.find("# sent ", at + 1))
    times.push_back(std::stoll(output.substr(at + 7)));
  return times;
}

}  // namespace

int main() {
  isoSetOwnManufacturerCode(ISO_DEFAULT_OWN_MANUFACTURER_CODE);
  e2e::TTerminalNode node;
  const TIsoName name(0xA00C8000u, (static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21) | 0x26u);
  if (!node.hub.running() || !node.up(name, 0x26)) {
    std::fprintf(stderr, "propclient_bench: no terminal node\n");
    return 1;
  }
  e2e::TEventRecorder events;
  IsoProp::PulsaraServer_VLevents server(&node.host, kFirstEvent);
  server.setServerCapabilities(8, 32, 0);
  e2e::TChild client("sim-propclient", {"--alive", "300", "can0"}, node.file("propclient.log"));
  if (!events.waitCount(kFirstEvent, 1, 8000)) {
    std::fprintf(stderr, "propclient_bench: the client did not connect\n%s", client.output().c_str());
    return 1;
  }
  client.say("send 64 00 02 00 00 00 00 00");
  events.waitCount(kFirstEvent + 2, 1);
  std::string message = "send 6F 00 5A 64 00 00";
  for (int k = 0; k < 17; ++k) {
    char segment[32];
    std::snprintf(segment, sizeof segment, " %02X %02X C8 00 00", 1 + 5 * k, 5 + 5 * k);
    message += segment;
  }
  message += " 56 5A C8 00";
  const uint32_t event = kFirstEvent + IsoProp::PulsaraServer::NotifyTargetFlowRate;
  int delivered = 0;
  for (int round = 0; round < kRounds; ++round) {
    client.say(message);
    if (!events.waitCount(event, round + 1, 3000)) break;
    ++delivered;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::vector<long long> sent = sendTimes(client.output());
  std::vector<double> latencies;
  std::vector<e2e::TEvent> seen;
  for (const e2e::TEvent& e : events.events())
    if (e.event == event) seen.push_back(e);
  for (std::size_t k = 0; k < seen.size() && k < sent.size(); ++k) {
    const long long at =
        std::chrono::duration_cast<std::chrono::nanoseconds>(seen[k].at.time_since_epoch()).count();
    latencies.push_back((at - sent[k]) / 1e6);
  }
  std::sort(latencies.begin(), latencies.end());
  const auto percentile = [&latencies](double p) {
    return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
  };
  std::printf("prop95_messages: %d messages\n", delivered);
  std::printf("prop95_latency_median: %.2f ms\n", percentile(0.5));
  std::printf("prop95_latency_p99: %.2f ms\n", percentile(0.99));
  return 0;
}
