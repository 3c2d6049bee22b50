// A stand-in for the controller service behind the Dunmere server: values held in memory, a
// record of every call, and the reports a setting's change sends to every client.
#pragma once

#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "controller/service/src/ipc/dunmereHandler.h"
#include "controller/service/src/ipc/dunmereServer.h"

namespace ctrlharness {

// Booms carry a small fixed nozzle network (two modules of three drivers each per boom) so that
// every structured report has something to say. Setters store what they get and, where the
// service would, broadcast the report of the changed value.
class MemoryHandler : public Dunmere::DunmereHandler {
public:
  explicit MemoryHandler(uint8_t booms = 2) : m_booms(booms) {
    const std::pair<uint16_t, uint32_t> defaults[] = {
        {1022, 50},   {1025, 10000}, {1028, 300}, {1031, 1000}, {1034, 4},    {1037, 6},    {1040, 4},
        {1043, 12},   {1046, 2},     {1049, 20000}, {1052, 38}, {1055, 10},   {1058, 5},    {1061, 128},
        {1064, 350},  {1067, 850},   {1070, 20},  {1073, 11000}, {1076, 15000}, {1079, 400}, {1082, 1200},
        {1091, 6000}, {1110, 3000},  {1116, 0},   {1118, 500},  {1121, 0},    {1100, 1},    {1103, 0}};
    for (const auto& entry : defaults) m_values[entry.first] = entry.second;
    for (uint8_t b = 0; b < booms; ++b) m_sections[b] = {4, 4, 4};
  }

