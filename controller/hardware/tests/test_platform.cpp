// Tests of the hardware platform: device creation per board, the reference vector, rotation
// matrices of the orientations, the platform thread with fake devices, and a platform without
// its thread.
#include <doctest/doctest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "controller/hardware/src/platform/hardwarePlatform.h"
#include "controller/hardware/src/sensors/embeddedADC.h"
#include "controller/hardware/tests/fakeDevices.h"
#include "controller/hardware/tests/observerProbe.h"
#include "controller/hardware/tests/recordCapture.h"
#include "platform/linux/base/src/files/storageDirs.h"

using namespace Ardmoor;

namespace {

std::string referenceFile() { return clStorageCfgDir() + "/PersistentHardwarePlatform_ReferenceVector"; }

// Each test starts without a stored reference vector, or with the given text.
void storeReference(const char* text) {
  std::filesystem::create_directories(clStorageCfgDir());
  if (text == nullptr) std::filesystem::remove(referenceFile());
  else writeText(referenceFile(), text);
}

void checkMatrix(const RotationMatrix& actual, const RotationMatrix& expected, double tolerance = 1e-6) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      CAPTURE(r);
      CAPTURE(c);
      CHECK(actual[r][c] == doctest::Approx(expected[r][c]).epsilon(tolerance).scale(1.0));
    }
}

