// Splitting of the bus tools' "<folder>/<ifname>" argument.
#include "sim/can/tools/busPath.h"

#include "platform/linux/base/src/can/canSocket.h"

namespace simcan {

bool splitBusPath(const std::string& argument, std::string* folder, std::string* ifname) {
  const size_t slash = argument.rfind('/');
  if (slash == std::string::npos) {
    *folder = libbase::TCanSocket::simulatorFolder();
    *ifname = argument;
  } else {
    *folder = slash == 0 ? std::string("/") : argument.substr(0, slash);
    *ifname = argument.substr(slash + 1);
  }
  return !folder->empty() && libbase::TCanSocket::validInterfaceName(*ifname);
}

}  // namespace simcan
