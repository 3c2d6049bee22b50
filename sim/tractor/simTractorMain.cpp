// sim-tractor: a tractor ECU with a GNSS receiver on a (simulated) ISOBUS, for the end-to-end
// tests, the benchmarks and the run command.
//
//   sim-tractor [--address <n>] [--name <hex>] [--speed <mm/s>] [--reverse] [--key-off]
//               [--stop <sender>]... [--period <sender>=<ms>]... [--offset <min>,<hour>]
//               [--duration <s>] <ifname>
//
// Senders: ground, wheel, machine, nav, gnss, time, isb. It claims its address, answers requests
// for the address claim, and sends every enabled sender on its period. Commands on standard input,
// one a line: "speed <mm/s>", "reverse on|off", "key on|off", "stop <sender>|all",
// "start <sender>|all", "period <sender> <ms>", "isb stop|permit|error", "quit". Runs until
// SIGINT, SIGTERM, "quit", the end of the duration or (with --duration 0) for ever; at the end it
// prints "sent: <n>" and "not-sent: <n>".
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/base/src/can/canSocket.h"
#include "sim/tractor/tractorSenders.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

const char kUsage[] =
    "usage: sim-tractor [--address <n>] [--name <hex>] [--speed <mm/s>] [--reverse] [--key-off]\n"
    "                   [--stop <sender>]... [--period <sender>=<ms>]... [--offset <min>,<hour>]\n"
    "                   [--duration <s>] <ifname>\n"
    "senders: ground wheel machine nav gnss time isb\n";

