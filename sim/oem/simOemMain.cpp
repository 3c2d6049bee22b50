// sim-oem: a test OEM controller on the (simulated) CAN bus for the OEM bridge. It sends any OEM2
// message by name or as raw bytes, decodes and length-checks every message the bridge sends,
// records each with a time stamp, and takes line commands from options, a script and a file it
// follows.
//
//   sim-oem [-i IFACE] [--address A] [--bridge A] [--record FILE] [--script FILE]
//           [--follow FILE] [-e COMMAND]... [--keepalive MS] [--monotonic] [--exit-after MS]
//
// Commands (one a line; "#" starts a comment):
//   send NAME [value]...       a request or command by name, then bytes ("u16:V", "u32:V",
//                              "s16:V" for wider values), e.g. "send RequestActualApplicationRate 3";
//                              "send ResetDriverBus" alone carries the bridge's guard bytes
//   raw [byte]...              any bytes, none for an empty message, e.g. "raw 0x90"
//   parts KIND VALUE... [FAULT]  a set in several messages, one after the other:
//                              boom SECTIONS NOZZLES [FIRST-LAST:NOZZLES]...   (0x38, 0x39)
//                              rates REFERENCE [NOZZLES:THOUSANDTHS]...       (0x1B, 0x1C)
//                              pwm FIRST-LAST:AT_FIRST-AT_LAST...            (0x1E)
//                              irate FIRST-LAST:AT_FIRST-AT_LAST...          (0x1F)
//                              FAULT: nolast (the set never ends), nofirst (its first part is
//                              left out), order (the completing part comes before the one ahead)
//   from ADDRESS send|raw|parts ...  the same from another source address
//   claim ADDRESS maker|foreign   a second controller claims the address with a NAME of the
//                              maker or of another manufacturer (frames to it are taken too)
//   keepalive MS               a KeepAlive at once and every MS milliseconds (0 stops it)
//   every MS COMMAND           repeats the command every MS milliseconds
//   flood MS send|raw ...      sends the message back to back for MS milliseconds, as fast as the
//                              bus takes it, with "%n" in a word replaced by a running number from
//                              1 (e.g. "flood 10000 send SetTargetPressure u32:%n"); not recorded
//                              one by one: "flood N sent" at the end
//   silence                    ends every repetition, the keep-alive too: the controller goes silent
//   wait ID|NAME [COUNT] [MS]  until COUNT messages with that first byte came from the bridge
//   until TEXT [MS]            until a message from the bridge arrives whose decoded text holds
//                              TEXT, e.g. "until solenoids=32 60000"
//   sleep MS
//   mark TEXT                  a line of the test's own in the record
//   quit
// Records, stamped in seconds with microseconds: "<seconds> tx|rx SRC->DST <hex> | <name> <fields>"
// (a message the table does not allow reads "<name> BAD <reason>"), "<seconds> claim ADDRESS
// name=<NAME>" for the claims seen, and the lines of the commands. Stops on SIGINT or SIGTERM, on
// quit, or after --exit-after milliseconds (default 60000; 0 never). --keepalive MS runs
// "keepalive MS" before the other commands. --monotonic stamps with the system's monotonic clock
// instead of the time since the start, so that other processes' stamps compare.
#include <getopt.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <list>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "sim/oem/oemNode.h"

namespace {

std::atomic<bool> gStop{false};
void onSignal(int) { gStop = true; }

auto gStart = std::chrono::steady_clock::now();

class TRecord {
public:
  bool open(const std::string& path) {
    if (path.empty()) return true;
    m_file.open(path, std::ios::out | std::ios::trunc);
    return m_file.is_open();
  }
  void line(const std::string& text) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - gStart).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%13.6f ", seconds);
    std::lock_guard<std::mutex> guard(m_lock);
    std::cout << stamp << text << std::endl;
    if (m_file.is_open()) m_file << stamp << text << std::endl;
  }

private:
  std::mutex m_lock;
  std::ofstream m_file;
};

std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    if (w[0] == '#') break;
    words.push_back(w);
  }
  return words;
}

