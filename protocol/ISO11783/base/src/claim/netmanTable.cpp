// The address table and the address-claim engine: entry states, claim steps, arbitration,
// commanded addresses, refresh and identification requests.
#include "protocol/ISO11783/base/src/claim/netmanTable.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

using Isobus::AdrTableEntry;

TNetmanTable::TNetmanTable(uint16_t localCount, const Timing& timing)
    : m_local(std::min<uint16_t>(localCount, NETMAN_TABLE_SIZE - 1)), m_timing(timing), m_locals(m_local) {
  for (uint16_t h = 0; h < NETMAN_TABLE_SIZE; ++h) {
    m_entries[h].setHandle(h);
    m_addressMap[h] = NETMAN_HANDLE_NONE;
  }
}

void TNetmanTable::start(int64_t nowMs) {
  m_claimsOpenAt = nowMs + m_timing.startupMs;
  action(TNetmanAction::SendRequest, NETMAN_HANDLE_NONE, NETMAN_HANDLE_ALL, TIsoName(), NETMAN_PGN_ADDRESS_CLAIMED, 0);
}

void TNetmanTable::action(TNetmanAction::Kind kind, uint16_t source, uint16_t destination, const TIsoName& name,
                          uint32_t pgn, uint8_t address) {
  m_actions.push_back(TNetmanAction{kind, source, destination, name, pgn, address});
}

void TNetmanTable::note(const std::string& text) {
  // Bounded: notes are for the log, and a caller that never takes them must not grow the table.
  if (m_notes.size() < 32) m_notes.push_back(text);
}

std::vector<std::string> TNetmanTable::takeNotes() {
  std::vector<std::string> out;
  out.swap(m_notes);
  return out;
}

std::vector<TNetmanAction> TNetmanTable::takeActions() {
  std::vector<TNetmanAction> out;
  out.swap(m_actions);
  return out;
}

void TNetmanTable::changed(uint16_t handle) {
  // Handle 255 stands for "all" in the change queue of old, so its change reports every entry.
  if (handle >= NETMAN_TABLE_SIZE - 1) {
    m_allChanged = true;
    return;
  }
  m_changed[handle] = true;
  m_anyChanged = true;
}

std::vector<uint16_t> TNetmanTable::takeChanges() {
  std::vector<uint16_t> out;
  if (m_allChanged) {
    for (uint16_t h = 0; h <= m_highest; ++h) out.push_back(h);
  } else if (m_anyChanged) {
    for (uint16_t h = 0; h <= m_highest; ++h) {
      if (m_changed[h]) out.push_back(h);
    }
  }
  std::fill(std::begin(m_changed), std::end(m_changed), false);
  m_anyChanged = false;
  m_allChanged = false;
  return out;
}

// ---------------------------------------------------------------------------------------------
// States

void TNetmanTable::setEntryState(uint16_t handle, uint32_t state, uint16_t address, int64_t nowMs) {
  Entry& e = m_entries[handle];
  bool notify = false;
  const uint32_t oldState = e.getState();
  if (state != oldState) {
    notify = oldState == AdrTableEntry::StateValid || state == AdrTableEntry::StateValid;
    e.setState(state);
  }
  const uint16_t oldAddress = e.getAddress();
  if (address != oldAddress) {
    notify = notify || e.getState() == AdrTableEntry::StateValid;
    if (oldAddress < NETMAN_TABLE_SIZE && m_addressMap[oldAddress] == handle) m_addressMap[oldAddress] = NETMAN_HANDLE_NONE;
    e.setAddress(address);
  }
  if (address < AdrTableEntry::kAddressNone) takeSlot(handle, static_cast<uint8_t>(address), nowMs);
  if (!notify) return;
  if (handle >= m_local) {
    requestIdentification(handle, e.getState() == AdrTableEntry::StateValid, true, nowMs);
  } else if (m_source == NETMAN_HANDLE_NONE && e.getState() == AdrTableEntry::StateValid) {
    m_source = handle;
  } else if (m_source == handle && e.getState() != AdrTableEntry::StateValid) {
    m_source = NETMAN_HANDLE_NONE;
    for (uint16_t h = 0; h < m_local; ++h) {
      if (m_entries[h].getState() == AdrTableEntry::StateValid) {
        m_source = h;
        break;
      }
    }
  }
  changed(handle);
}

