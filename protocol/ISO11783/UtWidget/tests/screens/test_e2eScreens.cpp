// The screens against sim-vt, the VT's shadow compared with the local objects after each step: going from one mask to another, soft-key pages stepped by the more key, a menu paged by its next-page key on 480 and on 240 pixels (under a pool drawn for 200), a switch row pressed and a text row that keeps its text across a restart.
#include <doctest/doctest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskMenuBase.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBool.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemString.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"

using namespace UtObjPool;
using screenrig::TScreenRig;
using screenrig::TScreenVtOptions;

namespace {

// A mask that writes down the phases it is given and its signals.
class TPhaseMask : public DataMaskBase {
public:
  TPhaseMask(ObjectPool& pool, const std::string& name)
      : DataMaskBase(pool, name, false, false), m_enter([this] { seen.push_back("enter"); }),
        m_leave([this] { seen.push_back("leave"); }) {
    m_sigEnter.connect(&m_enter);
    m_sigLeave.connect(&m_leave);
    constructDone();
  }
  void onMaskChange(TVtMaskChange& notice) override { seen.push_back("phase " + std::to_string(notice.phase)); }
  std::vector<std::string> seen;

private:
  libbase::Slot<> m_enter;
  libbase::Slot<> m_leave;
};

// A menu of switch rows (every third one a text row) that owns them and refreshes them with itself.
class TMenu : public DataMaskMenuBase {
public:
  TMenu(ObjectPool& pool, const std::string& name, unsigned items)
      : DataMaskMenuBase(pool, name, MBVF_HOME | MBVF_BACK | MBVF_NEXT_PAGE | MBVF_ROW_REFRESHES_ITEM,
                         libbase::TParam<unsigned int>()) {
    setHeadline("Settings");
    for (unsigned i = 0; i < items; ++i) {
      const std::string item = "Item" + std::to_string(i);
      if (i % 3 == 2) {
        auto* row = new UtWidgetMenuItemString(pool, name, item, getItemSize().width, getItemSize().height, 0xFFFF,
                                               false);
        row->setValue("text " + std::to_string(i));
        m_rows.emplace_back(row);
      } else {
        m_rows.emplace_back(new UtWidgetMenuItemBoolOnOff(pool, name, item, getItemSize().width,
                                                          getItemSize().height, i % 3 == 1));
      }
      m_rows.back()->setCaption("Row " + std::to_string(i));
      addMenuItem(m_rows.back().get());
    }
    constructDone();
  }
  UtWidgetMenuItemBase& row(unsigned i) { return *m_rows.at(i); }
  bool refresh() override {
    bool r = DataMaskMenuBase::refresh();
    for (auto& row : m_rows) r = row->refresh(true) && r;
    return r;
  }

private:
  std::vector<std::unique_ptr<UtWidgetMenuItemBase>> m_rows;
};

std::pair<int64_t, int64_t> counter(DataMaskMenuBase& menu) {
  ObjectPool& pool = menu.getObjectPool();
  auto* first = pool.getObject<isoobjOutputNumber>(menu.getPageNumber().getFirstNumberId());
  auto* second = pool.getObject<isoobjOutputNumber>(menu.getPageNumber().getSecondNumberId());
  REQUIRE(first != nullptr);
  REQUIRE(second != nullptr);
  return {static_cast<int64_t>(first->GetRawValue()) - 1000000000,
          static_cast<int64_t>(second->GetRawValue()) - 1000000000};
}

std::string tag(const TScreenVtOptions& o) {
  return std::to_string(o.mask) + "-" + std::to_string(o.softkeys) + "keys";
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("from mask A to mask B on sim-vt: A is left - B entered and given the more key and its soft-key mask") {
    TPhaseMask* a = nullptr;
    TPhaseMask* b = nullptr;
    UtWidgetSoftkey* own = nullptr;
    TScreenRig screens([&](ObjectPool& pool) {
      a = new TPhaseMask(pool, "MaskA");
      b = new TPhaseMask(pool, "MaskB");
      own = &screens.rig.make<UtWidgetSoftkey>(pool, "MaskB", "skOwn", uint8_t{3});
      // Seven keys on six positions: two pages, each ending with the more key.
      for (uint32_t i = 0; i < 7; ++i) b->assignSharedSoftkey(i % 2 ? "skHome" : "skBack", DataMaskBase::TIndex(i));
      b->assignSoftkey(own, DataMaskBase::TIndex(2));
      screens.masks = {a, b};
    });
    screens.rig.waitOnVt();
    REQUIRE(a->activate());
    CHECK(a->seen == std::vector<std::string>{"phase 1", "enter", "phase 6"});
    CHECK(screens.settledDiff() == "");
    a->seen.clear();

    REQUIRE(b->activate());
    CHECK(a->seen == std::vector<std::string>{"phase 4", "leave", "phase 5"});
    CHECK(b->seen == std::vector<std::string>{"phase 1", "enter", "phase 6"});
    CHECK(screens.settledDiff() == "");
    const screenrig::TVtStatus s = screens.status();
    CHECK(s.mask == b->getMaskId());
    CHECK(s.softkeys == b->getPageId(0));
    CHECK(b->isActive());
    CHECK_FALSE(a->isActive());

    // The more key now pages B; A's pages are not stepped.
    UtWidgetSoftkey* more = screens.key("skMore");
    REQUIRE(screens.press("softkey", more->getKeyId()));
    REQUIRE(screens.rig.runUntil([&] { return b->getCurrentPage() == 1; }));
    CHECK(screens.settledDiff() == "");
    CHECK(screens.status().softkeys == b->getPageId(1));
    CHECK(screens.rig.picture("screens-mask-b-page1") != "");
  }

  TEST_CASE("soft-key pages on sim-vt: the more key steps through them - skipping an empty one a late index is refused") {
    DataMaskBase* mask = nullptr;
    TScreenRig screens([&](ObjectPool& pool) {
      mask = new DataMaskBase(pool, "Keys", false, false);
      // Positions 0-4 on page 0, 10 and 11 on page 2; page 1 holds only blank keys.
      for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 10u, 11u})
        mask->assignSharedSoftkey(i % 2 ? "skHome" : "skBack", DataMaskBase::TIndex(i));
      mask->constructDone();
      screens.masks = {mask};
    });
    screens.rig.waitOnVt();
    REQUIRE(mask->activate());
    CHECK(mask->getPageCount() == 3);
    CHECK(screens.settledDiff() == "");
    const uint16_t more = screens.key("skMore")->getKeyId();
    for (const uint32_t expected : {2u, 0u, 2u}) {
      CAPTURE(expected);
      REQUIRE(screens.press("softkey", more));
      REQUIRE(screens.rig.runUntil([&] { return mask->getCurrentPage() == expected; }));
      CHECK(screens.settledDiff() == "");
      CHECK(screens.status().softkeys == mask->getPageId(expected));
      CHECK(screens.rig.vt->output().find("fc=174") != std::string::npos);  // Change Soft Key Mask
    }
    CHECK(screens.rig.picture("screens-keys-page2") != "");