bool number(const std::string& text, long long low, long long high, long long& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

// Sleeps in short steps; false when a stop came.
bool pause(long long ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (gStop) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(10, ms)));
  }
  return !gStop;
}

class TController {
public:
  TController(SimOem::TOemNode& node, TRecord& record) : m_node(node), m_record(record) {
    m_repeater = std::thread([this] { repeat(); });
  }
  ~TController() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_ending = true;
    }
    m_wake.notify_all();
    m_repeater.join();
  }

  // Runs one command line; false after quit.
  bool run(const std::string& line) {
    const std::vector<std::string> w = wordsOf(line);
    if (w.empty()) return true;
    std::string error;
    if (!execute(w, &error)) {
      if (error == "quit") return false;
      m_record.line("error " + error + ": " + line);
    }
    return true;
  }

private:
  struct TRepeat {
    long long periodMs;
    std::vector<std::string> command;
    std::chrono::steady_clock::time_point next;
    bool keepAlive;
  };

  // False with the reason in *error (or "quit").
  bool execute(const std::vector<std::string>& w, std::string* error) {
    const std::string& c = w[0];
    long long v = 0;
    if (c == "send" || c == "raw") return sendFrom(m_node.address(), w, 1, error);
    if (c == "parts") return sendParts(m_node.address(), w, 1, error);
    if (c == "from") {
      if (w.size() < 3 || !number(w[1], 0, 253, v) || (w[2] != "send" && w[2] != "raw" && w[2] != "parts"))
        return fail(error, "usage");
      if (w[2] == "parts") return sendParts(static_cast<uint8_t>(v), w, 3, error);
      return sendFrom(static_cast<uint8_t>(v), w, 3, error);
    }
    if (c == "flood") {
      if (w.size() < 3 || !number(w[1], 1, 3600000, v) || (w[2] != "send" && w[2] != "raw")) return fail(error, "usage");
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(v);
      long long sent = 0;
      std::vector<std::string> words(w.begin() + 2, w.end());
      while (!gStop && std::chrono::steady_clock::now() < end) {
        std::vector<std::string> one = words;
        for (std::string& word : one) {
          const std::size_t at = word.find("%n");
          if (at != std::string::npos) word.replace(at, 2, std::to_string(sent + 1));
        }
        SimOem::Bytes data;
        std::vector<std::string> rest(one.begin() + 1, one.end());
        if (!SimOem::buildMessage(rest, data, error)) return false;
        if (m_node.send(m_node.address(), data, true)) ++sent;
      }
      m_record.line("flood " + std::to_string(sent) + " sent");
      return true;
    }
    if (c == "keepalive") {
      if (w.size() != 2 || !number(w[1], 0, 3600000, v)) return fail(error, "usage");
      std::lock_guard<std::mutex> guard(m_lock);
      m_repeats.remove_if([](const TRepeat& r) { return r.keepAlive; });
      if (v > 0) {
        m_repeats.push_back(TRepeat{v, {"send", "KeepAlive"}, std::chrono::steady_clock::now(), true});
      }
      m_record.line("keepalive " + std::to_string(v));
      m_wake.notify_all();
      return true;
    }
    if (c == "claim") {
      if (w.size() != 3 || !number(w[1], 0, 253, v) || (w[2] != "maker" && w[2] != "foreign")) return fail(error, "usage");
      const uint16_t manufacturer = w[2] == "maker" ? isoOwnManufacturerCode() : 0x123;
      m_node.claim(static_cast<uint8_t>(v), SimOem::controllerName(manufacturer, 0x4000 + static_cast<uint32_t>(v)));
      return true;
    }
    if (c == "every") {
      if (w.size() < 3 || !number(w[1], 1, 3600000, v)) return fail(error, "usage");
      std::lock_guard<std::mutex> guard(m_lock);
      m_repeats.push_back(
          TRepeat{v, std::vector<std::string>(w.begin() + 2, w.end()), std::chrono::steady_clock::now(), false});
      m_wake.notify_all();
      return true;
    }
    if (c == "silence") {
      std::lock_guard<std::mutex> guard(m_lock);
      m_repeats.clear();
      m_record.line("silence");
      return true;
    }
    if (c == "wait") {
      if (w.size() < 2) return fail(error, "usage");
      int id = SimOem::requestId(w[1]);
      if (id < 0) {
        if (!number(w[1], 0, 255, v)) return fail(error, "usage");
        id = static_cast<int>(v);
      }
      long long count = 1, timeout = 10000;
      if ((w.size() > 2 && !number(w[2], 1, 1000000, count)) || (w.size() > 3 && !number(w[3], 0, 3600000, timeout)))
        return fail(error, "usage");
      const bool got = m_node.waitReceived(id, static_cast<uint32_t>(count), static_cast<int>(timeout));
      m_record.line(std::string(got ? "waited " : "wait timed out ") + w[1]);
      return true;
    }
    if (c == "until") {
      long long timeout = 10000;
      if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !number(w[2], 0, 3600000, timeout)))
        return fail(error, "usage");
      const bool got = m_node.waitText(w[1], static_cast<int>(timeout));
      m_record.line(std::string(got ? "waited " : "wait timed out ") + w[1]);
      return true;
    }
    if (c == "sleep") {
      if (w.size() != 2 || !number(w[1], 0, 24LL * 3600 * 1000, v)) return fail(error, "usage");
      pause(v);
      return true;
    }
    if (c == "mark") {
      std::string text;
      for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
      m_record.line("mark " + text);
      return true;
    }
    if (c == "quit") return fail(error, "quit");
    return fail(error, "unknown command");
  }

  static bool fail(std::string* error, const char* text) {
    *error = text;
    return false;
  }

  bool sendFrom(uint8_t source, const std::vector<std::string>& w, std::size_t kind, std::string* error) {
    const bool byName = w[kind - 1] == "send";
    std::vector<std::string> rest(w.begin() + static_cast<long>(kind), w.end());
    if (byName && (rest.empty() || SimOem::requestId(rest[0]) < 0)) return fail(error, "unknown message name");
    SimOem::Bytes data;
    if (!SimOem::buildMessage(rest, data, error)) return false;
    m_node.send(source, data);
    return true;
  }

  bool sendParts(uint8_t source, const std::vector<std::string>& w, std::size_t kind, std::string* error) {
    std::vector<SimOem::Bytes> parts;
    if (!SimOem::buildParts(std::vector<std::string>(w.begin() + static_cast<long>(kind), w.end()), parts, error))
      return false;
    for (const SimOem::Bytes& part : parts) m_node.send(source, part);
    return true;
  }

  void repeat() {
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_ending) {
      const auto now = std::chrono::steady_clock::now();
      auto next = now + std::chrono::milliseconds(50);
      std::vector<std::vector<std::string>> due;
      for (TRepeat& r : m_repeats) {
        if (r.next <= now) {
          due.push_back(r.command);
          r.next += std::chrono::milliseconds(r.periodMs);
          if (r.next < now) r.next = now + std::chrono::milliseconds(r.periodMs);
        }
        if (r.next < next) next = r.next;
      }
      guard.unlock();
      for (const auto& command : due) {
        std::string error;
        if (!execute(command, &error) && error != "quit") m_record.line("error " + error);
      }
      guard.lock();
      m_wake.wait_until(guard, next, [this] { return m_ending; });
    }
  }

  SimOem::TOemNode& m_node;
  TRecord& m_record;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::list<TRepeat> m_repeats;
  bool m_ending = false;
  std::thread m_repeater;
};

