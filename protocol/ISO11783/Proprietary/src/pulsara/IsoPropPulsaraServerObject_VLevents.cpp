// Nozzle-server notifications as events, and the single instance of the terminal program.
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"

namespace IsoProp {

PulsaraServer_VLevents::PulsaraServer_VLevents(Isobus::IsobusHost* host, uint32_t firstEvent)
    : PulsaraServer(host), m_firstEvent(firstEvent) {}

PulsaraServer_VLevents::~PulsaraServer_VLevents() { stopServer(); }

void PulsaraServer_VLevents::notify(uint8_t index, uint16_t address) {
  if (index >= NotificationCount) return;
  eventPost(2, m_firstEvent + index, address);
}

}  // namespace IsoProp

namespace {
const char kCategory[] = "cIsoPropPulsara";
std::mutex instanceLock;
IsoProp::PulsaraServer_VLevents* pInstance = nullptr;
}  // namespace

void pulsaraServerObjInit(Isobus::IsobusHost* host, uint32_t firstEvent) {
  std::lock_guard<std::mutex> guard(instanceLock);
  if (pInstance != nullptr) {
    CDEBUG_LOG(LEV_FATAL, kCategory, "reason( pInstance == nullptr ) - the Pulsara object is already instantiated");
    return;
  }
  pInstance = new IsoProp::PulsaraServer_VLevents(host, firstEvent);
}

IsoProp::PulsaraServer_VLevents* pulsaraServerObjIfAny() {
  std::lock_guard<std::mutex> guard(instanceLock);
  return pInstance;
}

IsoProp::PulsaraServer_VLevents& pulsaraServerObj() {
  IsoProp::PulsaraServer_VLevents* instance = pulsaraServerObjIfAny();
  if (instance == nullptr) {
    CDEBUG_LOG(LEV_FATAL, kCategory,
               "reason( pInstance != nullptr ) - pulsaraServerObjInit() must be called before this function is called.");
    while ((instance = pulsaraServerObjIfAny()) == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return *instance;
}

void pulsaraServerObjFree() {
  IsoProp::PulsaraServer_VLevents* instance;
  {
    std::lock_guard<std::mutex> guard(instanceLock);
    instance = pInstance;
    pInstance = nullptr;
  }
  if (instance == nullptr) {
    CDEBUG_LOG(LEV_FATAL, kCategory, "reason( pInstance != nullptr ) - the Pulsara object is not instantiated");
    return;
  }
  delete instance;
}
