// The controller service's life: console, detach, settings migration, the service object, the
// wait for a stop signal and the shutdown in order.
#include "apps/ardmoor/ardmoorStartup.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "controller/base/src/logging/cdebugFiles.h"
#include "controller/service/src/service/ardmoor.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

namespace Ardmoor {

volatile sig_atomic_t gRunning = 1;

std::string persistentObjectFolder() { return clStorageCfgDir(); }

void migrateSettings() {
  const std::string current = persistentObjectFolder();
  if (filefunc::directoryExists(current)) return;
  const std::string old = combinePath(clDataDir(), "configsettings");
  std::cout << "Move cfg path: " << old << " -> " << current << std::endl;
  filefunc::directoryCreate(current);
  std::vector<TFileInfo> found;
  filefunc::fileFind(combinePath(old, "PersistentArdmoor*"), found, false);
  for (const TFileInfo& file : found) {
    std::cout << "Move cfg file: " << file.name << std::endl;
    // A file that could not be copied stays where it is.
    if (filefunc::fileCopyNoOverwrite(combinePath(current, file.name), combinePath(old, file.name)))
      filefunc::fileDelete(combinePath(old, file.name));
  }
  filefunc::fileDelete(old);
}

void blockTimerSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGRTMIN);
  sigaddset(&set, SIGRTMIN + 1);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void setSignalAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  if (::sigaction(signal, &action, nullptr) != 0) {
    std::perror("change signal action");
    std::exit(1);
  }
}

void handleSigInt(int) { gRunning = 0; }
void handleSigTerm(int) { gRunning = 0; }

namespace {

bool reopen(const char* path, const char* mode, FILE* stream) { return std::freopen(path, mode, stream) != nullptr; }

}  // namespace

int run(const TArdmoorOptions& options) {
  if (options.quiet) {
    reopen("/dev/null", "r", stdin);
    reopen("/dev/null", "w", stdout);
    reopen("/dev/null", "w", stderr);
  }
  if (options.redirect) {
    char log[1024];
    char error[1024];
    const int pid = static_cast<int>(::getpid());
    const int a = std::snprintf(log, sizeof log, "%s/%s_%04i.log", options.redirectFolder.c_str(),
                                options.programName.c_str(), pid);
    const int b = std::snprintf(error, sizeof error, "%s/%s_%04i.err", options.redirectFolder.c_str(),
                                options.programName.c_str(), pid);
    if (a < 0 || b < 0 || a >= static_cast<int>(sizeof log) || b >= static_cast<int>(sizeof error)) {
      std::cerr << "ardmoor: redirect folder too long for the console files: " << options.redirectFolder << std::endl;
      return 1;
    }
    if (!reopen(log, "w", stdout)) std::perror(log);
    if (!reopen(error, "w", stderr)) std::perror(error);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
  if (options.detach) {
    std::cout << "Detach Ard Moor" << std::endl;
    if (::daemon(1, options.quiet ? 0 : 1) != 0) {
      std::perror("detach from terminal");
      return 1;
    }
  }
  migrateSettings();
  ControllerDebugOutput::install();

  std::cout << "create Ardmoor server" << std::endl;
  blockTimerSignals();
  std::unique_ptr<Ardmoor> service;
  try {
    service.reset(new Ardmoor(options.testCase, SIGRTMIN, options.port, options.maxClients, options.platformName,
                              options.platformRevision, options.interfaces, options.modifiers));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (options.globalAccess) service->setAllowedRemoteHosts(Dunmere::DunmereServer::storedRemoteHosts());
  if (!service->startServer(options.globalAccess))
    std::cerr << "ardmoor: the IPC server could not listen on port " << options.port << std::endl;
  threadfunc::sleep(1000);
  setSignalAction(SIGINT, handleSigInt);
  setSignalAction(SIGTERM, handleSigTerm);

  // The stop signals are blocked but while waiting here, so one that comes between the test of
  // the flag and the wait is taken by the wait, not lost.
  sigset_t waiting;
  pthread_sigmask(SIG_SETMASK, nullptr, &waiting);
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);
  while (gRunning) sigsuspend(&waiting);

  std::cout << "Ardmoor server stopping" << std::endl;
  threadfunc::TTimerBase::stopTimerThread();
  service.reset();
  std::cout << "Ardmoor server destroyed" << std::endl;
  return 0;
}

}  // namespace Ardmoor
