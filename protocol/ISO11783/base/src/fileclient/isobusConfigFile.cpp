// A typed settings file that merges a same-named file from a file-server volume.
#include "protocol/ISO11783/base/src/fileclient/isobusConfigFile.h"

#include <cstdio>
#include <iostream>

#include "base/src/settings/foreignSettings.h"  // the volume name comes from the server: printed escaped
#include "platform/linux/base/src/files/filefunc.h"
#include "protocol/ISO11783/base/src/fileclient/fsPathSafety.h"

namespace Isobus {

TConfigFile::TConfigFile(const std::string& name, const std::string& settingsFolder, const std::string& defaultsFolder)
    : libbase::TConfigFile(name, settingsFolder, defaultsFolder),
      m_name(name),
      m_mergePath(combinePath(settingsFolder, name + ".merge")) {}

TConfigFile::~TConfigFile() {
  if (m_client == nullptr) return;
  for (const auto& p : m_pending) m_client->freeHandle(p.first, true);
}

std::string TConfigFile::localCopyPath(int server, const std::string& volume) const {
  const TIsoName name = m_client ? m_client->getServerTableEntry(server) : TIsoName();
  return m_mergePath + nameToHex(name) + "." + safeVolumeToken(volume);
}

void TConfigFile::configfileCheckFileServer(int server, int volume) {
  TVolumeStatus v;
  if (m_client == nullptr || server < 0 || !m_client->getVolumeStatus(volume, v, server)) return;
  char address[8];
  std::snprintf(address, sizeof address, "%x", m_client->getServerAddress(server));
  std::cout << "configfileCheckFileServer() Checking for config file on File Server addr 0x" << address
            << " Volume name: '" << foreignSettingsPrintable(v.name, 80) << "', Mode: " << volumeStateName(v.mode)
            << std::endl;
  if (v.mode != vmPresent && v.mode != vmInUse) return;
  const std::string local = localCopyPath(server, v.name);
  const std::string remote = (v.name.empty() ? std::string() : "\\\\" + v.name) + "\\" + m_name;
  // The copy comes from the server that reported the volume.
  const int h = m_client->startRead(local, remote, server);
  if (h >= 0) m_pending[h] = local;
}

bool TConfigFile::configfileUpdateFileServer(int handle) {
  if (m_client == nullptr) return false;
  const auto it = m_pending.find(handle);
  if (it == m_pending.end()) return false;
  uint32_t progress = 0;
  FileClient::TFunctionError error = FileClient::funcErrorNone;
  const FileClient::TFileFunction f = m_client->getFunction(handle, &progress, &error);
  bool finished = true;
  if (f == FileClient::funcError) {
    std::cout << "configfileUpdateFileServer(): Handle " << handle << ", filename: " << it->second
              << ", Function Failed! Error code: " << funcErrorToString(error) << std::endl;
  } else if (f == FileClient::funcNone) {
    importFile(it->second);
    filefunc::fileDelete(it->second);
  } else {
    std::cout << "configfileUpdateFileServer(): Handle " << handle << ", filename: " << it->second << ", State "
              << fileStateToString(m_client->getFileState(handle)) << ", Active Function " << functionToString(f)
              << ", progress " << progress << "%" << std::endl;
    finished = false;
  }
  if (finished) {
    m_client->freeHandle(handle, false);
    m_pending.erase(it);
  }
  return true;
}

}  // namespace Isobus
