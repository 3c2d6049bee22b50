// sim-vt: start-up, options and the line commands of the test VT.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sim/vt/node/simVtNode.h"
#include "sim/vt/node/vtConsole.h"
#include "sim/vt/node/vtControl.h"
#include "sim/vt/server/vtNumber.h"

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

void usage(const char* program) {
  std::printf(
      "Usage: %s [options]\n"
      "  --port N          glenrick port of this VT's own stack (default 41264)\n"
      "  --profile FILE    the VT's properties (lines 'key value', keys below)\n"
      "  --KEY VALUE       one property, after the profile (for example --version 3 --mask 200)\n"
      "  --versions DIR    stored versions (default $HOME/.sim-vt)\n"
      "  --log FILE        the message log (default standard output)\n"
      "  --png-dir DIR     a picture of the screen on every change of the shown mask or soft keys\n"
      "  --control PATH    a Unix socket taking the line commands (answers 'ok N' and N lines, or 'error: ...')\n"
      "  --script FILE     line commands at given times: lines 'MS COMMAND', MS after the VT is on the bus\n"
      "  --delay MS, --wrong-code, --no-response, --low-memory, --silent   faults from the start\n"
      "Profile keys:\n%s"
      "%s",
      program, SimVt::profileKeysHelp(), TVtConsole::help());
}

void runLine(TVtConsole& console, const std::string& line) {
  std::string answer;
  if (console.execute(line, answer)) {
    std::printf("sim-vt: %s\n", line.c_str());
    if (!answer.empty()) std::printf("%s\n", answer.c_str());
  } else {
    std::fprintf(stderr, "sim-vt: %s\n", answer.c_str());
  }
  std::fflush(stdout);
}

struct TScriptLine {
  long long atMs;
  std::string command;
};

// A script: "MS COMMAND" per line, times not decreasing, '#' starts a comment line.
bool loadScript(const std::string& file, std::vector<TScriptLine>& script, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the script " + file;
    return false;
  }
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t space = line.find_first_of(" \t", start);
    const size_t command = space == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", space);
    long long at = 0;
    if (command == std::string::npos || !SimVt::parseNumber(line.substr(start, space - start), 0, 86400000, at) ||
        (!script.empty() && at < script.back().atMs)) {
      error = file + ":" + std::to_string(number) + ": not 'MS COMMAND' with MS from 0 and not below the line before";
      return false;
    }
    script.push_back({at, line.substr(command)});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SimVt::TVtProfile profile;
  long port = 41264;
  std::string versions, logFile, pngDir, controlPath, error;
  const char* home = std::getenv("HOME");
  versions = std::string(home && *home ? home : ".") + "/.sim-vt";
  std::vector<std::string> startFaults;
  std::vector<TScriptLine> script;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "sim-vt: %s needs a value\n", opt.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (opt == "-h" || opt == "--help") {
      usage(argv[0]);
      return 0;
    } else if (opt == "--port") {
      const std::string v = value();
      char* end = nullptr;
      port = std::strtol(v.c_str(), &end, 10);
      if (*end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "sim-vt: --port needs 1 to 65535\n");
        return 2;
      }
    } else if (opt == "--profile") {
      if (!SimVt::loadProfile(profile, value(), error)) {
        std::fprintf(stderr, "sim-vt: %s\n", error.c_str());
        return 2;
      }
    } else if (opt == "--versions") {
      versions = value();
    } else if (opt == "--log") {
      logFile = value();
    } else if (opt == "--script") {
      const std::string file = value();
      if (!loadScript(file, script, error)) {
        std::fprintf(stderr, "sim-vt: %s\n", error.c_str());
        return 2;
      }
    } else if (opt == "--control") {
      controlPath = value();
    } else if (opt == "--png-dir") {
      pngDir = value();
    } else if (opt == "--delay") {
      startFaults.push_back("delay " + value());
    } else if (opt == "--wrong-code") {
      startFaults.push_back("wrong on");
    } else if (opt == "--no-response") {
      startFaults.push_back("noresponse on");
    } else if (opt == "--low-memory") {
      startFaults.push_back("memory refuse");
    } else if (opt == "--silent") {
      startFaults.push_back("silent");
    } else if (opt.size() > 2 && opt.compare(0, 2, "--") == 0) {
      if (!SimVt::setProfileValue(profile, opt.substr(2), value(), error)) {
        std::fprintf(stderr, "sim-vt: %s\n", error.c_str());
        return 2;
      }
    } else {
      usage(argv[0]);
      return 2;
    }
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  SimVt::TVtLog log(stdout);
  if (!logFile.empty() && !log.openFile(logFile)) {
    std::fprintf(stderr, "sim-vt: cannot write the log '%s'\n", logFile.c_str());
    return 2;
  }
  TSimVtNode vt(static_cast<int>(port), nullptr, profile, versions, log);
  TVtConsole console(vt, g_stop);
  TVtControl control(console);
  if (!controlPath.empty() && !control.open(controlPath, error)) {
    std::fprintf(stderr, "sim-vt: %s\n", error.c_str());
    return 2;
  }
  if (!pngDir.empty()) {
    std::error_code made;
    std::filesystem::create_directories(pngDir, made);
    vt.setPngDir(pngDir);
  }
  for (const std::string& fault : startFaults) {
    std::string answer;
    if (!console.execute(fault, answer)) {
      std::fprintf(stderr, "sim-vt: %s\n", answer.c_str());
      return 2;
    }
  }
  vt.acceptPgn(SimVt::kPgnEcuToVt);
  vt.acceptPgn(0xEA00);  // requests: the language command
  if (!profile.software.empty()) vt.sendCfStrings2(profile.software.c_str(), "");
  vt.start();
  // The stack may come up after us: register until it answers.
  while (!g_stop && !vt.isRegistered()) {
    if (vt.registerCf(TSimVtNode::vtName(profile), profile.address)) {
      for (int i = 0; i < 20 && !vt.isRegistered() && !g_stop; ++i) usleep(50000);
    } else {
      vt.closeSocket(true);
      usleep(200000);
    }
  }
  if (vt.isRegistered()) {
    std::printf("sim-vt: registered as handle %u (VT version %u, %ux%u, versions in %s)\n", vt.getCfHandle(),
                profile.version, profile.maskWidth, profile.maskHeight, versions.c_str());
    std::fflush(stdout);
  }
  // Line commands from the standard input; polled, so that the thread ends with the program.
  std::thread input([&console] {
    std::string pending;
    bool open = true;
    while (!g_stop && open) {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      if (::poll(&in, 1, 100) <= 0) continue;
      char chunk[256];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) {
        open = false;  // end of input: the VT keeps running until a signal
        continue;
      }
      pending.append(chunk, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        runLine(console, pending.substr(0, end));
      if (pending.size() > 4096) pending.clear();  // no line is that long
    }
  });
  // The script's commands at their times, counted from now (the VT is on the bus).
  std::thread scripted([&console, &script] {
    const auto start = std::chrono::steady_clock::now();
    for (const TScriptLine& line : script) {
      while (!g_stop && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(line.atMs)) usleep(10000);
      if (g_stop) return;
      runLine(console, line.command);
    }
  });
  while (!g_stop) usleep(50000);
  input.join();
  scripted.join();
  return 0;
}
