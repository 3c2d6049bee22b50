// Fixed platform paths (/sys, /dev, /proc, /media, /etc/network, /usr/local/update) below one root,
// so that tests and the run command can give every program a fake device tree of their own.
#pragma once

#include <string>

namespace filefunc {

// The root that every fixed platform path is placed under: the folder named by NOZZLE_SYSROOT,
// or empty (the real "/") when the variable is unset or empty. Read once per process.
const std::string& deviceRoot();

// The given absolute platform path ("/sys/class/gpio/gpio64/value") below the device root.
// A relative path is returned unchanged: only fixed platform paths move.
std::string devicePath(const std::string& absolutePath);

// Replaces the root for the rest of the process (tests; "" restores the real root).
void setDeviceRootForTest(const std::string& root);

}  // namespace filefunc
