// The live values that Corrimal keeps on the VT: the VT's and the working set's addresses, the
// boom and nozzle pressures with their bar markers, the duty cycle, the droplet-size class and the
// state of the proprietary ISOBUS client on the nozzle server.
//
// Each value is a numbered entry; entries are grouped into five data sets, one per screen or
// screen area. An entry sends its VT commands only when its value differs from the one last sent;
// a pass over a set runs in the low-priority queue, ends at a full command buffer and resumes
// there next time, and does not start while the VT has not taken the previous pass. Main thread
// only.
#pragma once

#include <cstdint>

constexpr int kDataupdtEntryCount = 20;
constexpr int kDataupdtSetCount = 5;
// dataupdtNumericValue's stand-in for "data set 0".
constexpr int kDataupdtSetZero = 32767;

// Refreshes one entry (kDataupdtSetZero: data set 0); prints a "buf full" line when the entry's
// commands were refused.
void dataupdtNumericValue(int entry);
// One pass over the set (0..4; other numbers do nothing); true when the pass was not cut short by
// a full buffer.
bool dataupdtSingleDataSet(int set);
// Every entry counts as unsent: the next refresh sends every value again.
void dataupdtResetAll();
// One entry counts as unsent (out-of-range numbers do nothing).
void dataupdtForgetEntry(int entry);
// The entry of the droplet-size class: the run screen's swatch and the class's name.
constexpr int kDataupdtDropletEntry = 4;

// What the refreshes keep between calls (the application's state holds it): per entry the value
// last sent, per set where its pass stands, and the boom pressure's one-decimal state. Entries 17
// and 18 show whether the ISOBUS client's boom configuration was refused, which the state keeps too.
struct TDataupdtState {
  static constexpr uint32_t kNoUnitSystem = 3;
  struct TEntry {
    uint32_t lastSent = 0;
    bool sent = false;
    uint32_t lastUnitSystem = kNoUnitSystem;
  };
  struct TPass {
    int resume = 0;
    uint32_t drainAtStart = 0;
    bool started = false;
  };
  TEntry entries[kDataupdtEntryCount];
  TPass passes[kDataupdtSetCount];
  bool oneDecimal = false;
};

// ---- the pure parts, for the tests ----

// The boom-pressure output's format: decimals and scale, and whether the one-decimal state is on.
struct TDataupdtPressureFormat {
  bool send = false;  // the format commands go out with this value
  uint8_t decimals = 0;
  float scale = 1.0f;
  bool oneDecimal = false;  // the state after this value
};
// The format for display value v (bar x 10 in metric, whole psi otherwise): decimals 0 above 99,
// one decimal in metric below 95, the state in force between (hysteresis); a changed unit system
// always sends the format.
TDataupdtPressureFormat dataupdtPressureFormat(int32_t v, bool metric, bool oneDecimal, bool unitChanged);
// A bar marker's offset 0..140 for a value against the full scale (both in the same unit).
int32_t dataupdtBarPosition(double value, double fullScale);
// The fill object and text object of a droplet-size class.
void dataupdtDropletObjects(uint32_t dropletClass, uint16_t& fillObject, uint16_t& textObject);
// The client's speed as shown (0.1 km/h from mm/s), never negative.
uint32_t dataupdtClientSpeed(bool hasClient, bool valid, bool reverse, uint16_t speedMmPerS);
