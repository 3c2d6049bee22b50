// A typed settings file that also takes settings from file servers: when a volume is present it
// copies the file of the same name from the volume's root into a local merge file and imports it.
// Driven from the application's main thread with the volume and file-handle events.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/src/settings/configFile.h"
#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"

namespace Isobus {

class TConfigFile : public libbase::TConfigFile {
public:
  TConfigFile(const std::string& name, const std::string& settingsFolder, const std::string& defaultsFolder);
  ~TConfigFile() override;

  // The file client to consult; none (the default) leaves the file servers alone.
  void linkFileClient(FileClient* client) { m_client = client; }

  void configfileCheckFileServer(int server, int volume);
  // True when the handle was one of this file's downloads.
  bool configfileUpdateFileServer(int handle);

  const std::string& name() const { return m_name; }
  // The local file a copy from that server and volume goes to.
  std::string localCopyPath(int server, const std::string& volume) const;

private:
  FileClient* m_client = nullptr;
  std::map<int32_t, std::string> m_pending;
  std::string m_name;
  std::string m_mergePath;
};

}  // namespace Isobus
