// Benchmarks of the nozzle-system library: decoding a large module report, building a rate
// profile, and a request-to-report round trip with the scripted Dunmere server on loopback.
// link: pulsara base linuxbase rtkernel
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "implment/pulsara/src/dunmere/dunmereClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Dunmere;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

libbase::TData largeModuleReport() {
  TModuleAndDriverInfo info;
  info.boom = 0;
  for (uint16_t m = 1; m <= 64; ++m) {
    Pulsara::TModuleInfo module(m, "B1.02", "A2.10c", 3, 1, static_cast<uint8_t>(m <= 32 ? 1 : 2), m,
                                static_cast<int16_t>(0x80 + m));
    for (uint16_t d = 1; d <= 8; ++d) {
      const uint16_t id = static_cast<uint16_t>((m - 1) * 8 + d);
      module.setDriverId(d, id);
      info.drivers.emplace_back(id, m, id, d, static_cast<uint8_t>(1 + d % 2), static_cast<int16_t>(d));
    }
    info.modules.push_back(module);
  }
  return info.encode();
}

void benchDecode() {
  const libbase::TData payload = largeModuleReport();
  constexpr int kRounds = 2000;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    TModuleAndDriverInfo info;
    if (!info.decode(payload)) std::fprintf(stderr, "decode failed\n");
  }
  std::printf("dunmere_1014_64_modules_512_drivers_decode: %.1f us\n", microseconds(Clock::now() - start) / kRounds);

  DunmereClient client(1);
  TPacket* boom = makePacket(Msg::BoomConfiguration, TBoomConfiguration{0, 512, 16}.encode()).release();
  client.handleRxPacket(boom);
  delete boom;
  const Clock::time_point startClient = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    TPacket* packet = makePacket(Msg::PulsaraModuleAndDriverInfo, payload).release();
    client.handleRxPacket(packet);
    delete packet;
  }
  std::printf("dunmere_1014_64_modules_512_drivers_client: %.1f us\n", microseconds(Clock::now() - startClient) / kRounds);
}

void benchApplRate() {
  std::mt19937 random(16);
  std::uniform_int_distribution<int> nozzle(1, 1000);
  std::uniform_int_distribution<uint32_t> rate(0, 4000000);
  Pulsara::TApplicationRateProfile profile;
  profile.setApplRate(1, 1000, 2000000, 2000000);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 1000; ++i) {
    int a = nozzle(random);
    int b = nozzle(random);
    if (a > b) std::swap(a, b);
    profile.setApplRate(static_cast<uint16_t>(a), static_cast<uint16_t>(b), rate(random), rate(random));
  }
  std::printf("setApplRate_1000_calls_1000_nozzles: %.2f ms\n", microseconds(Clock::now() - start) / 1000.0);
  std::printf("setApplRate_segments_after: %u segments\n", profile.getSegmentCount());
}

// A client that tells when a nozzle-spacing report with a given value has come.
class RoundTripClient : public DunmereClient {
public:
  explicit RoundTripClient(int port) : DunmereClient(port) {}
  ~RoundTripClient() override { closeSocket(false); }
  void gotPulsaraReady() override { notify(); }
  void gotNozzleSpacing() override { notify(); }
  bool waitFor(const std::function<bool()>& condition) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(5), condition);
  }

private:
  void notify() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_changed.notify_all();
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
};

void benchRoundTrip() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  const std::string sim = std::string(NOZZLE_BIN_DIR) + "/sim-dunmere";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(sim.c_str(), sim.c_str(), "--port", "0", "--exit-after", "60000", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  int port = 0;
  char chunk[256];
  for (ssize_t n; port == 0 && (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
    output.append(chunk, static_cast<std::size_t>(n));
    const std::size_t at = output.find("sim-dunmere: port ");
    if (at != std::string::npos && output.find('\n', at) != std::string::npos) port = std::atoi(output.c_str() + at + 18);
  }
  if (port > 0) {
    RoundTripClient client(port);
    for (int attempt = 0; attempt < 500 && !client.connectSocket(); ++attempt) usleep(10000);
    client.waitFor([&] { return client.getPulsaraReadyStatus() == 1; });
    std::vector<double> times;
    for (uint32_t i = 0; i < 1000; ++i) {
      const uint32_t value = 1000 + i;
      const Clock::time_point start = Clock::now();
      client.setNozzleSpacing(value);
      if (!client.waitFor([&] { return client.getNozzleSpacing() == static_cast<int32_t>(value); })) break;
      times.push_back(microseconds(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      std::printf("dunmere_round_trip_median: %.1f us\n", times[times.size() / 2]);
      std::printf("dunmere_round_trip_p99: %.1f us\n", times[times.size() * 99 / 100]);
    }
  } else {
    std::fprintf(stderr, "sim-dunmere did not start (%s)\n", sim.c_str());
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(pipeFds[0]);
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  benchDecode();
  benchApplRate();
  benchRoundTrip();
  return 0;
}
