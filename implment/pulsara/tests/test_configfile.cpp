// The configuration file: keys and defaults, requests and events, single keys written back, the
// eth0 stanza under the device root and the interface restart.
#include <doctest/doctest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "base/tests/eventRecorder.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/util/commandRunner.h"
#include "tests/support/testFolder.h"

namespace {

using Events = std::vector<EventRecorder::Event>;
using Lines = std::vector<std::string>;

dunmeretest::RecordingServer& controller() { return dunmeretest::processController(); }

// The requests that an action sends: a marker request closes them off.
template <typename F>
Lines requestsOf(F action) {
  dunmeretest::RecordingServer& server = controller();
  const std::size_t before = server.lines().size();
  action();
  dunmereClientObj().requestHasAccelerometer();
  REQUIRE(server.waitForLines(before + 1));
  REQUIRE(dunmeretest::waitUntil([&] { return server.lines().back() == "1178"; }));
  const Lines all = server.lines();
  return Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end() - 1);
}

void writeWorkingCopy(const std::string& text) {
  filefunc::directoryCreate(clStorageCfgDir());
  writeText(configfileGetPath(), text);
}

// The module's state and its files are the process's: a case starts with neither the delivered
// file nor the working copy and with every key at its default, as a fresh program, and leaves
// them so for the cases after it.
struct FreshConfig {
  FreshConfig() { reset(); }
  FreshConfig(const FreshConfig&) = delete;
  FreshConfig& operator=(const FreshConfig&) = delete;
  ~FreshConfig() { reset(); }
  static void reset() {
    filefunc::fileDelete(combinePath(clStorageCfgDir(), "pulsara.conf"));
    filefunc::fileDelete(combinePath(clCfgDir(), "pulsara.conf"));
    configfileResetForTest();
  }
};

// A device root with the network folders, and a recorder in place of the command runner.
struct NetworkFixture {
  TestFolder root;
  std::vector<std::string> commands;
  NetworkFixture() {
    filefunc::directoryCreate(root / "etc/network/interfaces.d");
    writeText(root / "etc/network/interfaces.d/interfaces.template", "auto lo\niface lo inet loopback\n");
    filefunc::setDeviceRootForTest(root.path());
    libbase::setCommandRunner([this](const std::vector<std::string>& argv, bool) {
      commands.push_back(libbase::commandText(argv));
      libbase::TCommandResult result;
      result.started = true;
      result.exitStatus = 0;
      return result;
    });
  }
  ~NetworkFixture() {
    libbase::setCommandRunner({});
    filefunc::setDeviceRootForTest("");
  }
  std::string stanza() const { return pathExists(root / "etc/network/interfaces.d/eth0.template") ? readText(root / "etc/network/interfaces.d/eth0.template") : "(none)"; }
};

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE_FIXTURE(FreshConfig, "the delivered file is copied once and every key applied with its request or event") {
  CHECK(configfileGetRegulationLogDevice() == "none");
  CHECK(configfileGetAcceptManCode() == -1);
  CHECK(configfileGetNetwork(true).empty());
  CHECK_FALSE(configfileHasLogDevice());
  controller();
  filefunc::directoryCreate(clCfgDir());
  writeText(combinePath(clCfgDir(), "pulsara.conf"),
            "regulation log device = ttyS1\n"
            "network left = PX, BIM1\n"
            "network right = BIM2,off,PX\n"
            "platform devices = ADC,ADC\n"
            "demo mode = Enabled\n"
            "solenoid not open = enabled\n"
            "rate adj = enabled\n"
            "spot spray = off\n"
            "accept man code = 123\n"
            "keep flow = true\n"
            "only use pid = on\n"
            "pellworth nozzles = enabled\n"
            "engineering key debug log = no\n"
            "unknown key = 5\n"
            "[section]\n"
            "demo mode = enabled\n");
  REQUIRE_FALSE(filefunc::fileExists(combinePath(clStorageCfgDir(), "pulsara.conf")));
  EventRecorder recorder;
  const Lines requests = requestsOf([] { configfileUpdateAll(); });
  CHECK(filefunc::fileExists(configfileGetPath()));
  // The ini file hands the keys over in its own order; these are the requests, sorted by key.
  CHECK(requests == Lines{"1186 01", "1155 0001020102", "1155 000200", "1156 020101", "1151 057474795331"});
  // The working copy is checked first: values not of their form ("Enabled", "no"), the unknown key
  // and the section are taken out of it, and so never applied.
  CHECK(recorder.drain() == Events{{184, 0}, {185, 1}, {186, 1}, {182, 1}, {181, 1}, {183, 0}});
  CHECK(readText(configfileGetPath()).find("demo mode") == std::string::npos);
  CHECK(configfileGetRegulationLogDevice() == "ttyS1");
  CHECK(configfileHasLogDevice());
  CHECK(configfileGetAcceptManCode() == 123);
  CHECK(configfileGetNetwork(true) == std::vector<NetworkDeviceKind>{Dunmere::NetworkDeviceNozzleHarness,
                                                                       Dunmere::NetworkDeviceBoomInterface1});
  CHECK(configfileGetNetwork(false).empty());
  CHECK(configfileGetPlatformDevices() == std::vector<PlatformDeviceKind>{Dunmere::PlatformDeviceAdc, Dunmere::PlatformDeviceAdc});
}