  void setServer(Dunmere::DunmereServer* server) { m_server = server; }
  void setReady(bool ready, bool withErrors = false) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ready = ready;
    m_readyWithErrors = withErrors;
  }
  // Every handler call so far ("setNozzleSpacing 500"), emptied.
  std::vector<std::string> takeCalls() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> calls;
    calls.swap(m_calls);
    return calls;
  }
  void setValue(uint16_t report, uint32_t value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_values[report] = value;
  }
  void setAxis(int axis, int16_t rate, int16_t acceleration) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_rates[axis & 3] = rate;
    m_accelerations[axis & 3] = acceleration;
  }
  void setSerialNumber(const std::string& serial) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_serial = serial;
  }
  void setCamera(uint8_t connected, uint32_t tx, uint32_t rx, uint32_t locks) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_camera = {connected, tx, rx, locks};
  }

  // ---- Nozzle network and booms ----
  bool isNetworkReady() override { return locked([&] { return m_ready; }); }
  bool isNetworkReadyWithErrors() override { return locked([&] { return m_readyWithErrors; }); }
  std::string getSerialNumber() override { return locked([&] { return m_serial; }); }
  uint16_t getBoomLocationCount(uint8_t boom) override {
    return locked([&] {
      uint32_t sum = 0;
      for (uint16_t n : sectionsOf(boom)) sum += n;
      return static_cast<uint16_t>(sum);
    });
  }
  uint16_t getSectionCount(uint8_t boom) override {
    return locked([&] { return static_cast<uint16_t>(sectionsOf(boom).size()); });
  }
  uint16_t getNumberOfLocations(uint8_t boom) override { return getBoomLocationCount(boom); }
  uint16_t getNumberOfModules(uint8_t boom) override { return boom < m_booms ? 2 : 0; }
  uint16_t getNumberOfBoomInterfaceModules(uint8_t boom) override { return boom < m_booms ? 1 : 0; }
  uint8_t getStartTerminator(uint8_t boom) override { return boom < m_booms ? 1 : 0; }
  uint8_t getEndTerminator(uint8_t boom) override { return boom < m_booms ? 1 : 0; }
  uint8_t getNumberOfBooms() override { return m_booms; }
  void getBoomInterfaceVersions(uint8_t boom, std::vector<std::string>& versions) override {
    versions.clear();
    if (boom < m_booms) versions.push_back("BIM 2.04");
  }
  void getModuleAndDriverData(uint8_t boom, TValueMap& modules, TValueMap& drivers) override {
    modules.clear();
    drivers.clear();
    if (boom >= m_booms) return;
    for (uint16_t m = 1; m <= 2; ++m) modules[m] = 1200u * 100u + m;
    for (uint16_t d = 1; d <= 6; ++d) drivers[d] = 70u * 10u + d;
  }
  void requestModuleVersion(uint8_t boom, uint16_t module) override { call("requestModuleVersion", boom, module); }
  bool getModuleAndDriverInfo(uint8_t boom, Dunmere::TDiagEntry& module, Dunmere::TDiagEntry& driver,
                              uint16_t location) override {
    if (boom >= m_booms || location > 6) return false;
    const uint16_t at = location == 0 ? 1 : location;
    module = {static_cast<uint16_t>((at + 2) / 3), 120000u};
    driver = {at, 700u};
    return true;
  }
  void getDriverStatusList(uint8_t boom, TModuleMap& modules, TDriverMap& drivers) override {
    modules.clear();
    drivers.clear();
    if (boom >= m_booms) return;
    for (uint16_t m = 1; m <= 2; ++m) {
      Pulsara::TModuleInfo info(m, "B1.0", "A3.2", 0, 0, 1, m, static_cast<int16_t>(0x10 + m));
      for (uint16_t d = 1; d <= 3; ++d) info.setDriverId(d, static_cast<uint16_t>((m - 1) * 3 + d));
      modules[m] = info;
    }
    for (uint16_t d = 1; d <= 6; ++d)
      drivers[d] = Pulsara::TDriverInfo(d, static_cast<uint16_t>((d + 2) / 3), d, d, static_cast<uint8_t>(d), 1);
  }
  void setNumberOfSections(uint8_t boom, uint16_t count) override {
    call("setNumberOfSections", boom, count);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_sections[boom].resize(count, 0);
    }
    broadcast(Dunmere::Msg::LocationsPrSection, -1);
    broadcast(Dunmere::Msg::BoomConfiguration, -1);
    broadcast(Dunmere::Msg::NumberOfSections, -1);
  }
  void setLocationsPerSection(uint8_t boom, uint16_t section, uint8_t count) override {
    call("setLocationsPerSection", boom, section, count);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      std::vector<uint16_t>& list = m_sections[boom];
      if (section == 0xFFFF)
        for (uint16_t& n : list) n = count;
      else if (section < list.size())
        list[section] = count;
    }
    broadcast(Dunmere::Msg::LocationsPrSection, -1);
    broadcast(Dunmere::Msg::BoomConfiguration, -1);
  }
  void getLocationsPerSection(uint8_t boom, std::vector<uint16_t>& locations) override {
    locations = locked([&] { return sectionsOf(boom); });
  }
  void getLocationStatus(uint8_t boom, std::vector<uint32_t>& words) override {
    words.clear();
    const uint16_t sections = getSectionCount(boom);
    for (uint32_t w = 0; w < (sections + 15u) / 16u; ++w) {
      uint32_t word = 0;
      for (uint32_t s = 0; s < 16; ++s) word |= (w * 16 + s < sections ? 1u : 3u) << (2 * s);
      words.push_back(word);
    }
  }

  // ---- Settings of the triples ----
#define CTRLHARNESS_TRIPLE(Name, report)                       \
  void set##Name(uint32_t value) override { store(#Name, report, value); } \
  uint32_t get##Name() override { return value(report); }
  CTRLHARNESS_TRIPLE(NozzleSpacing, 1022)
  CTRLHARNESS_TRIPLE(PressureSensorMax, 1025)
  CTRLHARNESS_TRIPLE(MinDutyCycle, 1028)
  CTRLHARNESS_TRIPLE(ControlHoldDelay, 1031)
  CTRLHARNESS_TRIPLE(CoarseGain, 1034)
  CTRLHARNESS_TRIPLE(FineGain, 1037)
  CTRLHARNESS_TRIPLE(ProportionalGain, 1040)
  CTRLHARNESS_TRIPLE(IntegralGain, 1043)
  CTRLHARNESS_TRIPLE(DerivativeGain, 1046)
  CTRLHARNESS_TRIPLE(PWMFrequency, 1049)
  CTRLHARNESS_TRIPLE(OnPulseDuration, 1052)
  CTRLHARNESS_TRIPLE(HoldCurrentFreq, 1055)
  CTRLHARNESS_TRIPLE(HoldCurrentDutyCycle, 1058)
  CTRLHARNESS_TRIPLE(PhaseOffset, 1061)
  CTRLHARNESS_TRIPLE(JumpPoint, 1064)
  CTRLHARNESS_TRIPLE(MaxDutyCycle, 1067)
  CTRLHARNESS_TRIPLE(PWMOffTime, 1070)
  CTRLHARNESS_TRIPLE(LowVoltageLimit, 1073)
  CTRLHARNESS_TRIPLE(HighVoltageLimit, 1076)
  CTRLHARNESS_TRIPLE(LowCurrentLimit, 1079)
  CTRLHARNESS_TRIPLE(HighCurrentLimit, 1082)
  CTRLHARNESS_TRIPLE(HighPressureAlarm, 1091)
