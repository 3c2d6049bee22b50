// sim-teststation: the factory test station for kestrun on a fake device tree.
//
//   sim-teststation tree <root> [platform]      build the fake device tree (platform: the name
//                                              for the product file's "Platform=" line)
//   sim-teststation run <root> <script>         link pseudo-terminals in as the UARTs
//                                              "<root>/dev/ttyO0" and "<root>/dev/ttyO2", print
//                                              "ready", then run the script on ttyO0
//
// "run" exits with 0 when every step passed, 1 when one failed, 2 for bad arguments; signal
// files of the script live in "<root>/station". It stops by itself after the script, or after
// 60 s more than the script's waits whatever happens.
#include "sim/teststation/lib/fakeTree.h"
#include "sim/teststation/lib/stationLink.h"
#include "sim/teststation/lib/stationScript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int usage() {
  std::cerr << "usage: sim-teststation tree <root> [platform]\n"
               "       sim-teststation run <root> <script>\n";
  return 2;
}

int buildTree(const std::string& root, const std::string& platform) {
  std::string error;
  if (!teststation::buildFakeTree(root, platform, &error)) {
    std::cerr << "sim-teststation: " << error << "\n";
    return 1;
  }
  std::cout << "fake device tree in " << root << "\n";
  return 0;
}

int runStation(const std::string& root, const std::string& scriptPath) {
  std::ifstream in(scriptPath);
  if (!in) {
    std::cerr << "sim-teststation: cannot read " << scriptPath << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<teststation::TStep> steps;
  std::string error;
  if (!teststation::parseScript(text.str(), &steps, &error)) {
    std::cerr << "sim-teststation: bad script " << error << "\n";
    return 2;
  }
  long waits = 0;
  for (const teststation::TStep& step : steps) {
    if (!step.words.empty() && (step.verb == "wait" || step.verb == "silence" || step.verb == "connect")) {
      waits += std::atol(step.words[0].c_str());
    }
  }
  ::alarm(unsigned(60 + waits / 1000));
  const std::string signals = root + "/station";
  ::mkdir(signals.c_str(), 0755);
  teststation::TStationLink console;
  teststation::TStationLink second;
  if (!console.open(root + "/dev/ttyO0", &error) || !second.open(root + "/dev/ttyO2", &error)) {
    std::cerr << "sim-teststation: " << error << "\n";
    return 1;
  }
  std::cout << "ready" << std::endl;
  const bool passed = teststation::runScript(console, steps, signals, std::cout);
  std::cout << (passed ? "script passed" : "script failed") << std::endl;
  return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Never left behind: a station that nobody stopped ends itself.
  std::signal(SIGALRM, SIG_DFL);
  ::alarm(60);
  if (argc < 3) return usage();
  const std::string verb = argv[1];
  if (verb == "tree" && argc <= 4) return buildTree(argv[2], argc == 4 ? argv[3] : "");
  if (verb == "run" && argc == 4) return runStation(argv[2], argv[3]);
  return usage();
}
