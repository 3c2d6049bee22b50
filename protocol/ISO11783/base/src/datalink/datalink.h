// The data link of glenrick as module functions: one TDataLink (datalinkCore.h) on the CAN port
// that the program selects, brought up by network management with its three mailboxes.
//
//   datalinkSetCanPort(port);            // glenrick's -i port, before the link is up
//   datalinkInit(&tx, &txResp, &rx, 21); // network management: transmit 20, confirmation 100, receive 100
//   datalinkAddAddress(0x26);            // frames to 0x26 are taken from now on
//
// Frames of the link go through the SocketCAN driver's own read and write routines on that port;
// of the CAN port layer only the bit-timing call is used.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/datalink/datalinkCore.h"

// Packets one CTS of this node grants (-c and -C of glenrick), clamped to 16..255; the previous value.
uint32_t datalinkSetTpMaxCts(uint32_t packets);
uint32_t datalinkSetEtpMaxCts(uint32_t packets);
uint32_t datalinkTpMaxCts();
uint32_t datalinkEtpMaxCts();
// Takes the port while the link is not up; false afterwards.
bool datalinkSetCanPort(uint32_t port);
uint32_t datalinkCanPort();
// Stores the mailboxes, sets the port's bit timing for 250 kbit/s and, the first time, starts the
// tasks; every time it starts the watchdog again. False, with no task made, when the transmit or
// the receive mailbox is missing or no bit timing is accepted. Once up, the mailboxes stay.
bool datalinkInit(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive, uint16_t priority);
bool datalinkUp();
// Stops and joins every task (the link is down afterwards and may be brought up again). The
// other module functions must not run meanwhile: network management stops first.
void datalinkShutdown();

bool datalinkAddAddress(uint8_t address);
bool datalinkRemoveAddress(uint8_t address);
bool datalinkBusSilent();
bool datalinkSendFrame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint8_t length,
                       const uint8_t* data);
void datalinkSendSingle(IsoMsgHandle message);
// TDataLink::sendIfIdle on the module's link; false while it is down.
bool datalinkSendIfIdle(IsoMsgHandle message, uint32_t handedOver);
void datalinkFreeMessage(IsoMsgHandle message);
// Frames received, sent and not sent since the link came up (zeros while it is down).
TDataLinkCounts datalinkCounts();
