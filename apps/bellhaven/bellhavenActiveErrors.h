// The bridge's list of active errors follows what the controller service holds, whichever
// program made it forget its alarms.
//
// The controller reports an alarm when it arises and never its end: it forgets its alarms at a
// reset, at a new numbering of its nozzle system and when its process ends, and then raises again
// what still stands (a connection made to it gets the alarms that stand after its ready report).
// The list is therefore renewed at the same moments, and never after a report that came after them:
// - at the loss of the connection, before any report of the next one;
// - when the controller's start-up data come a second time on one connection, which follows a new
//   numbering (a reset of the driver bus, asked for by whichever client): the errors of modules,
//   solenoid currents and terminators go, which it finds again after that numbering when they
//   still stand; missing solenoids and module software, found by the numbering itself before its
//   end, stay, as do the pressure sensor, the boom interface and input/output modules and the
//   camera, which a numbering does not touch.
#pragma once

namespace Bellhaven {

// The OEM controller's counts of active and ignored errors, from the list.
void publishErrorCounts();
// The connection to the controller service is lost: its errors go with it.
void activeErrorsControllerLost();
// The controller's start-up data begin (its serial number, their first report).
void activeErrorsStartupData();

}  // namespace Bellhaven