const RotationMatrix kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const RotationMatrix kHalfTurnX = {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
const RotationMatrix kZero = {};


}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("the board name and revision decide which sensors exist") {
    struct Case {
      const char* name;
      int32_t revision;
      bool gyro, accel;
    };
    const Case cases[] = {{"desktop", 1, false, false}, {"vantry", 0, true, false}, {"vantry", 1, true, true},
                          {"vantry", 2, false, false},  {"vantry", 3, false, false}, {"vantry", 4, true, true},
                          {"vantry", 5, true, false},   {"vantry", 6, false, false}, {"vantry", -1, false, false}};
    FakeDeviceRoot root;  // no event devices: the drivers exist but never report
    storeReference(nullptr);
    for (const Case& c : cases) {
      CAPTURE(c.name);
      CAPTURE(c.revision);
      HardwarePlatform platform(c.name, c.revision, nullptr);
      platform.addEmbeddedGyroscope();
      platform.addEmbeddedAccelerometer();
      platform.addEmbeddedGyroscope();  // a second add leaves the first in place
      CHECK(platform.hasGyroscope() == c.gyro);
      CHECK(platform.hasAccelerometer() == c.accel);
      CHECK(platform.getGyroHistoryTime() == 5.0);
      CHECK(platform.getAngularRate() == 0.0);
      CHECK(platform.getAngularRateAxis(3) == 0.0);
      CHECK(platform.getAccelerationAxis(-1) == 0.0);
      CHECK(platform.getSupplyVoltage() == 0);  // no converter
    }
  }

  TEST_CASE("the reference vector starts as straight up and survives a restart") {
    FakeDeviceRoot root;
    storeReference(nullptr);
    {
      HardwarePlatform platform("desktop", 1, nullptr);
      CHECK(platform.getReferenceVector() == Vector3(0, 0, 1));
    }
    CHECK(readText(referenceFile()) == "0\n0\n1\n");
    storeReference("0.5\n-0.25\n0.75\n");
    HardwarePlatform platform("desktop", 1, nullptr);
    CHECK(platform.getReferenceVector() == Vector3(0.5, -0.25, 0.75));
  }

  TEST_CASE("a damaged stored reference vector is replaced by straight up") {
    FakeDeviceRoot root;
    std::string randomBytes;
    std::mt19937 random(7);
    for (int i = 0; i < 100; ++i) randomBytes += static_cast<char>(random() & 0xFF);
    const struct {
      std::string what;
      std::string content;
    } cases[] = {
        {"random bytes", randomBytes},        {"letters after a number", "0.5abc\n0\n1\n"},
        {"cut", "0.5\n-0.25\n0.7"},         {"two components", "0.5\n0.5\n"},
        {"four components", "0\n0\n1\n1\n"}, {"letters", "abc\n"},
    };
    for (const auto& c : cases) {
      CAPTURE(c.what);
      storeReference(c.content.c_str());
      {
        HardwarePlatform platform("desktop", 1, nullptr);
        CHECK(platform.getReferenceVector() == Vector3(0, 0, 1));
      }
      CHECK(readText(referenceFile()) == "0\n0\n1\n");
    }
  }

  TEST_CASE("each orientation gives its rotation on both board generations") {
    struct Case {
      uint32_t orientation;
      int32_t revision;
      RotationMatrix matrix;
    };
    const RotationMatrix upX = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};   // up along -x
    const RotationMatrix downX = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}; // up along +x
    const RotationMatrix upY = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};   // up along +y
    const RotationMatrix downY = {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}; // up along -y
    const Case cases[] = {
        {1, 3, kIdentity}, {2, 3, kHalfTurnX}, {3, 3, upX},   {4, 3, downX},     {5, 3, upY}, {6, 3, downY},
        {1, 4, kIdentity}, {2, 4, kHalfTurnX}, {3, 4, downX}, {4, 4, upX},       {5, 4, downY}, {6, 4, upY},
        {3, 0, upX},       {4, 5, upX},
    };
    FakeDeviceRoot root;
    storeReference(nullptr);
    for (const Case& c : cases) {
      CAPTURE(c.orientation);
      CAPTURE(c.revision);
      HardwarePlatform platform("desktop", c.revision, nullptr);
      CHECK(platform.getRotationMatrix() == kZero);  // nothing rotates before an orientation is set
      platform.setOrientation(static_cast<Pulsara::Orientation>(c.orientation));
      CHECK(platform.getOrientation() == c.orientation);
      checkMatrix(platform.getRotationMatrix(), c.matrix);
    }
  }

  TEST_CASE("orientations without a reference vector store the value and keep the matrix") {
    FakeDeviceRoot root;
    storeReference(nullptr);
    HardwarePlatform platform("desktop", 1, nullptr);
    platform.setOrientation(Pulsara::OrientationHorizontalLabelDown);
    for (uint32_t orientation : {0u, 8u, 0xFFFFFFFFu, 7u}) {  // 7: no accelerometer on this board
      CAPTURE(orientation);
      platform.setOrientation(static_cast<Pulsara::Orientation>(orientation));
      CHECK(platform.getOrientation() == orientation);
      checkMatrix(platform.getRotationMatrix(), kHalfTurnX);
    }
    platform.resetGyroscope();        // no gyroscope: warned, nothing else
    platform.calculateOrientation();  // no accelerometer: warned, the vector stays
    CHECK(platform.getReferenceVector() == Vector3(0, 0, 1));
  }

  TEST_CASE("the calculated orientation uses the stored reference vector") {
    FakeDeviceRoot root;
    SUBCASE("a vector straight down is a half turn") {
      storeReference("0\n0\n-2\n");
      HardwarePlatform platform("vantry", 1, nullptr);
      platform.addEmbeddedAccelerometer();
      platform.setOrientation(Pulsara::OrientationCalculated);
      checkMatrix(platform.getRotationMatrix(), kHalfTurnX);
    }
    SUBCASE("a measurement of nothing leaves the previous matrix; it counts only in orientation 7") {
      storeReference(nullptr);
      HardwarePlatform platform("vantry", 4, nullptr);
      platform.addEmbeddedAccelerometer();
      platform.setOrientation(Pulsara::OrientationLeftEdgeUp);
      const RotationMatrix before = platform.getRotationMatrix();
      platform.calculateOrientation();  // no samples yet: the static acceleration is (0, 0, 0)
      CHECK(platform.getReferenceVector() == Vector3(0, 0, 0));
      CHECK(platform.getRotationMatrix() == before);
      platform.setOrientation(Pulsara::OrientationCalculated);
      CHECK(platform.getRotationMatrix() == before);
    }
  }

  TEST_CASE("a tilted up direction is turned onto the vertical by an orthonormal matrix") {
    const Vector3 vectors[] = {Vector3(0.1, 0.2, 0.97), Vector3(-0.3, 0.5, -0.8), Vector3(1000, -2000, 30)};
    for (const Vector3& v : vectors) {
      CAPTURE(v.x);
      CAPTURE(v.z);
      RotationMatrix m{};
      REQUIRE(rotationMatrixFor(v, m));
      const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      const Vector3 turned = rotate(m, v);
      CHECK(turned.x == doctest::Approx(0.0).scale(length).epsilon(1e-6));
      CHECK(turned.y == doctest::Approx(0.0).scale(length).epsilon(1e-6));
      CHECK(turned.z == doctest::Approx(length).epsilon(1e-6));
      for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) {
          const double dot = m[r][0] * m[s][0] + m[r][1] * m[s][1] + m[r][2] * m[s][2];
          CHECK(std::isfinite(dot));
          CHECK(dot == doctest::Approx(r == s ? 1.0 : 0.0).scale(1.0).epsilon(1e-6));
        }
      }
    }
    // Within a few ten-thousandths of the vertical the single-precision length comes out shorter
    // than z, so the cosine is above 1: still a finite matrix, right to single precision.
    RotationMatrix nearVertical{};
    REQUIRE(rotationMatrixFor(Vector3(1e-5, 0.0, 1.00000005), nearVertical));
    const Vector3 turned = rotate(nearVertical, Vector3(1e-5, 0.0, 1.00000005));
    CHECK(std::isfinite(turned.x));
    CHECK(std::fabs(turned.x) < 1e-4);
    CHECK(turned.z == doctest::Approx(1.0).epsilon(1e-6));

    RotationMatrix kept = kIdentity;
    CHECK_FALSE(rotationMatrixFor(Vector3(0, 0, 0), kept));
    CHECK_FALSE(rotationMatrixFor(Vector3(NAN, 0, 1), kept));
    CHECK_FALSE(rotationMatrixFor(Vector3(1e-30, 0, 1), kept));  // no axis left in single precision
    CHECK(kept == kIdentity);
  }

  TEST_CASE("the platform rotates sensor samples and writes their records with one header per period") {
    FakeDeviceRoot root;
    storeReference(nullptr);
    root.makeFifo("/dev/input/event0");
    root.makeFifo("/dev/input/event1");
    FifoWriter accelDevice(root.path("/dev/input/event0"));
    FifoWriter gyroDevice(root.path("/dev/input/event1"));
    RecordCapture capture;
    capture.enableStream(kAccelerometerStream, true);
    capture.enableStream(kGyroStream, true);
    HardwarePlatform platform("vantry", 1, nullptr, &capture);
    platform.addEmbeddedAccelerometer();
    platform.addEmbeddedGyroscope();
    platform.setVehicleSpeed(2.5);

    // Gravity along the board's -x: 55 samples give the first reading, not rotated yet.
    accelDevice.write(inputRecordBytes(4, 0, -1000));
    for (int i = 0; i < 55; ++i) accelDevice.write(inputRecordBytes(0, 0, 0));
    REQUIRE(capture.waitForLines("04,", 2));
    CHECK(platform.getAccelerationAxis(0) == 0.0);  // before the first orientation: all 0
    CHECK(capture.lines("04,")[0] ==
          "04, raw X, raw Y, raw Z, filter X, filter Y, filter Z, rotate X, rotate Y, rotate Z, speed\r\n");
    CHECK(capture.lines("04,")[1] == "04, -1000,     0,     0,  -993,     0,     0,     0,     0,     0,  2.50\r\n");

    // Vertical with the connectors up: the board's -x is up on revision 1.
    platform.setOrientation(Pulsara::OrientationVerticalConnectorsUp);
    accelDevice.write(inputRecordBytes(0, 0, 0));
    REQUIRE(capture.waitForLines("04,", 3));
    CHECK(platform.getAccelerationAxis(2) > 990.0);  // now along the vehicle's vertical
    CHECK(std::fabs(platform.getAccelerationAxis(0)) < 1e-3);

    // Switched off and on again: the next line comes with a header again.
    capture.enableStream(kAccelerometerStream, false);
    accelDevice.write(inputRecordBytes(0, 0, 0));
    REQUIRE(accelDevice.waitDrained());
    threadfunc::sleep(50);
    capture.enableStream(kAccelerometerStream, true);
    accelDevice.write(inputRecordBytes(0, 0, 0));
    REQUIRE(capture.waitForLines("04,", 5));
    CHECK(capture.lines("04,")[3].compare(0, 8, "04, raw ") == 0);

    // The gyroscope: a turn about the board's x axis is one about the vertical here, the other way.
    gyroDevice.write(inputRecordBytes(4, 0, 1000));
    for (int i = 0; i < 775; ++i) gyroDevice.write(inputRecordBytes(0, 0, 0));
    REQUIRE(capture.waitForLines("03,", 2));
    CHECK(capture.lines("03,")[0].compare(0, 8, "03, raw ") == 0);
    CHECK(capture.lines("03,")[1].compare(0, 27, "03,  8.750,  0.000,  0.000,") == 0);
    for (int i = 0; i < 100; ++i) gyroDevice.write(inputRecordBytes(4, 0, 2000));
    for (int i = 0; i < 200; ++i) gyroDevice.write(inputRecordBytes(0, 0, 0));
    REQUIRE(gyroDevice.waitDrained());
    REQUIRE(waitUntil([&] { return platform.getAngularRate() < -7.0; }));
    CHECK(platform.getAngularRate() == platform.getAngularRateAxis(2));
    CHECK(capture.lines("03,").size() >= 3);
    platform.resetGyroscope();  // from the history: the rate falls back towards 0
  }

  TEST_CASE("the platform passes the converter's pressure counts and alarms to its observer") {
    FakeDeviceRoot root;
    storeReference(nullptr);
    std::vector<std::string> channels;
    for (int i = 0; i < EmbeddedADC::kChannelCount; ++i) channels.push_back(EmbeddedADC::channelName(i));
    root.addIioDevice(0, "adc128s022", channels);
    root.writeFile("/sys/bus/iio/devices/iio:device0/in_voltage3_PLUS_12V_raw", "1709\n");
    FifoWriter node(root.path("/dev/iio:device0"));
    ObserverProbe probe;
    HardwarePlatform platform("desktop", 1, &probe);
    platform.addEmbeddedADC();
    platform.addEmbeddedADC();
    CHECK(platform.hasADC());

    auto feed = [&](uint16_t sample) {
      node.write(&sample, sizeof(sample));
      REQUIRE(node.waitDrained());
    };
    REQUIRE(waitUntil([&] { return root.readFile("/sys/bus/iio/devices/iio:device0/buffer/enable") == "1"; }));
    CHECK(platform.getSupplyVoltage() == EmbeddedADC::countToMillivolt(1709));
    feed(1200);
    REQUIRE(probe.waitForCount(1));
    CHECK(platform.popEvent() == HardwarePlatform::kEventPressureCount);
    CHECK(platform.getPressureCount() == 1200);
    feed(1200);  // the same count again: no new event
    feed(1300);
    REQUIRE(probe.waitForCount(2));
    CHECK(platform.popEvent() == HardwarePlatform::kEventPressureCount);
    CHECK(platform.getPressureCount() == 1300);
    CHECK(platform.popEvent() == 0);

    for (int i = 0; i < 41; ++i) feed(0);
    REQUIRE(probe.waitForCount(3));
    CHECK(platform.popEvent() == HardwarePlatform::kEventError);
    CHECK(platform.popError().code == EmbeddedADC::kErrorSensorMissing);
    CHECK(platform.popError().isEmpty());
    platform.resetAlarms();
    for (int i = 0; i < 41; ++i) feed(0);  // the converter's list was reset: a new record
    REQUIRE(probe.waitForCount(4));
    CHECK(platform.popEvent() == HardwarePlatform::kEventError);
    CHECK(platform.popError().code == EmbeddedADC::kErrorSensorMissing);
  }

  TEST_CASE("a platform whose thread could not start drops notifications instead of queueing them") {
    FakeDeviceRoot root;
    storeReference(nullptr);
    HardwarePlatform::failThreadStartForTest(true);
    HardwarePlatform platform("desktop", 1, nullptr);
    HardwarePlatform::failThreadStartForTest(false);
    CHECK_FALSE(platform.hasThread());
    for (int i = 0; i < 1000; ++i) platform.update(&platform);
    CHECK(platform.droppedNotifications() == 1000);
    CHECK(platform.popEvent() == 0);
    platform.setOrientation(Pulsara::OrientationHorizontalLabelUp);  // the rest of the platform works
    checkMatrix(platform.getRotationMatrix(), kIdentity);
  }
}
