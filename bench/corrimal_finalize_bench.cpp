// Benchmark of the pool fitted to each VT profile before the upload: the time of the fitting
// (colours, pictures, mask-size layout, designator copies), the packed pool's bytes and the
// upload's ideal bus time at 250 kbit/s (bytes x 8 / 250 000 s) beside the time of its ETP data
// frames at the measured 0.567 ms a frame. Medians of 20 runs per profile.
//   corrimal_finalize_bench; the Release build's figures are the ones to quote.
// link: corrimalapp
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "apps/corrimal/pool/compiler/poolPrepare.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

namespace {

struct TProfile {
  const char* name;
  uint8_t graphicType;
  uint16_t mask;
  uint8_t keyWidth;
  uint8_t keyHeight;
  uint8_t keys;
};

std::unique_ptr<ObjectPool> created(const TProfile& p) {
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  auto pool = std::make_unique<ObjectPool>(0, static_cast<uint16_t>(d.objectCount + 1500), true);
  pool->SetVtInfo(PoolCompiler::vtInfo({p.mask, p.keyWidth, p.keyHeight, p.keys, 4, p.graphicType}));
  pool->SetPictureScaling(3);
  isoobjUnpackObjects(pool.get(), d.poolData, d.poolSize, d.poolData + d.softKeyAreaStart);
  objpoolFinalizePrepareScalingOn(*pool);
  pool->ScalePool(d.maskSize, d.softKeyWidth, d.softKeyHeight);
  pool->MergeNewObjects();
  pool->CreateNewObjectList(500);
  pool->ReorganizeSoftkeys(5019, 5006);
  pool->MergeNewObjects();
  return pool;
}

}  // namespace

int main() {
  const TProfile profiles[] = {{"mono 200, 60x32, 6 keys", 0, 200, 60, 32, 6},
                               {"16 colours 480, 64x64, 10 keys", 1, 480, 64, 64, 10},
                               {"256 colours 480, 80x80, 12 keys", 2, 480, 80, 80, 12},
                               {"256 colours 800, 64x64, 12 keys", 2, 800, 64, 64, 12},
                               {"256 colours 200, 60x32, 6 keys", 2, 200, 60, 32, 6}};
  std::printf("%-34s %10s %10s %12s %12s\n", "profile", "fit [ms]", "bytes", "ideal [s]", "ETP [s]");
  for (const TProfile& p : profiles) {
    std::vector<double> times;
    std::vector<uint8_t> packed;
    for (int run = 0; run < 20; ++run) {
      auto pool = created(p);
      const auto start = std::chrono::steady_clock::now();
      objpoolFinalizeAdjustPoolOn(*pool);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (run == 0) isoobjPackPool(pool.get(), packed, true);
    }
    std::sort(times.begin(), times.end());
    const double ideal = static_cast<double>(packed.size()) * 8.0 / 250000.0;
    const double frames = static_cast<double>((packed.size() + 6) / 7);
    std::printf("%-34s %10.2f %10zu %12.2f %12.2f\n", p.name, times[times.size() / 2], packed.size(), ideal,
                frames * 0.567e-3);
  }
  return 0;
}
