// The running program's name ("corrimal", "ardmoor", "bellhaven"), set by each program's start-up.
//
// The per-program storage folders are built from it. The library itself names no program: until a
// program calls setApplicationName the name is empty, which puts the per-program folders straight
// under the base folder and the storage application folder at "storage/app".
#pragma once

#include <string>

std::string applicationName();
void setApplicationName(const std::string& name);
