// Tests of the gyroscope and the accelerometer: processing timelines with the platform's settings,
// the dead band, record decoding, and the chip drivers on fake input devices.
#include <doctest/doctest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controller/hardware/src/sensors/embeddedAccelerometer.h"
#include "controller/hardware/src/sensors/embeddedGyroscope.h"
#include "controller/hardware/src/sensors/inputAccelerometer.h"
#include "controller/hardware/src/sensors/inputGyroscopes.h"
#include "controller/hardware/src/sensors/sensorRecord.h"
#include "controller/hardware/tests/fakeDevices.h"
#include "controller/hardware/tests/observerProbe.h"

using namespace Ardmoor;

namespace {

const std::string kGyroSysfs = "/sys/devices/platform/omap2_mcspi.1/spi_master/spi1/spi1.0";
const std::string kAccelSysfs = "/sys/devices/platform/omap2_mcspi.1/spi_master/spi1/spi1.1";


}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("the gyroscope settles and fills its history before its zero rate and first report") {
    ObserverProbe probe;
    EmbeddedGyroscope gyro(&probe, 20.0, 5, 0.3, 0.0);
    CHECK(gyro.getInitCount() == 53);
    CHECK(gyro.getHistoryLength() == 100);
    CHECK(gyro.getSamplePeriod() == doctest::Approx(0.01));
    CHECK(InputGyroscope::pollRateMs(gyro.getSamplePeriod()) == 10);

    const Vector3 constant(2.0, -1.0, 0.5);
    // Oversample 5: four raw samples only accumulate, the fifth makes one processed sample
    // whose raw average is the mean of the five.
    for (double v : {1.0, 2.0, 3.0, 4.0}) gyro.processSample(Vector3(v, 0, 0));
    Vector3 rate, raw;
    gyro.getSample(rate, raw);
    CHECK(raw == Vector3());
    gyro.processSample(Vector3(5.0, 0, 0));
    gyro.getSample(rate, raw);
    CHECK(raw.x == 3.0);

    auto processed = [&](int count) {
      for (int i = 0; i < count * 5; ++i) gyro.processSample(constant);
    };
    processed(53);  // 54 processed samples: settling ends with the 54th
    CHECK(gyro.getState() == EmbeddedGyroscope::kFilling);
    gyro.setZeroRate();  // history not full: nothing changes
    CHECK(gyro.getZeroRate() == Vector3());
    processed(99);  // the 153rd processed sample
    CHECK(gyro.getState() == EmbeddedGyroscope::kFilling);
    processed(1);  // the 154th completes the history: zero rate, not reported
    CHECK(gyro.getState() == EmbeddedGyroscope::kRunning);
    CHECK(gyro.popEvent() == 0);
    CHECK(probe.count() == 0);
    CHECK(gyro.getZeroRate().x == doctest::Approx(2.0).epsilon(0.01));

    processed(1);  // the 155th is the first report, near 0: the zero rate took the constant
    CHECK(gyro.popEvent() == EmbeddedGyroscope::kEventSample);
    CHECK(probe.count() == 1);
    CHECK(std::fabs(gyro.getRate().x) < 0.01);
    CHECK(std::fabs(gyro.getRate().y) < 0.01);

    // A step of the input shows after the filter's lag.
    for (int i = 0; i < 60 * 5; ++i) gyro.processSample(Vector3(12.0, -1.0, 0.5));
    CHECK(gyro.getRate().x == doctest::Approx(10.0).epsilon(0.01));
    CHECK(gyro.popError() == nullptr);
    gyro.clearErrors();
  }

  TEST_CASE("the accelerometer reports from its 55th sample and estimates gravity from the 154th") {
    ObserverProbe probe;
    EmbeddedAccelerometer accel(&probe, 20.0, 0.3, 0.1);
    CHECK(accel.getInitCount() == 53);
    CHECK(accel.getHistoryLength() == 100);
    CHECK(IIS328DQInputAccelerometer::pollRateMs(20.0) == 50);
    CHECK(IIS328DQInputAccelerometer::pollRateMs(0.0) == 50);

    const Vector3 gravity(10.0, -20.0, 1000.0);
    for (int i = 0; i < 54; ++i) accel.processSample(gravity);
    CHECK(accel.popEvent() == 0);
    CHECK(accel.getAcceleration() == Vector3());
    accel.processSample(gravity);  // the 55th: reported, as the 55th filter step
    CHECK(accel.popEvent() == EmbeddedAccelerometer::kEventSample);
    CHECK(accel.getAcceleration().z == doctest::Approx(1000.0).epsilon(0.01));
    CHECK(accel.getAcceleration().z < 1000.0);
    CHECK(accel.getStaticAcceleration() == Vector3());  // history not full yet

    for (int i = 56; i < 154; ++i) accel.processSample(gravity);
    CHECK(accel.getStaticAcceleration() == Vector3());
    accel.processSample(gravity);  // the 154th: 100 filtered values since settling ended
    const Vector3 estimate = accel.getStaticAcceleration();
    CHECK(estimate.z == doctest::Approx(1000.0).epsilon(0.005));
    CHECK(estimate.x == doctest::Approx(10.0).epsilon(0.01));
    CHECK(probe.count() == 100);
    CHECK(accel.popError() == nullptr);
  }

  TEST_CASE("a sensor frequency of 0 gives no history and pass-through filters but never a bad count") {
    EmbeddedAccelerometer accel(nullptr, 0.0, 0.3, 0.0);
    CHECK(accel.getHistoryLength() == 0);
    CHECK(accel.getInitCount() == 0);
    accel.processSample(Vector3(1, 2, 3));  // ends settling
    accel.processSample(Vector3(1, 2, 3));
    CHECK(accel.getAcceleration() == Vector3(1, 2, 3));
    CHECK(accel.getStaticAcceleration() == Vector3());
    EmbeddedGyroscope gyro(nullptr, -5.0, 0, 0.3, 0.0);
    CHECK(gyro.getOversample() == 1);
    CHECK(gyro.getHistoryLength() == 0);
    CHECK(InputGyroscope::pollRateMs(gyro.getSamplePeriod()) == 50);
  }

  TEST_CASE("the dead band zeroes only what lies strictly inside it") {
    struct Case {
      double in, threshold, out;
    };
    const Case cases[] = {{0.05, 0.1, 0.0}, {-0.05, 0.1, 0.0}, {0.1, 0.1, 0.1}, {-0.1, 0.1, -0.1},
                          {0.2, 0.1, 0.2},  {1e-9, 0.0, 1e-9}, {0.0, 0.0, 0.0}};
    for (const Case& c : cases) {
      CAPTURE(c.in);
      Vector3 v(c.in, c.in, c.in);
      applyDeadBand(v, c.threshold);
      CHECK(v == Vector3(c.out, c.out, c.out));
    }
  }

  TEST_CASE("sensor records build up a sample and close it with a report") {
    struct Case {
      uint16_t type, code;
      SensorRecord kind;
      Vector3 after;
    };
    const Case cases[] = {
        {4, 0, SensorRecord::kAxis, Vector3(2, 0, 0)},   {4, 1, SensorRecord::kAxis, Vector3(0, 2, 0)},
        {4, 2, SensorRecord::kAxis, Vector3(0, 0, 2)},   {4, 3, SensorRecord::kIgnored, Vector3()},
        {4, 7, SensorRecord::kIgnored, Vector3()},       {0, 0, SensorRecord::kReport, Vector3()},
        {0, 3, SensorRecord::kDropped, Vector3()},       {0, 1, SensorRecord::kIgnored, Vector3()},
        {3, 0, SensorRecord::kIgnored, Vector3()},
    };
    for (const Case& c : cases) {
      CAPTURE(c.type);
      CAPTURE(c.code);
      InputRecord r;
      r.type = c.type;
      r.code = c.code;
      r.value = 4;
      Vector3 sample;
      CHECK(applySensorRecord(r, 0.5, sample) == c.kind);
      CHECK(sample == c.after);
    }
  }

  TEST_CASE("the gyroscope chip driver sets its attributes and reports rates from its event device") {
    FakeDeviceRoot root;
    root.makeFifo("/dev/input/event1");
    FifoWriter device(root.path("/dev/input/event1"));
    ObserverProbe probe;
    I3G4250DInputGyroscope gyro(&probe, kGyroSysfs, "/dev/input/event1", 20.0, 5, 0.3, 0.0);
    REQUIRE(gyro.isOpen());
    CHECK(root.readFile(kGyroSysfs + "/pollrate_ms") == "10");
    CHECK(root.readFile(kGyroSysfs + "/enable_device") == "1");

    // The axes keep their values between reports: set them once, then report 775 raw samples,
    // 155 processed ones, of which the last is the first reported rate.
    device.write(inputRecordBytes(4, 0, 800));   // 7 deg/s
    device.write(inputRecordBytes(4, 1, -400));
    device.write(inputRecordBytes(4, 2, 0));
    device.write(inputRecordBytes(0, 3, 0));     // dropped records: printed, nothing else
    for (int i = 0; i < 775; ++i) device.write(inputRecordBytes(0, 0, 0));
    REQUIRE(probe.waitForCount(1));
    Vector3 rate, raw;
    gyro.getSample(rate, raw);
    CHECK(raw.x == doctest::Approx(7.0));
    CHECK(raw.y == doctest::Approx(-3.5));
    CHECK(std::fabs(rate.x) < 0.05);
  }

  TEST_CASE("the accelerometer chip driver sets its attributes and reports raw counts") {
    FakeDeviceRoot root;
    root.makeFifo("/dev/input/event0");
    FifoWriter device(root.path("/dev/input/event0"));
    ObserverProbe probe;
    {
      IIS328DQInputAccelerometer accel(&probe, kAccelSysfs, "/dev/input/event0", 20.0, 0.3, 0.1);
      CHECK(root.readFile(kAccelSysfs + "/pollrate_ms") == "50");
      CHECK(root.readFile(kAccelSysfs + "/enable_device") == "1");
      device.write(inputRecordBytes(4, 2, 1000));
      for (int i = 0; i < 55; ++i) device.write(inputRecordBytes(0, 0, 0));
      REQUIRE(probe.waitForCount(1));
      Vector3 acceleration, raw;
      accel.getSample(acceleration, raw);
      CHECK(raw == Vector3(0, 0, 1000));
      CHECK(acceleration.z == doctest::Approx(1000.0).epsilon(0.01));
    }
    // Without a device the driver lives on and never reports.
    IIS328DQInputAccelerometer missing(&probe, kAccelSysfs, "/dev/input/event9", 20.0, 0.3, 0.1);
    CHECK_FALSE(missing.isOpen());
    CHECK(missing.getStaticAcceleration() == Vector3());
  }
}
