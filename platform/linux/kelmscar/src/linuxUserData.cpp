// Keeps each outside partner's user-data file in the active or the inactive folder, as its enable flag says.
#include "platform/linux/kelmscar/src/linuxUserData.h"

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {
const std::string kActiveFolder = "/usr/local/userdata/";
const std::string kInactiveFolder = "/usr/local/userdata-inactive/";
const char* const kCategory = "cLinuxUser";

const char* yesNo(bool value) { return value ? "yes" : "no "; }
}  // namespace

const std::string* linuxUserDataActiveFolder = &kActiveFolder;
const std::string* linuxUserDataInactiveFolder = &kInactiveFolder;

void updateUser(bool active, const std::string& name) {
  // The name comes from settings: it must name an entry of the folders, never a path elsewhere.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "refused the user-data name '" << name << "'");
    return;
  }
  const std::string& activeFolder = *linuxUserDataActiveFolder;
  const std::string& inactiveFolder = *linuxUserDataInactiveFolder;
  const std::string activePath = activeFolder + name;
  const std::string inactivePath = inactiveFolder + name;
  const bool inActive = filefunc::fileExists(activePath);
  const bool inInactive = filefunc::fileExists(inactivePath);
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "Active  : " << yesNo(inActive) << " -> " << yesNo(active) << "File: " << activePath);
  CDEBUG_STREAM(LEV_DEBUG, kCategory,
                "Inactive: " << yesNo(inInactive) << " -> " << yesNo(!active) << "File: " << inactivePath);

  if (!filefunc::directoryExists(activeFolder)) filefunc::directoryCreate(activeFolder);
  if (!filefunc::directoryExists(inactiveFolder)) filefunc::directoryCreate(inactiveFolder);

  if (active && !inActive && inInactive) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "Moving " << name << " from inactive to active ");
    filefunc::fileRename(inactivePath, activePath);
  } else if (!active && inActive && !inInactive) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "Moving " << name << " from active to inactive ");
    filefunc::fileRename(activePath, inactivePath);
  }
}
