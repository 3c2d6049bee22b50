// Benchmarks of the icon set and the menu widgets, in this process without a VT:
//   1. Stored icon bytes of the whole set (420 icons x 5 variants) against their raw 8-bit bytes.
//   2. getIcon of the largest variant against a plain copy of its stored bytes (goal within 2x).
//   3. The objects and packed bytes that one menu page of these widgets adds to the pool of a
//      480 x 480 VT and a 240 x 240 VT, as upload bus time at 250 kbit/s.
//   icons_bench
// link: utwidget isoecu isobase objpool base linuxbase rtkernel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactoryDesign2020.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconTable.h"
#include "protocol/ISO11783/UtWidget/src/objectpointer/UtWidgetCustomObjectPointer.h"
#include "protocol/ISO11783/UtWidget/src/polyline/UtWidgetCustomPolyLine.h"
#include "protocol/ISO11783/UtWidget/src/popupInfo/UtWidgetPopupInfo.h"
#include "protocol/ISO11783/UtWidget/src/softkeyIcon/UtWidgetSoftkeyIcon.h"
#include "protocol/ISO11783/UtWidget/src/softkeyText/UtWidgetSoftkeyText.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

using namespace UtObjPool;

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

struct TPoolFigures {
  size_t objects = 0;
  size_t bytes = 0;
};

TPoolFigures figuresOf(const ObjectPool& pool) {
  TPoolFigures f;
  for (const isobaseObj* o : pool.NewObjects()) {
    ++f.objects;
    f.bytes += o->GetPackedSize();
  }
  return f;
}

// One menu page of the 2020 design: six rows, each an object pointer over its row showing one of
// the row's two prepared items (an icon with the row's symbol, or its on/off switch), the
// headline's underline and the page arrow as polylines, the page's four soft keys and an
// information pop-up with its explanation on the bottom line.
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

  std::vector<std::unique_ptr<UtWidgetBase>> widgets;
  // Objects and bytes by kind of widget, in the order first built.
  std::vector<std::pair<std::string, TPoolFigures>> byKind;
  auto add = [&](const std::string& kind, const std::function<std::unique_ptr<UtWidgetBase>()>& make) {
    const TPoolFigures before = figuresOf(pool);
    widgets.push_back(make());
    const TPoolFigures after = figuresOf(pool);
    auto at = std::find_if(byKind.begin(), byKind.end(), [&](const auto& k) { return k.first == kind; });
    if (at == byKind.end()) at = byKind.insert(byKind.end(), {kind, TPoolFigures()});
    at->second.objects += after.objects - before.objects;
    at->second.bytes += after.bytes - before.bytes;
    return widgets.back().get();
  };
  const uint16_t W = maskSize;
  const uint16_t rowHeight = static_cast<uint16_t>(W / 8);
  const UtIconId symbols[] = {kIconBoom, kIconSections, kIconTank, kIconFlow, kIconPwm, kIconTurn};
  for (int row = 0; row < 6; ++row) {
    const std::string name = "row" + std::to_string(row);
    auto* pointer = static_cast<UtWidgetCustomObjectPointer*>(add("object pointer", [&] {
      return std::make_unique<UtWidgetCustomObjectPointer>(pool, "Menu", name, W, rowHeight);
    }));
    UtWidgetBase* symbol = add("icon", [&] {
      return std::make_unique<UtWidgetIcon>(pool, "Menu", name + "Symbol", rowHeight, rowHeight, symbols[row], 4,
                                            false);
    });
    add("icon", [&] {
      return std::make_unique<UtWidgetIcon>(pool, "Menu", name + "Switch", static_cast<uint16_t>(rowHeight * 2),
                                            rowHeight, kIconSwitchOn, 4, false);
    });
    pointer->showWidget(symbol, true);
  }
  const int16_t w = static_cast<int16_t>(W - 1);
  add("polyline", [&] {
    return std::make_unique<UtWidgetCustomPolyLine>(pool, "Menu", "underline", W, 4, ISO_COLOUR{145},
                                                    UtWidgetCustomPolyLine::kNoColour, 2,
                                                    std::vector<TIsoPos>{TIsoPos(0, 1), TIsoPos(w, 1), TIsoPos(w, 2)});
  });
  const int16_t a = static_cast<int16_t>(rowHeight / 2);
  add("polyline", [&] {
    return std::make_unique<UtWidgetCustomPolyLine>(
        pool, "Menu", "pageArrow", rowHeight / 2, rowHeight, ISO_COLOUR{145}, ISO_COLOUR{145}, 1,
        std::vector<TIsoPos>{TIsoPos(0, 0), TIsoPos(a, a), TIsoPos(0, static_cast<int16_t>(2 * a))});
  });
  const struct {
    const char* name;
    UtIconId icon;
    uint8_t code;
  } keys[] = {{"skNextPage", kIconNextPage, 255}, {"skHome", kIconHome, 1}, {"skBack", kIconBack, 2}};
  for (const auto& k : keys)
    add("soft key with icon", [&] { return std::make_unique<UtWidgetSoftkeyIcon>(pool, "Menu", k.name, k.icon, k.code); });
  add("caption soft key", [&] { return std::make_unique<UtWidgetSoftkeyText>(pool, "Menu", "skExit", "Exit", 3); });
  add("information pop-up", [&] {
    return std::make_unique<UtWidgetPopupInfo>(
        pool, "Menu", "info",
        UtWidgetPopupBase::kHeader | UtWidgetPopupBase::kExplanation | UtWidgetPopupBase::kInfo |
            UtWidgetPopupBase::kOk,
        TIsoSize(static_cast<uint16_t>(W * 3 / 4), static_cast<uint16_t>(W / 2)));
  });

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
