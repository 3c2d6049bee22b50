// The OEM2 server's completed multi-part sets: the boom configuration, checked against the
// capabilities and answered with 0x42, and the compact target application rate.
#include <iostream>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2ReceiveSupport.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

using Oem2::kServerCategory;

void Oem2Server::applyBoomConfiguration(const TByteBuffer& data, BoomConfig::TBoomConfig& config) {
  config.setSections(data.getU8LE(1), data.getU8LE(2));
  // Complete exceptions only; one or two trailing bytes are ignored. The record itself skips
  // exceptions whose first section is 0 or whose last lies beyond the sections.
  for (uint32_t at = 3; at + 3 <= data.size(); at += 3) config.setRange(data[at], data[at + 1], data[at + 2]);
}

void Oem2Server::parseBoomConfigurationData(uint16_t source) {
  // Only the receive thread writes the buffer: it is read without the mutex.
  const uint8_t d1 = m_boomConfigData.getU8LE(1);
  const uint8_t maxSections = m_maxSections;
  CDEBUG_LOGF(LEV_DEBUG, kServerCategory, "maxSections=%u d1=%u", static_cast<unsigned>(maxSections),
              static_cast<unsigned>(d1));
  std::cout << "maxSections=" << static_cast<unsigned>(maxSections) << " d1=" << static_cast<unsigned>(d1) << "\n"
            << std::flush;
  if (maxSections < d1) {
    m_boomConfigErrorCode = 1;
  } else {
    uint32_t locations;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      applyBoomConfiguration(m_boomConfigData, m_rxBoomConfig);
      locations = m_rxBoomConfig.getNozzleCount();
    }
    m_boomConfigErrorCode = 0;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      m_individualPwmParts.clear();
      // No segment for a boom without locations: the profile refuses 1..0.
      m_individualPwmParts.appendSegment(Pulsara::TPwmRangeSegment(1, static_cast<uint16_t>(locations), 0, 0));
      m_individualPwm = m_individualPwmParts;
    }
    notify(NotifyBoomConfig, source);
  }
  // A configuration given again from the client's session had its answer when the client sent it.
  if (!m_handlingReplay) transmitToClient(Oem2::BoomConfigurationResponse);
  uint32_t sections, locations;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    sections = m_rxBoomConfig.getSectionCount();
    locations = m_rxBoomConfig.getNozzleCount();
  }
  CDEBUG_LOGF(LEV_DEBUG, kServerCategory, "ErrC=%u SC=%u LC=%u", static_cast<unsigned>(m_boomConfigErrorCode.load()),
              sections, locations);
}

Pulsara::TApplicationRateProfile Oem2Server::decodeRateWords(const TByteBuffer& rateData) {
  const uint32_t reference = rateData.getU32LE(1);
  Pulsara::TApplicationRateProfile profile;
  uint32_t location = 1;
  for (uint32_t at = 5; at + 2 <= rateData.size(); at += 2) {
    const uint16_t word = rateData.getU16LE(static_cast<int32_t>(at));
    const uint32_t count = word >> 10;
    if (count == 0) continue;  // a word of no location changes nothing
    // In 64 bits: a reference above about 4.2 million would overflow 32 bits and give a small rate.
    const uint64_t exact = static_cast<uint64_t>(word & 0x3FFu) * reference / 1000u;
    const uint32_t rate = exact > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(exact);
    profile.setApplRate(static_cast<uint16_t>(location), static_cast<uint16_t>(location + count - 1), rate, rate);
    location += count;
  }
  return profile;
}

void Oem2Server::parseApplicationRateData(uint16_t source) {
  Pulsara::TApplicationRateProfile profile = decodeRateWords(m_rateData);
  const uint16_t last = static_cast<uint16_t>(profile.getLastNozzle());
  if (profile.getSegmentCount() > m_maxRates) {
    const uint32_t average = profile.getAverageRate(1, last);
    profile.setApplRate(1, last, average, average);
  } else {
    profile.mergeSegments(0);
  }
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_targetApplicationRate = profile;
  }
  notify(NotifyTargetApplicationRate, source);
}

}  // namespace IsoFriendly
