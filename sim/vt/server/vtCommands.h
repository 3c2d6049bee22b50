// The change commands on a working set's shadow: each checks its object and values, changes the shadow, answers with the error bits a VT gives, and notes the events whose macros run after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/vt/server/vtServer.h"

namespace SimVt {

// Events caused by a command: (object id, event id), their macros run after the command.
using TEventList = std::vector<std::pair<uint16_t, uint8_t>>;

namespace Event {
enum : uint8_t {
  OnActivate = 1, OnDeactivate = 2, OnShow = 3, OnHide = 4, OnEnable = 5, OnDisable = 6, OnChangeActiveMask = 7,
  OnChangeSoftKeyMask = 8, OnChangeAttribute = 9, OnChangeBackgroundColour = 10, OnChangeFontAttributes = 11,
  OnChangeLineAttributes = 12, OnChangeFillAttributes = 13, OnChangeChildLocation = 14, OnChangeSize = 15,
  OnChangeValue = 16, OnChangePriority = 17, OnChangeEndPoint = 18, OnInputFieldSelection = 19,
  OnInputFieldDeselection = 20, OnEsc = 21, OnEntryOfValue = 22, OnEntryOfNewValue = 23, OnKeyPress = 24,
  OnKeyRelease = 25, OnChangeChildPosition = 26, OnPointingEventPress = 27, OnPointingEventRelease = 28,
};
}  // namespace Event

// Carries out one command (the message as received, length checked by the caller against its
// minimum) on the session's shadow. Returns the VT's response; empty for a message without one.
std::vector<uint8_t> executeCommand(TWsSession& s, const uint8_t* data, size_t length, uint8_t vtVersion,
                                    TEventList& events);

// Runs the macros of the events in order (and of the events their commands cause), at most a
// bounded number of commands, so that macros that trigger each other end.
void runEventMacros(TWsSession& s, TEventList& events, uint8_t vtVersion);

// The events of showing a mask in place of another (hide of the old, show of the new, their
// soft-key masks as well).
void maskChangeEvents(const TWsSession& s, uint16_t oldMask, uint16_t newMask, TEventList& events);

// True unless the input field or button is disabled (objects that cannot be disabled are enabled).
bool isEnabled(const TPoolObject& object, uint8_t vtVersion);

// The object on the mask whose child list (or object pointer) shows the object; 0xFFFF when the
// mask does not show it.
uint16_t shownParent(const TWsSession& s, uint16_t maskId, uint16_t objectId);

// True when the object is drawn on the shown mask or its soft-key mask (not hidden, reached
// through containers, keys and object pointers).
bool isShown(const TWsSession& s, uint16_t maskId, uint16_t objectId);

}  // namespace SimVt
