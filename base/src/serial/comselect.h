// Service port selection: debug text and text commands on the service port, hand-over to the protocol.
#pragma once

#include <cstdarg>
#include <cstdint>

using ComselectSessionHandler = void (*)(uint32_t port);
using ComselectCommandHandler = bool (*)(uint8_t byte);
using ComselectIdentAction = void (*)(uint16_t index);

constexpr uint32_t COMSELECT_DETECT = 0;     // debug text and text commands
constexpr uint32_t COMSELECT_PROTOCOL = 1;   // serial service protocol session
constexpr uint32_t COMSELECT_EXTERNAL = 2;   // session run by the registered session handler
constexpr int32_t COMSELECT_WINDOW_MS = 2000;

void comselectInit(uint32_t port);
// Back to the state of a program that has just started (text commands on, no handlers, no
// session): the selection is entered once per program, and each test starts as a fresh one.
void comselectResetForTest();
void comselectPoll();
// Consumes every waiting byte; 1 when the protocol's start sequence was seen in this call.
uint32_t comselectDetect(bool reset, bool startOnly);
bool comselectIsIdle();
uint32_t comselectGetState();
bool comselectWrite(const void* data, uint16_t length);
void comselectSetMask(uint16_t mask);
uint16_t comselectGetMask();
bool comselectPrintf(uint8_t waitFlag, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool comselectPrintfMask(uint8_t waitFlag, uint16_t mask, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool comselectVprintfMask(uint8_t waitFlag, uint16_t mask, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
void comselectSendIdentification(uint16_t n);
void comselectSetIdentification(uint16_t idA, uint16_t idB, uint32_t idC, const char* const* texts,
                                ComselectIdentAction action);
void comselectSetSessionHandler(ComselectSessionHandler handler);
void comselectSetCommandHandler(ComselectCommandHandler handler);
void comselectSetPort(uint32_t port);
bool comselectSetMode(uint32_t mode);

// The multiplexer's build: the byte that ends a "cd" command (its CAN frame monitor), and no
// serial service protocol (a detected start sequence silences the debug text, nothing more).
using ComselectMonitorCommand = void (*)(uint8_t byte);
void comselectSetMonitorCommand(ComselectMonitorCommand handler);
void comselectSetProtocolEnabled(bool enabled);
