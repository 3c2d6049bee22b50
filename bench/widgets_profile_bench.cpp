// Benchmarks of the second set of widgets against sim-vt on the paced simulated bus (250 kbit/s), the VT client in this process as the widget tests run it:
//   1. A profile change of the nozzle row "NozzleStatus" (15 segments, 254 nozzles): the commands and frames of
//      one change (goal at most 5 commands per drawn segment plus the swap, each answered), and the time from
//      the change to the answered swap against the bus time of those frames (goal within 1.5x).
//   2. An unchanged screen of 200 widgets (string values, slopes, value profiles in rows): CPU per refresh of
//      all (goal under 0.5 ms) and the commands it sends (goal 0); 1000 texts into one string widget between
//      two refreshes: the commands sent (goal 1).
//   widgets_profile_bench [doctest options, e.g. -tc="*unchanged*"]
// link: utwidget isoecu isobase objpool base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <linux/can.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchStorage.h"
#include "platform/linux/base/src/can/canFrameBits.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/nozzle/UtWidgetNozzleStatus.h"
#include "protocol/ISO11783/UtWidget/src/profile/UtWidgetCustomValueProfile.h"
#include "protocol/ISO11783/UtWidget/src/slope/UtWidgetCustomSlope.h"
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kBitRate = 250000;
constexpr uint32_t kPgnToVt = 0xE700, kPgnFromVt = 0xE600, kPgnTpData = 0xEB00, kPgnTpControl = 0xEC00;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The bus time of a frame as the hub paces it: its stuffed length. The monitor keeps no priority,
// so the identifier is rebuilt with priority 7, the VT messages' own.
double busMs(const simvtrig::TBusFrame& f) {
  can_frame frame{};
  const uint32_t pf = (f.pgn >> 8) & 0xFF;
  const uint32_t pgn = pf < 0xF0 ? (f.pgn & 0x3FF00) | f.destination : f.pgn;
  frame.can_id = CAN_EFF_FLAG | 7u << 26 | pgn << 8 | f.source;
  frame.can_dlc = static_cast<uint8_t>(f.data.size());
  std::copy(f.data.begin(), f.data.end(), frame.data);
  return 1e3 * libbase::canFrameBits(frame) / kBitRate;
}

// A profile over 254 nozzles in 15 sections of changing slope; phase moves every section.
TValueProfile boomProfile(int phase) {
  TValueProfile p;
  const int lengths[15] = {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 16};
  for (int i = 0; i < 15; ++i) {
    const double a = 200 + ((i * 37 + phase * 53) % 600), b = 200 + (((i + 1) * 37 + phase * 53) % 600);
    p.addSection(TValueProfile::TSection(0, lengths[i] - 1, a, b));
  }
  return p;
}

template <typename T>
T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? T() : v[v.size() / 2];
}

}  // namespace

