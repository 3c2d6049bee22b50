// Benchmark of the upload of one menu page of the icon, object-pointer, polyline, soft-key and pop-up widgets (bench/iconsMenuPage.h) to sim-vt on the paced simulated bus (250 kbit/s), the VT client in this process as the widget tests run it:
// the Object Pool Transfer's bus time (from the VT's answer to Get Memory to its receipt of the whole pool) with the page
// and without it, and the difference as the page's share, on a 480 x 480 and a 240 x 240 VT.
//   icons_upload_bench [doctest options]
// link: utwidget isoecu isobase objpool base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchStorage.h"
#include "bench/iconsMenuPage.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactoryDesign2020.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

UtIconFactoryDesign2020 g_factory;

// The seconds of sim-vt's first log line that holds the text, or a negative value.
double secondsOf(const std::string& log, const std::string& text, size_t from = 0) {
  const size_t at = log.find(text, from);
  if (at == std::string::npos) return -1;
  const size_t line = log.rfind('\n', at);
  return std::strtod(log.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr);
}

struct TUpload {
  double ms = -1;
  size_t bytes = 0;
};

// One pool to the VT; with the page or with the style guide alone.
TUpload upload(const std::string& mask, const std::string& keys, bool withPage) {
  benchmenu::TMenuPage page;
  size_t bytes = 0;
  TWidgetRig rig(
      [&](ObjectPool& pool) {
        (new UtObjStyleGuidePulsara(pool))->setup();
        if (withPage) benchmenu::buildMenuPage(pool, page, widgetrig::kDataMask);
        for (auto& w : page.widgets) w->refresh(true);
        bytes = benchmenu::figuresOf(pool).bytes;
      },
      {"--mask", mask, "--softkey", keys});
  rig.waitOnVt(60000);
  const std::string log = rig.vt->output();
  // The answer to Get Memory comes just before the transfer starts.
  const double start = secondsOf(log, " tx 80 pgn=E600 fc=192 ");
  const double end = secondsOf(log, " rx 80 fc=17 ");
  TUpload result;
  result.bytes = bytes;
  if (start >= 0 && end >= start) result.ms = (end - start) * 1000.0;
  return result;
}

void uploads(const std::string& mask, const std::string& keys) {
  std::vector<double> with, without;
  size_t withBytes = 0, withoutBytes = 0;
  for (int run = 0; run < 3; ++run) {
    const TUpload a = upload(mask, keys, false);
    const TUpload b = upload(mask, keys, true);
    REQUIRE(a.ms >= 0);
    REQUIRE(b.ms >= 0);
    without.push_back(a.ms);
    with.push_back(b.ms);
    withoutBytes = a.bytes;
    withBytes = b.bytes;
  }
  std::sort(with.begin(), with.end());
  std::sort(without.begin(), without.end());
  const double page = with[1] - without[1];
  const size_t pageBytes = withBytes - withoutBytes;
  std::printf("menu_page_upload_%s: pool of %zu new bytes %.0f ms, without the page (%zu bytes) %.0f ms; the page: "
              "%zu bytes in %.0f ms = %.1f kB/s (medians of 3; runs %.0f-%.0f and %.0f-%.0f ms)\n",
              mask.c_str(), withBytes, with[1], withoutBytes, without[1], pageBytes, page,
              page > 0 ? static_cast<double>(pageBytes) / page : 0.0, with.front(), with.back(), without.front(),
              without.back());
}

}  // namespace

TEST_CASE("menu page upload on a 480-pixel VT") { uploads("480", "80x80"); }
TEST_CASE("menu page upload on a 240-pixel VT") { uploads("240", "40x40"); }

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  TestFolder home;
  benchstorage::keepStorageAside(home.path());
  return doctest::Context(argc, argv).run();
}
