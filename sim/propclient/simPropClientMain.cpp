// sim-propclient: a client control unit of the proprietary nozzle protocol on a (simulated)
// ISOBUS, for the end-to-end tests and benchmarks.
//
//   sim-propclient [--address <n>] [--name <hex>] [--server <n>] [--alive <ms>] [--no-connect]
//                  [--duration <s>] <ifname>
//
// It claims its address, waits for a server announcement (message 202; or takes --server),
// connects with its NAME (207) and sends alive messages (208) every --alive ms (0: none).
// Commands on standard input, one a line:
//   connect | disconnect | alive <ms> | send <hex bytes> | request <id> <type> <interval> | quit
// "send" takes a whole payload (id first); 9 to 95 bytes go as the protocol's own segments.
// Every server message is printed as "<ms> <server address> <payload hex>", and the client's
// own lines start with "#". Runs until SIGINT, SIGTERM, "quit" or the end of the duration.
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
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/Proprietary/src/common/propSegments.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

const char kUsage[] =
    "usage: sim-propclient [--address <n>] [--name <hex>] [--server <n>] [--alive <ms>] [--no-connect]\n"
    "                      [--duration <s>] <ifname>\n";

bool parseNumber(const char* text, uint64_t max, uint64_t* value) {
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || parsed > max) return false;
  *value = parsed;
  return true;
}

std::string hexOf(const uint8_t* data, std::size_t n) {
  std::string text;
  char byte[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", data[i]);
    text += byte;
  }
  return text;
}

class TClient {
public:
  TClient(std::unique_ptr<libbase::TCanSocket> can, uint8_t address, uint64_t name)
      : m_can(std::move(can)), m_address(address), m_name(name), m_start(std::chrono::steady_clock::now()) {}

