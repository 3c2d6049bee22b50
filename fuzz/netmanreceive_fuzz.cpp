// Fuzz target: glenrick's network management on its data link, fed CAN frames as the bus brings them: address claims, requests, commanded addresses, acknowledgements, identification answers, proprietary probes and TP/ETP frames (reassembled by the data link and dispatched by the receive step to the claim engine, the answers and the control functions).
//
// The muxnetman target drives the address table's entry points directly; this one goes the way
// a frame goes in glenrick: the data link's receive task, network management's Rx mailbox and
// its receive thread's dispatch by PGN. Two local control functions are registered, one with a
// client that takes every PGN. Each input runs a fresh network management; when all frames are
// read it waits until the receive mailbox is empty, then stops everything (threads joined,
// messages freed: the leak check sees what a dispatch kept).
//
// Input: records of 11 bytes: kind, source address, destination address, 8 data bytes.
// link: isobase base linuxbase rtkernel
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/claim/netmanTable.h"
#include "protocol/ISO11783/base/src/datalink/linkPort.h"
#include "protocol/ISO11783/base/src/netman/netman.h"
#include "protocol/ISO11783/base/src/netman/netmanLink.h"

namespace {

using fuzzsupport::expect;

// A port that hands the input's frames to the data link, takes whatever it sends and counts
// what it read.
class TFuzzPort : public TLinkPort {
public:
  bool read(CanFrame& frame) override {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_shutdown || !m_incoming.empty(); });
    if (m_shutdown) return false;
    frame = m_incoming.front();
    m_incoming.pop_front();
    ++m_read;
    m_changed.notify_all();
    return true;
  }
  bool write(const CanFrame& frame) override {
    expect(frame.length <= 8, "a frame of more than 8 bytes");
    return true;
  }
  void shutdown() override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_shutdown = true;
    m_changed.notify_all();
  }
  void receive(const CanFrame& frame) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_incoming.push_back(frame);
    m_changed.notify_all();
  }
  // Waits (bounded) until the data link has read every frame.
  void waitAllRead() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, std::chrono::seconds(2), [this] { return m_shutdown || m_incoming.empty(); });
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<CanFrame> m_incoming;
  size_t m_read = 0;
  bool m_shutdown = false;
};

// A control function's client: takes every PGN and frees what it gets.
class TTakeAll : public TNetmanClient {
public:
  bool acceptsPgn(uint32_t) override { return true; }
  void deliver(void* message) override {
    IsoMsgHandle m = static_cast<IsoMsgHandle>(message);
    expect(isoMsg(m) != nullptr, "a delivered message without its record");
    isoMsgFree(m);
    delivered.fetch_add(1);
  }
  std::atomic<uint32_t> delivered{0};
};

// The PGNs the kinds stand for: the receive step's cases first, then the transport's and others.
constexpr uint32_t kPgns[] = {0xEE00, 0xEA00, 0xFED8, 0xE800, 0xFDC5, 0xFEDA, 0xFC8D, 0xFD32,
                              0xEF00, 0xEC00, 0xEB00, 0xC800, 0xC700, 0xE600, 0xE700, 0xFECA};

CanFrame frameOf(const uint8_t* r) {
  const uint32_t pgn = kPgns[r[0] % (sizeof kPgns / sizeof kPgns[0])];
  // PDU1 parameter groups carry the destination in the identifier.
  const uint32_t pf = (pgn >> 8) & 0xFF;
  const uint32_t pgnField = pf < 0xF0 ? (pgn & 0x3FF00) | r[2] : pgn;
  CanFrame f{};
  f.id = (static_cast<uint32_t>((r[0] >> 4) & 7) << 26) | (pgnField << 8) | r[1];
  f.extended = 1;
  f.length = (r[0] & 0x80) != 0 ? static_cast<uint8_t>(r[3] % 9) : 8;
  std::memcpy(f.data, r + 3, 8);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::setUp();
  TFuzzPort port;
  TNetmanPortLink link(port);
  // Claims at once, so that frames to the control functions' addresses find them held.
  TNetman::Options options;
  options.timing.startupMs = 0;
  options.timing.contentionMs = 2;
  options.timing.identificationDelayMs = 5;
  TNetman netman(2, link, options);
  auto client = std::make_shared<TTakeAll>();
  netman.registerCF(0, 0x80, TIsoName(0x80001900u, 0x00400010u), client);
  netman.registerCF(1, 0x26, TIsoName(0x00001900u, 0x00400011u), nullptr);
  for (int i = 0; i < 100 && (netman.addressOf(0) >= 254 || netman.addressOf(1) >= 254); ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  for (size_t at = 0; at + 11 <= size; at += 11) port.receive(frameOf(data + at));
  port.waitAllRead();
  // What the data link read reaches the receive thread; it empties the mailbox in bounded time.
  for (int i = 0; i < 200 && netman.stats().rx > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const TNetman::Stats s = netman.stats();
  expect(s.rx >= 0 && s.tx >= 0 && s.txLocal >= 0 && s.txResp >= 0, "a mailbox count below zero");
  expect(netman.tableSize() <= NETMAN_TABLE_SIZE, "table size past its end");
  // NOZZLE_FUZZ_TRACE=1: what came of the input, on standard error.
  static const bool trace = std::getenv("NOZZLE_FUZZ_TRACE") != nullptr;
  if (trace)
    std::fprintf(stderr, "addresses %u %u, %u delivered, table of %u\n", netman.addressOf(0), netman.addressOf(1),
                 client->delivered.load(), netman.tableSize());
  netman.stop();
  return 0;
}
