// The Dunmere server: connection handling, the request decoder, the start-up push and the reports.
#include "controller/service/src/ipc/dunmereServer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "controller/service/src/ipc/dunmereReports.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "protocol/IPC/src/peerProcess.h"

namespace Dunmere {

namespace {

using libbase::TData;
using TSetU32 = void (DunmereHandler::*)(uint32_t);

struct TSetter {
  uint16_t request;
  TSetU32 set;
};

// Set requests of one uint32, read from the first 4 bytes. A shorter payload is dropped, except
// for setClientCapabilities (1165), whose length is bounded: its missing bytes read as 0.
constexpr TSetter kSetters[] = {
    {Msg::setNozzleSpacing, &DunmereHandler::setNozzleSpacing},
    {Msg::setPressureSensorMax, &DunmereHandler::setPressureSensorMax},
    {Msg::setMinDutyCycle, &DunmereHandler::setMinDutyCycle},
    {Msg::setControlHoldDelay, &DunmereHandler::setControlHoldDelay},
    {Msg::setCoarseGain, &DunmereHandler::setCoarseGain},
    {Msg::setFineGain, &DunmereHandler::setFineGain},
    {Msg::setProportionalGain, &DunmereHandler::setProportionalGain},
    {Msg::setIntegralGain, &DunmereHandler::setIntegralGain},
    {Msg::setDerivativeGain, &DunmereHandler::setDerivativeGain},
    {Msg::setPWMFrequency, &DunmereHandler::setPWMFrequency},
    {Msg::setOnPulseDuration, &DunmereHandler::setOnPulseDuration},
    {Msg::setHoldCurrentFreq, &DunmereHandler::setHoldCurrentFreq},
    {Msg::setHoldCurrentDutyCycle, &DunmereHandler::setHoldCurrentDutyCycle},
    {Msg::setPhaseOffset, &DunmereHandler::setPhaseOffset},
    {Msg::setJumpPoint, &DunmereHandler::setJumpPoint},
    {Msg::setMaxDutyCycle, &DunmereHandler::setMaxDutyCycle},
    {Msg::setPWMOffTime, &DunmereHandler::setPWMOffTime},
    {Msg::setLowVoltageLimit, &DunmereHandler::setLowVoltageLimit},
    {Msg::setHighVoltageLimit, &DunmereHandler::setHighVoltageLimit},
    {Msg::setLowCurrentLimit, &DunmereHandler::setLowCurrentLimit},
    {Msg::setHighCurrentLimit, &DunmereHandler::setHighCurrentLimit},
    {Msg::setSwitchPointToDouble, &DunmereHandler::setSwitchPointToDouble},
    {Msg::setSwitchPointToSingle, &DunmereHandler::setSwitchPointToSingle},
    {Msg::setHighPressureAlarm, &DunmereHandler::setHighPressureAlarm},
    {Msg::setDropletSizeDamping, &DunmereHandler::setDropletSizeDamping},
    {Msg::setNozzleMode, &DunmereHandler::setNozzleMode},
    {Msg::setTargetPressure, &DunmereHandler::setTargetPressure},
    {Msg::setTargetDutyCycle, &DunmereHandler::setTargetDutyCycle},
    {Msg::setActualFlowRate, &DunmereHandler::setRegulationValue1125},
    {Msg::setActualFlowrateBoost, &DunmereHandler::setActualFlowrateBoost},
    {Msg::setNozzleType, &DunmereHandler::setNozzleType},
    {Msg::setExternalPressure, &DunmereHandler::setExternalPressure},
    {Msg::setClientCapabilities, &DunmereHandler::setClientCapabilities},
};

struct TQuery {
  uint16_t request;
  uint16_t report;
  bool boomInRequest;  // the report is for the boom of byte 0; otherwise for every boom
};

// Queries without a fixed field of their own beyond the boom byte.
constexpr TQuery kQueries[] = {
    {Msg::requestPulsaraReady, Msg::PulsaraReady, false},
    {Msg::requestServerSerialNumber, Msg::ServerSerialNumber, false},
    {Msg::requestBoomInterfaceVersion, Msg::BoomInterfaceVersion, true},
    {Msg::requestModuleAndDriverData, Msg::PulsaraModuleAndDriverData, true},
    {Msg::requestModuleAndDriverInfo, Msg::PulsaraModuleAndDriverInfo, true},
    {Msg::requestNumberOfSections, Msg::NumberOfSections, true},
    {Msg::requestLocationsPerSection, Msg::LocationsPrSection, true},
    {Msg::requestOperationMode, Msg::OperationMode, false},
    {Msg::requestTargetPressure, Msg::TargetPressure, false},
    {Msg::requestTargetPressureRange, Msg::TargetPressureRange, false},
    {Msg::requestActualPressure, Msg::ActualPressure, false},
    {Msg::requestTargetDutyCycle, Msg::TargetPWMDutyCycle, false},
    {Msg::requestActualDutyCycle, Msg::ActualPWMDutyCycle, false},
    {Msg::requestActualAngularRate, Msg::ActualAngularRate, false},
    {Msg::requestActualAcceleration, Msg::ActualAcceleration, false},
    {Msg::requestCurrentNozzleType, Msg::CurrentNozzleType, false},
    {Msg::requestCurrentDropletSize, Msg::CurrentDropletSize, false},
    {Msg::requestSectionStatus, Msg::SectionStatus, true},
    {Msg::requestRegulationLogStatus, Msg::RegulationLogStatus, false},
    {Msg::requestNozzleVelocityCompensationLogStatus, Msg::NozzleVelocityCompensationLogStatus, false},
    {Msg::requestGyroDataLogStatus, Msg::GyroDataLogStatus, false},
    {Msg::requestAccelerometerLogStatus, Msg::AccelerometerLogStatus, false},
    {Msg::requestCDebugDebugStatus, Msg::CDebugDebugStatus, false},
    {Msg::requestHasAccelerometer, Msg::HasAccelerometer, false},
    {Msg::requestKeepFlow, Msg::KeepFlow, false},
    {Msg::requestSpotSprayLogStatus, Msg::SpotSprayLogStatus, false},
};

// The address in the text form inet_ntop gives, so that "::ffff:10.0.0.1" and "10.0.0.1", or two
// spellings of one IPv6 address, compare equal; empty for a text that is no address.
std::string normalisedHost(const std::string& text) {
  char out[INET6_ADDRSTRLEN] = {};
  in_addr v4{};
  in6_addr v6{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1 && ::inet_ntop(AF_INET, &v4, out, sizeof out) != nullptr) return out;
  if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return std::string();
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, &v6.s6_addr[12], 4);
    return ::inet_ntop(AF_INET, &v4, out, sizeof out) != nullptr ? out : std::string();
  }
  return ::inet_ntop(AF_INET6, &v6, out, sizeof out) != nullptr ? out : std::string();
}

}  // namespace