#undef CTRLHARNESS_TRIPLE
  // Only logged by the service; the reports carry fixed values.
  void setSwitchPointToDouble(uint32_t value) override { call("setSwitchPointToDouble", value); }
  uint32_t getSwitchPointToDouble() override { return 22; }
  void setSwitchPointToSingle(uint32_t value) override { call("setSwitchPointToSingle", value); }
  uint32_t getSwitchPointToSingle() override { return 11; }
  void setDropletSizeDamping(uint32_t value) override { call("setDropletSizeDamping", value); }
  uint32_t getDropletSizeDamping() override { return 47; }
  void setNozzleMode(uint32_t value) override { call("setNozzleMode", value); }
  uint32_t getNozzleMode() override { return 3; }
  void setOrientation(Pulsara::Orientation orientation) override {
    store("Orientation", Dunmere::Msg::Orientation, static_cast<uint32_t>(orientation));
  }
  uint32_t getOrientation() override { return value(Dunmere::Msg::Orientation); }

  // ---- Modes, pressure, flow and profiles ----
  void setSolenoidNotOpenMode(bool on) override { flag("setSolenoidNotOpenMode", m_solenoidMode, on); }
  bool getSolenoidNotOpenMode() override { return locked([&] { return m_solenoidMode; }); }
  void setOperationMode(uint32_t mode) override { store("OperationMode", Dunmere::Msg::OperationMode, mode); }
  uint32_t getOperationMode() override { return value(Dunmere::Msg::OperationMode); }
  void setSectionStates(uint8_t boom, const BitArray& states) override {
    call("setSectionStates", boom, states.size(), states.getBits(0, 32));
  }
  void setTurnCompensationActive(bool on) override {
    flag("setTurnCompensationActive", m_turnCompensation, on);
    broadcast(Dunmere::Msg::TurnCompensationActive, -1);
  }
  bool getTurnCompensationActive() override { return locked([&] { return m_turnCompensation; }); }
  void setAngularRate(int32_t rate) override { call("setAngularRate", rate); }
  void setExternalPressure(uint32_t pressure) override {
    call("setExternalPressure", pressure);
    setValue(Dunmere::Msg::ActualPressure, pressure == 0xFFFF ? 0 : pressure);
    broadcast(Dunmere::Msg::ActualPressure, -1);
  }
  void setTargetPressure(uint32_t pressure) override {
    call("setTargetPressure", pressure);
    setValue(Dunmere::Msg::TargetPressure, pressure);
  }
  uint32_t getTargetPressure() override { return value(Dunmere::Msg::TargetPressure); }
  void setTargetPressureRange(uint32_t minimum, uint32_t maximum) override {
    call("setTargetPressureRange", minimum, maximum);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_rangeMin = minimum;
      m_rangeMax = maximum;
    }
    broadcast(Dunmere::Msg::TargetPressureRange, -1);
  }
  uint32_t getTargetPressureRangeMin() override { return locked([&] { return m_rangeMin; }); }
  uint32_t getTargetPressureRangeMax() override { return locked([&] { return m_rangeMax; }); }
  uint32_t getActualPressure() override { return value(Dunmere::Msg::ActualPressure); }
  void setNozzlePressureRange(uint32_t minimum, uint32_t maximum) override {
    call("setNozzlePressureRange", minimum, maximum);
  }
  uint32_t getNozzlePressureMin() override { return 600; }
  uint32_t getNozzlePressureMax() override { return 6000; }
  void setTargetDutyCycle(uint32_t duty) override { store("TargetDutyCycle", Dunmere::Msg::TargetPWMDutyCycle, duty); }
  uint32_t getTargetDutyCycle() override { return value(Dunmere::Msg::TargetPWMDutyCycle); }
  uint32_t getFlowPermille() override { return value(Dunmere::Msg::ActualPWMDutyCycle); }
  void setFlowRateProfile(const Pulsara::TFlowRateProfile& profile) override {
    std::ostringstream text;
    for (const auto& segment : profile.segments())
      text << " " << segment.getFirst() << "-" << segment.getLast() << ":" << segment.getRate();
    call("setFlowRateProfile" + text.str());
  }
  void setRegulationValue1125(uint32_t value) override { call("setRegulationValue1125", value); }
  void setActualFlowrateBoost(uint32_t value) override { call("setActualFlowrateBoost", value); }
  void setApplicationRateProfile(const Pulsara::TApplicationRateProfile& profile) override {
    std::ostringstream text;
    for (const auto& segment : profile.segments())
      text << " " << segment.getFirst() << "-" << segment.getLast() << ":" << segment.getFirstRate() << "/"
           << segment.getLastRate();
    call("setApplicationRateProfile" + text.str());
  }
  void setPwmRangeProfile(const Pulsara::TPwmRangeProfile& profile) override {
    std::ostringstream text;
    for (const auto& segment : profile.segments())
      text << " " << segment.getFirst() << "-" << segment.getLast() << ":" << segment.getFirstPwm() << "/"
           << segment.getLastPwm();
    call("setPwmRangeProfile" + text.str());
  }
  void setClientCapabilities(uint32_t bits) override { call("setClientCapabilities", bits); }
  void setKeepFlow(bool on) override { flag("setKeepFlow", m_keepFlow, on); }
  void setGuiReady(bool ready) override { call("setGuiReady", ready ? 1 : 0); }
  bool getKeepFlow() override { return locked([&] { return m_keepFlow; }); }
  uint32_t getRegulationStatus1160() override { return 0; }
  void setRateSegments(uint16_t count) override { call("setRateSegments", count); }
  uint32_t getFlowValue1160() override { return 1000; }
  void setNozzleData(uint32_t flow, uint32_t pressure) override { call("setNozzleData", flow, pressure); }
  int16_t getAngularRateAxis(int axis) override { return locked([&] { return m_rates[axis & 3]; }); }
  int16_t getAccelerationAxis(int axis) override { return locked([&] { return m_accelerations[axis & 3]; }); }
  void setNozzleType(uint32_t value) override { call("setNozzleType", value); }
  uint32_t getCurrentNozzleType() override { return 0; }
  uint32_t getCurrentDropletSize() override { return 3; }

  // ---- Logging, sensors, cameras and alarms ----
  bool getRegulationLogStatus() override { return false; }
  bool getNozzleVelocityCompensationLogStatus() override { return false; }
  bool getGyroDataLogStatus() override { return false; }
  bool getAccelerometerLogStatus() override { return false; }
  bool getSpotSprayLogStatus() override { return false; }
  bool getCDebugDebugStatus() override { return false; }
  bool hasAccelerometer() override { return true; }
  uint8_t getCameraConnection() override { return locked([&] { return m_camera.connected; }); }
  uint32_t getCameraTxCapabilities() override { return locked([&] { return m_camera.tx; }); }
  uint32_t getCameraRxCapabilities() override { return locked([&] { return m_camera.rx; }); }
  uint32_t getCameraValueLocks() override { return locked([&] { return m_camera.locks; }); }
  void resetFactorySettings() override { call("resetFactorySettings"); }
  void resetDriverBus(uint8_t boom) override { call("resetDriverBus", boom); }
  void ignoreAlarm(uint16_t alarm, uint8_t flagValue, uint16_t id) override { call("ignoreAlarm", alarm, flagValue, id); }
  void resetAlarms(uint8_t boom) override { call("resetAlarms", boom); }
  void resetGyroscope() override { call("resetGyroscope"); }
  void calculateOrientation() override { call("calculateOrientation"); }
  void resetCDebugToDefault() override { call("resetCDebugToDefault"); }
  void setRegulationLog(bool on, const std::string& device) override { call("setRegulationLog", on ? 1 : 0, device); }
  void setRegulationLogDevice(const std::string& device) override { call("setRegulationLogDevice", device); }
  void setNozzleVelocityCompensationLogDevice(const std::string& device) override {
    call("setNozzleVelocityCompensationLogDevice", device);
  }
  void setGyroDataLogDevice(const std::string& device) override { call("setGyroDataLogDevice", device); }
  void setAccelerometerLogDevice(const std::string& device) override { call("setAccelerometerLogDevice", device); }
  void setSpotSprayLogDevice(const std::string& device) override { call("setSpotSprayLogDevice", device); }
  void setBoomNetworkConfig(uint8_t boom, uint8_t network, const std::vector<uint8_t>& kinds) override {
    std::ostringstream text;
    for (uint8_t kind : kinds) text << " " << unsigned(kind);
    call("setBoomNetworkConfig", boom, network, text.str());
  }
  void setPlatformDeviceConfig(const std::vector<uint8_t>& kinds) override {
    std::ostringstream text;
    for (uint8_t kind : kinds) text << " " << unsigned(kind);
    call("setPlatformDeviceConfig" + text.str());
  }
  void setVehicleSpeed(uint16_t speed, bool reverse) override { call("setVehicleSpeed", speed, reverse ? 1 : 0); }
  void setBackgroundSpray(uint16_t level, bool enable) override {
    call("setBackgroundSpray", level, enable ? 1 : 0);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_backgroundSpray = enable;
    }
    broadcast(Dunmere::Msg::BackgroundSprayActive, -1);
  }
  bool getBackgroundSprayActive() override { return locked([&] { return m_backgroundSpray; }); }