TEST_CASE("a profile change of NozzleStatus: commands, frames and the time to the answered swap") {
  UtWidgetNozzleStatusValueProfile* row = nullptr;
  TWidgetRig* self = nullptr;
  TWidgetRig rig([&](ObjectPool& pool) {
    (new UtObjStyleGuide(pool))->setup();
    row = &self->make<UtWidgetNozzleStatusValueProfile>(pool, "Home", "NozzleStatus", 480, 60, 15, 254, 2);
    row->addToParentById(widgetrig::kDataMask, 0, 100, kNoId);
    row->setBitCount(254);
    row->setValueRange(0, 1000);
    row->setProfile(boomProfile(0));
    row->refresh(true);
  });
  self = &rig;
  rig.waitOnVt(60000);
  REQUIRE(rig.settle(*row));
  REQUIRE(rig.sync());
  UtWidgetCustomValueProfileSwap& swap = row->getProfile();
  const uint8_t vt = widgetrig::kVtAddress;

  std::vector<double> toSwap, onBus, ratio, fromFirst;
  // Where the time goes: from a command to its answer (bus, both daemons, sim-vt), from an answer
  // to the next command (bus, both daemons, the VT client and the widgets).
  std::vector<double> vtTurn, ourTurn;
  std::vector<size_t> commands, frames, drawn;
  size_t unanswered = 0;
  for (int change = 1; change <= 12; ++change) {
    rig.runFor(50);
    const size_t framesBefore = rig.bus.bus.frames().size();
    const Clock::time_point start = Clock::now();
    row->setProfile(boomProfile(change));
    REQUIRE(rig.settle(*row));
    // Until the VT answered the swap: its answer to the Change Numeric Value of the pointer.
    std::vector<simvtrig::TBusFrame> all;
    size_t swapAt = 0;
    const auto swapAnswered = [&] {
      all = rig.bus.bus.frames();
      for (size_t i = framesBefore; i < all.size(); ++i) {
        const simvtrig::TBusFrame& f = all[i];
        if (f.pgn == kPgnFromVt && f.source == vt && f.data.size() >= 3 && f.data[0] == 168 &&
            (f.data[1] | f.data[2] << 8) == swap.getPointerId()) {
          swapAt = i;
          return true;
        }
      }
      return false;
    };
    REQUIRE(rig.runUntil(swapAnswered, 20000));
    const Clock::time_point answered = all[swapAt].at;
    size_t sent = 0, answers = 0, count = 0;
    double bus = 0;
    Clock::time_point firstFrame = answered, lastCommand, lastAnswer;
    for (size_t i = framesBefore; i <= swapAt; ++i) {
      const simvtrig::TBusFrame& f = all[i];
      const bool toVt = (f.pgn == kPgnToVt || f.pgn == kPgnTpData || f.pgn == kPgnTpControl) && f.destination == vt;
      const bool fromVt = (f.pgn == kPgnFromVt || f.pgn == kPgnTpControl) && f.source == vt;
      if (!toVt && !fromVt) continue;
      if (!f.data.empty() && f.data[0] == 0xFF && f.pgn != kPgnTpData) continue;  // maintenance, not of the change
      if (count++ == 0) firstFrame = f.at;
      bus += busMs(f);
      if (f.pgn == kPgnToVt) {
        ++sent;
        if (lastAnswer != Clock::time_point()) ourTurn.push_back(ms(f.at - lastAnswer));
        lastCommand = f.at;
      }
      if (f.pgn == kPgnFromVt) {
        ++answers;
        if (lastCommand != Clock::time_point()) vtTurn.push_back(ms(f.at - lastCommand));
        lastAnswer = f.at;
      }
    }
    unanswered += sent - std::min(sent, answers);
    const double t = ms(answered - start);
    toSwap.push_back(t);
    fromFirst.push_back(ms(answered - firstFrame) / bus);
    onBus.push_back(bus);
    ratio.push_back(t / bus);
    commands.push_back(sent);
    frames.push_back(count);
    drawn.push_back(swap.shownProfile().getDrawnCount());
  }
  CHECK(rig.syncedDiff() == "");
  const size_t segments = median(drawn);
  std::printf("NozzleStatus profile change (15 segments, 254 nozzles, %zu drawn), 12 changes: commands median %zu "
              "(%.2f per drawn segment plus the swap; goal at most 5), frames median %zu, unanswered %zu; "
              "time to the answered swap median %.1f ms (min %.1f, max %.1f) against %.1f ms of bus time: %.2fx "
              "(min %.2fx, max %.2fx; goal within 1.5x); from the first frame %.2fx\n",
              segments, median(commands),
              segments == 0 ? 0.0 : static_cast<double>(median(commands) - 1) / static_cast<double>(segments),
              median(frames), unanswered, median(toSwap), *std::min_element(toSwap.begin(), toSwap.end()),
              *std::max_element(toSwap.begin(), toSwap.end()), median(onBus), median(ratio),
              *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()),
              median(fromFirst));
  std::printf("  command to its answer median %.2f ms, answer to the next command median %.2f ms (p90 %.2f ms); "
              "bus time of one command and its answer %.2f ms\n",
              median(vtTurn), median(ourTurn), ourTurn.empty() ? 0.0 : [&] {
                std::vector<double> v = ourTurn;
                std::sort(v.begin(), v.end());
                return v[v.size() * 9 / 10];
              }(), median(onBus) / static_cast<double>(std::max<size_t>(1, median(commands))));
  CHECK(unanswered == 0);
}

