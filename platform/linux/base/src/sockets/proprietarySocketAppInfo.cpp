// The application-information record: alias table, display name, comparison and dump.
#include "platform/linux/base/src/sockets/proprietarySocketAppInfo.h"

#include <iostream>
#include <sstream>

std::string TAppInfo::aliasOf(const std::string& appName) {
  static const struct {
    const char* name;
    const char* alias;
  } table[] = {
      {"dravik", "(FS) File Server"},
      {"skerrow", "(UT) Universal Terminal"},
      {"glenrick", "ISOBUS Network Manager"},
      {"moyle", "(TC) Task Controller"},
      {"soundmanager", "(SM) Sound Manager"},
  };
  for (const auto& entry : table)
    if (appName == entry.name) return entry.alias;
  return std::string();
}

void TAppInfo::setAppName(const std::string& name) {
  appName_ = name;
  alias_ = aliasOf(name);
}

std::string TAppInfo::displayName(bool aliasOnly) const {
  if (!localAlias_.empty() && !aliasOnly) return localAlias_;
  if (!alias_.empty()) return alias_;
  return appName_;
}

bool TAppInfo::compare(const TAppInfo& other, uint32_t ignoreMask) const {
  if (!(ignoreMask & IgnoreProcessId) && processId_ != other.processId_) return false;
  if (!(ignoreMask & IgnoreAppName) && appName_ != other.appName_) return false;
  if (!(ignoreMask & IgnoreVersion) && version_ != other.version_) return false;
  if (!(ignoreMask & IgnoreVersionLabel) && versionLabel_ != other.versionLabel_) return false;
  return true;
}

void TAppInfo::dump() const {
  std::ostringstream out;
  out << "TAppInfo " << static_cast<const void*>(this) << "\n"
      << "         Process id    " << processId_ << "\n"
      << "         App name      " << appName_ << "\n"
      << "         Alias         " << alias_ << "\n"
      << "         Local alias   " << localAlias_ << "\n"
      << "         Version       " << version_ << "\n"
      << "         Version label " << versionLabel_ << "\n";
  std::cout << out.str() << std::flush;
}
