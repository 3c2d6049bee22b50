// Imports a foreign "pulsara.conf" (thumb drive or the root of a file-server volume) into the
// working copy: its keys override, "!key" removes a key, the changed keys are applied, the copy is
// saved and the application hears of it. A copy on a file server is taken only from a server whose
// manufacturer is the maker's own or the one the configuration accepts.
// Runs on the application's event thread; the transfer table has no lock.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/base/src/names/isoName.h"

// The event posted after a merge (the configuration file's priority, parameter 0; the terminal
// program's 180 by default); 0 posts nothing.
void configfileSetImportEvent(uint32_t fileMerged);

// The thumb drive's copy, "/media/sda1/pulsara.conf" below the device root.
std::string configfileThumbDrivePath();

// Merges the file at the path into the working copy (a file that cannot be read merges as empty).
void configfileMerge(const std::string& path);
void inifileMerge(const std::string& path);

// Starts reading the volume's "pulsara.conf" from the server that reported it, when the volume is
// usable and the server is allowed.
void configfileCheckFileServer(int server, int volume);
// Follows one transfer; true when the handle is one of this module's.
bool configfileUpdateFileServer(int handle);

// The server NAME's manufacturer code may hand in a configuration.
bool configfileServerAllowed(const TIsoName& serverName);
// The local copy of a server's file: the merge prefix, the NAME and the volume as a safe token.
std::string configfileLocalCopyPath(const TIsoName& serverName, const std::string& volume);
