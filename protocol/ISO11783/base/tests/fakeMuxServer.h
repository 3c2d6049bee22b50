// A stand-in multiplexer daemon on an ephemeral loopback port: records what clients send and sends what a test tells it (the tests against the real glenrick are the end-to-end ones).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

class TFakeMuxServer : public ProprietarySocketServer {
public:
  struct TRecord {
    int slot;
    uint16_t command;
    libbase::TData payload;
  };

  // Port 0: an ephemeral one; a given port stands for a daemon started again where the last one was.
  explicit TFakeMuxServer(int port = 0) : ProprietarySocketServer(port, 4) { startServer(false); }
  ~TFakeMuxServer() override { stopServer(); }

  void handleRxPacket(int index, TPacket*& packet) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_records.push_back({index, packet->command(), packet->payload()});
      m_changed.notify_all();
    }
  }

  // Waits until done(records) holds; false after timeoutMs.
  bool waitFor(const std::function<bool(const std::vector<TRecord>&)>& done, int timeoutMs = 3000) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(m_records); });
  }
  bool waitCount(size_t count, int timeoutMs = 3000) {
    return waitFor([count](const std::vector<TRecord>& r) { return r.size() >= count; }, timeoutMs);
  }
  // Waits until nothing new has arrived for quietMs.
  void settle(int quietMs = 150) {
    size_t before;
    do {
      before = records().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
    } while (records().size() != before);
  }
  std::vector<TRecord> records() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_records.clear();
  }
  // The 1003s received, decoded.
  std::vector<Isobus::Mux::Message> messages() {
    std::vector<Isobus::Mux::Message> out;
    for (const TRecord& r : records()) {
      Isobus::Mux::Message m;
      if (r.command == Isobus::Mux::CmdMessage && Isobus::Mux::decode(r.payload.data(), r.payload.size(), m))
        out.push_back(m);
    }
    return out;
  }
  bool waitClient(int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!isClientConnected(0)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  template <typename T>
  void sendMux(const T& m, int slot = 0) {
    TPacket* packet = Isobus::Mux::makePacket(m);
    sendPacket(slot, packet);
  }
  // A parameter group from the bus: 1003 with the given header fields and data.
  void sendPg(uint32_t pgn, uint16_t source, uint16_t destination, const std::vector<uint8_t>& data,
              uint8_t status = 0, int slot = 0) {
    Isobus::Mux::Message m;
    m.pgn = pgn;
    m.length = static_cast<uint32_t>(data.size());
    m.sourceHandle = source;
    m.destinationHandle = destination;
    m.data = data;
    m.status = status;
    sendMux(m, slot);
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<TRecord> m_records;
};
