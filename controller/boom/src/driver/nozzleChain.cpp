// The nozzle driver's reception: how each reply of the module chain changes the module list and
// what the driver has to do about it.
#include "controller/boom/src/driver/nozzleChain.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace Ardmoor {

using namespace NozzleProtocol;

namespace {

PulsaraError driverError(uint32_t code, const TReply& reply, bool nodeDetails, uint32_t value) {
  PulsaraError error(code);
  error.kind = 1;
  error.module = reply.data[2];
  if (nodeDetails) {
    error.driver = reply.data[3];
    error.detail1 = reply.data[4];
    error.detail2 = reply.data[5];
  }
  error.value = value;
  return error;
}

}  // namespace

void NozzleChain::reset() {
  lastModule = lastNode = locationCount = 0;
  busEndSeen = numberingSeen = probing = listComplete = false;
  modules.clearModules();
}

int NozzleChain::popEvent() {
  if (events.empty()) return 0;
  const int code = events.front();
  events.pop_front();
  return code;
}

void NozzleChain::handleReply(const TReply& reply, TChainActions& actions) {
  const int source = reply.source;
  switch (reply.code) {
    case RepApplicationVersion:
      if (auto* module = modules.knownFrom(reply.data[5], source)) {
        module->applicationVersion = TVersion(reply.data[1], reply.data[2], static_cast<char>(reply.data[3]));
        module->infoValue = reply.data[4];
        module->replies |= PulsaraModuleList::ReplyApplication;
        actions.firmwareCheck = true;
      }
      return;
    case RepImHere: {
      numberingSeen = true;
      restartRxTimeout(actions);
      const int number = reply.data[2];
      PulsaraModuleList::TModule* module = modules.known(number);
      if (module == nullptr && number != 0) {
        module = &modules.modules[number];
        module->number = number;
        module->firstNode = source;
        actions.newTimers.push_back(number);
      }
      if (module != nullptr && module->node(source) == nullptr) module->nodes[source].address = source;
      if (reply.data[1] == 1) {
        busEndSeen = true;
        lastNode = static_cast<uint16_t>(source);
        lastModule = static_cast<uint16_t>(number);
        actions.tasks.push_back(12);
        actions.tasks.push_back(7);
        actions.out.push_back("PulsaraDriverRx: ImHere: busEnd: sourceAddress: " + std::to_string(source));
      } else {
        actions.tasks.push_back(13);
      }
      return;
    }
    case RepModuleType:
      if (auto* module = modules.knownFrom(reply.data[2], source)) {
        module->type = reply.data[1];
        module->replies |= PulsaraModuleList::ReplyType;
        actions.firmwareCheck = true;
      }
      return;
    case RepDriverError:
      handleError(reply, actions);
      return;
    case RepHeartbeat:
      if (auto* module = modules.knownFrom(reply.data[2], source)) {
        module->driversPerLocation = reply.data[1] == 0 ? 1 : 2;
        actions.restartTimers.push_back(module->number);
      }
      return;
    case RepStatus: {
      const int number = reply.dlc == 6 ? reply.data[5] : modules.moduleCountUpTo(source);
      // With DLC 5 the count of modules is taken as the module number, which holds while the modules
      // are numbered 1..M without gaps.
      PulsaraModuleList::TModule* module = modules.known(number);
      PulsaraModuleList::TNode* node = module != nullptr ? module->node(source) : nullptr;
      if (node == nullptr) return;
      module->statusValue = reply.word(1);
      node->statusValue = reply.word(3);
      // A node already waiting is read with its newest values when its turn comes: replies that
      // outpace the worker add nothing, so the list holds each node at most once.
      if (std::find(statusReplies.begin(), statusReplies.end(), static_cast<uint8_t>(source)) != statusReplies.end())
        return;
      statusReplies.push_back(static_cast<uint8_t>(source));
      postEvent(5, actions);
      return;
    }
    case RepSolenoidInfo: {
      const int number = reply.data[1];
      if (number == 0) return;
      PulsaraModuleList::TModule* module = modules.known(number);
      if (module == nullptr) {
        module = &modules.modules[number];
        module->number = number;
        module->firstNode = source;
        actions.newTimers.push_back(number);
      }
      PulsaraModuleList::TNode& node = module->nodes[source];
      node.address = source;
      node.driverNumber = reply.data[2];
      node.letter = reply.data[3];
      if (probing) probeStep(reply, actions);
      return;
    }
    case RepRunningMode:
      if (auto* module = modules.knownFrom(reply.data[1], source)) {
        module->runningMode = reply.data[2];
        module->replies |= PulsaraModuleList::ReplyMode;
        actions.firmwareCheck = true;
        if (reply.data[2] != 0) {
          actions.out.push_back("PulsaraDriverRx: CodeRunningMode: Module: " + std::to_string(module->number) +
                                " Running boot code!");
        }
      }
      return;
    case RepBootVersion:
      if (auto* module = modules.knownFrom(reply.data[5], source)) {
        module->bootVersion = TVersion(reply.data[1], reply.data[2], static_cast<char>(reply.data[3]));
        module->infoValue = reply.data[4];
        module->replies |= PulsaraModuleList::ReplyBoot;
        actions.firmwareCheck = true;
      }
      return;
    case RepDriverValue: {
      PulsaraModuleList::TModule* module = modules.known(reply.data[3]);
      PulsaraModuleList::TNode* node = module != nullptr ? module->node(source) : nullptr;
      if (node == nullptr || node->driverNumber != reply.data[4] || node->letter != reply.data[5]) return;
      node->value = reply.word(1);
      node->requestCount = countedRequests;
      return;
    }
    default:
      return;
  }
}

