// Tests of the input-event device handler: record layouts, the reader loop against a FIFO
// standing in for the event device, its stop, and the sysfs attribute operations.
#include <doctest/doctest.h>

#include <sys/resource.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "controller/hardware/src/input/deviceEventHandler.h"
#include "controller/hardware/tests/fakeDevices.h"

using Ardmoor::DeviceEventHandler;
using Ardmoor::InputRecord;

namespace {

const std::string kSysfs = "/sys/devices/platform/omap2_mcspi.1/spi_master/spi1/spi1.0";
const std::string kEvent = "/dev/input/event1";

// A driver that keeps every record handed to it.
class RecordingDriver : public DeviceEventHandler {
public:
  RecordingDriver() : DeviceEventHandler(kSysfs, kEvent) { startEventThread(); }
  ~RecordingDriver() override { stopEventThread(); }
  std::vector<int32_t> values() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
  }

private:
  void handleEvent(const InputRecord& record) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.push_back(record.value);
  }
  std::mutex m_mutex;
  std::vector<int32_t> m_values;
};

std::vector<uint8_t> recordOf(int32_t value) { return inputRecordBytes(4, 0, value); }

double cpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("input records decode in the 32-bit and the 64-bit layout") {
    InputRecord record;
    record.type = 4;
    record.code = 2;
    record.value = -1234;
    for (size_t size : {Ardmoor::kInputRecordSize32, Ardmoor::kInputRecordSize64}) {
      CAPTURE(size);
      const std::vector<uint8_t> bytes = Ardmoor::encodeInputRecord(record, size);
      REQUIRE(bytes.size() == size);
      InputRecord back;
      REQUIRE(Ardmoor::decodeInputRecord(bytes.data(), bytes.size(), back));
      CHECK(back.type == 4);
      CHECK(back.code == 2);
      CHECK(back.value == -1234);
    }
    InputRecord unused;
    const std::vector<uint8_t> odd(20, 0);
    CHECK_FALSE(Ardmoor::decodeInputRecord(odd.data(), odd.size(), unused));
    CHECK(Ardmoor::encodeInputRecord(record, 20).empty());
    CHECK((Ardmoor::kInputRecordSize == 16 || Ardmoor::kInputRecordSize == 24));
  }

  TEST_CASE("a missing event device leaves the handler without a thread but with its attributes") {
    FakeDeviceRoot root;
    root.writeFile(kSysfs + "/enable_device", "1\n");
    root.writeFile(kSysfs + "/name", "abc");
    RecordingDriver driver;
    CHECK_FALSE(driver.isOpen());
    CHECK_FALSE(driver.isRunning());
    CHECK(driver.writeDevice("pollrate_ms", 10));
    CHECK(root.readFile(kSysfs + "/pollrate_ms") == "10");
    CHECK(driver.writeDevice("offset", -3));
    CHECK(root.readFile(kSysfs + "/offset") == "-3");
    CHECK(driver.readDevice("enable_device") == "1\n");
    CHECK(driver.readDeviceInt("enable_device") == 1);
    CHECK(driver.readDeviceInt("name") == 0);
    CHECK(driver.readDevice("missing").empty());
    CHECK(driver.readDeviceInt("missing") == 0);
  }

  TEST_CASE("records from the device reach the driver in order and one per round") {
    FakeDeviceRoot root;
    root.makeFifo(kEvent);
    FifoWriter device(root.path(kEvent));
    RecordingDriver driver;
    REQUIRE(driver.isRunning());
    std::vector<int32_t> expected;
    for (int32_t i = 1; i <= 200; ++i) {
      device.write(recordOf(i));
      expected.push_back(i);
    }
    REQUIRE(waitUntil([&] { return driver.values().size() >= expected.size(); }));
    CHECK(driver.values() == expected);
  }

  TEST_CASE("after a silent second the next record is read but not handed on") {
    FakeDeviceRoot root;
    root.makeFifo(kEvent);
    FifoWriter device(root.path(kEvent));
    RecordingDriver driver;
    device.write(recordOf(1));
    REQUIRE(waitUntil([&] { return driver.values().size() == 1; }));
    threadfunc::sleep(DeviceEventHandler::kWaitMs + 200);  // one time-out
    device.write(recordOf(2));                             // read after the time-out: dropped
    REQUIRE(device.waitDrained());
    device.write(recordOf(3));
    REQUIRE(waitUntil([&] { return driver.values().size() == 2; }));
    CHECK(driver.values() == std::vector<int32_t>{1, 3});
  }

  TEST_CASE("a device whose writer closed does not keep the reader spinning and it stops at once") {
    FakeDeviceRoot root;
    root.makeFifo(kEvent);
    auto device = std::make_unique<FifoWriter>(root.path(kEvent));
    auto driver = std::make_unique<RecordingDriver>();
    device->write(recordOf(7));
    REQUIRE(waitUntil([&] { return driver->values().size() == 1; }));
    device.reset();  // end of file from now on

    const double cpuBefore = cpuSeconds();
    threadfunc::sleep(600);
    CHECK(cpuSeconds() - cpuBefore < 0.3);  // a spinning reader would use the whole time

    const auto start = std::chrono::steady_clock::now();
    driver.reset();
    CHECK(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500));
  }

  TEST_CASE("a reader that waits for the record after a time-out stops at once") {
    FakeDeviceRoot root;
    root.makeFifo(kEvent);
    FifoWriter device(root.path(kEvent));
    auto driver = std::make_unique<RecordingDriver>();
    threadfunc::sleep(DeviceEventHandler::kWaitMs + 300);  // now waiting without a limit
    const auto start = std::chrono::steady_clock::now();
    driver.reset();
    CHECK(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500));
  }
}