TEST_CASE_FIXTURE(FreshConfig, "single keys: applied when they change and written back") {
  controller();
  writeWorkingCopy(
      "regulation log device = none\nnozzle velocity compensation log device = none\ngyro log device = none\n"
      "accelerometer log device = none\nspot spray log device = none\nkeep flow = yes\n");
  CHECK(requestsOf([] { configfileUpdateAll(); }).size() == 5);
  EventRecorder recorder;
  bool saved = false;
  CHECK(requestsOf([&] { saved = setConfigString("gyro log device", "none"); }).empty());
  CHECK(saved);
  CHECK(requestsOf([&] { saved = setConfigString("keep flow", "maybe"); }).empty());
  CHECK(requestsOf([&] { saved = setConfigString("gyro log device", "stdout"); }) == Lines{"1153 067374646F7574"});
  CHECK(saved);
  CHECK(readText(configfileGetPath()).find("gyro log device = stdout") != std::string::npos);
  CHECK(configfileGetGyroLogDevice() == "stdout");
  // Only the log devices that hold something else are set back to none.
  CHECK(requestsOf([] { configfileResetLogDevices(); }) == Lines{"1153 046E6F6E65"});
  CHECK_FALSE(configfileHasLogDevice());
  CHECK(recorder.drain().empty());

  // The manufacturer code: decimal 0..2047, anything else none; the event comes either way.
  const struct {
    const char* value;
    int code;
  } codes[] = {{"123", 123}, {"2047", 2047}, {"0", 0}, {"2048", -1}, {"40000", -1}, {"12a", -1}, {"-5", -1}, {"", -1}};
  for (const auto& c : codes) {
    CAPTURE(c.value);
    setConfigString("accept man code", "7");
    recorder.drain();
    setConfigString("accept man code", c.value);
    CHECK(configfileGetAcceptManCode() == c.code);
    CHECK(recorder.drain() == Events{{184, 0}});
  }
}

TEST_CASE_FIXTURE(FreshConfig, "the events go out at the priority the program sets") {
  controller();
  writeWorkingCopy("demo mode = off\n");
  configfileUpdateAll();
  EventRecorder recorder;
  eventPost(2, 9999, 0);
  configfileSetEventPriority(0);
  configfileSetEventPriority(7);  // no such level: ignored
  setConfigString("demo mode", "enabled");
  configfileSetEventPriority(2);
  CHECK(recorder.drain() == Events{{179, 1}, {9999, 0}});
}

