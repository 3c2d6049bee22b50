// Runs the system's shell commands (ifup, ifdown, date, hwclock, stty, ifconfig, start-stop-daemon)
// from an argument vector, never through a shell, with one replaceable runner for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace libbase {

struct TCommandResult {
  bool started = false;   // false: the program could not be started (not found, no resources)
  int exitStatus = -1;    // the program's exit status; -1 when it did not exit normally or its end
                          // could not be learnt
  bool timedOut = false;  // it ran past its time limit and was killed
  bool stopped = false;   // the caller's stop flag was set while it ran, and it was killed
  std::string output;     // standard output, when it was asked for
  bool succeeded() const { return started && exitStatus == 0; }
};

// argv[0] is looked up on PATH (tests put stand-ins first on PATH). Standard input is /dev/null;
// standard error goes where the program's goes. The call waits for the command to end, or with a
// time limit (ms; 0: none) at most that long: a program still running then is killed and reaped.
// With a stop flag, a program still running once the flag is set is killed and reaped as well
// (within some 10 ms), and a set flag starts none.
TCommandResult runCommand(const std::vector<std::string>& argv, bool captureOutput = false, uint32_t timeLimitMs = 0,
                          const std::atomic<bool>* stop = nullptr);

// Replaces how commands run (a recorder in tests); an empty function restores the real runner.
using TCommandRunner = std::function<TCommandResult(const std::vector<std::string>& argv, bool captureOutput)>;
void setCommandRunner(TCommandRunner runner);

// One line for logs: the arguments separated by blanks, each quoted where it holds a blank.
std::string commandText(const std::vector<std::string>& argv);

}  // namespace libbase
