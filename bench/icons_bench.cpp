// Benchmarks of the icon set and the menu widgets, in this process without a VT:
//   1. Stored icon bytes of the whole set (420 icons x 5 variants) against their raw 8-bit bytes.
//   2. getIcon of the largest variant against a plain copy of its stored bytes (goal within 2x).
//   3. The objects and packed bytes that one menu page of these widgets (bench/iconsMenuPage.h) adds to the pool of a
//      480 x 480 VT and a 240 x 240 VT, as upload bus time at 250 kbit/s.
//   icons_bench
// link: utwidget isoecu isobase objpool base linuxbase rtkernel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/iconsMenuPage.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactoryDesign2020.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconTable.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

using namespace UtObjPool;
using benchmenu::figuresOf;
using benchmenu::TPoolFigures;

namespace {

// The program's design factory, as the terminal program holds it.
UtIconFactoryDesign2020 g_factory;

using Clock = std::chrono::steady_clock;

// The bus carries about 12 000 bytes of pool per second at 250 kbit/s: 7 payload bytes in each
// 8-byte frame of the extended transport, about 135 bits a frame with its stuffing and gaps, and
// the flow-control frames.
constexpr double kPoolBytesPerSecond = 12000.0;

// The compiler may not drop a copy whose bytes are never read.
inline void keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void storedAgainstRaw() {
  size_t stored = 0, raw = 0, coded = 0;
  for (const UtIconVariant& v : g_utIconTable) {
    stored += v.bitmap.size;
    raw += static_cast<size_t>(v.bitmap.width) * v.bitmap.height;
    if (v.bitmap.runLength) ++coded;
  }
  std::printf("icons_variants: %zu (%zu run-length coded)\n", std::size(g_utIconTable), coded);
  std::printf("icons_stored_bytes: %zu (%.2f MB)\n", stored, static_cast<double>(stored) / 1e6);
  std::printf("icons_raw_bytes: %zu (%.2f MB)\n", raw, static_cast<double>(raw) / 1e6);
  std::printf("icons_stored_to_raw: %.3f\n", static_cast<double>(stored) / static_cast<double>(raw));
}

void getIconAgainstCopy() {
  // The largest variant by stored bytes: the one whose copy costs most.
  size_t largest = 0;
  for (size_t i = 1; i < std::size(g_utIconTable); ++i)
    if (g_utIconTable[i].bitmap.size > g_utIconTable[largest].bitmap.size) largest = i;
  const UtIconVariant& v = g_utIconTable[largest];
  UtIconId id = kIconNone;
  for (uint32_t i = 0; i <= kUtIconHighestId; ++i)
    if (g_utIconGroupOfId[i] == static_cast<int16_t>(largest / kUtIconVariantCount)) id = static_cast<UtIconId>(i);
  std::printf("icons_largest_variant: id %u variant %zu, %ux%u, %u bytes stored%s\n", static_cast<unsigned>(id),
              largest % kUtIconVariantCount, v.bitmap.width, v.bitmap.height, v.bitmap.size,
              v.bitmap.runLength ? " (run-length)" : "");

  constexpr int kRounds = 31, kCalls = 2000;
  std::vector<double> icon, copy;
  size_t sink = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      const UtIcon got = UtIconFactory::instance()->getIcon(id, v.bitmap.width, v.bitmap.height);
      keep(got.getData());
      sink += got.getDataSize();
    }
    icon.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls);
    start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      const std::vector<uint8_t> bytes(v.bitmap.data, v.bitmap.data + v.bitmap.size);
      keep(bytes.data());
      sink += bytes.size();
    }
    copy.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls);
  }
  const double iconNs = median(icon), copyNs = median(copy);
  std::printf("icons_getIcon_largest: %.0f ns (median of %d rounds of %d calls)\n", iconNs, kRounds, kCalls);
  std::printf("icons_copy_largest: %.0f ns\n", copyNs);
  std::printf("icons_getIcon_to_copy: %.2fx (goal within 2x)%s\n", iconNs / copyNs, sink == 0 ? " (no data)" : "");
}

// The objects and bytes of one menu page (bench/iconsMenuPage.h) on a VT of that mask and key size.
void menuPage(uint16_t maskSize, uint8_t keySize) {
  ObjectPool pool{1000, 400, true};
  TIsoVtInfo info;
  info.vtVersion = 4;
  info.graphicType = 2;
  info.dataMaskWidth = maskSize;
  info.dataMaskHeight = maskSize;
  info.softKeyWidth = keySize;
  info.softKeyHeight = keySize;
  info.virtualSoftKeys = 64;
  info.physicalSoftKeys = 6;
  info.fontSizes = 0x7F7F;
  info.fontTypeAttributes = 0xFF;
  pool.SetVtInfo(info);
  pool.CreateNewObjectList(2000);
  (new UtObjStyleGuidePulsara(pool))->setup();
  const TPoolFigures guide = figuresOf(pool);

  benchmenu::TMenuPage page;
  benchmenu::buildMenuPage(pool, page);
  const auto& widgets = page.widgets;
  const auto& byKind = page.byKind;
  const TPoolFigures all = figuresOf(pool);
  const size_t objects = all.objects - guide.objects, bytes = all.bytes - guide.bytes;
  std::printf("menu_page_%u: %zu widgets, %zu objects, %zu packed bytes, upload %.0f ms at 250 kbit/s "
              "(style guide before it: %zu objects, %zu bytes)\n",
              static_cast<unsigned>(maskSize), widgets.size(), objects, bytes,
              1000.0 * static_cast<double>(bytes) / kPoolBytesPerSecond, guide.objects, guide.bytes);
  for (const auto& k : byKind)
    std::printf("menu_page_%u_%s: %zu objects, %zu bytes, %.0f ms\n", static_cast<unsigned>(maskSize),
                k.first.c_str(), k.second.objects, k.second.bytes,
                1000.0 * static_cast<double>(k.second.bytes) / kPoolBytesPerSecond);
  // The pictures' share.
  size_t pictureBytes = 0;
  for (const isobaseObj* o : pool.NewObjects())
    if (o->getObjectType() == 20) pictureBytes += o->GetPackedSize();
  std::printf("menu_page_%u_pictures: %zu bytes\n", static_cast<unsigned>(maskSize), pictureBytes);
}

}  // namespace

int main() {
  storedAgainstRaw();
  getIconAgainstCopy();
  menuPage(480, 80);
  menuPage(240, 40);
  return 0;
}
