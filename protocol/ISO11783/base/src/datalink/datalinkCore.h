// The data link between one CAN port and network management: frames addressed to one of this
// node's addresses (or to all) become messages in the receive mailbox, longer ones after the
// transport protocols have reassembled them; messages from the transmit mailbox go out as single
// frames or through the transport protocols, and come back in the confirmation mailbox with the
// transfer's result. It answers the level-0 probe and notices a silent bus.
//
// TDataLink owns its tasks (receive, transmit, the time-out task that watches the bus, the
// hand-up task that fills the receive mailbox from both paths in each source's order, and the
// transport's) and joins them when it stops; the three mailboxes are its owner's. The module
// functions of datalink.h run one of them on glenrick's CAN port; tests make their own on any
// TLinkPort and drive it through the mailboxes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/datalink/linkHandUp.h"
#include "protocol/ISO11783/base/src/datalink/linkPort.h"
#include "protocol/ISO11783/base/src/transport/transportTasks.h"

struct TDataLinkTiming {
  int32_t watchdogStartMs = 2000;  // silent this long after start, and again after each expiry
  int32_t watchdogMs = 5000;       // silent this long after the last accepted frame
  int32_t bamIntervalMs = TP_BAM_INTERVAL_MS;
};

struct TDataLinkCounts {
  uint32_t received;  // accepted frames
  uint32_t sent;      // frames that went out
  uint32_t unsent;    // frames the port could not send
};

class TDataLink : private TTransportHost {
public:
  // Starts the tasks: receive, transmit and time-out task at priority, the transport's as it says.
  // transmit and receive must be given; without a confirmation mailbox results are freed.
  TDataLink(TLinkPort& port, TRtkMailbox transmit, TRtkMailbox confirmation, TRtkMailbox receive, uint16_t priority,
            const TDataLinkTiming& timing = TDataLinkTiming());
  ~TDataLink() override;

  // Stops and joins every task. Messages still inside are released; whatever the tasks still
  // had to put into the receive and confirmation mailboxes is freed, with what those held.
  void stop();

  // The accepted destinations; 254 (the null address) is refused. 255 is accepted from the start.
  bool addAddress(uint8_t address);
  bool removeAddress(uint8_t address);
  bool accepts(uint8_t address) const { return m_accepted[address].load(std::memory_order_relaxed); }
  bool busSilent() const { return m_busSilent.load(); }
  // Starts the watchdog's first period again and clears the silent mark.
  void restartWatchdog();
  // The most packets a CTS of this node grants, 16 to 255.
  void setPacketsPerCts(bool etp, uint32_t packets);
  TDataLinkCounts counts() const;

  // One frame with that identifier's parts; a proprietary-A frame with byte 0 0xFF (a probe
  // reply) gets the time it stayed here in bytes 3 to 6. True when it went out.
  bool sendFrame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint8_t length,
                 const uint8_t* data) override;
  // Sends a message of up to 8 bytes as one frame and releases it; one that did not go out
  // reports status 3 to a sender that asked for a confirmation.
  void sendSingle(IsoMsgHandle message);
  // The transmit mailbox's writer sends a single-frame message on its own thread when the
  // transmit task is done with everything it was handed (handedOver: the messages the writer has
  // put into the mailbox so far), so that the frame keeps its place and costs no hand-over.
  // False, with the message untouched, when it must go through the mailbox.
  bool sendIfIdle(IsoMsgHandle message, uint32_t handedOver);
  // The release step after every transfer: status 1 becomes 2 (sent); 2, 3 and 4 go to the
  // confirmation mailbox as they are; anything else is freed.
  void release(IsoMsgHandle message) override;

private:
  // The receive step: the next frame for an accepted destination as a message, after the level-0
  // probe has been answered here; null once the port is shut down.
  IsoMsgHandle datalinkReceiveFrame();
  void datalinkRxThread();
  void datalinkTxThread();
  void datalinkTimeoutThread();
  // Messages waiting to be sent when the bus went silent are given up: status 3 for those whose
  // sender wants to know.
  void flushTransmit();

  void deliver(IsoMsgHandle message) override;
  bool roomToDeliver() override;
  void inputTaken(uint8_t source) override;
  void inputDone(uint8_t source) override;
  uint32_t packetsPerCts(bool etp) override;
  int32_t nowMs() override;
  void sleepMs(int32_t ms) override;

  TLinkPort& m_port;
  TRtkMailbox m_transmit;
  TRtkMailbox m_confirmation;
  TRtkMailbox m_receive;
  TDataLinkTiming m_timing;

  std::atomic<bool> m_accepted[256];
  std::atomic<bool> m_busSilent{false};
  std::atomic<uint32_t> m_tpPerCts{16};
  std::atomic<uint32_t> m_etpPerCts{128};
  std::atomic<uint32_t> m_received{0};
  std::atomic<uint32_t> m_sent{0};
  std::atomic<uint32_t> m_unsent{0};
  std::atomic<int32_t> m_lastFrameMs{0};
  std::atomic<uint32_t> m_handled{0};  // messages taken from the transmit mailbox and done with

  std::mutex m_watchLock;
  std::condition_variable m_watchWake;
  bool m_stopping = false;     // guarded by m_watchLock
  uint32_t m_watchGeneration = 0;  // raised by restartWatchdog, guarded by m_watchLock

  // Before the transport, whose receive sessions deliver into it to their end.
  TLinkHandUp m_handUp;
  std::unique_ptr<TTransport> m_transport;
  std::unique_ptr<TLinkTask> m_handUpTask;
  std::unique_ptr<TLinkTask> m_rx;
  std::unique_ptr<TLinkTask> m_tx;
  std::unique_ptr<TLinkTask> m_timeout;
  std::atomic<bool> m_stopRequested{false};
  bool m_joined = false;
};
