// The spot-spraying camera server: client records, control rules, responses and hooks.
#include "protocol/IPC/src/pulsaraTcpServer.h"

#include <iostream>
#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "protocol/IPC/src/peerProcess.h"

namespace PulsaraTcpSocket {

namespace {

constexpr const char* kCategory = "cPXTcpServer";
constexpr uint32_t kHookStackSize = 256u * 1024u;
constexpr uint32_t kHookPriority = 20;
constexpr uint32_t kSpeedPeriodMs = 100;

void warn(int line, const char* function, const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled(kCategory, LEV_WARNING)) log.log(LEV_WARNING, kCategory, line, "PulsaraTcpSocketServer", function, text);
}

// A speed in m/s as the camera protocol carries it: mm/s, truncated toward zero, low 16 bits.
uint16_t speedField(float speed) {
  const double scaled = static_cast<double>(speed * 1000.0f);
  if (!(scaled > 0.0) || scaled >= 18446744073709551616.0) return 0;
  return static_cast<uint16_t>(static_cast<uint64_t>(scaled) & 0xFFFFu);
}

}  // namespace

// ---- ClientData ----

void PulsaraServer::ClientData::setCapabilities(uint32_t transmit, uint32_t receive, uint32_t locks) {
  transmitCapabilities = transmit;
  receiveCapabilities = receive;
  valueLocks = locks;
  capabilitiesReceived = true;
}

bool PulsaraServer::ClientData::storeLocationStates(const BitArray& states) {
  if (states == locationStates) return false;
  locationStates = states;
  return true;
}

bool PulsaraServer::ClientData::storeNozzleSpacing(uint32_t spacing) {
  if (spacing == nozzleSpacing) return false;
  nozzleSpacing = spacing;
  return true;
}

bool PulsaraServer::ClientData::storePwmValues(const std::vector<uint16_t>& values) {
  if (values == pwmValues) return false;
  pwmValues = values;
  return true;
}

bool PulsaraServer::ClientData::isMessageAllowed(uint16_t command) const {
  const auto receives = [this](uint32_t mask) { return (receiveCapabilities & mask) == mask; };
  switch (command) {
    case 1000: return receives(0x01);
    case 1001: return receives(0x02);
    case 1002: return receives(0x04);
    case 1003:
    case 1004: return receives(0x08);
    case MsgLocationSpeeds: return receives(0x10);
    case MsgLocationStatesOut: return receives(0x20);
    case MsgCapabilities: return true;
    case MsgLocationStates: return hasTransmit(0x01);
    case MsgPwmValues: return hasTransmit(0x02);
    case MsgNozzleSpacing: return hasTransmit(0x04);
    case 1011: return hasTransmit(0x08);
    default: return false;
  }
}

// ---- Hook thread ----

PulsaraServer::HookThread::HookThread(PulsaraServer& owner)
    : threadfunc::CmdThread<THook>(owner.getName() + "_hooks", kHookPriority, kHookStackSize), m_owner(owner) {
  start();
}

PulsaraServer::HookThread::~HookThread() {
  postCmd(HookStop);
  join();
}

bool PulsaraServer::HookThread::handleCommand(THook hook) {
  switch (hook) {
    case HookStop: return false;
    case HookLocationStates: m_owner.locationStatesSignal.emit(); break;
    case HookPwmValues: m_owner.pwmValuesSignal.emit(); break;
    case HookNozzleSpacing: m_owner.nozzleSpacingSignal.emit(); break;
    case HookConnected: m_owner.connectedSignal.emit(); break;
    case HookDisconnected:
      m_owner.disconnectedSignal.emit();
      m_owner.capabilitiesSignal.emit();
      break;
    case HookCapabilities: m_owner.capabilitiesSignal.emit(); break;
  }
  return true;
}

// ---- Server ----

PulsaraServer::PulsaraServer(int port, bool ownClock)
    : ProprietarySocketServer(port, kSlots),
      ProprietarySocketMessageInterface("port_" + std::to_string(port), ownClock),
      m_hooks(*this) {}

PulsaraServer::~PulsaraServer() {
  destroyingSignal.emit();
  stopServer();
  stopMessageInterface();
  // m_hooks, destroyed first of the members, delivers what is still queued.
}

