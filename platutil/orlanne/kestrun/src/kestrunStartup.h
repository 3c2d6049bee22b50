// kestrun's start-up (banner, platform, drivers, serial ports, serial command link, handler
// registration) and one pass of its 10 ms main loop.
#pragma once

#include <atomic>

// Steps 1 to 12 of the start-up; returns the platform code found.
int kestrunStartup();
// One pass of the main loop: the I/O extender's update, 10 ms of sleep, the serial link's poll.
void kestrunLoopStep();
// Runs the main loop until the flag is set (the program passes one that is never set).
void kestrunRun(const std::atomic<bool>& stop);
