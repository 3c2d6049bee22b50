// What the nozzle driver knows of its module chain and how each reply changes it: numbering,
// module records, the solenoid probe, error reports, status values and the firmware check. No
// threads, sockets or timers: the driver runs it under its mutex and carries out the actions.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"
#include "controller/boom/src/driver/pulsaraModuleList.h"
#include "controller/boom/src/protocol/nozzleProtocol.h"

namespace Ardmoor {

// What the driver does after a reply once its mutex is released.
struct TChainActions {
  enum class Discovery { None, Restart, Stop };
  std::vector<int> tasks;          // transmit tasks to queue, in order
  int notifications = 0;           // observer notifications
  Discovery discovery = Discovery::None;
  std::vector<int> newTimers;      // modules whose communication timer is to be made
  std::vector<int> restartTimers;  // modules whose communication timer restarts
  bool restartAllTimers = false;
  bool firmwareCheck = false;      // run the firmware check
  std::vector<std::string> out;    // lines for standard output
  std::vector<std::string> warnings;  // debug-log warnings of the firmware check
};

class NozzleChain {
public:
  NozzleChain(const std::string& interface, const std::string& hexFolder) : modules(interface, hexFolder) {}
  NozzleChain(const std::string& interface, std::map<int, THexfileInfo> hexFiles)
      : modules(interface, std::move(hexFiles)) {}

  PulsaraModuleList modules;
  std::deque<int> events;
  std::deque<uint8_t> statusReplies;  // node addresses with new status values, each once
  bool busEndSeen = false;
  bool numberingSeen = false;
  bool probing = false;
  bool listComplete = false;
  uint16_t lastModule = 0;
  uint16_t lastNode = 0;
  uint16_t locationCount = 0;
  int countedRequests = 0;

  // Tasks 1 and 3: everything found so far is forgotten.
  void reset();
  void restartRxTimeout(TChainActions& actions) const {
    actions.discovery = listComplete ? TChainActions::Discovery::Stop : TChainActions::Discovery::Restart;
  }
  void postEvent(int code, TChainActions& actions) {
    events.push_back(code);
    ++actions.notifications;
  }
  int popEvent();

  void handleReply(const NozzleProtocol::TReply& reply, TChainActions& actions);
  // A module's communication timer ran out.
  void communicationLost(int module, TChainActions& actions);
  // The locked part of the firmware check; true when it went on to the version comparison (task 21
  // is then queued). givenUp: modules whose upload failed before.
  bool firmwareCheck(TChainActions& actions, const std::set<int>& givenUp);

  // Location and spot-spray states into the nodes, in module and node order, one location per
  // drivers-per-location nodes.
  void setLocationStates(const BitArray& states, bool spotSpray);
  // The nodes' flags in module and node order.
  std::vector<bool> nodeBits(bool spotSpray) const;
  // Task 14's chunk count, from the bus-end node and the nodes actually known.
  uint32_t chunkCount() const;

  bool getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t& address);

private:
  void handleError(const NozzleProtocol::TReply& reply, TChainActions& actions);
  void probeStep(const NozzleProtocol::TReply& reply, TChainActions& actions);
};

}  // namespace Ardmoor
