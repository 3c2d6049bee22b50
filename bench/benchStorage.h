// Keeps a benchmark's stored files away from the product's folders on this machine.
//
// The storage layout puts root's files under /usr/local/velmora and a user's under $HOME/.velmora.
// keepStorageAside(folder) points HOME at the folder; as root it first runs the program again in
// a private mount namespace with an empty tmpfs over /usr/local (as tests/unprivileged.sh does),
// so that nothing the benchmark or its child processes store stays behind.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchstorage {

// Call first in main: returns only in the namespace (or when not root).
inline void enterPrivateStorage(int argc, char** argv) {
  if (::geteuid() != 0 || std::getenv("NOZZLE_BENCH_PRIVATE") != nullptr) return;
  ::setenv("NOZZLE_BENCH_PRIVATE", "1", 1);
  std::vector<std::string> args = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                   "mount -t tmpfs -o mode=0755 nozzle-bench /usr/local && exec \"$@\"", "sh"};
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  args.push_back(n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> list;
  for (std::string& a : args) list.push_back(&a[0]);
  list.push_back(nullptr);
  ::execvp("unshare", list.data());
  std::fprintf(stderr, "%s: cannot enter a private mount namespace\n", argv[0]);
  std::exit(1);
}

inline void keepStorageAside(const std::string& folder) { ::setenv("HOME", folder.c_str(), 1); }

}  // namespace benchstorage
