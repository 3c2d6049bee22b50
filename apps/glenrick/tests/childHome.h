// The own folders of a program that a test starts: its HOME and its device root in the test's
// temporary folder, so that nothing it keeps (glenrick's persisted addresses, settings) comes
// from an earlier run or reaches a later one, whoever runs the test.
//
//   TChildHome home(folder.file("node.home"));   // in the test, before fork
//   home.enter();                                // in the child, then
//   ::execve(argv[0], argv, home.environment());
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/base/src/files/storageDirs.h"

extern char** environ;

class TChildHome {
public:
  // Makes <home>/root, the device root. Its proc is the real /proc, so that a program still finds
  // its sockets' owners there (the multiplexer server checks them before a client may mirror).
  // Everything the child needs is made here, before the fork: the child only makes system calls.
  explicit TChildHome(const std::string& home) : m_home(home) {
    std::error_code ignored;
    std::filesystem::create_directories(home + "/root", ignored);
    std::filesystem::create_symlink("/proc", home + "/root/proc", ignored);
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "NOZZLE_SYSROOT=", 15) != 0) m_strings.push_back(*e);
    }
    m_strings.push_back("HOME=" + home);
    m_strings.push_back("NOZZLE_SYSROOT=" + home + "/root");
    for (std::string& s : m_strings) m_pointers.push_back(&s[0]);
    m_pointers.push_back(nullptr);
    // Root's storage base does not follow HOME: the child gets one of its own below its home.
    if (::geteuid() == 0) {
      m_rootBase = clBaseDir();
      m_ownBase = home + "/base";
      std::filesystem::create_directories(m_rootBase, ignored);
      std::filesystem::create_directories(m_ownBase, ignored);
    }
  }

  const std::string& path() const { return m_home; }
  char** environment() { return m_pointers.data(); }

  // In the child, before exec: as root, a mount namespace of its own in which <home>/base stands
  // in for the storage base (so a later start with the same home finds what this one kept).
  // Where that is refused, a line on standard error says so and the machine's folder is used.
  void enter() const {
    if (m_rootBase.empty()) return;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(m_ownBase.c_str(), m_rootBase.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      static const char text[] = "test: no private storage folder for root: the machine's is used\n";
      (void)!::write(STDERR_FILENO, text, sizeof text - 1);
    }
  }

private:
  std::string m_home;
  std::string m_rootBase;
  std::string m_ownBase;
  std::vector<std::string> m_strings;
  std::vector<char*> m_pointers;
};
