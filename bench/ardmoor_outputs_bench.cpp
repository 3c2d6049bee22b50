// Benchmark of the nozzle output computation of one regulation step: 144 locations, a
// 10-segment application-rate profile in mode 6, turn compensation and background spray on.
// Prints the processor time per call and the segments handed to the drivers per step; run it
// under "valgrind --tool=callgrind" for the instructions per call (calls: line below).
//
//   ardmoor_outputs_bench [calls, default 20000]
// link: ctrlservice ctrlregulation ctrlhw ctrlbase ipc pulsara base linuxbase rtkernel
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "controller/hardware/src/turn/turnCompensation.h"
#include "controller/regulation/src/pulsaraRegulation.h"
#include "controller/service/src/service/nozzleOutputs.h"

namespace {

double cpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 20000;
  if (calls <= 0) {
    std::fprintf(stderr, "usage: ardmoor_outputs_bench [calls]\n");
    return 2;
  }
  Ardmoor::PulsaraRegulation regulation(nullptr);
  regulation.setPressureTargets(3000, 600, 6000);
  regulation.setActualPressure(3000);
  Ardmoor::TurnCompensation turn;
  turn.setNumberOfLocations(144);
  turn.setNozzleSpacing(25);
  turn.setActive(true);
  turn.setVehicleSpeed(3500, false);
  turn.setAngularRate(8.0f);

  Ardmoor::TNozzleOutputInputs in;
  in.mode = 6;
  in.locationCount = 144;
  in.minimumDuty = 353;
  in.locationStates.setRange(0, 144, true);
  in.locationStates.setSize(144);
  for (uint32_t i = 0; i < 144; i += 3) in.spotSprayStates.set(i, true);
  in.spotSprayStates.setSize(144);
  in.stdTC = in.advTc = in.rateAdj = true;
  in.turnCompensationActive = true;
  in.backgroundSpray = true;
  in.backgroundFactor = 0.4;
  in.regulationOutput = 620;
  in.targetPressure = 3000;
  in.actualPressure = 3100;
  // Rates that put the ten segments between duty 400 and 760, so that none is cut at a limit.
  const double dutyPerFlow = regulation.getDutyForFlow(1e6) / 1e6;
  const double flowPerRate = 0.01 * turn.getLocationValue(0, true);
  const double ratePerDuty = dutyPerFlow > 0 && flowPerRate > 0 ? 1.0 / (dutyPerFlow * flowPerRate) : 1000.0;
  for (uint16_t s = 0; s < 10; ++s) {
    const uint16_t first = static_cast<uint16_t>(1 + s * 144 / 10);
    const uint16_t last = static_cast<uint16_t>((s + 1) * 144 / 10);
    in.applicationRateProfile.setApplRate(first, last, static_cast<uint32_t>((400 + 40 * s) * ratePerDuty),
                                          static_cast<uint32_t>((420 + 40 * s) * ratePerDuty));
  }

  uint64_t segments = 0;
  const double start = cpuSeconds();
  for (long i = 0; i < calls; ++i) {
    const Ardmoor::TNozzleOutputs out = Ardmoor::computeNozzleOutputs(in, regulation, turn);
    segments += out.background.getSegmentCount() + out.pwm.getSegmentCount();
    in.flowValue = out.flowValue;
  }
  const double elapsed = cpuSeconds() - start;
  std::printf("nozzle_outputs_calls: %ld calls\n", calls);
  std::printf("nozzle_outputs_time_per_call: %.2f us\n", elapsed * 1e6 / static_cast<double>(calls));
  std::printf("nozzle_outputs_segments_per_step: %.1f segments\n",
              static_cast<double>(segments) / static_cast<double>(calls));
  return 0;
}
