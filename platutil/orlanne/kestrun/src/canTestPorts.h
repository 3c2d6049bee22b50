// The production test's CAN ports: the platform's ports registered with the CAN port layer on
// the SocketCAN driver, and the frame access the CAN bus test needs.
#pragma once

#include "platutil/orlanne/kestrun/src/platformDetect.h"
#include "protocol/ISO11783/base/src/can/canPort.h"

#include <cstdint>

// A frame as the CAN port layer carries it.
using TCanTestFrame = CanFrame;

// Sets up the platform's ports (port -> interface as the platform table gives them, receive
// queues of 500 frames).
bool canTestInit(const TPlatformSetUp& setUp);
// True for a port the start-up registered.
bool canTestRegistered(uint8_t port);
bool canTestWrite(uint8_t port, const TCanTestFrame& frame);
// Takes one received frame without waiting; false when none is there.
bool canTestReadNoWait(uint8_t port, TCanTestFrame* frame);
bool canTestBitTiming(uint8_t port, uint8_t code);
// Closes the ports (tests).
void canTestShutdown();
