// The VT client's own CPU, in-process with a stand-in link to the daemon: the terminal's built-in
// pool created for a VT (unpacked, scaled, paged, merged, the language pool made) and finalised
// (packed and hashed), against the bus time of its upload at 250 kbit/s (goal under 2 %); and a
// command encoded and queued through the API, against the ~1.1 ms bus time of a command and its
// response (goal under 1 %).
// link: corrimalpool isoecu isobase objpool swfile base linuxbase rtkernel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "bench/benchStorage.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/ecu/tests/vtcFakeLink.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "tests/support/testFolder.h"

using Clock = std::chrono::steady_clock;
using namespace vtctest;

namespace {

constexpr int kCreations = 20;
constexpr int kCommands = 200000;
// A data frame of a transport session: 0.52 to 0.64 ms at 250 kbit/s with stuffing; 7 bytes each.
constexpr double kDataFrameMs = 0.567;
constexpr double kCommandAndResponseMs = 1.114;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

template <typename F>
double nsPerCommand(F send) {
  FakeLink* link = linkSlot();
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    link->sent.clear();
    link->sent.reserve(1000);
    const auto start = Clock::now();
    for (int i = 0; i < kCommands; ++i) {
      send(i);
      if (link->sent.size() == 1000) link->sent.clear();
    }
    runs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCommands);
  }
  return median(runs);
}

}  // namespace

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder folder;
  benchstorage::keepStorageAside(folder.path());
  // Each creation logs that the digest changed: the figures alone on standard output.
  Cdebug::getInstance().disableAll();
  for (int32_t level = 0; level <= 5; ++level) Cdebug::getInstance().setRuleLevel("cOpCtrl", level, false);

  vtclientSetQueue({recordPost, recordTimerStart, recordTimerStop});
  if (datastoreInitEx(2) != DS_OK) return 1;
  xlateSetBasePath(NOZZLE_POOL_LANGUAGE_DIR);
  conmanwsIsobusMux::conmanwsSetLinkFactory(makeFakeLink);
  conmanwsIsobusMux::conmanwsCreate(1);
  vtcmdInit(1);
  op_ctrlSetPoolDescriptors(kCorrimalPoolDescriptors, static_cast<uint16_t>(kCorrimalPoolDescriptorCount));
  TEcuCtrlApplication application{};
  application.events = testEvents();
  ecu_ctrlSetApplication(application);
  if (!ecu_ctrlInit(true, 0x12345)) return 1;
  FakeLink* link = linkSlot();
  if (link == nullptr) return 1;
  link->registered = true;
  link->vtPresent = true;
  link->caps = vtCaps();
  link->language = vtLanguage('d', 'e');
  link->status.activeWs = kOwnHandle;

  // ---- creation and finalisation
  std::vector<double> create, finalise;
  for (int i = 0; i < kCreations; ++i) {
    const auto a = Clock::now();
    op_ctrlNewVtConnected();
    const auto b = Clock::now();
    op_ctrlPoolIsFinalized(true);
    const auto c = Clock::now();
    if (op_ctrlGetObjectPool() == nullptr) {
      std::fprintf(stderr, "vtclient_cpu_bench: the pool was not created\n");
      return 1;
    }
    create.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    finalise.push_back(std::chrono::duration<double, std::milli>(c - b).count());
  }
  const double bytes = kCorrimalPoolDescriptors[0].poolSize;
  const double uploadMs = bytes / 7.0 * kDataFrameMs;
  const double total = median(create) + median(finalise);
  std::printf("vtclient_cpu_pool_bytes: %.0f bytes\n", bytes);
  std::printf("vtclient_cpu_create: %.2f ms\n", median(create));
  std::printf("vtclient_cpu_finalise_pack_hash: %.2f ms\n", median(finalise));
  std::printf("vtclient_cpu_upload_bus_time: %.0f ms\n", uploadMs);
  std::printf("vtclient_cpu_create_finalise_of_upload: %.2f %%\n", 100.0 * total / uploadMs);

  // ---- commands, through the API into the stand-in queue
  const double numeric = nsPerCommand([](int i) { commandChangeNumericValue(12003, static_cast<uint32_t>(i)); });
  const double text = nsPerCommand([](int) { commandChangeStringValue(11017, "Pulsara 7"); });
  const double attribute = nsPerCommand([](int i) { commandChangeAttribute(12003, 7, static_cast<uint32_t>(i)); });
  const double moved = nsPerCommand([](int i) { commandChangeChildLocation(1002, 11017, static_cast<int16_t>(i % 20 - 10), 3); });
  const double worst = std::max({numeric, text, attribute, moved});
  std::printf("vtclient_cpu_command_numeric_value: %.0f ns\n", numeric);
  std::printf("vtclient_cpu_command_string_value: %.0f ns\n", text);
  std::printf("vtclient_cpu_command_attribute: %.0f ns\n", attribute);
  std::printf("vtclient_cpu_command_child_location_scaled: %.0f ns\n", moved);
  std::printf("vtclient_cpu_command_of_bus_time: %.4f %%\n", 100.0 * worst / 1e6 / kCommandAndResponseMs);

  ecu_ctrlExit();
  op_ctrlSetPoolDescriptors(nullptr, 0);
  conmanwsIsobusMux::conmanwsSetLinkFactory(nullptr);
  vtclientSetQueue({});
  return 0;
}
