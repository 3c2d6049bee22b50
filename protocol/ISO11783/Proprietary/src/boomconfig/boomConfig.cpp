// The boom configuration record: section lists, range triplets, derived starts and totals.
#include "protocol/ISO11783/Proprietary/src/boomconfig/boomConfig.h"

namespace BoomConfig {

void TBoomConfig::setSections(uint8_t count, uint8_t nozzles) {
  m_defaultNozzles = nozzles;
  m_ranges.clear();
  m_nozzlesPerSection.assign(count, nozzles);
  update();
}

void TBoomConfig::setRange(uint8_t first, uint8_t last, uint8_t nozzles) {
  if (first != 0 && last <= m_nozzlesPerSection.size()) {
    m_ranges.push_back(TRange{first, last, nozzles});
    // first > last leaves the loop empty: no section outside the list is touched.
    for (uint32_t section = first; section <= last; ++section) m_nozzlesPerSection[section - 1] = nozzles;
  }
  update();
}

void TBoomConfig::update() {
  m_sectionStarts.clear();
  m_sectionStarts.reserve(m_nozzlesPerSection.size());
  m_sectionFirstNozzles.clear();
  m_sectionFirstNozzles.reserve(m_nozzlesPerSection.size());
  uint32_t total = 0;
  for (const uint8_t nozzles : m_nozzlesPerSection) {
    m_sectionStarts.push_back(static_cast<uint8_t>(total & 0xFFu));
    m_sectionFirstNozzles.push_back(total);
    total += nozzles;
  }
  m_nozzleTotal = total;
}

uint8_t TBoomConfig::getSectionNozzles(uint32_t index) const {
  return index < m_nozzlesPerSection.size() ? m_nozzlesPerSection[index] : 0;
}

uint32_t TBoomConfig::getSectionStart(uint32_t index) const {
  return index < m_sectionStarts.size() ? m_sectionStarts[index] : m_nozzleTotal;
}

uint32_t TBoomConfig::getSectionFirstNozzle(uint32_t index) const {
  return index < m_sectionFirstNozzles.size() ? m_sectionFirstNozzles[index] : m_nozzleTotal;
}

bool TBoomConfig::operator==(const TBoomConfig& other) const {
  return m_boomId == other.m_boomId && m_nozzlesPerSection == other.m_nozzlesPerSection &&
         m_sectionStarts == other.m_sectionStarts && m_defaultNozzles == other.m_defaultNozzles &&
         m_ranges == other.m_ranges && m_nozzleTotal == other.m_nozzleTotal;
}

}  // namespace BoomConfig
