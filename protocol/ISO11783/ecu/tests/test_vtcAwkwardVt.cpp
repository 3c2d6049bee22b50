// VTs and daemons the pool control must outlast: a VT that refuses its stored version, one busy in every window, a daemon that goes with a transfer, a VT that restarts too quickly to be missed.
#include <doctest/doctest.h>

#include <string>

#include "protocol/ISO11783/ecu/tests/vtcFixture.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"

using namespace vtctest;

namespace {

// Rounds until nothing moves, at most the limit (the limit itself when the client never rests).
int roundsToRest(Client& c, int limit) {
  int rounds = 0;
  while (rounds < limit && c.round()) ++rounds;
  return rounds;
}

// One second of the program's clock.
void tick(Client& c) {
  ecu_ctrlExecuteEvents(kEv1000ms, 0);
  c.settle();
}

// A first connection that completes and stores the pool, and the VT's leaving after it.
void firstConnectionStored(Client& c) {
  c.connect();
  REQUIRE(completed(c));
  REQUIRE(c.vt.stored.size() == 1);
  c.vtLeaves();
  c.settle();
}

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("a VT that refuses to load its stored version and keeps it when asked to delete it gets the pool uploaded") {
    Client c;
    firstConnectionStored(c);
    c.vt.loadAnswer = FakeVt::TLoadAnswer::Refused;
    c.vt.deleteError = 1;
    const size_t from = c.link->sent.size();
    const size_t pools = c.vt.pools.size();
    const int screens = app().screenInit;
    c.vtArrives();
    const int rounds = roundsToRest(c, 2000);
    CHECK(rounds < 2000);
    // Refused once, the version is not asked for again on this connection.
    CHECK(c.vt.loads.size() == 1);
    CHECK(c.link->count(IsoVtCode::kGetVersions, from) <= 3);
    CHECK(completed(c));
    CHECK(c.vt.pools.size() == pools + 2);  // the main pool and its language pool
    CHECK(app().screenInit == screens + 1);

    // The next connection may try the stored version again, and ends the same way.
    c.vtLeaves();
    c.settle();
    c.vtArrives();
    CHECK(roundsToRest(c, 2000) < 2000);
    CHECK(c.vt.loads.size() == 2);
    CHECK(completed(c));
    CHECK(c.vt.pools.size() == pools + 4);
  }

  TEST_CASE("a VT busy in every window holds up a lost version request for a bounded time - then the client goes on") {
    struct Case {
      const char* what;
      uint8_t code;
    };
    const Case cases[] = {{"Get Versions", IsoVtCode::kGetVersions}, {"Store Version", IsoVtCode::kStoreVersion}};
    for (const Case& k : cases) {
      CAPTURE(std::string(k.what));
      Client c;
      c.vt.lose(k.code, FakeVt::kEvery);
      c.connect();
      REQUIRE_FALSE(completed(c));
      // Each window of the time-out sees a VT Status with a busy bit (another working set's
      // commands: the bits are the VT's, for all its working sets).
      int fired = 0;
      for (; fired < 40 && c.timerRuns(kEvVersionTimeout); ++fired) {
        c.vt.status(*c.link, 0x04);
        c.settle();
        c.fire(kEvVersionTimeout);
        c.settle();
      }
      CHECK(fired < 40);
      // A busy VT gets longer than an idle one (three repetitions, then the way on)...
      CHECK(fired > 4);
      // ...and then the same way forward.
      CHECK(c.link->count(k.code) == 4);
      CHECK(completed(c));
      CHECK(app().screenInit == 1);
    }
  }

