// Tests of the board's analogue converter: count conversion, pressure-sensor supervision and
// the converter driven through a fake IIO tree.
#include <doctest/doctest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "controller/hardware/src/sensors/embeddedADC.h"
#include "controller/hardware/tests/fakeDevices.h"
#include "controller/hardware/tests/observerProbe.h"

using Ardmoor::EmbeddedADC;

namespace {

const std::string kDev0 = "/sys/bus/iio/devices/iio:device0";

std::vector<std::string> channelNames() {
  std::vector<std::string> names;
  for (int i = 0; i < EmbeddedADC::kChannelCount; ++i) names.push_back(EmbeddedADC::channelName(i));
  return names;
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("converter counts become millivolts at the board's terminals") {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 7}, {366, 2569}, {1000, 7020}, {4095, 28750}, {-1, -7}};
    for (const auto& c : cases) {
      CAPTURE(c.first);
      CHECK(EmbeddedADC::countToMillivolt(c.first) == c.second);
    }
    // Damaged readings far outside 12 bits convert without overflow.
    CHECK(EmbeddedADC::countToMillivolt(INT_MAX) > 0);
    CHECK(EmbeddedADC::countToMillivolt(INT_MIN) < 0);
  }

  TEST_CASE("the pressure sensor counts as missing from the 41st consecutive low reading") {
    FakeDeviceRoot root;  // no converter: the thread never reads, the readings come from here
    ObserverProbe probe;
    EmbeddedADC adc(&probe);
    enum { kData = 0, kFailure = 1, kTimeOut = 2 };

    adc.processReading(kData, 367);  // 367 is a good reading
    CHECK(adc.getPressureCount() == 367);
    CHECK(adc.popEvent() == EmbeddedADC::kEventPressureCount);

    for (int i = 0; i < 20; ++i) adc.processReading(kData, 366);  // 366 is low
    for (int i = 0; i < 5; ++i) adc.processReading(kTimeOut, 0);  // time-outs neither count nor break the run
    for (int i = 0; i < 19; ++i) adc.processReading(kFailure, 0);  // failed reads are low readings
    CHECK(adc.popEvent() == 0);  // 39 low readings: nothing yet
    CHECK_FALSE(adc.isSensorMissing());
    adc.processReading(kData, 0);
    CHECK(adc.popEvent() == 0);  // the 40th
    adc.processReading(kData, 12);  // the 41st raises the alarm
    CHECK(adc.isSensorMissing());
    CHECK(adc.popEvent() == EmbeddedADC::kEventSensorMissing);
    CHECK(adc.getPressureCount() == 367);  // low readings keep the last good count
    CHECK(probe.count() == 2);             // one notification per event

    const PulsaraError error = adc.popError();
    CHECK(error.code == EmbeddedADC::kErrorSensorMissing);
    CHECK(error.source == 1);
    CHECK(error.kind == 0);
    CHECK(adc.popError().isEmpty());  // handed out once

    adc.processReading(kData, 2000);  // back: found, and a new count
    CHECK_FALSE(adc.isSensorMissing());
    CHECK(adc.popEvent() == EmbeddedADC::kEventPressureCount);

    // A second alarm without a reset queues the event again but adds no record.
    for (int i = 0; i < 41; ++i) adc.processReading(kData, 0);
    CHECK(adc.popEvent() == EmbeddedADC::kEventSensorMissing);
    CHECK(adc.popError().isEmpty());

    // The reset clears the list and the run: 41 more low readings make a new record.
    adc.resetAlarms();
    CHECK_FALSE(adc.isSensorMissing());
    for (int i = 0; i < 40; ++i) adc.processReading(kData, 0);
    CHECK(adc.popEvent() == 0);
    adc.processReading(kData, 0);
    CHECK(adc.popEvent() == EmbeddedADC::kEventSensorMissing);
    CHECK(adc.popError().code == EmbeddedADC::kErrorSensorMissing);
  }

  TEST_CASE("a missing sensor is logged for its first ten low readings and then every thousandth") {
    FakeDeviceRoot root;
    TestFolder folder;
    std::string text;
    {
      StdoutCapture output(folder / "stdout.txt");
      {
        EmbeddedADC adc(nullptr);
        for (int i = 0; i < 2001; ++i) adc.processReading(0, 12);
        adc.processReading(0, 999);
      }  // its set-up has ended (and logged) once it is gone
      output.waitFor("Pressure Sensor Found. ADC Count = 999");
      output.waitFor("DEVICE DRIVER NOT FOUND");
      text = output.finish();
    }
    auto count = [&](const std::string& needle) {
      size_t n = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
      return n;
    };
    CHECK(count("EmbeddedADC: Pressure Sensor Missing. ADC Count = 12") == 10);
    CHECK(count("EmbeddedADC: Pressure Sensor Still Missing. ADC Count = 12") == 2);  // readings 1001 and 2001
    CHECK(count("Pressure Sensor Found. ADC Count = 999") == 1);
    CHECK(count("adc128s022: FATAL ERROR: DEVICE DRIVER NOT FOUND") == 1);
  }

  TEST_CASE("the converter reads the pressure input and the supply voltages from its IIO device") {
    FakeDeviceRoot root;
    root.addIioDevice(0, "adc128s022", channelNames());
    root.writeFile(kDev0 + "/in_voltage3_PLUS_12V_raw", "1709\n");
    root.writeFile(kDev0 + "/in_voltage1_PLUS_12V_OUT_CAN3_raw", "1000\n");
    FifoWriter node(root.path("/dev/iio:device0"));
    REQUIRE(node.isOpen());

    ObserverProbe probe;
    EmbeddedADC adc(&probe);
    REQUIRE(waitUntil([&] { return adc.isReady(); }));
    CHECK(root.readFile(kDev0 + "/buffer/enable") == "1");
    CHECK(root.readFile(kDev0 + "/buffer/length") == "80");
    for (int i = 0; i < EmbeddedADC::kChannelCount; ++i) {
      CAPTURE(i);
      CHECK(root.readFile(kDev0 + "/scan_elements/" + EmbeddedADC::channelName(i) + "_en") == (i == 4 ? "1" : "0"));
    }
    CHECK(adc.getSupplyVoltage() == EmbeddedADC::countToMillivolt(1709));
    CHECK(adc.getCAN3Voltage() == 7020);
    CHECK(adc.getUSBVoltage() == 0);

    // One scan at a time, each taken before the next is written.
    const uint16_t good = 1500;
    node.write(&good, sizeof(good));
    REQUIRE(probe.waitForCount(1));
    CHECK(adc.getPressureCount() == 1500);
    CHECK(adc.popEvent() == EmbeddedADC::kEventPressureCount);

    const uint16_t low = 100;
    for (int i = 0; i < 41; ++i) {
      node.write(&low, sizeof(low));
      REQUIRE(node.waitDrained());
    }
    REQUIRE(probe.waitForCount(2));
    CHECK(adc.popEvent() == EmbeddedADC::kEventSensorMissing);
    CHECK(adc.popError().code == EmbeddedADC::kErrorSensorMissing);
    adc.resetAlarms();

    // The node's writer goes away: no data, which is neither a reading nor an alarm.
    node.closeEnd();
    threadfunc::sleep(300);
    CHECK_FALSE(adc.isSensorMissing());
    CHECK(probe.count() == 2);
  }

  TEST_CASE("without a converter the driver answers its getters and stops promptly") {
    FakeDeviceRoot root;
    ObserverProbe probe;
    {
      EmbeddedADC adc(&probe);
      threadfunc::sleep(20);
      CHECK_FALSE(adc.isReady());
      CHECK(adc.getSupplyVoltage() == 0);
      CHECK(adc.popEvent() == 0);
      CHECK(adc.popError().isEmpty());
    }
    CHECK(probe.count() == 0);
  }
}
