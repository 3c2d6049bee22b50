// Building the handler-driven Dunmere reports with the catalogue's layouts.
#include "controller/service/src/ipc/dunmereReports.h"

namespace Dunmere {

namespace {

using libbase::TData;
using TGetU32 = uint32_t (DunmereHandler::*)();
using TGetFlag = bool (DunmereHandler::*)();

struct TValueReport {
  uint16_t id;
  TGetU32 get;
};

// One uint32 each.
constexpr TValueReport kValues[] = {
    {Msg::NozzleSpacing, &DunmereHandler::getNozzleSpacing},
    {Msg::PressureSensorMax, &DunmereHandler::getPressureSensorMax},
    {Msg::MinDutyCycle, &DunmereHandler::getMinDutyCycle},
    {Msg::ControlHoldDelay, &DunmereHandler::getControlHoldDelay},
    {Msg::CoarseGain, &DunmereHandler::getCoarseGain},
    {Msg::FineGain, &DunmereHandler::getFineGain},
    {Msg::ProportionalGain, &DunmereHandler::getProportionalGain},
    {Msg::IntegralGain, &DunmereHandler::getIntegralGain},
    {Msg::DerivativeGain, &DunmereHandler::getDerivativeGain},
    {Msg::PWMFrequency, &DunmereHandler::getPWMFrequency},
    {Msg::OnPulseDuration, &DunmereHandler::getOnPulseDuration},
    {Msg::HoldCurrentFreq, &DunmereHandler::getHoldCurrentFreq},
    {Msg::HoldCurrentDutyCycle, &DunmereHandler::getHoldCurrentDutyCycle},
    {Msg::PhaseOffset, &DunmereHandler::getPhaseOffset},
    {Msg::JumpPoint, &DunmereHandler::getJumpPoint},
    {Msg::MaxDutyCycle, &DunmereHandler::getMaxDutyCycle},
    {Msg::PWMOffTime, &DunmereHandler::getPWMOffTime},
    {Msg::LowVoltageLimit, &DunmereHandler::getLowVoltageLimit},
    {Msg::HighVoltageLimit, &DunmereHandler::getHighVoltageLimit},
    {Msg::LowAmpsLimit, &DunmereHandler::getLowCurrentLimit},
    {Msg::HighAmpsLimit, &DunmereHandler::getHighCurrentLimit},
    {Msg::SwitchPointToDouble, &DunmereHandler::getSwitchPointToDouble},
    {Msg::SwitchPointToSingle, &DunmereHandler::getSwitchPointToSingle},
    {Msg::HighPressureAlarm, &DunmereHandler::getHighPressureAlarm},
    {Msg::DropletSizeDamping, &DunmereHandler::getDropletSizeDamping},
    {Msg::NozzleMode, &DunmereHandler::getNozzleMode},
    {Msg::TargetPressure, &DunmereHandler::getTargetPressure},
    {Msg::ActualPressure, &DunmereHandler::getActualPressure},
    {Msg::TargetPWMDutyCycle, &DunmereHandler::getTargetDutyCycle},
    {Msg::ActualPWMDutyCycle, &DunmereHandler::getFlowPermille},
    {Msg::CurrentNozzleType, &DunmereHandler::getCurrentNozzleType},
    {Msg::CurrentDropletSize, &DunmereHandler::getCurrentDropletSize},
    {Msg::CameraTxCapabilities, &DunmereHandler::getCameraTxCapabilities},
    {Msg::CameraRxCapabilities, &DunmereHandler::getCameraRxCapabilities},
    {Msg::CameraValueLocks, &DunmereHandler::getCameraValueLocks},
};

struct TFlagReport {
  uint16_t id;
  TGetFlag get;
};

// One byte, 0 or 1.
constexpr TFlagReport kFlags[] = {
    {Msg::TurnCompensationActive, &DunmereHandler::getTurnCompensationActive},
    {Msg::BackgroundSprayActive, &DunmereHandler::getBackgroundSprayActive},
    {Msg::RegulationLogStatus, &DunmereHandler::getRegulationLogStatus},
    {Msg::NozzleVelocityCompensationLogStatus, &DunmereHandler::getNozzleVelocityCompensationLogStatus},
    {Msg::GyroDataLogStatus, &DunmereHandler::getGyroDataLogStatus},
    {Msg::AccelerometerLogStatus, &DunmereHandler::getAccelerometerLogStatus},
    {Msg::CDebugDebugStatus, &DunmereHandler::getCDebugDebugStatus},
    {Msg::HasAccelerometer, &DunmereHandler::hasAccelerometer},
    {Msg::KeepFlow, &DunmereHandler::getKeepFlow},
    {Msg::SpotSprayLogStatus, &DunmereHandler::getSpotSprayLogStatus},
};

const TValueReport* valueReport(uint16_t id) {
  for (const TValueReport& row : kValues)
    if (row.id == id) return &row;
  return nullptr;
}

const TFlagReport* flagReport(uint16_t id) {
  for (const TFlagReport& row : kFlags)
    if (row.id == id) return &row;
  return nullptr;
}

TData byte(uint8_t value) {
  TData out;
  out.putU8LE(value);
  return out;
}

TData word(uint32_t value) {
  TData out;
  out.putU32LE(value);
  return out;
}

}  // namespace

bool isPerBoomReport(uint16_t id) {
  switch (id) {
    case Msg::BoomConfiguration:
    case Msg::NoOfBoomInterfaceModules:
    case Msg::NoOfStartTerminators:
    case Msg::NoOfEndTerminators:
    case Msg::PulsaraModuleAndDriverData:
    case Msg::PulsaraModuleAndDriverInfo:
    case Msg::BoomInterfaceVersion:
    case Msg::NumberOfSections:
    case Msg::LocationsPrSection:
    case Msg::ActualAngularRate:
    case Msg::ActualAcceleration:
    case Msg::SectionStatus: return true;
    default: return false;
  }
}

bool isHandlerReport(uint16_t id) {
  if (isPerBoomReport(id) || valueReport(id) != nullptr || flagReport(id) != nullptr) return true;
  switch (id) {
    case Msg::PulsaraReady:
    case Msg::ServerSerialNumber:
    case Msg::Orientation:
    case Msg::OperationMode:
    case Msg::TargetPressureRange:
    case Msg::RequestVehicleSpeed:
    case Msg::ServerFlowRate:
    case Msg::CameraConnection: return true;
    default: return false;
  }
}

TData encodeReport(DunmereHandler& handler, uint16_t id, uint8_t boom) {
  if (const TValueReport* row = valueReport(id)) return word((handler.*(row->get))());
  if (const TFlagReport* row = flagReport(id)) return byte((handler.*(row->get))() ? 1 : 0);
  switch (id) {
    case Msg::PulsaraReady:
      return byte(handler.isNetworkReady() ? 1 : handler.isNetworkReadyWithErrors() ? 2 : 0);
    case Msg::ServerSerialNumber: {
      TText text;
      text.text = handler.getSerialNumber();  // cut to 255 bytes by the layout
      return text.encode();
    }
    case Msg::BoomConfiguration: {
      TBoomConfiguration report;
      report.boom = boom;
      report.locations = handler.getBoomLocationCount(boom);
      report.sections = handler.getSectionCount(boom);
      return report.encode();
    }
    case Msg::NoOfBoomInterfaceModules:
    case Msg::NoOfStartTerminators:
    case Msg::NoOfEndTerminators: {
      TBoomByte report;
      report.boom = boom;
      report.value = id == Msg::NoOfBoomInterfaceModules ? static_cast<uint8_t>(handler.getNumberOfBoomInterfaceModules(boom))
                     : id == Msg::NoOfStartTerminators   ? handler.getStartTerminator(boom)
                                                         : handler.getEndTerminator(boom);
      return report.encode();
    }
    case Msg::PulsaraModuleAndDriverData: {
      DunmereHandler::TValueMap modules;
      DunmereHandler::TValueMap drivers;
      handler.getModuleAndDriverData(boom, modules, drivers);
      TModuleAndDriverData report;
      report.boom = boom;
      for (const auto& entry : modules) report.modules.push_back({entry.first, entry.second});
      for (const auto& entry : drivers) report.drivers.push_back({entry.first, entry.second});
      return report.encode();
    }
    case Msg::PulsaraModuleAndDriverInfo: {
      DunmereHandler::TModuleMap modules;
      DunmereHandler::TDriverMap drivers;
      handler.getDriverStatusList(boom, modules, drivers);
      TModuleAndDriverInfo report;
      report.boom = boom;
      for (const auto& entry : modules) report.modules.push_back(entry.second);
      for (const auto& entry : drivers) report.drivers.push_back(entry.second);
      return report.encode();
    }
    case Msg::BoomInterfaceVersion: {
      TBoomInterfaceVersions report;
      report.boom = boom;
      handler.getBoomInterfaceVersions(boom, report.versions);
      return report.encode();
    }
    case Msg::NumberOfSections: {
      TBoomValue16 report;
      report.boom = boom;
      report.value = handler.getSectionCount(boom);
      return report.encode();
    }
    case Msg::LocationsPrSection: {
      TLocationsPerSection report;
      report.boom = boom;
      handler.getLocationsPerSection(boom, report.locations);
      return report.encode();
    }
    case Msg::Orientation: {
      const uint32_t orientation = handler.getOrientation();
      return word(orientation < Pulsara::OrientationCount ? orientation : 0);
    }
    case Msg::OperationMode: return byte(static_cast<uint8_t>(handler.getOperationMode()));
    case Msg::TargetPressureRange: {
      TValuePair32 report;
      report.first = handler.getTargetPressureRangeMin();
      report.second = handler.getTargetPressureRangeMax();
      return report.encode();
    }
    case Msg::ActualAngularRate:
    case Msg::ActualAcceleration: {
      // The axes do not depend on the boom: every boom's report carries the same values.
      TAxes report;
      report.boom = boom;
      const int count = id == Msg::ActualAngularRate ? 4 : 3;
      for (int axis = 0; axis < count; ++axis)
        report.axes[axis] = id == Msg::ActualAngularRate ? handler.getAngularRateAxis(axis) : handler.getAccelerationAxis(axis);
      return report.encode(id);
    }
    case Msg::SectionStatus: {
      TSectionStatus report;
      report.boom = boom;
      report.sectionCount = handler.getSectionCount(boom);
      handler.getLocationStatus(boom, report.words);
      return report.encode();
    }
    case Msg::RequestVehicleSpeed: return TData();
    case Msg::ServerFlowRate: {
      TValuePair32 report;
      report.first = handler.getRegulationStatus1160();
      report.second = handler.getFlowValue1160();
      return report.encode();
    }
    case Msg::CameraConnection: return byte(handler.getCameraConnection());
    default: return TData();
  }
}

}  // namespace Dunmere
