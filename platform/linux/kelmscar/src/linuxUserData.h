// Keeps each outside partner's user-data file in the active or the inactive folder, as its enable flag says.
#pragma once

#include <string>

// The two folders (each ending in "/"), reached through these pointers; they point at
// "/usr/local/userdata/" and "/usr/local/userdata-inactive/" unless a test points them elsewhere.
extern const std::string* linuxUserDataActiveFolder;
extern const std::string* linuxUserDataInactiveFolder;

// Moves the entry "name" (a plain file name) to the active folder when active is true, to the
// inactive one otherwise. An entry already in place, in neither or in both folders stays; names
// that are empty, ".", ".." or contain "/" are refused.
void updateUser(bool active, const std::string& name);
