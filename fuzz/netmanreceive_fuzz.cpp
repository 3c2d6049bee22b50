// Fuzz target: glenrick's network management fed what the data link hands up from the bus (single frames and reassembled long messages: address claims, requests, commanded addresses, acknowledgements, identification answers, proprietary probes), its clients' sends and the bus going silent, with its receive dispatch, answers, routing, NACKs and sends that wait for addresses.
//
// Two local control functions are registered, the first with identification texts (its answers
// take more than one frame) and a client that refuses some PGNs, the second without a client.
// The data link is this target's own stand-in on network management's three mailboxes: it
// takes only frames to the addresses network management gave it, and sends and confirms what
// network management hands it as the data link does: its transmit task empties the transmit
// mailbox on a thread of its own, and a single frame goes out on the thread that hands it over
// while that task has nothing left (the transport sessions that carry long messages have the
// transport target). Each input runs a fresh network management: claims at once, the records,
// then until every mailbox is empty, then a stop that joins the threads.
//
// Checked: no message record is lost (the pool is as full after the stop as before), a message
// given to a client is one it takes, no NACK is sent about an acknowledgement, every message
// sent has its data and a priority of at most 7, a global request for an identification is
// answered with exactly the first function's text while it keeps its address, and the sends
// waiting for addresses stay within their bound.
//
// Input: records of 11 bytes: kind, source address, destination address, 8 data bytes. The
// kind's low four bits:
//   0-11  a frame of the PGN table below (bits 4-6 its priority; bit 7: its length is data
//         byte 0 mod 9, else 8); for PDU2 PGNs the destination byte is the group extension
//   12    a long message, reassembled: PGN by data byte 0 (table below), 9 + data byte 1 mod
//         120 bytes of data bytes 2-7 over and over; a commanded address carries the NAME of
//         the function of data byte 2 (bit 0: ours, first or second; bit 1: the last remote
//         one that claimed) and the address of data byte 3; bit 7: to all, else to the
//         destination
//   13    the first function's client sends: data byte 0 the way (build and send, send when
//         valid, request, acknowledgement; bit 2: with a confirmation), to all (destination
//         255), to the second function (254), else to the function holding that address; the
//         PGN from data bytes 1-3 (an identification's becomes proprietary A), the data from
//         bytes 4-7; sends that wait do so only for ends that are claiming or hold addresses
//   14    data byte 0: 0 the bus goes silent, 1 it comes back, 2 identification requests on,
//         3 off, 4 a periodic refresh of data byte 1 s, 5 the frames that go out are
//         refused by the bus from now on, 6 accepted again
//   15    until every mailbox is empty (what came so far is dispatched and answered)
// link: isobase base linuxbase rtkernel
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/claim/netmanTable.h"
#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/netman/netman.h"
#include "protocol/ISO11783/base/src/netman/netmanLink.h"