TEST_CASE("an unchanged screen of 200 widgets refreshed, and 1000 texts into one widget") {
  std::vector<UtWidgetBase*> widgets;
  UtWidgetCustomStringValue* text = nullptr;
  TWidgetRig* self = nullptr;
  TWidgetRig rig([&](ObjectPool& pool) {
    UtObjStyleGuide& guide = *new UtObjStyleGuide(pool);
    guide.setup();
    // 10 rows (container widgets) of 19 widgets each: 200 with the rows.
    for (int r = 0; r < 10; ++r) {
      auto& rowBox = self->make<UtWidgetCustomContainer>(pool, "Bench", "row" + std::to_string(r), 480, 40, 1);
      rowBox.addToParentById(widgetrig::kDataMask, 0, static_cast<int16_t>(44 * r), kNoId);
      rowBox.refresh(true);
      widgets.push_back(&rowBox);
      for (int c = 0; c < 19; ++c) {
        const int i = r * 19 + c;
        const std::string name = "w" + std::to_string(i);
        UtWidgetBase* w = nullptr;
        switch (i % 3) {
          case 0: {
            auto* s = &self->make<UtWidgetCustomStringValue>(pool, "Bench", name, 24, 20, guide.getDefaultFontId(),
                                                             kNoId);
            s->setValue("T" + std::to_string(i));
            if (text == nullptr) text = s;
            w = s;
            break;
          }
          case 1: {
            auto* s = &self->make<UtWidgetCustomSlope>(pool, "Bench", name, 24, 20, ISO_COLOUR{12}, true, false);
            s->setLine(static_cast<short>(i % 20), 5, libbase::TParam<short>(0), libbase::TParam<short>(23));
            w = s;
            break;
          }
          default: {
            auto* p = &self->make<UtWidgetCustomValueProfile>(pool, "Bench", name, 24, 20, 3, ISO_COLOUR{9}, true,
                                                              false);
            p->setValueRange(0, 100);
            TValueProfile profile;
            profile.addSection(TValueProfile::TSection(0, 9, 20, 80));
            profile.addSection(TValueProfile::TSection(0, 9, 80, 40));
            p->setPositionRange(1, 20);
            p->showProfile(profile);
            w = p;
            break;
          }
        }
        rowBox.addChildAt(*w, static_cast<int16_t>(25 * c), 2, kNoId);
        w->refresh(true);
        widgets.push_back(w);
      }
    }
  });
  self = &rig;
  rig.waitOnVt(60000);
  for (UtWidgetBase* w : widgets) REQUIRE(rig.settle(*w));
  REQUIRE(rig.sync());
  REQUIRE(text != nullptr);
  CHECK(rig.shadowDiff() == "");

  size_t before = rig.vt->output().size();
  std::vector<double> passes;
  for (int pass = 0; pass < 500; ++pass) {
    const double start = threadCpuMs();
    for (UtWidgetBase* w : widgets) w->refresh(true);
    passes.push_back(threadCpuMs() - start);
    rig.runFor(2);
  }
  rig.runFor(200);
  const auto commandsSince = [&](size_t from) {
    const std::string log = rig.vt->output().substr(from);
    size_t n = 0;
    for (size_t at = log.find(" rx 80 fc="); at != std::string::npos; at = log.find(" rx 80 fc=", at + 1))
      if (log.compare(at, 14, " rx 80 fc=255 ") != 0) ++n;
    return n;
  };
  const size_t unchanged = commandsSince(before);
  std::vector<double> sorted = passes;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double p : passes) sum += p;
  std::printf("unchanged: %zu widgets, %zu refreshes of all: CPU per refresh of all median %.3f ms, mean %.3f ms, "
              "p99 %.3f ms (goal under 0.5 ms); commands sent %zu (goal 0)\n",
              widgets.size(), passes.size(), sorted[sorted.size() / 2], sum / static_cast<double>(passes.size()),
              sorted[sorted.size() * 99 / 100], unchanged);
  CHECK(unchanged == 0);

  before = rig.vt->output().size();
  for (int i = 0; i < 1000; ++i) text->setValue("N" + std::to_string(i % 100));
  REQUIRE(rig.settle(*text));
  REQUIRE(rig.sync());
  const size_t texts = commandsSince(before) - 2;  // the two markers of the sync
  std::printf("1000 texts into one widget between two refreshes: %zu command(s) (goal 1), shown \"%s\"\n", texts,
              text->getValue().c_str());
  CHECK(texts == 1);
  CHECK(rig.shadowDiff() == "");
}

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder home;
  benchstorage::keepStorageAside(home.path());
  return doctest::Context(argc, argv).run();
}
