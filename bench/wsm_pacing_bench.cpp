// Pacing of response-needing VT commands: 200 commands against sim-vt answering after 5 ms, through a routing stand-in daemon (no bus): outstanding commands and total time against 200 x 5 ms.
// link: isoecu isobase base linuxbase rtkernel
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "protocol/ISO11783/base/tests/fakeMuxServer.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

using namespace DorezuDezez;

int main() {
  constexpr int kCommands = 200;
  constexpr int kDelayMs = 5;
  TFakeMuxServer router;
  router.setRouter(true);
  IsobusMuxClientWSM_VLevents wsm("bench", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), 86, router.getPort());
  wsm.registerCf(TIsoName(0xA0820000u, 0x00200001u), 0x80);
  const std::string port = std::to_string(router.getPort());
  const pid_t vt = ::fork();
  if (vt == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    ::execl(NOZZLE_BIN_DIR "/sim-vt", "sim-vt", "--port", port.c_str(), "--delay", std::to_string(kDelayMs).c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  auto waitFor = [](auto done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
  };
  // Selected, and its properties in (so that no property request competes with the commands).
  bool ready = waitFor([&] { TVtCapabilityRecord c; return wsm.getVtCapabilities(c) && c.maskWidth != 0; }, 10000);
  if (!ready) {
    std::printf("wsm_pacing_ready: 0 bool\n");
    ::kill(vt, SIGKILL);
    ::waitpid(vt, nullptr, 0);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  router.clear();
  auto responses = [&] {
    int n = 0;
    for (const auto& m : router.messages())
      if (m.pgn == 0xE600 && !m.data.empty() && m.data[0] == 0xA8) ++n;
    return n;
  };
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCommands; ++i) {
    const uint8_t cmd[8] = {0xA8, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0xFF, 1, 0, 0, 0};
    wsm.sendParameterGroupToVt(8, cmd, 0);
  }
  waitFor([&] { return responses() >= kCommands; }, 60000);
  const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  int outstanding = 0, worst = 0;
  for (const auto& r : router.records()) {
    Isobus::Mux::Message m;
    if (r.command != 1003 || !Isobus::Mux::decode(r.payload.data(), r.payload.size(), m) || m.data.empty() ||
        m.data[0] != 0xA8)
      continue;
    outstanding += m.pgn == 0xE700 ? 1 : -1;
    worst = std::max(worst, outstanding);
  }
  std::printf("wsm_pacing_responses: %d count\n", responses());
  std::printf("wsm_pacing_max_outstanding: %d count\n", worst);
  std::printf("wsm_pacing_total: %.1f ms\n", total);
  std::printf("wsm_pacing_ideal: %d ms\n", kCommands * kDelayMs);
  std::printf("wsm_pacing_ratio: %.3f ratio\n", total / (kCommands * kDelayMs));
  ::kill(vt, SIGKILL);
  ::waitpid(vt, nullptr, 0);
  return 0;
}
