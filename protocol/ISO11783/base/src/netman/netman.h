// glenrick's network management: the address table and claim engine (claim/netmanTable.h)
// behind one lock, and the threads and mailboxes through which ISO 11783 messages move between
// the multiplexer's control functions, the data link and itself.
//
//   mailbox  places  written by                                    served by
//   TxLocal  20      sendMessage: clients, own messages, answers    TxLocal thread (local loop, to the bus)
//   Tx       20      the TxLocal thread                             the data link
//   TxResp   100     the data link's confirmations, the local loop  TxResp thread (to the sender)
//   Rx       100     the data link's received messages, local loop  receive thread (dispatch, answers, routing)
//
// Further threads: the claim thread that runs the engine's timed steps (claims, refresh,
// identification requests) and the notifier that reports changed entries to the table callback.
// Network management's own requests and acknowledgements whose ends do not hold addresses yet
// (a request from a sender that has not claimed) wait aside, at most 32 and 750 ms each, and
// the claim thread sends them once the addresses are there: no thread waits for a claim.
// Nothing is called back with the lock held, and nothing waits for a consumer under it: changes
// are marks that the notifier collects. Waiting puts between the threads give up when the
// object stops; a local delivery into a full Rx waits a bounded time and is then dropped, so the
// receive thread (which puts its answers into TxLocal) and the TxLocal thread (which puts local
// deliveries into Rx) can never hold each other for good. A send that waits for room in TxLocal
// waits as long as the TxLocal thread takes messages: once that thread has taken none for a
// while (the data link takes no frames: a paused or saturated bus), the send is given up, and so
// is every later one at once, with a log line, until it takes the next message.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/claim/netmanTable.h"
#include "protocol/ISO11783/base/src/netman/msgRing.h"
#include "protocol/ISO11783/base/src/netman/netmanLink.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

class TNetman {
public:
  using TTableCallback = std::function<void(const Isobus::AdrTableEntry&)>;

  struct Options {
    TNetmanTable::Timing timing;
    // Plain proprietary messages from senders with this manufacturer code are dropped (0xFFFF:
    // none is blocked).
    uint16_t blockedManufacturer = 0xFFFF;
    // How long a local delivery waits for room in a full Rx before it is dropped.
    int32_t localDeliveryWaitMs = 200;
    // How long a send with wait waits for room in a full TxLocal while the TxLocal thread takes
    // nothing, before it is given up.
    int32_t sendStallMs = 1000;
  };

  struct Stats {
    int16_t rx, tx, txLocal, txResp;
    uint16_t rxHigh, txHigh, txLocalHigh, txRespHigh;
    uint16_t lostSends;
    uint32_t lostLocalDeliveries;
    uint32_t droppedForBus;
    uint32_t asideWaiting;   // own sends waiting for their ends to hold addresses
    uint32_t asideDropped;   // own sends given up (waited too long, or too many waited)
    uint32_t stalledSends;   // sends with wait given up: the TxLocal thread took nothing
  };

  // Makes the mailboxes, brings the data link up on them and starts the threads.
  TNetman(uint16_t clientCount, TNetmanLink& link);
  TNetman(uint16_t clientCount, TNetmanLink& link, const Options& options);
  ~TNetman();
  TNetman(const TNetman&) = delete;
  TNetman& operator=(const TNetman&) = delete;

  // False when the data link did not come up (the threads run anyway; nothing reaches the bus).
  bool linkUp() const { return m_linkUp; }
  uint16_t localCount() const { return m_localCount; }
  // Stops and joins every thread, then the data link; messages still inside are freed.
  void stop();

  // Stores the table callback; from now on changed entries are reported to it.
  void init(TTableCallback callback);
  // Drops the table callback and returns once no call of it is running any more (the owner of the
  // callback calls this before it goes; from inside the callback itself it returns at once).
  void detachCallback();
  // Every entry up to the highest handle is reported.
  void requestTableReport();

  // Runs f(table) under the lock, then carries out the actions it caused and wakes the threads
  // that have new work. f must not call back into this object.
  template <typename F>
  auto withTable(F f) -> decltype(f(std::declval<TNetmanTable&>())) {
    m_lock.lock();
    struct Unlock {
      TNetman* self;
      ~Unlock() { self->afterTableCall(); }
    } unlock{this};
    return f(m_table);
  }

  bool registerCF(uint16_t handle, uint8_t preferred, const TIsoName& name, std::shared_ptr<TNetmanClient> client);
  bool releaseCF(uint16_t handle);
  uint16_t findCfByName(const TIsoName& name);
  Isobus::AdrTableEntry getEntry(uint16_t handle);
  uint8_t addressOf(uint16_t handle);
  uint16_t tableSize();
  void setIdentificationRequests(bool enabled);
  void setRefresh(uint8_t mode, uint32_t seconds);

