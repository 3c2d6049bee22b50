// Subject and observer of the controller's notification scheme.
#include "controller/hardware/src/notify/subject.h"

namespace Ardmoor {

void Observer::notifyNow(Subject*) {}

void Subject::notify() {
  if (m_observer != nullptr) m_observer->update(this);
}

void Subject::notifyNow() {
  if (m_observer != nullptr) m_observer->notifyNow(this);
}

}  // namespace Ardmoor
