// corrimal, the terminal's user-interface program: the banner, the command line, then either
// the unit-test context built into the program or the program itself.
#define DOCTEST_CONFIG_IMPLEMENT
// Only the words prefixed "-dt" belong to the test context; the others are the program's.
#define DOCTEST_CONFIG_NO_UNPREFIXED_OPTIONS
#include <doctest/doctest.h>

#include <unistd.h>

#include <cstdio>

#include "apps/corrimal/main/corrimalOptions.h"
#include "apps/corrimal/main/corrimalStartup.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/version/productInfo.h"
#include "platform/linux/base/src/util/applicationName.h"

int main(int argc, char** argv) {
  setApplicationName("corrimal");
  productSetName("Corrimal");
  std::printf("Starting PID %d - %s ver %s\n", static_cast<int>(::getpid()), productGetName(),
              productGetVersionString());
  std::fflush(stdout);

  TCorrimalSettings settings;
  const int parsed = parseOptions(argc, argv, settings, stderr);
  if (parsed >= 0) return parsed;

  if (settings.unitTest) {
    Cdebug::getInstance().setEnabled(false);
    Cdebug::getInstance().disableAll();
    doctest::Context context(argc, argv);
    return context.run();
  }
  return runApplication(argc, argv, settings);
}

// The self-checks that `corrimal -u` runs on the terminal itself: what the program was built with.
TEST_SUITE("app") {
TEST_CASE("the program carries its pool and the application's data-store items") {
  REQUIRE(kCorrimalPoolDescriptorCount == 1);
  CHECK(kCorrimalPoolDescriptors[0].poolSize > 1000);
  CHECK(kCorrimalPoolDescriptors[0].objectCount > 100);
  // The application's items, as the item table defines them.
  CHECK(datastoreItemTable[133].type == DS_UINT16);
  CHECK(datastoreItemTable[163].type == DS_BOOL);
}
}
