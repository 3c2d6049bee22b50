// The diagnostics screen's updater on a stand-in VT link: the commands each setter leads to, nothing while disabled, a refused command sent again, the monochrome title, and the values from the Dunmere client.
#include <doctest/doctest.h>

#include <functional>
#include <memory>

#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/tests/diagFixture.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"

using namespace widgetunit;
using D = DiagnosticPageUpdate;

namespace {

using diagtest::TClient;

Bytes fill(uint16_t id) { return attribute(D::kTitleRectangle, 5, id); }
Bytes title(uint16_t id) { return numericValue(D::kTitlePointer, id); }

// A page on a colour VT, switched to the error view and enabled, with that first update sent.
struct TPage {
  TUnitVt vt;
  TClient dunmere;
  D page{dunmere.client};

  explicit TPage(int graphicType = 2, bool overview = false) {
    vt.upload();
    page.setVtGraphicType(graphicType);
    page.setOverview(overview);
    page.setUpdatesEnabled(true);
    page.update();
  }
  std::vector<Bytes> after(const std::function<void(D&)>& action) {
    const size_t mark = vt.mark();
    action(page);
    page.update();
    return vt.since(mark);
  }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("each error setter sends the changed properties of its objects once") {
    struct Case {
      const char* name;
      std::function<void(D&)> action;
      std::vector<Bytes> expected;
    };
    const Case cases[] = {
        {"start terminator on network 1",
         [](D& p) { p.setStartTerminatorError(true, true, false); },
         {fill(D::kFillError), hideShow(3401, true), title(11501), hideShow(3518, false), hideShow(3411, true),
          hideShow(3484, true)}},
        {"end terminator on network 2",
         [](D& p) { p.setEndTerminatorError(true, false, false); },
         {fill(D::kFillError), hideShow(3401, true), title(11502), hideShow(3519, false), hideShow(3412, true),
          hideShow(3485, true)}},
        {"missing solenoid on network 2 (no details: no position box)",
         [](D& p) { p.setMissingSolenoid(true, 5, false); },
         {fill(D::kFillError), title(11504), hideShow(3414, true), hideShow(3509, true), hideShow(3404, true),
          hideShow(3512, false), numericValue(21310, 5), hideShow(3409, true)}},
        {"voltage too low on network 1, value from the client in hundredths",
         [](D& p) { p.setVoltageError(true, 7, true, true); },
         {fill(D::kFillError), title(11515), hideShow(3413, true), numericValue(21308, 7), numericValue(21309, 1234),
          hideShow(3424, true), hideShow(3515, true)}},
        {"current too high with details: value line and position box",
         [](D& p) {
           p.setDetails(true);
           p.setCurrentError(true, 12, false, true);
         },
         {fill(D::kFillError), hideShow(3401, true), title(11507), hideShow(3414, true), hideShow(3514, true),
          hideShow(3404, true), hideShow(3512, false), numericValue(21310, 12), numericValue(21311, 258),
          hideShow(3408, true), hideShow(3415, true), hideShow(3511, false)}},
        {"pressure sensor missing",
         [](D& p) { p.setPressureSensorMissing(true); },
         {fill(D::kFillError), hideShow(3401, true), title(11512), hideShow(3517, false), hideShow(3410, true),
          hideShow(3429, true)}},
        {"camera system lost",
         [](D& p) { p.setCameraSystemLost(true); },
         {fill(D::kFillError), hideShow(3401, true), title(11523)}},
        {"boom interface module of network 2 missing",
         [](D& p) { p.setBimMissing(true, false, false); },
         {fill(D::kFillError), hideShow(3401, true), title(11511), hideShow(3407, false), hideShow(3423, true),
          hideShow(3507, true), hideShow(3473, false), hideShow(3483, true)}},
        {"missing driver on network 1",
         [](D& p) { p.setMissingDriver(true, 4, true); },
         {fill(D::kFillError), title(11519), hideShow(3413, true), numericValue(21308, 4), hideShow(3508, true),
          hideShow(3426, true), hideShow(D::kDriverOkPicture, false), hideShow(D::kDriverWarningPicture, true)}},
        {"a clear of the terminators only clears their flags", [](D& p) { p.setStartTerminatorError(true, true, true); },
         {}},
        {"nothing changed", [](D&) {}, {}},
    };
    for (const Case& c : cases) {
      CAPTURE(c.name);
      TPage t;
      CHECK(t.after(c.action) == c.expected);
    }
  }

