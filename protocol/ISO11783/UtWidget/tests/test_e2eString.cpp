// String value widgets against sim-vt: one Change String Value per changed text, text input from the VT over the bus that is not sent back, the select state, and a language change that travels as a sub pool; the VT's shadow equals the local objects after every step.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/catalogue.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;
using widgettest::TCatalogue;

namespace {

size_t occurrences(const std::string& all, const std::string& text) {
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}
size_t commands(const std::string& log, const char* code) { return occurrences(log, std::string("rx 80 fc=") + code + " "); }

// Every queued object has gone up as a sub pool and the VT answered its End of Object Pool.
bool subPoolsSettled(TWidgetRig& rig) {
  const uint32_t busy = OPCTRL_SF_SUB_POOL_PENDING | OPCTRL_SF_SUB_POOL_SENDING | OPCTRL_SF_EOOP_PENDING |
                        OPCTRL_SF_LANGUAGE_POOL_PENDING | OPCTRL_SF_LANGUAGE_POOL_SENDING;
  return rig.pool().GetPendingUploadIds().empty() && (op_ctrlGetStateFlags() & busy) == 0;
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("string widgets on sim-vt: texts, input from the VT and a language change") {
    TCatalogue catalogue("de");
    UtWidgetCustomStringValue* plain = nullptr;
    UtWidgetCustomStringValue* name = nullptr;
    UtWidgetCustomStringValue* label = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      auto* styleGuide = new UtObjStyleGuide(pool);
      styleGuide->setup();
      plain = &self->make<UtWidgetCustomStringValue>(pool, "Home", "plain", 200, 24, ISO_COLOUR{0}, 16, 1, kNoId);
      plain->addToParentById(widgetrig::kDataMask, 10, 10, kNoId);
      name = &self->make<UtWidgetCustomStringValue>(pool, "Home", "name", 300, 32, ISO_COLOUR{0}, 20, 1, kNoId);
      name->setValue("--------------------");  // 20 characters to enter
      name->addInput(nullptr, nullptr);
      name->addToParentById(widgetrig::kDataMask, 10, 50, kNoId);
      label = &self->make<UtWidgetCustomStringValue>(pool, "Home", "label", 300, 24, styleGuide->getTextFontId(), kNoId);
      label->setJustification(4);
      label->setValueTranslate("Nozzles");
      label->addToParentById(widgetrig::kDataMask, 10, 100, kNoId);
      plain->setValue("first");
      for (UtWidgetCustomStringValue* w : {plain, name, label}) w->refresh(true);
    });
    self = &rig;
    ecu_ctrlRegisterLangHandler(IsoVtCmd::LangCommandForwarder::instance());
    rig.waitOnVt();
    REQUIRE(plain != nullptr);
    CHECK(rig.syncedDiff() == "");
    auto refreshAll = [&] {
      for (UtWidgetCustomStringValue* w : {plain, name, label}) CHECK(w->refresh(true));
    };

    // Nothing changed: nothing sent. Two texts: two commands, the second of the cut length.
    size_t before = rig.vt->output().size();
    refreshAll();
    REQUIRE(rig.sync());
    CHECK(commands(rig.vt->output().substr(before), "179") == 0);
    plain->setValue("second");
    name->setValue("a name that is far longer than twenty characters");
    refreshAll();
    CHECK(rig.syncedDiff() == "");
    CHECK(commands(rig.vt->output().substr(before), "179") == 2);
    CHECK(name->getSentText() == "a name that is far l");

    // The operator enters a text (by TP: longer than a frame); it comes back once and stays.
    std::vector<std::string> entered;
    libbase::Slot<std::string> onEntered([&](std::string text) { entered.push_back(text); });
    name->m_sigValue.connect(&onEntered);
    REQUIRE(rig.vt->command("select " + std::to_string(name->getInputStringId()) + " open"));
    CHECK(rig.runUntil([&] { return name->getInnerObject()->isHidden(); }));
    refreshAll();
    CHECK(rig.syncedDiff() == "");
    before = rig.vt->output().size();
    REQUIRE(rig.vt->command("string " + std::to_string(name->getInputStringId()) + " Sprayer North 12"));
    CHECK(rig.runUntil([&] { return !entered.empty(); }));
    REQUIRE(entered.size() == 1);
    CHECK(entered[0] == "Sprayer North 12    ");
    CHECK(name->getValue() == "Sprayer North 12    ");
    refreshAll();
    CHECK(rig.syncedDiff() == "");
    CHECK(commands(rig.vt->output().substr(before), "179") == 0);  // not sent back

    // A language change: the translated label anew, as a sub pool, no command.
    before = rig.vt->output().size();
    catalogue.use("fr");
    REQUIRE(rig.vt->command("language fr"));
    CHECK(rig.runUntil([&] { return label->getSentText().find("Buses") == 0; }));
    refreshAll();
    CHECK(rig.runUntil([&] { return subPoolsSettled(rig); }));
    CHECK(rig.syncedDiff() == "");
    CHECK(commands(rig.vt->output().substr(before), "179") == 0);
    CHECK(rig.picture("strings") != "");
    ecu_ctrlUnregisterLangHandler(IsoVtCmd::LangCommandForwarder::instance());
  }
}
