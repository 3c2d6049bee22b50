// Data-store benchmark: typed set/get pairs, a full save of the stored items, syncs per 100 ms step.
#include "platform/linux/base/src/util/applicationName.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/filestore.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/orlanne/base/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void waitIdle() {
  while (!filestoreIsIdle()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

int main() {
  setApplicationName("corrimal");
  filestoreSetFolder(clStorageAppDir().c_str());
  const uint32_t init = platformInit(0, nullptr);
  if (init != PLATFORM_OK) {
    std::fprintf(stderr, "platform start-up failed with code %u\n", init);
    return 1;
  }
  for (int i = 0; i < 3; ++i) {
    platformUpdate();
    waitIdle();
  }

  // Typed set/get pairs on a stored item without a change event (events would fill the queue).
  constexpr uint32_t kPairs = 1000000;
  constexpr uint32_t kItem = 33;
  uint32_t sum = 0;
  const Clock::time_point setStart = Clock::now();
  for (uint32_t i = 0; i < kPairs; ++i) {
    datastoreSetUint16(kItem, uint16_t(i));
    sum += datastoreGetUint16(kItem);
  }
  const double pairMs = msSince(setStart);
  std::printf("set_get_pair: %.1f ns\n", pairMs * 1e6 / kPairs);
  if (sum == 0) std::printf("checksum: %u\n", sum);

  // A full save: every stored item queued, written by the file store's thread and synced.
  datastoreSave(false);
  platformUpdate();
  waitIdle();
  const Clock::time_point saveStart = Clock::now();
  datastoreMarkMemory(1, 1);
  const uint32_t failures = datastoreSaveAll();
  const double queuedMs = msSince(saveStart);
  filestoreFlush();
  waitIdle();
  const double savedMs = msSince(saveStart);
  std::printf("full_save_queue: %.3f ms\n", queuedMs);
  std::printf("full_save: %.3f ms\n", savedMs);
  if (failures != 0) std::printf("full_save_failures: %u items\n", failures);

  // Syncs per 100 ms step in which items changed: at most one batch, so at most one sync.
  filestore* store = filestoreGet();
  uint32_t most = 0;
  constexpr int kSteps = 20;
  for (int step = 0; step < kSteps; ++step) {
    for (uint32_t item = 41; item <= 42; ++item) datastoreSetUint16(item, uint16_t(step * 7 + item));
    datastoreSetUint16(80, uint16_t(step));
    const uint32_t before = store->syncCount();
    platformUpdate();
    waitIdle();
    most = std::max(most, store->syncCount() - before);
  }
  std::printf("fdatasync_per_step: %u calls\n", most);
  filestoreClose();
  return 0;
}
