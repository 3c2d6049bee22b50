// The hooks through which the VT client's ECU control drives Corrimal: start-up, the pool shown
// on the VT, completed transmissions, VT input, the loss of the pool, and the periodic alarm
// report; plus the two persistent nozzle strings that start-up prepares. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/base/src/files/persistentObject.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

// The table handed to ECU control: these hooks, the event handler and Corrimal's event numbers.
TEcuCtrlApplication applscrApplication();

void applscrInit(uint32_t unused);
void applscrScreenInit();
void applscrPoolTxDoneHook(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length,
                           const uint8_t* data);
// Non-zero when a screen handler took the message.
uint8_t applscrVtInputHandler(TIsoCommand& message);
void applscrPoolDeleted();
// The VT client's mask-change hook (installed by applscrInit): phases 1 to 4 to the screens'
// dispatcher, the phases around the Change Active Mask command to the masks built from widgets.
void applscrMaskChangeHook(uint16_t maskId, TVtMaskChange& notice);
// Every 500 ms while the screens are set up: data set 0 and the alarm state line.
void applscrAlarmState();

// "Applscr_FavoriteNozzles" (one catalogue short name per favourite slot 0..4) and
// "Applscr_SelectedNozzle" (line 0: the active nozzle).
PersistentString& applscrFavoriteNozzles();
PersistentString& applscrSelectedNozzle();
// The catalogue short name written wherever a favourite or the active nozzle is empty or names
// no nozzle of the selection lists.
std::string applscrDefaultNozzle();
// Start-up's share of the nozzle strings: the active nozzle and at least five favourites, each a
// nozzle of the selection lists (a line that is not is logged and replaced by the default), and
// the favourite slot that holds the active nozzle.
void applscrPrepareNozzleStrings();

// The program version as the About screen shows it: "%2u.%02u%c" (six characters).
std::string applscrVersionText();
// The same text for a version number (major x 100 + minor) and letter.
std::string applscrVersionTextOf(unsigned version, char letter);