    Cdebug::getInstance().setRuleLevel("cDatamask", LEV_CRITICAL, true);
    const std::string log = icontest::logOf(
        [&] { CHECK_FALSE(mask->assignSharedSoftkey("skHome", DataMaskBase::TIndex(20))); });
    CHECK(log.find("Invalid soft key index (20) All soft keys must be created before uploading the object pool.") !=
          std::string::npos);
    CHECK(screens.settledDiff() == "");
  }

  TEST_CASE("a menu on sim-vt: thirteen rows on six - the next-page key counts the pages - a switch row toggles once") {
    icontest::designFactory();
    for (const TScreenVtOptions options : {TScreenVtOptions{480, 6, 480}, TScreenVtOptions{240, 10, 200}}) {
      CAPTURE(tag(options));
      TMenu* menu = nullptr;
      TScreenRig screens(
          [&](ObjectPool& pool) {
            menu = new TMenu(pool, "Menu", 13);
            screens.masks = {menu};
          },
          options);
      screens.rig.waitOnVt();
      REQUIRE(menu->activate());
      CHECK(screens.settledDiff() == "");
      CHECK(counter(*menu) == std::make_pair<int64_t, int64_t>(1, 3));
      CHECK(screens.rig.picture("screens-menu-" + tag(options) + "-1") != "");

      const uint16_t next = menu->getNextPageSoftkey().getKeyId();
      for (const int64_t page : {2, 3, 1}) {
        CAPTURE(page);
        REQUIRE(screens.press("softkey", next));
        REQUIRE(screens.rig.runUntil([&] { return menu->getPage() + 1 == static_cast<unsigned>(page); }));
        CHECK(counter(*menu) == std::make_pair<int64_t, int64_t>(int64_t{page}, 3));
        CHECK(screens.settledDiff() == "");
        CHECK(screens.rig.picture("screens-menu-" + tag(options) + "-" + std::to_string(page)) != "");
      }

      // The first row is a switch: a press on the VT toggles it, once.
      auto& toggle = dynamic_cast<UtWidgetMenuItemBool&>(menu->row(0));
      std::vector<bool> states;
      libbase::Slot<bool> seen([&](bool s) { states.push_back(s); });
      toggle.m_sigState.connect(&seen);
      REQUIRE(screens.press("button", toggle.getButtonId()));
      REQUIRE(screens.rig.runUntil([&] { return !states.empty(); }));
      screens.rig.runFor(200);
      CHECK(states == std::vector<bool>{true});
      CHECK(toggle.getIconOn().isVisible());
      CHECK(screens.settledDiff() == "");
      CHECK(screens.rig.picture("screens-menu-" + tag(options) + "-toggled") != "");
    }
  }

  TEST_CASE("a text row takes the operator's text on sim-vt and shows it again after a restart") {
    const std::string file = clStorageCfgDir() + "/PersistentTexts_Name";
    std::filesystem::remove(file);
    for (const bool restarted : {false, true}) {
      CAPTURE(restarted);
      DataMaskMenuBase* menu = nullptr;
      UtWidgetMenuItemString* name = nullptr;
      TScreenRig screens([&](ObjectPool& pool) {
        menu = new DataMaskMenuBase(pool, "Texts", MBVF_ROW_REFRESHES_ITEM, libbase::TParam<unsigned int>());
        name = &screens.rig.make<UtWidgetMenuItemString>(pool, "Texts", "Name", menu->getItemSize().width,
                                                          menu->getItemSize().height, 0xFFFF, false);
        name->setCaption("Name");
        name->setValue("unnamed");
        name->addInput();
        name->makePersistent();
        menu->addMenuItem(name);
        menu->constructDone();
        screens.masks = {menu};
      });
      screens.rig.waitOnVt();
      REQUIRE(menu->activate());
      REQUIRE(screens.rig.runUntil([&] { return screens.refreshAll(); }));
      if (!restarted) {
        CHECK(name->getValue() == "unnamed");
        CHECK(screens.settledDiff() == "");
        std::vector<std::string> texts;
        libbase::Slot<std::string> entered([&](std::string t) { texts.push_back(t); });
        name->m_sigText.connect(&entered);
        REQUIRE(screens.rig.vt->command("string " + std::to_string(name->getValueWidget().getInputStringId()) +
                                        " Boom 1"));
        REQUIRE(screens.rig.runUntil([&] { return !texts.empty(); }));
        CHECK(texts.back().rfind("Boom 1", 0) == 0);
        CHECK(screens.settledDiff() == "");
      } else {
        CHECK(name->getValue().rfind("Boom 1", 0) == 0);
        CHECK(screens.settledDiff() == "");
        CHECK(screens.rig.picture("screens-text-restarted") != "");
      }
    }
    std::filesystem::remove(file);
  }
}
