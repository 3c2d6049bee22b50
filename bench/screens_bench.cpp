// Benchmarks of the screens: a menu page change against sim-vt on the paced simulated bus (250 kbit/s), the objects and packed bytes of menu items and menu masks with their upload time, and the diagnostics screen's update after one error change:
//   1. Menu page change, 480 x 480, 6 rows, 13 items: the commands one page change sends (goal: changed row pointers,
//      separators and counter only, at most 2 x rows + 4) and the time from its first command to its last answer
//      against the bus time of those frames (goal within 1.5x).
//   2. Objects and packed bytes per menu mask, per switch row and per text row, and their upload time at about
//      12 kB/s of transport payload; the measured upload of the page-change pool.
//   3. The diagnostics screen: the commands of update after one error change (goal: exactly its changed records) and
//      after no change (goal 0), and the CPU time of an update that sends nothing.
//   screens_bench [doctest options, e.g. -tc="*page change*"]
// link: utdiagpage utwidget isoecu isobase objpool pulsara base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <linux/can.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchStorage.h"
#include "platform/linux/base/src/can/canFrameBits.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskMenuBase.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBool.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemString.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/tests/diagFixture.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenRig.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenUnit.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

using namespace UtObjPool;

namespace {

constexpr unsigned kItems = 13;
constexpr double kPayloadBytesPerSecond = 12000.0;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The bus time of one single-frame command or answer: an extended frame of 8 bytes as the VT
// client sends it (a Change Numeric Value), stuff bits included.
double frameMs() {
  can_frame f{};
  f.can_id = 0x18E72680u | CAN_EFF_FLAG;
  f.can_dlc = 8;
  const uint8_t data[8] = {0xA8, 0x3D, 0xC3, 0x51, 0xC3, 0x00, 0x00, 0xFF};
  for (int i = 0; i < 8; ++i) f.data[i] = data[i];
  return static_cast<double>(libbase::canBitsToNs(libbase::canFrameBits(f), 250000)) / 1e6;
}

// sim-vt's log lines: "   12.345 rx 80 fc=168 Change Numeric Value ..." (a command it took) and
// "   12.350 tx 80 pgn=E600 fc=168 ..." (its answer); the rig's marker (object 7000) left aside.
struct TTraffic {
  size_t commands = 0;
  size_t answers = 0;
  double first = -1;
  double last = -1;
  // From a command to its answer (the VT and the bus) and from an answer to the next command
  // (the bus, both daemons and the VT client).
  std::vector<double> atVt, between;
  size_t uploadBytes = 0;
  double uploadStart = -1;
  double uploadEnd = -1;
};
TTraffic trafficOf(const std::string& log) {
  TTraffic t;
  double lastCommand = -1;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    const double seconds = std::strtod(line.c_str(), nullptr);
    // sim-vt logs a transfer once it has all of it: the upload starts with the answer to the
    // Get Memory before the first transfer.
    if (t.uploadBytes == 0 && line.find(" tx 80 pgn=E600 fc=192 ") != std::string::npos) t.uploadStart = seconds;
    if (line.find(" rx 80 fc=17 ") != std::string::npos) {
      const size_t b = line.find("bytes=");
      if (b != std::string::npos) t.uploadBytes += std::strtoul(line.c_str() + b + 6, nullptr, 10);
      continue;
    }
    if (line.find(" rx 80 fc=18 ") != std::string::npos) t.uploadEnd = seconds;
    const bool marker = line.find("object=7000 ") != std::string::npos || line.find("A8581B") != std::string::npos;
    if (marker) continue;
    const bool command = line.find(" rx 80 fc=") != std::string::npos && line.find(" rx 80 fc=255 ") == std::string::npos;
    const bool answer = line.find(" tx 80 pgn=E600 fc=") != std::string::npos;
    if (command) {
      ++t.commands;
      if (t.first < 0) t.first = seconds;
      if (t.last >= 0) t.between.push_back((seconds - t.last) * 1e3);
      lastCommand = seconds;
    } else if (answer) {
      ++t.answers;
      t.last = seconds;
      if (lastCommand >= 0) t.atVt.push_back((seconds - lastCommand) * 1e3);
    }
  }
  return t;
}

