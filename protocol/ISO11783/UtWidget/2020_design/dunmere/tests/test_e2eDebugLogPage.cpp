// The debug-log page with the real Dunmere client against sim-dunmere's script and sim-vt: the rows come from the service's log types, the states and the export follow its notifications (delivered from the client's reader thread to the test's thread through the main dispatch context), and presses on the VT become the requests the service records.
#include <doctest/doctest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/src/sigslot/libbaseSignalContext.h"
#include "implment/pulsara/src/dunmere/dunmereClient.h"
#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "implment/pulsara/tests/simProcess.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskDebugLog.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenRig.h"
#include "tests/support/testFolder.h"

using namespace UtObjPool;
using screenrig::TScreenRig;

namespace {

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("the debug-log page follows the service through the Dunmere client - and presses on the VT become requests") {
    icontest::designFactory();
    TestFolder folder;
    // 1199 (a spot-spray log status request) is the test's marker between the script's steps.
    writeText(folder / "script",
              "send 1193 03 05 5370726179 03 477073 03 43616E\n"  // Spray, Gps, Can
              "wait 1199\n"
              "send 1194 01\n"                      // logging on
              "send 1196 01 03 477073\n"            // Gps on
              "send 1197 0300 0A00 2A00 00\n"       // 3 files of 10, newest 42, not movable
              "wait 1199 2\n"
              "send 1197 0300 0A00 2A00 01\n"       // movable
              "wait 1191\n"
              "send 1195 01\n"                      // moved
              "wait 1199 3\n"
              "quit\n");
    SimProcess sim("sim-dunmere", {"--port", "0", "--record", folder / "requests", "--script", folder / "script",
                                   "--exit-after", "60000"});
    const int port = std::atoi(sim.waitForLine("sim-dunmere: port ").c_str());
    REQUIRE(port > 0);
    Dunmere::DunmereClient client(port, "127.0.0.1");
    REQUIRE(dunmeretest::waitUntil([&] { return client.connectSocket(); }));
    REQUIRE(dunmeretest::waitUntil([&] { return client.getDebugLogRecordTypes().size() == 3; }));

    DataMaskDebugLog* page = nullptr;
    TScreenRig screens([&](ObjectPool& pool) {
      page = new DataMaskDebugLog(pool, client.getDebugLogRecordTypes());
      screens.masks = {page};
    });
    screens.rig.waitOnVt();
    REQUIRE(page->activate());

    // The application's wiring: notifications through the main thread's context, requests direct;
    // then the slots fed once with the client's state.
    libbase::SigSlotThreadContext& main = libbase::SigSlotThreadContext::mainContext();
    REQUIRE(client.debugLogActiveSignal.connect(&page->m_slotLogActive, 0, &main));
    REQUIRE(client.debugLogFilesMovedSignal.connect(&page->m_slotExportResult, 0, &main));
    REQUIRE(client.debugLogRecordTypeStateSignal.connect(&page->m_slotLogTypeEnabled, 0, &main));
    REQUIRE(client.debugLogCountersSignal.connect(&page->m_slotExportProgress, 0, &main));
    page->m_sigLogActive.connect(&client.setDebugLogActiveSlot);
    page->m_sigExport.connect(&client.moveDebugLogFilesSlot);
    page->m_sigLogType.connect(&client.setDebugLogRecordTypeSlot);
    page->m_slotLogActive.emit(client.getDebugLogActive());
    // Where the notifications run: the slots hand their values on to the probe after their work.
    std::vector<bool> onMain;
    libbase::Slot<bool> probe([&](bool) { onMain.push_back(main.isCurrentThread()); });
    page->m_slotLogActive.connect(&probe);
    CHECK(screens.settledDiff() == "");

    client.requestSpotSprayLogStatus();
    REQUIRE(screens.rig.runUntil([&] { return page->getExport().getValue() == "3/10 - 42"; }));
    CHECK(page->getLogState().getState());
    CHECK(page->getRecordTypes()[1]->m_item.getState());  // Gps
    CHECK_FALSE(page->getRecordTypes()[0]->m_item.getState());
    CHECK_FALSE(page->getExport().isEnabled());
    CHECK(onMain == std::vector<bool>{true});
    CHECK(screens.settledDiff() == "");
    CHECK(screens.rig.picture("debuglog-states") != "");

    // The operator: logging off, Spray on.
    REQUIRE(screens.press("button", page->getLogState().getButtonId()));
    REQUIRE(screens.press("button", page->getRecordTypes()[0]->m_item.getButtonId()));
    REQUIRE(screens.rig.runUntil([&] { return page->getRecordTypes()[0]->m_item.getState(); }));
    CHECK_FALSE(page->getLogState().getState());

    client.requestSpotSprayLogStatus();
    REQUIRE(screens.rig.runUntil([&] { return page->getExport().isEnabled(); }));
    CHECK(screens.settledDiff() == "");
    REQUIRE(screens.press("button", page->getExport().getButtonId()));
    REQUIRE(screens.rig.runUntil([&] { return page->getExport().getValue() == "Success"; }));
    CHECK(screens.settledDiff() == "");
    CHECK(screens.rig.picture("debuglog-exported") != "");

    client.requestSpotSprayLogStatus();
    REQUIRE(sim.waitForExit(10000));
    // The states the service reported came back as requests too (the switches report every change).
    CHECK(linesOf(folder / "requests") == std::vector<std::string>{"1199", "1190 01", "1192 0103477073", "1190 00",
                                                                   "1192 01055370726179", "1199", "1191", "1199"});
    client.closeSocket(false);
  }
}
