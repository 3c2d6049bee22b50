// Fuzz target: the record stream of an input-event device as the sensor drivers read it. The
// bytes are cut into records of this machine's size (and, from the same bytes, of the other
// layout), decoded, and fed to a gyroscope's and an accelerometer's processing as their drivers
// do: axis records build the sample, reports process it.
//
// Input: any bytes.
// link: ctrlhw ctrlbase ipc base linuxbase rtkernel
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "controller/hardware/src/input/inputRecord.h"
#include "controller/hardware/src/sensors/embeddedAccelerometer.h"
#include "controller/hardware/src/sensors/embeddedGyroscope.h"
#include "controller/hardware/src/sensors/sensorRecord.h"
#include "fuzz/fuzzSupport.h"

namespace {

using namespace Ardmoor;
using fuzzsupport::expect;

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void feed(const uint8_t* data, size_t size, size_t recordSize) {
  // Short settling and history so that the running states are reached within one input.
  EmbeddedGyroscope gyro(nullptr, 2.0, 2, 0.3, 0.0);
  EmbeddedAccelerometer accel(nullptr, 2.0, 0.3, 0.1);
  Vector3 gyroSample, accelSample;
  for (size_t at = 0; at + recordSize <= size; at += recordSize) {
    InputRecord record;
    expect(decodeInputRecord(data + at, recordSize, record), "a record of a known size was refused");
    if (applySensorRecord(record, 0.00875, gyroSample) == SensorRecord::kReport) gyro.processSample(gyroSample);
    if (applySensorRecord(record, 1.0, accelSample) == SensorRecord::kReport) accel.processSample(accelSample);
    // Every reading is a 32-bit integer: nothing the processing makes of it may leave the reals.
    expect(finite(gyro.getRate()) && finite(accel.getAcceleration()), "a sensor value left the reals");
    gyro.popEvent();
    accel.popEvent();
  }
  gyro.setZeroRate();
  expect(finite(gyro.getZeroRate()) && finite(accel.getStaticAcceleration()), "an average left the reals");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  feed(data, size, kInputRecordSize);
  feed(data, size, kInputRecordSize == kInputRecordSize32 ? kInputRecordSize64 : kInputRecordSize32);
  InputRecord unused;
  expect(!decodeInputRecord(data, 20, unused), "a record of an unknown size was taken");
  return 0;
}
