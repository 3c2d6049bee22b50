// The diagnostics screen's updater against sim-vt: on a screen of the page's fixed objects, each setter and update leaves the VT's shadow exactly as the screen should be, and nothing goes out while updates are disabled.
#include <doctest/doctest.h>

#include <initializer_list>
#include <utility>

#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/tests/diagFixture.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"

using widgetrig::TWidgetRig;
using D = DiagnosticPageUpdate;

namespace {

// What the screen should show, written into the local objects (the page itself only sends
// commands), so that the shadow check compares the VT with it.
struct TExpected {
  ObjectPool& pool;
  TExpected& shown(std::initializer_list<std::pair<uint16_t, bool>> objects) {
    for (const auto& o : objects) {
      auto* box = pool.getObject<isoobjContainer>(o.first);
      REQUIRE(box != nullptr);
      box->setHidden(!o.second);
    }
    return *this;
  }
  TExpected& title(uint16_t id) {
    pool.getObject<isoobjObjPointer>(D::kTitlePointer)->SetValue(id);
    return *this;
  }
  TExpected& fill(uint16_t id) {
    pool.getObject<isoobjRectangle>(D::kTitleRectangle)->SetFillAttributes(id);
    return *this;
  }
  TExpected& number(uint16_t id, uint32_t value) {
    pool.getObject<isoobjNumberVariable>(id)->setValue(value);
    return *this;
  }
};

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("the diagnostics screen on sim-vt follows each setter and update and stays put while disabled") {
    TWidgetRig rig([](ObjectPool& pool) { diagtest::buildScreen(pool, widgetrig::kDataMask); });
    rig.waitOnVt();
    REQUIRE(rig.syncedDiff() == "");
    diagtest::TClient dunmere;
    D page(dunmere.client);
    page.setVtGraphicType(2);
    TExpected expect{rig.pool()};

    // Disabled (as while the pool is being built): the records change, the VT hears nothing.
    page.setOverview(false);
    page.setStartTerminatorError(true, true, false);
    page.update();
    CHECK(rig.syncedDiff() == "");

    page.setUpdatesEnabled(true);
    page.update();
    expect.fill(D::kFillError).title(11501).shown({{3401, true}, {3518, false}, {3411, true}, {3484, true}});
    // Out of the overview the detail lines replace the count lines.
    expect.shown({{3404, false}, {3512, true}, {3415, false}, {3511, true}});
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("diagnostics-start-terminator") != "");

    // A low voltage of module 7: its number and 123.45 V, the error line and its marker.
    page.setVoltageError(true, 7, true, true);
    page.update();
    expect.title(11515).shown({{3401, false}, {3413, true}, {3424, true}, {3515, true}});
    expect.number(21308, 7).number(21309, 1234);
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("diagnostics-voltage") != "");

    // Back to the overview; the terminator error goes away.
    page.setOverview(true);
    page.setStartTerminatorError(false, true, false);
    page.update();
    expect.fill(D::kFillNormal).title(11019);
    expect.shown({{3404, true}, {3512, false}, {3415, true}, {3511, false}});
    expect.shown({{3518, true}, {3411, false}, {3484, false}});
    CHECK(rig.syncedDiff() == "");

    // Nothing changed: update sends nothing.
    const size_t before = rig.vt->output().size();
    page.update();
    REQUIRE(rig.sync());
    CHECK(rig.vt->output().substr(before).find("fc=160 ") == std::string::npos);
  }
}
