// Benchmark of the OEM bridge's translation on the paced simulated ISOBUS (250 kbit/s) with
// glenrick, the bridge and sim-oem as the OEM controller (its keep-alive every second); the
// benchmark itself is the controller service on the fixed port 41270: it stamps every request as
// it arrives and sends the reports it needs. sim-oem stamps with the same monotonic clock.
//  - latency: SetTargetPressure from sim-oem to request 1114 at the controller service, median
//    and p99 against the bus time of its frame (goal: the median within 10 ms of it);
//  - frames per change: one controller change (mode, pressure, PWM) gives one OEM2 message
//    besides the periodic ones; the location status of 96 and 144 locations in 2 and 20 runs
//    against the message-count rule (plain: one message per six status bytes; compressed: one
//    for the first two runs and one more for every three after them; the fewer of the two);
//  - the share of 250 kbit/s that the bridge's messages take with every periodic message
//    registered (status at 1 Hz, 0x1D/0x1E and 0x44 at 10 Hz, 0x45 at 1 Hz);
//  - SetTargetPressure at the full bus rate: requests handled against messages offered, losses,
//    and glenrick's connection to the bridge never blocked (no transmit-buffer overrun, the
//    status messages keep coming).
//
//   bridge_translation_bench [latency samples, default 200] [flood seconds, default 10]
// link: pulsara base linuxbase rtkernel
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "tests/support/freePort.h"

