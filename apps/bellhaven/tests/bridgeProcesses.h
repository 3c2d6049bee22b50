// Test rig of the bridge as a program: a home folder with the suite version and debug-log rules
// the tests read, the test OEM controller driven through the file it follows, the checks on its
// record, and the road of glenrick, the scripted controller service and the bridge.
#pragma once

#include <doctest/doctest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/rootStorage.h"
#include "tests/support/programs.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"
#include "tests/support/freePort.h"

namespace bridgetest {

inline int freeTcpPort() { return testport::freeTcpPort(); }

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  return SimCanHub::waitUntil(condition, timeoutMs);
}

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The programs' home: the bridge's storage with the suite version "1.40a" and debug-log rules
// that show the bridge's main and server lines on its console (as root laid over the storage
// base), and the port the test's controller service listens on.
class TBridgeHome {
public:
  TBridgeHome() {
    namespace fs = std::filesystem;
    const std::string base = folder / ".velmora";
    fs::create_directories(base + "/system");
    std::ofstream(base + "/system/suite_version.txt") << "CORRIMA-Ver-1_40a\n";
    const std::string config = base + "/storage/bellhaven/config";
    fs::create_directories(config);
    std::ofstream(config + "/cdebug.cnf") << "debug=1\ninfo=1\n";
    std::ofstream(config + "/cdebug.ini") << "[rules]\ncMain.info=true\ncMain.debug=true\n"
                                             "cIsoFriendlyOem2Server.debug=true\ncIsoFriendlyCommon.debug=true\n";
    m_rootStorage.reset(new TRootStorage(base));
  }
  std::map<std::string, std::string> environment() const { return {{"HOME", folder.path()}}; }
  std::string file(const std::string& name) const { return folder / name; }

  TestFolder folder;
  const int controllerPort = freeTcpPort();

private:
  std::unique_ptr<TRootStorage> m_rootStorage;
};

// sim-oem on can0, its commands appended to the file it follows, its record read back. It ends by
// itself only near CTest's time-out, in case the test dies without stopping it: a case slowed down
// on a loaded machine must not lose its OEM controller half way.
class TOemController {
public:
  explicit TOemController(const TBridgeHome& home, const std::string& name = "oem")
      : m_commands(home.file(name + ".commands")), m_record(home.file(name + ".record")) {
    std::ofstream(m_commands).flush();
    m_program.reset(new Program("sim-oem",
                                {"-i", "0", "--record", m_record, "--follow", m_commands, "--exit-after", "280000"},
                                home.file(name + ".out"), home.environment()));
  }
  void command(const std::string& line) { std::ofstream(m_commands, std::ios::app) << line << "\n"; }
  std::string record() const { return readText(m_record); }
  // Lines of the record that hold the text.
  std::vector<std::string> lines(const std::string& part) const {
    std::vector<std::string> out;
    std::istringstream in(record());
    for (std::string line; std::getline(in, line);)
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
  bool waitLines(const std::string& part, std::size_t n, int timeoutMs = 10000) const {
    return waitFor([&] { return lines(part).size() >= n; }, timeoutMs);
  }
  // A mark in the record, and the record's text after the last one of that name.
  void mark(const std::string& name) {
    command("mark " + name);
    waitLines("mark " + name, 1, 5000);
  }
  // The time stamps (seconds) of the record's lines that hold the text.
  std::vector<double> times(const std::string& part) const {
    std::vector<double> out;
    for (const std::string& line : lines(part)) out.push_back(std::atof(line.c_str()));
    return out;
  }
  std::string since(const std::string& name) const {
    const std::string text = record();
    const std::size_t at = text.rfind("mark " + name);
    return at == std::string::npos ? std::string() : text.substr(at);
  }
  Program& program() { return *m_program; }

private:
  std::string m_commands;
  std::string m_record;
  std::unique_ptr<Program> m_program;
};

// glenrick, the scripted controller service, and bellhaven between them, started in the order a
// test asks for.
class TRoad {
public:
  explicit TRoad(const std::string& dunmereScript = "push\n") {
    std::ofstream(home.file("dunmere.script")) << dunmereScript;
  }
  void startBridge() {
    std::map<std::string, std::string> environment = home.environment();
    environment["NOZZLE_SYSROOT"] = home.file("root");  // the USB stick's folder lies below it
    bridge.reset(new Program("bellhaven", {"-n", "-m", std::to_string(muxPort), "-l", std::to_string(home.controllerPort)}, home.file("bellhaven.out"),
                             environment));
  }
  void startGlenrick() {
    glenrick.reset(new Program("glenrick", {"-n", "-i", "0", "-p", std::to_string(muxPort)}, home.file("glenrick.out"),
                               home.environment()));
  }
  void startArdmoor() {
    ardmoor.reset(new Program("sim-dunmere",
                              {"--port", std::to_string(home.controllerPort), "--record", home.file("dunmere.record"),
                               "--script", home.file("dunmere.script"), "--exit-after", "120000"},
                              home.file("dunmere.out"), home.environment()));
  }
  // All three, the bridge up to its server.
  bool startAll() {
    startGlenrick();
    startArdmoor();
    startBridge();
    return bridge->waitForOutput("local  ECU id: ", 20000);
  }
  std::string out() const { return bridge->output(); }
  std::string requests() const { return readText(home.file("dunmere.record")); }
  // The recorded requests, one "id hexpayload" each.
  std::vector<std::string> requestLines() const {
    std::vector<std::string> out;
    std::istringstream in(requests());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  SimCanHub hub{{"can0"}};
  TBridgeHome home;
  const int muxPort = freeTcpPort();
  std::unique_ptr<Program> glenrick;
  std::unique_ptr<Program> ardmoor;
  std::unique_ptr<Program> bridge;
};

// The requests that the OEM controller's usual set-up (a boom of three sections of four nozzles,
// its manual PWM mode at 50 %, sections 1 and 3 on) becomes at the controller service, in order.
const std::vector<std::string> kControllerSetUp = {"1017 000C00", "1020 00FFFF01", "1104 01", "1119 F4010000",
                                                   "1106 000C000F0F0000"};

// Whether the lines hold every wanted line, in the wanted order.
inline bool holdsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& line : lines)
    if (next < wanted.size() && line == wanted[next]) ++next;
  return next == wanted.size();
}

// The OEM controller connected through its version requests once a second.
inline void connect(TOemController& oem) {
  oem.command("every 1000 send RequestVersionInfo");
  REQUIRE(oem.waitLines("| InterfaceModuleVersion ", 1, 10000));
}

// The bridge still answers a version request after whatever came before.
inline void stillAnswers(TOemController& oem, const std::string& after) {
  CAPTURE(after);
  const std::size_t before = oem.lines("| InterfaceModuleBootVersion ").size();
  oem.command("send RequestVersionInfo");
  CHECK(oem.waitLines("| InterfaceModuleBootVersion ", before + 1, 5000));
}

}  // namespace bridgetest
