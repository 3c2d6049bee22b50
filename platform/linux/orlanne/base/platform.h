// Platform start-up of the terminal program and its periodic 100 ms platform step.
#pragma once

#include <cstdint>

// Init results.
enum PlatformInitResult : uint32_t {
  PLATFORM_OK = 0,
  PLATFORM_NO_PORT_TABLE = 1,
  PLATFORM_NO_CONSOLE_PORT = 2,
  PLATFORM_NO_DATASTORE = 8,
  PLATFORM_NO_DATASTORE_MEMORY = 9,
  PLATFORM_DATASTORE_LOAD_FAILED = 10,
  PLATFORM_NO_FILESTORE = 12,
};

// Brings up the kernel emulation, the console port, the service port, the file store and the
// data store; 0, or the code of the first failure. The arguments are not used.
uint32_t platformInit(int argc, char** argv);
// The 100 ms step: data-store checks and save, file-store flush, OEM defaults once after a first
// start, service-port poll. Returns 0.
uint32_t platformUpdate();
// The exit hook; does nothing.
void platformNoop(uint32_t initResult);
