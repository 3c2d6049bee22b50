// Tests of the IIO device access against a fake device tree.
#include <doctest/doctest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controller/hardware/src/iio/iioDevice.h"
#include "controller/hardware/tests/fakeDevices.h"

namespace {

const std::string kDevices = "/sys/bus/iio/devices";
const std::string kDev0 = kDevices + "/iio:device0";

std::unique_ptr<IIODevice> readyDevice(uint32_t trigger = IIODevice::TRIGGER_HRTIMER) {
  auto device = std::make_unique<IIODevice>("adc128s022", trigger);
  device->waitForSetUp();
  return device;
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("an IIO device is found by its driver name among device 0 to 2") {
    struct Case {
      const char* what;
      std::vector<std::string> names;  // names of iio:device0, 1, ...
      bool ready;
      const char* id;
    };
    const Case cases[] = {
        {"no device at all", {}, false, ""},
        {"device 0 is another driver, device 1 missing", {"other"}, false, ""},
        {"three other drivers", {"a", "b", "c", "adc128s022"}, false, ""},  // device 3 is never searched
        {"found at 1", {"other", "adc128s022"}, true, "iio:device1"},
        {"name inside a longer text", {"spi1.0-adc128s022-x"}, true, "iio:device0"},
    };
    for (const Case& c : cases) {
      CAPTURE(c.what);
      FakeDeviceRoot root;
      for (size_t n = 0; n < c.names.size(); ++n) root.addIioDevice(static_cast<int>(n), c.names[n], {});
      auto device = readyDevice();
      CHECK(device->isReady() == c.ready);
      CHECK(device->deviceId() == c.id);
      if (c.ready) {
        CHECK(device->bufferReadPath() == std::string("/dev/") + c.id);
        CHECK(device->deviceDriverPath() == kDevices + "/" + c.id);
        CHECK(root.readFile(kDevices + "/" + c.id + "/buffer/length") == "80");
      }
    }
  }

  TEST_CASE("the timer trigger is reused when it is the device's and otherwise the next free one is made") {
    struct Case {
      const char* what;
      int existingTriggers;
      const char* current;
      const char* added;    // what add_trigger holds afterwards
      const char* trigger;  // what current_trigger holds afterwards
    };
    const Case cases[] = {
        {"no trigger yet", 0, "", "0", "hrtimertrig0"},
        {"trigger 1 is already the device's", 2, "hrtimertrig1\n", "", "hrtimertrig1\n"},
        {"trigger 0 belongs to something else", 1, "other\n", "1", "hrtimertrig1"},
    };
    for (const Case& c : cases) {
      CAPTURE(c.what);
      FakeDeviceRoot root;
      root.addIioDevice(0, "adc128s022", {});
      for (int k = 0; k < c.existingTriggers; ++k) root.writeFile(kDevices + "/trigger" + std::to_string(k) + "/name", "x\n");
      root.writeFile(kDev0 + "/trigger/current_trigger", c.current);
      auto device = readyDevice();
      REQUIRE(device->isReady());
      CHECK(root.readFile(kDevices + "/iio_hrtimer_trigger/add_trigger") == c.added);
      CHECK(root.readFile(kDev0 + "/trigger/current_trigger") == c.trigger);
    }
  }

  TEST_CASE("other trigger kinds attach nothing and only the sysfs trigger can be fired") {
    for (uint32_t kind : {0u, 2u, 9u}) {
      CAPTURE(kind);
      FakeDeviceRoot root;
      root.addIioDevice(0, "adc128s022", {});
      auto device = readyDevice(kind);
      CHECK(device->isReady());
      CHECK(root.readFile(kDev0 + "/trigger/current_trigger") == "\n");
      CHECK(root.readFile(kDev0 + "/buffer/length") == "80");
    }
    {
      FakeDeviceRoot root;
      root.addIioDevice(0, "adc128s022", {});
      auto timer = readyDevice(IIODevice::TRIGGER_HRTIMER);
      timer->m_scanMaskSet = true;
      CHECK(timer->triggerDevice() == 1);
    }
    // A sysfs trigger left by an earlier run is reused, and fired through its trigger_now.
    FakeDeviceRoot root;
    root.addIioDevice(0, "adc128s022", {});
    root.writeFile(kDevices + "/trigger0/name", "x\n");
    root.writeFile(kDevices + "/trigger0/trigger_now", "");
    root.writeFile(kDev0 + "/trigger/current_trigger", "sysfstrig0\n");
    auto sysfs = readyDevice(IIODevice::TRIGGER_SYSFS);
    CHECK(sysfs->triggerNowPath() == kDevices + "/trigger0/trigger_now");
    sysfs->m_scanMaskSet = true;
    FifoWriter node(root.path("/dev/iio:device0"));
    CHECK(sysfs->triggerDevice() == 0);
    CHECK(root.readFile(kDevices + "/trigger0/trigger_now") == "1");
  }

  TEST_CASE("the buffer is enabled after the scan mask and read with a time-out and disabled again") {
    FakeDeviceRoot root;
    root.addIioDevice(0, "adc128s022", {"in_voltage0", "in_voltage4"});
    auto device = readyDevice();
    REQUIRE(device->isReady());
    uint8_t buffer[IIODevice::kReadSize] = {};

    CHECK(device->enableBuffer() == 1);  // scan mask not set yet
    CHECK(device->readBuffer(buffer) == 1);
    CHECK(root.readFile(kDev0 + "/buffer/enable") == "0\n");

    IIOScanElement elements[3];
    elements[0].name = "in_voltage0";
    elements[1].name = "in_voltage4";
    elements[1].enabled = true;
    elements[2].name = "in_voltage9";  // no such channel: warned, the others are written
    elements[2].enabled = true;
    device->setScanElements(elements, 3);
    CHECK(root.readFile(kDev0 + "/scan_elements/in_voltage0_en") == "0");
    CHECK(root.readFile(kDev0 + "/scan_elements/in_voltage4_en") == "1");
    device->m_scanMaskSet = true;

    FifoWriter node(root.path("/dev/iio:device0"));
    REQUIRE(node.isOpen());
    CHECK(device->enableBuffer() == 0);
    CHECK(root.readFile(kDev0 + "/buffer/enable") == "1");
    root.writeFile(kDev0 + "/buffer/enable", "unchanged");
    CHECK(device->enableBuffer() == 0);  // already on: nothing written
    CHECK(root.readFile(kDev0 + "/buffer/enable") == "unchanged");

    const uint16_t sample = 2048;
    node.write(&sample, sizeof(sample));
    CHECK(device->readBuffer(buffer) == 0);
    uint16_t first = 0;
    std::memcpy(&first, buffer, sizeof(first));
    CHECK(first == 2048);

    const auto start = std::chrono::steady_clock::now();
    CHECK(device->readBuffer(buffer) == 2);  // nothing within 100 ms
    CHECK(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(90));

    CHECK(device->setBufferLength(40) == 0);  // disables the buffer first, and it stays so
    CHECK(root.readFile(kDev0 + "/buffer/enable") == "0");
    CHECK(root.readFile(kDev0 + "/buffer/length") == "40");
  }

  TEST_CASE("a buffer node that cannot be opened is a failure that the next enable retries") {
    FakeDeviceRoot root;
    root.addIioDevice(0, "adc128s022", {});
    root.remove("/dev/iio:device0");
    auto device = readyDevice();
    device->m_scanMaskSet = true;
    uint8_t buffer[IIODevice::kReadSize] = {};
    CHECK(device->enableBuffer() == 1);
    CHECK(device->readBuffer(buffer) == 1);

    root.makeFifo("/dev/iio:device0");
    FifoWriter node(root.path("/dev/iio:device0"));
    CHECK(device->enableBuffer() == 0);
    const uint16_t sample = 1000;
    node.write(&sample, sizeof(sample));
    CHECK(device->readBuffer(buffer) == 0);
  }

  TEST_CASE("an enable that the attribute refuses when it is written out is a failure") {
    FakeDeviceRoot root;
    root.addIioDevice(0, "adc128s022", {});
    root.link("/dev/full", kDev0 + "/buffer/enable");  // every write fails at the flush
    auto device = readyDevice();
    device->m_scanMaskSet = true;
    FifoWriter node(root.path("/dev/iio:device0"));
    CHECK(device->enableBuffer() == 1);
  }

  TEST_CASE("a buffer node whose writer went away reads as no data without spinning") {
    FakeDeviceRoot root;
    root.addIioDevice(0, "adc128s022", {});
    auto device = readyDevice();
    device->m_scanMaskSet = true;
    {
      FifoWriter node(root.path("/dev/iio:device0"));
      CHECK(device->enableBuffer() == 0);
    }
    uint8_t buffer[IIODevice::kReadSize] = {};
    const auto start = std::chrono::steady_clock::now();
    CHECK(device->readBuffer(buffer) == 2);
    CHECK(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(90));
  }

  TEST_CASE("a channel's raw attribute is read as an integer or 0 when there is none") {
    FakeDeviceRoot root;
    root.addIioDevice(0, "adc128s022", {"in_voltage3_PLUS_12V"});
    root.writeFile(kDev0 + "/in_voltage3_PLUS_12V_raw", "1709\n");
    root.writeFile(kDev0 + "/in_voltage5_USB2_PWR_raw", "abc\n");
    auto device = readyDevice();
    CHECK(device->readChannel("in_voltage3_PLUS_12V") == 1709);
    CHECK(device->readChannel("in_voltage5_USB2_PWR") == 0);
    CHECK(device->readChannel("in_voltage1_PLUS_12V_OUT_CAN3") == 0);
  }
}
