// The object-pool control: takes the working set's pool from the moment a VT is available to the moment it is active there, and keeps it there.
//
// It asks the VT for the versions it has stored, deletes stale ones, loads a stored version or
// uploads the pool, adds a language pool, ends with End of Object Pool, stores the version, and
// tells the application that its screens may be set up; later it sends sub pools (objects made
// after the upload) and language pools when the VT's language changes, and pages soft-key masks.
//
// The negotiation with one VT is one 32-bit state word (op_ctrlGetStateFlags, bits below); every
// step is an ordinary function called on the application's main event thread: by ECU control
// when the connection manager reports a new VT or the loss of the pool, when a VT response or a
// transfer report arrives, and for every event of the queue. Nothing here locks.
//
// Ownership: the module owns the main pool, the language pool and the short-lived upload pools.
// The main pool is replaced when a VT connects (the previous one is deleted first); whoever
// holds objects or ids of it (widgets, masks, the menu) is told through the application's
// pool-deleted hook before that happens, and rebinds after the next creation.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/objpool/src/pool/objPoolDescriptor.h"

class ObjectPool;

// ---- the state word ----
enum : uint32_t {
  OPCTRL_SF_GET_VERSIONS_PENDING = 0x1,
  OPCTRL_SF_VERSIONS_CHECKED = 0x2,
  OPCTRL_SF_VERSION_MATCH = 0x4,
  OPCTRL_SF_POOL_FINALIZED = 0x8,
  OPCTRL_SF_LOAD_ALLOWED = 0x10,
  OPCTRL_SF_LOAD_REQUESTED = 0x20,
  OPCTRL_SF_STORE_AFTER_UPLOAD = 0x40,
  OPCTRL_SF_STORE_REQUESTED = 0x80,
  OPCTRL_SF_EOOP_PENDING = 0x100,
  OPCTRL_SF_LANGUAGE_CHANGE_PENDING = 0x200,
  OPCTRL_SF_DELETE_STORED_VERSIONS = 0x400,
  OPCTRL_SF_INIT_COMPLETED = 0x800,
  OPCTRL_SF_VT_CONNECTED = 0x1000,
  OPCTRL_SF_MAIN_POOL_PENDING = 0x10000,
  OPCTRL_SF_WS_OBJECT_PENDING = 0x20000,
  OPCTRL_SF_LANGUAGE_POOL_PENDING = 0x40000,
  OPCTRL_SF_SUB_POOL_PENDING = 0x80000,
  OPCTRL_SF_MAIN_POOL_SENDING = 0x100000,
  OPCTRL_SF_WS_OBJECT_SENDING = 0x200000,
  OPCTRL_SF_LANGUAGE_POOL_SENDING = 0x400000,
  OPCTRL_SF_SUB_POOL_SENDING = 0x800000,
  OPCTRL_SF_MEMORY_REQUESTED = 0x1000000,
  OPCTRL_SF_MEMORY_GRANTED = 0x2000000,
  // Survive a new VT and the loss of the pool.
  OPCTRL_SF_KEEP_MASK = 0x10058,
  OPCTRL_SF_SENDING_MASK = 0xF00000,
};

constexpr uint32_t kOpCtrlPreferredVtCount = 5;
constexpr uint32_t kOpCtrlEntryWords = 4;  // NAME low word, NAME high word, time-out, flags
constexpr uint32_t kOpCtrlVtCompleted = 0x1;  // preferred-VT flag: the pool handling was completed once

// The program's built-in pools (not copied: the table lives as long as the program), for instance
// kCorrimalPoolDescriptors of the pool library; the two offset tables are not read here.
void op_ctrlSetPoolDescriptors(const TObjPoolDescriptor* table, uint16_t count);

// ---- the VT's coming and going, events (ECU control) ----
// A VT is ready for the working set: asks for its versions and creates the pool for it.
void op_ctrlNewVtConnected();
// Always true: no pool is carried over to a new VT.
bool op_ctrlCheckPoolForVt();
// The VT lost the pool: the state word keeps only OPCTRL_SF_KEEP_MASK.
void op_ctrlPoolDeleted();
void op_ctrlExecuteEvents(uint32_t event, uint32_t parameter);
// The end of an Object Pool Transfer (true: transmitted).
void op_ctrlObjPoolTxDone(bool success);
// A transfer report as it arrives, with the VT it went to and the message it reports: counts
// only for the transfer that is running now. A transfer whose report does not come in time ends
// as failed; the late report of a transfer given up so, or at a new connection, is dropped.
void op_ctrlObjPoolTxReport(uint16_t receiverEcuId, uint32_t length, const uint8_t* data, bool success);
// A VT response for the pool control (codes 18, 192, 208, 209, 210, 224, 254).
void op_ctrlHandleVtResponse(TIsoCommand* record);
// The VT's Language command arrived.
void op_ctrlHandleLanguageCommand();

