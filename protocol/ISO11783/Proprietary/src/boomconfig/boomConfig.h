// One boom as a proprietary-protocol client describes it: sections, nozzles per section, the
// range triplets it was written with, and the derived section starts and nozzle total.
#pragma once

#include <cstdint>
#include <vector>

namespace BoomConfig {

class TBoomConfig {
public:
  // A triplet of a boom configuration message: sections first..last (counted from 1) hold
  // `nozzles` nozzles each.
  struct TRange {
    uint8_t first = 0;
    uint8_t last = 0;
    uint8_t nozzles = 0;
    bool operator==(const TRange& other) const {
      return first == other.first && last == other.last && nozzles == other.nozzles;
    }
    bool operator!=(const TRange& other) const { return !(*this == other); }
  };

  explicit TBoomConfig(uint8_t boomId = 255) : m_boomId(boomId) {}
  TBoomConfig(const TBoomConfig&) = default;
  TBoomConfig& operator=(const TBoomConfig&) = default;
  virtual ~TBoomConfig() = default;

  // count sections of `nozzles` each; forgets the ranges applied before.
  void setSections(uint8_t count, uint8_t nozzles);
  // Sections first..last (from 1) get `nozzles` each. A triplet with first 0 or last beyond the
  // section count changes nothing; one with first past last is kept in the range list (it takes
  // part in the comparison) but touches no section.
  void setRange(uint8_t first, uint8_t last, uint8_t nozzles);
  void update();

  uint8_t getBoomId() const { return m_boomId; }
  uint32_t getSectionCount() const { return static_cast<uint32_t>(m_nozzlesPerSection.size()); }
  uint32_t getNozzleCount() const { return m_nozzleTotal; }
  uint8_t getSectionNozzles(uint32_t index) const;
  // The section's first nozzle counted from 0 (8 bits, as the wire form carries it); the nozzle
  // total for an index past the end.
  uint32_t getSectionStart(uint32_t index) const;
  // The same index in full, for booms of more than 255 nozzles.
  uint32_t getSectionFirstNozzle(uint32_t index) const;
  uint32_t getDefaultNozzles() const { return m_defaultNozzles; }
  const std::vector<TRange>& getRanges() const { return m_ranges; }

  bool operator==(const TBoomConfig& other) const;
  bool operator!=(const TBoomConfig& other) const { return !(*this == other); }

private:
  uint8_t m_boomId;
  std::vector<uint8_t> m_nozzlesPerSection;
  std::vector<uint8_t> m_sectionStarts;
  std::vector<uint32_t> m_sectionFirstNozzles;
  uint32_t m_defaultNozzles = 0;
  std::vector<TRange> m_ranges;
  uint32_t m_nozzleTotal = 0;
};

}  // namespace BoomConfig
