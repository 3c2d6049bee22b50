// Two glenrick daemons on one simulated bus, with the test's independent log of the bus.
#pragma once

#include "apps/glenrick/tests/busLog.h"
#include "apps/glenrick/tests/glenrickProcess.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

struct TwoNodes {
  explicit TwoNodes(std::vector<std::string> hubArguments = {})
      : hub({"can0"}, hubArguments),
        bus(hub, folder),
        first(folder, {"-n", "-i", "0"}, "first"),
        second(folder, {"-n", "-i", "0"}, "second") {}
  // The hub and the log run, and both daemons said they are running.
  bool up() {
    return hub.running() && bus.ready() && first.waitOutput("DOREZU Dezez is running\n") &&
           second.waitOutput("DOREZU Dezez is running\n");
  }

  SimCanHub hub;
  TestFolder folder;
  TBusLog bus;
  TGlenrick first;
  TGlenrick second;
};