private:
  struct TCamera {
    uint8_t connected = 0;
    uint32_t tx = 0;
    uint32_t rx = 0;
    uint32_t locks = 0;
  };

  template <typename F>
  decltype(std::declval<F>()()) locked(F f) {
    std::lock_guard<std::mutex> guard(m_lock);
    return f();
  }
  std::vector<uint16_t> sectionsOf(uint8_t boom) const {
    const auto found = m_sections.find(boom);
    return found == m_sections.end() ? std::vector<uint16_t>() : found->second;
  }
  template <typename T>
  static void put(std::ostringstream& text, const T& value) {
    if constexpr (std::is_integral_v<T>)
      text << " " << static_cast<long long>(value);
    else
      text << " " << value;
  }
  template <typename... Args>
  void call(const std::string& name, const Args&... args) {
    std::ostringstream text;
    text << name;
    (put(text, args), ...);
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(text.str());
  }
  uint32_t value(uint16_t report) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_values[report];
  }
  void store(const char* name, uint16_t report, uint32_t newValue) {
    call(std::string("set") + name, newValue);
    setValue(report, newValue);
    broadcast(report, -1);
  }
  void flag(const char* name, bool& member, bool on) {
    call(name, on ? 1 : 0);
    std::lock_guard<std::mutex> guard(m_lock);
    member = on;
  }
  void broadcast(uint16_t report, int boom) {
    if (m_server != nullptr) m_server->broadcastMessage(report, boom);
  }

  const uint8_t m_booms;
  Dunmere::DunmereServer* m_server = nullptr;
  std::mutex m_lock;
  std::vector<std::string> m_calls;
  std::map<uint16_t, uint32_t> m_values;
  std::map<uint8_t, std::vector<uint16_t>> m_sections;
  bool m_ready = false;
  bool m_readyWithErrors = false;
  bool m_solenoidMode = false;
  bool m_turnCompensation = false;
  bool m_keepFlow = false;
  bool m_backgroundSpray = false;
  uint32_t m_rangeMin = 2000;
  uint32_t m_rangeMax = 4000;
  int16_t m_rates[4] = {0, 0, 0, 0};
  int16_t m_accelerations[4] = {0, 0, 0, 0};
  std::string m_serial = "test serial number";
  TCamera m_camera;
};

}  // namespace ctrlharness