// One control function per address. A free slot goes to whoever names the address. A held one
// goes only to an entry that claims it (states 2 and 3), after its caller settled the contention
// by NAME; a control function that is only waiting to claim keeps the address it wants and meets
// the holder in the arbitration of its claim step.
void TNetmanTable::takeSlot(uint16_t handle, uint8_t address, int64_t nowMs) {
  const uint16_t holder = m_addressMap[address];
  if (holder == handle) return;
  if (holder >= NETMAN_TABLE_SIZE) {
    m_addressMap[address] = handle;
    return;
  }
  const uint32_t state = m_entries[handle].getState();
  if (state != AdrTableEntry::StateClaimSent && state != AdrTableEntry::StateValid) return;
  const uint32_t held = m_entries[holder].getState();
  if (held == AdrTableEntry::StateClaimSent || held == AdrTableEntry::StateValid) {
    // Every caller settles this before; should one not, the holder still does not stay valid
    // on an address that another control function now holds.
    loseAddress(holder, m_entries[handle].getName(), nowMs);
  }
  m_addressMap[address] = handle;
}

void TNetmanTable::loseAddress(uint16_t loser, const TIsoName& winner, int64_t nowMs) {
  Entry& e = m_entries[loser];
  if (loser < m_local) {
    const uint32_t s = e.getState();
    if ((s == AdrTableEntry::StateClaimSent || s == AdrTableEntry::StateValid) && e.getAddress() < AdrTableEntry::kAddressNone) {
      action(TNetmanAction::LinkRemove, loser, loser, e.getName(), 0, static_cast<uint8_t>(e.getAddress()));
    }
    scheduleClaim(loser, nowMs + contentionDelayMs(winner));
  }
  setEntryState(loser, AdrTableEntry::StateWaitToClaim, AdrTableEntry::kAddressNone, nowMs);
}

// ---------------------------------------------------------------------------------------------
// Local control functions

bool TNetmanTable::registerCF(uint16_t h, uint8_t preferred, const TIsoName& name,
                              std::shared_ptr<TNetmanClient> client, int64_t nowMs) {
  if (h >= m_local) return false;
  const uint16_t d = findCfByName(name);
  if (d < m_local) {
    if (m_entries[d].getState() != AdrTableEntry::StateOffline) releaseCF(d);
    m_entries[d].setName(TIsoName());
  }
  uint8_t address = preferred;
  if (name.isSelfConfigurable()) address = freeAddressFrom(preferred);
  if (address >= AdrTableEntry::kAddressNone) address = AdrTableEntry::kAddressNone;
  setEntryState(h, AdrTableEntry::StateWaitToClaim, address, nowMs);
  m_entries[h].setName(name);
  m_locals[h].client = std::move(client);
  scheduleClaim(h, nowMs);
  if (h > m_highest) m_highest = h;
  return true;
}

bool TNetmanTable::releaseCF(uint16_t h) {
  if (h >= m_local || m_entries[h].getState() == AdrTableEntry::StateFree) return false;
  setEntryState(h, AdrTableEntry::StateOffline, AdrTableEntry::kAddressNone, 0);
  Local& l = m_locals[h];
  l.client.reset();
  l.claimDue = -1;
  l.manufacturers.clear();
  return true;
}

std::shared_ptr<TNetmanClient> TNetmanTable::clientOf(uint16_t h) const {
  return h < m_local ? m_locals[h].client : nullptr;
}

void TNetmanTable::scheduleClaim(uint16_t h, int64_t dueMs) {
  m_locals[h].claimDue = std::max(dueMs, m_claimsOpenAt);
}

