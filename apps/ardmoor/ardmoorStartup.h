// The controller service's life from console set-up to shutdown, and the pieces of it that the
// tests run on their own.
#pragma once

#include <csignal>
#include <string>

#include "apps/ardmoor/ardmoorOptions.h"

namespace Ardmoor {

// Cleared by the SIGINT and SIGTERM handlers.
extern volatile sig_atomic_t gRunning;

// The folder of every persistent value of the service: the storage configuration folder.
std::string persistentObjectFolder();

// Moves "PersistentArdmoor*" files of the older layout (the data folder's "configsettings")
// into the storage configuration folder, when that does not exist yet.
void migrateSettings();

// Blocks SIGRTMIN and SIGRTMIN+1, and SIGINT and SIGTERM as well, in the calling thread: every
// thread created afterwards inherits the mask, so that the stop signals reach the main thread
// alone, which waits for them with the mask lifted.
void blockTimerSignals();
void setSignalAction(int signal, void (*handler)(int));
void handleSigInt(int);
void handleSigTerm(int);

int run(const TArdmoorOptions& options);

}  // namespace Ardmoor
