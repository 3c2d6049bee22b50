// The VT client's run-time graphics, in-process with a stand-in link: the bytes the working-set
// menu, a panel and a chart frame and the key icons add to the terminal's packed pool (created
// for a 480-dot, 256-colour VT), as upload bus time at 250 kbit/s; the read of a 480 x 480 8-bit
// BMP file; and an icon placement that finds its picture in the cache, with one entry and with
// the cache full.
// link: corrimalpool isoecu isobase objpool swfile base linuxbase rtkernel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/datastore/datastore.h"
#include "bench/benchStorage.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"
#include "protocol/ISO11783/ecu/src/isows/isowsIcons.h"
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/ecu/tests/vtcFakeLink.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "tests/support/testFolder.h"

using Clock = std::chrono::steady_clock;
using namespace vtctest;

namespace {

constexpr double kDataFrameMs = 0.567;  // a transport data frame of 7 bytes at 250 kbit/s

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The pool's objects as they travel: the sum of their packed records.
double packedBytes(ObjectPool* pool) {
  double bytes = 0;
  for (uint32_t id = 0; id < kIsoNoObject; ++id)
    if (const isobaseObj* o = isoobjGetObject(pool, static_cast<uint16_t>(id), kIsoAnyType)) bytes += o->GetPackedSize();
  return bytes;
}

void report(const char* name, double bytes) {
  std::printf("vtclient_graphics_%s_bytes: %.0f bytes\n", name, bytes);
  std::printf("vtclient_graphics_%s_upload_bus_time: %.1f ms\n", name, bytes / 7.0 * kDataFrameMs);
}

std::string bmp480() {
  const uint32_t w = 480, h = 480, offset = 14 + 40 + 1024;
  std::string b(offset, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, offset + w * h);
  put32(10, offset);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 8;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) b.push_back(static_cast<char>((x / 60 + y / 60) % 16));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder folder;
  benchstorage::keepStorageAside(folder.path());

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
  link->language = vtLanguage();
  link->status.activeWs = kOwnHandle;
  isowsmenuInit();

  // ---- bytes added to the packed pool
  op_ctrlNewVtConnected();
  ObjectPool* pool = op_ctrlGetObjectPool();
  if (pool == nullptr) return 1;
  const double base = packedBytes(pool);
  const auto menuStart = Clock::now();
  if (!isowsmenuSetupPool(pool)) return 1;
  const double menuMs = std::chrono::duration<double, std::milli>(Clock::now() - menuStart).count();
  const double withMenu = packedBytes(pool);
  const uint16_t x[] = {200, 400, 600, 800, 0}, y[] = {250, 500, 750, 0};
  pool->CreateNewObjectList(200);
  isowsBuildPanelFrameB(pool, 3084, x, y, kIsoNoObject);
  isowsBuildChartFrame(pool, 3078, x, y);
  pool->MergeNewObjects();
  const double withFrames = packedBytes(pool);
  isowsIconBegin(pool, 2);
  for (uint16_t key : {5000, 5004, 5007, 5009, 5017, 5020}) isowsIconPlace(key, key == 5007 ? 0 : 1);
  isowsIconEnd();
  const double withIcons = packedBytes(pool);
  std::printf("vtclient_graphics_pool_bytes: %.0f bytes\n", base);
  report("menu", withMenu - base);
  std::printf("vtclient_graphics_menu_setup: %.2f ms\n", menuMs);
  report("two_frames", withFrames - withMenu);
  report("six_key_icons", withIcons - withFrames);

  // ---- a 480 x 480 8-bit BMP file read
  const std::string file = folder.file("big.bmp");
  std::ofstream(file, std::ios::binary) << bmp480();
  std::vector<double> reads;
  for (int i = 0; i < 50; ++i) {
    const auto a = Clock::now();
    TIsoBitmapRecord* r = IsoWsObjFunctions::readBitmapFile(file);
    reads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    if (r == nullptr || r->size != 480u * 480u) return 1;
    IsoWsObjFunctions::freeBitmap(r);
  }
  std::printf("vtclient_graphics_bmp_480x480_read: %.3f ms\n", median(reads));

  // ---- icon placements that hit the cache: the entry first, then last of 100
  auto hits = [&](bool fillCache) {
    pool->CreateNewObjectList(2000);
    uint16_t targets[1000];
    for (uint16_t& t : targets) {
      t = pool->GetFreeObjectId();
      new isoobjContainer(pool, t, 64, 64, false);
    }
    pool->MergeNewObjects();
    std::vector<uint16_t> fillers;
    if (fillCache) {
      pool->CreateNewObjectList(200);
      for (uint16_t w = 65; w < 164; ++w) {
        fillers.push_back(pool->GetFreeObjectId());
        new isoobjContainer(pool, fillers.back(), w, 1000, false);
      }
      pool->MergeNewObjects();
    }
    isowsIconBegin(pool, 0);
    for (uint16_t f : fillers) isowsIconPlace(f, 0);  // 99 other widths of the icon
    isowsIconPlace(targets[0], 9);                     // the 100th entry
    const auto a = Clock::now();
    for (int i = 1; i < 1000; ++i) isowsIconPlace(targets[i], 9);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - a).count() / 999.0;
    isowsIconEnd();
    return ns;
  };
  std::printf("vtclient_graphics_icon_cache_hit_first_entry: %.0f ns\n", hits(false));
  std::printf("vtclient_graphics_icon_cache_hit_last_of_100: %.0f ns\n", hits(true));

  ecu_ctrlExit();
  op_ctrlSetPoolDescriptors(nullptr, 0);
  conmanwsIsobusMux::conmanwsSetLinkFactory(nullptr);
  vtclientSetQueue({});
  return 0;
}
