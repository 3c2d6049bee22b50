// Test support of kestrun's end-to-end tests: the fake tree, stand-ins first on PATH for the
// terminal's programs (each one logs how it was called), the test station running a script on
// the console's pseudo-terminal, and the kestrun program itself, all stopped whatever happens
// (when the test process dies, its children are told to end).
#pragma once

#include "sim/teststation/lib/fakeTree.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class TKestrunRun {
public:
  // platform: the product file's name, "" for none.
  explicit TKestrunRun(const std::string& platform) : m_root(m_folder.file("root")) {
    REQUIRE(teststation::buildFakeTree(m_root, platform, nullptr));
    ::mkdir(m_folder.file("bin").c_str(), 0755);
    m_log = m_folder.file("standins.log");
    writeText(m_log, "");
    // Finds the kestrun that (through its shell) started it; other names are not running.
    standIn("pidof",
            "[ \"$1\" = appl.kestrun ] || exit 1\n"
            "p=$PPID\n"
            "while [ \"$p\" -gt 1 ]; do\n"
            "  if [ \"$(cat /proc/$p/comm)\" = kestrun ]; then echo $p; exit 0; fi\n"
            "  p=$(awk '{print $4}' /proc/$p/stat)\n"
            "done\n"
            "exit 1\n");
    standIn("sync", "exit 0\n");
    standIn("shutdown", "exit 0\n");
    standIn("ifconfig", "[ \"$1\" = eth0 ] && printf 'eth0  Link encap:Ethernet\\n  inet addr:10.0.0.2  Bcast:10.0.0.255\\n'\nexit 0\n");
    standIn("fbset", "printf 'mode \"800x480\"\\n    geometry 800 480 800 480 16\\n'\n");
    standIn("ts_calibrate",
            "printf 'xres = 800, yres = 480\\nTop left : X =   50 Y =   60\\nTop right : X =  974 Y =   61\\n"
            "Bot right : X =  975 Y =  740\\nBot left : X =   49 Y =  741\\nCenter : X =  512 Y =  400\\n'\n");
  }

  ~TKestrunRun() {
    stop(m_kestrun);
    stop(m_station);
  }

  const std::string& root() const { return m_root; }
  std::string file(const std::string& path) const { return m_root + path; }
  std::string standInLog() const { return readText(m_log); }
  std::string kestrunOutput() const { return readText(m_folder.file("kestrun.out")); }
  std::string stationOutput() const { return readText(m_folder.file("station.out")); }

  // A program of the terminal's image folder that logs its arguments.
  void viewerStandIn() {
    const std::string path = m_root + "/usr/local/velmora/bin/imageviewer";
    writeText(path, "#!/bin/sh\necho \"imageviewer $*\" >> \"" + m_log + "\"\n");
    ::chmod(path.c_str(), 0755);
  }

  // Starts the station with the script, then kestrun once the console's line is there.
  void start(const std::string& script) {
    writeText(m_folder.file("script"), script);
    m_station = spawn({NOZZLE_BIN_DIR "/sim-teststation", "run", m_root, m_folder.file("script")},
                      m_folder.file("station.out"));
    REQUIRE(m_station > 0);
    REQUIRE(waitFor([this] { return stationOutput().find("ready") != std::string::npos; }, 10000));
    m_kestrun = spawn({NOZZLE_BIN_DIR "/kestrun"}, m_folder.file("kestrun.out"));
    REQUIRE(m_kestrun > 0);
  }

  // Waits for the station to finish its script: its exit status (-1 when it had to be stopped).
  int stationResult(int timeoutMs = 30000) { return waitExit(m_station, timeoutMs); }
  // Waits for kestrun to end by itself: true when it did within the time.
  bool kestrunEnded(int timeoutMs) { return waitExit(m_kestrun, timeoutMs) != -2; }

  // The station's signal files.
  std::string signal(const std::string& name) const { return m_root + "/station/" + name; }
  bool waitSignal(const std::string& name, int timeoutMs = 10000) const {
    return waitFor([&] { return pathExists(signal(name)); }, timeoutMs);
  }
  void give(const std::string& name) const { writeText(signal(name), "1\n"); }

  template <typename Condition>
  static bool waitFor(Condition condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

private:
  void standIn(const std::string& name, const std::string& body) {
    const std::string path = m_folder.file("bin/" + name);
    writeText(path, "#!/bin/sh\necho \"" + name + " $*\" >> \"" + m_log + "\"\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  pid_t spawn(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.compare(0, 5, "PATH=") == 0 || entry.compare(0, 15, "NOZZLE_SYSROOT=") == 0) continue;
      environment.push_back(entry);
    }
    const char* path = std::getenv("PATH");
    environment.push_back("PATH=" + m_folder.file("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    environment.push_back("NOZZLE_SYSROOT=" + m_root);
    std::vector<char*> argv, envp;
    std::vector<std::string> args(arguments);
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // Forked rather than spawned, so that the child is told to stop when the test process dies.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0) ::_exit(127);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    return pid;
  }

  // -2: still running after the time-out; otherwise the exit status (-1: ended by a signal).
  static int waitExit(pid_t& pid, int timeoutMs) {
    if (pid <= 0) return -1;
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended) return -2;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (waitExit(pid, 3000) == -2) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }

  TestFolder m_folder;
  std::string m_root;
  std::string m_log;
  pid_t m_station = -1;
  pid_t m_kestrun = -1;
};
