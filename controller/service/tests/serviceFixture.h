// Test support for the service object: booms whose events and status records a test scripts, a
// Dunmere client that keeps every report it receives, and a service built around them.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "controller/service/src/service/ardmoor.h"
#include "platform/linux/base/tests/socketTestPeers.h"

namespace servicetest {

using sockettest::Bytes;
using sockettest::Frame;
using sockettest::RawPeer;
using sockettest::waitUntil;

// A boom of a test: it reports what the test queues and records what the service hands it.
class FakeBoom : public Ardmoor::ServiceBoom, public Ardmoor::Subject {
public:
  FakeBoom(const std::string& name, Ardmoor::Observer* observer) : Subject(observer), m_name(name) {}

  // Queues an event (and its status record for kind 4) and notifies the service.
  void raise(int32_t kind, const PulsaraError& record = PulsaraError()) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_events.push_back(kind);
      if (!record.isEmpty()) m_records.push_back(record);
    }
    notify();
  }
  static PulsaraError record(uint32_t code, uint32_t module, uint32_t location, uint32_t value = 0, uint32_t kind = 1) {
    PulsaraError r(code);
    r.module = module;
    r.detail2 = location;
    r.value = value;
    r.kind = kind;
    return r;
  }

  Ardmoor::Subject* subject() override { return this; }
  const std::string& getName() const override { return m_name; }
  void addBoomNetwork(const std::string& interface, const std::string&) override { networks.push_back(interface); }
  void addPulsaraDriver(const std::string&) override { ++drivers; }
  void addBoomInterfaceModule(const std::string&, int, int) override { ++boomInterfaceModules; }
  void addInputOutputModule(const std::string&, int, int) override {}
  void addAngularRateSimulator(const std::string&, int, int) override {}
  void setUploadEnabled() override {}
  void removeBoomNetworks() override {
    networks.clear();
    drivers = 0;
    boomInterfaceModules = 0;
    ++removals;
  }

  int32_t popEvent() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty()) return 0;
    const int32_t kind = m_events.front();
    m_events.pop_front();
    return kind;
  }
  PulsaraError getStatus() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_records.empty()) return PulsaraError();
    const PulsaraError r = m_records.front();
    m_records.pop_front();
    return r;
  }
  std::vector<Dunmere::TUploadProgress> getUploadProgress() override { return {}; }
  uint32_t getPressureCount() override { return pressureCount; }
  std::vector<bool> getSectionStates() override { return sectionStates; }
  bool isStarting() override { return false; }
  uint8_t getStartTerminator() override { return startTerminators; }
  uint8_t getEndTerminator() override { return endTerminators; }
  uint16_t getNumberOfLocations() override { return locations; }
  uint16_t getNumberOfModules() override { return 0; }
  uint16_t getNumberOfBoomInterfaceModules() override { return static_cast<uint16_t>(boomInterfaceModules); }
  void getBoomInterfaceVersions(std::vector<std::string>&) override {}
  bool getAngularRate(double&) override { return false; }
  void getModuleAndDriverData(TValueMap&, TValueMap&) override {}
  bool getModuleAndDriverInfo(Dunmere::TDiagEntry&, Dunmere::TDiagEntry&, uint16_t) override { return false; }
  void getDriverStatusList(TModuleMap&, TDriverMap&) override {}
  void requestModuleVersion(uint16_t) override {}
  void resetDriverBus() override {}
  void resetAlarms() override {}
  uint16_t setNumberOfSections(uint16_t count) override {
    const uint16_t covered = static_cast<uint16_t>(std::min<int>(count, 15 * boomInterfaceModules));
    return static_cast<uint16_t>(count - covered);
  }
  void setLocationStatus(const BitArray& states) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    lastLocationStatus = states;
  }
  void setSpotSprayLocationStatus(const BitArray&) override {}
  void setLocationValues(const Pulsara::TPwmRangeProfile&) override {}
  void setPwmParameters(const Pulsara::TPwmRangeProfile& profile) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    lastPwm = profile;
    ++pwmCount;
  }
  void setPWMFrequency(uint32_t value, bool) override { pwmFrequency = value; }
  void setOnPulseDuration(uint32_t, bool) override {}
  void setHoldCurrentFreq(uint32_t, bool) override {}
  void setHoldCurrentDutyCycle(uint32_t, bool) override {}
  void setPhaseOffset(uint32_t, bool) override {}
  void setPWMOffTime(uint32_t, bool) override {}
  void setMaxDutyCycle(uint32_t value) override { maxDutyCycle = value; }
  void setLowVoltageLimit(uint32_t) override {}
  void setHighVoltageLimit(uint32_t) override {}
  void setLowCurrentLimit(uint32_t) override {}
  void setHighCurrentLimit(uint32_t) override {}
  void setSolenoidNotOpenMode(bool) override {}

  Pulsara::TPwmRangeProfile pwm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return lastPwm;
  }

  std::vector<std::string> networks;
  int removals = 0;
  int drivers = 0;
  int boomInterfaceModules = 0;
  std::atomic<uint32_t> pressureCount{0};
  std::vector<bool> sectionStates;
  uint8_t startTerminators = 0;
  uint8_t endTerminators = 0;
  uint16_t locations = 0;
  std::atomic<uint32_t> pwmFrequency{0};
  std::atomic<uint32_t> maxDutyCycle{0};
  std::atomic<int> pwmCount{0};
  BitArray lastLocationStatus;

