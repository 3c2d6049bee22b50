// The controller state that sim-dunmere reports: a fixed, plausible sprayer, its start-up push and
// the answers to the set and get requests it handles.
#include "sim/dunmere/simDunmereState.h"

namespace simdunmere {

using namespace Dunmere;

namespace {

// Each boom: three sections of eight nozzles, two nozzle modules of twelve drivers each.
constexpr uint16_t kSections = 3;
constexpr uint16_t kNozzlesPerSection = 8;
constexpr uint16_t kModules = 2;
constexpr uint16_t kDriversPerModule = 12;

TModuleAndDriverInfo moduleInfo(uint8_t boom) {
  TModuleAndDriverInfo info;
  info.boom = boom;
  for (uint16_t m = 1; m <= kModules; ++m) {
    const int16_t moduleAddress = static_cast<int16_t>(0x80 + 16 * m);  // above 127 on purpose
    Pulsara::TModuleInfo module(m, "B1.02", "A2.10c", 3, 1, 1, m, moduleAddress);
    for (uint16_t d = 1; d <= kDriversPerModule; ++d) {
      const uint16_t id = static_cast<uint16_t>((m - 1) * kDriversPerModule + d);
      module.setDriverId(d, id);
      info.drivers.emplace_back(id, m, id, d, static_cast<uint8_t>(d % 2 == 0 ? 2 : 1),
                                static_cast<int16_t>(moduleAddress + d - 1));
    }
    info.modules.push_back(module);
  }
  return info;
}

TModuleAndDriverData moduleData(uint8_t boom) {
  TModuleAndDriverData data;
  data.boom = boom;
  for (uint16_t m = 1; m <= kModules; ++m) data.modules.push_back({m, 1240u + m});  // voltage x 100
  for (uint16_t d = 1; d <= kModules * kDriversPerModule; ++d) data.drivers.push_back({d, 8u + d % 3});
  return data;
}

}  // namespace

TSimState::TSimState(uint8_t booms) : m_booms(booms) {
  // Triple values: spacing 500, sensor 10000 mbar, duty cycles in 0.1 %, and so on; the rest
  // are plain numbers that a test can recognise (1000 + index).
  for (std::size_t i = 0; i < m_parameters.size(); ++i) m_parameters[i] = static_cast<uint32_t>(1000 + i);
  m_parameters[0] = 500;
  m_parameters[1] = 10000;
  m_parameters[2] = 100;
  m_parameters[26] = 1;  // orientation: horizontal, label up
}

TReport TSimState::report(uint16_t id, int16_t boomIndex) const {
  const uint8_t boom = static_cast<uint8_t>(boomIndex < 0 ? 0 : boomIndex);
  if (isTripleReport(id)) return {id, TValue32{m_parameters[(id - kFirstTripleReport) / 3]}.encode()};
  switch (id) {
    case Msg::PulsaraReady: return {id, TByteValue{m_ready}.encode()};
    case Msg::ServerSerialNumber: return {id, TText{"sim serial 0001"}.encode()};
    case Msg::BoomConfiguration: return {id, TBoomConfiguration{boom, kSections * kNozzlesPerSection, kSections}.encode()};
    case Msg::NoOfBoomInterfaceModules: return {id, TBoomByte{boom, 1}.encode()};
    case Msg::NoOfStartTerminators:
    case Msg::NoOfEndTerminators: return {id, TBoomByte{boom, 2}.encode()};
    case Msg::BoomInterfaceVersion: return {id, TBoomInterfaceVersions{boom, {"BIM 1.04"}}.encode()};
    case Msg::NumberOfSections: return {id, TBoomValue16{boom, kSections}.encode()};
    case Msg::PulsaraModuleAndDriverData: return {id, moduleData(boom).encode()};
    case Msg::PulsaraModuleAndDriverInfo: return {id, moduleInfo(boom).encode()};
    case Msg::LocationsPrSection:
      return {id, TLocationsPerSection{boom, std::vector<uint16_t>(kSections, kNozzlesPerSection)}.encode()};
    case Msg::OperationMode: return {id, TByteValue{m_operationMode}.encode()};
    case Msg::TargetPressure: return {id, TValue32{m_targetPressure}.encode()};
    case Msg::TargetPressureRange: return {id, TValuePair32{m_pressureMin, m_pressureMax}.encode()};
    case Msg::ActualPressure: return {id, TValue32{m_targetPressure - 50}.encode()};
    case Msg::TargetPWMDutyCycle: return {id, TValue32{500}.encode()};
    case Msg::ActualPWMDutyCycle: return {id, TValue32{480}.encode()};
    case Msg::ActualAngularRate: {
      TAxes axes;
      axes.boom = boom;
      axes.axes[0] = -150;
      axes.axes[1] = 20;
      axes.axes[2] = 5;
      axes.axes[3] = -150;
      return {id, axes.encode(id)};
    }
    case Msg::ActualAcceleration: {
      TAxes axes;
      axes.boom = boom;
      axes.axes[2] = 981;
      return {id, axes.encode(id)};
    }
    case Msg::CurrentNozzleType: return {id, TValue32{0}.encode()};
    case Msg::CurrentDropletSize: return {id, TValue32{3}.encode()};
    case Msg::SectionStatus: return {id, TSectionStatus{boom, kSections, {}}.encode()};
    case Msg::HasAccelerometer: return {id, TByteValue{1}.encode()};
    default: return {id, libbase::TData()};
  }
}

std::vector<TReport> TSimState::startupPush() const {
  std::vector<TReport> reports;
  for (const TPushItem& item : startupPushSequence(m_booms)) reports.push_back(report(item.id, item.boom));
  reports.push_back(report(Msg::PulsaraReady, -1));
  return reports;
}

void TSimState::answer(uint16_t id, const libbase::TData& payload, std::vector<TReport>& toClient,
                       std::vector<TReport>& toAll) {
  // The triples: a set changes the value and tells every client, a get answers the asking one.
  if (id > kFirstTripleReport && id <= kLastTripleReport + 2) {
    const uint16_t report = static_cast<uint16_t>(kFirstTripleReport + (id - kFirstTripleReport) / 3 * 3);
    if (id == report + 1) {
      TValue32 value;
      if (!value.decode(id, payload)) return;
      m_parameters[(report - kFirstTripleReport) / 3] = id == Msg::setOrientation && value.value >= 8 ? 0 : value.value;
      toAll.push_back(this->report(report, -1));
    } else if (id == report + 2) {
      toClient.push_back(this->report(report, -1));
    }
    return;
  }
  switch (id) {
    case Msg::requestPulsaraReady: toClient.push_back(report(Msg::PulsaraReady, -1)); return;
    case Msg::requestServerSerialNumber: toClient.push_back(report(Msg::ServerSerialNumber, -1)); return;
    case Msg::setOperationMode: {
      TByteValue mode;
      if (!mode.decode(id, payload)) return;
      m_operationMode = mode.value;
      toAll.push_back(report(Msg::OperationMode, -1));
      return;
    }
    case Msg::setTargetPressure: {
      TValue32 pressure;
      if (!pressure.decode(id, payload)) return;
      m_targetPressure = pressure.value;
      toAll.push_back(report(Msg::TargetPressure, -1));
      return;
    }
    case Msg::setTargetPressureRange: {
      TValuePair32 range;
      if (!range.decode(id, payload)) return;
      m_pressureMin = range.first;
      m_pressureMax = range.second;
      toAll.push_back(report(Msg::TargetPressureRange, -1));
      return;
    }
    case Msg::requestModuleAndDriverInfo:
    case Msg::requestModuleAndDriverData: {
      TByteValue boom;
      if (!boom.decode(id, payload) || boom.value >= m_booms) return;
      const uint16_t report = id == Msg::requestModuleAndDriverInfo ? Msg::PulsaraModuleAndDriverInfo
                                                                     : Msg::PulsaraModuleAndDriverData;
      toClient.push_back(this->report(report, boom.value));
      return;
    }
    case Msg::requestActualAngularRate:
    case Msg::requestActualAcceleration: {
      const uint16_t report = id == Msg::requestActualAngularRate ? Msg::ActualAngularRate : Msg::ActualAcceleration;
      for (int16_t boom = 0; boom < m_booms; ++boom) toClient.push_back(this->report(report, boom));
      return;
    }
    default: return;
  }
}

}  // namespace simdunmere