DunmereServer::DunmereServer(int port, int maxClients, DunmereHandler& handler)
    : ProprietarySocketServer(port, maxClients),
      m_handler(handler),
      onRecordTypesChanged([this](stdlibHelpers::TStringList names) { broadcastMessage1193(names); }),
      onLogActiveChanged([this](bool active) { broadcastMessage1194(active ? 1 : 0); }),
      onExportDone([this](bool done) { broadcastMessage1195(done); }),
      onRecordTypeChanged([this](std::string name, bool enabled) { broadcastMessage1196(name, enabled); }),
      onFileStateChanged([this](unsigned int files, unsigned int maximum, unsigned int last, bool movable) {
        broadcastMessage1197(files, maximum, last, movable);
      }) {}

// The reader threads call into this object: they end before any part of it goes.
DunmereServer::~DunmereServer() { stopServer(); }

// ---- Connections ----

bool DunmereServer::startServer(bool globalAccess) {
  bool global = globalAccess;
  {
    std::lock_guard<std::mutex> guard(m_allowLock);
    if (global && m_allowedHosts.empty()) {
      std::cerr << "DunmereServer: remote access asked for, but no remote client is allowed (setting "
                   "\"Ardmoor_RemoteClients\"): serving loopback clients only"
                << std::endl;
      global = false;
    }
    m_globalAccess = global;
  }
  return ProprietarySocketServer::startServer(global);
}

