// The nozzle server: client messages 100 to 115, server messages 0 to 12, connection, schedules,
// acknowledgement retries and the pressure time-out.
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServer.h"

#include <mutex>

#include "base/src/debuglog/cdebug.h"

namespace IsoProp {

using namespace PulsaraMsg;

namespace {

const char kCategory[] = "cIsoPropPulsara";
constexpr uint16_t kNone = IsoHandle::kNone;
constexpr int32_t kPressureFirstMs = 5000;
constexpr int32_t kPressureNextMs = 1000;
constexpr uint16_t kBoomPressureRetries = 4;
constexpr uint16_t kNozzlePressureRetries = 5;  // resends while the counter is below this
constexpr uint16_t kRateAdjustPeriodMs = 100;

using Guard = std::lock_guard<threadfunc::mutex>;

}  // namespace

PulsaraServer::PulsaraServer(Isobus::IsobusHost* host)
    : CommonServer(host, "Pulsara", 1),
      m_toutQueue(100000),
      m_timerNozzleInfo(&m_toutQueue, ToutNozzleInfo, kAckTimeoutMs),
      m_timerBoomPressure(&m_toutQueue, ToutTargetBoomPressure, kAckTimeoutMs),
      m_timerNozzlePressure(&m_toutQueue, ToutTargetNozzlePressure, kAckTimeoutMs),
      m_timerPressure(&m_toutQueue, ToutPressure, 0) {
  m_toutThread = threadfunc::ThreadCreate(20, &PulsaraServer::toutThreadEntry, this, 0, __FILE__, __LINE__,
                                          "Pulsara_toutThread");
}

PulsaraServer::~PulsaraServer() {
  // Nothing may call into this object once its members start to go.
  stopServer();
  m_stop = true;
  m_timerNozzleInfo.stop();
  m_timerBoomPressure.stop();
  m_timerNozzlePressure.stop();
  m_timerPressure.stop();
  if (m_toutThread != 0) {
    m_toutQueue.clear();
    m_toutQueue.push(ToutWake);
    threadfunc::threadJoin(m_toutThread);
  }
}

void* PulsaraServer::toutThreadEntry(void* self) {
  static_cast<PulsaraServer*>(self)->toutThread();
  return nullptr;
}

bool PulsaraServer::isRequestable(uint8_t msgId, uint8_t type, uint16_t interval) {
  if (msgId <= MsgIdServerTargetNozzlePressure) return isServerMsgRequestable(msgId, type);
  return CommonServer::isRequestable(msgId, type, interval);
}

void PulsaraServer::receiveMsg(const TIsoPg& pg) {
  if (pg.data.empty() || pg.data[0] < MsgIdClientCapabilities || pg.data[0] > MsgIdClientBackgroundSpray) {
    CommonServer::receiveMsg(pg);
    return;
  }
  const uint8_t id = pg.data[0];
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "msgId %u", static_cast<unsigned>(id));
  if (!isClientConnected(pg.source)) {
    sendGeneralResponse(pg.source, id, ResultNotConnected);
    return;
  }
  handleClientMsg(pg.source, id, TByteBuffer(pg.data.data(), pg.data.size()));
}