namespace {

using fuzzsupport::expect;

constexpr uint32_t kPgnAck = 0xE800;
constexpr uint32_t kPgnRequest = 0xEA00;
constexpr uint32_t kPgnEcuId = 0xFDC5;
constexpr uint32_t kPgnSoftwareId = 0xFEDA;
constexpr uint32_t kPgnProductId = 0xFC8D;

// The PGNs of single frames: the receive step's cases first, then the routed ones.
constexpr uint32_t kFramePgns[12] = {0xEE00, kPgnRequest, 0xFED8, kPgnAck, kPgnEcuId, kPgnSoftwareId,
                                     kPgnProductId, 0xFD32, 0xEF00, 0xE600, 0xE700, 0xFF00};
// The PGNs of long messages: identification answers, the commanded address (9 bytes and more),
// routed ones.
constexpr uint32_t kLongPgns[8] = {kPgnEcuId, kPgnSoftwareId, kPgnProductId, 0xFED8, 0xEF00, 0xE600, 0xFECA, 0xFF10};

const char* const kSoftwareIdText = "glenrick 4.2.1";

// The first function's answers to the three identification requests, as its entry holds them.
struct TAnswers {
  std::string ecuId, softwareId, productId;
};

bool isPdu1(uint32_t pgn) { return ((pgn >> 8) & 0xFF) < 0xF0; }

std::string textOf(const uint8_t* data, uint32_t length) {
  return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
}

// The first function's client: takes every PGN but 0xE700 and proprietary B below 0xFF80, and
// frees what it gets.
class TClient : public TNetmanClient {
public:
  static bool takes(uint32_t pgn) { return pgn != 0xE700 && !(pgn >= 0xFF00 && pgn < 0xFF80); }
  bool acceptsPgn(uint32_t pgn) override { return takes(pgn); }
  void deliver(void* message) override {
    IsoMsgHandle m = static_cast<IsoMsgHandle>(message);
    IsoMsg* record = isoMsg(m);
    expect(record != nullptr, "a delivered message without its record");
    if (record->status == ISOMSG_NO_REPORT) expect(takes(record->pgn), "a message of a refused PGN delivered");
    isoMsgFree(m);
    delivered.fetch_add(1);
  }
  std::atomic<uint32_t> delivered{0};
};

// What the input has sent so far, for the checks at its end.
struct TSent {
  uint32_t messages = 0;
  uint32_t nacks = 0;
  uint32_t acks = 0;
  uint32_t probeReplies = 0;
  uint32_t longMessages = 0;
  uint32_t ecuIdAnswers = 0;  // from the first function's address, all with its text
  uint32_t softwareIdAnswers = 0;
  uint32_t productIdAnswers = 0;
};

// The data link's stand-in on network management's mailboxes.
class TFuzzLink : public TNetmanLink {
public:
  ~TFuzzLink() override { stop(); }
  bool start(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive, uint16_t) override {
    m_transmit = transmit;
    m_confirmation = confirmation;
    m_receive = receive;
    for (auto& a : m_accepted) a.store(false);
    m_accepted[ISO_ADDRESS_GLOBAL].store(true);
    m_stopping.store(false);
    m_transmitTask = std::thread([this] { serveTransmit(); });
    return true;
  }
  // As the data link stops: its transmit task wakes on a null handle and gives back what it
  // holds; network management frees what is left in the mailboxes.
  void stop() override {
    if (!m_transmitTask.joinable()) return;
    m_stopping.store(true);
    rtkMailboxTryPut(m_transmit, nullptr);
    m_transmitTask.join();
    m_transmit = m_confirmation = m_receive = nullptr;
  }
  bool addAddress(uint8_t address) override {
    if (address == ISO_ADDRESS_NULL) return false;
    m_accepted[address].store(true);
    return true;
  }
  bool removeAddress(uint8_t address) override {
    if (address == ISO_ADDRESS_NULL) return false;
    m_accepted[address].store(false);
    return true;
  }
  bool busSilent() override { return m_silent.load(); }
  bool sendIfIdle(IsoMsgHandle message, uint32_t handedOver) override {
    IsoMsg* m = isoMsg(message);
    if (m == nullptr || m->length > ISOMSG_INLINE) return false;
    if (m_handled.load() != handedOver) return false;
    send(message);
    return true;
  }

