// glenrick's names and folders: program name "glenrick" in folder paths (its application
// folder is the base folder joined with it), product name "DOREZU Dezez", and its cache folder
// (the application's data folder joined with "cache"), which holds its persistent values.
#pragma once

#include <string>

// Sets the program and product names; call first in main.
void muxSetFolders();
std::string muxCacheDirectory();
