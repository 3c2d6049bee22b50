// sim-vt: start-up, options and the line commands that steer the test VT while it runs.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "sim/vt/simVtNode.h"

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

void usage(const char* program) {
  std::printf(
      "Usage: %s [options]\n"
      "  --port N          glenrick port of this VT's own stack (default 41264)\n"
      "  --address A       preferred source address (default 38 = 0x26)\n"
      "  --identity N      identity number of the VT's NAME (default 1)\n"
      "  --delay MS        answer commands after MS milliseconds\n"
      "  --wrong-code      answer commands with another function code\n"
      "  --no-response     never answer commands\n"
      "  --low-memory      answer Get Memory with 'not enough memory'\n"
      "  --silent          start without sending VT status\n"
      "Input lines while running: silent | talk | delay MS | wrong on|off | noresponse on|off |\n"
      "                           key OBJID CODE | number OBJID VALUE | quit\n",
      program);
}

bool number(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

void command(TSimVtNode& vt, const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  long a = 0, b = 0;
  std::string arg;
  if (word == "silent") {
    vt.setSilent(true);
  } else if (word == "talk") {
    vt.setSilent(false);
  } else if (word == "delay" && (in >> a) && a >= 0 && a <= 60000) {
    vt.behaviour().responseDelayMs = static_cast<uint32_t>(a);
  } else if (word == "wrong" && (in >> arg)) {
    vt.behaviour().wrongCode = arg == "on";
  } else if (word == "noresponse" && (in >> arg)) {
    vt.behaviour().noResponse = arg == "on";
  } else if (word == "key" && (in >> a >> b) && a >= 0 && a <= 0xFFFF && b >= 0 && b <= 3) {
    vt.sendSoftKey(static_cast<uint16_t>(a), static_cast<uint8_t>(b));
  } else if (word == "number" && (in >> a >> b) && a >= 0 && a <= 0xFFFF && b >= 0 && b <= 0xFFFFFFFFL) {
    vt.sendNumericValue(static_cast<uint16_t>(a), static_cast<uint32_t>(b));
  } else if (word == "quit") {
    g_stop = true;
  } else if (!word.empty()) {
    std::fprintf(stderr, "sim-vt: unknown command '%s'\n", line.c_str());
    return;
  }
  std::printf("sim-vt: %s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TSimVtBehaviour behaviour;
  long port = 41264, address = 0x26, identity = 1;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    long v = 0;
    auto value = [&](long min, long max) {
      if (i + 1 >= argc || !number(argv[i + 1], min, max, v)) {
        std::fprintf(stderr, "sim-vt: %s needs a number from %ld to %ld\n", opt.c_str(), min, max);
        std::exit(2);
      }
      ++i;
      return v;
    };
    if (opt == "--port") port = value(1, 65535);
    else if (opt == "--address") address = value(0, 253);
    else if (opt == "--identity") identity = value(0, 0x1FFFFF);
    else if (opt == "--delay") behaviour.responseDelayMs = static_cast<uint32_t>(value(0, 60000));
    else if (opt == "--wrong-code") behaviour.wrongCode = true;
    else if (opt == "--no-response") behaviour.noResponse = true;
    else if (opt == "--low-memory") behaviour.lowMemory = true;
    else if (opt == "--silent") silent = true;
    else {
      usage(argv[0]);
      return opt == "-h" || opt == "--help" ? 0 : 2;
    }
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  TSimVtNode vt(static_cast<int>(port), nullptr, behaviour);
  vt.setSilent(silent);
  vt.acceptPgn(0xE700);
  vt.acceptPgn(0xEA00);  // requests: the language command
  vt.start();
  // The stack may come up after us: register until it answers.
  while (!g_stop && !vt.isRegistered()) {
    if (vt.registerCf(TSimVtNode::vtName(static_cast<uint32_t>(identity)), static_cast<uint8_t>(address))) {
      for (int i = 0; i < 20 && !vt.isRegistered() && !g_stop; ++i) usleep(50000);
    } else {
      vt.closeSocket(true);
      usleep(200000);
    }
  }
  if (vt.isRegistered()) {
    std::printf("sim-vt: registered as handle %u\n", vt.getCfHandle());
    std::fflush(stdout);
  }
  // Line commands from the standard input; polled, so that the thread ends with the program.
  std::thread input([&vt] {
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
        command(vt, pending.substr(0, end));
      if (pending.size() > 4096) pending.clear();  // no line is that long
    }
  });
  while (!g_stop) usleep(50000);
  input.join();
  return 0;
}
