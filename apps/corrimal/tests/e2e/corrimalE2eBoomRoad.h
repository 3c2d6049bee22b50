// The road with the real Ardmoor and a nozzle-module chain on its left boom network, brought up to
// Home: shared by the end-to-end cases that need the controller service's own behaviour.
#pragma once

#include <string>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

namespace corrimale2e {

// A VT of 256 colours with all the overview's keys on one page.
inline const std::vector<std::string>& boomRoadVt() {
  static const std::vector<std::string> profile = {"--mask",    "480",   "--graphic", "256",
                                                   "--softkey", "64x64", "--physical-keys", "10"};
  return profile;
}

// Four modules of eight drivers on the left boom network (the 32 locations Ardmoor's boom has),
// with the supply and solenoid current given; then corrimal up to Home, past the initialisation
// alarm that the empty right network and the missing pressure sensor raise at the start.
struct TBoomRoad {
  explicit TBoomRoad(const std::vector<std::string>& measured)
      : chain("sim-nozzlechain", chainArguments(measured), road.folder / "chain", road.folder / "chain.out", {}, true) {
    road.startStacks();
    road.startVt(boomRoadVt());
    road.startArdmoor();
    road.startCorrimal();
  }
  static std::vector<std::string> chainArguments(const std::vector<std::string>& measured) {
    std::vector<std::string> a = {"-i", "can1", "-m", "4", "-n", "8"};
    a.insert(a.end(), measured.begin(), measured.end());
    return a;
  }
  bool home() {
    if (!road.waitOut("ApplscrInit done()", 90000)) return false;
    if (!waitUntil([&] { return road.shownMask() == 2027; }, 60000)) return false;
    return road.vtDo("softkey 5001 click") && waitUntil([&] { return road.shownMask() == kHomeMask; }, 20000);
  }
  TRoad road;
  TProgram chain;
};

}  // namespace corrimale2e
