// sim-canctl: sends one command to a CAN hub's control socket and prints the reply.
//
//   sim-canctl <folder> status
//   sim-canctl <folder> <ifname> status|pause|resume|silent on|off|drop <n>|corrupt <n> ...
#include <cstdio>
#include <string>

#include "sim/can/canHubControl.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: sim-canctl <folder> status\n"
               "       sim-canctl <folder> <ifname> <command> [arguments]\n"
               "commands: status | pause | resume | silent on|off\n"
               "          drop <n> [match <id>/<mask>] [skip <k>]   the next n frames reach no receiver\n"
               "          corrupt <n> [match <id>/<mask>] [skip <k>] the receivers get them inverted\n"
               "          error passive|warning|active [pid <pid>]   error frames of that state\n"
               "          busoff [pid <pid>] [restart <ms>]          off the bus, restarted after ms (100)\n",
               stderr);
    return 2;
  }
  std::string command;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) command += ' ';
    command += argv[i];
  }
  const std::string reply = simcan::hubControl(argv[1], command);
  if (reply.empty()) {
    std::fprintf(stderr, "sim-canctl: no hub answers at %s\n", argv[1]);
    return 1;
  }
  std::fputs(reply.c_str(), stdout);
  if (reply.back() != '\n') std::fputc('\n', stdout);
  return reply.compare(0, 2, "ok") == 0 ? 0 : 1;
}