void DunmereServer::setAllowedRemoteHosts(const std::vector<std::string>& hosts) {
  std::vector<std::string> allowed;
  for (const std::string& host : hosts) {
    const std::string normal = normalisedHost(host);
    if (normal.empty())
      std::cerr << "DunmereServer: \"" << host << "\" is no IP address; left out of the remote clients" << std::endl;
    else
      allowed.push_back(normal);
  }
  std::lock_guard<std::mutex> guard(m_allowLock);
  m_allowedHosts.swap(allowed);
}

std::vector<std::string> DunmereServer::storedRemoteHosts() {
  PersistentString stored("Ardmoor_RemoteClients", 0, 0);
  std::vector<std::string> hosts;
  for (unsigned i = 0; i < stored.lineCount(); ++i) {
    const std::string line = stdlibHelpers::trim(stdlibHelpers::trim(stored.getString(i), ' '), '\r');
    if (!line.empty()) hosts.push_back(line);
  }
  return hosts;
}

bool DunmereServer::isAllowedRemote(const std::vector<std::string>& allowed, const sockaddr_storage& peer) {
  const std::string host = normalisedHost(ipcpeer::hostText(peer));
  return !host.empty() && std::find(allowed.begin(), allowed.end(), host) != allowed.end();
}

bool DunmereServer::acceptPeer(int, const sockaddr_storage& peer, socklen_t) {
  if (ipcpeer::isLoopback(peer)) return true;
  bool allowed = false;
  {
    std::lock_guard<std::mutex> guard(m_allowLock);
    allowed = m_globalAccess && isAllowedRemote(m_allowedHosts, peer);
  }
  std::cout << "DunmereServer: remote client " << ipcpeer::addressText(peer)
            << (allowed ? " accepted" : " refused: not in the allowed remote clients") << std::endl;
  return allowed;
}

void DunmereServer::clientConnected(int index) {
  // The layer's own connect line is not wanted here; the application information follows.
  if (!m_handler.isNetworkReady() && !m_handler.isNetworkReadyWithErrors()) return;
  sendStartupData(index);
  sendMessage(index, Msg::PulsaraReady);
  // The alarms that stand come after 1000, so that a client that gates its events on the ready
  // state takes them. An alarm raised meanwhile may come twice, which a client takes as one.
  const std::vector<TStandingAlarms::TAlarm> standing = m_standing.list();
  if (standing.empty()) return;
  // A client renews its marks of the modules when it meets another controller process, which it
  // learns from the application information: that goes first, or the marks these alarms set would
  // go with the marks of the process before.
  sendAppInfo();
  for (const TStandingAlarms::TAlarm& alarm : standing)
    sendMessage1145(index, alarm.boom, alarm.code, 3, alarm.id, alarm.value);
}

// ---- Requests ----

void DunmereServer::handleRxPacket(int index, TPacket*& packet) {
  if (packet != nullptr) handleRequest(index, *packet);
}

void DunmereServer::handleRequest(int client, const TPacket& packet) {
  const uint16_t id = packet.command();
  const TMessageInfo* row = findMessage(id);
  // A client may send the section-count report back; it is taken silently.
  if (id == Msg::NumberOfSections) return;
  if (id < 1001 || id > 1199 || row == nullptr || row->direction != TDirection::Request) {
    std::cerr << "DunmereServer: unexpected message received from client, cmd = " << id << std::endl;
    return;
  }
  // A payload that breaks the length rule, or whose fields do not fit, is dropped silently.
  perform(client, id, packet.payload());
}

