// The faults on command: late answers, none, dropped ones, wrong codes, refused memory, Load Version and End of Object Pool with chosen codes, long parsing, no VT Status, a restart's quiet time; and the fault commands' parsing.
#include <doctest/doctest.h>

#include "sim/vt/server/tests/vtServerFixture.h"

using namespace SimVt;
using namespace vttest;
using P = vtbuild::TSmallPool;

namespace {

const Bytes kGetMemory = {192, 0xFF, 100, 0, 0, 0, 0xFF, 0xFF};
const Bytes kSize = {166, 200, 0, 10, 0, 10, 0, 0xFF};  // Change Size of the rectangle
const Bytes kEoop = {18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct TFaulty : TVtFixture {
  TFaulty() {
    maintain(true);
    REQUIRE(upload(P().stream())[1] == 0);
    output.sent.clear();
  }
  void fault(const std::string& line) {
    std::string error;
    REQUIRE_MESSAGE(vt->faults().apply(line, error), error);
  }
  size_t statuses() { return take(0xFE).size(); }
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("fault delay: every answer comes that much later") {
  TFaulty f;
  f.fault("delay 300");
  f.send(kGetMemory);
  f.advance(250);
  CHECK(f.take(192).empty());
  f.advance(50);
  CHECK(f.take(192).size() == 1);
}

TEST_CASE("fault noresponse: on leaves change commands unanswered and all leaves everything unanswered") {
  TFaulty f;
  f.fault("noresponse on");
  f.send(kSize);
  f.send(kGetMemory);
  CHECK(f.take(166).empty());
  CHECK(f.take(192).size() == 1);
  CHECK(f.vt->activeSession()->shadow.find(P::kRect)->get("width") == 10);  // carried out all the same
  f.fault("noresponse all");
  f.send(kGetMemory);
  f.send({17});
  f.send(kEoop);
  f.advance(1000);
  CHECK(f.take(192).empty());
  CHECK(f.take(18).empty());
  CHECK(f.statuses() > 0);  // VT Status goes on
  f.fault("noresponse off");
  f.send(kSize);
  CHECK(f.take(166).size() == 1);
}

TEST_CASE("fault drop: the next N messages of one function code go unanswered") {
  TFaulty f;
  f.fault("drop 166 2");
  f.fault("drop 223");
  for (int i = 0; i < 3; ++i) f.send(kSize);
  CHECK(f.take(166).size() == 1);
  f.send({223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  f.send({223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(f.take(224).size() == 1);
  f.fault("drop 224");  // by the answer's code as well
  f.send({223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(f.take(224).empty());
  CHECK(f.vt->faults().drop.empty());
}

TEST_CASE("fault wrong: paced commands come back with another function code") {
  TFaulty f;
  f.fault("wrong on");
  f.send(kSize);
  CHECK(f.take(166).empty());
  CHECK(f.take(160).size() == 1);
  f.send({160, 204, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(f.take(161).size() == 1);
  f.send(kGetMemory);  // not a paced command: its own code
  CHECK(f.take(192).size() == 1);
}

TEST_CASE("faults memory and loadversion and eoop answer with the codes asked for") {
  TFaulty f;
  f.fault("memory refuse");
  f.send(kGetMemory);
  CHECK(f.answer(192)[2] == 1);
  f.fault("memory grant");
  f.send(kGetMemory);
  CHECK(f.answer(192)[2] == 0);

  f.send(TVtFixture::label(208, "KEEP"));
  REQUIRE(f.answer(208)[5] == 0);
  f.fault("loadversion 4");
  f.send(TVtFixture::label(209, "KEEP"));
  CHECK(f.answer(209)[5] == 4);
  f.fault("loadversion off");
  f.send(TVtFixture::label(209, "KEEP"));
  CHECK(f.answer(209)[5] == 0);

  // A sound sub pool refused with the codes given; the pool keeps the old object.
  f.fault("eoop 1 300 100 2");
  const Bytes eoop = f.upload(vtbuild::join({vtbuild::fontAttributes(P::kFont, 5, 3)}));
  CHECK(eoop == Bytes{18, 1, 100, 0, 0x2C, 0x01, 2, 0xFF});
  CHECK(f.vt->activeSession()->shadow.find(P::kFont)->get("font colour") == 0);
  f.fault("eoop off");
  CHECK(f.upload(vtbuild::join({vtbuild::fontAttributes(P::kFont, 5, 3)}))[1] == 0);
}

TEST_CASE("fault busy: End of Object Pool is answered after the time with busy parsing in VT Status") {
  TVtFixture f;
  f.maintain(true);
  std::string error;
  REQUIRE(f.vt->faults().apply("busy 2000", error));
  f.send(P().stream());
  f.send(kEoop);
  f.advance(1000);
  f.maintain();
  f.advance(900);
  CHECK(f.take(18).empty());
  const std::vector<Bytes> statuses = f.take(0xFE);
  REQUIRE(!statuses.empty());
  CHECK((statuses.back()[6] & 0x10) != 0);
  f.advance(100);
  CHECK(f.answer(18)[1] == 0);
}

TEST_CASE("fault silent stops VT Status until talk and a restart is quiet for its time and forgets the working sets") {
  TFaulty f;
  f.advance(1000);
  CHECK(f.statuses() >= 1);
  f.fault("silent");
  f.maintain();
  f.advance(2000);
  CHECK(f.statuses() == 0);
  f.fault("talk");
  f.maintain();
  f.advance(1000);
  CHECK(f.statuses() == 1);

  f.vt->restart(f.now, 3000);
  CHECK(f.vt->sessions().empty());
  f.advance(2900);
  CHECK(f.statuses() == 0);
  f.advance(200);
  const std::vector<Bytes> after = f.take(0xFE);
  REQUIRE(after.size() == 1);
  CHECK(after[0][1] == 0xFF);  // no working set known
}

TEST_CASE("fault commands: each takes its words in range and the faults in force are described") {
  TVtFaults faults;
  std::string error;
  for (const char* bad : {"delay", "delay -1", "delay 60001", "noresponse maybe", "drop 256", "drop 168 x", "wrong yes",
                          "memory full", "loadversion 256", "eoop 0", "eoop 1 70000", "busy soon", "explode"}) {
    CAPTURE(bad);
    CHECK_FALSE(faults.apply(bad, error));
  }
  for (const char* good : {"delay 5", "noresponse on", "drop 168 3", "wrong on", "memory refuse", "loadversion 2",
                           "eoop 1 300 100 2", "busy 10", "silent"})
    CHECK(faults.apply(good, error));
  CHECK(faults.describe() ==
        "delay 5 noresponse on wrong on memory refuse loadversion 2 eoop 1 300 100 2 busy 10 silent drop 168 3");
}

}  // TEST_SUITE