void NozzleChain::handleError(const TReply& reply, TChainActions& actions) {
  const int type = reply.data[1];
  const int number = reply.data[2];
  const int driver = reply.data[3];
  const int source = reply.source;
  PulsaraModuleList::TModule* module = modules.known(number);
  const uint32_t value = reply.word(6);
  bool added = false;
  bool valid = module != nullptr && type <= 12;
  if (valid) {
    PulsaraModuleList::TNode* node = module->node(source);
    const bool nodeMatches = node != nullptr && node->driverNumber == driver;
    const bool fromFirst = module->firstNode == source;
    switch (type) {
      case 3: valid = nodeMatches; if (valid) added = node->errors.add(driverError(7, reply, true, 0)); break;
      case 6: valid = nodeMatches; if (valid) added = node->errors.add(driverError(2, reply, true, value * 10)); break;
      case 7: valid = nodeMatches; if (valid) added = node->errors.add(driverError(3, reply, true, value * 10)); break;
      case 12: valid = nodeMatches; if (valid) added = node->errors.add(driverError(10, reply, true, 0)); break;
      case 4: valid = fromFirst; if (valid) added = module->errors.add(driverError(8, reply, false, value * 100)); break;
      case 5: valid = fromFirst; if (valid) added = module->errors.add(driverError(9, reply, false, value * 100)); break;
      default: valid = false; break;
    }
  }
  if (!valid) {
    actions.out.push_back("PulsaraDriverRx reports: Invalid error data. Address: " + std::to_string(source) +
                          ", Module: " + std::to_string(number) + ", Driver: " + std::to_string(driver) +
                          ", DriverErrorInfo: Error: " + std::to_string(type));
    return;
  }
  if (added) postEvent(1, actions);
}

void NozzleChain::probeStep(const TReply& reply, TChainActions& actions) {
  const uint8_t letter = reply.data[3];
  if (letter == 0 || letter == 'A') ++locationCount;
  if (reply.source >= lastNode) {
    probing = false;
    listComplete = true;
  }
  restartRxTimeout(actions);
  if (probing) {
    actions.tasks.push_back(11);
    return;
  }
  actions.out.push_back("ReplySolenoidInfo probe done: lastModule: " + std::to_string(lastModule) +
                        ", lastDriver: " + std::to_string(lastNode) + ", lastLocation: " + std::to_string(locationCount));
  for (int task : {15, 18, 16, 14}) actions.tasks.push_back(task);
  postEvent(4, actions);
  actions.restartAllTimers = true;
}

