// Benchmark of the test VT's pool check: a generated pool of about 110 kB and 2300 objects (masks, containers, fields, shapes, variables, macros) read and checked as at End of Object Pool, against the bus time of its upload by ETP at 250 kbit/s; goal under 2 %.
// link: simvtpool linuxbase base rtkernel
#include <linux/can.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "sim/vt/pool/tests/vtPoolBuilder.h"
#include "sim/vt/pool/vtPoolCheck.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vtbuild;

constexpr uint32_t kBitrate = 250000;
constexpr uint16_t kFont = 300, kLine = 301, kFill = 302, kFirstMask = 1000, kMasks = 40, kFirst = 2000;

// Ten kinds of object in turn from id 2000 up; the masks show them twenty each.
std::vector<Bytes> generatePool(size_t objects) {
  std::vector<Bytes> r;
  r.push_back(workingSet(1, kFirstMask));
  r.push_back(fontAttributes(kFont, 0, 2));
  r.push_back(lineAttributes(kLine, 0, 1));
  r.push_back(fillAttributes(kFill, 2, 12));
  std::vector<uint16_t> drawable;
  for (size_t i = 0; i < objects; ++i) {
    const uint16_t id = static_cast<uint16_t>(kFirst + i);
    switch (i % 10) {
      case 0: r.push_back(outputString(id, 200, 20, kFont, std::string(100, 't'))); break;
      case 1: r.push_back(numberVariable(id, static_cast<uint32_t>(i))); break;
      case 2: r.push_back(outputNumber(id, 80, 20, kFont, 0, static_cast<uint16_t>(id - 1), 1, 0.1f)); break;
      case 3: r.push_back(rectangle(id, 40, 30, kLine, kFill)); break;
      case 4: r.push_back(inputNumber(id, 80, 20, kFont, 5, 0, 100, static_cast<uint16_t>(id - 3))); break;
      case 5: r.push_back(stringVariable(id, std::string(160, 'v'))); break;
      case 6: r.push_back(ellipse(id, 30, 30, kLine, kFill)); break;
      case 7: r.push_back(macro(id, {160, static_cast<uint8_t>(id - 1), static_cast<uint8_t>((id - 1) >> 8), 1, 0xFF, 0xFF,
                                     0xFF, 0xFF, 168, static_cast<uint8_t>(id - 6), static_cast<uint8_t>((id - 6) >> 8),
                                     0xFF, 1, 0, 0, 0})); break;
      case 8:
        r.push_back(container(id, 100, 100, false,
                              {{static_cast<uint16_t>(id - 8), 0, 0}, {static_cast<uint16_t>(id - 5), 0, 40},
                               {static_cast<uint16_t>(id - 6), 10, 0}, {static_cast<uint16_t>(id - 2), 10, 40},
                               {static_cast<uint16_t>(id - 4), 20, 0}, {static_cast<uint16_t>(id - 8), 20, 40}}));
        break;
      default: r.push_back(line(id, 50, 10, kLine, 0)); break;
    }
    if (i % 10 != 1 && i % 10 != 5 && i % 10 != 7) drawable.push_back(id);
  }
  for (uint16_t m = 0; m < kMasks; ++m) {
    Rec mask(static_cast<uint16_t>(kFirstMask + m), 1);
    mask.u8(1).u16(0xFFFF).u8(20).u8(0);
    for (uint16_t k = 0; k < 20; ++k)
      mask.children({{drawable[(m * 20u + k) % drawable.size()], static_cast<int16_t>(k * 20), static_cast<int16_t>(k * 20)}});
    r.push_back(mask);
  }
  return r;
}

// The upload's bus time: the data in 7-byte ETP packets, two control frames per window of 16.
double uploadSeconds(const Bytes& stream) {
  uint64_t bits = 0;
  size_t packets = 0;
  for (size_t at = 0; at < stream.size(); at += 7, ++packets) {
    can_frame f{};
    f.can_id = 0x18C72680u | CAN_EFF_FLAG;
    f.can_dlc = 8;
    f.data[0] = static_cast<uint8_t>(packets % 255 + 1);
    for (size_t i = 0; i < 7; ++i) f.data[i + 1] = at + i < stream.size() ? stream[at + i] : 0xFF;
    bits += libbase::canFrameBits(f);
  }
  can_frame control{};
  control.can_id = 0x18C82680u | CAN_EFF_FLAG;
  control.can_dlc = 8;
  bits += (packets / 16 + 1) * 2 * libbase::canFrameBits(control);
  return libbase::canBitsToNs(bits, kBitrate) / 1e9;
}

}  // namespace

int main() {
  const std::vector<Bytes> records = generatePool(2260);
  const Bytes stream = join(records, false);
  SimVt::TCheckOptions options;
  std::vector<double> ms;
  size_t objects = 0;
  for (int run = 0; run < 25; ++run) {
    SimVt::TObjectPool pool;
    const Clock::time_point start = Clock::now();
    const SimVt::TPoolVerdict verdict = SimVt::loadPool(stream.data(), stream.size(), options, pool);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!verdict.ok()) {
      std::fprintf(stderr, "simvt_check_bench: the generated pool does not check: %s\n",
                   SimVt::verdictText(verdict).c_str());
      return 1;
    }
    objects = pool.size();
  }
  std::sort(ms.begin(), ms.end());
  const double bus = uploadSeconds(stream);
  std::printf("simvt_check_objects: %zu count\n", objects);
  std::printf("simvt_check_bytes: %zu bytes\n", stream.size());
  std::printf("simvt_check_time_median: %.2f ms\n", ms[ms.size() / 2]);
  std::printf("simvt_check_time_max: %.2f ms\n", ms.back());
  std::printf("simvt_check_upload_bus_time: %.2f s\n", bus);
  std::printf("simvt_check_share_of_bus_time: %.3f %%\n", ms[ms.size() / 2] / 10.0 / bus);
  return 0;
}
