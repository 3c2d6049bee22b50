// Test peers of the socket layer: raw TCP ends that speak frames by hand, and recording client/server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

namespace sockettest {

using Bytes = std::vector<uint8_t>;
using TPacket = ProprietarySocketCommon::TPacket;

// Swaps a standard stream's buffer for a string while alive. Start it before the threads
// that write to the stream and end it after they have been joined.
class Capture {
public:
  explicit Capture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(text_.rdbuf())) {}
  ~Capture() { stream_.rdbuf(old_); }
  std::string text() const { return text_.str(); }

private:
  std::ostream& stream_;
  std::ostringstream text_;
  std::streambuf* old_;
};

// Polls a condition for up to timeoutMs; true as soon as it holds.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline Bytes frameOf(uint16_t command, const Bytes& payload) {
  TPacket packet(command);
  packet.payload().append(payload.data(), payload.size());
  return packet.frame().bytes();
}

struct Frame {
  uint16_t command = 0;
  Bytes payload;
};

// One end of a TCP connection driven byte by byte by the test.
class RawPeer {
public:
  RawPeer() = default;
  explicit RawPeer(int fd) : fd_(fd) {}
  RawPeer(RawPeer&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RawPeer& operator=(RawPeer&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~RawPeer() { close(); }

  static RawPeer connectTo(int port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return RawPeer();
    }
    return RawPeer(fd);
  }

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool write(const Bytes& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool sendFrame(uint16_t command, const Bytes& payload) const { return write(frameOf(command, payload)); }

  // Reads exactly n bytes within timeoutMs; false on time-out or close.
  bool readExact(uint8_t* out, size_t n, int timeoutMs = 10000) const {
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < n) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) return false;
      const ssize_t got = ::recv(fd_, out + done, n - done, 0);
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }
  // Reads one frame (header length 8 expected).
  bool readFrame(Frame& frame, int timeoutMs = 10000) const {
    uint8_t header[8];
    if (!readExact(header, 8, timeoutMs)) return false;
    const uint32_t total = (uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) | (uint32_t(header[2]) << 8) | header[3];
    frame.command = static_cast<uint16_t>((header[4] << 8) | header[5]);
    if (total < 8) return false;
    frame.payload.assign(total - 8, 0);
    return frame.payload.empty() || readExact(frame.payload.data(), frame.payload.size(), timeoutMs);
  }
  // Reads frames until one with the command arrives; false on time-out or close.
  bool readFrameWith(uint16_t command, Frame& frame, int timeoutMs = 10000) const {
    while (readFrame(frame, timeoutMs))
      if (frame.command == command) return true;
    return false;
  }
  // Reads the next frame that is not an application-information greeting (a server greets every
  // client again whenever another one connects).
  bool readAppFrame(Frame& frame, int timeoutMs = 10000) const {
    while (readFrame(frame, timeoutMs))
      if (frame.command != 2) return true;
    return false;
  }
  // True when the other side closed the connection (EOF or reset) within timeoutMs; data that
  // arrives first is skipped.
  bool closedByPeer(int timeoutMs = 10000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t sink[4096];
    for (;;) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) return false;
      if (::recv(fd_, sink, sizeof sink, 0) <= 0) return true;
    }
  }
  // True when nothing arrives within ms.
  bool silentFor(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
  }

private:
  int fd_ = -1;
};

// A listening socket on an ephemeral loopback port, for tests of the client side.
class RawListener {
public:
  RawListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RawListener() { ::close(fd_); }
  int port() const { return port_; }
  RawPeer accept(int timeoutMs = 10000) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return RawPeer();
    return RawPeer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  }

private:
  int fd_ = -1;
  int port_ = 0;
};

struct Received {
  int index = 0;
  uint16_t command = 0;
  Bytes payload;
};

// Server that records what its hooks see; optionally echoes application packets to the sender.
class RecordingServer : public ProprietarySocketServer {
public:
  // Port 0: an ephemeral one.
  explicit RecordingServer(int slots, bool echo = false, int port = 0)
      : ProprietarySocketServer(port, slots), echo_(echo) {}
  ~RecordingServer() override { stopServer(); }

  void handleRxPacket(int index, TPacket*& packet) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      received_.push_back({index, packet->command(), packet->payload().bytes()});
    }
    if (echo_) {
      sendPacket(index, packet);
      packet = nullptr;
    }
  }
  void clientConnected(int index) override {
    std::lock_guard<std::mutex> guard(lock_);
    connects_.push_back(index);
  }
  void clientDisconnected(int index) override {
    std::lock_guard<std::mutex> guard(lock_);
    disconnects_.push_back(index);
  }

  std::vector<Received> received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }
  size_t receivedCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_.size();
  }
  std::vector<int> connects() {
    std::lock_guard<std::mutex> guard(lock_);
    return connects_;
  }
  std::vector<int> disconnects() {
    std::lock_guard<std::mutex> guard(lock_);
    return disconnects_;
  }

private:
  const bool echo_;
  std::mutex lock_;
  std::vector<Received> received_;
  std::vector<int> connects_;
  std::vector<int> disconnects_;
};

// Client that records the application packets it receives.
class RecordingClient : public ProprietarySocketClient {
public:
  explicit RecordingClient(int port, const char* host = nullptr) : ProprietarySocketClient(port, host) {}
  ~RecordingClient() override { closeSocket(false); }

  void handleRxPacket(TPacket*& packet) override {
    std::lock_guard<std::mutex> guard(lock_);
    received_.push_back({0, packet->command(), packet->payload().bytes()});
  }
  std::vector<Received> received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }
  size_t receivedCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_.size();
  }

private:
  std::mutex lock_;
  std::vector<Received> received_;
};

}  // namespace sockettest