bool DunmereServer::perform(int client, uint16_t id, const TData& payload) {
  if (!lengthAccepted(id, payload.size())) return false;
  for (const TSetter& setter : kSetters) {
    if (setter.request != id) continue;
    TValue32 value;
    if (!value.decode(id, payload)) return false;
    (m_handler.*(setter.set))(value.value);
    return true;
  }
  for (const TQuery& query : kQueries) {
    if (query.request != id) continue;
    if (query.boomInRequest) {
      TByteValue boom;
      if (!boom.decode(id, payload)) return false;
      sendMessage(client, query.report, boom.value);
    } else {
      sendMessage(client, query.report, -1);
    }
    return true;
  }
  // The get requests of the triples: report N answers request N + 2 (the set requests N + 1 are
  // in the table above, 1101 below).
  if (id >= 2 && isTripleReport(static_cast<uint16_t>(id - 2))) {
    sendMessage(client, static_cast<uint16_t>(id - 2));
    return true;
  }
  switch (id) {
    case Msg::setOrientation: {
      TValue32 value;
      if (!value.decode(id, payload)) return false;
      m_handler.setOrientation(Pulsara::orientationFromValue(value.value));
      return true;
    }
    case Msg::requestModuleVersion: {
      TModuleVersionRequest request;
      if (!request.decode(payload)) return false;
      m_handler.requestModuleVersion(request.boom, request.moduleId);
      return true;
    }
    case Msg::setNumberOfSections: {
      TBoomValue16 request;
      if (!request.decode(id, payload)) return false;
      m_handler.setNumberOfSections(request.boom, request.value);
      return true;
    }
    case Msg::setLocationsPerSection: {
      TLocationsPerSectionRequest request;
      if (!request.decode(payload)) return false;
      m_handler.setLocationsPerSection(request.boom, request.section, request.count);
      return true;
    }
    case Msg::setOperationMode:
    case Msg::setTurnCompensationActive:
    case Msg::resetDriverBus:
    case Msg::resetAlarms:
    case Msg::setSolenoidNotOpenMode:
    case Msg::setKeepFlow:
    case Msg::setGuiReady:
    case Msg::setDebugLogActive: {
      TByteValue value;
      if (!value.decode(id, payload)) return false;
      const bool on = value.value != 0;
      if (id == Msg::setOperationMode) m_handler.setOperationMode(value.value);
      if (id == Msg::setTurnCompensationActive) m_handler.setTurnCompensationActive(on);
      if (id == Msg::resetDriverBus) m_handler.resetDriverBus(value.value);
      if (id == Msg::resetAlarms) m_handler.resetAlarms(value.value);
      if (id == Msg::setSolenoidNotOpenMode) m_handler.setSolenoidNotOpenMode(on);
      if (id == Msg::setKeepFlow) m_handler.setKeepFlow(on);
      if (id == Msg::setGuiReady) m_handler.setGuiReady(on);
      if (id == Msg::setDebugLogActive) requestLogActive.emit(on);
      return true;
    }
    case Msg::setSectionStates: {
      TSectionStates request;
      if (!request.decode(payload)) return false;
      m_handler.setSectionStates(request.boom, request.states);
      return true;
    }
    case Msg::setTargetPressureRange:
    case Msg::setNozzleData:
    case Msg::setNozzlePressureRange: {
      TValuePair32 pair;
      if (!pair.decode(id, payload)) return false;
      if (id == Msg::setTargetPressureRange) m_handler.setTargetPressureRange(pair.first, pair.second);
      if (id == Msg::setNozzleData) m_handler.setNozzleData(pair.first, pair.second);
      if (id == Msg::setNozzlePressureRange) m_handler.setNozzlePressureRange(pair.first, pair.second);
      return true;
    }
    case Msg::setFlowRateProfile: {
      TFlowRateProfileRequest request;
      if (!request.decode(payload)) return false;
      request.profile.mergeSegments(0);
      m_handler.setFlowRateProfile(request.profile);
      return true;
    }
    case Msg::setApplRateProfile: {
      TApplRateProfileRequest request;
      if (!request.decode(payload)) return false;
      request.profile.mergeSegments(0);
      m_handler.setApplicationRateProfile(request.profile);
      return true;
    }
    case Msg::setPwmProfile: {
      TPwmProfileRequest request;
      if (!request.decode(payload)) return false;
      request.profile.mergeSegments();
      m_handler.setPwmRangeProfile(request.profile);
      return true;
    }
    case Msg::setVehicleSpeed: {
      TVehicleSpeed request;
      if (!request.decode(payload)) return false;
      m_handler.setVehicleSpeed(request.speed, request.reverse);
      return true;
    }
    case Msg::setBackgroundSpray: {
      TBackgroundSpray request;
      if (!request.decode(payload)) return false;
      m_handler.setBackgroundSpray(request.level, request.enable != 0);
      return true;
    }
    case Msg::resetFactorySettings: m_handler.resetFactorySettings(); return true;
    case Msg::resetGyroscope: m_handler.resetGyroscope(); return true;
    case Msg::calculateOrientation: m_handler.calculateOrientation(); return true;
    case Msg::resetCDebugToDefault: m_handler.resetCDebugToDefault(); return true;
    case Msg::moveDebugLogFiles: requestExport.emit(); return true;
    case Msg::ignoreAlarm: {
      TIgnoreAlarm request;
      if (!request.decode(payload)) return false;
      m_handler.ignoreAlarm(request.alarm, request.flag, request.id);
      return true;
    }
    case Msg::setRegulationLog:
    case Msg::setDebugLogRecordType: {
      TFlagText request;
      if (!request.decode(id, payload)) return false;
      if (id == Msg::setRegulationLog)
        m_handler.setRegulationLog(request.flag != 0, request.text);
      else
        requestRecordType.emit(request.text, request.flag != 0);
      return true;
    }
    case Msg::setRegulationLogDevice:
    case Msg::setNozzleVelocityCompensationLogDevice:
    case Msg::setGyroDataLogDevice:
    case Msg::setAccelerometerLogDevice:
    case Msg::setSpotSprayLogDevice: {
      TText request;
      if (!request.decode(id, payload)) return false;
      if (id == Msg::setRegulationLogDevice) m_handler.setRegulationLogDevice(request.text);
      if (id == Msg::setNozzleVelocityCompensationLogDevice) m_handler.setNozzleVelocityCompensationLogDevice(request.text);
      if (id == Msg::setGyroDataLogDevice) m_handler.setGyroDataLogDevice(request.text);
      if (id == Msg::setAccelerometerLogDevice) m_handler.setAccelerometerLogDevice(request.text);
      if (id == Msg::setSpotSprayLogDevice) m_handler.setSpotSprayLogDevice(request.text);
      return true;
    }
    case Msg::setBoomNetworkConfig: {
      TBoomNetworkConfig request;
      if (!request.decode(payload)) return false;
      m_handler.setBoomNetworkConfig(request.boom, request.network,
                                     std::vector<uint8_t>(request.kinds.begin(), request.kinds.end()));
      return true;
    }
    case Msg::setPlatformDeviceConfig: {
      TPlatformDeviceConfig request;
      if (!request.decode(payload)) return false;
      m_handler.setPlatformDeviceConfig(std::vector<uint8_t>(request.kinds.begin(), request.kinds.end()));
      return true;
    }
    case Msg::setAngularRate: {
      TValue32 value;
      if (!value.decode(id, payload)) return false;
      m_handler.setAngularRate(static_cast<int32_t>(value.value));
      return true;
    }
    case Msg::setRateSegments: {
      TValue16 value;
      if (!value.decode(id, payload)) return false;
      m_handler.setRateSegments(value.value);
      return true;
    }
    default: return false;
  }
}

