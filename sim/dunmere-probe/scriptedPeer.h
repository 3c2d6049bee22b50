// A TCP peer of the socket message layer driven by a small script, for the test tools: frames sent
// whole, cut short or oversized, pings answered, and every packet logged with its time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace simpeer {

using Bytes = std::vector<uint8_t>;

inline std::string hexOf(const Bytes& bytes) {
  std::string text;
  char digits[4];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

// "f4010000" or "f4 01 00 00"; false for anything else.
inline bool bytesOf(const std::string& hex, Bytes& out) {
  out.clear();
  std::string digits;
  for (char c : hex)
    if (c != ' ' && c != ':') digits += c;
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const std::string pair = digits.substr(i, 2);
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    out.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
  }
  return true;
}

// One frame of the layer: total length (payload + 8), command, header length 8, all big-endian.
inline Bytes frame(uint16_t command, const Bytes& payload, uint32_t announcedPayload) {
  const uint32_t total = announcedPayload + 8;
  Bytes bytes = {uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total),
                 uint8_t(command >> 8), uint8_t(command), 0, 8};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

struct Packet {
  uint16_t command = 0;
  Bytes payload;
  int64_t timeMs = 0;
};

// A connected peer with a reader thread. Every packet it receives is logged as
// "<ms since start> rx <command> <hex payload>", every one it sends as "... tx ...".
class Peer {
public:
  using Hook = std::function<void(Peer&, const Packet&)>;

  explicit Peer(FILE* log) : m_log(log), m_start(std::chrono::steady_clock::now()) {}
  ~Peer() { close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool connectTo(int port, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
      ::close(m_fd);
      m_fd = -1;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    logLine("connected " + std::to_string(port));
    m_reader = std::thread([this] { readLoop(); });
    return true;
  }
  void close() {
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    if (m_reader.joinable()) m_reader.join();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  // Runs for every received packet on the reader thread, before it is queued.
  void setHook(Hook hook) { m_hook = std::move(hook); }

  int64_t nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
  }
  void logLine(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_logLock);
    std::fprintf(m_log, "%lld %s\n", static_cast<long long>(nowMs()), line.c_str());
    std::fflush(m_log);
  }

  bool writeRaw(const Bytes& bytes) {
    size_t done = 0;
    std::lock_guard<std::mutex> guard(m_sendLock);
    while (done < bytes.size()) {
      const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  void shutdownWrite() {
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_WR);
  }
  bool send(uint16_t command, const Bytes& payload) {
    logLine("tx " + std::to_string(command) + " " + hexOf(payload));
    return writeRaw(frame(command, payload, static_cast<uint32_t>(payload.size())));
  }

  // The next received packet with the command (any, for 0), within the time.
  bool waitFor(uint16_t command, int timeoutMs, Packet* out = nullptr) {
    std::unique_lock<std::mutex> guard(m_queueLock);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (m_next < m_received.size()) {
        const Packet& packet = m_received[m_next++];
        if (command == 0 || packet.command == command) {
          if (out != nullptr) *out = packet;
          return true;
        }
      }
      if (m_closed || m_queued.wait_until(guard, end) == std::cv_status::timeout) {
        if (m_next >= m_received.size()) return false;
      }
    }
  }
  bool closed() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_closed;
  }
  // Drops the packets received so far, so that a peer that runs for days keeps none of them.
  void forgetReceived() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_received.clear();
    m_next = 0;
  }

private:
  bool readExact(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
      const ssize_t got = ::recv(m_fd, out + done, n - done, 0);
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }
  void readLoop() {
    for (;;) {
      uint8_t header[8];
      if (!readExact(header, 8)) break;
      const uint32_t total = (uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) | (uint32_t(header[2]) << 8) | header[3];
      const uint16_t headerLength = static_cast<uint16_t>((header[6] << 8) | header[7]);
      if (headerLength != 8 || total < 8 || total > 16u * 1024u * 1024u) break;
      Packet packet;
      packet.command = static_cast<uint16_t>((header[4] << 8) | header[5]);
      packet.payload.resize(total - 8);
      if (!packet.payload.empty() && !readExact(packet.payload.data(), packet.payload.size())) break;
      packet.timeMs = nowMs();
      logLine("rx " + std::to_string(packet.command) + " " + hexOf(packet.payload));
      // A ping request (first byte 0) is answered with the same payload, first byte 1.
      if (packet.command == 1 && !packet.payload.empty() && packet.payload[0] == 0) {
        Bytes answer = packet.payload;
        answer[0] = 1;
        send(1, answer);
      }
      if (m_hook) m_hook(*this, packet);
      std::lock_guard<std::mutex> guard(m_queueLock);
      m_received.push_back(packet);
      m_queued.notify_all();
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_closed = true;
    m_queued.notify_all();
    logLine("closed");
  }

  FILE* m_log;
  const std::chrono::steady_clock::time_point m_start;
  int m_fd = -1;
  std::thread m_reader;
  Hook m_hook;
  std::mutex m_logLock;
  std::mutex m_sendLock;
  std::mutex m_queueLock;
  std::condition_variable m_queued;
  std::vector<Packet> m_received;
  size_t m_next = 0;
  bool m_closed = false;
};

