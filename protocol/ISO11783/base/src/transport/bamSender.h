// The broadcast announce message (BAM): one message to all, announced with TP.CM_BAM and sent
// as TP.DT packets a fixed interval apart (60 ms; ISO 11783-3 wants 50 to 200 ms), with no
// answer from the receivers.
//
// An engine like the sessions: begin, then step whenever msUntilDue has passed; take() gives
// the message back once the last packet went out (status unchanged) or a frame could not be
// sent or the message is too long for the BAM's size field (status 3).
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/transport/tpIo.h"

constexpr int32_t TP_BAM_INTERVAL_MS = 60;

class TBamSender {
public:
  explicit TBamSender(TTpIo& io, int32_t intervalMs = TP_BAM_INTERVAL_MS) : m_io(io), m_intervalMs(intervalMs) {}
  TBamSender(const TBamSender&) = delete;
  TBamSender& operator=(const TBamSender&) = delete;
  virtual ~TBamSender();

  void begin(IsoMsgHandle message, int32_t now);
  // Sends the next packet when it is due.
  void step(int32_t now);
  int32_t msUntilDue(int32_t now) const;
  bool active() const { return m_active; }
  IsoMsgHandle take();

private:
  void fail();

  TTpIo& m_io;
  int32_t m_intervalMs;
  IsoMsgHandle m_message = nullptr;
  bool m_active = false;
  uint32_t m_next = 1;
  uint32_t m_total = 0;
  int32_t m_dueMs = 0;
};
