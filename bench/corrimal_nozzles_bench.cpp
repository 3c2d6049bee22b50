// Benchmark of corrimal's nozzle selection: building the 23 nozzle lists, one droplet-size window
// (alone and with its requests and items), and a refill of the size list 10005 for each series:
// VT commands and their bus time at 250 kbit/s with the VT's response to each (goal: one command
// per row of the list).
//   corrimal_nozzles_bench [doctest options]
// link: corrimalapp
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <linux/can.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "apps/corrimal/applscr/applscrDropletLimits.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/main/corrimalStartup.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "bench/benchStorage.h"
#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"
#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "tests/support/testFolder.h"

using corrimaltest::TAppRig;
using corrimaltest::TVtCommand;

namespace {

constexpr uint32_t kBitrate = 250000;

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Bits of a single-frame command to the VT and the VT's one-frame response.
uint64_t busBits(const TVtCommand& c) {
  can_frame f{};
  f.can_id = CAN_EFF_FLAG | 0x18E72680;
  f.can_dlc = 8;
  std::memset(f.data, 0xFF, 8);
  std::memcpy(f.data, c.bytes.data(), c.bytes.size() < 8 ? c.bytes.size() : 8);
  can_frame r = f;
  r.can_id = CAN_EFF_FLAG | 0x18E68026;
  return libbase::canFrameBits(f) + libbase::canFrameBits(r);
}

}  // namespace

TEST_CASE("building the lists and one window") {
  TAppRig rig;
  datastoreSetUint16(84, 1);
  constexpr int kBuilds = 200;
  size_t rows = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBuilds; ++i) applscrNozzleLists(23, true);
  const double buildUs = since(start) / kBuilds;
  std::string perList;
  for (uint32_t list = 0; list < kNozzleListCount; ++list) {
    rows += applscrNozzleLists(list, false).size();
    perList += (list == 0 ? "" : " ") + std::to_string(applscrNozzleLists(list, false).size());
  }
  std::printf("applscrNozzleLists (23 lists, %zu rows: %s): %.1f us a build\n", rows, perList.c_str(), buildUs);

  constexpr int kRounds = 20;
  uint32_t windows = 0;
  float sink = 0;
  start = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r)
    for (uint32_t i = 0; i < Pulsara::kNozzleCatalogueSize; ++i) {
      const TDropletWindow w = applscrDropletWindow(Pulsara::nozzleCatalogueGet(static_cast<int32_t>(i)).data, 1 + r % 4, 8 - r % 3);
      sink += w.max - w.min;
      ++windows;
    }
  std::printf("applscrDropletWindow: %.3f us a call (%u calls over the catalogue, checksum %.1f)\n", since(start) / windows,
              windows, static_cast<double>(sink));

  setApplicationName("corrimal");
  std::filesystem::create_directories(persistentObjectFolder());
  applscrSelectedNozzle().setString("XR110-03", 0);
  corrimaltest::controller();
  constexpr int kLimits = 200;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLimits; ++i) applscrDropletLimits();
  std::printf("applscrDropletLimits (window, gauge pressures, requests 1127 and 1114, items 104..111): %.1f us a call\n",
              since(start) / kLimits);
}

TEST_CASE("a refill of the size list for each series") {
  TAppRig rig;
  applscrNozzleLists(23, true);
  // From every series to every other one, and each series first after an upload.
  size_t commands = 0, rows = 0, pairs = 0, firstCommands = 0;
  uint64_t bits = 0;
  for (uint32_t from = 0; from < kNozzleListCount; ++from)
    for (uint32_t to = 0; to < kNozzleListCount; ++to) {
      if (from == to) continue;
      nozzleListForgetVt();
      rig.link().commands.clear();
      showNozzleSeriesList(from);
      if (to == (from == 0 ? 1u : 0u)) firstCommands += rig.link().commands.size();
      rig.link().commands.clear();
      showNozzleSeriesList(to);
      ++pairs;
      rows += currentNozzleList().size();
      commands += rig.link().commands.size();
      for (const TVtCommand& c : rig.link().commands) bits += busBits(c);
    }
  const double n = static_cast<double>(pairs);
  std::printf("size-list refill from one series to another (%zu pairs): %.2f commands for %.2f rows (%.2f a row; goal 1), "
              "%.2f ms of bus at 250 kbit/s with the VT's responses\n",
              pairs, static_cast<double>(commands) / n, static_cast<double>(rows) / n,
              static_cast<double>(commands) / static_cast<double>(rows),
              static_cast<double>(libbase::canBitsToNs(bits, kBitrate)) / 1e6 / n);
  std::printf("size-list refill right after an upload: %.1f commands a series (all 11 items and the heading)\n",
              static_cast<double>(firstCommands) / kNozzleListCount);
}

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder home;
  benchstorage::keepStorageAside(home.path());
  return doctest::Context(argc, argv).run();
}
