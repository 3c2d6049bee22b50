// Network management of the programs over the multiplexer client: the table of the program's
// own control functions with the identification data glenrick publishes for them, one
// numbering of local and remote control functions (ECU ids), look-ups, sending, and forwarding
// queues that deliver chosen parameter groups as received-message records into mailboxes.
//
// ECU ids: 0 .. length-1 are the local control functions; length + h is the remote control
// function with the multiplexer handle h; 0xFFFE (none) and 0xFFFF (all) pass unchanged.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "protocol/ISO11783/base/src/names/adrTableEntry.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

// The compliance certification record of a local control function (mux command 1007).
struct TNetmanCertification {
  uint8_t year = 14;
  uint8_t revision = 7;
  uint8_t laboratoryType = 0;
  uint16_t laboratoryId = 0;  // 0 here means the maker's own manufacturer code
  uint32_t certificationTypes = 128;
  uint16_t referenceNumber = 0;
};

typedef void (*TNetmanTableCallback)(void* argument, const Isobus::AdrTableEntry& entry);

// Table and identification. Operations on an index beyond the table do nothing and return true
// (netmanSetCfData false).
bool netmanCreate(uint16_t count);
uint16_t netmanTableLength();
uint16_t netmanAttachClient(uint16_t index, DorezuDezez::IsobusMuxClient* client);
bool netmanSetCfIdentification(uint16_t index, const char* partNumber, uint32_t serialNumber, const char* type,
                               const char* manufacturerName, const char* location, const char* hardwareId);
bool netmanSetCfIdentification(uint16_t index, const char* partNumber, uint32_t serialNumber, const char* type,
                               const char* manufacturerName, const char* location);
bool netmanSetCfIdentification(uint16_t index, const char* partNumber, uint32_t serialNumber, const char* location);
bool netmanSetCfText(uint16_t index, bool clear, const char* text);
bool netmanSetCfCertification(uint16_t index, const TNetmanCertification* record);
bool netmanSetCfStrings(uint16_t index, const char* a, const char* b, const char* c);
bool netmanSetCfFlag(uint16_t index, uint8_t flag);
bool netmanSetCfData(uint16_t index, const uint8_t* data, uint16_t length);
bool netmanSetMode(uint32_t mode, uint16_t value);

// Numbering and look-ups through the default control function's client.
uint16_t netmanHandleToEcuId(uint16_t handle);
uint16_t netmanEcuIdToHandle(uint16_t ecuId);
uint16_t netmanFindEcuByName(const TIsoName& name, int ignored = 0);
uint16_t netmanFindEcuByNameMasked(const TIsoName& name, const TIsoName& mask);
uint16_t netmanFindEcuByAddress(uint8_t address);
uint16_t netmanGetLastEcuId();
bool netmanGetCfValue(uint16_t ecuId);
uint8_t netmanGetAddress(uint16_t ecuId);
void netmanGetName(uint16_t ecuId, uint32_t& low, uint32_t& high);
bool netmanHasManufacturer(uint16_t ecuId, uint16_t manufacturer);
bool netmanIsOwnManufacturer(uint16_t ecuId);
bool netmanHasFunction(uint16_t ecuId, uint8_t function);
void netmanPrintMuxAddressTable();

// Sending. A non-zero buffer handle supplies the data and is freed afterwards in every case
// (also when the source has no client).
bool netmanSend(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length, bool flag,
                const uint8_t* data, uint16_t buffer, bool blocking);
bool netmanSendLocal(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length, bool flag,
                     const uint8_t* data, uint16_t buffer);
bool netmanSendAck(uint8_t control, uint16_t destination, uint16_t source, uint8_t groupFunction, uint8_t address,
                   uint32_t pgn, bool blocking);

// Receiving: each registration forwards its PGNs into the mailbox (mailboxes carry
// received-message handles, rxstore/isoMsgStore.h). Before a client is attached it waits.
bool netmanRegisterSysDataQueue(TRtkMailbox* mailbox);
bool netmanRegisterTractorQueue(TRtkMailbox* mailbox);
bool netmanRegisterProcessDataQueue(TRtkMailbox* mailbox);
bool netmanRegisterFileServerQueue(TRtkMailbox* mailbox);
bool netmanRegisterGnssQueue(TRtkMailbox* mailbox);
bool netmanRegisterPgn1280Queue(TRtkMailbox* mailbox);
bool netmanRegisterProprietaryQueue(TRtkMailbox* mailbox, uint32_t manufacturer, uint32_t function);

// Callbacks of address-table changes (on the client's receive thread).
bool netmanAddTableCallback(TNetmanTableCallback function, void* argument);
void netmanReplayTable();
// The slots other modules may connect to: NAME of an ECU id, ECU id of a NAME.
libbase::SlotRef<unsigned short, TIsoName&>& netmanNameSlot();
libbase::SlotRef<TIsoName const&, unsigned short&>& netmanEcuIdSlot();

// Counters of the forwarding queues: packets dropped because they could not be converted.
uint32_t netmanDroppedCount();
// Stops and joins every forwarding thread, forgets the table, the queues and the callbacks: for
// the end of a program or of a test. Mailboxes and the client stay with their owners.
void netmanShutdown();
