// The OEM controller's session at the OEM2 server: which messages make it up, what each adds,
// replaces or ends, and the check of a session rebuilt from its messages.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ClientSession.h"

#include <algorithm>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2Messages.h"

namespace IsoFriendly {

namespace {

enum class TKind { None, Setting, Request, SetStart, SetPart };

struct TClass {
  TKind kind = TKind::None;
  uint16_t key = 0;
  bool completes = false;  // for a set: this message is its last part
};

constexpr uint16_t keyFor(uint8_t id, uint8_t sub = 0) { return static_cast<uint16_t>(id << 8 | sub); }

// The section states come in parts of 48 sections; a boom has at most 255, so parts 0 to 5.
constexpr uint8_t kSectionStateParts = 6;

TClass classify(const TClientSession::TMessage& m) {
  TClass c;
  if (m.empty()) return c;
  const uint8_t id = m[0];
  const uint8_t b1 = m.size() > 1 ? m[1] : 0;
  // Bits 0 and 1 of the control byte of the boom configuration and the compact rates are 0 in the
  // part that ends the set; the part type of the individual PWM and rates is 0 (the only part),
  // 1 (the first), 3 (a middle one) or 2 (the last).
  const bool lastByControl = (b1 & 0x03) == 0;
  const uint8_t partType = b1 & 0x03;
  switch (id) {
    case Oem2::RequestActualPwmDutyCycleProfile:
    case Oem2::RequestActualAngularRate:
    case Oem2::RequestActualAngularRatePerAxis:
    case Oem2::RequestActualApplicationRate:
    case Oem2::RequestFlowRate:
    case Oem2::RequestNozzleLocationStatus:
    case Oem2::RequestCompressedNozzleLocationStatus: return {TKind::Request, keyFor(id)};
    case Oem2::SetOperatingMode:
    case Oem2::SetTargetPressure:
    case Oem2::SetTargetPWM_HiRes:
    case Oem2::SetMaxSensorPressure:
    case Oem2::SetPWMFrequency:
    case Oem2::SetPressureModeFineGain:
    case Oem2::SetPressureModeCoarseGain:
    case Oem2::SetControlHoldDelay:
    case Oem2::SetJumpPointPressure:
    case Oem2::SetMinimumPWMpercent:
    case Oem2::SetVoltsAmpsLimits:
    case Oem2::SetNozzleSpacing:
    case Oem2::SetEcuOrientation:
    case Oem2::SetNozzleCompensationMode:
    case Oem2::SetBackgroundSpray:
    case Oem2::SetAbsoluteMaxRate:
    case Oem2::SetRefPressureAndFlow: return {TKind::Setting, keyFor(id)};
    case Oem2::SetExtendedBoomStatus:
      // Without its part index, or with one past every section, it changes nothing at the server.
      if (m.size() < 2 || b1 >= kSectionStateParts) return c;
      return {TKind::Setting, keyFor(id, b1)};
    case Oem2::SetTargetApplicationRate: return {TKind::SetStart, keyFor(id), lastByControl};
    case Oem2::SetTargetApplicationRate2: return {TKind::SetPart, keyFor(Oem2::SetTargetApplicationRate), lastByControl};
    case Oem2::SetBoomConfiguration: return {TKind::SetStart, keyFor(id), lastByControl};
    case Oem2::SetBoomConfiguration2: return {TKind::SetPart, keyFor(Oem2::SetBoomConfiguration), lastByControl};
    case Oem2::SetIndividualPWM:
    case Oem2::SetIndividualRate: {
      const bool starts = partType == 0 || partType == 1;
      return {starts ? TKind::SetStart : TKind::SetPart, keyFor(id), partType == 0 || partType == 2};
    }
    default: return c;  // commands, live values, one-time requests, the keep-alive
  }
}

}  // namespace

bool TClientSession::keyOf(const TMessage& message, uint16_t& key) {
  const TClass c = classify(message);
  key = c.key;
  return c.kind != TKind::None;
}

bool TClientSession::note(const TMessage& message) {
  const TClass c = classify(message);
  const bool fits = message.size() <= kMaxMessageBytes;
  switch (c.kind) {
    case TKind::Request: {
      const uint8_t type = message.size() > 1 ? message[1] : 0;
      const bool repeating = type == Oem2::RequestOnChange || type == Oem2::RequestContinuous;
      if (fits && repeating) return commit(c.key, true, {message});
      return erase(c.key);
    }
    case TKind::Setting:
      if (!fits) return erase(c.key);
      return commit(c.key, false, {message});
    case TKind::SetStart: return startSet(c.key, message, c.completes);
    case TKind::SetPart: return continueSet(c.key, message, c.completes);
    case TKind::None: break;
  }
  return false;
}

TClientSession::TPending* TClientSession::pending(uint16_t key) {
  for (TPending& p : m_pending)
    if (p.key == key) return &p;
  return nullptr;
}

void TClientSession::dropPending(uint16_t key) {
  m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), [key](const TPending& p) { return p.key == key; }),
                  m_pending.end());
}

bool TClientSession::startSet(uint16_t key, const TMessage& message, bool complete) {
  // A first part begins the set anew, as it does at the server.
  dropPending(key);
  TPending set;
  set.key = key;
  set.tooLarge = message.size() > kMaxMessageBytes;
  if (!set.tooLarge) set.messages.push_back(message);
  m_pending.push_back(set);
  return continueSet(key, TMessage(), complete);
}

bool TClientSession::continueSet(uint16_t key, const TMessage& message, bool complete) {
  TPending* set = pending(key);
  if (set == nullptr) return false;  // a part without its first part: the server's leftovers only
  if (!message.empty()) {
    if (message.size() > kMaxMessageBytes || set->messages.size() >= kMaxSetParts) set->tooLarge = true;
    else set->messages.push_back(message);
  }
  if (!complete) return false;
  const TPending done = *set;
  dropPending(key);
  if (done.tooLarge) return erase(key);
  return commit(key, false, done.messages);
}

bool TClientSession::commit(uint16_t key, bool request, std::vector<TMessage> messages) {
  const auto found = std::find_if(m_entries.begin(), m_entries.end(), [key](const TEntry& e) { return e.key == key; });
  if (found != m_entries.end()) {
    // The same again, already last: nothing to give again differently.
    if (found + 1 == m_entries.end() && found->messages == messages && found->request == request) return false;
    m_entries.erase(found);
  } else if (m_entries.size() >= kMaxEntries) {
    return false;  // the rules above name fewer kinds than this
  }
  TEntry entry;
  entry.key = key;
  entry.request = request;
  entry.messages = std::move(messages);
  m_entries.push_back(std::move(entry));
  return true;
}

bool TClientSession::erase(uint16_t key) {
  const auto found = std::find_if(m_entries.begin(), m_entries.end(), [key](const TEntry& e) { return e.key == key; });
  if (found == m_entries.end()) return false;
  m_entries.erase(found);
  return true;
}

std::vector<TClientSession::TMessage> TClientSession::messages() const {
  std::vector<TMessage> out;
  for (const TEntry& e : m_entries) out.insert(out.end(), e.messages.begin(), e.messages.end());
  return out;
}

void TClientSession::clear() {
  m_entries.clear();
  m_pending.clear();
}

bool TClientSession::fromMessages(const std::vector<TMessage>& messages, TClientSession& out) {
  out.clear();
  for (const TMessage& m : messages) out.note(m);
  if (out.settled() && out.messages() == messages) return true;
  out.clear();
  return false;
}

}  // namespace IsoFriendly
