// Benchmark of the test VT's screens: a 480 x 480 data mask of 300 objects (texts, numbers, shapes, bar graphs, meters, pictures, buttons in containers) in ten containers, with six soft keys, drawn and written as PNG; goal under 50 ms.
// link: simvtrender simvtpool
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/vt/pool/tests/vtPoolBuilder.h"
#include "sim/vt/pool/vtPoolCheck.h"
#include "sim/vt/render/vtRender.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vtbuild;

constexpr uint16_t kFont = 300, kBigFont = 303, kLine = 301, kFill = 302, kMask = 100, kKeys = 500, kFirst = 1000;
constexpr int kObjects = 300;

std::vector<Bytes> screenPool() {
  std::vector<Bytes> r;
  r.push_back(workingSet(1, kMask));
  r.push_back(fontAttributes(kFont, 0, 2));
  r.push_back(fontAttributes(kBigFont, 9, 5, 0x01));
  r.push_back(lineAttributes(kLine, 0, 2));
  r.push_back(fillAttributes(kFill, 2, 12));
  r.push_back(numberVariable(400, 1234));
  Bytes picture;
  for (int i = 0; i < 32 * 32; ++i) picture.push_back(static_cast<uint8_t>(16 + i % 216));
  // Ten containers of 30 objects each (a child list holds at most 255).
  Rec mask(kMask, 1);
  mask.u8(1).u16(kKeys).u8(10).u8(0);
  std::vector<Rec> rows;
  for (uint16_t c = 0; c < 10; ++c) {
    mask.children({{static_cast<uint16_t>(900 + c), 0, static_cast<int16_t>(c * 48)}});
    rows.emplace_back(static_cast<uint16_t>(900 + c), 3);
    rows.back().u16(480).u16(48).u8(0).u8(30).u8(0);
  }
  for (int i = 0; i < kObjects; ++i) {
    const uint16_t id = static_cast<uint16_t>(kFirst + i);
    const int16_t x = static_cast<int16_t>(i % 10 * 46), y = static_cast<int16_t>(i / 10 % 3 * 16);
    rows[static_cast<size_t>(i / 30)].children({{id, x, y}});
    switch (i % 10) {
      case 0: r.push_back(outputString(id, 44, 14, kFont, "Text")); break;
      case 1: r.push_back(outputNumber(id, 44, 14, kFont, 0, 400, 1, 0.1f)); break;
      case 2: r.push_back(rectangle(id, 40, 14, kLine, kFill)); break;
      case 3: r.push_back(ellipse(id, 40, 14, kLine, kFill)); break;
      case 4: r.push_back(line(id, 40, 14, kLine, static_cast<uint8_t>(i & 1))); break;
      case 5:
        r.push_back(Rec(id, 18).u16(40).u16(14).u8(2).u8(12).u8(0x37).u8(5).u16(0).u16(100).u16(0xFFFF).u16(60)
                        .u16(0xFFFF).u16(80).u8(0));
        break;
      case 6:
        r.push_back(Rec(id, 17).u16(14).u8(12).u8(0).u8(9).u8(0x0F).u8(6).u8(0).u8(90).u16(0).u16(100).u16(0xFFFF)
                        .u16(30).u8(0));
        break;
      case 7: r.push_back(vtbuild::picture(id, 40, 32, 32, 2, 0, picture)); break;
      case 8: r.push_back(outputString(id, 44, 14, kBigFont, "Big", 14, 0, 1)); break;
      default:
        r.push_back(Rec(id, 16).u16(40).u16(14).u16(kLine).u16(kFill).u8(0).u8(3).u8(0).u16(0).u16(13).u16(20).u16(0)
                        .u16(39).u16(13));
        break;
    }
  }
  r.push_back(mask);
  for (const Rec& row : rows) r.push_back(row);
  r.push_back(softKeyMask(kKeys, {501, 502, 503, 504, 505, 506}));
  for (uint16_t k = 501; k <= 506; ++k) r.push_back(key(k, static_cast<uint8_t>(k - 500), 3, {{kFirst, 4, 8}}));
  return r;
}

}  // namespace

int main() {
  const Bytes stream = join(screenPool(), false);
  SimVt::TObjectPool pool;
  const SimVt::TPoolVerdict verdict = SimVt::loadPool(stream.data(), stream.size(), SimVt::TCheckOptions(), pool);
  if (!verdict.ok()) {
    std::fprintf(stderr, "simvt_render_bench: the pool does not check: %s\n", SimVt::verdictText(verdict).c_str());
    return 1;
  }
  char folder[] = "/tmp/simvt-render-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string file = std::string(folder) + "/screen.png";
  std::vector<double> draw, total;
  std::string error;
  for (int run = 0; run < 30; ++run) {
    SimVt::TImage image;
    const Clock::time_point start = Clock::now();
    if (!SimVt::renderScreen(pool, SimVt::TScreen(), SimVt::TShownState(), image, error)) {
      std::fprintf(stderr, "simvt_render_bench: %s\n", error.c_str());
      return 1;
    }
    const Clock::time_point drawn = Clock::now();
    if (!SimVt::writePng(image, file, error)) {
      std::fprintf(stderr, "simvt_render_bench: %s\n", error.c_str());
      return 1;
    }
    draw.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
    total.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  unlink(file.c_str());
  rmdir(folder);
  std::sort(draw.begin(), draw.end());
  std::sort(total.begin(), total.end());
  std::printf("simvt_render_objects: %zu count\n", pool.size());
  std::printf("simvt_render_draw_median: %.2f ms\n", draw[draw.size() / 2]);
  std::printf("simvt_render_png_median: %.2f ms\n", total[total.size() / 2]);
  std::printf("simvt_render_png_max: %.2f ms\n", total.back());
  return 0;
}