private:
  std::string m_name;
  std::mutex m_mutex;
  std::deque<int32_t> m_events;
  std::deque<PulsaraError> m_records;
  Pulsara::TPwmRangeProfile lastPwm;
};

// A Dunmere client on loopback whose reader keeps every application frame.
class Client {
public:
  explicit Client(int port) : m_peer(RawPeer::connectTo(port)) {
    if (m_peer.valid()) m_reader = std::thread([this] { read(); });
  }
  ~Client() {
    m_stop = true;
    m_peer.close();
    if (m_reader.joinable()) m_reader.join();
  }
  bool valid() const { return m_peer.valid(); }
  bool send(uint16_t command, const Bytes& payload) { return m_peer.sendFrame(command, payload); }
  std::vector<Frame> frames(uint16_t command) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Frame> found;
    for (const Frame& f : m_frames)
      if (f.command == command) found.push_back(f);
    return found;
  }
  size_t count(uint16_t command) { return frames(command).size(); }
  // Every frame in the order it came, the socket layer's own among them.
  std::vector<Frame> all() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
  }
  // Waits until a frame of the command arrives for which the test holds; true when one did.
  bool waitFor(uint16_t command, const std::function<bool(const Bytes&)>& test = nullptr, int timeoutMs = 10000) {
    return waitUntil(
        [&] {
          for (const Frame& f : frames(command))
            if (!test || test(f.payload)) return true;
          return false;
        },
        timeoutMs);
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_frames.clear();
  }

private:
  void read() {
    Frame frame;
    while (!m_stop) {
      if (m_peer.readFrame(frame, 100)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.push_back(frame);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  RawPeer m_peer;
  std::thread m_reader;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<Frame> m_frames;
};

inline Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline uint32_t readU32(const Bytes& b, size_t at) {
  return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
                            : 0;
}
inline uint16_t readU16(const Bytes& b, size_t at) {
  return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0;
}

// A service on ephemeral ports with fake booms, its IPC server listening.
struct Service {
  std::vector<FakeBoom*> booms;
  std::unique_ptr<Ardmoor::Ardmoor> service;

  explicit Service(int32_t testCase = 0) {
    Ardmoor::Ardmoor::Environment environment;
    environment.cameraPort = 0;
    environment.boomFactory = [this](const std::string& name, Ardmoor::Observer* observer) {
      auto boom = std::make_unique<FakeBoom>(name, observer);
      booms.push_back(boom.get());
      return std::unique_ptr<Ardmoor::ServiceBoom>(std::move(boom));
    };
    service.reset(new Ardmoor::Ardmoor(testCase, 0, 0, 2, "desktop", 0, {{"vcan0", "vcan1"}}, 0, environment));
    REQUIRE(service->startServer(false));
  }
  ~Service() { service.reset(); }
  Ardmoor::Ardmoor& operator*() { return *service; }
  Ardmoor::Ardmoor* operator->() { return service.get(); }
  int port() { return service->getPort(); }
  FakeBoom& boom(const std::string& name) {
    for (FakeBoom* b : booms)
      if (b->getName() == name) return *b;
    FAIL("no boom " << name);
    return *booms.front();
  }
};

}  // namespace servicetest
