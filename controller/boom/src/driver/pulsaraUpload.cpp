// The nozzle driver's firmware uploads: one module after the other through the flasher server the
// driver starts for its network, the upload status record, the hold flag and the server ports.
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "controller/boom/src/driver/pulsaraDriver.h"

namespace Ardmoor {

namespace {

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The ports not yet handed out are taken from the back.
const std::vector<int> kPortPool{41260, 41261, 41262, 41265};

struct TPortTable {
  std::mutex lock;
  std::map<std::string, int> ports;
  std::vector<int> pool = kPortPool;
};

TPortTable& portTable() {
  static TPortTable table;
  return table;
}

// The server's -i argument: a virtual interface by its whole name, any other by its last digit.
std::string serverInterfaceArgument(const std::string& interface) {
  if (interface.compare(0, 4, "vcan") == 0) return interface;
  if (!interface.empty() && interface.back() >= '0' && interface.back() <= '9') return std::string(1, interface.back());
  return interface;
}

const char* startFlashText(int result) {
  switch (result) {
    case CANFlasher::CANFlasherClient::FlashFileNotFound: return ">>>> Unable to find specified file";
    case CANFlasher::CANFlasherClient::FlashInvalidAddress: return ">>>> Invalid address";
    case CANFlasher::CANFlasherClient::FlashNoServer: return ">>>> Unable to locate server application: '";
    case CANFlasher::CANFlasherClient::FlashFileTooLarge: return ">>>> File is too large for a firmware image";
    default: return ">>>> Upload not started";
  }
}

}  // namespace

int PulsaraDriver::getCanFlasherPort(const std::string& interface) {
  TPortTable& table = portTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.ports.find(interface);
  if (it != table.ports.end()) return it->second;
  int port = 0;
  if (!table.pool.empty()) {
    port = table.pool.back();
    table.pool.pop_back();
    std::printf("PulsaraDriver::getCanFlasherPort() Assigned CanFlasher port %d to %s\n", port, interface.c_str());
    std::fflush(stdout);
  } else {
    CDEBUG_LOG(LEV_CRITICAL, "cPulsaraDriver", "All available port for CanFlasher have been used");
  }
  table.ports[interface] = port;
  return port;
}

void PulsaraDriver::setCanFlasherPortPool(const std::vector<int>& ports) {
  TPortTable& table = portTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.pool = ports;
}

void PulsaraDriver::resetCanFlasherPortsForTest() {
  TPortTable& table = portTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.ports.clear();
  table.pool = kPortPool;
}

void PulsaraDriver::setUploadLimits(int stallMs, int serverWaitMs) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_stallLimitMs = stallMs;
  m_serverWaitMs = serverWaitMs;
}

std::set<int> PulsaraDriver::givenUpModules() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_givenUp;
}

bool PulsaraDriver::getUploadStatus(TUploadStatus& out) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  out = m_uploadStatus;
  return m_uploadStatus.modulesToUpload != 0;
}

void PulsaraDriver::setUploadHold(bool hold) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_uploadStatus.clear();
  m_uploadHold = hold;
}

void PulsaraDriver::releaseUploadHold() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_uploadHold = false;
}

bool PulsaraDriver::isUploadAllowed() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return !m_uploadHold;
}