  TEST_CASE("in the overview an error keeps the title and the position box and changes the markers") {
    TPage t(2, true);
    CHECK(t.after([](D& p) { p.setMissingDriver(true, 4, false); }) ==
          std::vector<Bytes>{fill(D::kFillError), hideShow(3402, true), numericValue(21308, 4), hideShow(3427, true),
                             hideShow(3472, false), hideShow(3482, true)});
    CHECK(t.page.getTitleText() == D::kTitleOverview);
    // The error goes away: the fill is normal again.
    CHECK(t.after([](D& p) { p.setMissingDriver(false, 4, false); }) ==
          std::vector<Bytes>{fill(D::kFillNormal), hideShow(3427, false), hideShow(3472, true), hideShow(3482, false)});
  }

  TEST_CASE("a monochrome VT never gets a title fill and an error that went away restores the title") {
    TPage t(0);
    CHECK(t.after([](D& p) { p.setPressureInfoMissing(true); }) ==
          std::vector<Bytes>{hideShow(3401, true), title(11509), hideShow(3517, false), hideShow(3410, true)});
    CHECK(t.after([](D& p) { p.setPressureInfoMissing(false); }) ==
          std::vector<Bytes>{hideShow(3401, false), title(11019), hideShow(3517, true), hideShow(3410, false)});
  }

  TEST_CASE("nothing goes out while updates are disabled and the first enabled update sends the latest values") {
    TUnitVt vt;
    vt.upload();
    TClient dunmere;
    D page(dunmere.client);
    page.setVtGraphicType(2);
    page.setOverview(false);
    page.setCameraSystemLost(true);
    page.setCameraSystemLost(false);
    page.setCameraSystemLost(true);
    const size_t mark = vt.mark();
    page.update();
    CHECK(vt.since(mark).empty());
    page.setUpdatesEnabled(true);
    page.update();
    // Each changed property once, with its last value; the overview turned off showed the detail
    // lines (modules and solenoids) and left the boom interface modules alone (none present).
    CHECK(vt.since(mark) == std::vector<Bytes>{fill(D::kFillError), hideShow(3401, true), title(11523),
                                               hideShow(3404, false), hideShow(3512, true), hideShow(3415, false),
                                               hideShow(3511, true)});
    const size_t again = vt.mark();
    page.update();
    CHECK(vt.since(again).empty());
  }

  TEST_CASE("a command the VT client refused goes out again at the next update") {
    TPage t;
    t.vt.link->refuseSends = true;
    t.page.setCameraSystemLost(true);
    t.page.update();
    t.vt.link->refuseSends = false;
    const size_t mark = t.vt.mark();
    t.page.update();
    CHECK(t.vt.since(mark) == std::vector<Bytes>{fill(D::kFillError), hideShow(3401, true), title(11523)});
    const size_t again = t.vt.mark();
    t.page.update();
    CHECK(t.vt.since(again).empty());
  }

  TEST_CASE("the boom interface modules follow overview and details - a double change twice") {
    TPage t(2, true);
    t.page.setBimPresent(true, true);
    t.page.setBimMissing(true, true, false);
    t.page.update();
    // Both modes change before one update: the overview's change sends the module objects now,
    // and the details' change (not looked at then) sends them once more at the next update.
    const std::vector<Bytes> modules = {hideShow(3406, false), hideShow(3506, true)};
    CHECK(t.after([](D& p) {
      p.setOverview(false);
      p.setDetails(true);
    }) == modules);
    CHECK(t.after([](D&) {}) == modules);
    CHECK(t.after([](D&) {}).empty());
  }

  TEST_CASE("a start terminator error stays shown while either network has a terminator error") {
    TPage t;
    // Network 2's flag, set by the end terminator, keeps the start terminator's error up when
    // network 1's goes; title and fill follow the last call.
    CHECK(t.after([](D& p) {
      p.setStartTerminatorError(true, true, false);
      p.setEndTerminatorError(true, false, false);
      p.setStartTerminatorError(false, true, false);
    }) == std::vector<Bytes>{fill(D::kFillNormal), title(11019), hideShow(3518, false), hideShow(3411, true),
                             hideShow(3484, true), hideShow(3519, false), hideShow(3412, true), hideShow(3485, true)});
    CHECK(t.after([](D& p) { p.setStartTerminatorError(false, true, false); }).empty());
  }

  TEST_CASE("voltage and current come from the client truncated to hundredths and 0 for an unknown element") {
    TPage t;
    t.page.setVoltageError(true, 7, false, true);
    CHECK(t.page.getModuleValue() == 1234);
    t.page.setVoltageError(true, 99, false, true);
    CHECK(t.page.getModuleValue() == 0);
    t.page.setCurrentError(true, 12, true, true);
    CHECK(t.page.getSolenoidValue() == 258);
    t.page.setCurrentError(true, 13, true, true);
    CHECK(t.page.getSolenoidValue() == 0);
  }
}