  // The transmit task has sent what it took and waits for more.
  bool idle() const { return !m_holding.load(); }
  // The data link's receive step: a message to an accepted address into the receive mailbox.
  void handUp(uint8_t priority, uint32_t pgn, uint8_t source, uint8_t destination, const uint8_t* data,
              uint32_t length) {
    if (!m_accepted[destination].load()) return;
    IsoMsgHandle message = isoMsgAllocEx(length, 0, false);
    IsoMsg* m = isoMsg(message);
    if (m == nullptr) return;
    m->priority = priority;
    m->pgn = pgn;
    m->source = source;
    m->destination = destination;
    m->sourceHandle = ISO_HANDLE_NONE;
    m->destinationHandle = ISO_HANDLE_NONE;
    if (length > 0) std::memcpy(isoMsgData(message), data, length);
    // As the data link's hand-up, it waits for room: what comes from the bus is not dropped here.
    for (int i = 0; !rtkMailboxTryPut(m_receive, message); ++i) {
      if (i == 10000) {
        isoMsgFree(message);
        m_dropped.store(true);
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  bool dropped() const { return m_dropped.load(); }
  void setAnswers(const TAnswers& answers) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers = answers;
  }
  void setSilent(bool silent) {
    m_silent.store(silent);
    if (silent) m_everSilent.store(true);
  }
  bool everSilent() const { return m_everSilent.load(); }
  void setRefusing(bool refusing) { m_refusing.store(refusing); }
  // The first function's address while it holds it (254 otherwise), kept by the input's loop.
  void setFirstAddress(uint8_t address) { m_firstAddress.store(address); }
  TSent sent() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sent;
  }

private:
  // The data link's transmit task: waits for what network management puts into the transmit
  // mailbox and sends it; a null handle only wakes it.
  void serveTransmit() {
    for (;;) {
      m_holding.store(false);
      IsoMsgHandle message = rtkMailboxGet(m_transmit);
      m_holding.store(true);
      if (m_stopping.load()) {
        // What was taken at the stop is given back as not sent.
        if (IsoMsg* m = isoMsg(message)) {
          if (m->status == ISOMSG_CONFIRM) m->status = ISOMSG_TIMED_OUT;
          release(message);
        }
        m_holding.store(false);
        return;
      }
      if (isoMsg(message) != nullptr) send(message);
      if (message != nullptr) m_handled.fetch_add(1);
    }
  }
  void send(IsoMsgHandle message) {
    IsoMsg* m = isoMsg(message);
    const uint8_t* data = isoMsgData(message);
    expect(m->length <= ISOMSG_MAX_LENGTH && (m->length == 0 || data != nullptr), "a message without its data");
    expect(m->priority <= 7, "a message of a priority above 7");
    {
      std::lock_guard<std::mutex> lock(m_lock);
      ++m_sent.messages;
      if (m->length > ISOMSG_INLINE) ++m_sent.longMessages;
      if (m->pgn == kPgnAck && m->length >= 8 && data[0] == 0) ++m_sent.acks;
      if (m->pgn == 0xEF00 && m->length >= 1 && data[0] == ISO_PROBE_REPLY) ++m_sent.probeReplies;
      if (m->pgn == kPgnAck && m->length >= 8 && data[0] == 1) {
        ++m_sent.nacks;
        const uint32_t about = data[5] | data[6] << 8 | static_cast<uint32_t>(data[7]) << 16;
        expect(about != kPgnAck, "a NACK about an acknowledgement");
      }
      if (m->destination == ISO_ADDRESS_GLOBAL && m->source == m_firstAddress.load()) {
        const std::string text = textOf(data, m->length);
        if (m->pgn == kPgnEcuId) {
          expect(text == m_answers.ecuId, "the ECU identification answered with another text");
          ++m_sent.ecuIdAnswers;
        } else if (m->pgn == kPgnSoftwareId) {
          expect(text == m_answers.softwareId, "the software identification answered with another text");
          ++m_sent.softwareIdAnswers;
        } else if (m->pgn == kPgnProductId) {
          expect(text == m_answers.productId, "the product identification answered with another text");
          ++m_sent.productIdAnswers;
        }
      }
    }
    if (m->status == ISOMSG_CONFIRM) m->status = m_refusing.load() ? ISOMSG_TIMED_OUT : ISOMSG_SENT;
    release(message);
  }
  // The release step of the data link: a confirmation goes back, anything else is freed.
  void release(IsoMsgHandle message) {
    IsoMsg* m = isoMsg(message);
    const bool report = m->status == ISOMSG_SENT || m->status == ISOMSG_TIMED_OUT || m->status == ISOMSG_ABORTED;
    if (!report || !rtkMailboxTryPut(m_confirmation, message)) isoMsgFree(message);
  }

  TRtkMailbox* m_transmit = nullptr;
  TRtkMailbox* m_confirmation = nullptr;
  TRtkMailbox* m_receive = nullptr;
  std::atomic<bool> m_accepted[256];
  std::atomic<bool> m_silent{false};
  std::atomic<bool> m_everSilent{false};
  std::atomic<bool> m_dropped{false};
  std::atomic<bool> m_refusing{false};
  std::atomic<uint32_t> m_handled{0};
  std::atomic<bool> m_holding{false};  // the transmit task holds a message it took
  std::atomic<bool> m_stopping{false};
  std::thread m_transmitTask;
  std::atomic<uint8_t> m_firstAddress{ISO_ADDRESS_NULL};
  std::mutex m_lock;
  TSent m_sent;
  TAnswers m_answers;
};

struct TRun {
  TFuzzLink link;
  TNetman netman;
  std::shared_ptr<TClient> client = std::make_shared<TClient>();
  // Whether the first function kept one address through the whole input (its answers then
  // come from that address).
  bool firstKept = true;
  uint8_t firstAddress = ISO_ADDRESS_NULL;
  uint32_t globalRequests[3] = {};  // for the ECU, software and product identification
  TIsoName lastRemote;              // the NAME of the last claim from the bus