uint8_t TNetmanTable::freeAddressFrom(uint8_t preferred) const {
  const int start = preferred <= 253 ? preferred : 128;
  int candidate = start;
  int tried = 0;
  while (m_addressMap[candidate] < NETMAN_TABLE_SIZE) {
    if (candidate < 128) {
      candidate = 128;
    } else {
      ++candidate;
      if (candidate > 247) candidate = 128;
    }
    ++tried;
    if (candidate == start || tried > 120) return AdrTableEntry::kAddressNone;
  }
  return static_cast<uint8_t>(candidate);
}

int32_t TNetmanTable::contentionDelayMs(const TIsoName& winner) {
  // Seeded from the winner's NAME, so two nodes that lost to different NAMEs do not retry in step,
  // while the same contention gives the same delay each time.
  std::srand(winner.getWord(0));
  return static_cast<int32_t>(static_cast<uint32_t>(std::rand()) / 14035840u);
}

void TNetmanTable::claimStep(uint16_t h, int64_t nowMs) {
  Entry& e = m_entries[h];
  Local& l = m_locals[h];
  if (e.getState() == AdrTableEntry::StateWaitToClaim) {
    uint16_t a = e.getAddress();
    const uint16_t holder = a < NETMAN_TABLE_SIZE ? m_addressMap[a] : NETMAN_HANDLE_NONE;
    if (e.getName().isSelfConfigurable()) {
      // A self-configurable control function does not contend: it takes an address the table
      // shows free.
      if (holder != h) a = freeAddressFrom(static_cast<uint8_t>(a > 255 ? 254 : a));
    } else if (holder < NETMAN_TABLE_SIZE && holder != h) {
      // Its own address or none: the lower NAME wins. The loser moves on (self-configurable) or
      // cannot claim, at its own next claim step.
      if (m_entries[holder].getName() < e.getName()) {
        a = AdrTableEntry::kAddressNone;
      } else {
        loseAddress(holder, e.getName(), nowMs);
      }
    }
    const bool claim = a < AdrTableEntry::kAddressNone;
    setEntryState(h, claim ? AdrTableEntry::StateClaimSent : AdrTableEntry::StateCannotClaim, a, nowMs);
    // A cannot-claim waits for nothing: it stays in its state until registered again or commanded.
    l.claimDue = claim ? nowMs + m_timing.contentionMs : -1;
    action(TNetmanAction::SendClaim, claim ? h : NETMAN_HANDLE_NONE, NETMAN_HANDLE_ALL, e.getName(),
           NETMAN_PGN_ADDRESS_CLAIMED, static_cast<uint8_t>(a));
  } else if (e.getState() == AdrTableEntry::StateClaimSent) {
    l.claimDue = -1;
    setEntryState(h, AdrTableEntry::StateValid, e.getAddress(), nowMs);
    action(TNetmanAction::LinkAdd, h, h, e.getName(), 0, static_cast<uint8_t>(e.getAddress()));
  } else {
    l.claimDue = -1;
  }
}

// ---------------------------------------------------------------------------------------------
// Data of local control functions

bool TNetmanTable::setEcuId(uint16_t h, const char* part, uint32_t serial, const char* location, const char* type,
                            const char* manufacturer, const char* hardware) {
  if (h >= m_local) return false;
  if (m_entries[h].setEcuIdentification(part, serial, location, type, manufacturer, hardware)) changed(h);
  return true;
}

bool TNetmanTable::setEcuIdText(uint16_t h, const char* part, const char* serial, const char* location,
                                const char* type, const char* manufacturer, const char* hardware) {
  if (h >= m_local) return false;
  if (m_entries[h].setEcuIdentification(part, serial, location, type, manufacturer, hardware)) changed(h);
  return true;
}

bool TNetmanTable::setSoftwareId(uint16_t h, bool replace, const std::string& text) {
  if (h >= m_local) return false;
  if (m_entries[h].setSoftwareIdentification(text.c_str(), static_cast<uint32_t>(text.size()), !replace)) changed(h);
  return true;
}

