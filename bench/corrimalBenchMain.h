// The main of the benchmarks that start corrimal and its peers: doctest's runner, refused as root.
#pragma once

#include <doctest/doctest.h>
#include <unistd.h>

#include <cstdio>

namespace corrimalbench {

// As root the programs would keep their data in the product's folders, not the bench's own.
inline int runAsUser(int argc, char** argv) {
  if (::geteuid() == 0) {
    std::fprintf(stderr, "%s: as root the programs would use the product's folders; run it through tests/unprivileged.sh\n",
                 argv[0]);
    return 2;
  }
  return doctest::Context(argc, argv).run();
}

}  // namespace corrimalbench
