// The application-information record that a socket server announces to its clients.
#pragma once

#include <cstdint>
#include <string>

// Who is at the other end of a connection: process id, program name, the alias derived from the
// name, a locally given alias, version and version label.
class TAppInfo {
public:
  // Mask bits of compare: fields left out of the comparison.
  enum : uint32_t { IgnoreProcessId = 0x01, IgnoreAppName = 0x02, IgnoreVersion = 0x04, IgnoreVersionLabel = 0x08 };

  TAppInfo() = default;
  TAppInfo(const TAppInfo&) = default;
  TAppInfo& operator=(const TAppInfo&) = default;
  virtual ~TAppInfo() = default;

  // Stores the name and sets the alias from the table of known programs (empty for others).
  void setAppName(const std::string& name);
  void setLocalAlias(const std::string& alias) { localAlias_ = alias; }
  void setVersion(const std::string& version) { version_ = version; }
  void setVersionLabel(const std::string& label) { versionLabel_ = label; }
  void setProcessId(uint32_t pid) { processId_ = pid; }

  uint32_t processId() const { return processId_; }
  const std::string& appName() const { return appName_; }
  const std::string& alias() const { return alias_; }
  const std::string& localAlias() const { return localAlias_; }
  const std::string& version() const { return version_; }
  const std::string& versionLabel() const { return versionLabel_; }

  // The local alias unless aliasOnly, else the alias, else the application name: the first one set.
  std::string displayName(bool aliasOnly) const;
  // True when every field not masked out is equal; alias and local alias are never compared.
  bool compare(const TAppInfo& other, uint32_t ignoreMask) const;
  // Diagnostic print on standard output.
  void dump() const;

  static std::string aliasOf(const std::string& appName);

private:
  uint32_t processId_ = 0;
  std::string appName_;
  std::string alias_;
  std::string localAlias_;
  std::string version_;
  std::string versionLabel_;
};
