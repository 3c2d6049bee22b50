// A spray boom: its boom networks, one per CAN interface, presented to the service as one boom
// with one numbering of modules, nodes and locations; firmware uploads run one network at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "controller/boom/src/network/boomNetwork.h"
#include "controller/hardware/src/notify/notificationQueue.h"

namespace Ardmoor {

// The program's name as the storage folders use it ("ardmoor").
const char* applicationName();

class SprayBoom : public Subject, private Observer {
public:
  // Boom events for the service.
  enum : int32_t {
    EventUploadProgress = 1,
    EventInitDone = 2,
    EventInitDoneWithErrors = 3,
    EventError = 4,
    EventPressure = 5,
    EventBoomInterfaces = 6,
    EventSectionStatus = 7,
    EventStatusValues = 8,
  };

  SprayBoom(Observer* observer, const std::string& name);
  ~SprayBoom() override;

  const std::string& getName() const { return m_name; }
  void addBoomNetwork(const std::string& interface, const std::string& gpioValueFile);
  void addPulsaraDriver(const std::string& interface);
  void addBoomInterfaceModule(const std::string& interface, int32_t a, int32_t b);
  void addInputOutputModule(const std::string& interface, int32_t a, int32_t b);
  void addAngularRateSimulator(const std::string& interface, int32_t a, int32_t b);
  void resetUploadOrder();
  // Takes every network out of the boom and destroys them, the last first, so that another
  // configuration can be built in their place with the add operations above while the service
  // goes on using the boom (which meanwhile has fewer networks or none). Events and error records
  // the boom has queued already stay for the service.
  void removeBoomNetworks();

  // Taken by the service's worker.
  int32_t popEvent();
  void popError(PulsaraError& error);
  void getUploadStatusList(std::vector<TUploadStatus>& list);
  bool getSectionStatus(std::vector<bool>& states);
  uint32_t getPressureCount();
  bool isInitialising();

  // Forwarded to every network.
  void resetDriverBus();
  void resetAlarms();
  void setMaxDutyCycle(unsigned value);
  void setPWMFrequency(unsigned value, bool send);
  void setOnPulseDuration(unsigned value, bool send);
  void setHoldCurrentFreq(unsigned value, bool send);
  void setHoldCurrentDutyCycle(unsigned value, bool send);
  void setPhaseOffset(unsigned value, bool send);
  void setPWMOffTime(unsigned value, bool send);
  void setLowVoltageLimit(unsigned value);
  void setHighVoltageLimit(unsigned value);
  void setLowCurrentLimit(unsigned value);
  void setHighCurrentLimit(unsigned value);
  void setSolenoidNotOpenMode(uint8_t value);
  uint16_t setNumberOfSections(uint16_t count);

  // Boom-wide views.
  int getNumberOfLocations();
  int getNumberOfModules();
  int getNumberOfBoomInterfaceModules();
  int getStartTerminator();
  int getEndTerminator();
  bool getAngularRate(float& rate);
  void getBoomInterfaceVersions(std::vector<std::string>& texts);
  void getStatusValues(std::map<uint16_t, TStatusPair>& moduleValues, std::map<uint16_t, TStatusPair>& nodeValues);
  void getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& moduleInfos,
                              std::map<uint16_t, Pulsara::TDriverInfo>& driverInfos);
  void requestModuleVersion(uint16_t node);
  uint16_t getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t address);

  // Location data for the whole boom, cut into each network's share.
  void setLocationStatus(const BitArray& states);
  void setSpotSprayLocationStatus(const BitArray& states);
  void setPwmParameters(const Pulsara::TPwmRangeProfile& profile);
  void setLocationValues(const Pulsara::TPwmRangeProfile& profile);

  // The networks in order (for the tests); a network's pointer is good until removeBoomNetworks.
  size_t networkCount();
  BoomNetwork* network(size_t index);

private:
  using SharedLock = std::shared_lock<std::shared_mutex>;
  using UniqueLock = std::unique_lock<std::shared_mutex>;

  void update(Subject* subject) override;
  void handle(Subject* subject);
  void raise(int32_t code);
  // These two expect the network lock held (shared at least).
  void holdAllButFirst();
  void handleUploadProgress();
  void cutLocations(const BitArray& states, bool spotSpray, const char* function);
  void cutProfile(const Pulsara::TPwmRangeProfile& profile, bool values);
  // The network a boom-wide node number falls in, and the number within it; null beyond the last.
  BoomNetwork* networkOfNode(uint16_t node, uint16_t& local, uint16_t& offset);

  std::string m_name;
  NotificationQueue m_notifications;
  std::deque<int32_t> m_events;
  std::deque<PulsaraError> m_errors;
  // The network list and the devices of each network: every operation that walks the networks
  // holds this lock shared for the whole walk, so that they may call a network's devices without
  // the network's own lock; adding a network or a device, and taking the networks out, hold it
  // alone. Taken before m_mutex, never while m_mutex is held.
  std::shared_mutex m_networksLock;
  std::vector<BoomNetwork*> m_networks;
  std::vector<TUploadStatus> m_uploadStatusList;
  std::map<std::string, TUploadStatus> m_uploadStatusByNetwork;
  std::vector<bool> m_sectionStates;
  uint32_t m_pressureCount = 0;
  threadfunc::mutex m_mutex;
};

}  // namespace Ardmoor