bool parseNumber(const char* text, uint64_t max, uint64_t* value) {
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || parsed > max) return false;
  *value = parsed;
  return true;
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct TPeer {
  std::unique_ptr<libbase::TCanSocket> can;
  simtractor::TTractorSenders senders;
  uint64_t name;
  std::mutex lock;
  std::atomic<bool> quit{false};
  uint64_t sent = 0;
  uint64_t notSent = 0;

  TPeer(uint8_t address, uint64_t isoName) : senders(address), name(isoName) {}

  void write(const simtractor::TFrame& f) {
    can_frame frame{};
    frame.can_id = (f.id & CAN_EFF_MASK) | CAN_EFF_FLAG;
    frame.can_dlc = 8;
    std::memcpy(frame.data, f.data, 8);
    // A full transmit queue holds the sender back a little, as a real controller would.
    for (int attempt = 0; attempt < 50; ++attempt) {
      const libbase::TCanResult result = can->write(frame);
      if (result == libbase::TCanResult::Ok) {
        ++sent;
        return;
      }
      if (result != libbase::TCanResult::NoBuffers && result != libbase::TCanResult::Again) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ++notSent;
  }
};

// Answers a request for the address claim (PGN 0xEA00 asking for 0xEE00) to us or to all.
void receiveLoop(TPeer& peer) {
  while (!peer.quit && !stopRequested) {
    pollfd p{peer.can->fd(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    can_frame frame{};
    if (peer.can->read(frame) != libbase::TCanResult::Ok) continue;
    if ((frame.can_id & CAN_EFF_FLAG) == 0 || frame.can_dlc < 3) continue;
    const uint32_t id = frame.can_id & CAN_EFF_MASK;
    const uint8_t pf = (id >> 16) & 0xFF;
    const uint8_t ps = (id >> 8) & 0xFF;
    if (pf != 0xEA || (ps != 0xFF && ps != peer.senders.address())) continue;
    if (frame.data[0] != 0x00 || frame.data[1] != 0xEE || frame.data[2] != 0x00) continue;
    std::lock_guard<std::mutex> guard(peer.lock);
    peer.write(peer.senders.addressClaim(peer.name));
  }
}

void command(TPeer& peer, const std::string& line) {
  std::istringstream in(line);
  std::string verb, arg;
  in >> verb >> arg;
  std::lock_guard<std::mutex> guard(peer.lock);
  uint64_t value = 0;
  if (verb == "quit") {
    peer.quit = true;
  } else if (verb == "speed" && parseNumber(arg.c_str(), 0xFFFF, &value)) {
    peer.senders.setSpeed(static_cast<uint16_t>(value));
  } else if (verb == "reverse" || verb == "key") {
    const bool on = arg == "on";
    if (verb == "reverse") peer.senders.setReverse(on);
    else peer.senders.setKeyOn(on);
  } else if (verb == "stop" || verb == "start") {
    for (int k = 0; k < simtractor::SenderCount; ++k)
      if (arg == "all" || arg == simtractor::senderName(k)) peer.senders.setEnabled(k, verb == "start");
  } else if (verb == "period") {
    std::string ms;
    in >> ms;
    if (parseNumber(ms.c_str(), 3600000, &value)) peer.senders.setPeriod(simtractor::senderByName(arg), static_cast<uint32_t>(value));
  } else if (verb == "isb") {
    peer.senders.setShortcut(arg == "stop" ? 0 : arg == "error" ? 2 : 1);
  } else if (!verb.empty()) {
    std::fprintf(stderr, "sim-tractor: unknown command '%s'\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t address = 0xF0;
  uint64_t name = 0xA000820000E00001ull;  // tractor ECU, self-configurable
  uint64_t speed = 2000;
  uint64_t duration = 0;
  bool reverse = false;
  bool keyOff = false;
  int minuteOffset = 0;
  int hourOffset = 0;
  std::vector<int> stopped;
  std::vector<std::pair<int, uint32_t>> periods;

  const option longOptions[] = {
      {"address", required_argument, nullptr, 'a'}, {"name", required_argument, nullptr, 'N'},
      {"speed", required_argument, nullptr, 's'},   {"reverse", no_argument, nullptr, 'r'},
      {"key-off", no_argument, nullptr, 'k'},       {"stop", required_argument, nullptr, 'x'},
      {"period", required_argument, nullptr, 'p'},  {"offset", required_argument, nullptr, 'o'},
      {"duration", required_argument, nullptr, 'd'}, {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1) {
    bool ok = true;
    switch (c) {
      case 'a': ok = parseNumber(optarg, 253, &address); break;
      case 'N': ok = parseNumber(optarg, UINT64_MAX, &name); break;
      case 's': ok = parseNumber(optarg, 0xFAFF, &speed); break;
      case 'r': reverse = true; break;
      case 'k': keyOff = true; break;
      case 'd': ok = parseNumber(optarg, 86400, &duration); break;
      case 'x': {
        const int kind = simtractor::senderByName(optarg);
        ok = kind >= 0;
        stopped.push_back(kind);
        break;
      }
      case 'p': {
        const std::string text = optarg;
        const std::size_t eq = text.find('=');
        uint64_t ms = 0;
        const int kind = eq == std::string::npos ? -1 : simtractor::senderByName(text.substr(0, eq));
        ok = kind >= 0 && parseNumber(text.c_str() + eq + 1, 3600000, &ms) && ms > 0;
        periods.emplace_back(kind, static_cast<uint32_t>(ms));
        break;
      }
      case 'o':
        ok = std::sscanf(optarg, "%d,%d", &minuteOffset, &hourOffset) == 2 && minuteOffset >= -59 &&
             minuteOffset <= 59 && hourOffset >= -24 && hourOffset <= 23;
        break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      default: ok = false; break;
    }
    if (!ok) {
      std::fprintf(stderr, "sim-tractor: bad option %s\n%s", optarg != nullptr ? optarg : "", kUsage);
      return 2;
    }
  }
  if (optind + 1 != argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  TPeer peer(static_cast<uint8_t>(address), name);
  std::string error;
  peer.can = libbase::TCanSocket::open(argv[optind], &error);
  if (!peer.can) {
    std::fprintf(stderr, "sim-tractor: %s\n", error.c_str());
    return 1;
  }
  peer.senders.setSpeed(static_cast<uint16_t>(speed));
  peer.senders.setReverse(reverse);
  peer.senders.setKeyOn(!keyOff);
  peer.senders.setLocalOffset(minuteOffset, hourOffset);
  for (const int kind : stopped) peer.senders.setEnabled(kind, false);
  for (const auto& p : periods) peer.senders.setPeriod(p.first, p.second);

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  {
    std::lock_guard<std::mutex> guard(peer.lock);
    peer.write(peer.senders.addressClaim(name));
  }
  // The claim stands after 250 ms without a contender; nothing else is sent before.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  std::printf("sim-tractor: address 0x%02X on %s\n", static_cast<unsigned>(address), argv[optind]);
  std::fflush(stdout);

  std::thread receiver(receiveLoop, std::ref(peer));
  // Standard input is read by poll, so the loop ends without a thread blocked in read.
  std::thread commands([&peer] {
    std::string pending;
    char buffer[256];
    while (!peer.quit && !stopRequested) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready <= 0) continue;
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) return;  // end of input: the senders go on
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t eol;
      while ((eol = pending.find('\n')) != std::string::npos) {
        command(peer, pending.substr(0, eol));
        pending.erase(0, eol + 1);
      }
    }
  });

  const int64_t start = nowMs();
  std::vector<simtractor::TFrame> frames;
  while (!peer.quit && !stopRequested) {
    const int64_t now = nowMs() - start;
    if (duration > 0 && now >= static_cast<int64_t>(duration) * 1000) break;
    int64_t next;
    {
      std::lock_guard<std::mutex> guard(peer.lock);
      frames.clear();
      peer.senders.due(now, frames);
      for (const simtractor::TFrame& f : frames) peer.write(f);
      next = peer.senders.nextDue();
    }
    const int64_t wait = next < 0 ? 50 : std::min<int64_t>(50, std::max<int64_t>(0, next - (nowMs() - start)));
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
  peer.quit = true;
  receiver.join();
  commands.join();
  std::printf("sent: %llu\nnot-sent: %llu\n", static_cast<unsigned long long>(peer.sent),
              static_cast<unsigned long long>(peer.notSent));
  return 0;
}
