// The OEM2 server's control commands 0x10 to 0x1F: operating mode, target pressure and PWM, the
// driver-bus and gyroscope resets, the section states, and the multi-part nozzle targets (compact
// rates, individual PWM, individual rates), which are assembled here and published when complete.
#include <cinttypes>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2ReceiveSupport.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ResetGuard.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

using Oem2::byteAt;
using Oem2::clampToBoom;
using Oem2::kServerCategory;
using Oem2::u16At;
using Oem2::u32At;

namespace {
// The part type of 0x1E and 0x1F: 0 the only part, 1 the first, 2 the last, 3 a middle one.
bool startsSet(uint8_t partType) { return partType == 0 || partType == 1; }
bool endsSet(uint8_t partType) { return partType == 0 || partType == 2; }
// Bits 0 and 1 of a control byte of 0x1B and 0x1C are 0 in the part that completes the set.
bool lastPart(uint8_t control) { return (control & 0x03) == 0; }

// The nozzle range of a part of 0x1E or 0x1F cut to the boom; a range with nothing on the boom is
// dropped with a warning, so that no segment names nozzles the boom does not have.
Oem2::TBoomRange boomRangeOf(const TIsoPg& pg, uint32_t atFirst, uint32_t atLast, uint32_t nozzles, const char* what) {
  const uint16_t first = byteAt(pg, 2);
  const uint16_t last = byteAt(pg, 3);
  const Oem2::TBoomRange range = clampToBoom(first, last, atFirst, atLast, nozzles);
  if (!range.valid) {
    CDEBUG_LOGF(LEV_WARNING, kServerCategory, "%s: nozzles %u to %u are not a range of the boom's 1 to %u: part ignored",
                what, first, last, nozzles);
  }
  return range;
}
}  // namespace

bool Oem2Server::appendBounded(TByteBuffer& buffer, uint32_t limit, std::initializer_list<uint8_t> bytes,
                               const char* what, bool& warned) {
  if (buffer.size() + bytes.size() > limit) {
    if (!warned) {
      CDEBUG_LOGF(LEV_WARNING, kServerCategory, "%s: the set holds %u bytes, the most it can: further parts dropped",
                  what, buffer.size());
    }
    warned = true;
    return false;
  }
  for (const uint8_t b : bytes) buffer.push_back(b);
  return true;
}

void Oem2Server::onSetOperatingMode(const TIsoPg& pg, const char* name) {
  const uint8_t mode = byteAt(pg, 1);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    m_targetOperatingMode = mode;
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok, mode=%u", name, static_cast<unsigned>(mode));
  requestPeriodic(getClientAddress(), Oem2::OperatingMode, kStatusPeriodMs);
  notify(NotifyOperatingMode, pg.source);
}

void Oem2Server::onSetTargetPressure(const TIsoPg& pg, const char* name) {
  const uint32_t received = u32At(pg, 1);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    m_targetPressure = Oem2::saturatedProduct(received, 10);
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok, value=%u", name, received);
  notify(NotifyTargetPressure, pg.source);
}

void Oem2Server::onSetTargetPwm(const TIsoPg& pg, const char* name) {
  const uint16_t pwm = u16At(pg, 1);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    m_targetPwm = pwm;
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok, value=%u", name, static_cast<unsigned>(pwm));
  notify(NotifyTargetDutyCycle, pg.source);
}

void Oem2Server::onResetDriverBus(const TIsoPg& pg, const char* name) {
  const bool guarded = byteAt(pg, 1) == Oem2::kResetDriverBusGuard[0] && byteAt(pg, 2) == Oem2::kResetDriverBusGuard[1];
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source) || !guarded) return;
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok", name);
  notify(NotifyResetDriverBus, pg.source);
}

void Oem2Server::onResetGyroscope(const TIsoPg& pg, const char* name) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok", name);
  notify(NotifyResetGyroscope, pg.source);
}

void Oem2Server::onSetExtendedBoomStatus(const TIsoPg& pg, const char*) {
  OEM2_RX_LOG(kServerCategory, "Got SetExtendedBoomStatus MS=%u", static_cast<unsigned>(m_maxSections.load()));
  // Without its part index the message names no section: it changes nothing and is not passed on.
  if (pg.data.size() < 2) return;
  const uint32_t s0 = 48u * byteAt(pg, 1);
  const uint32_t c = static_cast<uint32_t>(pg.data.size() - 2) * 8u;
  uint32_t nozzle;
  std::string status;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    const uint32_t sections = m_rxBoomConfig.getSectionCount();
    OEM2_RX_LOG(kServerCategory, " sDO=%u pNOS=%u SC=%u", s0, c, sections);
    const BitArray bits = BitArray::fromBytes(pg.data.data() + 2, static_cast<uint32_t>(pg.data.size() - 2), false);
    nozzle = m_rxBoomConfig.getSectionFirstNozzle(s0);
    const uint32_t end = s0 + c < sections ? s0 + c : sections;
    for (uint32_t s = s0; s < end; ++s) {
      const uint32_t n = m_rxBoomConfig.getSectionNozzles(s);
      m_extBoomStatus.setRange(nozzle, n, bits.get(s - s0));
      nozzle += n;
    }
    m_extBoomStatus.setSize(m_rxBoomConfig.getNozzleCount());
    if (Cdebug::getInstance().isEnabled(kServerCategory, LEV_DEBUG)) status = m_extBoomStatus.toHexString();
  }
  OEM2_RX_LOG(kServerCategory, "Got SetExtendedBoomStatus - ok sDO=%u pNOS=%u nOL=%u stat=%s", s0, c, nozzle,
              status.c_str());
  notify(NotifyExtBoomStatus, pg.source);
}