void PulsaraServer::handleClientMsg(uint16_t source, uint8_t id, const TByteBuffer& payload) {
  int answer = -1;  // general response code, -1 for none
  int note = -1;
  int secondNote = -1;
  bool emitLocations = false;
  BitArray locations;
  switch (id) {
    case MsgIdClientCapabilities: {
      const TClientCapabilities caps = readCapabilities(payload);
      bool rateAdjust;
      {
        Guard guard(m_lock);
        m_capabilities = caps.capabilities;
        m_clientStatus = caps.status;
        m_clientOptions = caps.options;
        rateAdjust = (m_capabilities & capRateAdjust) != 0;
      }
      answer = ResultAccepted;
      note = NotifyCapabilities;
      if ((caps.capabilities & capActualPressure) != 0) m_timerPressure.start(kPressureFirstMs, ToutPressure);
      if (rateAdjust) scheduleMsg(source, MsgIdServerRateAdjust, kRateAdjustPeriodMs, false);
      break;
    }
    case MsgIdClientBoomConfig: {
      Guard guard(m_lock);
      if ((m_capabilities & capSectStat) == 0) {
        answer = ResultNotSupported;
        break;
      }
      const uint8_t sections = payload.getU8LE(2);
      if (sections > m_maxSections) {
        CDEBUG_LOGF(LEV_DEBUG, kCategory, "BOOM CONFIG REJECTED DUE TO TOO MANY SECTIONS max=%u clientSect=%u",
                    static_cast<unsigned>(m_maxSections), static_cast<unsigned>(sections));
        answer = ResultRejected;
        note = NotifyBoomConfigError;
        break;
      }
      const BoomConfig::TBoomConfig config = readBoomConfig(payload);
      BoomConfig::TBoomConfig& stored = m_booms[config.getBoomId()];  // new: the default record
      if (stored != config) {
        stored = config;
        m_maxSectionsSeen = 0;
        m_maxNozzlesSeen = 0;
        for (const auto& boom : m_booms) {
          m_maxSectionsSeen = std::max(m_maxSectionsSeen, boom.second.getSectionCount());
          m_maxNozzlesSeen = std::max(m_maxNozzlesSeen, boom.second.getNozzleCount());
        }
        note = NotifyBoomConfig;
      }
      CDEBUG_LOG(LEV_DEBUG, kCategory, "BOOM CONFIG ACCEPTED");
      answer = ResultAccepted;
      break;
    }
    case MsgIdClientSectionStatus: {
      Guard guard(m_lock);
      const auto boom = m_booms.find(payload.getU8LE(1));
      if (boom == m_booms.end()) {
        answer = ResultRejected;
        break;
      }
      if ((m_capabilities & capSectStat) == 0) {
        answer = ResultNotSupported;
        break;
      }
      BitArray sections;
      if (!readSectionBits(payload, sections)) break;
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "Sect stat: %s", sections.toHexString().c_str());
      mapSectionsToLocations(boom->second, sections, m_maxNozzlesSeen, m_locations);
      locations = m_locations;
      emitLocations = true;
      answer = ResultAccepted;
      break;
    }
    case MsgIdClientRateInfo: {
      Guard guard(m_lock);
      if ((m_capabilities & capRateInfo) == 0) {
        CDEBUG_LOG(LEV_WARNING, kCategory,
                   "Rate info received from client, which indicates it does not support rate info.");
        break;
      }
      const uint32_t target = payload.getU32LE(1);
      m_actualFlowRate = actualFlowFromRateInfo(target, payload.getU24LE(5));
      if ((m_capabilities & capSectStat) == 0) {
        m_targetFlowRate = target;
      } else {
        const uint32_t active = m_locations.mid(0, m_locations.size()).count(true);
        m_targetFlowProfile = ::Pulsara::TFlowRateProfile(active == 0 ? 0 : target / active,
                                                          static_cast<uint16_t>(m_locations.size()), false);
      }
      if (!m_mute) {
        note = NotifyActualFlowRate;
        secondNote = NotifyTargetFlowRate;
      }
      break;
    }
    case MsgIdClientBoomGeometry: {
      Guard guard(m_lock);
      m_boomGeometry = static_cast<uint16_t>(payload.getU32LE(1) & 0xFFFFu);
      answer = ResultAccepted;
      note = NotifyBoomGeometry;
      break;
    }
    case MsgIdClientActualPressure: {
      {
        Guard guard(m_lock);
        m_actualPressure = static_cast<uint16_t>(payload.getU32LE(1) & 0xFFFFu);
        if (!m_mute) note = NotifyActualPressure;
      }
      m_timerPressure.start(kPressureNextMs, ToutPressure);
      break;
    }
    case MsgIdClientAngularRate: {
      Guard guard(m_lock);
      m_angularRate = static_cast<int32_t>(payload.getU32LE(1));
      note = NotifyAngularRate;
      break;
    }
    case MsgIdClientOpMode: {
      Guard guard(m_lock);
      m_opMode = payload.getU8LE(1);
      answer = ResultAccepted;
      note = NotifyOpMode;
      break;
    }
    case MsgIdClientTurnCompActive: {
      Guard guard(m_lock);
      m_turnCompActive = payload.getU8LE(1) != 0;
      answer = ResultAccepted;
      note = NotifyTurnCompActive;
      break;
    }
    case MsgIdClientManualPwm: {
      Guard guard(m_lock);
      m_manualPwm = payload.getU16LE(1);
      answer = ResultAccepted;
      note = NotifyManualPwm;
      break;
    }
    case MsgIdClientActualFlowRate: {
      Guard guard(m_lock);
      if ((m_capabilities & capVariableRate) == 0) {
        CDEBUG_LOG(LEV_WARNING, kCategory,
                   "Actual flow rate received from client, which indicates it does not support variable rate.");
        break;
      }
      const uint32_t value = payload.getU32LE(1);
      m_actualFlowRate = value == 0xFFFFFFFFu ? 0 : value;
      if (!m_mute) note = NotifyActualFlowRate;
      break;
    }
    case MsgIdClientTargetFlowRate:
    case MsgIdClientTargetApplRate: {
      Guard guard(m_lock);
      if ((m_capabilities & capVariableRate) == 0) {
        CDEBUG_LOG(LEV_WARNING, kCategory,
                   "Target flow rate received from client, which indicates it does not support variable rate.");
        break;
      }
      if (id == MsgIdClientTargetFlowRate) {
        m_targetFlowProfile = readTargetFlowRate(payload, rateSegmentsLocked());
        note = NotifyTargetFlowRate;
      } else {
        m_targetApplProfile = readTargetApplRate(payload, rateSegmentsLocked());
        note = NotifyTargetApplRate;
      }
      break;
    }
    case MsgIdClientVehicleSpeed: {
      Guard guard(m_lock);
      m_vehicleSpeed = payload.getU16LE(1);
      m_vehicleSpeedSource = payload.getU8LE(3) != 0;
      m_vehicleSpeedValid = payload.getU8LE(4) != 0;
      if (!m_mute) note = NotifyVehicleSpeed;
      break;
    }
    case MsgIdClientRateSegments: {
      const bool own = host()->getName(source).isOwnManufacturer();
      Guard guard(m_lock);
      const uint8_t value = payload.getU8LE(1);
      if (value == 0 || (!own && m_maxRateSegments == 1)) m_clientRateSegments.reset();
      else m_clientRateSegments.set(value);
      answer = ResultAccepted;
      note = NotifyRateSegments;
      break;
    }
    case MsgIdClientBackgroundSpray: {
      Guard guard(m_lock);
      if ((m_capOptions & 0x80u) == 0) break;
      m_backgroundSprayValue = payload.getU16LE(1);
      m_backgroundSprayActive = payload.getU8LE(3) != 0;
      answer = ResultAccepted;
      note = NotifyBackgroundSpray;
      break;
    }
    default:
      break;
  }
  if (emitLocations) {
    locationSignal.emit(locations);
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "Loca stat: %s", locations.toHexString().c_str());
  }
  if (answer >= 0) sendGeneralResponse(source, id, static_cast<uint8_t>(answer));
  if (note >= 0) notify(static_cast<uint8_t>(note), source);
  if (secondNote >= 0) notify(static_cast<uint8_t>(secondNote), source);
}

