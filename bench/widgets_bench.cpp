// Benchmarks of the widget framework against sim-vt on the paced simulated bus (250 kbit/s), the VT client in this process as the widget tests run it:
//   1. 300 unchanged widgets refreshed: CPU time of one refresh of all of them (goal under 0.5 ms) and the commands it sends (goal 0).
//   2. 2000 changes over 50 widgets (a new colour for each, every 10 ms for 40 rounds) against a VT that answers after 5 ms:
//      commands per change, and the time from the first command to the last answer against the paced limit of
//      5 ms plus about 1.1 ms of bus per command and its response (goal within 1.3x).
//   3. A 400-bit bitmap: the objects it makes, and the commands per changed bit for single bits and for a whole new row.
//   widgets_bench [doctest options, e.g. -tc="*unchanged*"]
// link: utwidget isoecu isobase objpool base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchStorage.h"
#include "protocol/ISO11783/UtWidget/src/bargraph/UtWidgetCustomBargraph.h"
#include "protocol/ISO11783/UtWidget/src/bitmap/UtWidgetCustomBitmap.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

constexpr double kVtDelayMs = 5.0;
constexpr double kBusMsPerCommand = 1.1;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// sim-vt's log lines: "   12.345 rx 80 fc=175 Change Attribute object=..." (commands it took) and
// "   12.350 tx 80 pgn=E600 fc=175 ..." (its answers).
struct TLogLine {
  double seconds;
  bool command;
  std::string text;
};
std::vector<TLogLine> logLines(const std::string& log) {
  std::vector<TLogLine> out;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    // The working-set maintenance message (function 255) is no command.
    const bool command = line.find(" rx 80 fc=") != std::string::npos && line.find(" rx 80 fc=255 ") == std::string::npos;
    const bool answer = line.find(" tx 80 pgn=E600 fc=") != std::string::npos;
    if (!command && !answer) continue;
    out.push_back({std::strtod(line.c_str(), nullptr), command, line});
  }
  return out;
}
bool aboutMarker(const std::string& line) {
  return line.find("object=7000 ") != std::string::npos || line.find("A8581B") != std::string::npos;
}

void allRefresh(const std::vector<UtWidgetBase*>& widgets) {
  for (UtWidgetBase* w : widgets) w->refresh(true);
}

}  // namespace

TEST_CASE("300 unchanged widgets refreshed") {
  std::vector<UtWidgetBase*> widgets;
  TWidgetRig* self = nullptr;
  TWidgetRig rig([&](ObjectPool& pool) {
    (new UtObjStyleGuide(pool))->setup();
    const TCornerList round = {TStateStyleEntry(TStateStyle::kAll, TStateStyleEntry::kRound, TIsoSize(4, 4))};
    TStateStyle frame(0);
    frame.add(TStateStyle::kAll, 1, 0);
    // A mask holds at most 255 children: 20 rows (container widgets) of 14 widgets each.
    for (int r = 0; r < 20; ++r) {
      auto& row = self->make<UtWidgetCustomContainer>(pool, "Bench", "row" + std::to_string(r), 480, 22, 1);
      row.addToParentById(widgetrig::kDataMask, 0, static_cast<int16_t>(22 * r), kNoId);
      row.refresh(true);
      widgets.push_back(&row);
      for (int c = 0; c < 14; ++c) {
        const int i = r * 14 + c;
        const std::string name = "w" + std::to_string(i);
        UtWidgetBase* w = nullptr;
        switch (i % 4) {
          case 0:
            w = &self->make<UtWidgetCustomRectangle>(pool, "Bench", name, 30, 20, ISO_COLOUR{7}, round, frame, 0);
            break;
          case 1:
            w = &self->make<UtWidgetCustomRectangle>(pool, "Bench", name, 30, 20, ISO_COLOUR{9}, TCornerList(), frame, 1);
            break;
          case 2:
            w = &self->make<UtWidgetCustomContainer>(pool, "Bench", name, 30, 20, 1);
            break;
          default:
            w = &self->make<UtWidgetCustomBargraph>(pool, "Bench", name, 30, 20, ISO_COLOUR{15}, ISO_COLOUR{2}, 0,
                                                    uint8_t{0}, TCornerList(), TStateStyle());
            break;
        }
        row.addChildAt(*w, static_cast<int16_t>(34 * c), 1, kNoId);
        w->refresh(true);
        widgets.push_back(w);
      }
    }
  });
  self = &rig;
  rig.waitOnVt(60000);
  for (UtWidgetBase* w : widgets) REQUIRE(rig.settle(*w));
  REQUIRE(rig.sync());
  const size_t before = rig.vt->output().size();
  std::vector<double> passes;
  for (int pass = 0; pass < 500; ++pass) {
    const double start = threadCpuMs();
    allRefresh(widgets);
    passes.push_back(threadCpuMs() - start);
    rig.runFor(2);
  }
  rig.runFor(200);
  size_t commands = 0;
  for (const TLogLine& l : logLines(rig.vt->output().substr(before))) commands += l.command ? 1 : 0;
  std::sort(passes.begin(), passes.end());
  double sum = 0;
  for (double p : passes) sum += p;
  std::printf("unchanged: %zu widgets, %zu refreshes of all: CPU per refresh of all median %.3f ms, mean %.3f ms, "
              "p99 %.3f ms (goal under 0.5 ms); commands sent %zu (goal 0)\n",
              widgets.size(), passes.size(), passes[passes.size() / 2], sum / static_cast<double>(passes.size()),
              passes[passes.size() * 99 / 100], commands);
  CHECK(commands == 0);
}