bool PulsaraServer::startServer(bool) { return ProprietarySocketServer::startServer(false); }

bool PulsaraServer::acceptPeer(int fd, const sockaddr_storage& peer, socklen_t) {
  const bool local = ipcpeer::isLoopback(peer);
  // One write for the whole line: the other servers' accept threads print theirs meanwhile.
  const std::string line = std::string("PulsaraTcpServer: ") + (local ? "camera client " : "refused remote peer ") +
                           ipcpeer::describePeer(fd, peer) + "\n";
  std::cout << line << std::flush;
  return local;
}

void PulsaraServer::recomputeCapabilitiesLocked() {
  m_txCapabilities = 0;
  m_rxCapabilities = 0;
  m_valueLocks = 0;
  for (const auto& entry : m_clients) {
    m_txCapabilities |= entry.second.transmitCapabilities;
    m_rxCapabilities |= entry.second.receiveCapabilities;
    m_valueLocks |= entry.second.valueLocks;
  }
}

void PulsaraServer::handleRxPacket(int index, TPacket*& packet) {
  if (packet == nullptr || index < 0) return;
  const uint32_t slot = static_cast<uint32_t>(index);
  const uint16_t command = packet->command();
  const libbase::TData& payload = packet->payload();
  bool answer = false;
  uint16_t result = ResultAccepted;
  bool acknowledged = false;
  uint16_t acknowledgedCommand = 0;
  std::vector<THook> hooks;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    const auto found = m_clients.find(slot);
    if (found == m_clients.end()) return;
    ClientData& client = found->second;
    switch (command) {
      case MsgLocationStates: {
        answer = true;
        if (!client.hasTransmit(0x01)) {
          result = ResultNotPermitted;
        } else if (m_controllingClient != kNoClient) {
          result = ResultBusy;
        } else {
          BitArray states(false);
          for (uint32_t k = 0; k < payload.size(); ++k) states.setBits(8 * k, 8, payload[k]);
          states.setSize(8 * payload.size());
          if (client.storeLocationStates(states)) hooks.push_back(HookLocationStates);
        }
        break;
      }
      case MsgPwmValues: {
        answer = true;
        if (!client.hasTransmit(0x02)) {
          result = ResultNotPermitted;
        } else if (!m_pwmValuesAccepted) {
          result = ResultBusy;
        } else if (m_controllingClient != kNoClient && m_controllingClient != slot) {
          result = ResultOtherClientControls;
        } else {
          // Control is taken before the count is compared: a sender whose count is wrong keeps it.
          if (m_controllingClient == kNoClient) m_controllingClient = static_cast<uint16_t>(slot);
          std::vector<uint16_t> values;
          values.reserve((payload.size() + 1) / 2);
          for (uint32_t offset = 0; offset < payload.size(); offset += 2)
            values.push_back(static_cast<uint16_t>(std::min<uint32_t>(payload.getU16LE(static_cast<int32_t>(offset)), kMaxPwm)));
          if (values.size() != m_numberOfLocations)
            result = ResultCountMismatch;
          else if (client.storePwmValues(values))
            hooks.push_back(HookPwmValues);
        }
        break;
      }
      case MsgNozzleSpacing:
        answer = true;
        if (!client.hasTransmit(0x04))
          result = ResultNotPermitted;
        else if (client.storeNozzleSpacing(payload.getU32LE(0)))
          hooks.push_back(HookNozzleSpacing);
        break;
      case MsgCapabilities:
        answer = true;
        if (client.capabilitiesReceived) {
          result = ResultNotPermitted;
        } else {
          client.setCapabilities(payload.getU32LE(0), payload.getU32LE(4), payload.getU32LE(8));
          recomputeCapabilitiesLocked();
          {
            std::lock_guard<threadfunc::mutex> caps(m_capsLock);
            m_caps[slot].setCapabilities(client.transmitCapabilities, client.receiveCapabilities, client.valueLocks);
          }
          hooks.push_back(HookCapabilities);
        }
        break;
      case MsgResponse:
        acknowledged = true;
        acknowledgedCommand = payload.getU16LE(0);
        break;
      default:
        break;
    }
  }
  // Outside the server's lock: the message interface takes its own lock, and a resend it makes
  // asks isMessageAllowed.
  if (acknowledged) responseReceived(slot, acknowledgedCommand);
  if (answer) sendCommand100(index, libbase::TParam<unsigned short>(command), libbase::TParam<unsigned short>(result));
  for (const THook hook : hooks) post(hook);
}

