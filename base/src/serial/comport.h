// Serial port layer: four numbered byte-stream ports over exchangeable drivers, plus the alert log.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Driver commands (the request's command number).
enum ComDriverCommand : uint32_t {
  COM_OPEN = 0,
  COM_CAPABILITIES = 1,     // argument: ComDriverCaps*
  COM_RESET = 2,
  COM_SET_LINE = 3,         // argument: uint32_t[4] {baud, data bits, parity, stop bits}
  COM_START_TX = 4,         // argument: const uint8_t* first byte to send
  COM_TX_DONE = 5,
  COM_GET_STATUS = 6,       // argument: uint32_t* status
  COM_RX_BUFFER_SIZE = 7,   // argument in: requested size; out: the size the driver uses
  COM_TX_BUFFER_SIZE = 8,
  COM_RX_WAITING = 9,       // argument out: count
  COM_TX_PENDING = 10,      // argument out: count
  COM_GET_BYTE = 11,        // argument out: the byte
  COM_WRITE_BLOCK = 12,     // argument: ComWriteBlock*
};

// One driver request: the command and one argument word (a value, or a pointer on this machine's width).
struct ComDriverRequest {
  uint32_t command;
  uintptr_t argument;
};

using ComDriverEntry = bool (*)(ComDriverRequest* request, uint32_t driverHandle);
using ComByteFunction = bool (*)(uint8_t* byte, uint32_t driverHandle);
using ComPortHandler = void (*)(uint16_t port);

// What a driver reports for COM_CAPABILITIES: mode (low byte) and its optional byte functions.
struct ComDriverCaps {
  uint32_t mode;
  ComByteFunction readByte;
  ComByteFunction writeByte;
};

struct ComWriteBlock {
  const uint8_t* data;
  uint16_t length;
};

// Status and error bits.
constexpr uint32_t COM_STATUS_TX_READY = 0x00400000u;
constexpr uint32_t COM_STATUS_RX_READY = 0x00800000u;
constexpr uint32_t COM_ERROR_RX_OVERFLOW = 0x01000000u;
constexpr uint32_t COM_ERROR_TX_REFUSED = 0x02000000u;

constexpr uint16_t COMPORT_COUNT = 4;
constexpr size_t COMPORT_MAX_FORMAT = 249;     // longest accepted format text
constexpr size_t COMPORT_MAX_TEXT = 250;       // longest formatted text; longer output is cut
constexpr size_t COMPORT_TEXT_LIMIT = 400;     // the largest limit a program may set

// Limits of the formatted print for the whole program (the multiplexer's build takes 399 and
// 400); the text limit is cut to COMPORT_TEXT_LIMIT. Set at start-up, before any print.
void comportSetPrintLimits(size_t maxFormat, size_t maxText);

bool comportInit();
uint16_t comportCount();
bool comportOpen(uint16_t port, ComDriverEntry driverEntry, uint16_t rxSize, uint16_t txSize,
                 ComPortHandler* rxHandler, ComPortHandler* txHandler, uint32_t driverHandle);
bool comportClose(uint16_t port);
bool comportSetParameters(uint16_t port, uint32_t baudCode, uint32_t dataBitsCode, uint32_t parityCode,
                          uint32_t stopBitsCode);
uint8_t comportGetChar(uint16_t port);
uint16_t comportAvailable(uint16_t port);
bool comportWrite(uint16_t port, const void* data, uint16_t length);
uint16_t comportTxPending(uint16_t port);
uint32_t comportGetErrors(uint16_t port);
bool comportReset(uint16_t port);
bool comportGetStatus(uint16_t port, uint32_t* status);
bool comportPrintf(uint16_t port, uint8_t waitFlag, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool comportVprintf(uint16_t port, uint8_t waitFlag, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Handlers that a ring-mode driver calls: after receiving a byte, after sending one, or when polled.
void comportRxHandler(uint16_t port);
void comportTxHandler(uint16_t port);
void comportPollHandler(uint16_t port);

// Alerts: reports of a condition in the code, handed to up to eight handlers.
using AlertHandler = int (*)(const char* versionText, const char* sourceFile, int line, const char* dataText,
                             double x, double y);
constexpr size_t ALERT_HANDLER_COUNT = 8;

bool alertRegisterHandler(AlertHandler handler);
int alertRaise(const char* sourceFile, int line, const char* dataText, double x, double y);
// Raises the alert, then halts the calling thread for good (the rest of the process goes on).
[[noreturn]] void alertFatal(const char* sourceFile, int line, const char* dataText, double x, double y);
// The standard handler: prints the alert on the service port while it is free for text.
int alertLog(const char* versionText, const char* sourceFile, int line, const char* dataText, double x, double y);

// Table search helpers: compare(key, element) returns <0, 0 or >0.
using TableCompare = int (*)(const void* key, const void* element);
const void* tableSearchLinear(const void* base, uint16_t count, uint16_t elementSize, TableCompare compare,
                              const void* key);
const void* tableSearch(const void* base, uint16_t count, uint16_t elementSize, TableCompare compare,
                        const void* key);
