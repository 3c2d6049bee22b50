// Test side of the multiplexer protocol: a client that keeps every packet it receives and waits
// for the ones a test expects, and a glenrick node in the test process (network management and
// the multiplexer server on a data link of its own on the simulated bus).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"
#include "protocol/ISO11783/base/src/netman/netman.h"
#include "protocol/ISO11783/base/src/server/isobusMuxServer.h"
#include "protocol/ISO11783/base/tests/linkTestPorts.h"

class TMuxTestClient : public ProprietarySocketClient {
public:
  explicit TMuxTestClient(int port) : ProprietarySocketClient(port) {}
  ~TMuxTestClient() override { closeSocket(false); }

  void handleRxPacket(TPacket*& packet) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_packets.emplace_back(packet);
    ++m_handedUp;
    packet = nullptr;
    m_changed.notify_all();
  }

  template <typename T>
  bool send(const T& message) {
    TPacket* packet = Isobus::Mux::makePacket(message);
    return sendPacket(packet);
  }
  bool sendRaw(uint16_t command, const std::vector<uint8_t>& payload) {
    TPacket* packet = new TPacket(command);
    packet->payload().append(payload.data(), payload.size());
    return sendPacket(packet);
  }

  // Waits for the first packet (left in the list) that matches; null after the time-out.
  const TPacket* waitFor(const std::function<bool(const TPacket&)>& match, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(m_lock);
    const TPacket* found = nullptr;
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (const auto& p : m_packets) {
        if (match(*p)) {
          found = p.get();
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // Registers and waits for the 1001; its handle, or -1.
  int registerName(const TIsoName& name, uint8_t address, bool sendOnly = false) {
    clear();
    if (!send(Isobus::Mux::RegisterCF{name, address, sendOnly})) return -1;
    const TPacket* reply = waitFor([](const TPacket& p) { return p.command() == Isobus::Mux::CmdRegisterCFReply; });
    Isobus::Mux::RegisterCFReply r;
    return reply != nullptr && Isobus::Mux::decode(*reply, r) ? r.handle : -1;
  }
  // Waits for a 1004 of the handle in state 3 (valid) or, with valid false, not valid.
  bool waitEntry(uint16_t handle, bool valid, Isobus::Mux::AdrTableInformation* out = nullptr, int timeoutMs = 5000) {
    const TPacket* p = waitFor(
        [&](const TPacket& p) {
          Isobus::Mux::AdrTableInformation info;
          return p.command() == Isobus::Mux::CmdAdrTableInformation && Isobus::Mux::decode(p, info) &&
                 info.handle == handle && (info.state == 3) == valid;
        },
        timeoutMs);
    if (p != nullptr && out != nullptr) Isobus::Mux::decode(*p, *out);
    return p != nullptr;
  }
  // Waits for a 1003 that matches.
  bool waitMessage(const std::function<bool(const Isobus::Mux::Message&)>& match, Isobus::Mux::Message* out = nullptr,
                   int timeoutMs = 5000) {
    const TPacket* p = waitFor(
        [&](const TPacket& p) {
          Isobus::Mux::Message m;
          return p.command() == Isobus::Mux::CmdMessage && Isobus::Mux::decode(p, m) && match(m);
        },
        timeoutMs);
    if (p != nullptr && out != nullptr) Isobus::Mux::decode(*p, *out);
    return p != nullptr;
  }
  // Every 1003 of the PGN received so far, in the order of arrival.
  std::vector<Isobus::Mux::Message> messages(uint32_t pgn) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Isobus::Mux::Message> found;
    for (const auto& p : m_packets) {
      Isobus::Mux::Message m;
      if (p->command() == Isobus::Mux::CmdMessage && Isobus::Mux::decode(*p, m) && m.pgn == pgn) found.push_back(m);
    }
    return found;
  }
  size_t countMessages(uint32_t pgn) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t n = 0;
    for (const auto& p : m_packets) {
      Isobus::Mux::MessageHeader h;
      if (p->command() == Isobus::Mux::CmdMessage && Isobus::Mux::decode(*p, h) && h.pgn == pgn) ++n;
    }
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_packets.clear();
  }
  // Sends the socket layer's ping and waits for its reply, which the layer takes itself: the
  // server's thread of this client, which answers pings in turn with the client's commands, has
  // come past everything sent before. Leaves the control function as it is.
  bool pingReturns(int timeoutMs = 5000) {
    const uint32_t before = layerPackets();
    TPacket* ping = new TPacket(1, CmdPing);
    if (!sendPacket(ping)) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (layerPackets() == before) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Returns once the server has handled every command this client sent before (1002s have no
  // answer): a message to its own control function, which the server takes after them, has come
  // back through glenrick's local loop. The echo is not kept. The control function must hold its
  // address and take pgn, and pgn must be none that glenrick answers or keeps itself (network
  // management, identification).
  bool sync(uint16_t ownHandle, uint32_t pgn, int timeoutMs = 5000) {
    static const std::vector<uint8_t> marker = {0x5E, 0x4C, 0x0F, 0x5E, 0x4C, 0x0F, 0x5E, 0x4C};
    Isobus::Mux::Message echo;
    echo.pgn = pgn;
    echo.sourceHandle = ownHandle;
    echo.destinationHandle = ownHandle;
    echo.data = marker;
    if (!send(echo)) return false;
    auto isEcho = [&](const TPacket& p) {
      Isobus::Mux::Message m;
      return p.command() == Isobus::Mux::CmdMessage && Isobus::Mux::decode(p, m) && m.pgn == pgn &&
             m.sourceHandle == ownHandle && m.data == marker;
    };
    if (waitFor(isEcho, timeoutMs) == nullptr) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_packets.begin(); it != m_packets.end(); ++it) {
      if (isEcho(**it)) {
        m_packets.erase(it);
        break;
      }
    }
    return true;
  }

private:
  // Packets the layer took itself (ping replies, the server's application information).
  uint32_t layerPackets() {
    std::lock_guard<std::mutex> guard(m_lock);
    return receivedPackets() - m_handedUp;
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::unique_ptr<TPacket>> m_packets;
  uint32_t m_handedUp = 0;  // packets given to handleRxPacket
};

// A whole glenrick node in the process: a data link on the simulated bus, network management
// and the server on an ephemeral port of loopback.
class TMuxNode {
public:
  TMuxNode(const std::string& ifname, const std::string& cacheFolder, int slots = 30,
           const TNetman::Options& netmanOptions = TNetman::Options(), uint32_t maxMessageLength = 117440505u,
           const TDataLinkTiming& linkTiming = TDataLinkTiming())
      : m_port(ifname),
        m_link(m_port, linkTiming),
        m_netman(static_cast<uint16_t>(slots), m_link, netmanOptions) {
    DorezuDezez::IsobusMuxServer::Options options;
    options.cacheFolder = cacheFolder;
    options.maxMessageLength = maxMessageLength;
    m_server.reset(new DorezuDezez::IsobusMuxServer(0, slots, m_netman, options));
    m_server->startServer(false);
  }
  ~TMuxNode() {
    m_server.reset();
    m_netman.stop();
  }
  int port() const { return m_server->getPort(); }
  TNetman& netman() { return m_netman; }
  DorezuDezez::IsobusMuxServer& server() { return *m_server; }
  TDataLink* link() { return m_link.link(); }

private:
  TBusLinkPort m_port;
  TNetmanPortLink m_link;
  TNetman m_netman;
  std::unique_ptr<DorezuDezez::IsobusMuxServer> m_server;
};