  // Hands a message to TxLocal (ownership passes). With wait it waits for room while the TxLocal
  // thread moves, and gives up (false) once that thread has taken nothing for sendStallMs, or at
  // once while it still takes nothing after such a give-up; without, it gives up when 10 or fewer
  // places are free and no place is free at once (a lost send).
  bool sendMessage(IsoMsgHandle message, bool wait);
  // A message of those fields (addresses are filled in by the TxLocal thread).
  IsoMsgHandle build(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length,
                     bool confirm, const uint8_t* data, bool wait);
  bool buildAndSend(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length,
                    bool confirm, const uint8_t* data, bool wait);
  // Waits (at most 750 ms, on the table's changes, not polling) until the source and, unless it
  // is all, the destination hold their addresses or cannot claim; then builds and sends. For
  // callers of their own threads: network management's threads leave such sends aside instead.
  bool sendWhenValid(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length,
                     bool confirm, const uint8_t* data, bool wait);
  bool sendRequest(uint16_t destination, uint16_t source, uint32_t pgn, bool wait);
  // Acknowledgement (0) or negative acknowledgement (1) of pgn; never for an acknowledgement.
  bool sendAck(uint8_t control, uint16_t destination, uint16_t source, uint8_t groupFunction, uint32_t pgn, bool wait);

  Stats stats();
  // The diagnostic dumps of the queues and the table.
  std::string queueUsageText();
  std::string addressTableText();

private:
  static void* txLocalThread(void* self);
  static void* receiveThread(void* self);
  static void* txRespThread(void* self);
  static void* claimThread(void* self);
  static void* notifierThread(void* self);
  void serveTxLocal();
  void serveReceive();
  void serveTxResp();
  void serveClaims();
  void serveNotifier();

  // One of network management's own sends (a request, an acknowledgement) whose source or
  // destination does not hold an address yet. A destination of none with an address is the
  // sender of a message that was not known when it came: it is found by that address.
  struct TAsideSend {
    uint8_t priority;
    uint16_t destination;
    uint8_t destinationAddress;
    uint16_t source;
    uint32_t pgn;
    std::vector<uint8_t> data;
    bool ackAddress;  // data byte 4 is the destination's address (acknowledgements)
    int64_t deadline;
  };
  static constexpr size_t kAsideLimit = 32;
  static constexpr int64_t kValidWaitMs = 750;

  void afterTableCall();  // with the lock held: takes the actions, releases the lock, runs them
  void execute(const std::vector<TNetmanAction>& actions);
  // The engine's notes as log lines on standard output, with the time of day.
  static void logNotes(const std::vector<std::string>& notes);
  // Waits for room (sleeping between tries); frees the message and answers false once stopping,
  // or after limitMs (negative: no limit).
  bool putOrStop(TRtkMailbox* box, IsoMsgHandle message, int32_t limitMs = -1);
  // Into TxLocal: waits while its thread takes messages (see sendMessage).
  bool putOrStop(TMsgRing& box, IsoMsgHandle message);
  // A send given up because the TxLocal thread took nothing since it had taken `taken`.
  void giveUpStalled(IsoMsgHandle message, uint32_t taken);
  // On the TxLocal thread after each take: ends a stall that senders found.
  void noteTxLocalMoves();
  void raise(std::atomic<uint16_t>& mark, int16_t count);
  // Sends at once when both ends hold their addresses, else leaves the send aside for the claim
  // thread; never waits for the addresses itself.
  void sendAside(TAsideSend send);
  void sendAckAside(uint8_t control, uint16_t destination, uint8_t destinationAddress, uint16_t source,
                    uint8_t groupFunction, uint32_t pgn);
  bool resolveAside(TAsideSend& send) const;  // with the lock held
  void takeReadyAside(int64_t nowMs, std::vector<TAsideSend>& ready);
  void dispatch(IsoMsgHandle message);
  bool answerRequest(IsoMsg* m, uint32_t requested);
  void routeToCfs(uint16_t destination, uint16_t source, IsoMsgHandle message, bool check);

  const uint16_t m_localCount;
  TNetmanLink& m_link;
  const Options m_options;
  bool m_linkUp = false;

  threadfunc::mutex m_lock;
  threadfunc::condition m_wake;      // the claim and notifier threads, senders waiting for valid handles
  TNetmanTable m_table;
  TTableCallback m_callback;         // guarded by m_lock
  bool m_reporting = false;
  bool m_inCallback = false;         // guarded by m_lock
  pthread_t m_notifierThread{};      // set by the notifier thread before its first call
  std::atomic<bool> m_stopping{false};

  TMsgRing m_txLocal{20};  // many writers (every client's receive thread), one reader: no lock
  std::atomic<uint32_t> m_txLocalTaken{0};  // messages the TxLocal thread has taken out of it
  // Senders found the TxLocal thread stuck after it had taken this many (-1: it moves); later
  // sends are given up at once until it takes the next.
  std::atomic<int64_t> m_stalledAt{-1};
  std::atomic<uint32_t> m_stalledSends{0};
  std::atomic<uint32_t> m_stallGiveUps{0};  // in the stall that goes on
  TRtkMailbox m_tx = nullptr;
  uint32_t m_txHandedOver = 0;  // messages the TxLocal thread has put into Tx (only it touches this)
  TRtkMailbox m_txResp = nullptr;
  TRtkMailbox m_rx = nullptr;
  std::atomic<uint16_t> m_rxHigh{0}, m_txHigh{0}, m_txLocalHigh{0}, m_txRespHigh{0};
  std::atomic<uint16_t> m_lostSends{0};
  std::atomic<uint32_t> m_lostLocal{0};
  std::atomic<uint32_t> m_droppedForBus{0};
  std::deque<TAsideSend> m_aside;   // guarded by m_lock
  std::atomic<uint32_t> m_asideDropped{0};

  threadfunc::TThreadHandle m_threads[5] = {};
  bool m_stopped = false;
};
