// sim-nozzlechain: a chain of nozzle-driver modules (and optionally boom interface, input/output
// and angular-rate modules) on one simulated CAN bus, scriptable through standard input.
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/linux/base/src/can/canSocket.h"
#include "sim/nozzlechain/chainModel.h"

namespace {

std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested.store(true); }

void usage(const char* program) {
  std::fprintf(stderr,
               "Usage: %s -i <interface> [options]\n"
               "  -m, --modules N        nozzle modules in the chain (default 2; 0: none)\n"
               "  -n, --nodes N          driver nodes per module (default 4)\n"
               "  -d, --drivers N        drivers per location, 1 or 2 (default 1)\n"
               "  -t, --type N           module type, 1 or 2 (default 1)\n"
               "  -a, --appl V           application version (default 2.05)\n"
               "  -b, --boot V           boot version (default 3.00)\n"
               "      --boot-mode        the modules run their boot code\n"
               "  -f, --flashed V        application version after a flasher upload\n"
               "      --bim TYPE         a boom interface module of device type 2 or 3 (repeatable)\n"
               "      --sections HEX     its status bytes (status byte 1 high)\n"
               "      --iom COUNT        an input/output module with this pressure count\n"
               "      --ars RATE         an angular-rate simulator sending RATE deg/s\n"
               "      --supply VOLTS     the modules' supply as their status replies measure it (default 13.8)\n"
               "      --current AMPS     the drivers' solenoid current as measured (default 0.75)\n"
               "      --no-script        leave standard input alone\n"
               "Standard input takes script lines: silence M, resume M, error M TYPE DRIVER D1 D2 VALUE,\n"
               "raw SRC PAYLOAD (hex), appl M V, sections HEX, pressure COUNT, rate DEG, quit.\n",
               program);
}

// A measured value in units of 1 / steps (volts in tenths, amperes in hundredths), 0..65535 steps.
bool measured(const char* text, double steps, uint16_t& out) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0) || value * steps > 65535.0) return false;
  out = static_cast<uint16_t>(std::lround(value * steps));
  return true;
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  simchain::TChainOptions options;
  std::string interface;
  enum { OptBim = 256, OptSections, OptIom, OptArs, OptBootMode, OptNoScript, OptSupply, OptCurrent };
  bool script = true;
  const option longOptions[] = {
      {"interface", required_argument, nullptr, 'i'}, {"modules", required_argument, nullptr, 'm'},
      {"nodes", required_argument, nullptr, 'n'},     {"drivers", required_argument, nullptr, 'd'},
      {"type", required_argument, nullptr, 't'},      {"appl", required_argument, nullptr, 'a'},
      {"boot", required_argument, nullptr, 'b'},      {"flashed", required_argument, nullptr, 'f'},
      {"bim", required_argument, nullptr, OptBim},    {"sections", required_argument, nullptr, OptSections},
      {"iom", required_argument, nullptr, OptIom},    {"ars", required_argument, nullptr, OptArs},
      {"boot-mode", no_argument, nullptr, OptBootMode}, {"no-script", no_argument, nullptr, OptNoScript},
      {"supply", required_argument, nullptr, OptSupply}, {"current", required_argument, nullptr, OptCurrent},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "i:m:n:d:t:a:b:f:h", longOptions, nullptr)) != -1;) {
    bool ok = true;
    switch (c) {
      case 'i': interface = optarg; break;
      case 'm': options.modules = std::atoi(optarg); ok = options.modules >= 0 && options.modules <= 100; break;
      case 'n': options.nodesPerModule = std::atoi(optarg); ok = options.nodesPerModule >= 1 && options.nodesPerModule <= 250; break;
      case 'd': options.driversPerLocation = std::atoi(optarg); ok = options.driversPerLocation == 1 || options.driversPerLocation == 2; break;
      case 't': options.moduleType = std::atoi(optarg); break;
      case 'a': ok = simchain::parseVersion(optarg, options.application); break;
      case 'b': ok = simchain::parseVersion(optarg, options.boot); break;
      case 'f': ok = simchain::parseVersion(optarg, options.flashed); break;
      case OptBim: options.bims.push_back(std::atoi(optarg)); ok = options.bims.back() == 2 || options.bims.back() == 3; break;
      case OptSections: options.bimSections = static_cast<uint16_t>(std::strtoul(optarg, nullptr, 16)); break;
      case OptIom: options.iomCount = std::atoi(optarg); ok = options.iomCount >= 0 && options.iomCount <= 65535; break;
      case OptArs: options.ars = true; options.arsRate = std::atof(optarg); break;
      case OptBootMode: options.runningMode = 1; break;
      case OptSupply: ok = measured(optarg, 10, options.supplyDeciVolts); break;
      case OptCurrent: ok = measured(optarg, 100, options.currentCentiAmps); break;
      case OptNoScript: script = false; break;
      case 'h': usage(argv[0]); return 0;
      default: ok = false; break;
    }
    if (!ok) {
      std::fprintf(stderr, "sim-nozzlechain: invalid option value\n");
      usage(argv[0]);
      return 2;
    }
  }
  if (interface.empty() || static_cast<long>(options.modules) * options.nodesPerModule > 250) {
    usage(argv[0]);
    return 2;
  }
  std::string error;
  std::unique_ptr<libbase::TCanSocket> can = libbase::TCanSocket::open(interface, &error);
  if (!can) {
    std::fprintf(stderr, "sim-nozzlechain: %s\n", error.c_str());
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  simchain::ChainModel model(options);
  std::printf("sim-nozzlechain ready on %s: %d modules x %d nodes\n", interface.c_str(), options.modules,
              options.nodesPerModule);
  std::fflush(stdout);

  std::string pending;
  bool stdinOpen = script;
  int64_t nextHeartbeat = nowMs() + 1000;
  int64_t nextRate = nowMs() + 100;
  std::vector<can_frame> out;
  auto flush = [&] {
    for (const can_frame& frame : out) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        const libbase::TCanResult result = can->write(frame);
        if (result != libbase::TCanResult::NoBuffers && result != libbase::TCanResult::Again) break;
        usleep(2000);
      }
    }
    out.clear();
  };
  while (!stopRequested.load()) {
    pollfd fds[2] = {{can->fd(), POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
    const int64_t now = nowMs();
    const int64_t next = std::min(nextHeartbeat, nextRate);
    const int wait = static_cast<int>(next > now ? next - now : 0);
    const int ready = ::poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      can_frame frame{};
      const libbase::TCanResult result = can->read(frame);
      if (result == libbase::TCanResult::Ok) model.handleFrame(frame, out);
      if (result == libbase::TCanResult::Down) break;
    }
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[512];
      const ssize_t got = ::read(0, buffer, sizeof buffer);
      if (got <= 0) {
        stdinOpen = false;
      } else {
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
          const std::string line = pending.substr(0, end);
          pending.erase(0, end + 1);
          if (line == "quit") stopRequested.store(true);
          std::string reason;
          if (!model.command(line, out, reason)) std::fprintf(stderr, "sim-nozzlechain: %s\n", reason.c_str());
          std::printf("ok %s\n", line.c_str());
          std::fflush(stdout);
        }
      }
    }
    if (nowMs() >= nextHeartbeat) {
      model.heartbeats(out);
      nextHeartbeat += 1000;
    }
    if (nowMs() >= nextRate) {
      model.rateMessage(out);
      nextRate += 100;
    }
    flush();
  }
  return 0;
}