void PulsaraServer::clientConnected(int index) {
  const uint32_t slot = static_cast<uint32_t>(index);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (m_clients.count(slot) != 0)
      warn(__LINE__, "clientConnected", "Client " + std::to_string(index) + " connected while already connected");
    else
      m_clients[slot].index = slot;
  }
  {
    std::lock_guard<threadfunc::mutex> caps(m_capsLock);
    m_caps[slot].index = slot;
  }
  post(HookConnected);
  peerConnected(slot);
}

void PulsaraServer::clientDisconnected(int index) {
  const uint32_t slot = static_cast<uint32_t>(index);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (m_clients.erase(slot) == 0)
      warn(__LINE__, "clientDisconnected", "Client " + std::to_string(index) + " disconnected without connect");
    recomputeCapabilitiesLocked();
    if (m_controllingClient == slot) m_controllingClient = kNoClient;
  }
  {
    std::lock_guard<threadfunc::mutex> caps(m_capsLock);
    m_caps.erase(slot);
  }
  // This runs with the slot locked: the hooks, which may send to other cameras, are posted.
  post(HookDisconnected);
  peerDisconnected(slot);
}

bool PulsaraServer::isMessageAllowed(uint32_t peer, uint16_t command) {
  std::lock_guard<threadfunc::mutex> caps(m_capsLock);
  const auto found = m_caps.find(peer);
  return found != m_caps.end() && found->second.isMessageAllowed(command);
}

void PulsaraServer::sendToPeer(uint32_t peer, const TPacket& packet) { sendPacket(static_cast<int>(peer), packet); }

ProprietarySocketCommon::TPacket PulsaraServer::locationSpeedsPacket(float a, float b, float c) {
  TPacket packet(MsgLocationSpeeds);
  for (const float speed : {a, b, c}) packet.payload().putU16LE(speedField(speed));
  return packet;
}

ProprietarySocketCommon::TPacket PulsaraServer::locationStatesPacket(const BitArray& states, uint16_t count) {
  TPacket packet((count + 7u) / 8u, MsgLocationStatesOut);
  if (count > 0) states.getBytes(count, packet.data(), 0);
  return packet;
}

void PulsaraServer::sendLocationSpeeds(float a, float b, float c) {
  addCyclic(locationSpeedsPacket(a, b, c), kSpeedPeriodMs);
}

void PulsaraServer::sendLocationStates(const BitArray& states, uint16_t count) {
  sendOnChange(locationStatesPacket(states, count));
}

BitArray PulsaraServer::getLocationStates() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  BitArray states;
  for (const auto& entry : m_clients) states = states | entry.second.locationStates;
  return states;
}

uint32_t PulsaraServer::getNozzleSpacing() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  uint32_t spacing = 0;
  for (const auto& entry : m_clients)
    if (entry.second.hasTransmit(0x04)) spacing = entry.second.nozzleSpacing;
  return spacing;
}

std::vector<uint16_t> PulsaraServer::getPwmValues() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  for (const auto& entry : m_clients)
    if (entry.second.hasTransmit(0x02)) return entry.second.pwmValues;
  return {};
}

uint32_t PulsaraServer::getTxCapabilities() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_txCapabilities;
}

uint32_t PulsaraServer::getRxCapabilities() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_rxCapabilities;
}

uint32_t PulsaraServer::getValueLocks() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_valueLocks;
}

bool PulsaraServer::hasControllingClient() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_controllingClient < kNoClient;
}

bool PulsaraServer::hasTxCapability1() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return (m_txCapabilities & 0x01) != 0;
}

bool PulsaraServer::hasTxCapability4() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return (m_txCapabilities & 0x04) != 0;
}

void PulsaraServer::setNumberOfLocations(uint16_t count) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_numberOfLocations = count;
}

void PulsaraServer::setPwmValuesAccepted(bool accepted) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_pwmValuesAccepted = accepted;
}

}  // namespace PulsaraTcpSocket
