// kestrun's test command handlers, one per group of commands, each following the handler
// contract of the serial command protocol: (phase, code, data length, frame, reply record).
#pragma once

#include "base/src/serial/serialLink.h"

#include <cstdint>

// The program's identification: its build-for-platform number and version.
constexpr uint8_t KESTRUN_BUILD_FOR_PLATFORM = 161;
constexpr uint8_t KESTRUN_VERSION = 17;

// 0x0000: identification.
bool testHandlerStandard(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                         SerialLinkResult* result);
// 0x2900, 0x2901: console to test mode and back (the latter ends the agent).
bool testHandlerConsole(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                        SerialLinkResult* result);
// 0x2600: the test file on USB stick 0 or 1.
bool testHandlerUsbStick(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                         SerialLinkResult* result);
// 0x0D00, 0x0D01: set and read the clock.
bool testHandlerRtc(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                    SerialLinkResult* result);
// 0x2700: does eth0 or eth1 have an address.
bool testHandlerNetworkAddress(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                               SerialLinkResult* result);
// 0x2400, 0x2402: test pictures.
bool testHandlerDisplay(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                        SerialLinkResult* result);
// 0x2500, 0x2502: touch calibration.
bool testHandlerTouchCalibration(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                                 SerialLinkResult* result);
// 0x0600, 0x0700-0x0704, 0x0800: analogue channels, PWM outputs, board outputs and inputs, GPIOs.
bool testHandlerBoardIo(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                        SerialLinkResult* result);
// 0x2300, 0x2302: I/O-extender registers.
bool testHandlerIoExtender(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                           SerialLinkResult* result);
// 0x0900, 0x0901: CAN test frame and echo.
bool testHandlerSerialCan(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                          SerialLinkResult* result);
// 0x2A02, 0x2B00: accelerometer and gyroscope.
bool testHandlerMems(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                     SerialLinkResult* result);

// The console in test mode (kernel messages at level 7, a raw line without echo), as the start-up
// and command 0x2900 set it.
void consoleToTestMode();

// The USB LEDs of platform code 10: writes the value with "%u\n" to the LED's brightness file.
void serIo_SetLed(const char* path, uint8_t value);

// Switches both MEMS sensors on and starts their reader threads (once).
void SerMems_Init();
// Stops the sensor readers and forgets their values (tests).
void SerMems_Shutdown();
// Stops the CAN echo thread and clears the echo table (tests).
void serialCanShutdown();
// Forgets the one-time opening of the I/O extender by its register test (tests).
void ioExtenderTestReset();
