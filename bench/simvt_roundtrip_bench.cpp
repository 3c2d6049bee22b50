// Benchmark of the test VT's answer time on the paced simulated bus (250 kbit/s) with no delay configured: the working-set master through one glenrick uploads a small pool to sim-vt through another, then sends 200 change commands (Change Numeric Value and Change Size in turn) paced one at a time; from the bus: command frame to response frame, median and p99, against the bus time of the two messages.
// link: isoecu isobase base linuxbase rtkernel
#include <linux/can.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"
#include "sim/can/canHubFixture.h"
#include "sim/vt/pool/tests/vtPoolBuilder.h"
#include "tests/support/testFolder.h"

using namespace DorezuDezez;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCommands = 200;  // within the master's standard queue
constexpr uint32_t kBitrate = 250000;
constexpr uint8_t kWsmAddress = 0x80;
constexpr uint8_t kVtAddress = 0x26;

struct TFrame {
  Clock::time_point at;
  can_frame frame;
};

// Every extended frame on can0, in the hub's order.
class TFrames {
public:
  TFrames() : socket_(libbase::TCanSocket::open("can0")) {
    if (!socket_) return;
    socket_->setFilters({can_filter{}});
    socket_->setReceiveTimeout(50);
    thread_ = std::thread([this] {
      for (can_frame f{}; !stop_;)
        if (socket_->read(f) == libbase::TCanResult::Ok && (f.can_id & CAN_EFF_FLAG) != 0) {
          std::lock_guard<std::mutex> lock(lock_);
          frames_.push_back({Clock::now(), f});
        }
    });
  }
  ~TFrames() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool open() const { return socket_ != nullptr; }
  std::vector<TFrame> all() {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_;
  }
  // Frames of PGN pf from source sa to destination ps with this first byte.
  std::vector<TFrame> of(uint32_t pf, uint8_t sa, uint8_t ps, uint8_t code) {
    std::vector<TFrame> out;
    for (const TFrame& f : all()) {
      const uint32_t id = f.frame.can_id & CAN_EFF_MASK;
      if ((id >> 16 & 0xFF) == pf && (id >> 8 & 0xFF) == ps && (id & 0xFF) == sa && f.frame.data[0] == code)
        out.push_back(f);
    }
    return out;
  }

private:
  std::unique_ptr<libbase::TCanSocket> socket_;
  std::vector<TFrame> frames_;
  std::mutex lock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Polls until done or the time is over; the last answer of done.
template <typename F>
bool waitFor(F done, int timeoutMs) {
  for (const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs); Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

}  // namespace

int main() {
  auto fail = [](const char* why) {
    std::fprintf(stderr, "simvt_roundtrip_bench: %s\n", why);
    return 1;
  };
  SimCanHub hub({"can0"});
  if (!hub.running()) return fail("no bus hub");
  TestFolder folder;
  TGlenrick wsStack(folder, {"-n", "-q", "-i", "0"}, "terminal");
  TGlenrick vtStack(folder, {"-n", "-q", "-i", "0"}, "vtstack");
  TFrames bus;
  if (!bus.open()) return fail("no bus socket");
  IsobusMuxClientWSM_VLevents wsm("bench", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), 86, wsStack.port());
  const TIsoName wsName(0xA0820000u, 0x00200001u);
  auto registered = [&] {
    const bool done = wsm.registerCf(wsName, kWsmAddress);
    if (!done) wsm.closeSocket(true);
    return done;
  };
  if (!waitFor(registered, 5000)) return fail("glenrick did not take the working set");
  TChild vt({std::string(NOZZLE_BIN_DIR) + "/sim-vt", "--port", std::to_string(vtStack.port()), "--address",
             std::to_string(kVtAddress), "--versions", folder.file("versions"), "--log", folder.file("vt.log")},
            folder.file("sim-vt.out"));
  auto chosen = [&] {
    TVtCapabilityRecord c;
    return wsm.getVtCapabilities(c) && c.maskWidth != 0;
  };
  if (!waitFor(chosen, 15000)) return fail("the VT was not chosen");
  const vtbuild::Bytes pool = vtbuild::TSmallPool().stream();
  wsm.sendParameterGroupToVt(static_cast<uint32_t>(pool.size()), pool.data(), 0);
  // End of Object Pool once the transfer's end is acknowledged (TP.CM_EndOfMsgAck).
  if (!waitFor([&] { return !bus.of(0xEC, kVtAddress, kWsmAddress, 19).empty(); }, 10000))
    return fail("the pool transfer did not end");
  const uint8_t eoop[8] = {18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  wsm.sendParameterGroupToVt(8, eoop, 0);
  if (!waitFor([&] { return !bus.of(0xE6, kVtAddress, kWsmAddress, 18).empty(); }, 10000))
    return fail("no End of Object Pool answer");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  for (int i = 0; i < kCommands; ++i) {
    const uint8_t value = static_cast<uint8_t>(i);
    const uint8_t numeric[8] = {168, 0x90, 0x01, 0xFF, value, 0, 0, 0};  // the number variable 400
    const uint8_t size[8] = {166, 200, 0, static_cast<uint8_t>(10 + i % 50), 0, 20, 0, 0xFF};
    wsm.sendParameterGroupToVt(8, i % 2 ? size : numeric, 0);
  }
  auto answered = [&] {
    return bus.of(0xE6, kVtAddress, kWsmAddress, 168).size() + bus.of(0xE6, kVtAddress, kWsmAddress, 166).size();
  };
  waitFor([&] { return answered() >= static_cast<size_t>(kCommands); }, 60000);

  // Each command frame to the next response frame of the VT.
  std::vector<double> ms;
  uint64_t pairBits = 0;
  const std::vector<TFrame> frames = bus.all();
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint32_t id = frames[i].frame.can_id & CAN_EFF_MASK;
    const uint8_t code = frames[i].frame.data[0];
    if ((id >> 16 & 0xFF) != 0xE7 || (id & 0xFF) != kWsmAddress || (code != 168 && code != 166)) continue;
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const uint32_t rid = frames[j].frame.can_id & CAN_EFF_MASK;
      if ((rid >> 16 & 0xFF) == 0xE6 && (rid & 0xFF) == kVtAddress && frames[j].frame.data[0] == code) {
        ms.push_back(std::chrono::duration<double, std::milli>(frames[j].at - frames[i].at).count());
        if (pairBits == 0) pairBits = libbase::canFrameBits(frames[i].frame) + libbase::canFrameBits(frames[j].frame);
        break;
      }
    }
  }
  if (ms.empty()) return fail("no command answered");
  std::sort(ms.begin(), ms.end());
  const double busMs = libbase::canBitsToNs(pairBits, kBitrate) / 1e6;
  std::printf("simvt_roundtrip_answered: %zu count\n", ms.size());
  std::printf("simvt_roundtrip_median: %.2f ms\n", ms[ms.size() / 2]);
  std::printf("simvt_roundtrip_p99: %.2f ms\n", ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]);
  // The command is seen once it is on the bus: the interval holds the answer's own bus time.
  std::printf("simvt_roundtrip_bus_time_of_both: %.2f ms\n", busMs);
  std::printf("simvt_roundtrip_median_over_bus_time: %.2f ratio\n", ms[ms.size() / 2] / busMs);
  return 0;
}
