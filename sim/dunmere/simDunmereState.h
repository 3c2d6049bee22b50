// The controller state that sim-dunmere reports: a fixed, plausible sprayer, its start-up push and
// the answers to the set and get requests it handles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "implment/pulsara/src/dunmere/dunmereLayouts.h"

namespace simdunmere {

// One report to send: number and payload.
using TReport = std::pair<uint16_t, libbase::TData>;

class TSimState {
public:
  explicit TSimState(uint8_t booms);

  uint8_t boomCount() const { return m_booms; }
  // The report of a number for a boom (-1 for the service-wide ones), from the current state.
  TReport report(uint16_t id, int16_t boom) const;
  // The whole start-up push, closed by 1000.
  std::vector<TReport> startupPush() const;
  // What the server answers to a request: reports for the asking client and for every client.
  // Requests it does not handle give nothing.
  void answer(uint16_t id, const libbase::TData& payload, std::vector<TReport>& toClient,
              std::vector<TReport>& toAll);

private:
  uint8_t m_booms;
  std::array<uint32_t, 27> m_parameters{};
  uint8_t m_operationMode = 1;
  uint32_t m_targetPressure = 3000;
  uint32_t m_pressureMin = 1000;
  uint32_t m_pressureMax = 5000;
  uint8_t m_ready = 1;
};

}  // namespace simdunmere
