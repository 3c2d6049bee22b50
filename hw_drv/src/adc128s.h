// Analogue-converter driver: the eight IIO channels of the board's ADC128S022, sampled by a
// reader task at each channel's own period; callers pick up the latest sample and a changed flag.
#pragma once

#include "hw_drv/src/bool8.h"

#include <cstdint>

constexpr int ADC128S_CHANNELS = 8;

// Called on the reader task after each sample, outside the driver's lock.
typedef void (*TAdc128sCallback)(uint32_t argument, uint16_t value);

// Before adc128sInit: no channel file is ever opened and every sample is 0.
void adc128sNoHardware();
// Prepares the channel table, switches the IIO buffer off and starts the reader task; the two
// values are not used. Call it once.
BOOL8 adc128sInit(uint16_t unusedLow, uint16_t unusedHigh);
// Samples the channel every periodMs from now on (0 stops it). False for a channel outside 0-7;
// before adc128sInit the process ends with status 1.
BOOL8 adc128sConfig(int channel, int periodMs, TAdc128sCallback callback, uint32_t argument);
// The latest sample; true when it differs from what the previous call for the channel gave.
// False, value untouched, for a channel outside 0-7.
BOOL8 adc128sRead(int channel, uint16_t* value);

// The channel file of a channel below the device root ("" outside 0-7).
const char* adc128sChannelFile(int channel);

// Stops the reader task, closes the channel files and brings the driver back to its state at
// program start (tests start the driver more than once in one process).
void adc128sShutdown();
