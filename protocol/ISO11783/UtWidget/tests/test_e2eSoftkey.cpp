// Soft keys against sim-vt: hide and show are one Change Numeric Value each, the operator's presses of a key come out as its signals, a press of the blank key as nothing; the VT's shadow equals the local objects after every step.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

size_t occurrences(const std::string& all, const std::string& text) {
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}
// Change Numeric Value commands the VT received for that object.
size_t numericValues(const std::string& log, uint16_t id) {
  return occurrences(log, "rx 80 fc=168 Change Numeric Value object=" + std::to_string(id) + " ");
}
size_t commands(const std::string& log) { return occurrences(log, "rx 80 fc=") - occurrences(log, "rx 80 fc=255 "); }

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("soft keys on sim-vt: hide and show, presses as signals, the blank key silent") {
    std::vector<UtWidgetSoftkey*> keys;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      (new UtObjStyleGuide(pool))->setup();
      auto* mask = makeObject<isoobjSoftkeyMask>(pool, "soft-key mask", ISO_COLOUR{1});
      for (int i = 0; i < 4; ++i) {
        keys.push_back(&self->make<UtWidgetSoftkey>(pool, "Home", "sk" + std::to_string(i), static_cast<uint8_t>(i)));
        mask->AddChild(keys.back()->getObjectId(), 0, 0, kNoId);
        keys.back()->refresh(true);
      }
      uint8_t errors = 0;
      pool.getObject<isoobjDataMask>(widgetrig::kDataMask)->SetSoftKeyMask(mask->getObjectId(), errors, 0);
    });
    self = &rig;
    rig.waitOnVt();
    REQUIRE(keys.size() == 4);
    CHECK(rig.syncedDiff() == "");
    auto refreshAll = [&] {
      for (UtWidgetSoftkey* k : keys) CHECK(rig.settle(*k));
    };

    // Hiding one key (twice) and refreshing everything: one command, to its pointer.
    size_t before = rig.vt->output().size();
    keys[2]->hide();
    keys[2]->hide();
    refreshAll();
    refreshAll();
    CHECK(rig.syncedDiff() == "");
    std::string log = rig.vt->output().substr(before);
    CHECK(numericValues(log, keys[2]->getPointerId()) == 1);
    CHECK(log.find("object=" + std::to_string(keys[2]->getPointerId()) + " value=" +
                   std::to_string(keys[2]->getBlankKeyId())) != std::string::npos);
    CHECK(commands(log) == 3);  // and the two markers of the sync

    // The operator's presses of key 0, each code in turn, and of the blank key where key 2 was.
    std::vector<std::string> seen;
    libbase::Slot<> pressed([&] { seen.push_back("pressed"); });
    libbase::Slot<> held([&] { seen.push_back("held"); });
    libbase::Slot<> released([&] { seen.push_back("released"); });
    libbase::Slot<> aborted([&] { seen.push_back("aborted"); });
    libbase::Slot<unsigned short> activated([&](unsigned short id) { seen.push_back("activated " + std::to_string(id)); });
    for (UtWidgetSoftkey* k : {keys[0], keys[2]}) {
      k->pressed.connect(&pressed);
      k->held.connect(&held);
      k->released.connect(&released);
      k->aborted.connect(&aborted);
      k->m_pressedIdSignal.connect(&activated);
    }
    const std::string key0 = std::to_string(keys[0]->getKeyId());
    for (const char* action : {"press", "hold", "release", "press", "abort"})
      REQUIRE(rig.vt->command("softkey " + key0 + " " + action));
    const std::vector<std::string> expected = {"pressed", "held", "activated " + std::to_string(keys[0]->getObjectId()),
                                               "released", "pressed", "aborted"};
    CHECK(rig.runUntil([&] { return seen.size() >= expected.size(); }));
    CHECK(seen == expected);
    seen.clear();
    const size_t answers = rig.vtAnswers.size();
    REQUIRE(rig.vt->command("softkey " + std::to_string(keys[2]->getBlankKeyId()) + " click"));
    CHECK(rig.runUntil([&] { return rig.vtAnswers.size() >= answers + 2; }));  // no widget took them
    CHECK(rig.vtAnswers.back().objectId == keys[2]->getBlankKeyId());
    // The hidden key itself is not on the VT's screen.
    CHECK_FALSE(rig.vt->command("softkey " + std::to_string(keys[2]->getKeyId()) + " click", 5000));
    CHECK(seen.empty());

    // Showing it again: one command back to the real key, whose presses then count again.
    before = rig.vt->output().size();
    keys[2]->show();
    refreshAll();
    CHECK(rig.syncedDiff() == "");
    log = rig.vt->output().substr(before);
    CHECK(numericValues(log, keys[2]->getPointerId()) == 1);
    CHECK(commands(log) == 3);
    REQUIRE(rig.vt->command("softkey " + std::to_string(keys[2]->getKeyId()) + " click"));
    CHECK(rig.runUntil([&] { return seen.size() >= 3; }));
    CHECK(seen == std::vector<std::string>{"pressed", "activated " + std::to_string(keys[2]->getObjectId()), "released"});
    CHECK(rig.picture("softkeys") != "");
  }
}
