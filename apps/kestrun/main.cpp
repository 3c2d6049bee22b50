// kestrun: the board test agent. It takes no options, serves the test station on the serial
// console and ends only when it is killed (the console command that ends it does so).
#include "platutil/orlanne/kestrun/src/kestrunStartup.h"

#include <atomic>

int main() {
  kestrunStartup();
  const std::atomic<bool> never{false};
  kestrunRun(never);
  return 0;
}
