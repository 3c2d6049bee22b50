// The OEM controller's session as the bridge keeps it: what the controller set up and every
// request it made (held by the OEM2 server, TClientSession) belongs to the controller and ends only
// when it is gone, not when its messages could not reach the bridge for a while and not when the
// bridge started again.
//
// Gone means: the OEM2 server's client time-out while the bridge heard glenrick all the while (its
// pings answered, its connections up). A time-out that falls into an outage or a silence of the
// bridge's link to glenrick is not the controller's doing: the session is kept, and when the
// controller is heard again its requests go to the server again (the set-up is still there and
// at the controller service); it ends when the link has been back a while without the controller.
// The decision waits a little after the time-out, since a silence that began just before the
// time-out is seen only once it has lasted; a controller back before it that was silent for its
// whole time-out while glenrick was heard had left all the same, and begins a new session.
//
// The session also lives in the bridge's session file, written at each change; a bridge started
// again gives the file's session to the server (and so to the controller service) once the
// controller service runs and the OEM controller with the file's NAME is heard, and says so when it
// cannot. Main thread only.
#pragma once

#include <cstdint>

namespace Bellhaven {

class TOemSessionFile;

// The start-up's file (null for none: nothing is kept over a restart).
void oemSessionUseFile(TOemSessionFile* file);

// The OEM controller's connection events, the hold's check (EV_oemSessionHoldCheck) and the server's
// notice of a changed session (EV_oemSessionChanged).
void oemSessionConnected();
void oemSessionDisconnected();
void oemSessionCheck();
void oemSessionChanged();
// After each event while the controller service runs: a session from the file goes back then.
void oemSessionRunning();

// The session outlives a time-out now (tests).
bool oemSessionHeld();
// Back to a fresh start, without a file (tests).
void oemSessionReset();

}  // namespace Bellhaven
