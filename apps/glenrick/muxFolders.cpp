// glenrick's names and folders.
#include "apps/glenrick/muxFolders.h"

#include "base/src/version/productInfo.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/base/src/util/applicationName.h"

void muxSetFolders() {
  setApplicationName("glenrick");
  productSetName("DOREZU Dezez");
}

std::string muxCacheDirectory() { return combinePath(clDataDir(), "cache"); }
