// Corrimal's numbers for the events the libraries post: each library takes its numbers from the
// program's event table (base's terminal table), handed in here before the library starts.
#pragma once

#include <cstdint>

#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientEvents.h"
#include "protocol/ISO11783/base/src/fileclient/swUpdateWatcher.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"

namespace Corrimal {

// Every event of the application is posted at this priority.
constexpr int32_t kEventPriority = 2;

TVtClientEvents vtClientEvents();
Dunmere::TClientEventTable dunmereEvents();
TConfigfileEvents configfileEvents();
Isobus::TFileClientEvents fileClientEvents();
Isobus::TSwUpdateEvents swUpdateEvents();
// The nozzle server posts its first event number plus its notification index.
uint32_t nozzleServerFirstEvent();

// Hands every table above to its library.
void setLibraryEvents();

}  // namespace Corrimal