TEST_CASE("device lists and text helpers") {
  using Net = std::vector<NetworkDeviceKind>;
  CHECK(configfileParseNetwork("PX, BIM1") == Net{Dunmere::NetworkDeviceNozzleHarness, Dunmere::NetworkDeviceBoomInterface1});
  CHECK(configfileParseNetwork("BIM2,off,PX").empty());
  CHECK(configfileParseNetwork("IOM,ARS,foo,IOM") ==
        Net{Dunmere::NetworkDeviceInputOutput, Dunmere::NetworkDeviceAngularRate, Dunmere::NetworkDeviceInputOutput});
  CHECK(configfileParseNetwork("px").empty());
  CHECK(configfileParsePlatformDevices("ADC, off").empty());

  using Fields = std::vector<std::string>;
  CHECK(stringSplitEx("a,,b,", ",", true) == Fields{"a", "", "b"});
  CHECK(stringSplitEx("", ",", true) == Fields{""});
  CHECK(stringSplitEx("a::b:c", "::", true) == Fields{"a", "b:c"});
  CHECK(stringSplitEx("a;b,c", ",;", false) == Fields{"a", "b", "c"});
  CHECK(stringSplitEx("a,b,c,d", ",", true, {true, 2}) == Fields{"a", "b", "c,d"});
  CHECK(isAllDigits("0123"));
  CHECK_FALSE(isAllDigits(""));
  CHECK_FALSE(isAllDigits("12 "));
  CHECK(isoNameToString(0xA00C810012345678ull) == "A00C810012345678");
}

TEST_CASE("the eth0 stanza: written under the device root and the interface restarted once") {
  controller();
  NetworkFixture net;
  const struct {
    const char* value;
    const char* stanza;
  } cases[] = {
      {"192.168.1.20",
       "iface eth0 inet static\n    address 192.168.1.20\n    netmask 255.255.255.0\n    gateway 192.168.1.1\n"},
      {"10.0.0.5;10.0.0.254;255.0.0.0",
       "iface eth0 inet static\n    address 10.0.0.5\n    netmask 255.0.0.0\n    gateway 10.0.0.254\n"},
      {"dhcp", "iface eth0 inet dhcp\n    udhcpc_opts -t 30 -T 3 -A 10 -S &\n"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.value);
    net.commands.clear();
    writeWorkingCopy(std::string("ip address = ") + c.value + "\n");
    configfileUpdateAll();
    CHECK(net.stanza() == c.stanza);
    CHECK(readText(net.root / "etc/network/interfaces") == std::string("auto lo\niface lo inet loopback\n") + c.stanza);
    CHECK(net.commands == std::vector<std::string>{"ifdown eth0", "ifup eth0"});
    // The same value again: nothing written, no restart.
    net.commands.clear();
    configfileUpdateAll();
    CHECK(net.commands.empty());
  }
}

TEST_CASE("addresses that are not exactly four numbers 0..255 write nothing and run nothing") {
  controller();
  NetworkFixture net;
  for (const char* value : {"10.0.5", "dhcp;x", "10.0.0.x", "1.2.3.4;$(id)", "1.2.3.4;1.2.3.1;255.255.255.0;x",
                            "010.0.0.1", "1.2.3.256", "1.2.3.4.", "1.2.3.-4", " 1.2.3.4", "1.2.3.4; 1.2.3.1",
                            "1.2.3.4;;255.0.0.0", "DHCP", ""}) {
    CAPTURE(value);
    configfileSetupNetwork(value);
    CHECK(net.stanza() == "(none)");
    CHECK_FALSE(pathExists(net.root / "etc/network/interfaces"));
    CHECK(net.commands.empty());
  }
}

TEST_CASE("the restart runs the ifdown and ifup found first on the path") {
  NetworkFixture net;
  libbase::setCommandRunner({});
  TestFolder bin;
  for (const char* tool : {"ifdown", "ifup"}) {
    const std::string path = bin / tool;
    writeText(path, std::string("#!/bin/sh\necho ") + tool + " \"$@\" >> " + (bin / "log") + "\n");
    chmod(path.c_str(), 0755);
  }
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";
  setenv("PATH", (bin.path() + ":" + savedPath).c_str(), 1);
  configfileSetupNetwork("172.16.4.9;172.16.4.254");
  setenv("PATH", savedPath.c_str(), 1);
  CHECK(readText(bin / "log") == "ifdown eth0\nifup eth0\n");
  CHECK(net.stanza().find("gateway 172.16.4.254") != std::string::npos);
}
}
