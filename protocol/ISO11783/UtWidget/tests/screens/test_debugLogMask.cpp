// The debug-log screen at the pool: its rows and pages by the number of log types, the slots that show the service's state, the operator's signals, the exit key, and log-type names that are no identifiers.
#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/src/settings/iniFile.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskDebugLog.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenUnit.h"

using namespace UtObjPool;
using screenunit::TScreenVt;

namespace {

// The row each row pointer of the first page shows, by its widget name ("" for none).
std::vector<std::string> rowNames(DataMaskDebugLog& mask) {
  std::vector<UtWidgetMenuItemBase*> all{&mask.getLogState(), &mask.getExport()};
  for (auto* entry : mask.getRecordTypes()) all.push_back(&entry->m_item);
  std::vector<std::string> out;
  for (const UtWidgetCustomObjectPointer* row : mask.getRowPointers()) {
    std::string name;
    for (UtWidgetMenuItemBase* item : all)
      if (row->getValue() == item->getObjectId()) name = item == &mask.getExport() ? "export" : item->getName();
    out.push_back(name);
  }
  return out;
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the debug-log rows: the two fixed rows - then one per log type - over as many pages as they need") {
    icontest::designFactory();
    {
      TScreenVt vt;
      auto* mask = new DataMaskDebugLog(vt.pool, {});
      CHECK(rowNames(*mask) == std::vector<std::string>{"LogState", "export", "", "", "", ""});
      CHECK(mask->getHeadline().getValue() == "Debug log");
      CHECK(mask->getLogState().getCaption() == "Log active");
      CHECK(mask->getExport().getCaption() == "Export log files");
      CHECK(mask->getExport().getValue() == std::string(15, ' '));
      CHECK_FALSE(mask->getExport().isEnabled());
      CHECK_FALSE(mask->getExport().getActivationIcon().isVisible());
      CHECK(mask->getExport().getButtonId() != kNoId);
      CHECK(mask->getLogState().getSize() == mask->getItemSize());
      CHECK(mask->getLogState().getCaptionCentreY() == mask->getLogState().getUnitCentreY());  // one line
    }
    {
      TScreenVt vt;
      auto* mask = new DataMaskDebugLog(vt.pool, {"Spray", "Gps", "Can"});
      CHECK(rowNames(*mask) == std::vector<std::string>{"LogState", "export", "LogEnable_Spray", "LogEnable_Gps",
                                                        "LogEnable_Can", ""});
      CHECK_FALSE(mask->getPageNumberBox().isVisible());
      CHECK(mask->getSlotWidget(4) == vt.key("skBlank"));  // no next-page key on one page
      CHECK(mask->getRecordTypes()[1]->m_item.getCaption() == "Log type: Gps");
      CHECK(mask->getSlotWidget(2) == &mask->getExitSoftkey());
      CHECK(mask->getSlotWidget(0) == vt.key("skHome"));
      CHECK(mask->getSlotWidget(3) == vt.key("skBack"));
    }
    {
      TScreenVt vt;
      auto* mask = new DataMaskDebugLog(vt.pool, {"t1", "t2", "t3", "t4", "t5", "t6"});
      CHECK(mask->getPageNumberBox().isVisible());
      CHECK(mask->getSlotWidget(4) == &mask->getNextPageSoftkey());
      mask->nextPage();
      CHECK(rowNames(*mask) == std::vector<std::string>{"LogEnable_t5", "LogEnable_t6", "", "", "", ""});
    }
  }

  TEST_CASE("the slots show the service's state - and the switches' changes go out on the signals") {
    TScreenVt vt;
    auto* mask = new DataMaskDebugLog(vt.pool, {"Spray", "Gps", "Spray"});
    std::vector<std::string> seen;
    libbase::Slot<bool> active([&](bool on) { seen.push_back(on ? "active 1" : "active 0"); });
    libbase::Slot<std::string, bool> type([&](std::string n, bool on) { seen.push_back(n + (on ? " 1" : " 0")); });
    libbase::Slot<> exportAsked([&] { seen.push_back("export"); });
    mask->m_sigLogActive.connect(&active);
    mask->m_sigLogType.connect(&type);
    mask->m_sigExport.connect(&exportAsked);

    mask->m_slotLogActive.emit(false);  // the state it has: nothing
    CHECK(seen.empty());
    mask->m_slotLogActive.emit(true);
    CHECK(seen == std::vector<std::string>{"active 1"});
    seen.clear();
    mask->m_slotLogTypeEnabled.emit("Spray", true);  // both entries of the name
    mask->m_slotLogTypeEnabled.emit("Unknown", true);
    CHECK(seen == std::vector<std::string>{"Spray 1", "Spray 1"});
    CHECK_FALSE(mask->getRecordTypes()[1]->m_item.getState());

    mask->m_slotExportProgress.emit(3, 10, 42, false);
    CHECK(mask->getExport().getValue() == "3/10 - 42");
    CHECK_FALSE(mask->getExport().isEnabled());
    mask->m_slotExportProgress.emit(0, 0, 0, true);
    CHECK(mask->getExport().getValue() == "0/0 - 0");
    CHECK(mask->getExport().isEnabled());
    CHECK(mask->getExport().getActivationIcon().isVisible());
    mask->m_slotExportResult.emit(false);
    CHECK(mask->getExport().getValue() == "Failed");
    mask->m_slotExportResult.emit(true);
    CHECK(mask->getExport().getValue() == "Success");
    mask->m_slotExportProgress.emit(1, 2, 3, true);
    CHECK(mask->getExport().getValue() == "1/2 - 3");

    // The operator's presses: the export row, a log-type row, the switch.
    seen.clear();
    mask->getExport().m_pressedSignal.emit();
    mask->getRecordTypes()[1]->m_item.m_pressedSignal.emit();
    mask->getLogState().m_pressedSignal.emit();
    CHECK(seen == std::vector<std::string>{"export", "Gps 1", "active 0"});
  }