bool TNetmanTable::setProductId(uint16_t h, const char* code, const char* brand, const char* model) {
  if (h >= m_local) return false;
  if (m_entries[h].setProductIdentification(code, brand, model)) changed(h);
  return true;
}

bool TNetmanTable::setDiagnosticProtocol(uint16_t h, uint8_t value) {
  if (h >= m_local) return false;
  if (m_entries[h].getDiagnosticProtocol() != value) {
    m_entries[h].setDiagnosticProtocol(value);
    changed(h);
  }
  return true;
}

bool TNetmanTable::setCertification(uint16_t h, const TNetmanCertification* certification) {
  if (h >= m_local) return false;
  if (certification != nullptr) {
    m_locals[h].certification = *certification;
  } else {
    m_locals[h].certification = TNetmanCertification();
    m_locals[h].certification.laboratoryId = isoOwnManufacturerCode();
  }
  return true;
}

bool TNetmanTable::setFunctionalities(uint16_t h, const uint8_t* data, uint16_t length) {
  if (h >= m_local || length == 0 || data == nullptr) return false;
  m_locals[h].functionalities.assign(data, data + length);
  return true;
}

bool TNetmanTable::addManufacturer(uint16_t h, uint16_t code) {
  if (h >= m_local) return false;
  std::vector<uint16_t>& list = m_locals[h].manufacturers;
  if (std::find(list.begin(), list.end(), code) != list.end() || list.size() >= NETMAN_MANUFACTURER_CAP) return false;
  list.push_back(code);
  return true;
}

TNetmanCertification TNetmanTable::certification(uint16_t h) const {
  if (h >= m_local) return TNetmanCertification();
  return m_locals[h].certification;
}

std::vector<uint8_t> TNetmanTable::functionalities(uint16_t h) const {
  return h < m_local ? m_locals[h].functionalities : std::vector<uint8_t>();
}

bool TNetmanTable::passesManufacturerTest(uint16_t h, uint16_t code, bool senderOwnManufacturer) const {
  if (h >= m_local) return false;
  const std::vector<uint16_t>& list = m_locals[h].manufacturers;
  if (list.empty()) return senderOwnManufacturer;
  return std::find(list.begin(), list.end(), code) != list.end();
}

// ---------------------------------------------------------------------------------------------
// Received network management

uint16_t TNetmanTable::newRemoteEntry(const TIsoName& name, int64_t nowMs) {
  uint16_t found = NETMAN_TABLE_SIZE;
  for (uint32_t wanted : {AdrTableEntry::StateFree, AdrTableEntry::StateOffline, AdrTableEntry::StateCannotClaim}) {
    for (uint16_t h = m_local; h < NETMAN_TABLE_SIZE && found == NETMAN_TABLE_SIZE; ++h) {
      if (m_entries[h].getState() == wanted) found = h;
    }
    if (found != NETMAN_TABLE_SIZE) break;
  }
  if (found == NETMAN_TABLE_SIZE) return found;
  if (found > m_highest) m_highest = found;
  setEntryState(found, AdrTableEntry::StateWaitToClaim, AdrTableEntry::kAddressNone, nowMs);
  m_entries[found].setName(name);
  return found;
}

