// The probe's working-set menu, and the frames, pictures and icons it makes on command in the pool on the VT.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

class ObjectPool;

namespace probe {

// The menu's tables at the start of the program; the access code (data-store item 97) when one is given.
void menuStart(long accessCode);
// The menu into a pool that has its data mask (the built-in one); prints what it did.
void menuFinalize(ObjectPool* pool);
// The menu shown when the pool reached the VT (--menu).
void menuOpenOnStart();
// A mask-change notice of the encoder: the menu's mask's reach the menu.
void menuMaskNotice(uint16_t mask, const TVtMaskChange& notice);
// VT input while the menu's mask is shown, and the application's keys that open and leave it;
// true when the input was taken.
bool menuInput(const TIsoCommand& record);
// True when the object is the access-code input, whose values are never printed.
bool menuIsSecret(uint16_t objectId);

// The line commands menu, frame, picture, icon and frames-reset; false (handled) when the line
// is one of them and fails, handled false for any other word.
bool menuCommand(const std::string& word, std::istringstream& in, std::string& answer, bool& handled);
const char* menuCommandHelp();

}  // namespace probe