void PulsaraServer::generalResponseMsg(uint16_t handle, uint8_t msgId, uint8_t code) {
  const char* text = nullptr;
  switch (msgId) {
    case MsgIdServerNozzleInfo:
      m_timerNozzleInfo.stop();
      text = "MsgIdServerNozzleInfo: Client is not connected to this server";
      break;
    case MsgIdServerTargetBoomPressure:
      m_timerBoomPressure.stop();
      text = "MsgIdServerTargetBoomPressure: Client is not connected to this server";
      break;
    case MsgIdServerTargetNozzlePressure:
      m_timerNozzlePressure.stop();
      text = "MsgIdServerTargetNozzlePressure: Client is not connected to this server";
      break;
    default:
      if (msgId > MsgIdServerTargetNozzlePressure) CommonServer::generalResponseMsg(handle, msgId, code);
      return;
  }
  if (code == ResultNotConnected) CDEBUG_LOG(LEV_WARNING, kCategory, text);
}

void PulsaraServer::sendRequestedMsg(const TTxMsg& msg) {
  if (msg.msgId > MsgIdServerTargetNozzlePressure) {
    CommonServer::sendRequestedMsg(msg);
    return;
  }
  if (msg.msgId == MsgIdServerNozzleInfo) sendNozzleInfo(msg.handle, 255);
  else sendServerMsg(msg.handle, msg.msgId);
}