void usage() {
  std::cerr << "usage: sim-oem [-i IFACE] [--address A] [--bridge A] [--record FILE] [--script FILE]\n"
               "               [--follow FILE] [-e COMMAND]... [--keepalive MS] [--monotonic] [--exit-after MS]\n";
}

}  // namespace

int main(int argc, char** argv) {
  int32_t port = 0;
  long long address = 0xC0, bridge = 0xF8, exitAfterMs = 60000, keepAliveMs = 0;
  std::string recordPath, scriptPath, followPath;
  std::vector<std::string> commands;
  enum { kAddress = 1000, kBridge, kRecord, kScript, kFollow, kExitAfter, kKeepAlive, kMonotonic };
  static const option longOptions[] = {{"address", required_argument, nullptr, kAddress},
                                       {"bridge", required_argument, nullptr, kBridge},
                                       {"record", required_argument, nullptr, kRecord},
                                       {"script", required_argument, nullptr, kScript},
                                       {"follow", required_argument, nullptr, kFollow},
                                       {"exit-after", required_argument, nullptr, kExitAfter},
                                       {"keepalive", required_argument, nullptr, kKeepAlive},
                                       {"monotonic", no_argument, nullptr, kMonotonic},
                                       {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "i:e:h", longOptions, nullptr)) != -1;) {
    switch (c) {
      case 'i': port = socketCanPortFromOption(optarg); break;
      case 'e': commands.push_back(optarg); break;
      case kAddress:
        if (!number(optarg, 0, 253, address)) return usage(), 2;
        break;
      case kBridge:
        if (!number(optarg, 0, 253, bridge)) return usage(), 2;
        break;
      case kRecord: recordPath = optarg; break;
      case kScript: scriptPath = optarg; break;
      case kFollow: followPath = optarg; break;
      case kExitAfter:
        if (!number(optarg, 0, 7LL * 24 * 3600 * 1000, exitAfterMs)) return usage(), 2;
        break;
      case kMonotonic: gStart = std::chrono::steady_clock::time_point(); break;
      case kKeepAlive:
        if (!number(optarg, 1, 3600000, keepAliveMs)) return usage(), 2;
        break;
      default: usage(); return c == 'h' ? 0 : 2;
    }
  }
  if (optind != argc) return usage(), 2;
  if (!scriptPath.empty()) {
    std::ifstream script(scriptPath);
    if (!script) {
      std::cerr << "sim-oem: cannot read the script " << scriptPath << "\n";
      return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(script, line);) lines.push_back(line);
    commands.insert(commands.begin(), lines.begin(), lines.end());
  }
  if (keepAliveMs > 0) commands.insert(commands.begin(), "keepalive " + std::to_string(keepAliveMs));

  TRecord record;
  if (!record.open(recordPath)) {
    std::cerr << "sim-oem: cannot write the record " << recordPath << "\n";
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  SimOem::TOemNode node(static_cast<uint8_t>(address), static_cast<uint8_t>(bridge),
                        [&record](const std::string& line) { record.line(line); });
  if (!node.start(port)) return 1;
  char text[80];
  std::snprintf(text, sizeof text, "sim-oem: address 0x%02llX, bridge 0x%02llX", address, bridge);
  record.line(text);
  node.requestClaims();

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(exitAfterMs);
  auto timeLeft = [&] { return exitAfterMs == 0 || std::chrono::steady_clock::now() < end; };
  bool going = true;
  // A stop signal ends a wait for the bridge at once (a run that stops must not wait for it).
  std::atomic<bool> finished{false};
  std::thread stopWatcher([&] {
    while (!finished && !gStop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (gStop) node.cancelWaits();
  });
  {
    TController controller(node, record);
    for (const std::string& line : commands) {
      if (gStop || !timeLeft() || !(going = controller.run(line))) break;
    }
    std::ifstream follow;
    std::streampos position = 0;
    std::string partial;
    while (going && !gStop && timeLeft()) {
      if (!followPath.empty()) {
        follow.open(followPath);
        if (follow) {
          follow.seekg(position);
          char ch;
          while (going && follow.get(ch)) {
            if (ch != '\n') {
              partial += ch;
              continue;
            }
            going = controller.run(partial);
            partial.clear();
          }
          follow.clear();
          position = follow.tellg();
          follow.close();
        }
      }
      pause(20);
    }
  }
  finished = true;
  stopWatcher.join();
  record.line("sim-oem: stopped");
  node.stop();
  return 0;
}
