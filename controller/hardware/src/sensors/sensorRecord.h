// How the three-axis sensor chips' input records build up a sample: EV_MSC codes 0, 1, 2 carry
// the x, y and z readings, EV_SYN SYN_REPORT closes a sample, SYN_DROPPED says the kernel lost
// records.
#pragma once

#include <iostream>

#include "controller/hardware/src/input/inputRecord.h"
#include "controller/hardware/src/sensors/vector3.h"

namespace Ardmoor {

enum class SensorRecord { kIgnored, kAxis, kReport, kDropped };

// Applies one record to the sample being assembled (an axis reading times scale, taken in the
// chip's own axes) and tells what the record was. An axis without a new record keeps its value.
inline SensorRecord applySensorRecord(const InputRecord& record, double scale, Vector3& sample) {
  constexpr uint16_t kEvSyn = 0, kEvMsc = 4, kSynReport = 0, kSynDropped = 3;
  if (record.type == kEvSyn) {
    if (record.code == kSynReport) return SensorRecord::kReport;
    if (record.code == kSynDropped) return SensorRecord::kDropped;
    return SensorRecord::kIgnored;
  }
  if (record.type != kEvMsc) return SensorRecord::kIgnored;
  const double value = static_cast<double>(record.value) * scale;
  switch (record.code) {
    case 0: sample.x = value; return SensorRecord::kAxis;
    case 1: sample.y = value; return SensorRecord::kAxis;
    case 2: sample.z = value; return SensorRecord::kAxis;
    default: return SensorRecord::kIgnored;
  }
}

// A driver's handling of one record: a report hands the assembled sample to process, a report
// of dropped records is printed and changes nothing.
template <typename Process>
void handleSensorRecord(const InputRecord& record, double scale, Vector3& sample, Process process) {
  switch (applySensorRecord(record, scale, sample)) {
    case SensorRecord::kReport:
      process(sample);
      break;
    case SensorRecord::kDropped:
      std::cout << "code: SYN_DROPPED" << std::endl;
      break;
    default:
      break;
  }
}

}  // namespace Ardmoor