bool PulsaraServer::sendServerMsg(uint16_t address, uint8_t id) {
  const bool connected = isClientConnected(address);
  TByteBuffer payload;
  {
    Guard guard(m_lock);
    const uint32_t caps = connected ? m_capabilities : 0;
    switch (id) {
      case MsgIdServerStatus:
        payload = buildServerStatus(m_statusByte, m_actualBoomPressure, m_actualNozzlePressure, m_statusFlags);
        break;
      case MsgIdServerRateAdjust: payload = buildRateAdjust(m_rateAdjust); break;
      case MsgIdServerTargetBoomPressure:
        payload = buildTargetPressure(id, m_targetBoomPressure, m_boomRangeLow, m_boomRangeHigh);
        break;
      case MsgIdServerTargetNozzlePressure:
        payload = buildTargetPressure(id, m_targetNozzlePressure, m_nozzleRangeLow, m_nozzleRangeHigh);
        break;
      case MsgIdServerFlowRate: payload = buildFlowRate(m_serverFlowRate); break;
      case MsgIdServerApplicationRate: payload = buildApplicationRate(m_actualApplProfile); break;
      case MsgIdServerCapabilities: payload = buildCapabilities(m_maxSections, m_maxRateSegments, m_capOptions); break;
      case MsgIdServerLocationStatus:
      case MsgIdServerLocationRuns:
        payload = buildLocationMessage(caps, m_locationCount, m_serverLocations);
        break;
      case MsgIdServerLocationOutOfRange:
        if ((caps & capLocOutOfRange) != 0) payload = m_prepared9;
        break;
      case MsgIdServerPwmSummary:
        if ((caps & capPwmSummary) != 0) payload = m_prepared10;
        break;
      case MsgIdServerPwmProfile:
        if ((caps & capPwmProfile) != 0) payload = m_prepared11;
        break;
      default: break;
    }
  }
  // The target pressures are acknowledged: a failed send is retried like a missing answer.
  if (connected && id == MsgIdServerTargetBoomPressure) m_timerBoomPressure.start(kAckTimeoutMs, ToutTargetBoomPressure);
  if (connected && id == MsgIdServerTargetNozzlePressure)
    m_timerNozzlePressure.start(kAckTimeoutMs, ToutTargetNozzlePressure);
  if (!connected || payload.empty()) return false;
  if (id <= MsgIdServerApplicationRate || id == MsgIdServerTargetNozzlePressure)
    CDEBUG_LOGF(LEV_DEBUG, kCategory, " -> %u", static_cast<unsigned>(address));
  return sendMessage(address, payload);
}

bool PulsaraServer::sendNozzleInfo(uint16_t address, uint8_t id) {
  if (!hasClientCapability(address, capNozzleInfo)) return false;
  std::vector<TByteBuffer> records;
  {
    Guard guard(m_lock);
    for (const auto& entry : m_nozzleTypes)
      if ((id == 255 || entry.first == id) && !entry.second.isEmpty()) records.push_back(buildNozzleInfo(entry.second));
  }
  for (const TByteBuffer& record : records) {
    CDEBUG_LOGF(LEV_DEBUG, kCategory, " -> %u", static_cast<unsigned>(address));
    if (!sendMessage(address, record)) return false;
  }
  if (records.empty()) return false;
  m_timerNozzleInfo.start(kAckTimeoutMs, ToutNozzleInfo);
  return true;
}

void PulsaraServer::scheduleForClient(uint8_t id, uint16_t interval) {
  uint16_t client;
  {
    Guard guard(m_lock);
    client = m_client;
  }
  // Without a client there is nobody to schedule for: the connection schedules it.
  if (client != kNone) scheduleMsg(client, id, interval, false);
}