  TEST_CASE("a transfer cut with its daemon leaves no report to wait for - the upload after the return goes straight through") {
    Client c;
    c.vt.reportTransfers = false;  // the transfer under way when the daemon goes
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    REQUIRE(c.vt.pools.size() == 1);

    SUBCASE("the daemon's end known when the VT is dropped") {
      c.link->registered = false;
      c.vtLeaves();
      c.settle();
      tick(c);
    }
    SUBCASE("the daemon's end noticed only after the VT was dropped") {
      c.vtLeaves();
      c.settle();
      c.link->registered = false;
      tick(c);
    }
    c.link->registered = true;
    c.vt.reportTransfers = true;
    c.connect();
    CHECK(completed(c));
    // The cut transfer, then each part once.
    CHECK(c.vt.pools.size() == 3);
    CHECK(c.link->count(17) == 3);
    CHECK(app().screenInit == 1);
  }

  TEST_CASE("a transfer report lost while the daemon stays holds up no more than the connection that took its place") {
    Client c;
    c.vt.reportTransfers = false;  // the first transfer's report is lost
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    c.vtLeaves();
    c.settle();
    c.vt.reportTransfers = true;
    // The given-up transfer's mark takes the next transfer's report; that connection ends before
    // its watchdog does.
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    tick(c);
    c.vtLeaves();
    c.settle();
    // The report of the transfer that came after may have come already: it leaves no mark.
    for (int connection = 0; connection < 3; ++connection) {
      CAPTURE(connection);
      c.connect();
      CHECK(completed(c));
      c.vtLeaves();
      c.settle();
    }
  }

  TEST_CASE("a VT that aborts every pool transfer at once gets it again three times at once - then ever more slowly") {
    Client c;
    c.vt.transferKind = MuxStatusAborted;
    c.vtArrives();
    CHECK(roundsToRest(c, 2000) < 2000);
    // The first transfer and three repetitions, then the client rests.
    CHECK(c.vt.pools.size() == 4);
    CHECK_FALSE(completed(c));
    // The next tries wait 1, 2, 4 ... seconds.
    tick(c);
    CHECK(c.vt.pools.size() == 5);
    tick(c);
    CHECK(c.vt.pools.size() == 5);
    tick(c);
    CHECK(c.vt.pools.size() == 6);
    // Once a transfer goes through, the upload runs on as usual.
    c.vt.transferKind = MuxStatusSent;
    for (int s = 0; s < 10 && !completed(c); ++s) tick(c);
    CHECK(completed(c));
    CHECK(app().screenInit == 1);
  }

  TEST_CASE("a VT that restarted too quickly to be dropped and holds no pool gets the pool again") {
    Client c;
    c.connect();
    REQUIRE(completed(c));
    REQUIRE(app().screenInit == 1);
    // Statuses showing the pool's mask change nothing, nor do those of another working set
    // without a mask.
    for (int i = 0; i < 3; ++i) c.vt.status(*c.link);
    c.settle();
    c.link->status.activeWs = kVtHandle + 1;
    for (int i = 0; i < 3; ++i) c.vt.status(*c.link, 0, 0xFFFF);
    c.settle();
    CHECK(c.link->switches == 0);

    // The VT is back after less than the VT's time-out: this working set active, no mask shown.
    c.link->status.activeWs = kOwnHandle;
    std::string log = pooltest::logOf("cOpCtrl", LEV_WARNING, [&] {
      for (int i = 0; i < 2; ++i) {
        c.vt.status(*c.link, 0, 0xFFFF);
        c.settle();
      }
    });
    CHECK(pooltest::contains(log, "holds no pool"));
    CHECK(c.link->switches == 1);
    // Until the connection starts again, more such statuses ask for nothing more.
    for (int i = 0; i < 4; ++i) c.vt.status(*c.link, 0, 0xFFFF);
    c.settle();
    CHECK(c.link->switches == 1);

    // The connection manager starts the connection again: the stored version is loaded.
    c.vtLeaves();
    c.settle();
    c.connect();
    CHECK(completed(c));
    CHECK(c.vt.loads.size() == 1);
    CHECK(app().screenInit == 2);
    // The VT shows the pool again: nothing more.
    for (int i = 0; i < 3; ++i) c.vt.status(*c.link);
    c.settle();
    CHECK(c.link->switches == 1);
  }
}
