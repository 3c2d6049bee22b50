// ECU control: the entry of the VT client. The application starts the working set through it and feeds it every event; every message for the working set comes back through it.
//
// Start-up composes the working set's NAME and identification texts and brings up, in a fixed
// order, the stored preferred-VT records, tractor data, ISO system data, the connection manager,
// the encoder's mask history and the application. Afterwards ECU control routes each message
// from the VT to the object-pool control, to the registered command forwarders or to the
// application, turns the working-set master client's transmission reports and protocol events
// into calls of the pool control and of the application, hands the VT's language settings to
// the registered language forwarders, and keeps the data-store items 8 and 89 up to date.
//
// The application (the linking program) hands in its hooks and its event numbers through one
// table, before ecu_ctrlInit. A hook left null is skipped (a missing finalisation hook counts as
// "loading a stored version is allowed", a missing event hook returns 0).
//
// Order of use in the program: conmanwsCreate(1), vtcmdInit(1), ecu_ctrlSetApplication,
// ecu_ctrlInit; then for every event the program's own handling (conmanwsUpdate on the
// message event, conmanwsConnect on each 100 ms event until it succeeds, after which the client
// accepts 0xE600 and 0xFE0F) followed by ecu_ctrlExecuteEvents; ecu_ctrlExit at the end.
// Everything runs on the application's main event thread.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/sysdata/IsoSysData.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"

// The application's side of the VT client.
struct TEcuCtrlApplication {
  // Start-up of the application (first-run flag); false fails ECU control's start-up.
  bool (*applscrInit)(bool firstRun) = nullptr;
  // Completes a created pool; the result allows loading a version the VT stored earlier.
  bool (*applscrFinalizePool)() = nullptr;
  // The pool is active on the VT: the screens may be set up.
  void (*applscrScreenInit)() = nullptr;
  // Every event, after ECU control's own handling; its result is ecu_ctrlExecuteEvents'.
  uint32_t (*applscrExecuteEvents)(uint32_t event, uint32_t parameter) = nullptr;
  // VT input that no command forwarder handled.
  void (*applscrVtInputHandler)(TIsoCommand& record) = nullptr;
  // The VT lost the pool, or a new pool is about to be made: drop every reference into it.
  void (*applscrPoolDeleted)() = nullptr;
  // The transmission report of a message sent with the report flag (other than pool transfers).
  void (*applscrPoolTxDoneHook)(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn,
                                uint32_t length, const uint8_t* data) = nullptr;
  TVtClientEvents events;
  TTecuEventNumbers tractorEvents{0, 0};
  TIsoSysDataEvents sysDataEvents{0, 0};
};

constexpr uint16_t kEcuCtrlNoVt = 65534;
constexpr uint32_t kEcuCtrlUpperNameWord = 0xA00C8200;
constexpr uint32_t kEcuCtrlSpeedItem = 89;
constexpr uint32_t kEcuCtrlAddressItem = 8;

// Hooks and events; the event numbers also go to the pool control and the connection manager.
void ecu_ctrlSetApplication(const TEcuCtrlApplication& application);

bool ecu_ctrlInit(bool firstRun, uint32_t identity);
bool ecu_ctrlInitExt(bool firstRun, uint16_t workingSet, uint32_t upperNameWord, uint32_t identity);
bool ecu_ctrlInitExt2(bool firstRun, uint16_t workingSet, uint32_t upperNameWord, uint32_t identity,
                      uint16_t manufacturerCode, const char* identificationText);
// Stops what the start-up started (tractor and system data, the client) and forgets the pool.
void ecu_ctrlExit();
uint32_t ecu_ctrlExecuteEvents(uint32_t event, uint32_t parameter);

// Command forwarders get every VT message the pool control does not take, in registration order;
// a forwarder registered again stays registered once.
void ecu_ctrlRegisterHandler(IsoVtCmd::CommandForwarder& forwarder);
void ecu_ctrlUnregisterHandler(IsoVtCmd::CommandForwarder& forwarder);
void ecu_ctrlRegisterLangHandler(IsoVtCmd::LangCommandForwarder& forwarder);
void ecu_ctrlUnregisterLangHandler(IsoVtCmd::LangCommandForwarder& forwarder);

// The connection manager's handlers (kind: 0 received, 2 sent, 3 timed out, 4 aborted, 5 protocol event).
void ecu_ctrlDispatchRx(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length,
                        const uint8_t* data, uint8_t kind);
bool ecu_ctrlHandleRequest(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t requestedPgn);
void ecu_ctrlPoolTxDone(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length,
                        const uint8_t* data);
void ecu_ctrlPoolTxFailed(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length,
                          const uint8_t* data);
void ecu_ctrlUpdateSourceAddress();
// The VT's language settings to the pool and the language forwarders (all attributes when forced).
void ecu_ctrlNotifyLanguage(bool force);

// The input object whose entered values (an access code) the receive log shows as "**"; 65535 none.
void ecu_ctrlSetMaskedInput(uint16_t objectId);

// Read-outs.
uint16_t ecu_ctrlGetVtEcuId();
const uint32_t* ecu_ctrlGetName();  // the working set's NAME, two words, low word first
int32_t ecu_ctrlGetSpeedCap();
