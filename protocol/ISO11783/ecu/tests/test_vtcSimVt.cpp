// The VT client end to end: sim-vtclient on the terminal's glenrick uploads, stores and loads its pool on sim-vt over the simulated bus, sends paced commands, and lives through the VT's faults and restarts.
#include <doctest/doctest.h>

#include <filesystem>

#include "protocol/ISO11783/ecu/tests/simVtRig.h"
#include "protocol/ISO11783/ecu/tests/vtcProbeProcess.h"

using namespace simvtrig;
using vtctest::TProbeProcess;

namespace {

constexpr uint8_t kVtAddress = 0x26;

// The files below the folder (none when it is missing) whose names start with the prefix.
std::vector<std::string> filesStarting(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code e;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, e);
       !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e))
    if (it->is_regular_file(e) && it->path().filename().string().rfind(prefix, 0) == 0) out.push_back(it->path());
  return out;
}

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
  // The probe with its own small pool unless builtIn: the terminal's pool.
  void startProbe(std::vector<std::string> options = {}, bool builtIn = false) {
    if (!builtIn) options.push_back("--demo-pool");
    if (std::find(options.begin(), options.end(), "--state") == options.end())
      options.insert(options.end(), {"--state", rig.folder.file("state")});
    options.insert(options.end(), {"--port", std::to_string(rig.terminal.port())});
    probe.reset(new TProbeProcess(options, rig.folder.file("probe" + std::to_string(++probes) + ".out"),
                                  rig.folder.file("probe.home")));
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
    // The digest of the stored pool, kept under the VT's NAME, and the version in the VT's folder.
    const std::string home = c.probe->home();
    REQUIRE(waitUntil([&] { return !filesStarting(home, "PersistentStringMD5hash_objpool_UT_").empty(); }, 5000));
    const auto digests = filesStarting(home, "PersistentStringMD5hash_objpool_UT_");
    CHECK(digests.size() == 1);
    const std::string digest = readText(digests[0]);
    CHECK(digest.size() >= 32);
    CHECK(digest.find_first_not_of("0123456789abcdef\n") == std::string::npos);
    CHECK(filesStarting(c.rig.folder.file("versions"), "").size() == 1);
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

  TEST_CASE("the operator's soft keys reach the application and the more key pages round the soft-key mask") {
    TClientRig c({"--virtual-keys", "6"});
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    // Eight keys and a VT that shows six on a mask: five keys and the more key a page. The
    // client pages from the VT's state in its VT Status.
    REQUIRE(c.probe->waitStatus(" shown-mask 1001 shown-keys 4001 "));
    REQUIRE(c.vt->command("softkey 5101"));
    CHECK(c.probe->waitOutput("vtclient: input soft-key 5101 code 1 mask 1001\n"));
    CHECK(c.probe->waitOutput("vtclient: input soft-key 5101 code 0 mask 1001\n"));
    size_t before = c.vtLog().size();
    REQUIRE(c.vt->command("softkey 5019"));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(before), "fc=174 Change Soft Key Mask") == 1; }, 5000));
    REQUIRE(c.probe->waitStatus(" shown-keys 4001 ", 5000, false));
    CHECK(c.probe->waitStatus(" shown-mask 1001 "));
    // A key of the second page; the more key of that page leads back to the first, on press only.
    REQUIRE(c.vt->command("softkey 5108"));
    CHECK(c.probe->waitOutput("vtclient: input soft-key 5108 code 0 mask 1001\n"));
    before = c.vtLog().size();
    REQUIRE(c.vt->command("softkey 5019"));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(before), "fc=174 Change Soft Key Mask") == 1; }, 5000));
    CHECK(c.probe->waitStatus(" shown-mask 1001 shown-keys 4001 "));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CHECK(occurrences(c.vtLog().substr(before), "fc=174 Change Soft Key Mask") == 1);  // the release pages not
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
  TEST_CASE("the terminal's pool: accepted and stored - German as a language pool - then stored and loaded per language") {
    TClientRig c;
    c.startProbe({}, true);
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n", 30000));
    REQUIRE(c.vt->waitOutput("': done"));
    CHECK(occurrences(c.vtLog(), "fc=17 Object Pool Transfer") == 2);  // the pool and its English texts
    CHECK(occurrences(c.vtLog(), "): accepted") == 1);
    CHECK(c.probe->waitOutput("vtclient: event language-changed\n"));
    size_t before = c.vtLog().size();
    REQUIRE(c.vt->command("language de"));
    REQUIRE(waitUntil([&] { return c.probe->count("vtclient: event language-changed\n") == 2; }, 10000));
    std::string after = c.vtLog().substr(before);
    CHECK(occurrences(after, "fc=17 Object Pool Transfer") == 1);
    CHECK(occurrences(after, "): accepted") == 1);
    REQUIRE(c.probe->command("status"));
    CHECK(c.probe->waitOutput(" language de "));
    CHECK(c.probe->count("vtclient: event pool-uploaded") == 1);
    CHECK(c.probe->stop());

    // A version is stored per language: the English one stays, a German one is made and stored.
    before = c.vtLog().size();
    c.startProbe({}, true);
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n", 30000));
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(before), "-- Store Version '") == 1; }, 10000));
    after = c.vtLog().substr(before);
    const size_t at = after.find("-- Store Version '");
    const std::string label = after.substr(at + 18, 7);
    CHECK(label.substr(5) == "de");
    CHECK(occurrences(after, "fc=209 Load Version") == 0);
    CHECK(occurrences(after, "fc=210 Delete Version") == 0);
    CHECK(c.probe->stop());

    // And loaded the next time, in German straight away.
    before = c.vtLog().size();
    c.startProbe({}, true);
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n"));
    after = c.vtLog().substr(before);
    CHECK(occurrences(after, "fc=209 Load Version label='" + label + "'") == 1);
    CHECK(occurrences(after, "fc=208 Store Version") == 0);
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

  TEST_CASE("an End of Object Pool never answered is sent four times and then the next VT is tried") {
    TClientRig c;
    REQUIRE(c.vt->command("drop 18 4"));
    c.startProbe();
    REQUIRE(c.probe->waitOutput("vtclient: state 0x114a ", 10000));  // waiting for the answer
    // Three VT Statuses between sendings; then the connection starts again with the same VT.
    REQUIRE(waitUntil([&] { return c.probe->count("vtclient: hook pool-deleted\n") == 2; }, 25000));
    CHECK(occurrences(c.vtLog(), "fc=18 End of Object Pool") == 4);
    REQUIRE(c.probe->waitOutput("vtclient: event pool-uploaded\n", 20000));
    CHECK(c.probe->count("vtclient: event pool-uploaded\n") == 1);
    CHECK(occurrences(c.vtLog(), "fc=18 End of Object Pool") == 5);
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
