// What the transport engines need from the data link around them: frames out, messages up to
// network management, the receiver's window size, and a clock for pacing a transmit window.
// The data link's tasks implement it on the CAN port; tests implement it with a recorder and a
// clock of their own, so that every engine runs frame by frame without sleeping.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"

class TTpIo {
public:
  TTpIo() = default;
  TTpIo(const TTpIo&) = delete;
  TTpIo& operator=(const TTpIo&) = delete;
  virtual ~TTpIo() = default;

  // One frame onto the bus; true when it went out.
  virtual bool sendFrame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint8_t length,
                         const uint8_t* data) = 0;
  // A reassembled message or a progress report for network management; ownership passes. It
  // must not wait for the reader: one task serves every receive session and its answers.
  virtual void deliver(IsoMsgHandle message) = 0;
  // Whether the way up has room for more than what must be delivered: without it a new transfer
  // is refused (no resources) and in-progress reports wait.
  virtual bool roomToDeliver() { return true; }
  // The packets one CTS of the receiver may grant at most (16 to 255), for TP or ETP.
  virtual uint32_t packetsPerCts(bool etp) = 0;
  // Milliseconds on the data link's clock, and a pause of the calling task.
  virtual int32_t nowMs() = 0;
  virtual void sleepMs(int32_t ms) = 0;
};

// One connection-management frame (tpFrames.h) from source to destination; true when sent.
bool datalinkSendTpCm(TTpIo& io, uint16_t control, uint8_t destination, uint8_t source, uint32_t size, uint32_t packets,
              uint32_t next, uint32_t pgn, uint8_t reason);
