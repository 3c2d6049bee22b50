// The "<folder>/<ifname>" argument of the bus tools, split into the simulator folder and the interface.
#pragma once

#include <string>

namespace simcan {

// "/tmp/bus/can0" -> folder "/tmp/bus", interface "can0"; a bare "can0" takes the folder from
// SIMCAN_DIR. False when no folder results or the interface name is not valid.
bool splitBusPath(const std::string& argument, std::string* folder, std::string* ifname);

}  // namespace simcan
