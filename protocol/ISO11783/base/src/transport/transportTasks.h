// The tasks of the transport protocols around their engines: the BAM sender, the session
// assignment with 40 transmit sessions, one task for the 40 receive sessions, and the routing
// of connection-management frames from the bus to them.
//
// Everything between the tasks passes as message handles through bounded queues; the task that
// takes a handle owns the message. Time-outs are deadlines that each engine keeps: its task
// waits for its next message at most until then, so no expiry can be lost however many
// sessions are running. Stopping closes every queue, joins every task and releases what is
// still inside (status 3 for messages whose sender wants a confirmation).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/datalink/linkQueue.h"
#include "protocol/ISO11783/base/src/transport/bamSender.h"
#include "protocol/ISO11783/base/src/transport/tpIo.h"
#include "protocol/ISO11783/base/src/transport/tpRxEngine.h"
#include "protocol/ISO11783/base/src/transport/tpTxSession.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

constexpr uint16_t TP_TX_SESSIONS = 40;
constexpr size_t TP_BAM_QUEUE = 20;
constexpr size_t TP_CONNECTION_QUEUE = 20;
constexpr size_t TP_SESSION_INPUT_QUEUE = 50;
constexpr size_t TP_TX_SESSION_QUEUE = 5;
constexpr size_t TP_TX_REPLY_QUEUE = 5;

// What the transport tasks need of the data link beyond the engines' TTpIo.
class TTransportHost : public TTpIo {
public:
  // The release step after a transfer (the data link's datalinkFreeMessage).
  virtual void release(IsoMsgHandle message) = 0;
  // A frame of that source from the bus went into the receive sessions' input; the receive
  // sessions are done with one, after delivering what it completed. The data link keeps the
  // source's later single frames behind that.
  virtual void inputTaken(uint8_t source) { (void)source; }
  virtual void inputDone(uint8_t source) { (void)source; }
};

// A named thread of the thread layer running one function; joined by its owner.
class TLinkTask : public threadfunc::Thread {
public:
  TLinkTask(const std::string& name, uint32_t priority, std::function<void()> body)
      : threadfunc::Thread(name, priority, 0), m_body(std::move(body)) {}
  ~TLinkTask() override { join(); }
  void start() override {
    if (create() == 0) m_done = true;  // a task that could not be made has nothing left to do
  }
  void run() override {
    m_body();
    m_done = true;
  }
  // The body has returned (false also before it began).
  bool done() const { return m_done; }

private:
  std::function<void()> m_body;
  std::atomic<bool> m_done{false};
};

class TTransport {
public:
  // Starts the tasks: the receive sessions at priority, the BAM sender, the assignment and the
  // transmit sessions at priority + 1. bamIntervalMs is the pause between BAM packets.
  TTransport(TTransportHost& host, uint16_t priority, int32_t bamIntervalMs = TP_BAM_INTERVAL_MS);
  TTransport(const TTransport&) = delete;
  TTransport& operator=(const TTransport&) = delete;
  virtual ~TTransport();

  // A message longer than 8 bytes to send: BAM to all, TP or ETP to one address. Waits while
  // the queue is full; false when stopping (the message stays the caller's).
  bool send(IsoMsgHandle message);
  // A TP.CM (etp false) or ETP.CM message from the bus; ownership passes.
  void datalinkRouteCm(IsoMsgHandle message, bool etp);
  // A TP.DT or ETP.DT message from the bus; ownership passes.
  void putData(IsoMsgHandle message);
  // Closes the queues and wakes every task; never waits.
  void close();
  // Every task has ended. A task may still wait to put a message into one of the host's
  // mailboxes (deliver, release); whoever stops the host empties them meanwhile.
  bool finished() const;
  // Joins the tasks and releases every message still inside. close() first.
  void join();
  void stop() {
    close();
    join();
  }

private:
  struct TTxSlot {
    uint8_t source = ISO_ADDRESS_NULL;  // ISO_ADDRESS_NULL: free
    uint8_t destination = ISO_ADDRESS_NULL;
    bool etp = false;
    TLinkQueue<IsoMsgHandle> messages{TP_TX_SESSION_QUEUE};
    TLinkQueue<IsoMsgHandle> replies{TP_TX_REPLY_QUEUE};
  };

  void bamTask();
  void assignmentTask();
  void txSessionTask(uint16_t index);
  void rxSessionTask();
  TTxSlot* findSlot(uint8_t source, uint8_t destination, bool etp);
  // Sleeps up to ms; false when stopping.
  bool pause(int32_t ms);
  static void drain(TLinkQueue<IsoMsgHandle>& queue, TTransportHost& host);
  // Into the receive sessions' input; false (the message still the caller's) when stopping.
  bool toSessions(IsoMsgHandle message);

  TTransportHost& m_host;
  int32_t m_bamIntervalMs;
  std::atomic<bool> m_stopping{false};
  std::mutex m_stopLock;
  std::condition_variable m_stopSignal;

  TLinkQueue<IsoMsgHandle> m_bamQueue{TP_BAM_QUEUE};
  TLinkQueue<IsoMsgHandle> m_connections{TP_CONNECTION_QUEUE};
  TLinkQueue<IsoMsgHandle> m_sessionInput{TP_SESSION_INPUT_QUEUE};

  // Guards every slot's source, destination and etp and the hand-over of messages to a slot.
  std::mutex m_slotLock;
  std::condition_variable m_slotChanged;
  TTxSlot m_slots[TP_TX_SESSIONS];

  std::vector<std::unique_ptr<TLinkTask>> m_tasks;
  bool m_joined = false;
};