TEST_CASE("2000 changes over 50 widgets against a VT that answers after 5 ms") {
  std::vector<UtWidgetCustomRectangle*> boxes;
  std::vector<UtWidgetBase*> all;
  TWidgetRig* self = nullptr;
  TWidgetRig rig(
      [&](ObjectPool& pool) {
        for (int i = 0; i < 50; ++i) {
          auto& box = self->make<UtWidgetCustomRectangle>(pool, "Bench", "box" + std::to_string(i), 20, 20,
                                                          ISO_COLOUR{2}, TCornerList(), TStateStyle(), 1);
          box.addToParentById(widgetrig::kDataMask, static_cast<int16_t>(22 * (i % 20)),
                              static_cast<int16_t>(10 + 30 * (i / 20)), kNoId);
          box.refresh(true);
          boxes.push_back(&box);
          all.push_back(&box);
        }
      },
      {"--delay", "5"});
  self = &rig;
  rig.waitOnVt();
  REQUIRE(rig.sync());
  const size_t before = rig.vt->output().size();
  // The screen refreshes every widget on each 10 ms tick and changes every widget once per tick.
  int round = 0;
  rig.onTick = [&] {
    if (round < 40) {
      for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setHighlightColour(static_cast<ISO_COLOUR>(3 + (round + static_cast<int>(i)) % 200));
      ++round;
    }
    allRefresh(all);
  };
  // After the last round, until every widget has handed on what it holds (a colour change does not
  // mark a widget changed: only its fill record knows), then until the VT answered it all.
  REQUIRE(rig.runUntil([&] { return round == 40; }, 120000));
  for (UtWidgetCustomRectangle* b : boxes) REQUIRE(rig.settle(*b, 120000));
  REQUIRE(rig.sync(60000));
  rig.onTick = nullptr;
  const std::vector<TLogLine> lines = logLines(rig.vt->output().substr(before));
  size_t commands = 0;
  double first = -1, last = 0;
  // Where the time goes: from a command to its answer (the VT), from an answer to the next command
  // (the bus, both daemons and the VT client).
  std::vector<double> atVt, between;
  double lastCommand = -1, lastAnswer = -1;
  for (const TLogLine& l : lines) {
    if (aboutMarker(l.text)) continue;
    if (l.command) {
      ++commands;
      if (first < 0) first = l.seconds;
      if (lastAnswer >= 0 && lastAnswer >= lastCommand) between.push_back((l.seconds - lastAnswer) * 1e3);
      lastCommand = l.seconds;
    } else {
      last = l.seconds;
      if (lastCommand >= 0) atVt.push_back((l.seconds - lastCommand) * 1e3);
      lastAnswer = l.seconds;
    }
  }
  std::sort(atVt.begin(), atVt.end());
  std::sort(between.begin(), between.end());
  if (!atVt.empty() && !between.empty())
    std::printf("burst: median command to its answer %.1f ms, answer to the next command %.1f ms (p90 %.1f ms)\n",
                atVt[atVt.size() / 2], between[between.size() / 2], between[between.size() * 9 / 10]);
  const double settleMs = (last - first) * 1e3;
  const double limitMs = static_cast<double>(commands) * (kVtDelayMs + kBusMsPerCommand);
  std::printf("burst: 2000 changes over 50 widgets -> %zu commands (%.3f per change); first command to last answer "
              "%.0f ms against the paced limit %.0f ms (%zu x (%.1f + %.1f ms)): %.2fx (goal within 1.3x)\n",
              commands, static_cast<double>(commands) / 2000.0, settleMs, limitMs, commands, kVtDelayMs,
              kBusMsPerCommand, limitMs > 0 ? settleMs / limitMs : 0.0);
  CHECK(rig.shadowDiff() == "");
}

TEST_CASE("a 400-bit bitmap") {
  UtWidgetCustomBitmap* row = nullptr;
  size_t made = 0;
  TWidgetRig* self = nullptr;
  TWidgetRig rig([&](ObjectPool& pool) {
    const size_t before = pool.GetNewObjectTotal();
    row = &self->make<UtWidgetCustomBitmap>(pool, "Bench", "row", 460, 20, ISO_COLOUR{2}, ISO_COLOUR{0}, 400);
    made = pool.GetNewObjectTotal() - before;
    row->addToParentById(widgetrig::kDataMask, 10, 10, kNoId);
    row->setBitCount(400, BitArray());
    row->refresh(true);
  });
  self = &rig;
  rig.waitOnVt();
  REQUIRE(rig.sync());
  auto commandsFor = [&](const BitArray& bits) {
    const size_t before = rig.vt->output().size();
    row->setBits(bits);
    REQUIRE(rig.settle(*row));
    REQUIRE(rig.sync());
    size_t n = 0;
    for (const TLogLine& l : logLines(rig.vt->output().substr(before)))
      n += l.command && !aboutMarker(l.text) ? 1 : 0;
    return n;
  };
  // 50 single bits, each in a byte of its own, one at a time.
  BitArray bits;
  size_t single = 0;
  for (uint32_t i = 0; i < 400; i += 8) {
    bits.set(i, true);
    single += commandsFor(bits);
  }
  // The whole row inverted at once: 400 changed bits.
  const size_t whole = commandsFor(~bits);
  std::printf("bitmap: 400 bits make %zu objects (2 cells, line and fill attributes, 510 patterns, 52 pointers, "
              "the main object = 567); one changed bit: %.2f commands (%zu for 50); 400 changed bits at once: %zu "
              "commands (%.3f per bit)\n",
              made, static_cast<double>(single) / 50.0, single, whole, static_cast<double>(whole) / 400.0);
  CHECK(rig.shadowDiff() == "");
}

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder home;
  benchstorage::keepStorageAside(home.path());
  return doctest::Context(argc, argv).run();
}
