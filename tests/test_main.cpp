// The one doctest main shared by every component's test executable; it runs a registered child
// body instead of the tests when the environment names one (tests/support/testChild.h).
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/testChild.h"

int main(int argc, char** argv) {
  if (const char* child = std::getenv(testchild::kVariable)) {
    const auto found = testchild::bodies().find(child);
    if (found == testchild::bodies().end()) {
      std::fprintf(stderr, "no test child body named '%s'\n", child);
      return 126;
    }
    return found->second();
  }
  return doctest::Context(argc, argv).run();
}
