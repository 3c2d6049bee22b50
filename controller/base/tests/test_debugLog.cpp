// Tests of the service debug log: its files and record kinds, and the spot-spraying packet trace.
#include <doctest/doctest.h>

#include <filesystem>
#include <string>

#include "base/src/settings/iniFile.h"
#include "controller/base/src/logging/debugLog.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "tests/support/testFolder.h"

using ardmoor::DebugLog;

namespace {

struct LogFolder {
  TestFolder folder;
  std::string control = folder / "amdebug.cfg";
  std::string debug = folder / "debug";
  std::unique_ptr<DebugLog> make() {
    return std::make_unique<DebugLog>(control, debug + "/amdebug.txt", folder / "usb");
  }
  std::string text() { return readText(debug + "/amdebug_00000.txt"); }
};

void tracePacket(PulsaraTcpSocket::PulsaraServer& server, const std::string& text, libbase::TParam<unsigned short> command,
                 const libbase::TData& payload) {
  server.callTraceCallbacks(41276, 3, text, command, payload);
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("record kinds and their names") {
  CHECK(DebugLog::recordTypeName(1) == "Reg");
  CHECK(DebugLog::recordTypeName(4) == "Spt");
  CHECK(DebugLog::recordTypeName(0).empty());
  CHECK(DebugLog::recordTypeName(5).empty());
  LogFolder paths;
  std::filesystem::create_directory(paths.debug);
  writeText(paths.control, "[record types]\nReg=enabled\nVal=enabled\n[control]\nlog active=yes\n");
  auto log = paths.make();
  REQUIRE(log->isActive());
  CHECK(log->log(DebugLog::KindReg, "a"));
  CHECK(log->log(DebugLog::KindVal, "b"));
  CHECK_FALSE(log->log(DebugLog::KindCnt, "c"));
  CHECK_FALSE(log->log(0, "d"));
  CHECK_FALSE(log->log(5, "e"));
  log.reset();
  const std::string text = paths.text();
  CHECK(text.find(",Reg,a\n") != std::string::npos);
  CHECK(text.find(",Val,b\n") != std::string::npos);
  CHECK(text.find(",Cnt,") == std::string::npos);
}

TEST_CASE("without the storage debug folder logging cannot start") {
  LogFolder paths;
  auto log = paths.make();
  CHECK(TIniFile(paths.control).getValue("control", "log active") == "no");
  bool reported = true;
  libbase::Slot<bool> active([&](bool on) { reported = on; });
  log->logActiveChanged.connect(&active);
  log->recordTypeRequest.emit("Reg", true);
  log->logActiveRequest.emit(true);
  CHECK_FALSE(reported);
  CHECK_FALSE(log->isActive());
  CHECK_FALSE(pathExists(paths.debug));
}

TEST_CASE("the spot-spray trace is registered while logging is active and Spt is enabled") {
  LogFolder paths;
  std::filesystem::create_directory(paths.debug);
  auto log = paths.make();
  auto server = std::make_unique<PulsaraTcpSocket::PulsaraServer>(0, false);
  log->setSpotSprayServer(server.get());
  CHECK_FALSE(log->isTracing());
  log->recordTypeRequest.emit("Spt", true);
  CHECK_FALSE(log->isTracing());
  log->logActiveRequest.emit(true);
  CHECK(log->isTracing());
  log->recordTypeRequest.emit("Spt", true);
  log->publishState();
  const auto probe = [&] {
    const uint32_t id = server->addTraceCallback(ProprietarySocketCommon::TTraceCallback());
    server->removeTraceCallback(id);
    return id;
  };
  CHECK(probe() == 2);  // one registration only

  tracePacket(*server, "connected. Client count: 1", {}, {});
  const uint8_t two[] = {7, 255};
  tracePacket(*server, "-r", libbase::TParam<unsigned short>(1008), libbase::TData(two, 2));
  tracePacket(*server, "t-", libbase::TParam<unsigned short>(1006), libbase::TData(600, 9));
  log->recordTypeRequest.emit("Spt", false);
  CHECK_FALSE(log->isTracing());
  tracePacket(*server, "-r", libbase::TParam<unsigned short>(1010), {});  // no record any more
  log->recordTypeRequest.emit("Spt", true);
  CHECK(log->isTracing());
  log->logActiveRequest.emit(false);
  CHECK_FALSE(log->isTracing());

  // A server that goes first is forgotten: later state changes touch nothing of it.
  log->logActiveRequest.emit(true);
  CHECK(log->isTracing());
  server.reset();
  CHECK_FALSE(log->isTracing());
  log->logActiveRequest.emit(false);
  log.reset();

  const std::string text = paths.text();
  CHECK(text.find(",Spt,41276,3,connected. Client count: 1\n") != std::string::npos);
  CHECK(text.find(",Spt,41276,3,-r,1008,2,7,255\n") != std::string::npos);
  std::string big = ",Spt,41276,3,t-,1006,600";
  for (int i = 0; i < 512; ++i) big += ",9";
  CHECK(text.find(big + "\n") != std::string::npos);
  CHECK(text.find(",1010") == std::string::npos);
}

TEST_CASE("the process-wide log starts with its control file in the storage folder") {
  DebugLog& log = DebugLog::instance();
  CHECK_FALSE(log.isActive());
  CHECK(log.exportFolder() == filefunc::devicePath("/media/sda1"));
  CHECK(TIniFile(combinePath(clStorageCfgDir(), "amdebug.cfg")).getValue("control", "log active") == "no");
}

}  // TEST_SUITE
