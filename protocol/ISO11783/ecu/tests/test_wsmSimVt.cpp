// The working-set master against the sim-vt program, both clients of a routing stand-in daemon: selection, properties, pacing with a slow VT.
#include <doctest/doctest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/tests/fakeMuxServer.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

using namespace DorezuDezez;

namespace {

// sim-vt as a child process, killed whatever happens.
class TSimVtProcess {
public:
  explicit TSimVtProcess(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(NOZZLE_BIN_DIR) + "/sim-vt");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      std::freopen("/dev/null", "r", stdin);
      std::freopen("/dev/null", "w", stdout);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~TSimVtProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

private:
  pid_t m_pid = -1;
};

template <typename F>
bool waitUntil(F done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("sim-vt is found and selected and its properties collected and slow responses keep one command outstanding") {
  TFakeMuxServer router;
  router.setRouter(true);
  IsobusMuxClientWSM_VLevents wsm("e2e", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), 86, router.getPort());
  REQUIRE(wsm.registerCf(TIsoName(0xA0820000u, 0x00200001u), 0x80));
  REQUIRE(waitUntil([&] { return wsm.isRegistered(); }, 3000));
  TSimVtProcess vt({"--port", std::to_string(router.getPort()), "--delay", "100"});

  REQUIRE(waitUntil([&] { return wsm.getVtAddress() == 1; }, 5000));
  bool complete = false;
  REQUIRE(waitUntil(
      [&] {
        while (TMuxPacket* p = wsm.popMessage()) {
          TIsoMsgRef m;
          if (muxDecodeRxRecord(p, &m) && isWsmLocalNotification(m.pgn, m.status, m.length, m.data) && m.data[0] == 0)
            complete = true;
          delete p;
        }
        return complete;
      },
      8000));
  TVtCapabilityRecord caps;
  REQUIRE(wsm.getVtCapabilities(caps));
  CHECK(caps.vtVersion == 4);
  CHECK(caps.maskWidth == 480);
  CHECK(caps.physicalSoftKeys == 6);

  // Ten paced commands against a VT that answers after 100 ms: never two on the way at once.
  router.clear();
  for (uint8_t i = 0; i < 10; ++i) {
    const uint8_t cmd[8] = {0xA8, i, 0, 0xFF, 1, 0, 0, 0};
    REQUIRE(wsm.sendParameterGroupToVt(8, cmd, 0));
  }
  REQUIRE(waitUntil(
      [&] {
        size_t responses = 0;
        for (const auto& m : router.messages())
          if (m.pgn == 0xE600 && m.data[0] == 0xA8) ++responses;
        return responses == 10;
      },
      6000));
  int outstanding = 0, worst = 0;
  for (const auto& r : router.records()) {
    Isobus::Mux::Message m;
    if (r.command != 1003 || !Isobus::Mux::decode(r.payload.data(), r.payload.size(), m) || m.data.empty() ||
        m.data[0] != 0xA8)
      continue;
    outstanding += m.pgn == 0xE700 ? 1 : -1;
    worst = std::max(worst, outstanding);
  }
  CHECK(worst == 1);
  CHECK(outstanding == 0);
}

}  // TEST_SUITE