// A menu of switch rows, every third one a text row.
class TBenchMenu : public DataMaskMenuBase {
public:
  TBenchMenu(ObjectPool& pool, unsigned items)
      : DataMaskMenuBase(pool, "Bench", MBVF_HOME | MBVF_BACK | MBVF_NEXT_PAGE | MBVF_ROW_REFRESHES_ITEM,
                         libbase::TParam<unsigned int>()) {
    setHeadline("Settings");
    for (unsigned i = 0; i < items; ++i) add(pool, i % 3 == 2);
    constructDone();
  }
  // The rows the mask owns, shown or not: those on later pages commit what the pool carries
  // while it is built, so that their first showing sends nothing but the page change.
  bool refresh() override {
    bool r = DataMaskMenuBase::refresh();
    for (auto& row : m_rows) r = row->refresh(true) && r;
    return r;
  }
  void add(ObjectPool& pool, bool text) {
    const std::string name = "Item" + std::to_string(m_rows.size());
    if (text) {
      auto* row = new UtWidgetMenuItemString(pool, getName(), name, getItemSize().width, getItemSize().height, 0xFFFF,
                                             false);
      row->setValue("text");
      m_rows.emplace_back(row);
    } else {
      m_rows.emplace_back(
          new UtWidgetMenuItemBoolOnOff(pool, getName(), name, getItemSize().width, getItemSize().height, false));
    }
    m_rows.back()->setCaption("Row " + std::to_string(m_rows.size()));
    addMenuItem(m_rows.back().get());
  }

private:
  std::vector<std::unique_ptr<UtWidgetMenuItemBase>> m_rows;
};

struct TSize {
  size_t objects = 0;
  size_t bytes = 0;
};
// The objects and packed bytes of what build makes in a stand-in VT's pool (480 x 480, 6 keys).
TSize sizeOf(const std::function<void(ObjectPool&)>& build) {
  screenunit::TScreenVt vt;
  build(vt.pool);
  vt.pool.MergeNewObjects();
  TSize s;
  s.objects = vt.pool.GetObjectTotal();
  s.bytes = isoobjGetPoolSize(&vt.pool, false);
  DataMaskBase::deleteAll();
  return s;
}

}  // namespace

TEST_CASE("menu page change against sim-vt") {
  icontest::designFactory();
  TBenchMenu* menu = nullptr;
  screenrig::TScreenRig screens([&](ObjectPool& pool) {
    menu = new TBenchMenu(pool, kItems);
    screens.masks = {menu};
  });
  screens.rig.waitOnVt(60000);
  REQUIRE(menu->activate());
  REQUIRE(screens.settledDiff() == "");
  const TTraffic upload = trafficOf(screens.rig.vt->output());

  const double frame = frameMs();
  std::vector<size_t> commands;
  std::vector<double> ratios, times, atVt, between;
  for (int change = 0; change < 30; ++change) {
    const size_t before = screens.rig.vt->output().size();
    menu->nextPage();
    REQUIRE(screens.rig.runUntil([&] { return screens.refreshAll(); }));
    REQUIRE(screens.rig.sync());
    const TTraffic t = trafficOf(screens.rig.vt->output().substr(before));
    commands.push_back(t.commands);
    const double ms = (t.last - t.first) * 1e3 + frame;  // the last answer's own frame
    const double bus = static_cast<double>(t.commands + t.answers) * frame;
    times.push_back(ms);
    atVt.insert(atVt.end(), t.atVt.begin(), t.atVt.end());
    between.insert(between.end(), t.between.begin(), t.between.end());
    ratios.push_back(bus > 0 ? ms / bus : 0);
  }
  CHECK(screens.settledDiff() == "");
  std::sort(commands.begin(), commands.end());
  std::sort(times.begin(), times.end());
  std::sort(ratios.begin(), ratios.end());
  const unsigned rows = menu->getRows();
  std::printf("page change: %u items on %u rows, %zu changes: commands min %zu, median %zu, max %zu (goal at most "
              "2 x rows + 4 = %u); first command to last answer median %.1f ms (p90 %.1f ms); against the bus time "
              "of those frames (%.3f ms each) median %.2fx, p90 %.2fx (goal within 1.5x)\n",
              kItems, rows, commands.size(), commands.front(), commands[commands.size() / 2], commands.back(),
              2 * rows + 4, times[times.size() / 2], times[times.size() * 9 / 10], frame, ratios[ratios.size() / 2],
              ratios[ratios.size() * 9 / 10]);
  std::sort(atVt.begin(), atVt.end());
  std::sort(between.begin(), between.end());
  if (!atVt.empty() && !between.empty())
    std::printf("page change: median command to its answer %.1f ms, answer to the next command %.1f ms (sim-vt's "
                "log has millisecond stamps)\n",
                atVt[atVt.size() / 2], between[between.size() / 2]);
  std::printf("upload of that pool: %zu bytes, Get Memory to End of Object Pool %.0f ms (%.1f kB/s)\n",
              upload.uploadBytes, (upload.uploadEnd - upload.uploadStart) * 1e3,
              upload.uploadEnd > upload.uploadStart
                  ? static_cast<double>(upload.uploadBytes) / (upload.uploadEnd - upload.uploadStart) / 1e3
                  : 0.0);
}

