// The VT client end to end: sim-vtclient on the terminal's glenrick uploads, stores and loads its pool on sim-vt over the simulated bus, sends paced commands, and lives through the VT's faults and restarts.
#include <doctest/doctest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include "protocol/ISO11783/ecu/tests/simVtRig.h"

using namespace simvtrig;

namespace {

constexpr uint8_t kVtAddress = 0x26;

// sim-vtclient as a child process: its input a pipe for line commands, its output a file;
// stopped with "quit" (then SIGTERM, then SIGKILL) and reaped whatever happens.
class TProbeProcess {
public:
  TProbeProcess(std::vector<std::string> args, const std::string& output) : m_output(output) {
    args.insert(args.begin(), std::string(NOZZLE_BIN_DIR) + "/sim-vtclient");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(fds[0], STDIN_FILENO);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[0]);
    m_input = fds[1];
  }
  ~TProbeProcess() { stop(); }
  TProbeProcess(const TProbeProcess&) = delete;
  TProbeProcess& operator=(const TProbeProcess&) = delete;

  // Quits through its input; true when it said so and ended by itself.
  bool stop() {
    if (m_pid <= 0) return false;
    bool clean = false;
    if (m_input >= 0) {
      const bool written = ::write(m_input, "quit\n", 5) == 5;
      clean = written && waitOutput("vtclient: stopped\n", 5000);
      ::close(m_input);
      m_input = -1;
    }
    int status = 0;
    for (int i = 0; i < 300 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
      if (i == 100) ::kill(m_pid, SIGTERM);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::waitpid(m_pid, &status, WNOHANG) == 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
      clean = false;
    }
    m_pid = -1;
    return clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool command(const std::string& line) {
    const std::string text = line + "\n";
    if (m_input < 0 || ::write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    return waitOutput("vtclient: " + line + "\n", 5000);
  }
  bool waitOutput(const std::string& text, int timeoutMs = 15000) const {
    return TGlenrick::waitText(m_output, text, timeoutMs);
  }
  size_t count(const std::string& text) const {
    const std::string all = readText(m_output);
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

private:
  std::string m_output;
  pid_t m_pid = -1;
  int m_input = -1;
};

size_t occurrences(const std::string& all, const std::string& text) {
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

// The bus, both daemons, a VT with its stored versions in the test's folder, and the probe.
struct TClientRig {
  TVtRig rig{false};
  std::unique_ptr<TSimVtProcess> vt;
  std::unique_ptr<TProbeProcess> probe;
  int probes = 0;

  explicit TClientRig(std::vector<std::string> vtOptions = {}) {
    vtOptions.insert(vtOptions.end(), {"--versions", rig.folder.file("versions")});
    vt = rig.startVt(1, kVtAddress, vtOptions);
  }
  std::string vtLog() const { return vt->output(); }
  void startProbe(std::vector<std::string> options = {}) {
    if (std::find(options.begin(), options.end(), "--state") == options.end())
      options.insert(options.end(), {"--state", rig.folder.file("state")});
    options.insert(options.end(), {"--port", std::to_string(rig.terminal.port())});
    probe.reset(new TProbeProcess(options, rig.folder.file("probe" + std::to_string(++probes) + ".out")));
    REQUIRE(probe->waitOutput("vtclient: connected\n"));
  }
};

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("the first start uploads and stores the pool and the next start loads it") {
    TClientRig c;
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    CHECK(c.probe->waitOutput("vtclient: hook screen-init\n"));
    REQUIRE(c.vt->waitOutput("): accepted"));
    REQUIRE(c.vt->waitOutput("': done"));
    const std::string first = c.vtLog();
    CHECK(occurrences(first, "fc=17 Object Pool Transfer") == 2);  // the pool and its language pool
    CHECK(occurrences(first, "fc=208 Store Version") == 1);
    CHECK(c.probe->stop());

    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    CHECK(c.probe->count("loading") >= 1);
    const std::string second = c.vtLog().substr(first.size());
    CHECK(occurrences(second, "fc=209 Load Version") == 1);
    CHECK(occurrences(second, "fc=17 Object Pool Transfer") == 1);  // the working set alone
    CHECK(occurrences(second, "fc=208 Store Version") == 0);
    CHECK(occurrences(second, "fc=210 Delete Version") == 0);
  }

  TEST_CASE("commands reach the VT scaled to it and a reported one comes back to the application") {
    TClientRig c;
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(c.probe->command("mask 1002"));
    CHECK(c.vt->waitOutput("fc=173 Change Active Mask workingset=1000 mask=1002"));
    REQUIRE(c.probe->command("report"));
    REQUIRE(c.probe->command("hide 1101"));
    CHECK(c.probe->waitOutput("vtclient: hook tx-done pgn 0xE700"));
    CHECK(c.vt->waitOutput("fc=160 Hide/Show Object object=1101 show=0"));
    // The pool is drawn for 200 dots and the VT has 480: a move of 10 travels as 24.
    REQUIRE(c.probe->command("move 1001 1101 10 0"));
    CHECK(c.vt->waitOutput("fc=165 Change Child Location parent=1001 object=1101 dx=151 dy=127"));
    // Back to the first mask through the history.
    REQUIRE(c.probe->command("back"));
    CHECK(c.probe->waitOutput("vtclient: hook mask 1001 phase 6\n"));
    CHECK(c.vt->waitOutput("mask=1001"));
  }

  TEST_CASE("a low-priority batch leaves one command at a time and its drain is reported") {
    TClientRig c({"--delay", "20"});
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(c.probe->command("batch 15 1200"));
    REQUIRE(c.probe->waitOutput("vtclient: batch drained\n"));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog(), "fc=168 Change Numeric Value") >= 15; }, 10000));
    int answered = 0;
    const uint8_t own = 0x80;
    REQUIRE(waitUntil(
        [&] {
          worstOutstanding(c.rig.bus.frames(), 168, own, kVtAddress, &answered);
          return answered >= 15;
        },
        10000));
    CHECK(worstOutstanding(c.rig.bus.frames(), 168, own, kVtAddress, &answered) == 1);
  }

  TEST_CASE("a stored version the VT cannot load is deleted and the pool uploaded again") {
    TClientRig c;
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(c.vt->waitOutput("': done"));
    CHECK(c.probe->stop());
    REQUIRE(c.vt->command("loadversion 1"));
    const size_t before = c.vtLog().size();
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(before), "fc=208 Store Version") == 1; }, 10000));
    const std::string second = c.vtLog().substr(before);
    CHECK(occurrences(second, "fc=209 Load Version") == 1);
    CHECK(occurrences(second, "fc=210 Delete Version") >= 1);
    CHECK(occurrences(second, "fc=17 Object Pool Transfer") == 2);
  }

  TEST_CASE("a VT that restarts loses the pool and gets it back from its stored version") {
    TClientRig c;
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(c.vt->waitOutput("': done"));
    const size_t before = c.vtLog().size();
    // Quiet for longer than the working-set master waits for a VT Status.
    REQUIRE(c.vt->command("restart"));
    REQUIRE(c.probe->waitOutput("vtclient: hook pool-deleted\n"));
    REQUIRE(waitUntil([&] { return c.probe->count("vtclient: event pool-uploaded\n") == 2; }, 20000));
    const std::string after = c.vtLog().substr(before);
    CHECK(occurrences(after, "fc=209 Load Version") == 1);
    CHECK(occurrences(after, "fc=208 Store Version") == 0);
  }

  TEST_CASE("a VT short of memory for the pool gets none and the client waits") {
    TClientRig c({"--memory", "100"});
    c.startProbe();
    REQUIRE(c.probe->waitOutput("memory?"));
    REQUIRE(c.vt->waitOutput("Get Memory memory=5"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    REQUIRE(c.probe->command("status"));
    CHECK(c.probe->count("vtclient: event pool-uploaded") == 0);
    CHECK(occurrences(c.vtLog(), "fc=17 Object Pool Transfer") == 0);
  }
  TEST_CASE("the VT switches to German and gets the German texts as a language pool") {
    TClientRig c;
    c.startProbe({"--languages", std::string(NOZZLE_SOURCE_DIR) + "/protocol/ISO11783/objpool/data"});
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(c.probe->waitOutput("vtclient: event language-changed\n"));
    const size_t before = c.vtLog().size();
    REQUIRE(c.vt->command("language de"));
    REQUIRE(waitUntil([&] { return c.probe->count("vtclient: event language-changed\n") == 2; }, 10000));
    const std::string after = c.vtLog().substr(before);
    CHECK(occurrences(after, "fc=17 Object Pool Transfer") == 1);
    CHECK(occurrences(after, "): accepted") == 1);
    REQUIRE(c.probe->command("status"));
    CHECK(c.probe->waitOutput(" language de "));
    CHECK(c.probe->count("vtclient: event pool-uploaded") == 1);
  }
  TEST_CASE("a changed pool is uploaded in full and a working set that forgot the VT has its versions deleted") {
    TClientRig c;
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(c.vt->waitOutput("': done"));
    CHECK(c.probe->stop());

    // Another title: the same label, another digest.
    size_t before = c.vtLog().size();
    c.startProbe({"--title", "another title"});
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    CHECK(c.probe->waitOutput("MD5 hash has changed: "));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(before), "-- Store Version '") == 1; }, 10000));
    std::string after = c.vtLog().substr(before);
    CHECK(occurrences(after, "fc=209 Load Version") == 0);
    CHECK(occurrences(after, "fc=17 Object Pool Transfer") == 2);
    CHECK(c.probe->stop());

    // A working set whose data store is new has never completed its pool on this VT.
    before = c.vtLog().size();
    c.startProbe({"--title", "another title", "--state", c.rig.folder.file("fresh-state")});
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(before), "-- Store Version '") == 1; }, 10000));
    after = c.vtLog().substr(before);
    CAPTURE(after);
    CHECK(occurrences(after, "fc=210 Delete Version") == 1);
    CHECK(occurrences(after, "fc=223 Get Versions") == 2);
    CHECK(occurrences(after, "fc=209 Load Version") == 0);
    CHECK(occurrences(after, "fc=17 Object Pool Transfer") == 2);
  }

  TEST_CASE("a transfer cut on the bus is sent again after a new Get Memory") {
    TClientRig c;
    c.startProbe();
    // The next transport connection on the bus (the pool's) loses its request to send.
    REQUIRE(c.rig.hub.command("can0", "drop 1 match 0x00EC0000/0x00FF0000"));
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n", 20000));
    CHECK(c.rig.hub.count("can0", "dropped") == 1);
    const std::string log = c.vtLog();
    CHECK(occurrences(log, "fc=17 Object Pool Transfer") == 2);
    CHECK(occurrences(log, "fc=192 Get Memory memory=5") == 2);
    CHECK(c.probe->count(" main-sending") == 2);
  }

  TEST_CASE("a rejected pool is logged with its codes and ids and the client moves to the next VT") {
    TClientRig c;
    REQUIRE(c.vt->command("eoop 1 1101 1001 4"));
    c.startProbe();
    REQUIRE(c.probe->waitOutput("Pool rejected: Error 1, Object Id 1101, Parent Object Id 1001, Object Pool Error 4"));
    REQUIRE(waitUntil([&] { return c.probe->count("vtclient: hook pool-deleted\n") >= 2; }, 10000));
    CHECK(c.probe->count("vtclient: event pool-uploaded") == 0);
    CHECK(occurrences(c.vtLog(), "fc=208 Store Version") == 0);
  }

  TEST_CASE("an unanswered Get Versions is asked again 1500 ms later") {
    TClientRig c;
    // The test VT drops by the function code of its answer.
    REQUIRE(c.vt->command("drop 224 1"));
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event versions-timeout\n"));
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    CHECK(occurrences(c.vtLog(), "fc=223 Get Versions") == 2);
  }

  TEST_CASE("an object made after the upload leaves as a sub pool at the next tick") {
    TClientRig c;
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    REQUIRE(c.vt->waitOutput("): accepted"));
    const size_t before = c.vtLog().size();
    REQUIRE(c.probe->command("subpool"));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(before), "): accepted") == 1; }, 10000));
    const std::string after = c.vtLog().substr(before);
    CHECK(occurrences(after, "fc=17 Object Pool Transfer") == 1);
    CHECK(occurrences(after, "fc=192 Get Memory") == 1);
    CHECK(c.probe->count("vtclient: event pool-uploaded") == 1);
  }
}