void PulsaraServer::onClientConnected(uint16_t address) {
  bool location, out, summary, profile;
  {
    Guard guard(m_lock);
    m_client = address;
    location = m_locationSet;
    out = !m_prepared9.empty();
    summary = !m_prepared10.empty();
    profile = !m_prepared11.empty();
  }
  scheduleMsg(address, MsgIdServerStatus, kStatusPeriodMs, false);
  sendServerMsg(address, MsgIdServerCapabilities);
  sendServerMsg(address, MsgIdServerTargetBoomPressure);
  sendServerMsg(address, MsgIdServerTargetNozzlePressure);
  {
    Guard guard(m_lock);
    m_retryBoomPressure = 0;
    m_retryNozzlePressure = 0;
  }
  // What the application prepared before anybody was connected reaches the new client too.
  if (location) scheduleMsg(address, MsgIdServerLocationStatus, kLocationPeriodMs, false);
  if (out) scheduleMsg(address, MsgIdServerLocationOutOfRange, kLocationPeriodMs, false);
  if (summary) scheduleMsg(address, MsgIdServerPwmSummary, kLocationPeriodMs, false);
  if (profile) scheduleMsg(address, MsgIdServerPwmProfile, kLocationPeriodMs, false);
  notify(NotifyConnected, address);
}

void PulsaraServer::onClientDisconnected(uint16_t address, bool) {
  {
    Guard guard(m_lock);
    if (address != m_client) return;
    m_client = kNone;
    m_clientRateSegments.reset();
  }
  for (const uint8_t id : {MsgIdServerStatus, MsgIdServerRateAdjust, MsgIdServerLocationStatus,
                           MsgIdServerLocationOutOfRange, MsgIdServerPwmSummary, MsgIdServerPwmProfile})
    scheduleMsg(address, id, 0, false);
  m_timerNozzleInfo.stop();
  m_timerBoomPressure.stop();
  m_timerNozzlePressure.stop();
  m_timerPressure.stop();
  notify(NotifyDisconnected, address);
}

void PulsaraServer::toutThread() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Start timeout thread");
  while (!m_stop) {
    const TToutId item = m_toutQueue.pop();
    if (m_stop) break;
    uint16_t client;
    bool resend = false;
    {
      Guard guard(m_lock);
      client = m_client;
      if (item == ToutTargetBoomPressure) resend = ++m_retryBoomPressure <= kBoomPressureRetries;
      if (item == ToutTargetNozzlePressure) resend = ++m_retryNozzlePressure < kNozzlePressureRetries;
      if (item == ToutPressure) m_actualPressure = 0xFFFF;
    }
    switch (item) {
      case ToutNozzleInfo: sendNozzleInfo(client, 255); break;
      case ToutTargetBoomPressure:
        if (resend) sendServerMsg(client, MsgIdServerTargetBoomPressure);
        break;
      case ToutTargetNozzlePressure:
        if (resend) sendServerMsg(client, MsgIdServerTargetNozzlePressure);
        break;
      case ToutPressure: notify(NotifyActualPressure, client); break;
      default: break;
    }
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Exit timeout thread");
}

void PulsaraServer::setServerCapabilities(uint16_t maxSections, uint16_t maxRateSegments, uint8_t options) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "maxSect=%u maxRates=%u CapOptions=%u", static_cast<unsigned>(maxSections),
              static_cast<unsigned>(maxRateSegments), static_cast<unsigned>(options));
  uint16_t client;
  {
    Guard guard(m_lock);
    m_maxSections = maxSections;
    m_maxRateSegments = maxRateSegments;
    m_capOptions = options;
    client = m_client;
  }
  sendServerMsg(client, MsgIdServerCapabilities);
}

void PulsaraServer::setCapOptions(uint8_t bits) {
  uint16_t sections, rates;
  uint8_t options;
  {
    Guard guard(m_lock);
    sections = m_maxSections;
    rates = m_maxRateSegments;
    options = static_cast<uint8_t>(m_capOptions | bits);  // bits are set, never carried
  }
  setServerCapabilities(sections, rates, options);
}

void PulsaraServer::clearCapOptions(uint8_t bits) {
  uint16_t sections, rates;
  uint8_t options;
  {
    Guard guard(m_lock);
    sections = m_maxSections;
    rates = m_maxRateSegments;
    options = static_cast<uint8_t>(m_capOptions & ~bits);
  }
  setServerCapabilities(sections, rates, options);
}

void PulsaraServer::setStatusByte(uint8_t status) {
  uint16_t client;
  bool changed;
  {
    Guard guard(m_lock);
    changed = m_statusByte != status;
    m_statusByte = status;
    client = m_client;
  }
  if (changed) sendServerMsg(client, MsgIdServerStatus);
}

