// ardmoor, the controller service: banner, options, then the unit tests or the service's life.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "apps/ardmoor/ardmoorOptions.h"
#include "apps/ardmoor/ardmoorStartup.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/version/suiteVersion.h"
#include "base/src/version/versionNumber.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "platform/linux/base/src/util/applicationName.h"

int main(int argc, char** argv) {
  setApplicationName("ardmoor");
  const std::string version = TVersion(suiteVersionTag()).toString(true);
  std::cout << "Starting PID " << ::getpid() << " - Ard Moor ver " << version << std::endl;

  Ardmoor::TArdmoorOptions options;
  const int status = Ardmoor::parseOptions(argc, argv, options, std::cout, std::cerr);
  if (status >= 0) return status;
  if (options.unitTest) {
    Cdebug::getInstance().setEnabled(false);
    Cdebug::getInstance().disableAll();
    doctest::Context context;
    context.applyCommandLine(argc, argv);
    return context.run();
  }
  ProprietarySocketServer::setApplicationInfo("ardmoor", version, "Ard Moor");
  return Ardmoor::run(options);
}