void PulsaraDriver::uploadStep() {
  TChainActions actions;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_chain.restartRxTimeout(actions);
  }
  perform(actions);

  // Only a report about the module asked for counts: a final state left over from the previous
  // module never starts the next one.
  const CANFlasher::TUploadState flash = m_flasher->getRequestState();
  const bool ended = m_flasher->requestEnded();
  const int64_t now = nowMs();
  bool mayStart = false;
  bool abortUpload = false;
  std::vector<std::string> out;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    PulsaraModuleList& list = m_chain.modules;
    if (list.uploadCount == 0) {
      m_uploadStatus.clear();
      m_uploadStatus.finished = 1;
      // A bus reset in the middle of an upload leaves no list: the next phase starts afresh.
      m_uploadActive = false;
    } else {
      if (m_uploadActive) {
        if (ended) {
          if (flash.state >= CANFlasher::StateErrorNoDevice) {
            list.addFailed(m_currentModule);
            m_givenUp.insert(m_currentModule);
          }
          m_uploadActive = false;
        } else if (flash.state != m_lastFlashState || flash.progress != m_lastFlashProgress) {
          m_lastFlashState = flash.state;
          m_lastFlashProgress = flash.progress;
          m_lastChangeMs = now;
        } else if (now - m_lastChangeMs > m_stallLimitMs) {
          out.push_back("PulsaraDriver::uploadStep() upload to module " + std::to_string(m_currentModule) + " on " +
                        m_interface + " made no progress for " + std::to_string(m_stallLimitMs / 1000) +
                        " s: counted as failed");
          list.addFailed(m_currentModule);
          m_givenUp.insert(m_currentModule);
          m_uploadActive = false;
          abortUpload = true;
        }
      }
      const uint32_t progress = m_uploadActive || ended ? (flash.progress > 100 ? 100 : flash.progress) : 0;
      m_uploadStatus.progress = static_cast<uint16_t>(progress * 10);
      m_uploadStatus.modulesStarted = static_cast<uint8_t>(list.uploadCount - list.uploads.size());
      m_uploadStatus.modulesToUpload = static_cast<uint8_t>(list.uploadCount);
      m_uploadStatus.modulesFailed = static_cast<uint8_t>(list.failedModules.size());
      m_uploadStatus.bytesUploaded = list.bytesDone + static_cast<uint32_t>(uint64_t(list.currentBytes) * progress / 100);
      m_uploadStatus.bytesTotal = list.totalBytes;
    }
    mayStart = !m_uploadHold && m_uploadStatus.finished == 0 && !m_uploadActive;
  }
  for (const std::string& line : out) std::printf("%s\n", line.c_str());
  if (abortUpload) m_flasher->abort();

  if (mayStart) {
    bool giveUp = false;
    if (m_flasher->getPort() == 0) {
      std::printf("PulsaraDriver::uploadStep() no CAN Flasher port for %s: uploads counted as failed\n",
                  m_interface.c_str());
      giveUp = true;
    } else {
      if (!m_flasher->isServerRunning()) {
        std::printf("Starting CAN Flasher server on %s\n", m_interface.c_str());
        std::fflush(stdout);
        m_flasher->startServer(serverInterfaceArgument(m_interface));
        m_flasher->setKeepConnection(true);
      }
      if (m_flasher->connectOnce()) {
        THexfileInfo next;
        bool haveNext = false;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_waitSinceMs = -1;
          PulsaraModuleList& list = m_chain.modules;
          if (!list.uploads.empty()) {
            list.bytesDone += list.currentBytes;
            next = list.uploads.front();
            list.uploads.pop_front();
            list.currentBytes = next.size;
            haveNext = true;
          } else {
            m_uploadStatus.progress = 1000;
            m_uploadStatus.bytesUploaded = list.totalBytes;
            m_uploadStatus.finished = 1;
          }
        }
        if (!haveNext) {
          if (m_flasher->isServerRunning()) {
            std::printf("Stopping CAN Flasher server on can%c\n", m_interface.empty() ? '?' : m_interface.back());
            std::fflush(stdout);
            m_flasher->stopServer();
          }
        } else {
          std::printf("Starting new upload to module %d, hexfile: %s\n", next.module, next.path().c_str());
          std::fflush(stdout);
          const int result = m_flasher->startFlash(CANFlasher::ModeIsoStyle, static_cast<uint32_t>(next.module), 0,
                                                   next.path());
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          if (result != CANFlasher::CANFlasherClient::FlashStarted) {
            std::fprintf(stderr, "%s%s\n", startFlashText(result),
                         result == CANFlasher::CANFlasherClient::FlashNoServer
                             ? (m_flasher->getServerPath() + "'").c_str()
                             : "");
            // The module is counted as failed and the next one may start at the next step.
            m_chain.modules.addFailed(next.module);
            m_givenUp.insert(next.module);
          } else {
            m_uploadActive = true;
            m_currentModule = next.module;
            m_lastFlashState = CANFlasher::StatePreparing;
            m_lastFlashProgress = 0;
            m_lastChangeMs = now;
          }
        }
      } else {
        std::printf("Waiting for CAN Flasher server on %s\n", m_interface.c_str());
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        if (m_waitSinceMs < 0) m_waitSinceMs = now;
        if (now - m_waitSinceMs > m_serverWaitMs) {
          std::printf("PulsaraDriver::uploadStep() CAN Flasher server on %s not reachable: uploads counted as failed\n",
                      m_interface.c_str());
          giveUp = true;
          m_waitSinceMs = -1;
        }
      }
      std::fflush(stdout);
    }
    if (giveUp) {
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        PulsaraModuleList& list = m_chain.modules;
        for (const THexfileInfo& upload : list.uploads) {
          list.addFailed(upload.module);
          m_givenUp.insert(upload.module);
        }
        list.uploads.clear();
        m_uploadStatus.modulesStarted = static_cast<uint8_t>(list.uploadCount);
        m_uploadStatus.modulesFailed = static_cast<uint8_t>(list.failedModules.size());
        m_uploadStatus.progress = 1000;
        m_uploadStatus.finished = 1;
      }
      if (m_flasher->isServerRunning()) m_flasher->stopServer();
    }
  }
  std::fflush(stdout);
  bool finished = false;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    finished = m_uploadStatus.finished != 0;
  }
  if (!finished) m_uploadTimer.startOneShot();
  TChainActions event;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_chain.postEvent(EventUploadStep, event);
  }
  perform(event);
}

}  // namespace Ardmoor