// ---- Reports ----

void DunmereServer::send(int client, uint16_t id, const TData& payload) {
  TPacket* packet = new TPacket(id);
  packet->payload() = payload;
  sendPacket(client, packet);
}

void DunmereServer::sendOne(int client, uint16_t id, uint8_t boom) {
  if (id == Msg::LocationsPrSection) send(client, Msg::NumberOfSections, encodeReport(m_handler, Msg::NumberOfSections, boom));
  send(client, id, encodeReport(m_handler, id, boom));
}

void DunmereServer::sendMessage(int client, uint16_t id, int boom) {
  if (!isHandlerReport(id)) return;
  if (!isPerBoomReport(id)) {
    send(client, id, encodeReport(m_handler, id, 0));
  } else if (boom >= 0) {
    sendOne(client, id, static_cast<uint8_t>(boom));
  } else {
    const uint8_t booms = m_handler.getNumberOfBooms();
    for (uint32_t b = 0; b < booms; ++b) sendOne(client, id, static_cast<uint8_t>(b));
  }
}

void DunmereServer::sendStartupData(int client) {
  std::cout << "DunmereServer::sendStartupData" << std::endl;
  const uint8_t booms = m_handler.getNumberOfBooms();
  // The catalogue's sequence holds the 1016 that goes before every 1019.
  for (const TPushItem& item : startupPushSequence(booms))
    send(client, item.id, encodeReport(m_handler, item.id, item.boom < 0 ? 0 : static_cast<uint8_t>(item.boom)));
}

