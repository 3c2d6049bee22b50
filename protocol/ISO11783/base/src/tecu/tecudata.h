// The tractor-ECU data module of the terminal program: speed, direction and distance from the
// tractor's and the GNSS receiver's messages, the choice of the speed source, PTO data and the
// Maintain Power message. Its threads (receive, speed, five time-outs, maintain power) drive the
// engine of tecuEngine.h under one lock; received messages arrive through the network
// management's tractor queue (netmanRegisterTractorQueue).
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/tecu/tecuEngine.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

// The program's event numbers for the module's two events.
struct TTecuEventNumbers {
  uint32_t powerOffState;      // posted with 0 when maintain power starts
  uint32_t vehicleSpeedAlarm;  // 1 raised, 0 cleared
};

// Creates the state and starts the threads; registers the mailbox with the network management.
// A second call while running changes nothing and returns true.
bool tecuInit(const TTecuEventNumbers& events);
// Stops and joins the threads (the program's end, tests). The state stays until the next init.
void tecuShutdown();
// The mailbox the network management delivers into (tests and benchmarks feed it directly).
TRtkMailbox* tecuMailbox();
// Records handled since start and the highest mailbox fill seen.
uint32_t tecuReceivedCount();
uint16_t tecuMailboxHighWater();

uint16_t tecuGetSpeed(bool* reverse = nullptr);
bool tecuIsDirectionValid(bool* reverse = nullptr);
uint32_t tecuGetDistance();
uint8_t tecuGetActiveSpeedSource();
bool tecuIsSimulationActive();
uint16_t tecuGetAutoSpeed();

bool tecuSetSpeedSource(int source);
void tecuSetSpeedLossDelay(uint16_t seconds);
void tecuSetExternalSpeed(uint16_t speed, uint32_t distance, uint8_t direction);
void tecuSetSimulatedSpeed(uint16_t speed, bool reverse);
void tecuSetSimulation(bool on, uint16_t limit);
void tecuExcludeSpeedSource(uint8_t n);
void tecuIncludeSpeedSource(uint8_t n);

uint16_t tecuGetSourceSpeed(uint8_t source);
uint32_t tecuGetSourceDistance(uint8_t source);
uint8_t tecuGetSourceDirection(uint8_t source);
bool tecuIsSourceDirectionValid(uint8_t source, bool* reverse = nullptr);
uint16_t tecuGetSourceSender(uint8_t source);
uint16_t tecuGetSourceSenderAt(uint8_t source, uint16_t index);
bool tecuSelectSourceSender(uint8_t source, uint16_t ecuId);
bool tecuAddSecondarySender(uint16_t ecuId);

uint16_t tecuGetPtoSpeed();

void tecuMaintainEcuPower(uint16_t cfIndex, bool on);
void tecuMaintainActuatorPower(uint16_t cfIndex, bool on);