  int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
  }

  void print(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_outLock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  bool write(uint32_t id, const uint8_t* data, uint8_t length) {
    can_frame frame{};
    frame.can_id = (id & CAN_EFF_MASK) | CAN_EFF_FLAG;
    frame.can_dlc = length;
    std::memcpy(frame.data, data, length);
    std::lock_guard<std::mutex> guard(m_writeLock);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const libbase::TCanResult result = m_can->write(frame);
      if (result == libbase::TCanResult::Ok) return true;
      if (result != libbase::TCanResult::NoBuffers && result != libbase::TCanResult::Again) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  void claim() {
    uint8_t data[8];
    for (int k = 0; k < 8; ++k) data[k] = static_cast<uint8_t>(m_name >> (8 * k));
    write((6u << 26) | (0xEEFFu << 8) | m_address, data, 8);
  }

  // One message of the protocol to the server, segmented when it is 9 to 95 bytes long.
  bool send(const TByteBuffer& payload) {
    const uint8_t server = m_server.load();
    if (server == 0xFF) {
      print("# no server known yet");
      return false;
    }
    const uint32_t id = (6u << 26) | (0xEFu << 16) | (static_cast<uint32_t>(server) << 8) | m_address;
    if (payload.size() <= 8) return write(id, payload.data(), static_cast<uint8_t>(payload.size()));
    if (!IsoProp::isSegmented(payload.size())) {
      print("# payloads of 96 bytes and more need the transport protocol: not sent");
      return false;
    }
    const uint8_t counter = m_counter;
    m_counter = static_cast<uint8_t>(m_counter + 16);
    for (const TByteBuffer& frame : IsoProp::segmentPayload(counter, payload))
      if (!write(id, frame.data(), static_cast<uint8_t>(frame.size()))) return false;
    return true;
  }

  void connect() {
    TByteBuffer payload;
    payload.putU8LE(IsoProp::MsgIdConnect);
    for (int k = 0; k < 8; ++k) payload.putU8LE(static_cast<uint8_t>(m_name >> (8 * k)));
    send(payload);
  }

  void alive() {
    const uint8_t data[2] = {IsoProp::MsgIdAlive, 0};
    send(TByteBuffer(data, 2));
  }

  void receiveLoop(bool autoConnect) {
    while (!m_quit && !stopRequested) {
      pollfd p{m_can->fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      can_frame frame{};
      if (m_can->read(frame) != libbase::TCanResult::Ok || (frame.can_id & CAN_EFF_FLAG) == 0) continue;
      const uint32_t id = frame.can_id & CAN_EFF_MASK;
      const uint8_t pf = (id >> 16) & 0xFF;
      const uint8_t ps = (id >> 8) & 0xFF;
      const uint8_t sa = id & 0xFF;
      const uint8_t length = frame.can_dlc > 8 ? 8 : frame.can_dlc;
      if (pf == 0xEA && (ps == 0xFF || ps == m_address) && length >= 3 && frame.data[0] == 0x00 &&
          frame.data[1] == 0xEE && frame.data[2] == 0x00) {
        claim();
        continue;
      }
      if (pf != 0xEF || (ps != m_address && ps != 0xFF) || length == 0) continue;
      const uint8_t server = m_server.load();
      if (frame.data[0] == IsoProp::MsgIdServerName && server == 0xFF) {
        m_server = sa;
        print("# server " + std::to_string(sa) + " announces itself");
        if (autoConnect) connect();
      }
      if (server != 0xFF && sa != server && frame.data[0] != IsoProp::MsgIdServerName) continue;
      if (frame.data[0] == IsoProp::MsgIdSegment) {
        IsoProp::TSegmentHeader header;
        header.source = sa;
        TByteBuffer message;
        if (m_reassembly.feed(header, frame.data, length, header, message)) report(sa, message.data(), message.size());
        continue;
      }
      report(sa, frame.data, length);
    }
  }

  void report(uint8_t source, const uint8_t* data, std::size_t n) {
    char head[32];
    std::snprintf(head, sizeof head, "%lld %02X ", static_cast<long long>(elapsedMs()), source);
    print(head + hexOf(data, n));
  }

  void command(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    uint64_t value = 0;
    if (verb == "quit") {
      m_quit = true;
    } else if (verb == "connect") {
      connect();
    } else if (verb == "disconnect") {
      const uint8_t data[2] = {IsoProp::MsgIdAlive, 255};
      send(TByteBuffer(data, 2));
    } else if (verb == "alive") {
      std::string ms;
      in >> ms;
      if (parseNumber(ms.c_str(), 60000, &value)) m_alivePeriod = static_cast<uint32_t>(value);
    } else if (verb == "send") {
      TByteBuffer payload;
      std::string byte;
      while (in >> byte) {
        if (!parseNumber(("0x" + byte).c_str(), 255, &value)) {
          print("# bad byte " + byte);
          return;
        }
        payload.putU8LE(static_cast<uint8_t>(value));
      }
      if (!payload.empty()) send(payload);
    } else if (verb == "request") {
      uint64_t msgId = 0, type = 0, interval = 0;
      std::string a, b, c;
      in >> a >> b >> c;
      if (!parseNumber(a.c_str(), 255, &msgId) || !parseNumber(b.c_str(), 255, &type) ||
          !parseNumber(c.c_str(), 65535, &interval)) {
        print("# usage: request <id> <type> <interval>");
        return;
      }
      TByteBuffer payload;
      payload.putU8LE(IsoProp::MsgIdRequest);
      payload.putU8LE(static_cast<uint8_t>(msgId));
      payload.putU8LE(static_cast<uint8_t>(type));
      payload.putU16LE(static_cast<uint16_t>(interval));
      send(payload);
    } else if (!verb.empty()) {
      print("# unknown command " + line);
    }
  }

  std::atomic<bool> m_quit{false};
  std::atomic<uint8_t> m_server{0xFF};
  std::atomic<uint32_t> m_alivePeriod{500};

private:
  std::unique_ptr<libbase::TCanSocket> m_can;
  uint8_t m_address;
  uint64_t m_name;
  std::chrono::steady_clock::time_point m_start;
  std::mutex m_outLock;
  std::mutex m_writeLock;
  uint8_t m_counter = 0;
  IsoProp::TSegmentReassembler m_reassembly;  // receive thread only
};

}  // namespace

int main(int argc, char** argv) {
  uint64_t address = 0x80;
  uint64_t name = 0xA00C80001E000001ull;  // manufacturer 0x0F0, the maker's own
  uint64_t server = 0xFF;
  uint64_t alive = 500;
  uint64_t duration = 0;
  bool autoConnect = true;
  const option longOptions[] = {{"address", required_argument, nullptr, 'a'}, {"name", required_argument, nullptr, 'N'},
                                {"server", required_argument, nullptr, 's'},  {"alive", required_argument, nullptr, 'l'},
                                {"no-connect", no_argument, nullptr, 'x'},    {"duration", required_argument, nullptr, 'd'},
                                {"help", no_argument, nullptr, 'h'},          {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1) {
    bool ok = true;
    switch (c) {
      case 'a': ok = parseNumber(optarg, 253, &address); break;
      case 'N': ok = parseNumber(optarg, UINT64_MAX, &name); break;
      case 's': ok = parseNumber(optarg, 253, &server); break;
      case 'l': ok = parseNumber(optarg, 60000, &alive); break;
      case 'x': autoConnect = false; break;
      case 'd': ok = parseNumber(optarg, 86400, &duration); break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      default: ok = false; break;
    }
    if (!ok) {
      std::fprintf(stderr, "sim-propclient: bad option %s\n%s", optarg != nullptr ? optarg : "", kUsage);
      return 2;
    }
  }
  if (optind + 1 != argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  std::unique_ptr<libbase::TCanSocket> can = libbase::TCanSocket::open(argv[optind], &error);
  if (!can) {
    std::fprintf(stderr, "sim-propclient: %s\n", error.c_str());
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  TClient client(std::move(can), static_cast<uint8_t>(address), name);
  client.m_alivePeriod = static_cast<uint32_t>(alive);
  client.claim();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  client.print("# claimed " + std::to_string(address));
  if (server != 0xFF) {
    client.m_server = static_cast<uint8_t>(server);
    if (autoConnect) client.connect();
  }

  std::thread receiver([&] { client.receiveLoop(autoConnect && server == 0xFF); });
  std::thread commands([&client] {
    std::string pending;
    char buffer[512];
    while (!client.m_quit && !stopRequested) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t eol;
      while ((eol = pending.find('\n')) != std::string::npos) {
        client.command(pending.substr(0, eol));
        pending.erase(0, eol + 1);
      }
    }
  });
  int64_t nextAlive = client.elapsedMs();
  while (!client.m_quit && !stopRequested) {
    const int64_t now = client.elapsedMs();
    if (duration > 0 && now >= static_cast<int64_t>(duration) * 1000) break;
    const uint32_t period = client.m_alivePeriod;
    if (period > 0 && client.m_server != 0xFF && now >= nextAlive) {
      client.alive();
      nextAlive = now + period;
    } else if (period == 0) {
      nextAlive = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  client.m_quit = true;
  receiver.join();
  commands.join();
  return 0;
}