void PulsaraServer::setStatusFlag0(bool on) {
  uint16_t client;
  bool changed;
  {
    Guard guard(m_lock);
    const uint8_t flags = static_cast<uint8_t>(on ? (m_statusFlags | 0x1u) : (m_statusFlags & ~0x1u));
    changed = flags != m_statusFlags;
    m_statusFlags = flags;
    client = m_client;
  }
  if (changed) sendServerMsg(client, MsgIdServerStatus);
}

void PulsaraServer::setStatusFlag1(bool on) {
  uint16_t client;
  bool changed;
  {
    Guard guard(m_lock);
    const uint8_t flags = static_cast<uint8_t>(on ? (m_statusFlags | 0x2u) : (m_statusFlags & ~0x2u));
    changed = flags != m_statusFlags;
    m_statusFlags = flags;
    client = m_client;
  }
  if (changed) sendServerMsg(client, MsgIdServerStatus);
}

void PulsaraServer::setTargetPressures(uint16_t targetBoom, uint16_t actualBoom, uint16_t actualNozzle,
                                       uint16_t boomLow, uint16_t boomHigh, uint16_t targetNozzle, uint16_t nozzleLow,
                                       uint16_t nozzleHigh) {
  uint16_t client;
  bool changed;
  {
    Guard guard(m_lock);
    changed = targetBoom != m_targetBoomPressure || boomLow != m_boomRangeLow || boomHigh != m_boomRangeHigh ||
              targetNozzle != m_targetNozzlePressure || nozzleLow != m_nozzleRangeLow ||
              nozzleHigh != m_nozzleRangeHigh;
    m_targetBoomPressure = targetBoom;
    m_actualBoomPressure = actualBoom;
    m_actualNozzlePressure = actualNozzle;
    m_boomRangeLow = boomLow;
    m_boomRangeHigh = boomHigh;
    m_targetNozzlePressure = targetNozzle;
    m_nozzleRangeLow = nozzleLow;
    m_nozzleRangeHigh = nozzleHigh;
    if (changed) {
      m_retryBoomPressure = 0;
      m_retryNozzlePressure = 0;
    }
    client = m_client;
  }
  if (!changed) return;
  sendServerMsg(client, MsgIdServerTargetBoomPressure);
  sendServerMsg(client, MsgIdServerTargetNozzlePressure);
}

void PulsaraServer::setRateAdjust(uint16_t value) {
  Guard guard(m_lock);
  m_rateAdjust = value;
}

void PulsaraServer::setServerFlowRate(uint32_t value) {
  Guard guard(m_lock);
  m_serverFlowRate = value;
}

void PulsaraServer::setActualApplRateProfile(const ::Pulsara::TApplicationRateProfile& profile) {
  Guard guard(m_lock);
  m_actualApplProfile = profile;
}

void PulsaraServer::setNozzleInfo(const TNozzleTypeData& record) {
  uint16_t client;
  {
    Guard guard(m_lock);
    m_nozzleTypes[static_cast<uint8_t>(record.id & 0xFFu)] = record;
    client = m_client;
  }
  sendNozzleInfo(client, static_cast<uint8_t>(record.id & 0xFFu));
}

void PulsaraServer::setServerLocationStatus(uint16_t count, const BitArray& bits) {
  bool changed;
  {
    Guard guard(m_lock);
    changed = count != m_locationCount || bits != m_serverLocations || !m_locationSet;
    m_locationCount = count;
    m_serverLocations = bits;
    m_locationSet = true;
  }
  if (changed) scheduleForClient(MsgIdServerLocationStatus, kLocationPeriodMs);
}