  static TNetman::Options options() {
    TNetman::Options o;
    o.timing.startupMs = 0;
    o.timing.contentionMs = 0;
    o.timing.identificationDelayMs = 5;
    o.localDeliveryWaitMs = 20;
    return o;
  }
  TRun() : netman(2, link, options()) {
    netman.registerCF(0, 0x80, TIsoName(0x80001900u, 0x00400010u), client);
    netman.registerCF(1, 0x26, TIsoName(0x00001900u, 0x00400011u), nullptr);
    netman.withTable([](TNetmanTable& t) {
      t.setEcuIdText(0, "PX7720", "000379", "cab", "Implement", "Dorezu", "rev B");
      t.setSoftwareId(0, true, kSoftwareIdText);
      t.setProductId(0, "P7720", "Dorezu", "Sprayer ECU");
      return 0;
    });
    const Isobus::AdrTableEntry e = netman.getEntry(0);
    const auto text = [](const Isobus::AdrTableEntry::Text& t, uint32_t extra) {
      return t.length > 0 ? std::string(t.data, t.length + extra) : std::string();
    };
    link.setAnswers(TAnswers{text(e.getEcuIdentification(), 0), text(e.getSoftwareIdentification(true), 1),
                             text(e.getProductIdentification(), 0)});
    expect(text(e.getEcuIdentification(), 0).size() > 8, "the first function's texts are not set");
  }

  static bool wait(int limitUs, const std::function<bool()>& done) {
    for (int waited = 0; waited < limitUs; waited += 20) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return done();
  }
  bool claimed(uint16_t handle) { return netman.getEntry(handle).isValid(); }
  // Keeps the first function's address up to date; its answers are checked from it.
  void watchFirst() {
    const Isobus::AdrTableEntry e = netman.getEntry(0);
    const uint8_t address = e.isValid() ? static_cast<uint8_t>(e.getAddress()) : ISO_ADDRESS_NULL;
    if (firstAddress != ISO_ADDRESS_NULL && address != firstAddress) firstKept = false;
    if (address != ISO_ADDRESS_NULL) firstAddress = address;
    link.setFirstAddress(firstKept ? address : ISO_ADDRESS_NULL);
  }
  bool quiet() {
    const TNetman::Stats s = netman.stats();
    return s.rx == 0 && s.tx == 0 && s.txLocal == 0 && s.txResp == 0 && link.idle();
  }
  void settle() {
    wait(200000, [this] { return quiet(); });
    watchFirst();
  }

