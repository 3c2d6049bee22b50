// The rules of the controller service's settings: the values each one holds and the pairs' order.
#include "controller/service/src/settings/settingChecks.h"

#include <string>

#include "platform/linux/base/src/util/logSeam.h"

namespace Ardmoor {

PersistentValue<unsigned int>::Refusal holdsRange(uint32_t low, uint32_t high) {
  return [low, high](const unsigned int& value) {
    if (value >= low && value <= high) return std::string();
    return "outside " + std::to_string(low) + ".." + std::to_string(high) + ", the values the setting holds";
  };
}

bool inOrder(uint32_t low, uint32_t high, bool zeroIsNoLimit) {
  if (zeroIsNoLimit && (low == 0 || high == 0)) return true;
  return high >= low;
}

bool keepInOrder(PersistentValue<unsigned int>& low, PersistentValue<unsigned int>& high, bool zeroIsNoLimit) {
  if (inOrder(low.get(), high.get(), zeroIsNoLimit)) return true;
  const unsigned int replacement = inOrder(low.get(), high.defaultValue(), zeroIsNoLimit) ? high.defaultValue() : low.get();
  LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                     high.filePath() << " holds " << high.get() << ", below the " << low.get() << " that "
                                     << low.filePath() << " holds: a value cut short; writing it again with "
                                     << replacement);
  high.set(replacement);
  return false;
}

}  // namespace Ardmoor