void TNetmanTable::onAddressClaimed(uint8_t s, const TIsoName& n, int64_t nowMs) {
  const uint16_t holderOfS = handleOfAddress(s);
  const bool known = holderOfS < NETMAN_TABLE_SIZE && m_entries[holderOfS].getName() == n &&
                     m_entries[holderOfS].getAddress() == s && m_entries[holderOfS].getState() == AdrTableEntry::StateValid;
  uint16_t sender = holderOfS;
  uint16_t defending = NETMAN_HANDLE_NONE;
  const uint16_t byName = findCfByName(n);
  if (!known && !(byName < m_local)) {
    // Handling the claim.
    bool claimerNull = false;
    const uint16_t x = holderOfS;
    if (x < NETMAN_TABLE_SIZE) {
      const TIsoName holderName = m_entries[x].getName();
      if (n < holderName) {
        loseAddress(x, n, nowMs);
      } else if (n > holderName) {
        if (x < m_local) {
          defending = x;
          claimerNull = true;
        } else {
          setEntryState(x, AdrTableEntry::StateWaitToClaim, AdrTableEntry::kAddressNone, nowMs);
        }
      }
    }
    uint16_t y = findCfByName(n);
    if (y >= NETMAN_TABLE_SIZE) y = newRemoteEntry(n, nowMs);
    if (y < NETMAN_TABLE_SIZE) {
      if (claimerNull || s >= AdrTableEntry::kAddressNone) {
        setEntryState(y, AdrTableEntry::StateCannotClaim, AdrTableEntry::kAddressNone, nowMs);
      } else {
        setEntryState(y, AdrTableEntry::StateValid, s, nowMs);
      }
    }
    sender = y;
  }
  if (sender < NETMAN_TABLE_SIZE) m_entries[sender].lastClaimMs = nowMs;
  if (defending != NETMAN_HANDLE_NONE) {
    action(TNetmanAction::SendClaim, defending, NETMAN_HANDLE_ALL, m_entries[defending].getName(),
           NETMAN_PGN_ADDRESS_CLAIMED, static_cast<uint8_t>(m_entries[defending].getAddress()));
  }
}

void TNetmanTable::onCommandedAddress(const TIsoName& n, uint8_t c, int64_t nowMs) {
  // 254 and 255 are no addresses a control function can hold: a command to take them is ignored.
  if (c >= AdrTableEntry::kAddressNone) return;
  const uint16_t h = findCfByName(n);
  if (!(h < m_local) || !isValidHandle(h) || m_entries[h].getAddress() == c) return;
  // Taking the new address is a claim like any other: a holder with a lower NAME keeps it, and
  // the command is not obeyed (announcing it would only lose the contention on the bus).
  const uint16_t o = m_addressMap[c];
  if (o < NETMAN_TABLE_SIZE && o != h) {
    if (m_entries[o].getName() < n) {
      char text[96];
      std::snprintf(text, sizeof text, "commanded address 0x%02X for %s not taken: a lower NAME holds it", c,
                    nameToHex(n).c_str());
      note(text);
      return;
    }
    loseAddress(o, n, nowMs);
  }
  const uint16_t old = m_entries[h].getAddress();
  if (m_entries[h].getState() == AdrTableEntry::StateValid) {
    if (old < AdrTableEntry::kAddressNone) action(TNetmanAction::LinkRemove, h, h, n, 0, static_cast<uint8_t>(old));
    setEntryState(h, AdrTableEntry::StateValid, c, nowMs);
    action(TNetmanAction::LinkAdd, h, h, n, 0, c);
  } else {
    // A control function that could not claim gets an address it can use: it claims it and
    // holds it after the contention time, as any claim does.
    setEntryState(h, AdrTableEntry::StateClaimSent, c, nowMs);
    m_locals[h].claimDue = nowMs + m_timing.contentionMs;
  }
  action(TNetmanAction::SendClaim, h, NETMAN_HANDLE_ALL, n, NETMAN_PGN_ADDRESS_CLAIMED, c);
}

void TNetmanTable::onRequestForAddressClaimed(uint8_t destination) {
  auto answer = [this](uint16_t h) {
    const Entry& e = m_entries[h];
    const bool none = e.getAddress() >= AdrTableEntry::kAddressNone;
    action(TNetmanAction::SendClaim, none ? NETMAN_HANDLE_NONE : h, NETMAN_HANDLE_ALL, e.getName(),
           NETMAN_PGN_ADDRESS_CLAIMED, static_cast<uint8_t>(e.getAddress()));
  };
  if (destination == 255) {
    for (uint16_t h = 0; h < m_local; ++h) {
      const uint32_t s = m_entries[h].getState();
      if (s == AdrTableEntry::StateClaimSent || s == AdrTableEntry::StateValid || s == AdrTableEntry::StateCannotClaim) answer(h);
    }
    return;
  }
  const uint16_t h = handleOfAddress(destination);
  if (h < m_local) answer(h);
}