// ---------------------------------------------------------------- compact rates (0x1B, 0x1C)

void Oem2Server::onSetTargetApplicationRate(const TIsoPg& pg, const char*) {
  bool complete;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    // The set's own buffer keeps its values least significant byte first.
    m_rateData.clear();
    m_rateDataFull = false;
    m_rateData.push_back(byteAt(pg, 1));
    m_rateData.putU32LE(u32At(pg, 2));
    m_rateData.putU16LE(u16At(pg, 6));
    complete = lastPart(m_rateData.getU8LE(0));
  }
  if (complete) parseApplicationRateData(pg.source);
}

void Oem2Server::onSetTargetApplicationRate2(const TIsoPg& pg, const char*) {
  const uint8_t control = byteAt(pg, 1);
  const uint32_t part = control >> 3;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    auto append = [this](uint16_t word) {
      return appendBounded(m_rateData, kRateDataLimit, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)},
                           "SetTargetApplicationRate2", m_rateDataFull);
    };
    // The words at 4 and 6 are taken while their nozzle count (0 read as 255) and the part index
    // stay within the solenoids detected.
    if (append(u16At(pg, 2))) {
      for (const std::size_t at : {std::size_t{4}, std::size_t{6}}) {
        const uint16_t word = u16At(pg, at);
        const uint32_t count = (word >> 10) == 0 ? 255u : (word >> 10);
        if (count + part > m_solenoidsDetected || !append(word)) break;
      }
    }
  }
  if (lastPart(control)) parseApplicationRateData(pg.source);
}

// ---------------------------------------------------------------- individual PWM (0x1E)

void Oem2Server::onSetIndividualPwm(const TIsoPg& pg, const char*) {
  const uint8_t type = byteAt(pg, 1) & 0x03;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    const uint32_t nozzles = m_rxBoomConfig.getNozzleCount();
    if (startsSet(type)) {
      m_individualPwmParts.clear();
      m_individualPwmParts.appendSegment(Pulsara::TPwmRangeSegment(1, static_cast<uint16_t>(nozzles), 0, 0));
    }
    const Oem2::TBoomRange range = boomRangeOf(pg, u16At(pg, 4), u16At(pg, 6), nozzles, "SetIndividualPWM");
    if (range.valid) {
      m_individualPwmParts.setPwm(range.first, range.last, static_cast<uint16_t>(range.atFirst),
                                  static_cast<uint16_t>(range.atLast));
    }
  }
  if (!endsSet(type)) return;
  // Only this thread touches the assembly: it is reduced without the mutex.
  if (m_individualPwmParts.getSegmentCount() > m_maxRates) {
    const uint16_t level = m_individualPwmParts.getAveragePwm(BitArray(true));
    m_individualPwmParts.applyLimits(level, level);
  } else {
    m_individualPwmParts.mergeSegments();
  }
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_individualPwm = m_individualPwmParts;
  }
  OEM2_RX_LOG(kServerCategory, "Got complete SetIndividualPWM");
  notify(NotifyIndividualPwm, pg.source);
}

// ---------------------------------------------------------------- individual rates (0x1F)

void Oem2Server::onSetIndividualRate(const TIsoPg& pg, const char*) {
  const uint8_t type = byteAt(pg, 1) & 0x03;
  uint16_t nozzles;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    nozzles = static_cast<uint16_t>(m_rxBoomConfig.getNozzleCount());
    if (startsSet(type)) {
      m_individualRateParts.clear();
      m_individualRateParts.setApplRate(1, nozzles, 0, 0);
    }
    const uint32_t factor = m_absoluteMaxRate;
    const Oem2::TBoomRange range =
        boomRangeOf(pg, u16At(pg, 4) * factor, u16At(pg, 6) * factor, nozzles, "SetIndividualRate");
    if (range.valid) m_individualRateParts.setApplRate(range.first, range.last, range.atFirst, range.atLast);
  }
  if (!endsSet(type)) return;
  if (m_individualRateParts.getSegmentCount() > m_maxRates) {
    const uint32_t average = m_individualRateParts.getAverageRate(1, nozzles);
    m_individualRateParts.setApplRate(1, nozzles, average, average);
  } else {
    m_individualRateParts.mergeSegments(0);
  }
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_targetApplicationRate = m_individualRateParts;
  }
  OEM2_RX_LOG(kServerCategory, "Got complete SetIndividualRate");
  notify(NotifyTargetApplicationRate, pg.source);
}

}  // namespace IsoFriendly
