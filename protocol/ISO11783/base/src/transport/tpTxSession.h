// The sending side of TP and ETP for one message to one destination: request to send, data
// windows as the receiver's CTS grant them (ETP with a DPO before each), the end-of-message
// acknowledgement, aborts and the time-out.
//
// An engine: a message, the receiver's replies and the current time go in; frames go out
// through TTpIo, and when the transfer has ended take() gives the message back with its result
// in the status (0 or 1 after success, ISOMSG_TIMED_OUT, ISOMSG_ABORTED) for the data link's
// release step. Its task waits for the next reply or until msUntilDue and calls expire.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/transport/tpIo.h"

constexpr int32_t TP_TX_REPLY_WAIT_MS = 1500;

class TTpTxSession {
public:
  explicit TTpTxSession(TTpIo& io) : m_io(io) {}
  TTpTxSession(const TTpTxSession&) = delete;
  TTpTxSession& operator=(const TTpTxSession&) = delete;
  virtual ~TTpTxSession();

  // Takes the message (longer than 8 bytes, to one address) and sends its request to send. A
  // message that no protocol can carry, or whose request cannot be sent, ends at once (status 3).
  void begin(IsoMsgHandle message, int32_t now);
  // A connection-management message routed to this session; the caller keeps it.
  void reply(const IsoMsg& message, const uint8_t* data, int32_t now);
  void expire(int32_t now);
  int32_t msUntilDue(int32_t now) const;
  bool active() const { return m_active; }
  // The message once the transfer has ended (null before or when there is none).
  IsoMsgHandle take();
  bool etp() const { return m_etp; }

private:
  void fail(uint8_t status);
  void abort(uint8_t reason, uint8_t status);
  void sendWindow(uint32_t first, uint32_t count, uint32_t firstSequence);

  TTpIo& m_io;
  IsoMsgHandle m_message = nullptr;
  bool m_active = false;
  bool m_etp = false;
  uint32_t m_total = 0;
  int32_t m_dueMs = 0;
};