uint32_t TNetmanTable::boundBusText(uint16_t sender, const char* what, const char* text, uint32_t length,
                                    uint32_t limit) {
  const uint32_t kept = AdrTableEntry::fieldCut(text, length, limit);
  if (kept < length) {
    char line[160];
    std::snprintf(line, sizeof line, "%s of %s at 0x%02X cut from %u to %u bytes", what,
                  nameToHex(m_entries[sender].getName()).c_str(), static_cast<unsigned>(m_entries[sender].getAddress()),
                  static_cast<unsigned>(length), static_cast<unsigned>(kept));
    note(line);
  }
  return kept;
}

bool TNetmanTable::onIdentification(uint16_t sender, uint32_t pgn, const uint8_t* data, uint32_t length) {
  // A local control function's texts are its owner's: a frame on the bus from one of its
  // addresses (another node that uses it, or a forged frame) is no answer of ours to store.
  if (!isValidHandle(sender) || isLocal(sender)) return false;
  Entry& e = m_entries[sender];
  const char* text = reinterpret_cast<const char*>(data);
  if (text == nullptr) length = 0;
  uint8_t bit = 0;
  bool changedText = false;
  // What another node sends may be of any size (up to what the transport carries): the table
  // keeps a bounded text, cut at a field end.
  switch (pgn) {
    case NETMAN_PGN_ECU_ID:
      bit = 1;
      changedText = e.setEcuIdentification(text, boundBusText(sender, "ECU identification", text, length,
                                                              NETMAN_BUS_TEXT_LIMIT));
      break;
    case NETMAN_PGN_SOFTWARE_ID:
      bit = 2;
      if (length > 0) {
        const uint32_t kept = boundBusText(sender, "software identification", text + 1, length - 1,
                                           AdrTableEntry::kSoftwareIdLimit);
        changedText = e.setSoftwareIdentification(text + 1, kept, false);
      }
      break;
    case NETMAN_PGN_PRODUCT_ID:
      bit = 4;
      changedText = e.setProductIdentification(text, boundBusText(sender, "product identification", text, length,
                                                                  NETMAN_BUS_TEXT_LIMIT));
      break;
    case NETMAN_PGN_DIAGNOSTIC_PROTOCOL:
      bit = 8;
      if (length > 0 && e.getDiagnosticProtocol() != data[0]) {
        e.setDiagnosticProtocol(data[0]);
        changedText = true;
      }
      break;
    default: return false;
  }
  if (changedText) changed(sender);
  const bool wasPending = (e.pending & bit) != 0;
  e.pending = static_cast<uint8_t>(e.pending & ~bit);
  return wasPending;
}

bool TNetmanTable::onNack(uint16_t sender, uint32_t pgn) {
  if (!isValidHandle(sender)) return false;
  uint8_t bit = 0;
  switch (pgn) {
    case NETMAN_PGN_ECU_ID: bit = 1; break;
    case NETMAN_PGN_SOFTWARE_ID: bit = 2; break;
    case NETMAN_PGN_PRODUCT_ID: bit = 4; break;
    case NETMAN_PGN_DIAGNOSTIC_PROTOCOL: bit = 8; break;
    default: return false;
  }
  Entry& e = m_entries[sender];
  const bool wasPending = (e.pending & bit) != 0;
  e.pending = static_cast<uint8_t>(e.pending & ~bit);
  return wasPending;
}

// ---------------------------------------------------------------------------------------------
// Identification and refresh

void TNetmanTable::requestIdentification(uint16_t h, bool valid, bool delayed, int64_t nowMs) {
  Entry& e = m_entries[h];
  if (valid && m_identificationEnabled) {
    e.attemptsLeft = 3;
    e.pending = 15;
    e.identificationDue = delayed ? nowMs + m_timing.identificationDelayMs : nowMs;
  } else {
    e.pending = 0;
    e.identificationDue = -1;
  }
}