void PulsaraServer::prepareLocationMessages(const TValueProfile& pwm) {
  BitArray locations;
  {
    Guard guard(m_lock);
    locations = m_serverLocations;
  }
  const TByteBuffer out = buildOutOfRange(pwm);
  const TByteBuffer summary = buildPwmSummary(pwm, locations);
  const TByteBuffer profile = buildPwmProfile(pwm);
  bool changed9, changed10, changed11;
  {
    Guard guard(m_lock);
    changed9 = out != m_prepared9;
    changed10 = summary != m_prepared10;
    changed11 = profile != m_prepared11;
    if (changed9) m_prepared9 = out;
    if (changed10) m_prepared10 = summary;
    if (changed11) m_prepared11 = profile;
  }
  if (changed9) scheduleForClient(MsgIdServerLocationOutOfRange, kLocationPeriodMs);
  if (changed10) scheduleForClient(MsgIdServerPwmSummary, kLocationPeriodMs);
  if (changed11) scheduleForClient(MsgIdServerPwmProfile, kLocationPeriodMs);
}

void PulsaraServer::setFlowEventMute(bool mute) {
  Guard guard(m_lock);
  m_mute = mute;
}

uint16_t PulsaraServer::getClientAddress() {
  Guard guard(m_lock);
  return m_client;
}

bool PulsaraServer::hasClientCapability(uint16_t address, uint32_t mask) {
  if (!isClientConnected(address)) return false;
  Guard guard(m_lock);
  return address == m_client && (m_capabilities & mask) == mask;
}

bool PulsaraServer::hasCapability(uint32_t mask) { return hasClientCapability(getClientAddress(), mask); }

#define PULSARA_GETTER(type, name, expr) \
  type PulsaraServer::name() {           \
    Guard guard(m_lock);                 \
    return expr;                         \
  }
PULSARA_GETTER(::Pulsara::TFlowRateProfile, getTargetFlowRateProfile, m_targetFlowProfile)
PULSARA_GETTER(::Pulsara::TApplicationRateProfile, getTargetApplRateProfile, m_targetApplProfile)
PULSARA_GETTER(uint32_t, getActualFlowRate, m_actualFlowRate)
PULSARA_GETTER(uint32_t, getTargetFlowRate, m_targetFlowRate)
PULSARA_GETTER(uint16_t, getBoomGeometry, m_boomGeometry)
PULSARA_GETTER(uint16_t, getActualPressure, m_actualPressure)
PULSARA_GETTER(uint16_t, getManualPwm, m_manualPwm)
PULSARA_GETTER(uint16_t, getVehicleSpeed, m_vehicleSpeed)
PULSARA_GETTER(uint16_t, getBackgroundSprayValue, m_backgroundSprayValue)
PULSARA_GETTER(int32_t, getAngularRate, m_angularRate)
PULSARA_GETTER(uint8_t, getOpMode, m_opMode)
PULSARA_GETTER(bool, isTurnCompActive, m_turnCompActive)
PULSARA_GETTER(bool, isBackgroundSprayActive, m_backgroundSprayActive)
PULSARA_GETTER(bool, isVehicleSpeedValid, m_vehicleSpeedValid)
PULSARA_GETTER(bool, getVehicleSpeedSource, m_vehicleSpeedSource)
PULSARA_GETTER(bool, getClientStatusBit0, (m_clientStatus & 0x1u) != 0)
PULSARA_GETTER(bool, getClientStatusBit1, (m_clientStatus & 0x2u) != 0)
PULSARA_GETTER(bool, getClientStatusBit2, (m_clientStatus & 0x4u) != 0)
PULSARA_GETTER(bool, getClientOption0, (m_clientOptions & 0x1u) != 0)
PULSARA_GETTER(uint32_t, getMaxBoomSections, m_maxSectionsSeen)
PULSARA_GETTER(uint32_t, getMaxBoomNozzles, m_maxNozzlesSeen)
PULSARA_GETTER(BitArray, getLocationStatus, m_locations)
PULSARA_GETTER(uint16_t, getRateSegments, rateSegmentsLocked())
PULSARA_GETTER(uint16_t, getCapabilitiesLow, static_cast<uint16_t>(m_capabilities & 0xFFFFu))
PULSARA_GETTER(uint16_t, getCapabilitiesHigh, static_cast<uint16_t>(m_capabilities >> 16))
PULSARA_GETTER(uint16_t, getClientStatusWord, m_clientStatus)
PULSARA_GETTER(uint8_t, getClientOptionByte, m_clientOptions)
PULSARA_GETTER(uint8_t, getCapOptions, m_capOptions)
PULSARA_GETTER(uint16_t, getServerMaxSections, m_maxSections)
#undef PULSARA_GETTER

}  // namespace IsoProp
