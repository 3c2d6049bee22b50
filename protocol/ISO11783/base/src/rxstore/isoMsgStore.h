// The received-message store of the programs: parameter groups that the network management's
// forwarding queues hand to the modules that want them (system data, tractor data), as pooled
// records in RT-kernel mailboxes. It is the one message pool of the library (isoMsg.h): a
// program holds one pool whether its messages come from the data link or from the multiplexer,
// and a record's handle fields carry ECU ids here.
#pragma once

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"

// A record: status, priority, destination and source ECU ids, addresses, PGN, length, data.
using TIsoMsgBlock = IsoMsg;

inline void isoMsgPoolInit() { (void)isoMsgPoolReady(); }
inline IsoMsgHandle isoMsgAllocExt(uint32_t length, uint16_t buffer, bool wait) {
  return isoMsgAllocEx(length, buffer, wait);
}
inline IsoMsgHandle isoMsgCopy(IsoMsgHandle block) { return isoMsgClone(block); }
inline void isoMsgDrainMailbox(TRtkMailbox* mailbox) { isoMsgFlushQueue(mailbox); }
// A proprietary-A request (data 254, the low byte of value) becomes its reply in place: data
// byte 0 255, source and destination (addresses and ECU ids) exchanged.
inline bool isoMsgTurnaround(uint32_t value, IsoMsgHandle block) {
  return isoMsgTurnProbe(static_cast<uint8_t>(value & 0xFFu), block);
}