void TNetmanTable::setIdentificationRequests(bool enabled, int64_t nowMs) {
  if (enabled == m_identificationEnabled) return;
  m_identificationEnabled = enabled;
  for (uint16_t h = m_local; h <= m_highest && h < NETMAN_TABLE_SIZE; ++h) {
    if (m_entries[h].getState() == AdrTableEntry::StateValid || !enabled) requestIdentification(h, enabled, false, nowMs);
  }
}

void TNetmanTable::setRefresh(uint8_t mode, uint32_t seconds, int64_t nowMs) {
  switch (mode) {
    case 0:
      m_refreshPeriodic = false;
      m_refreshDue = -1;
      break;
    case 1: refresh(nowMs); break;
    case 2: {
      // Every period asks all nodes for their claims; a period shorter than their answer time
      // floods the bus and leaves no time to tell who left.
      const uint64_t wanted = static_cast<uint64_t>(seconds) * 1000u;
      m_refreshPeriodMs = static_cast<uint32_t>(std::max<uint64_t>(wanted, m_timing.refreshMinimumMs));
      if (wanted < m_timing.refreshMinimumMs) {
        char text[96];
        std::snprintf(text, sizeof text, "refresh period of %u s raised to %u ms", static_cast<unsigned>(seconds),
                      static_cast<unsigned>(m_refreshPeriodMs));
        note(text);
      }
      m_refreshPeriodic = true;
      refresh(nowMs);
      break;
    }
    default: break;
  }
}

void TNetmanTable::refresh(int64_t nowMs) {
  if (m_source == NETMAN_HANDLE_NONE) {
    m_refreshDue = nowMs + m_timing.sourceWaitMs;
    return;
  }
  action(TNetmanAction::SendRequest, m_source, NETMAN_HANDLE_ALL, TIsoName(), NETMAN_PGN_ADDRESS_CLAIMED, 0);
  // Each request has its own answer time, which a later request does not move: who has not
  // claimed since this request when it is over has left. A refresh while the list is full is
  // covered by the checks already waiting.
  if (m_refreshChecks.size() < kRefreshChecks) m_refreshChecks.push_back(nowMs);
  m_refreshDue = m_refreshPeriodic ? nowMs + m_refreshPeriodMs : -1;
}

void TNetmanTable::ageRemoteEntries(int64_t nowMs) {
  while (!m_refreshChecks.empty() && m_refreshChecks.front() + m_timing.refreshAnswerMs <= nowMs) {
    const int64_t asked = m_refreshChecks.front();
    m_refreshChecks.pop_front();
    for (uint16_t h = m_local; h < NETMAN_TABLE_SIZE; ++h) {
      if (isValidHandle(h) && m_entries[h].lastClaimMs < asked) {
        setEntryState(h, AdrTableEntry::StateOffline, AdrTableEntry::kAddressNone, nowMs);
      }
    }
  }
}

void TNetmanTable::poll(int64_t nowMs) {
  for (uint16_t h = 0; h < m_local; ++h) {
    if (m_locals[h].claimDue >= 0 && m_locals[h].claimDue <= nowMs) claimStep(h, nowMs);
  }
  for (uint16_t h = m_local; h < NETMAN_TABLE_SIZE; ++h) {
    Entry& e = m_entries[h];
    if (e.identificationDue < 0 || e.identificationDue > nowMs) continue;
    if (m_source == NETMAN_HANDLE_NONE) {
      e.identificationDue = nowMs + m_timing.sourceWaitMs;
      continue;
    }
    if (e.getState() == AdrTableEntry::StateValid && e.attemptsLeft > 0 && e.pending != 0) {
      --e.attemptsLeft;
      e.identificationDue = nowMs + m_timing.identificationRetryMs;
      static const struct {
        uint8_t bit;
        uint32_t pgn;
      } kinds[] = {{1, NETMAN_PGN_ECU_ID}, {2, NETMAN_PGN_SOFTWARE_ID}, {4, NETMAN_PGN_PRODUCT_ID},
                   {8, NETMAN_PGN_DIAGNOSTIC_PROTOCOL}};
      for (const auto& k : kinds) {
        if (e.pending & k.bit) action(TNetmanAction::SendRequest, m_source, h, TIsoName(), k.pgn, 0);
      }
    } else {
      e.identificationDue = -1;
    }
  }
  ageRemoteEntries(nowMs);
  if (m_refreshDue >= 0 && m_refreshDue <= nowMs) refresh(nowMs);
}

