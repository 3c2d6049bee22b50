// The receiving side of the transport protocols: 40 receive sessions that reassemble TP, ETP
// and BAM transfers from the connection-management and data frames addressed to this node,
// answer them (CTS, end-of-message acknowledgement, abort) and hand complete messages and the
// progress reports of object-pool uploads up through TTpIo.
//
// An engine: frames and the current time go in, frames and messages come out; its task waits
// for the next frame or until msUntilDue and calls expire. Every size, offset and sequence
// number from the bus is checked before it is used: a session is only made for a size its
// protocol can carry, and nothing is ever written outside the reassembly buffer.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/transport/tpIo.h"

constexpr uint16_t TP_RX_SESSIONS = 40;
constexpr int32_t TP_RX_CTS_WAIT_MS = 1500;     // after a CTS, for its first packet
constexpr int32_t TP_RX_PACKET_WAIT_MS = 750;   // between packets, and after a DPO or a BAM
constexpr uint8_t TP_RX_RETRIES = 3;            // time-outs without progress before the abort
constexpr int32_t TP_RX_REPORT_PERIOD_MS = 1000;

// Progress reports (status 5, PGN 0xEF00, 10 bytes: 4, kind, bytes received u32, size u32) of
// object-pool transfers (PGN 0xE700 whose first byte is 0x11).
enum TpProgressKind : uint8_t {
  TP_PROGRESS_RUNNING = 0,
  TP_PROGRESS_COMPLETE = 1,
  TP_PROGRESS_TIMED_OUT = 2,
  TP_PROGRESS_ABORTED = 3,
};
constexpr uint32_t TP_PGN_VT_TO_ECU_POOL = 0xE700;  // ECU to VT; function 0x11 is an object pool transfer
constexpr uint8_t TP_POOL_TRANSFER = 0x11;

struct TpRxSession {
  IsoMsgHandle message = nullptr;  // the reassembly message (length = announced size); null = free
  uint32_t packetOffset = 0;       // ETP: offset of the last DPO
  uint32_t nextPacket = 1;
  uint32_t totalPackets = 0;
  uint32_t window = 0;             // packets still expected in this window
  uint32_t granted = 0;            // packets of the last CTS (ETP: the most a DPO may announce)
  uint32_t progressMark = 0;
  uint8_t retries = 0;
  uint8_t maxPerCts = 0xFF;        // the sender's limit from its TP.CM_RTS
  bool etp = false;
  bool bam = false;
  bool reportProgress = false;
  int32_t nextReportMs = 0;
  bool armed = false;
  int32_t dueMs = 0;
};

class TTpRxEngine {
public:
  explicit TTpRxEngine(TTpIo& io) : m_io(io) {}
  TTpRxEngine(const TTpRxEngine&) = delete;
  TTpRxEngine& operator=(const TTpRxEngine&) = delete;
  // Frees the messages of the sessions still open.
  virtual ~TTpRxEngine();

  // A TP.CM, ETP.CM, TP.DT or ETP.DT message as received (by its PGN); the caller keeps it.
  void handle(const IsoMsg& message, const uint8_t* data, int32_t now);
  // Time-outs of every session due by now.
  void expire(int32_t now);
  // Milliseconds until the next session is due (0 when one is due), -1 when none waits.
  int32_t msUntilDue(int32_t now) const;

  uint32_t activeSessions() const { return m_active; }
  const TpRxSession& session(uint16_t index) const { return m_sessions[index]; }

private:
  void onCm(const IsoMsg& message, const uint8_t* data, bool etp, int32_t now);
  void onDt(const IsoMsg& message, const uint8_t* data, bool etp, int32_t now);
  void open(const IsoMsg& message, uint32_t size, uint32_t pgn, uint8_t maxPerCts, bool etp, bool bam, int32_t now);
  void onDpo(const IsoMsg& message, uint32_t packets, uint32_t offset, int32_t now);
  void onAbort(const IsoMsg& message, bool etp);
  void timeout(TpRxSession& s, int32_t now);
  void complete(TpRxSession& s);
  void endSessions(uint8_t source, uint8_t destination, bool etp);
  TpRxSession* find(uint8_t source, uint8_t destination, bool etp);
  void tpRxSendCts(TpRxSession& s);
  // The answers of a receive session go to the transfer's source, from its destination.
  void datalinkSendEoma(const TpRxSession& s);
  void datalinkSendAbort(const TpRxSession& s, uint8_t reason);
  void tpRxProgress(const TpRxSession& s, TpProgressKind kind);
  void release(TpRxSession& s, bool freeMessage);
  void arm(TpRxSession& s, int32_t now, int32_t ms) {
    s.armed = true;
    s.dueMs = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms));
  }

  TTpIo& m_io;
  TpRxSession m_sessions[TP_RX_SESSIONS];
  uint32_t m_active = 0;
};
