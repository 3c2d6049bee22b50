// ISO 11783 messages inside the multiplexer: records of one fixed pool of 511, passed between
// threads as handles through mailboxes, with payloads of up to 8 bytes inline and longer ones
// in a buffer of the block heap (bufferHandle.h).
//
// The thread that takes a handle out of a mailbox owns the message until it hands it on or
// frees it. The same module turns probe requests into their replies (isoMsgTurnProbe).
#pragma once

#include <cstdint>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"

// Report states of a message.
enum IsoMsgStatus : uint8_t {
  ISOMSG_NO_REPORT = 0,
  ISOMSG_CONFIRM = 1,    // the sender wants a confirmation after the transfer
  ISOMSG_SENT = 2,       // confirmation: the transfer went out
  ISOMSG_TIMED_OUT = 3,  // the transfer failed: timed out, or could not be sent at all
  ISOMSG_ABORTED = 4,    // the transfer was aborted by the receiver
  ISOMSG_PROGRESS = 5,   // a transfer-progress report made by the data link
};

constexpr uint16_t ISOMSG_POOL_SIZE = 511;
constexpr uint32_t ISOMSG_INLINE = 8;  // payloads up to this length live in the record
// No transport protocol carries more (ETP: 2^24 - 1 packets of 7 bytes); nothing longer is made.
constexpr uint32_t ISOMSG_MAX_LENGTH = 117440505u;
constexpr uint8_t ISO_ADDRESS_NULL = 254;
constexpr uint8_t ISO_ADDRESS_GLOBAL = 255;
constexpr uint16_t ISO_HANDLE_NONE = 0xFFFE;
constexpr uint16_t ISO_HANDLE_ALL = 0xFFFF;

struct IsoMsg {
  uint8_t status;             // IsoMsgStatus
  uint8_t priority;           // CAN priority 0 to 7
  uint16_t destinationHandle; // network management's handle of the destination
  uint16_t sourceHandle;
  uint8_t destination;        // address; 255 = global
  uint8_t source;
  uint32_t pgn;               // for a PDU1 PGN the low byte is 0; the destination has its own field
  uint32_t length;            // payload bytes
  uint8_t payload[8];         // the payload (length <= 8) or the u16 block-heap handle of it
};
static_assert(sizeof(IsoMsg) == 24, "a pool record is 24 bytes");

// A message is named by its pool block; null means no message. Mailboxes carry it as is.
using IsoMsgHandle = TRtkBlock;

// Makes the pool on first use; true when it exists.
bool isoMsgPoolReady();
// isoMsgAllocEx with waiting: waits for a free record, and retries the payload buffer every
// 10 ms while the block heap cannot give it. Lengths above ISOMSG_MAX_LENGTH give null.
IsoMsgHandle isoMsgAlloc(uint32_t length, uint16_t block);
// A message of length bytes: status 0, length set, every other field the caller's to fill. A
// length above 8 takes the given block-heap buffer (block != 0, no copy; the message owns it
// from now on) or allocates one. Without wait null when no record or buffer is free right now;
// a buffer it allocated itself is then freed again.
IsoMsgHandle isoMsgAllocEx(uint32_t length, uint16_t block, bool wait);
// Frees the payload buffer (length above 8) and the record. Null is ignored.
void isoMsgFree(IsoMsgHandle message);
// An independent copy (own payload buffer), waiting for room; null only without memory.
IsoMsgHandle isoMsgClone(IsoMsgHandle message);

// The record of a handle (null for null).
IsoMsg* isoMsg(IsoMsgHandle message);
// The payload: inline for length <= 8, else the block-heap buffer (null when it is missing).
uint8_t* isoMsgData(IsoMsgHandle message);

// Frees every message waiting in the mailbox.
void isoMsgFlushQueue(TRtkMailbox* mailbox);

uint16_t isoMsgPoolFree();
uint16_t isoMsgPoolUsed();
uint16_t isoMsgPoolMaxUsed();
void isoMsgPoolResetMax();

// Probe messages: proprietary A (PGN 0xEF00), byte 0 0xFE = request, byte 1 the level that
// answers it (0 data link, 1 network management, 2 multiplexer server), bytes 3 to 6 a time in
// microseconds; the reply has byte 0 0xFF and goes back to the requester.
constexpr uint32_t ISO_PGN_PROPRIETARY_A = 0xEF00;
constexpr uint8_t ISO_PROBE_REQUEST = 0xFE;
constexpr uint8_t ISO_PROBE_REPLY = 0xFF;
// Whether the message is a probe request of that level with status 0.
bool isoMsgIsProbe(uint8_t level, IsoMsgHandle message);
// For a probe request of that level with status 0: makes it its own reply (byte 0 0xFF,
// addresses and handles swapped) and answers true; otherwise changes nothing.
bool isoMsgTurnProbe(uint8_t level, IsoMsgHandle message);