  void frame(const uint8_t* r) {
    const uint32_t base = kFramePgns[r[0] & 0x0F];
    const uint32_t pgn = base == 0xFF00 ? base | r[2] : base;
    const uint8_t destination = isPdu1(pgn) ? r[2] : ISO_ADDRESS_GLOBAL;
    const uint8_t length = (r[0] & 0x80) != 0 ? static_cast<uint8_t>(r[3] % 9) : 8;
    if (pgn == kPgnRequest && destination == ISO_ADDRESS_GLOBAL && length >= 3) {
      const uint32_t requested = r[3] | r[4] << 8 | static_cast<uint32_t>(r[5]) << 16;
      if (requested == kPgnEcuId) ++globalRequests[0];
      if (requested == kPgnSoftwareId) ++globalRequests[1];
      if (requested == kPgnProductId) ++globalRequests[2];
    }
    if (pgn == 0xEE00 && length == 8) lastRemote = TIsoName::fromData(r + 3);
    link.handUp(static_cast<uint8_t>((r[0] >> 4) & 7), pgn, r[1], destination, r + 3, length);
  }

  void longMessage(const uint8_t* r) {
    const uint32_t pgn = kLongPgns[r[3] % 8];
    const uint32_t length = 9 + r[4] % 120;
    uint8_t data[9 + 119];
    for (uint32_t i = 0; i < length; ++i) data[i] = r[5 + i % 6];
    if (pgn == 0xFED8) {
      const TIsoName name = (r[5] & 2) != 0 ? lastRemote : netman.getEntry(r[5] & 1).getName();
      const auto bytes = name.data();
      std::memcpy(data, bytes.data(), 8);
      data[8] = r[6];
    }
    const uint8_t destination = (r[0] & 0x80) != 0 || !isPdu1(pgn) ? ISO_ADDRESS_GLOBAL : r[2];
    link.handUp(static_cast<uint8_t>((r[0] >> 4) & 7), pgn, r[1], destination, data, length);
  }

  // A destination handle for the client's send, or none when a waiting send would wait for it
  // in vain.
  uint16_t destinationOf(uint8_t address) {
    if (address == ISO_ADDRESS_GLOBAL) return NETMAN_HANDLE_ALL;
    if (address == ISO_ADDRESS_NULL) return 1;
    uint16_t handle = NETMAN_HANDLE_NONE;
    netman.withTable([&](TNetmanTable& t) {
      handle = t.handleOfAddress(address);
      return 0;
    });
    return handle;
  }
  static bool mayWaitFor(const Isobus::AdrTableEntry& e) {
    const uint32_t state = e.getState();
    return state == Isobus::AdrTableEntry::StateValid || state == Isobus::AdrTableEntry::StateWaitToClaim ||
           state == Isobus::AdrTableEntry::StateClaimSent;
  }

  void clientSend(const uint8_t* r) {
    const uint8_t way = r[3] & 3;
    const bool confirm = (r[3] & 4) != 0;
    const uint16_t destination = destinationOf(r[2]);
    if (destination == NETMAN_HANDLE_NONE) return;
    uint32_t pgn = r[4] | r[5] << 8 | static_cast<uint32_t>(r[6] & 3) << 16;
    if (isPdu1(pgn)) pgn &= 0x3FF00u;  // the destination is not part of a PDU1 PGN
    // The identifications are network management's answers, checked as such.
    if (pgn == kPgnEcuId || pgn == kPgnSoftwareId || pgn == kPgnProductId) pgn = 0xEF00;
    const bool waits = way != 0;
    if (waits && (!mayWaitFor(netman.getEntry(0)) ||
                  (destination != NETMAN_HANDLE_ALL && !mayWaitFor(netman.getEntry(destination)))))
      return;
    switch (way) {
      case 0: netman.buildAndSend(6, destination, 0, pgn, 4, confirm, r + 7, true); break;
      case 1: netman.sendWhenValid(6, destination, 0, pgn, 4, confirm, r + 7, true); break;
      case 2: netman.sendRequest(destination, 0, pgn, true); break;
      default: netman.sendAck(r[7] & 3, destination, 0, 0xFF, pgn, true); break;
    }
  }

