// Operator input: key and button activations, touches, focus, ESC and entered values, checked against what the screen shows and sent as the VT-to-working-set messages.
#include <algorithm>

#include "sim/vt/server/vtCommands.h"
#include "sim/vt/server/vtMessages.h"
#include "sim/vt/server/vtServer.h"

namespace SimVt {

namespace {

constexpr uint8_t kPriorityInput = 5;
const char* const kCodeNames[] = {"released", "pressed", "held", "aborted"};


bool isInputField(uint8_t type) {
  return type == ObjType::InputBoolean || type == ObjType::InputString || type == ObjType::InputNumber ||
         type == ObjType::InputList;
}

}  // namespace

TWsSession* TVtServer::operatorSession(std::string& why) {
  TWsSession* s = activeSession();
  if (s == nullptr || !s->hasPool || shownMask() == 0xFFFF) {
    why = "no working set shows a mask";
    return nullptr;
  }
  return s;
}

void TVtServer::toWorkingSet(const TWsSession& s, std::vector<uint8_t> m, int64_t nowMs) {
  emit(s.ws.handle, kPgnVtToEcu, kPriorityInput, std::move(m), nowMs);
}

bool TVtServer::operatorKey(uint16_t keyId, uint8_t code, int64_t nowMs, std::string& why) {
  TWsSession* s = operatorSession(why);
  if (s == nullptr) return false;
  const uint16_t keys = shownSoftKeyMask();
  const TPoolObject* mask = s->shadow.find(keys);
  bool shown = false;
  for (uint32_t i = 0; mask != nullptr && i < mask->listCount("keys"); ++i) {
    uint16_t id = readU16(mask->element("keys", i));
    // A position may be a pointer to a pointer (a slot showing a key that can be blanked):
    // followed a few levels, never round a loop.
    const TPoolObject* o = s->shadow.find(id);
    for (int depth = 0; o != nullptr && o->type() == ObjType::ObjectPointer && depth < 4; ++depth) {
      id = static_cast<uint16_t>(o->get("value"));
      o = s->shadow.find(id);
    }
    shown = shown || id == keyId;
  }
  const TPoolObject* key = s->shadow.find(keyId);
  if (!shown || key == nullptr || key->type() != ObjType::Key) {
    why = "key " + std::to_string(keyId) + " is not on the shown soft-key mask";
    return false;
  }
  std::vector<uint8_t> m = filledMessage(Fc::SoftKeyActivation);
  m[1] = code;
  putU16(m, 2, keyId);
  // Version 4 names the shown mask as the parent, earlier versions the soft-key mask.
  putU16(m, 4, profile_.version >= 4 ? shownMask() : keys);
  m[6] = static_cast<uint8_t>(key->get("key code"));
  toWorkingSet(*s, std::move(m), nowMs);
  log_.note(nowMs, "operator: soft key " + std::to_string(keyId) + " " + kCodeNames[code & 3]);
  s->pressed = code == 1 || code == 2 ? keyId : 0xFFFF;
  TEventList events;
  if (code == 1) events.emplace_back(keyId, Event::OnKeyPress);
  if (code == 0) events.emplace_back(keyId, Event::OnKeyRelease);
  runEventMacros(*s, events, profile_.version);
  return true;
}

bool TVtServer::operatorButton(uint16_t buttonId, uint8_t code, int64_t nowMs, std::string& why) {
  TWsSession* s = operatorSession(why);
  if (s == nullptr) return false;
  TPoolObject* button = s->shadow.find(buttonId);
  const uint16_t parent = shownParent(*s, shownMask(), buttonId);
  if (button == nullptr || button->type() != ObjType::Button || parent == 0xFFFF) {
    why = "button " + std::to_string(buttonId) + " is not on the shown mask";
    return false;
  }
  if (!isEnabled(*button, profile_.version)) {
    why = "button " + std::to_string(buttonId) + " is disabled";
    return false;
  }
  uint8_t sent = code;
  const uint32_t options = button->get("options");
  if ((options & 0x01) != 0) {
    // A latchable button: each press toggles its latched state, which the activation reports.
    if (code != 1) {
      why = "a latchable button is only pressed";
      return false;
    }
    button->set("options", options ^ 0x02);
    sent = (options & 0x02) ? 0 : 1;
  } else {
    s->pressed = code == 1 || code == 2 ? buttonId : 0xFFFF;
  }
  std::vector<uint8_t> m = filledMessage(Fc::ButtonActivation);
  m[1] = sent;
  putU16(m, 2, buttonId);
  putU16(m, 4, parent);
  m[6] = static_cast<uint8_t>(button->get("key code"));
  toWorkingSet(*s, std::move(m), nowMs);
  log_.note(nowMs, "operator: button " + std::to_string(buttonId) + " " + kCodeNames[sent & 3]);
  TEventList events;
  if (code == 1) events.emplace_back(buttonId, Event::OnKeyPress);
  if (code == 0) events.emplace_back(buttonId, Event::OnKeyRelease);
  runEventMacros(*s, events, profile_.version);
  return true;
}

bool TVtServer::operatorPoint(int x, int y, uint8_t touch, int64_t nowMs, std::string& why) {
  TWsSession* s = operatorSession(why);
  if (s == nullptr) return false;
  if (x < 0 || y < 0 || x >= profile_.maskWidth || y >= profile_.maskHeight) {
    why = "the point lies outside the data mask";
    return false;
  }
  std::vector<uint8_t> m = filledMessage(Fc::PointingEvent);
  putU16(m, 1, static_cast<uint32_t>(x));
  putU16(m, 3, static_cast<uint32_t>(y));
  m[5] = profile_.version >= 4 ? touch : 0xFF;
  toWorkingSet(*s, std::move(m), nowMs);
  log_.note(nowMs, "operator: touch at " + std::to_string(x) + "," + std::to_string(y));
  TEventList events;
  if (touch == 1) events.emplace_back(shownMask(), Event::OnPointingEventPress);
  if (touch == 0) events.emplace_back(shownMask(), Event::OnPointingEventRelease);
  runEventMacros(*s, events, profile_.version);
  return true;
}

void TVtServer::moveFocus(TWsSession& s, uint16_t id, bool open, int64_t nowMs, TEventList& events) {
  const uint16_t old = s.selectedInput;
  const bool wasOpen = s.inputOpen;
  if (old != id && old != 0xFFFF) {
    std::vector<uint8_t> m = filledMessage(Fc::VtSelectInputObject);
    putU16(m, 1, old);
    m[3] = 0;
    if (profile_.version >= 4) m[4] = 0;
    toWorkingSet(s, std::move(m), nowMs);
    events.emplace_back(old, Event::OnInputFieldDeselection);
  }
  s.selectedInput = id;
  s.inputOpen = open;
  if (old == id && wasOpen == open) return;
  std::vector<uint8_t> m = filledMessage(Fc::VtSelectInputObject);
  putU16(m, 1, id);
  m[3] = 1;
  if (profile_.version >= 4) m[4] = open ? 1 : 0;
  toWorkingSet(s, std::move(m), nowMs);
  if (old != id) events.emplace_back(id, Event::OnInputFieldSelection);
}

bool TVtServer::operatorSelect(uint16_t id, bool open, int64_t nowMs, std::string& why) {
  TWsSession* s = operatorSession(why);
  if (s == nullptr) return false;
  const TPoolObject* o = s->shadow.find(id);
  const bool selectable = o != nullptr && (isInputField(o->type()) || o->type() == ObjType::Button ||
                                           o->type() == ObjType::Key);
  if (!selectable || !isShown(*s, shownMask(), id)) {
    why = "object " + std::to_string(id) + " is no input field, button or key on the screen";
    return false;
  }
  if (!isEnabled(*o, profile_.version)) {
    why = "object " + std::to_string(id) + " is disabled";
    return false;
  }
  if (open && !isInputField(o->type())) {
    why = "only input fields open for editing";
    return false;
  }
  TEventList events;
  moveFocus(*s, id, open, nowMs, events);
  log_.note(nowMs, "operator: focus on " + std::to_string(id) + (open ? ", open for input" : ""));
  runEventMacros(*s, events, profile_.version);
  return true;
}

bool TVtServer::operatorEsc(int64_t nowMs, std::string& why) {
  TWsSession* s = operatorSession(why);
  if (s == nullptr) return false;
  if (!s->inputOpen) {
    why = "no input field is open";
    return false;
  }
  std::vector<uint8_t> m = filledMessage(Fc::VtEsc);
  putU16(m, 1, s->selectedInput);
  m[3] = 0;
  toWorkingSet(*s, std::move(m), nowMs);
  s->inputOpen = false;
  log_.note(nowMs, "operator: ESC on " + std::to_string(s->selectedInput));
  TEventList events{{s->selectedInput, Event::OnEsc}};
  runEventMacros(*s, events, profile_.version);
  return true;
}

bool TVtServer::operatorNumber(uint16_t id, uint32_t value, int64_t nowMs, std::string& why) {
  TWsSession* s = operatorSession(why);
  if (s == nullptr) return false;
  TPoolObject* o = s->shadow.find(id);
  const uint8_t type = o ? o->type() : 0xFF;
  if (o == nullptr || (type != ObjType::InputNumber && type != ObjType::InputList && type != ObjType::InputBoolean) ||
      !isShown(*s, shownMask(), id)) {
    why = "object " + std::to_string(id) + " is no Input Number, Input List or Input Boolean on the screen";
    return false;
  }
  if (!isEnabled(*o, profile_.version)) {
    why = "object " + std::to_string(id) + " is disabled";
    return false;
  }
  bool inRange = true;
  if (type == ObjType::InputNumber) inRange = value >= o->get("min") && value <= o->get("max");
  if (type == ObjType::InputList) inRange = value < o->listCount("list items");
  if (type == ObjType::InputBoolean) inRange = value <= 1;
  if (!inRange) {
    why = "value " + std::to_string(value) + " is outside what object " + std::to_string(id) + " takes";
    return false;
  }
  TEventList events;
  moveFocus(*s, id, true, nowMs, events);
  // The value lives in the referenced Number Variable when there is one.
  TPoolObject* variable = s->shadow.find(static_cast<uint16_t>(o->get("variable", 0xFFFF)));
  TPoolObject* holder = variable != nullptr && variable->type() == ObjType::NumberVariable ? variable : o;
  const bool changed = holder->get("value") != value;
  holder->set("value", value);
  std::vector<uint8_t> m = filledMessage(Fc::VtChangeNumericValue);
  putU16(m, 1, id);
  for (int i = 0; i < 4; ++i) m[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  toWorkingSet(*s, std::move(m), nowMs);
  s->inputOpen = false;
  log_.note(nowMs, "operator: " + std::to_string(id) + " := " + std::to_string(value));
  events.emplace_back(id, Event::OnEntryOfValue);
  if (changed) events.emplace_back(id, Event::OnEntryOfNewValue);
  runEventMacros(*s, events, profile_.version);
  return true;
}

bool TVtServer::operatorString(uint16_t id, const std::string& text, int64_t nowMs, std::string& why) {
  TWsSession* s = operatorSession(why);
  if (s == nullptr) return false;
  TPoolObject* o = s->shadow.find(id);
  if (o == nullptr || o->type() != ObjType::InputString || !isShown(*s, shownMask(), id)) {
    why = "object " + std::to_string(id) + " is no Input String on the screen";
    return false;
  }
  if (!isEnabled(*o, profile_.version)) {
    why = "object " + std::to_string(id) + " is disabled";
    return false;
  }
  TPoolObject* variable = s->shadow.find(static_cast<uint16_t>(o->get("variable", 0xFFFF)));
  TPoolObject* holder = variable != nullptr && variable->type() == ObjType::StringVariable ? variable : o;
  const std::string old = holder->bytesOf("value");
  if (text.size() > old.size() || text.size() > 255) {
    why = "the text is longer than the " + std::to_string(old.size()) + " characters of object " + std::to_string(id);
    return false;
  }
  TEventList events;
  moveFocus(*s, id, true, nowMs, events);
  std::string padded = text + std::string(old.size() - text.size(), ' ');
  holder->replaceBytes("value", std::vector<uint8_t>(padded.begin(), padded.end()));
  // Change String Value layout of the VT: id, an 8-bit length, the text (by TP when long).
  std::vector<uint8_t> m = {Fc::VtChangeStringValue, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                            static_cast<uint8_t>(text.size())};
  m.insert(m.end(), text.begin(), text.end());
  while (m.size() < 8) m.push_back(0xFF);
  toWorkingSet(*s, std::move(m), nowMs);
  s->inputOpen = false;
  log_.note(nowMs, "operator: " + std::to_string(id) + " := '" + text + "'");
  events.emplace_back(id, Event::OnEntryOfValue);
  if (padded != old) events.emplace_back(id, Event::OnEntryOfNewValue);
  runEventMacros(*s, events, profile_.version);
  return true;
}

}  // namespace SimVt
