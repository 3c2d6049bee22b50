// sim-dunmere: a scripted Dunmere server for tests and the run command.
//
//   sim-dunmere [--port N] [--booms N] [--record FILE] [--script FILE] [--exit-after MS]
//
// Listens on loopback (port 0: any free port; the chosen port is printed as "sim-dunmere: port N"),
// records every request as a line "id hexpayload" in the record file, answers the triples and a
// few status requests from its simulated controller, and runs the script (default: "push") once
// the first client has connected. It stops on SIGINT or SIGTERM, on the script's "quit", or after
// --exit-after milliseconds (default 60000), so that a forgotten one never lingers.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "sim/dunmere/simDunmereServer.h"

namespace {

std::atomic<bool> gStop{false};

void onSignal(int) { gStop = true; }

int usage() {
  std::cerr << "usage: sim-dunmere [--port N] [--booms N] [--record FILE] [--script FILE] [--exit-after MS]\n";
  return 2;
}

bool number(const char* text, long minimum, long maximum, long& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < minimum || value > maximum) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 0;
  long booms = 2;
  long exitAfterMs = 60000;
  std::string record;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (option == "--port") {
      if (!number(value, 0, 65535, port)) return usage();
    } else if (option == "--booms") {
      if (!number(value, 1, 2, booms)) return usage();
    } else if (option == "--exit-after") {
      if (!number(value, 1, 24L * 3600 * 1000, exitAfterMs)) return usage();
    } else if (option == "--record") {
      record = value;
    } else if (option == "--script") {
      scriptPath = value;
    } else {
      return usage();
    }
  }
  std::string scriptText = "push\n";
  if (!scriptPath.empty()) {
    std::ifstream file(scriptPath);
    if (!file) {
      std::cerr << "sim-dunmere: cannot read the script " << scriptPath << "\n";
      return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    scriptText = text.str();
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  simdunmere::TSimServer server(static_cast<int>(port), record, static_cast<uint8_t>(booms));
  if (!server.startServer(false)) return 1;
  std::cout << "sim-dunmere: port " << server.getPort() << std::endl;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(exitAfterMs);
  auto timeLeft = [&] { return !gStop && std::chrono::steady_clock::now() < deadline; };
  bool connected = false;
  while (timeLeft() && !(connected = server.waitForClient(50))) {
  }
  bool keepRunning = true;
  if (connected) {
    std::istringstream script(scriptText);
    keepRunning = simdunmere::runScript(server, script);
  }
  while (keepRunning && timeLeft()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.stopServer();
  return 0;
}