// Runs script lines common to the tools; returns false for a line it does not know, and sets
// `failed` when a step did not succeed (the tool then ends with status 1).
//   send <id> <hex>      a whole frame
//   short <id> <hex> <n> a frame that announces the payload but carries only its first n bytes;
//                        the sending side of the connection then ends (the rest never comes)
//   oversized <id> <n>   a frame announcing n payload bytes (beyond any limit), nothing behind
//   raw <hex>            bytes as they stand
//   wait <id> [ms]       the next packet with that id (0: any) within the time (default 5000)
//   none <id> <ms>       no packet with that id within the time
//   sleep <ms>
inline bool runCommonLine(Peer& peer, const std::string& line, bool& failed) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty() || verb[0] == '#') return true;
  if (verb == "send" || verb == "short") {
    unsigned id = 0;
    std::string hex;
    in >> id >> hex;
    Bytes payload;
    if (hex == "-") hex.clear();
    if (!bytesOf(hex, payload)) {
      failed = true;
      return true;
    }
    if (verb == "send") {
      failed |= !peer.send(static_cast<uint16_t>(id), payload);
      return true;
    }
    size_t carried = 0;
    in >> carried;
    Bytes bytes = frame(static_cast<uint16_t>(id), payload, static_cast<uint32_t>(payload.size()));
    bytes.resize(8 + std::min(carried, payload.size()));
    peer.logLine("tx-short " + std::to_string(id) + " " + hexOf(payload) + " " + std::to_string(carried));
    failed |= !peer.writeRaw(bytes);
    peer.shutdownWrite();
    return true;
  }
  if (verb == "oversized") {
    unsigned id = 0;
    uint32_t announced = 0;
    in >> id >> announced;
    peer.logLine("tx-oversized " + std::to_string(id) + " " + std::to_string(announced));
    failed |= !peer.writeRaw(frame(static_cast<uint16_t>(id), {}, announced));
    return true;
  }
  if (verb == "raw") {
    std::string hex;
    std::getline(in, hex);
    Bytes bytes;
    if (!bytesOf(hex, bytes)) {
      failed = true;
      return true;
    }
    peer.logLine("tx-raw " + hexOf(bytes));
    failed |= !peer.writeRaw(bytes);
    return true;
  }
  if (verb == "wait" || verb == "none") {
    unsigned id = 0;
    int ms = 5000;
    in >> id >> ms;
    const bool got = peer.waitFor(static_cast<uint16_t>(id), ms);
    if (got != (verb == "wait")) {
      peer.logLine((verb == "wait" ? "missing " : "unexpected ") + std::to_string(id));
      failed = true;
    }
    return true;
  }
  if (verb == "sleep") {
    int ms = 0;
    in >> ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  return false;
}

// The command line both tools share: --port <n>, --log <file>, --script <file>, -e <line> (any
// number), --connect-timeout <ms>, and the flags without a value that the tool names.
struct ToolArguments {
  int port = -1;
  int connectTimeoutMs = 5000;
  std::string logPath;
  std::string scriptPath;
  std::vector<std::string> lines;
  std::vector<std::string> flags;  // those given

  bool has(const std::string& flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

inline bool parseArguments(int argc, char** argv, const std::vector<std::string>& knownFlags, ToolArguments& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (std::find(knownFlags.begin(), knownFlags.end(), arg) != knownFlags.end()) {
      out.flags.push_back(arg);
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--port")
      out.port = std::atoi(value.c_str());
    else if (arg == "--log")
      out.logPath = value;
    else if (arg == "--script")
      out.scriptPath = value;
    else if (arg == "-e")
      out.lines.push_back(value);
    else if (arg == "--connect-timeout")
      out.connectTimeoutMs = std::atoi(value.c_str());
    else
      return false;
  }
  return out.port > 0 && out.port <= 65535;
}

// The script: the -e lines, else the script file, else standard input.
inline std::vector<std::string> scriptLines(const ToolArguments& arguments) {
  if (!arguments.lines.empty()) return arguments.lines;
  std::vector<std::string> lines;
  std::ifstream file(arguments.scriptPath);
  std::istream& in = arguments.scriptPath.empty() ? std::cin : file;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Standard output without --log; null (with a message) when the file cannot be made.
inline FILE* openLog(const ToolArguments& arguments) {
  if (arguments.logPath.empty()) return stdout;
  FILE* log = std::fopen(arguments.logPath.c_str(), "w");
  if (log == nullptr) std::perror(arguments.logPath.c_str());
  return log;
}

}  // namespace simpeer
