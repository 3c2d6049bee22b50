// The CAN socket interface: interface names, the choice of back-end and clear errors when a bus is missing.
#include "platform/linux/base/src/can/canSocket.h"

#include <doctest/doctest.h>

#include <stdlib.h>

#include <string>

#include "tests/support/testFolder.h"

using libbase::TCanSocket;

TEST_SUITE("sockets") {

TEST_CASE("CAN interface names are checked before any socket is made") {
  for (const char* good : {"can0", "vcan3", "a", "can-bus.15xyzw"}) {
    CAPTURE(good);
    CHECK(TCanSocket::validInterfaceName(good));
  }
  for (const char* bad : {"", ".", "..", "../can0", "a/b", "sixteen-chars-xx"}) {
    CAPTURE(bad);
    CHECK_FALSE(TCanSocket::validInterfaceName(bad));
    std::string error;
    CHECK_FALSE(TCanSocket::openKernel(bad, &error));
    CHECK(error.find("not a valid CAN interface name") != std::string::npos);
    CHECK_FALSE(TCanSocket::openSimulated("/tmp", bad, &error));
  }
}

TEST_CASE("SIMCAN_DIR selects the simulator and a missing bus is reported by name") {
  TestFolder folder;
  ::unsetenv("SIMCAN_DIR");
  CHECK_FALSE(TCanSocket::simulatorSelected());
  std::string error;
  // This machine's kernel may lack CAN altogether; either way the reason names the interface.
  CHECK_FALSE(TCanSocket::open("nozzlecan9", &error));
  CHECK(error.rfind("nozzlecan9: ", 0) == 0);

  ::setenv("SIMCAN_DIR", folder.path().c_str(), 1);
  CHECK(TCanSocket::simulatorSelected());
  CHECK(TCanSocket::simulatorFolder() == folder.path());
  CHECK_FALSE(TCanSocket::open("can0", &error));
  CHECK(error == "can0: no such CAN interface (no simulated bus at " + folder.path() + "/can0)");
  ::setenv("SIMCAN_DIR", "", 1);
  CHECK_FALSE(TCanSocket::simulatorSelected());
  ::unsetenv("SIMCAN_DIR");
  CHECK(std::string(libbase::canResultText(libbase::TCanResult::NoBuffers)) == "no buffers");
}

}  // TEST_SUITE