// ---- finalisation (ECU control on the pool-ready event) ----
uint8_t op_ctrlGetCreationCount();
// The application finalised the pool; allowLoad: the VT may load a version it stored earlier.
bool op_ctrlPoolIsFinalized(bool allowLoad);

// ---- the application's hooks ----
// Called right after the pool is unpacked, before it is scaled; fetch it with op_ctrlGetObjectPool.
void op_ctrlSetLanguageHook(void (*hook)());
// Called with each new language pool and its language code; false refuses the pool.
void op_ctrlSetFinalizeHook(bool (*hook)(ObjectPool* languagePool, uint16_t languageCode));

// ---- pools and records ----
ObjectPool* op_ctrlGetObjectPool();
ObjectPool* op_ctrlGetLanguagePool();
// The pools of a sub-pool and of a Working Set object upload under way (null: none).
const ObjectPool* op_ctrlGetSubPool();
const ObjectPool* op_ctrlGetWsObjPool();
bool op_ctrlIsPoolCreated();
const uint8_t* op_ctrlGetVtInfo();         // the VT capability record, 16 bytes
const uint8_t* op_ctrlGetStoredRecord6();  // the VT language record, 14 bytes
// Bytes 0-4, 6-10 and 12-15 of two capability records are equal.
bool op_ctrlVtPropertiesEqual(const uint8_t* a, const uint8_t* b);
// 127 without a pool or object.
uint8_t op_ctrlGetObjectType(uint16_t objectId);
// The sizes of the data-store items of the VT client: 4 (16), 5 (20), 6 (14), 7 (8), 11 (80).
uint32_t op_ctrlDataStoreSize(uint32_t item);
// Reads items 4, 6 and 7 and creates the pool for them.
bool op_ctrlInitStoredVersions();
uint32_t op_ctrlGetStateFlags();
uint16_t op_ctrlGetUploadedLanguageCode();
const char* op_ctrlGetPoolVersionLabel();

// ---- language pools, sub pools, soft-key paging ----
bool CreateLanguagePool(uint16_t languageCode);
void op_ctrlChangeLanguage(uint16_t languageCode);
void op_ctrlDeleteLanguagePool();
// Sends the objects created after the upload as one sub pool; false while another transfer or
// the End of Object Pool handshake runs (the ids stay for a later call).
bool op_ctrlUploadPendingSubpool();
bool op_ctrlUploadObjects(const uint16_t* ids, uint16_t count);
// The more key reported an activation: shows the next page of the visible soft-key mask.
bool op_ctrlSyncSoftKeyMask(uint16_t workingSet, uint16_t maskId, uint8_t activationCode);

// ---- version labels and the preferred-VT list ----
// The current 7-character label and its NUL.
void op_ctrlMakeVersionLabel(char* label);
// The label of a program version (major * 100 + minor, letter, patch for the letter '#'), a
// language-file version and a language code, into 8 bytes.
void op_ctrlComposeVersionLabel(char* label, unsigned versionNumber, char letter, uint8_t patch, uint16_t fileVersion,
                                uint16_t languageCode);
bool FindVersionMatch(uint8_t count, const TIsoVersionLabel* labels);
bool op_ctrlLoadStoredVersions(bool clearFirst);
void op_ctrlDeleteStoredPools();
void op_ctrlResetPoolInfo();
const uint32_t* op_ctrlGetPreferredVtList();
uint16_t op_ctrlGetPreferredVtCount();
void op_ctrlSavePreferredVtList();

// ---- steps the module's parts call each other with (public for ECU control and tests) ----
void InitCompleted();
bool UploadPool();
bool PoolIsFinalized();
void PreCreateObjPool(uint16_t languageCode, const uint8_t* capabilities, const uint32_t* vtNameWords);
bool op_ctrlTransferPool(ObjectPool* pool);
void op_ctrlRequestMemory(ObjectPool* pool);
void op_ctrlSendGetMemory(uint32_t bytes);
void op_ctrlSendEndOfObjectPool();

// Deletes the pools and returns every variable to its start value (end of the program, tests).
void op_ctrlReset();