TEST_CASE("objects and packed bytes of menu items and masks") {
  icontest::designFactory();
  const TSize bare = sizeOf([](ObjectPool&) {});
  const TSize mask = sizeOf([](ObjectPool& pool) { new TBenchMenu(pool, 0); });
  constexpr unsigned kRows = 12;
  const TSize switches = sizeOf([](ObjectPool& pool) {
    auto* m = new TBenchMenu(pool, 0);
    for (unsigned i = 0; i < kRows; ++i) m->add(pool, false);
  });
  const TSize texts = sizeOf([](ObjectPool& pool) {
    auto* m = new TBenchMenu(pool, 0);
    for (unsigned i = 0; i < kRows; ++i) m->add(pool, true);
  });
  auto line = [](const char* what, double objects, double bytes) {
    std::printf("  %-22s %7.1f objects %8.1f bytes  upload %6.1f ms at %.0f kB/s\n", what, objects, bytes,
                bytes / kPayloadBytesPerSecond * 1e3, kPayloadBytesPerSecond / 1e3);
  };
  std::printf("pool sizes on a 480 x 480 VT with 6 soft keys (shared keys and style guide apart):\n");
  line("menu mask, no items", static_cast<double>(mask.objects - bare.objects),
       static_cast<double>(mask.bytes - bare.bytes));
  line("per switch row", static_cast<double>(switches.objects - mask.objects) / kRows,
       static_cast<double>(switches.bytes - mask.bytes) / kRows);
  line("per text row", static_cast<double>(texts.objects - mask.objects) / kRows,
       static_cast<double>(texts.bytes - mask.bytes) / kRows);
  auto menuOf = [&](size_t TSize::*field) {
    return static_cast<double>(mask.*field - bare.*field) +
           (9.0 * static_cast<double>(switches.*field - mask.*field) +
            4.0 * static_cast<double>(texts.*field - mask.*field)) /
               kRows;
  };
  line("menu of 9 + 4 rows", menuOf(&TSize::objects), menuOf(&TSize::bytes));
}

TEST_CASE("diagnostics screen update after one error change") {
  widgetunit::TUnitVt vt;
  vt.upload();
  diagtest::TClient dunmere;
  DiagnosticPageUpdate page(dunmere.client);
  page.setVtGraphicType(2);
  page.setOverview(false);
  page.setUpdatesEnabled(true);
  page.update();
  struct TCase {
    const char* name;
    std::function<void()> change;
  };
  const TCase cases[] = {
      {"start terminator on", [&] { page.setStartTerminatorError(true, true, false); }},
      {"start terminator off", [&] { page.setStartTerminatorError(false, true, false); }},
      {"voltage low, module 7", [&] { page.setVoltageError(true, 7, true, true); }},
      {"voltage off", [&] { page.setVoltageError(false, 7, true, true); }},
      {"camera system lost", [&] { page.setCameraSystemLost(true); }},
      {"camera system back", [&] { page.setCameraSystemLost(false); }},
  };
  std::printf("diagnostics update:\n");
  for (const TCase& c : cases) {
    size_t mark = vt.mark();
    c.change();
    page.update();
    const size_t changed = vt.since(mark).size();
    mark = vt.mark();
    page.update();
    const size_t again = vt.since(mark).size();
    std::printf("  %-24s %2zu commands; the update after it %zu (goal 0)\n", c.name, changed, again);
    CHECK(again == 0);
  }
  std::vector<double> cpu;
  for (int i = 0; i < 2000; ++i) {
    const double start = threadCpuMs();
    page.update();
    cpu.push_back((threadCpuMs() - start) * 1e3);
  }
  std::sort(cpu.begin(), cpu.end());
  std::printf("  an update with nothing changed: CPU median %.2f us, p99 %.2f us\n", cpu[cpu.size() / 2],
              cpu[cpu.size() * 99 / 100]);
}

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder home;
  benchstorage::keepStorageAside(home.path());
  return doctest::Context(argc, argv).run();
}
