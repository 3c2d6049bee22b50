// The OEM2 server's settings: the regulation parameters and limits (0x20 to 0x32), the boom
// configuration in parts (0x38, 0x39) and the nozzle set-up (0x3A to 0x44). Each stores its
// values, scaled where the table says, and notifies; none is answered on the bus, except that a
// completed boom configuration is answered by its parsing.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ReceiveSupport.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

using Oem2::byteAt;
using Oem2::kServerCategory;
using Oem2::saturatedProduct;
using Oem2::u16At;
using Oem2::u32At;

void Oem2Server::onRegulationSetting(const TIsoPg& pg, const char* name) {
  const uint8_t id = byteAt(pg, 0);
  const uint8_t byte1 = byteAt(pg, 1);
  const uint32_t word = u32At(pg, 1);
  uint32_t shown = byte1;  // the value of the acceptance line
  uint8_t kind = 0;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    switch (id) {
      case Oem2::SetMaxSensorPressure:
        m_maxSensorPressure = saturatedProduct(word, 10);
        shown = m_maxSensorPressure;
        kind = NotifyPressureSensorMax;
        break;
      case Oem2::SetPWMFrequency:
        m_pwmFrequency = byte1;
        kind = NotifyPwmFrequency;
        break;
      case Oem2::SetPressureModeFineGain:
        m_fineGain = byte1;
        kind = NotifyFineGain;
        break;
      case Oem2::SetPressureModeCoarseGain:
        m_coarseGain = byte1;
        kind = NotifyCoarseGain;
        break;
      case Oem2::SetControlHoldDelay:
        m_controlHoldDelay = byte1 * 100u;
        kind = NotifyControlHoldDelay;
        break;
      case Oem2::SetJumpPointPressure:
        m_jumpPointPressure = saturatedProduct(word, 10);
        shown = word;
        kind = NotifyJumpPointPressure;
        break;
      default:  // SetMinimumPWMpercent
        m_minPwmPercent = byte1;
        kind = NotifyMinDutyCyclePercent;
        break;
    }
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok, value=%u", name, shown);
  notify(kind, pg.source);
}

void Oem2Server::onSetVoltsAmpsLimits(const TIsoPg& pg, const char* name) {
  const uint32_t voltH = byteAt(pg, 1) * 100u;
  const uint32_t voltL = byteAt(pg, 2) * 100u;
  const uint32_t ampH = u16At(pg, 3) * 10u;
  const uint32_t ampL = u16At(pg, 5) * 10u;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    m_voltageHighLimit = voltH;
    m_voltageLowLimit = voltL;
    m_ampHighLimit = ampH;
    m_ampLowLimit = ampL;
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok, voltH=%u voltL=%u ampH=%u ampL=%u", name, voltH, voltL, ampH, ampL);
  notify(NotifyVoltageHighLimit, pg.source);
  notify(NotifyVoltageLowLimit, pg.source);
  notify(NotifyAmpHighLimit, pg.source);
  notify(NotifyAmpLowLimit, pg.source);
}

// ---------------------------------------------------------------- boom configuration

void Oem2Server::onSetBoomConfiguration(const TIsoPg& pg, const char*) {
  bool complete;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    OEM2_RX_LOG(kServerCategory, "Valid src size=%u d1=%u d2=%u", static_cast<unsigned>(pg.data.size()),
                static_cast<unsigned>(byteAt(pg, 2)), static_cast<unsigned>(byteAt(pg, 3)));
    m_boomConfigData.clear();
    m_boomConfigDataFull = false;
    for (const std::size_t n : {1, 2, 3}) m_boomConfigData.push_back(byteAt(pg, n));
    if (pg.data.size() > 4) {
      OEM2_RX_LOG(kServerCategory, "Has exception, tcd0=%u", static_cast<unsigned>(m_boomConfigData[0]));
      for (const std::size_t n : {4, 5, 6}) m_boomConfigData.push_back(byteAt(pg, n));
    }
    complete = (m_boomConfigData[0] & 0x03) == 0;
  }
  if (!complete) return;
  OEM2_RX_LOG(kServerCategory, "Done - parse it");
  parseBoomConfigurationData(pg.source);
}

void Oem2Server::onSetBoomConfiguration2(const TIsoPg& pg, const char*) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    if (pg.data.size() > 2 &&
        appendBounded(m_boomConfigData, kBoomConfigDataLimit, {byteAt(pg, 2), byteAt(pg, 3), byteAt(pg, 4)},
                      "SetBoomConfiguration2", m_boomConfigDataFull) &&
        pg.data.size() > 5) {
      appendBounded(m_boomConfigData, kBoomConfigDataLimit, {byteAt(pg, 5), byteAt(pg, 6), byteAt(pg, 7)},
                    "SetBoomConfiguration2", m_boomConfigDataFull);
    }
  }
  if ((byteAt(pg, 1) & 0x03) == 0) parseBoomConfigurationData(pg.source);
}

// ---------------------------------------------------------------- nozzle set-up

void Oem2Server::onNozzleSetup(const TIsoPg& pg, const char* name) {
  const uint8_t id = byteAt(pg, 0);
  const uint16_t word = u16At(pg, 1);
  const uint8_t byte1 = byteAt(pg, 1);
  uint8_t kind = 0;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    switch (id) {
      case Oem2::SetNozzleSpacing:
        m_nozzleSpacing = word;
        kind = NotifyNozzleSpacing;
        break;
      case Oem2::SetEcuOrientation:
        m_ecuOrientation = byte1;
        kind = NotifyEcuOrientation;
        break;
      case Oem2::SetNozzleCompensationMode:
        m_nozzleCompensationMode = byte1;
        kind = NotifyNozzleVelocityMode;
        break;
      case Oem2::SetBackgroundSpray:
        m_backgroundSprayFactor = word;
        m_backgroundSprayMode = byteAt(pg, 3) != 0 ? 1 : 0;
        kind = NotifyBackgroundSpray;
        break;
      case Oem2::SetAbsoluteMaxRate:
        m_absoluteMaxRate = word;
        kind = NotifyAbsoluteMaxRate;
        break;
      default:  // SetRefPressureAndFlow
        m_refPressure = word;
        m_refFlow = u32At(pg, 3);
        kind = NotifyRefPressureAndFlow;
        break;
    }
  }
  switch (id) {
    case Oem2::SetNozzleSpacing:
    case Oem2::SetAbsoluteMaxRate:
      OEM2_RX_LOG(kServerCategory, "Got %s - ok, value=%u", name, static_cast<unsigned>(word));
      break;
    case Oem2::SetBackgroundSpray:
      OEM2_RX_LOG(kServerCategory, "Got %s - ok, factor=%u mode=%u", name, static_cast<unsigned>(word),
                  static_cast<unsigned>(byteAt(pg, 3)));
      break;
    case Oem2::SetRefPressureAndFlow:
      OEM2_RX_LOG(kServerCategory, "Got %s - ok, press=%u flow=%u", name, static_cast<unsigned>(word), u32At(pg, 3));
      break;
    default: OEM2_RX_LOG(kServerCategory, "Got %s - ok, value=%u", name, static_cast<unsigned>(byte1)); break;
  }
  notify(kind, pg.source);
}

}  // namespace IsoFriendly
