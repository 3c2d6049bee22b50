// As root, the storage base of the bridge's tests is their own: root's programs keep their files
// in the machine's /usr/local/velmora whatever HOME says, which other checkouts and runs share.
//
// Before any thread starts, the test program moves into a mount namespace of its own with an
// empty tmpfs on the storage base; each test's home then lays its own folder over it while it
// lives, so the programs a test starts (they inherit the namespace) find exactly what it made.
// Where the namespace is refused, a line on standard error says so and the machine's folder is used.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/linux/base/src/files/storageDirs.h"

namespace bridgetest {

inline bool enterPrivateStorage() {
  if (::geteuid() != 0) return false;
  const std::string base = clBaseDir();
  std::error_code ignored;
  std::filesystem::create_directories(base, ignored);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("bridge-test", base.c_str(), "tmpfs", 0, "mode=0755") != 0) {
    std::fprintf(stderr, "test: no private storage folder for root: the machine's %s is used\n", base.c_str());
    return false;
  }
  return true;
}

// Made while the program starts, before main and its threads.
inline const bool kPrivateStorage = enterPrivateStorage();

// Lays a folder over root's storage base while it lives (nothing for another user, whose base
// follows HOME).
class TRootStorage {
public:
  explicit TRootStorage(const std::string& folder) {
    if (kPrivateStorage && ::mount(folder.c_str(), clBaseDir().c_str(), nullptr, MS_BIND, nullptr) == 0)
      m_mounted = true;
  }
  ~TRootStorage() {
    if (m_mounted) ::umount2(clBaseDir().c_str(), MNT_DETACH);
  }
  TRootStorage(const TRootStorage&) = delete;
  TRootStorage& operator=(const TRootStorage&) = delete;

private:
  bool m_mounted = false;
};

}  // namespace bridgetest
