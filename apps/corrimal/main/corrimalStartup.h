// Corrimal's start-up and stop: detaching, the output files, the moves from the older folder
// layout, the endpoints, the platform and the application process, and the event pump between.
#pragma once

#include <string>

#include "apps/corrimal/main/corrimalOptions.h"

// The folder of every persistent value of the program (the storage configuration folder).
std::string persistentObjectFolder();

// Moves "PersistentStringApplscr_*" from the data folder's "configsettings" into the storage
// configuration folder while the old folder holds such files (a file the new folder holds already
// is kept; a file that could not be copied whole stays in the old folder); nothing happens
// without them. True when it moved.
bool corrimalMoveSettings();
// Moves the data-store files "fdatasto*" from the program folder into the storage application
// folder's "fdatasto", once: nothing happens when that folder exists already.
bool corrimalMoveDataStore();

// The start-up sequence, the event pump and the stop sequence. 0 after a stop by signal; 1 when
// the platform or the application process did not start (the stop sequence ran all the same).
int runApplication(int argc, char** argv, TCorrimalSettings& settings);