  TEST_CASE("the exit key goes back - and on a VT whose index 2 is reserved it is not placed") {
    {
      TScreenVt vt;
      auto* menu = new DataMaskDebugLog(vt.pool, {});
      bool back = false;
      libbase::Slot<> backSeen([&] { back = true; });
      menu->m_slotBack.connect(&backSeen);
      menu->getExitSoftkey().m_pressedSignal.emit();
      CHECK(back);
    }
    // One column of two keys: back is reserved on index 2, which such a VT cannot even reach
    // (its pages hold one key and the more key, and a third page has no room for one).
    TScreenVt vt(2);
    Cdebug::getInstance().setRuleLevel("cDmMenuBase", LEV_WARNING, true);
    DataMaskDebugLog* mask = nullptr;
    const std::string log = icontest::logOf([&] { mask = new DataMaskDebugLog(vt.pool, {}); });
    CHECK(icontest::count(log, "Softkey index is reserved: 2") == 1);
    for (uint32_t i = 0; i < mask->getSlotCount(); ++i) CHECK(mask->getSlotWidget(i) != &mask->getExitSoftkey());
  }

  TEST_CASE("a log-type name that is no identifier: a checked widget name - the caption as received - a readable id list") {
    struct TCase {
      const char* name;
      const char* identifier;
    };
    const TCase cases[] = {
        {"Spray-1.x", "LogEnable_Spray-1.x"},
        {"a]\n=b", "LogEnable_a_5D_0A_3Db"},
        {"a b_c", "LogEnable_a_20b_5Fc"},
        {"[x];%#", "LogEnable__5Bx_5D_3B_25_23"},
        {"\xC3\xBC", "LogEnable__C3_BC"},
    };
    for (const TCase& c : cases) CHECK(DataMaskDebugLog::logTypeIdentifier(c.name) == c.identifier);
    // Bounded: a long name keeps a head and a hash of the whole, so two long names stay apart.
    const std::string longA(100, 'a'), longB = std::string(99, 'a') + "b";
    const std::string a = DataMaskDebugLog::logTypeIdentifier(longA);
    CHECK(a.size() == 10 + 64);
    CHECK(a.rfind("LogEnable_" + std::string(55, 'a') + "~", 0) == 0);
    CHECK(a != DataMaskDebugLog::logTypeIdentifier(longB));

    GuiObjectIdList::instance().clear();
    TScreenVt vt;
    auto* mask = new DataMaskDebugLog(vt.pool, {"a]\n=b", longA});
    CHECK(mask->getRecordTypes()[0]->m_item.getName() == "LogEnable_a_5D_0A_3Db");
    CHECK(mask->getRecordTypes()[0]->m_item.getCaption() == "Log type: a]\n=b");
    CHECK(mask->getRecordTypes()[0]->m_name == "a]\n=b");
    const std::string path = clStorageCfgDir() + "/ObjectIdList.ini";
    std::filesystem::remove(path);
    REQUIRE(GuiObjectIdList::instance().save());
    TIniFile file(path);
    CHECK_FALSE(file.loadFailed());
    const std::vector<std::string> sections = file.getCategories();
    CHECK(std::find(sections.begin(), sections.end(), "dmDebugLog") != sections.end());
    const std::string id = file.getValue("dmDebugLog", "LogEnable_a_5D_0A_3Db");
    CHECK(id == std::to_string(mask->getRecordTypes()[0]->m_item.getButtonId()));
    CHECK(file.hasKey("dmDebugLog", a));
    for (const std::string& section : sections)
      for (const std::string& key : file.getKeys(section)) {
        CAPTURE(key);
        CHECK(key.find_first_of("\n\r[]=;") == std::string::npos);
      }
    std::filesystem::remove(path);
    GuiObjectIdList::instance().clear();
  }
}
