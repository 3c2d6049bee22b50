// Benchmark of corrimal's live values on the VT: one pass over each of the five data sets with every entry changed
// (new data-store values, and every entry unsent as after an upload), in process over a link that records the
// commands as encoded for the bus. Figures: commands and CAN frames per entry, and their bus time at 250 kbit/s with
// the VT's one-frame response to each command and the transport protocol's frames for the longer texts (goal: one
// frame per entry); then the same passes with nothing changed (goal: no command), and the CPU time of a pass.
//   corrimal_dataupdt_bench [doctest options]
// link: corrimalapp
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <linux/can.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <vector>

#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "bench/benchStorage.h"
#include "platform/linux/base/src/can/canFrameBits.h"
#include "tests/support/testFolder.h"

using corrimaltest::TAppRig;
using corrimaltest::TVtCommand;

namespace {

constexpr uint32_t kBitrate = 250000;
constexpr int kEntriesPerPass = 5 + 2 + 2 + 4 + 8;  // set 3 shares entry 7 with set 2

can_frame frameOf(uint32_t pgnAndAddresses, const uint8_t* data, size_t length) {
  can_frame f{};
  f.can_id = CAN_EFF_FLAG | pgnAndAddresses;
  f.can_dlc = 8;
  std::memset(f.data, 0xFF, 8);
  std::memcpy(f.data, data, std::min<size_t>(length, 8));
  return f;
}

// The frames of one command and its response on the bus: one frame each for up to 8 bytes;
// longer ones go by the transport protocol (request to send, clear to send, data frames of 7
// bytes, end of message).
struct TBusCost {
  size_t frames = 0;
  uint64_t bits = 0;
};
TBusCost costOf(const TVtCommand& c) {
  TBusCost cost;
  const uint32_t toVt = 0x18E72680, fromVt = 0x18E68026, tpCm = 0x1CEC2680, tpDt = 0x1CEB2680;
  auto add = [&](const can_frame& f) {
    ++cost.frames;
    cost.bits += libbase::canFrameBits(f);
  };
  if (c.bytes.size() <= 8) {
    add(frameOf(toVt, c.bytes.data(), c.bytes.size()));
  } else {
    const uint8_t rts[8] = {16, static_cast<uint8_t>(c.bytes.size()), 0, 0xFF, 0xFF, 0x00, 0xE7, 0x00};
    add(frameOf(tpCm, rts, 8));
    add(frameOf(0x1CEC8026, rts, 8));  // clear to send, as long
    for (size_t at = 0, seq = 1; at < c.bytes.size(); at += 7, ++seq) {
      uint8_t dt[8];
      std::memset(dt, 0xFF, 8);
      dt[0] = static_cast<uint8_t>(seq);
      std::memcpy(dt + 1, c.bytes.data() + at, std::min<size_t>(7, c.bytes.size() - at));
      add(frameOf(tpDt, dt, 8));
    }
    add(frameOf(0x1CEC8026, rts, 8));  // end of message acknowledgement
  }
  uint8_t response[8] = {c.code, static_cast<uint8_t>(c.object), static_cast<uint8_t>(c.object >> 8), 0, 0, 0, 0, 0};
  add(frameOf(fromVt, response, 8));
  return cost;
}

void changeEverything(uint16_t step) {
  datastoreSetUint16(100, static_cast<uint16_t>(120 + step));  // boom pressure, bar x 10
  datastoreSetUint16(112, static_cast<uint16_t>(40 + step));   // duty cycle
  datastoreSetUint16(115, static_cast<uint16_t>(1 + step % 8));  // droplet class
  datastoreSetUint16(116, 100);                                 // full scale 10 bar
  datastoreSetUint16(101, static_cast<uint16_t>(30 + step));   // nozzle pressure, bar x 10
  datastoreSetUint16(103, static_cast<uint16_t>(3000 + 100 * step));  // target, bar x 1000
}

double passes() {
  const auto start = std::chrono::steady_clock::now();
  for (int set = 0; set < kDataupdtSetCount; ++set) dataupdtSingleDataSet(set);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_CASE("a pass over every data set with every entry changed") {
  TAppRig rig;
  auto& link = rig.link();
  passes();  // the first values
  constexpr int kRounds = 20;
  size_t commands = 0, frames = 0, texts = 0;
  uint64_t bits = 0;
  double cpuUs = 0;
  for (int round = 1; round <= kRounds; ++round) {
    changeEverything(static_cast<uint16_t>(round));
    dataupdtResetAll();
    link.commands.clear();
    cpuUs += passes();
    commands += link.commands.size();
    for (const TVtCommand& c : link.commands) {
      const TBusCost cost = costOf(c);
      frames += cost.frames;
      bits += cost.bits;
      if (c.bytes.size() > 8) ++texts;
    }
  }
  const double perPass = static_cast<double>(commands) / kRounds;
  const double busMs = static_cast<double>(libbase::canBitsToNs(bits, kBitrate)) / 1e6 / kRounds;
  std::printf("one pass over the 5 sets (%d entries), every entry changed: %.1f commands (%.2f an entry, %.1f of them "
              "texts by transport protocol), %.1f frames with the VT's responses (%.2f an entry; goal 1), %.2f ms of bus "
              "at 250 kbit/s, %.1f us of CPU\n",
              kEntriesPerPass, perPass, perPass / kEntriesPerPass, static_cast<double>(texts) / kRounds,
              static_cast<double>(frames) / kRounds, static_cast<double>(frames) / kRounds / kEntriesPerPass, busMs,
              cpuUs / kRounds);

  link.commands.clear();
  double steadyUs = 0;
  for (int round = 0; round < kRounds; ++round) steadyUs += passes();
  std::printf("the same passes with nothing changed: %zu commands (goal 0), %.1f us of CPU a pass over the 5 sets\n",
              link.commands.size(), steadyUs / kRounds);
  CHECK(link.commands.empty());
}

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder home;
  benchstorage::keepStorageAside(home.path());
  return doctest::Context(argc, argv).run();
}