void NozzleChain::communicationLost(int number, TChainActions& actions) {
  PulsaraModuleList::TModule* module = modules.known(number);
  if (module == nullptr) return;
  actions.out.push_back("Module: " + std::to_string(number) + " Communication Lost!");
  PulsaraError error(4);
  error.kind = 1;
  error.module = static_cast<uint32_t>(number);
  module->errors.add(error);
  postEvent(1, actions);
}

bool NozzleChain::firmwareCheck(TChainActions& actions, const std::set<int>& givenUp) {
  restartRxTimeout(actions);
  if (listComplete || modules.modules.empty() || !modules.allComplete()) return false;
  bool bootError = false;
  bool applError = false;
  static const TVersion kBadBoot(2, 1, 0);
  static const TVersion kBadAppl(1, 0, 0);
  for (auto& entry : modules.modules) {
    PulsaraModuleList::TModule& module = entry.second;
    if (module.number == 0) continue;
    const char* kind = nullptr;
    const TVersion* version = nullptr;
    if (module.bootVersion == kBadBoot) {
      kind = "BOOT";
      version = &module.bootVersion;
      bootError = true;
    } else if (module.type == 1 && module.applicationVersion == kBadAppl) {
      kind = "APPL";
      version = &module.applicationVersion;
      applError = true;
    }
    if (kind == nullptr) continue;
    actions.warnings.push_back(std::string("Invalid ") + kind + " code version (" + version->toString(false) +
                               ") in Pulsara Driver Module " + std::to_string(module.number));
    PulsaraError error(11);
    error.kind = 1;
    error.module = static_cast<uint32_t>(module.number);
    module.errors.add(error);
    events.push_back(1);
  }
  modules.checkModuleVersions(givenUp, actions.out);
  actions.tasks.push_back(21);
  if (bootError) {
    actions.out.push_back("PulsaraDriver::checkSoftwareVersion() - BootCode error ");
  } else if (applError) {
    actions.out.push_back("PulsaraDriver::checkSoftwareVersion() - ApplCode error ");
  }
  if (bootError || applError) ++actions.notifications;
  return true;
}

void NozzleChain::setLocationStates(const BitArray& states, bool spotSpray) {
  uint32_t location = 0;
  int count = 0;
  for (auto& entry : modules.modules) {
    for (auto& nodeEntry : entry.second.nodes) {
      const bool on = states.get(location);
      if (spotSpray) nodeEntry.second.spotSprayOn = on;
      else nodeEntry.second.on = on;
      if (++count >= entry.second.driversPerLocation) {
        ++location;
        count = 0;
      }
    }
  }
}

std::vector<bool> NozzleChain::nodeBits(bool spotSpray) const {
  std::vector<bool> bits;
  for (const auto& entry : modules.modules) {
    for (const auto& nodeEntry : entry.second.nodes) bits.push_back(spotSpray ? nodeEntry.second.spotSprayOn : nodeEntry.second.on);
  }
  return bits;
}

uint32_t NozzleChain::chunkCount() const {
  return NozzleProtocol::chunkCount(lastNode, static_cast<uint32_t>(modules.nodeCount()));
}

bool NozzleChain::getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t& address) {
  if (address == 0 && !statusReplies.empty()) {
    address = statusReplies.front();
    statusReplies.pop_front();
  }
  if (address == 0) return false;
  const int number = modules.moduleOfNode(address);
  const PulsaraModuleList::TModule* found = modules.known(number);
  if (found == nullptr) return false;
  module = TStatusPair{static_cast<uint32_t>(found->number), static_cast<uint32_t>(found->statusValue * 100)};
  const PulsaraModuleList::TNode* entry = found->node(address);
  // An address inside the module's range that is no node of it reports the value 0.
  node = TStatusPair{address, entry != nullptr ? static_cast<uint32_t>(entry->statusValue * 10) : 0u};
  return true;
}

}  // namespace Ardmoor
