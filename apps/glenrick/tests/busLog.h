// The test's independent view of a simulated bus: sim-candump writes every frame to a log that
// the test reads as ISO 11783 frames, and sim-cansend puts single frames on the bus as a node
// outside glenrick would.
//
//   TBusLog bus(hub, folder);                     // returns once sim-candump is on the bus
//   bus.send("18EEFF55#0100000000000000");        // an address claim from 0x55
//   bus.waitFor([](const TBusFrame& f) { return f.pgn == 0xEE00 && f.source == 0xFE; });
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

struct TBusFrame {
  uint32_t id = 0;
  uint32_t pgn = 0;          // PDU1: the destination byte cleared
  uint8_t source = 0;
  uint8_t destination = 0;   // 0xFF for PDU2
  std::vector<uint8_t> data;

  bool isClaim(uint8_t from, const TIsoName& name) const {
    const std::array<uint8_t, 8> bytes = name.data();
    return pgn == 0xEE00 && source == from && data == std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
};

class TBusLog {
public:
  TBusLog(const SimCanHub& hub, const TestFolder& folder, const std::string& ifname = "can0")
      : m_hub(hub), m_path(hub.path(ifname)), m_log(folder.file(ifname + ".candump")),
        m_dump({std::string(NOZZLE_BIN_DIR) + "/sim-candump", m_path}, m_log) {
    // Frames count from the moment the dump is a participant of the bus.
    m_ready = SimCanHub::waitUntil(
        [&] {
          for (const auto& p : m_hub.participants(ifname)) {
            const auto it = p.find("pid");
            if (it != p.end() && std::atol(it->second.c_str()) == m_dump.pid()) return true;
          }
          return false;
        },
        5000);
  }

  bool ready() const { return m_ready; }

  // Every frame logged so far, in the bus's order.
  std::vector<TBusFrame> frames() const {
    std::vector<TBusFrame> out;
    std::istringstream lines(readText(m_log));
    std::string stamp, ifname, text;
    while (lines >> stamp >> ifname >> text) {
      const size_t hash = text.find('#');
      if (hash != 8) continue;  // extended frames only
      TBusFrame f;
      f.id = static_cast<uint32_t>(std::strtoul(text.substr(0, 8).c_str(), nullptr, 16));
      for (size_t i = hash + 1; i + 1 < text.size(); i += 2) {
        f.data.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
      }
      f.source = static_cast<uint8_t>(f.id);
      f.pgn = (f.id >> 8) & 0x3FFFF;
      f.destination = 0xFF;
      if (((f.pgn >> 8) & 0xFF) < 0xF0) {
        f.destination = static_cast<uint8_t>(f.pgn);
        f.pgn &= 0x3FF00;
      }
      out.push_back(f);
    }
    return out;
  }

  size_t count(const std::function<bool(const TBusFrame&)>& match) const {
    size_t n = 0;
    for (const TBusFrame& f : frames()) n += match(f) ? 1 : 0;
    return n;
  }
  // Waits until at least `atLeast` logged frames match.
  bool waitFor(const std::function<bool(const TBusFrame&)>& match, int timeoutMs = 5000, size_t atLeast = 1) const {
    return SimCanHub::waitUntil([&] { return count(match) >= atLeast; }, timeoutMs);
  }

  // One frame in cansend syntax ("18EA80FE#00EE00"), sent by sim-cansend; true when it went out.
  bool send(const std::string& frame) const { return send(std::vector<std::string>{frame}); }
  // Frames sent one right after the other, in this order, by one sim-cansend.
  bool send(std::vector<std::string> frames) const {
    std::string program = std::string(NOZZLE_BIN_DIR) + "/sim-cansend";
    std::string path = m_path;
    std::vector<char*> argv = {&program[0], &path[0]};
    for (std::string& text : frames) argv.push_back(&text[0]);
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

private:
  const SimCanHub& m_hub;
  std::string m_path;
  std::string m_log;
  TChild m_dump;
  bool m_ready = false;
};

// A NAME's 8 payload bytes in cansend's hex.
inline std::string nameHex(const TIsoName& name) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : name.data()) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}