void DunmereServer::sendMessage1013(int client, uint8_t boom, uint16_t location) {
  TSingleModuleAndDriverData report;
  report.boom = boom;
  if (!m_handler.getModuleAndDriverInfo(boom, report.module, report.driver, location)) return;
  send(client, Msg::SinglePulsaraModuleAndDriverData, report.encode());
}

void DunmereServer::sendMessage1123(int client, int boom, const Pulsara::TPwmRangeProfile& profile) {
  if (boom >= 0) {
    send(client, Msg::ActualPwmProfile, TActualPwmProfile::fromProfile(static_cast<uint8_t>(boom), profile).encode());
    return;
  }
  const uint8_t booms = m_handler.getNumberOfBooms();
  for (uint32_t b = 0; b < booms; ++b)
    send(client, Msg::ActualPwmProfile, TActualPwmProfile::fromProfile(static_cast<uint8_t>(b), profile).encode());
}

void DunmereServer::sendMessage1145(int client, uint8_t boom, uint16_t code, uint8_t state, uint16_t id, uint32_t value) {
  TAlarmStatus report;
  report.boom = boom;
  report.alarm = code;
  report.flags = state;
  report.id = id;
  report.value = value;
  send(client, Msg::AlarmStatus, report.encode());
}

void DunmereServer::broadcastMessage1145(uint8_t boom, uint16_t code, uint8_t state, uint16_t id, uint32_t value) {
  // Noted before it goes: a client that connects meanwhile hears it at least once.
  m_standing.note(boom, code, state, id, value);
  sendMessage1145(-1, boom, code, state, id, value);
}

void DunmereServer::sendMessage1157(int client, uint8_t boom, const std::vector<TUploadProgress>& progress) {
  TDriverUploadProgress report;
  report.boom = boom;
  report.networks = progress;
  send(client, Msg::DriverUploadProgress, report.encode());
}

void DunmereServer::sendMessage1163(int client, uint8_t boom, const Pulsara::TApplicationRateProfile& profile) {
  TActualApplRateProfile report;
  report.boom = boom;
  report.profile = profile;
  send(client, Msg::ActualApplRateProfile, report.encode());
}

void DunmereServer::sendMessage1193(int client, const stdlibHelpers::TStringList& names) {
  TRecordTypes report;
  report.names = names;
  send(client, Msg::DebugLogRecordTypes, report.encode());
}

void DunmereServer::sendMessage1194(int client, uint8_t active) {
  TByteValue report;
  report.value = active;
  send(client, Msg::DebugLogActive, report.encode());
}

void DunmereServer::sendMessage1195(int client, bool done) {
  TByteValue report;
  report.value = done ? 1 : 0;
  send(client, Msg::DebugLogFilesMoved, report.encode());
}

void DunmereServer::sendMessage1196(int client, const std::string& name, bool enabled) {
  TFlagText report;
  report.flag = enabled ? 1 : 0;
  report.text = name;
  send(client, Msg::DebugLogRecordTypeState, report.encode());
}

void DunmereServer::sendMessage1197(int client, unsigned int files, unsigned int maximum, unsigned int last, bool movable) {
  TDebugLogCounters report;
  report.files = files;
  report.maximum = maximum;
  report.newest = last;
  report.movable = movable;
  send(client, Msg::DebugLogCounters, report.encode());
}

}  // namespace Dunmere