  void control(const uint8_t* r) {
    switch (r[3] % 7) {
      case 0: link.setSilent(true); break;
      case 1: link.setSilent(false); break;
      case 2: netman.setIdentificationRequests(true); break;
      case 3: netman.setIdentificationRequests(false); break;
      case 4: netman.setRefresh(1, 2 + r[4] % 30); break;
      case 5: link.setRefusing(true); break;
      default: link.setRefusing(false); break;
    }
  }

  void step(const uint8_t* r) {
    switch (r[0] & 0x0F) {
      case 12: longMessage(r); break;
      case 13: clientSend(r); break;
      case 14: control(r); break;
      case 15: settle(); break;
      default: frame(r); break;
    }
    watchFirst();
  }

  void check() {
    const TNetman::Stats s = netman.stats();
    expect(s.rx >= 0 && s.tx >= 0 && s.txLocal >= 0 && s.txResp >= 0, "a mailbox count below zero");
    expect(s.asideWaiting <= 32, "more sends waiting for addresses than their bound");
    expect(netman.tableSize() <= NETMAN_TABLE_SIZE, "table size past its end");
    // Answers go out unless the bus went silent or the first function lost its address. The
    // last ones may still be on their way through the threads: they get a generous while.
    const auto answered = [this] {
      watchFirst();
      const TSent sent = link.sent();
      return (globalRequests[0] == 0 || sent.ecuIdAnswers > 0) && (globalRequests[1] == 0 || sent.softwareIdAnswers > 0) &&
             (globalRequests[2] == 0 || sent.productIdAnswers > 0);
    };
    const auto checked = [this] {
      return firstKept && firstAddress != ISO_ADDRESS_NULL && !link.everSilent() && !link.dropped();
    };
    if (!checked()) return;
    wait(2000000, [&] { return answered() || !checked(); });
    if (!checked()) return;
    const TSent sent = link.sent();
    expect(globalRequests[0] == 0 || sent.ecuIdAnswers > 0, "a global request for the ECU identification unanswered");
    expect(globalRequests[1] == 0 || sent.softwareIdAnswers > 0, "a global request for the software identification unanswered");
    expect(globalRequests[2] == 0 || sent.productIdAnswers > 0, "a global request for the product identification unanswered");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::setUp();
  isoMsgPoolReady();
  const uint16_t usedBefore = isoMsgPoolUsed();
  {
    TRun run;
    // Claims at once, so that frames to the control functions' addresses find them held.
    TRun::wait(50000, [&] { return run.claimed(0) && run.claimed(1); });
    run.watchFirst();
    for (size_t at = 0; at + 11 <= size; at += 11) run.step(data + at);
    run.settle();
    run.check();
    // NOZZLE_FUZZ_TRACE=1: what came of the input, on standard error.
    static const bool trace = std::getenv("NOZZLE_FUZZ_TRACE") != nullptr;
    if (trace) {
      const TSent sent = run.link.sent();
      const TNetman::Stats s = run.netman.stats();
      std::fprintf(stderr,
                   "addresses %u %u, %u delivered, table of %u; sent %u (%u long, %u ACKs, %u NACKs, %u probe replies; "
                   "answers: ECU %u software %u product %u); sends waiting %u, given up %u, lost %u, dropped for the bus %u\n",
                   run.netman.addressOf(0), run.netman.addressOf(1), run.client->delivered.load(), run.netman.tableSize(),
                   sent.messages, sent.longMessages, sent.acks, sent.nacks, sent.probeReplies, sent.ecuIdAnswers,
                   sent.softwareIdAnswers,
                   sent.productIdAnswers, s.asideWaiting, s.asideDropped, s.lostSends, s.droppedForBus);
    }
    run.netman.stop();
  }
  expect(isoMsgPoolUsed() == usedBefore, "a message record lost: the pool is fuller than before the input");
  return 0;
}