int64_t TNetmanTable::nextDueMs() const {
  int64_t next = INT64_MAX;
  for (uint16_t h = 0; h < m_local; ++h) {
    if (m_locals[h].claimDue >= 0) next = std::min(next, m_locals[h].claimDue);
  }
  for (uint16_t h = m_local; h < NETMAN_TABLE_SIZE; ++h) {
    if (m_entries[h].identificationDue >= 0) next = std::min(next, m_entries[h].identificationDue);
  }
  if (!m_refreshChecks.empty()) next = std::min(next, m_refreshChecks.front() + m_timing.refreshAnswerMs);
  if (m_refreshDue >= 0) next = std::min(next, m_refreshDue);
  return next;
}

// ---------------------------------------------------------------------------------------------
// Queries

uint16_t TNetmanTable::findCfByName(const TIsoName& name) const {
  for (uint16_t h = 0; h <= m_highest; ++h) {
    if (m_entries[h].getState() != AdrTableEntry::StateFree && m_entries[h].getName() == name) return h;
  }
  return NETMAN_HANDLE_NONE;
}

uint16_t TNetmanTable::findCfByNameMasked(const TIsoName& name, const TIsoName& mask) const {
  const TIsoName wanted = name.masked(mask);
  for (uint16_t h = 0; h <= m_highest; ++h) {
    if (m_entries[h].getState() != AdrTableEntry::StateFree && m_entries[h].getName().masked(mask) == wanted) return h;
  }
  return NETMAN_HANDLE_NONE;
}

uint16_t TNetmanTable::handleOfAddress(uint8_t address) const {
  if (address == 255) return NETMAN_HANDLE_ALL;
  if (address == 254) return NETMAN_HANDLE_NONE;
  const uint16_t h = m_addressMap[address];
  if (h >= NETMAN_TABLE_SIZE) return NETMAN_HANDLE_NONE;
  const uint32_t s = m_entries[h].getState();
  return (s == AdrTableEntry::StateClaimSent || s == AdrTableEntry::StateValid) ? h : NETMAN_HANDLE_NONE;
}

uint8_t TNetmanTable::addressOf(uint16_t h) const {
  if (h > m_highest || m_entries[h].getState() != AdrTableEntry::StateValid) return 254;
  return static_cast<uint8_t>(m_entries[h].getAddress());
}

uint8_t TNetmanTable::sendAddressOf(uint16_t h) const {
  if (h == NETMAN_HANDLE_ALL) return 255;
  if (h > m_highest) return 254;
  const uint32_t s = m_entries[h].getState();
  return (s == AdrTableEntry::StateClaimSent || s == AdrTableEntry::StateValid) ? static_cast<uint8_t>(m_entries[h].getAddress())
                                                                               : 254;
}

bool TNetmanTable::isLocal(uint16_t h) const { return h < m_local && m_entries[h].getState() != AdrTableEntry::StateFree; }
bool TNetmanTable::isOffline(uint16_t h) const {
  return h <= m_highest && m_entries[h].getState() == AdrTableEntry::StateOffline;
}
bool TNetmanTable::isValidHandle(uint16_t h) const {
  if (h > m_highest) return false;
  const uint32_t s = m_entries[h].getState();
  return s == AdrTableEntry::StateValid || s == AdrTableEntry::StateCannotClaim;
}

TIsoName TNetmanTable::nameOf(uint16_t h) const { return h <= m_highest ? m_entries[h].getName() : TIsoName(); }

AdrTableEntry TNetmanTable::entry(uint16_t h) const {
  if (h >= NETMAN_TABLE_SIZE) return AdrTableEntry();
  return static_cast<const AdrTableEntry&>(m_entries[h]);
}