namespace {

namespace fs = std::filesystem;
namespace Msg = Dunmere::Msg;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<pid_t> gChildren;

pid_t spawn(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<std::string> args = arguments;
  args[0] = std::string(NOZZLE_BIN_DIR) + "/" + args[0];
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  gChildren.push_back(pid);
  return pid;
}

void stopAll() {
  for (auto it = gChildren.rbegin(); it != gChildren.rend(); ++it) {
    ::kill(*it, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(*it, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(*it, SIGKILL);
    ::waitpid(*it, &status, 0);
  }
  gChildren.clear();
}

template <typename F>
bool waitFor(F condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Bits of an extended data frame with n data bytes: without stuff bits, and with the most stuff
// bits the frame can need.
int frameBits(int n) { return 67 + 8 * n; }
int worstFrameBits(int n) { return 67 + 8 * n + (54 + 8 * n - 1) / 4; }

// The controller service's end: every request stamped on arrival; ready at once.
class TService : public ProprietarySocketServer {
public:
  struct TRequest {
    double at;
    uint16_t id;
    libbase::TData payload;
  };
  TService() : ProprietarySocketServer(41270, 2) {}
  ~TService() override { stopServer(); }

  void handleRxPacket(int index, TPacket*& packet) override {
    const double at = now();
    const uint16_t id = packet->command();
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_requests.push_back({at, id, packet->payload()});
    }
    if (id == Msg::requestPulsaraReady) send(index, Msg::PulsaraReady, Dunmere::TByteValue{1}.encode());
  }
  void clientConnected(int index) override {
    ProprietarySocketServer::clientConnected(index);
    send(index, Msg::PulsaraReady, Dunmere::TByteValue{1}.encode());
  }
  void report(uint16_t id, const libbase::TData& payload) { send(-1, id, payload); }
  std::vector<TRequest> requests(uint16_t id, double from) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<TRequest> out;
    for (const TRequest& r : m_requests)
      if (r.id == id && r.at >= from) out.push_back(r);
    return out;
  }

private:
  void send(int index, uint16_t id, const libbase::TData& payload) {
    TPacket* packet = Dunmere::makePacket(id, payload).release();
    sendPacket(index, packet);
  }
  std::mutex m_lock;
  std::vector<TRequest> m_requests;
};

uint32_t le32(const libbase::TData& d, uint32_t at) {
  if (d.size() < at + 4) return 0;
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 | static_cast<uint32_t>(d[at + 2]) << 16 |
         static_cast<uint32_t>(d[at + 3]) << 24;
}

// One line of sim-oem's record: its stamp, direction, first byte and data length.
struct TLine {
  double at = 0;
  bool fromBridge = false;
  std::vector<int> bytes;
  std::string text;
};

std::vector<TLine> recordLines(const std::string& path) {
  std::vector<TLine> out;
  std::istringstream in(readText(path));
  for (std::string line; std::getline(in, line);) {
    TLine l;
    l.at = std::atof(line.c_str());
    l.text = line;
    const std::size_t rx = line.find(" rx F8->C0 "), tx = line.find(" tx C0->F8 ");
    const std::size_t at = rx != std::string::npos ? rx : tx;
    if (at == std::string::npos) {
      out.push_back(l);
      continue;
    }
    l.fromBridge = rx != std::string::npos;
    std::istringstream hex(line.substr(at + 11, line.find(" | ") - at - 11));
    for (std::string b; hex >> b;) l.bytes.push_back(static_cast<int>(std::strtol(b.c_str(), nullptr, 16)));
    out.push_back(l);
  }
  return out;
}

std::size_t countFromBridge(const std::vector<TLine>& lines, const std::set<int>& ids, double from, double to) {
  std::size_t n = 0;
  for (const TLine& l : lines)
    if (l.fromBridge && !l.bytes.empty() && ids.count(l.bytes[0]) != 0 && l.at >= from && l.at < to) ++n;
  return n;
}

struct TPercentiles {
  double median = 0, p99 = 0, max = 0;
};
TPercentiles percentiles(std::vector<double> v) {
  TPercentiles p;
  if (v.empty()) return p;
  std::sort(v.begin(), v.end());
  p.median = v[v.size() / 2];
  p.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  p.max = v.back();
  return p;
}

// The section status words of `count` locations, each its own section, `runs` runs of `length`
// locations on, `gap` apart.
Dunmere::TSectionStatus sectionStatus(uint16_t count, uint32_t runs, uint32_t length, uint32_t gap) {
  Dunmere::TSectionStatus s;
  s.boom = 0;
  s.sectionCount = count;
  s.words.assign(Dunmere::TSectionStatus::wordCount(count), 0);
  for (uint32_t r = 0; r < runs; ++r) {
    for (uint32_t k = 0; k < length; ++k) {
      const uint32_t location = r * (length + gap) + k;
      if (location < count) s.words[location / 16] |= 1u << (2 * (location % 16));
    }
  }
  return s;
}

uint32_t ruleMessages(uint32_t locations, uint32_t runs) {
  const uint32_t plain = ((locations + 7) / 8 + 5) / 6;
  const uint32_t compressed = runs <= 2 ? 1 : 1 + (runs - 2 + 2) / 3;
  return locations <= 255 ? std::min(plain, compressed) : plain;
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 200;
  const int floodSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (!testport::bindable(41270)) {
    std::fprintf(stderr, "bridge_translation_bench: port 41270 is taken (a controller service runs?)\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/bridge-translation-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  fs::create_directories(dir + "/bus");
  fs::create_directories(dir + "/.velmora/system");
  std::ofstream(dir + "/.velmora/system/suite_version.txt") << "1.40a\n";
  ::setenv("SIMCAN_DIR", (dir + "/bus").c_str(), 1);
  ::setenv("HOME", dir.c_str(), 1);
  const std::string commands = dir + "/oem.commands";
  const std::string record = dir + "/oem.record";
  std::ofstream(commands).flush();
  auto command = [&](const std::string& line) { std::ofstream(commands, std::ios::app) << line << "\n"; };
  auto marked = [&](const std::string& mark, int timeoutMs) {
    command("mark " + mark);
    return waitFor([&] { return readText(record).find("mark " + mark) != std::string::npos; }, timeoutMs);
  };

  std::printf("load average before: %s", readText("/proc/loadavg").c_str());
  TService service;
  service.startServer(false);
  spawn({"sim-canhub", dir + "/bus", "can0"}, dir + "/hub.out");
  waitFor([&] { return fs::exists(dir + "/bus/can0"); }, 5000);
  const int port = testport::kernelPort();
  spawn({"glenrick", "-n", "-i", "0", "-p", std::to_string(port)}, dir + "/glenrick.out");
  spawn({"bellhaven", "-n", "-m", std::to_string(port)}, dir + "/bellhaven.out");
  spawn({"sim-oem", "-i", "0", "--record", record, "--follow", commands, "--exit-after", "0", "--monotonic",
         "--keepalive", "1000"},
        dir + "/oem.out");
  if (!waitFor([&] { return readText(record).find("| SystemStatus") != std::string::npos; }, 60000) ||
      !waitFor([&] { return !service.requests(Msg::setClientCapabilities, 0).empty(); }, 20000)) {
    std::fprintf(stderr, "bridge_translation_bench: the bridge did not connect (logs in %s)\n", dir.c_str());
    stopAll();
    return 1;
  }
  pause(1000);

  // ---- Latency: one SetTargetPressure every 50 ms with a value of its own.
  const double latencyFrom = now();
  for (int i = 0; i < samples; ++i) {
    command("send SetTargetPressure u32:" + std::to_string(1000 + i));
    command("sleep 50");
  }
  marked("latency done", samples * 100 + 10000);
  pause(200);
  {
    std::map<uint32_t, double> arrived;  // value x 10 -> arrival
    for (const TService::TRequest& r : service.requests(Msg::setTargetPressureRange, latencyFrom))
      arrived.emplace(le32(r.payload, 0), r.at);
    std::vector<double> ms;
    for (const TLine& l : recordLines(record)) {
      if (l.fromBridge || l.bytes.size() != 5 || l.bytes[0] != 0x11) continue;
      const uint32_t v = static_cast<uint32_t>(l.bytes[1] << 24 | l.bytes[2] << 16 | l.bytes[3] << 8 | l.bytes[4]);
      const auto found = arrived.find(v * 10);
      if (found != arrived.end()) ms.push_back((found->second - l.at) * 1000.0);
    }
    const TPercentiles p = percentiles(ms);
    const double busMs = frameBits(5) / 250.0;
    std::printf("SetTargetPressure to request 1114 at the controller service: %zu of %d arrived\n", ms.size(), samples);
    std::printf("  median %.3f ms, p99 %.3f ms, max %.3f ms; bus time of the frame %.3f ms (without stuff bits)\n",
                p.median, p.p99, p.max, busMs);
    std::printf("  median above bus time: %.3f ms (goal: within 10 ms): %s\n", p.median - busMs,
                p.median - busMs <= 10.0 ? "met" : "missed");
  }

  // ---- Frames per change: twelve changes each of mode, pressure and PWM, placed a quarter, half
  // and three quarters of a second after the periodic message's beat (taken from a quiet stretch
  // before), so that the periodic messages (within 60 ms of the beat) can be told from the rest.
  std::printf("OEM2 messages per controller change, besides the periodic ones:\n");
  struct TKind {
    const char* what;
    uint16_t report;
    int message;
  };
  for (const TKind& kind : {TKind{"operating mode (0x10)", Msg::OperationMode, 0x10},
                            TKind{"actual pressure (0x12)", Msg::ActualPressure, 0x12},
                            TKind{"actual PWM (0x16)", Msg::ActualPWMDutyCycle, 0x16}}) {
    // A known value first (the controller service's first report of a value it already holds
    // changes nothing).
    if (kind.report == Msg::OperationMode) {
      service.report(kind.report, Dunmere::TByteValue{0}.encode());
    } else {
      service.report(kind.report, Dunmere::TValue32{1000}.encode());
    }
    pause(300);
    const double quietFrom = now();
    pause(2500);
    marked(std::string("quiet ") + kind.what, 5000);
    double beat = -1;
    for (const TLine& l : recordLines(record))
      if (l.fromBridge && !l.bytes.empty() && l.bytes[0] == kind.message && l.at >= quietFrom) beat = l.at;
    if (beat < 0) continue;
    int changes = 0;
    for (int n = 1; n <= 4; ++n) {
      for (const double offset : {0.25, 0.5, 0.75}) {
        const double at = beat + n + offset;
        while (now() < at) pause(1);
        if (kind.report == Msg::OperationMode) {
          service.report(kind.report, Dunmere::TByteValue{static_cast<uint8_t>(changes % 2 == 0 ? 1 : 4)}.encode());
        } else {
          service.report(kind.report, Dunmere::TValue32{static_cast<uint32_t>(2000 + 100 * changes)}.encode());
        }
        ++changes;
      }
    }
    const double to = beat + 5.0;
    while (now() < to) pause(5);
    marked(std::string("changes of ") + kind.what, 5000);
    std::size_t periodic = 0, other = 0;
    for (const TLine& l : recordLines(record)) {
      if (!l.fromBridge || l.bytes.empty() || l.bytes[0] != kind.message || l.at <= beat + 0.5 || l.at >= to) continue;
      double phase = std::fmod(l.at - beat, 1.0);
      if (phase > 0.5) phase -= 1.0;
      (std::abs(phase) < 0.06 ? periodic : other) += 1;
    }
    std::printf("  %-24s %.2f per change (%zu in %d changes; %zu periodic in 4 s)\n", kind.what,
                static_cast<double>(other) / changes, other, changes, periodic);
  }

  // ---- Location status: 96 and 144 locations, each its own section, in 2 and 20 runs.
  command("send RequestNozzleLocationStatus 3");
  command("send RequestCompressedNozzleLocationStatus 3");
  pause(500);
  std::printf("Location status messages per change against the message-count rule:\n");
  for (const uint16_t locations : {uint16_t{96}, uint16_t{144}}) {
    service.report(Msg::BoomConfiguration, Dunmere::TBoomConfiguration{0, locations, locations}.encode());
    pause(300);
    for (const uint32_t runs : {2u, 20u}) {
      const uint32_t gap = runs == 2 ? locations / 4 : (locations / runs) - 2;
      const uint32_t length = runs == 2 ? locations / 4 : 2;
      const double from = now();
      service.report(Msg::SectionStatus, sectionStatus(locations, runs, length, gap).encode());
      pause(400);
      const double to = now();
      marked("status " + std::to_string(locations) + "/" + std::to_string(runs), 5000);
      const std::vector<TLine> lines = recordLines(record);
      const std::size_t plain = countFromBridge(lines, {0x45}, from, to);
      const std::size_t compressed = countFromBridge(lines, {0x46, 0x47}, from, to);
      const uint32_t rule = ruleMessages(locations, runs);
      std::printf("  %3u locations in %2u runs: %zu plain + %zu compressed messages, rule %u: %s\n", locations, runs,
                  plain, compressed, rule, plain + compressed == rule ? "met" : "missed");
    }
  }

  // ---- Bus share with every periodic message registered: the status (keep-alive), the actual
  // application rate of several segments (0x1D with 0x1E) and the rate adjust at 10 Hz, the
  // location status at 1 Hz.
  {
    Dunmere::TActualApplRateProfile rates;
    rates.boom = 0;
    for (uint16_t s = 0; s < 8; ++s)
      rates.profile.setApplRate(static_cast<uint16_t>(1 + 12 * s), static_cast<uint16_t>(12 + 12 * s), 1000u + 100u * s,
                                1000u + 100u * s);
    service.report(Msg::ActualApplRateProfile, rates.encode());
    service.report(Msg::ServerFlowRate, Dunmere::TValuePair32{5000, 1000}.encode());
    command("send RequestActualApplicationRate 3");
    pause(1500);
    const double from = now();
    pause(10000);
    const double to = now();
    marked("share", 5000);
    const std::vector<TLine> lines = recordLines(record);
    long bits = 0, worst = 0, frames = 0;
    std::map<int, int> perId;
    for (const TLine& l : lines) {
      if (!l.fromBridge || l.bytes.empty() || l.at < from || l.at >= to) continue;
      bits += frameBits(static_cast<int>(l.bytes.size()));
      worst += worstFrameBits(static_cast<int>(l.bytes.size()));
      ++frames;
      ++perId[l.bytes[0]];
    }
    const double seconds = to - from;
    std::printf("Bus share of the bridge's messages with every periodic message registered, over %.1f s:\n", seconds);
    std::printf("  %ld frames (%.1f a second), %.2f %% of 250 kbit/s (%.2f %% with the most stuff bits)\n", frames,
                frames / seconds, bits / seconds / 2500.0, worst / seconds / 2500.0);
    std::string mix;
    for (const auto& e : perId) {
      char one[32];
      std::snprintf(one, sizeof one, " 0x%02X:%.1f/s", e.first, e.second / seconds);
      mix += one;
    }
    std::printf("  per message id:%s\n", mix.c_str());
    command("send RequestActualApplicationRate 0");
  }

  // ---- SetTargetPressure at the full bus rate.
  {
    pause(500);
    const double from = now();
    command("flood " + std::to_string(floodSeconds * 1000) + " send SetTargetPressure u32:%n");
    waitFor([&] { return readText(record).find(" sent\n") != std::string::npos; }, floodSeconds * 1000 + 20000);
    const double floodEnd = now();
    pause(2000);
    long offered = 0;
    for (const TLine& l : recordLines(record))
      if (l.text.find(" flood ") != std::string::npos) offered = std::atol(l.text.c_str() + l.text.find(" flood ") + 7);
    const std::vector<TService::TRequest> handled = service.requests(Msg::setTargetPressureRange, from);
    std::set<uint32_t> values;
    uint32_t highest = 0;
    for (const TService::TRequest& r : handled) {
      values.insert(le32(r.payload, 0));
      highest = std::max(highest, le32(r.payload, 0) / 10);
    }
    const std::vector<TLine> lines = recordLines(record);
    const std::size_t status = countFromBridge(lines, {0x14}, from, floodEnd);
    const std::string glenrick = readText(dir + "/glenrick.out");
    const std::string out = readText(dir + "/bellhaven.out");
    const bool overrun = glenrick.find("Tx Buffer overrun") != std::string::npos;
    const bool queueFull = out.find("event queue full") != std::string::npos;
    std::printf("SetTargetPressure at the full bus rate for %d s:\n", floodSeconds);
    std::printf("  offered %ld (%.0f a second; the bus takes %.0f frames of 5 bytes a second)\n", offered,
                offered / static_cast<double>(floodSeconds), 250000.0 / frameBits(5));
    // The event carries no value: a request sends the newest target, so a target overtaken before
    // its event is handled is sent no more (the newer one twice).
    std::printf("  handled: %zu requests 1114 (lost %ld), the last one with %u; %zu distinct targets: %ld (%.2f %%)\n"
                "  overtaken by a newer one before their request\n",
                handled.size(), offered - static_cast<long>(handled.size()), highest, values.size(),
                offered - static_cast<long>(values.size()),
                offered > 0 ? 100.0 * (offered - static_cast<long>(values.size())) / offered : 0.0);
    std::printf("  glenrick's connection to the bridge: %s; the bridge's event queue: %s; status messages during the "
                "flood: %zu\n",
                overrun ? "BLOCKED (transmit-buffer overrun)" : "never blocked", queueFull ? "overflowed" : "never full",
                status);
  }
  std::printf("load average after: %s", readText("/proc/loadavg").c_str());
  stopAll();
  service.stopServer();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
