// The checks of the controller service's stored settings: the terminal's item ranges and the pairs.
#include "controller/service/src/settings/settingChecks.h"

#include <string>

#include "base/src/datastore/datastore.h"
#include "platform/linux/base/src/util/logSeam.h"

namespace Ardmoor {

PersistentValue<unsigned int>::Refusal terminalItemRange(uint32_t item, uint32_t unitsPerItemUnit) {
  const float minimum = datastoreGetMin(item);
  const float maximum = datastoreGetMax(item);
  if (minimum == 0.0f && maximum == 0.0f) return PersistentValue<unsigned int>::Refusal();
  const uint64_t low = static_cast<uint64_t>(minimum < 0.0f ? 0.0f : minimum) * unitsPerItemUnit;
  const uint64_t high = static_cast<uint64_t>(maximum < 0.0f ? 0.0f : maximum) * unitsPerItemUnit;
  return [low, high](const unsigned int& value) {
    if (value >= low && value <= high) return std::string();
    return "outside " + std::to_string(low) + ".." + std::to_string(high) + ", the range the terminal takes";
  };
}

bool keepInOrder(PersistentValue<unsigned int>& low, PersistentValue<unsigned int>& high) {
  if (high.get() >= low.get()) return true;
  LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                     high.filePath() << " holds " << high.get() << ", below the " << low.get() << " that "
                                     << low.filePath() << " holds; writing both again with their defaults "
                                     << low.defaultValue() << " and " << high.defaultValue());
  low.set(low.defaultValue());
  high.set(high.defaultValue());
  return false;
}

}  // namespace Ardmoor
