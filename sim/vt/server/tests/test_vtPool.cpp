// The VT's pool life without a bus: transfers until End of Object Pool with busy parsing, sub pools, memory, stored versions across a restart, queries, maintenance and the message log.
#include <doctest/doctest.h>

#include <algorithm>

#include "sim/vt/server/tests/vtServerFixture.h"

using namespace SimVt;
using namespace vttest;
using vtbuild::TSmallPool;
using P = vtbuild::TSmallPool;

namespace {

const Bytes kEoop = {18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Bytes lastStatus(TVtFixture& f) {
  Bytes status;
  for (const TSent& s : f.output.sent)
    if (s.pgn == kPgnVtToEcu && s.data[0] == 0xFE) status = s.data;
  return status;
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("an upload in two transfers is kept until End of Object Pool while VT Status says busy parsing") {
  TVtFixture f;
  f.maintain(true);
  const Bytes stream = P().stream();
  const size_t half = 1 + 60;  // the Working Set and the first Data Mask records
  Bytes first(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(half));
  Bytes second{17};
  second.insert(second.end(), stream.begin() + static_cast<std::ptrdiff_t>(half), stream.end());
  // Record boundaries: the Working Set (10 + 6) and Data Mask 100 (8 + 36) make 60 bytes.
  REQUIRE(first.size() == 61);
  f.send(first);
  f.advance(1000);
  Bytes status = lastStatus(f);
  REQUIRE(status.size() == 8);
  CHECK((status[6] & 0x10) != 0);
  CHECK(status[1] == 0x80);             // the working set that announced itself
  CHECK(status[2] == 0xFF);             // nothing shown yet
  f.send(second);
  const Bytes eoop = f.upload(Bytes{17});  // an empty third transfer and the end
  CHECK(eoop == Bytes{18, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF});
  f.advance(1000);
  status = lastStatus(f);
  CHECK((status[6] & 0x10) == 0);
  CHECK((status[2] | status[3] << 8) == P::kMask);
  CHECK((status[4] | status[5] << 8) == P::kSoftKeys);
  CHECK(f.vt->activeSession()->shadow.size() == P().records().size());
}

TEST_CASE("a later transfer replaces and adds objects and a rejected one leaves the pool as it was") {
  TVtFixture f;
  f.maintain();
  REQUIRE(f.upload(P().stream())[1] == 0);
  // A sub pool: the text replaced, a new variable added.
  REQUIRE(f.upload(vtbuild::join({vtbuild::outputString(P::kText, 120, 20, P::kFont, "World"),
                                  vtbuild::numberVariable(900, 7)}))[1] == 0);
  const TWsSession* s = f.vt->activeSession();
  CHECK(s->shadow.find(P::kText)->bytesOf("value") == "World");
  CHECK(s->shadow.find(900) != nullptr);
  // A sub pool naming a missing font: rejected, nothing of it taken.
  const Bytes rejected =
      f.upload(vtbuild::join({vtbuild::outputString(901, 10, 10, 950, "x"), vtbuild::numberVariable(902, 1)}));
  CHECK(rejected == Bytes{18, 1, 0x85, 0x03, 0xB6, 0x03, 2, 0xFF});  // parent 901, faulty 950, missing object
  CHECK(s->shadow.find(901) == nullptr);
  CHECK(s->shadow.find(902) == nullptr);
  CHECK(s->hasPool);
}

TEST_CASE("memory: Get Memory answers from the VT's memory and a transfer beyond it is dropped") {
  TVtProfile small;
  small.memory = 1000;
  TVtFixture f(small);
  f.maintain();
  f.send({192, 0xFF, 0xE8, 0x03, 0, 0, 0xFF, 0xFF});  // 1000 bytes
  CHECK(f.answer(192) == Bytes{192, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  f.send({192, 0xFF, 0xE9, 0x03, 0, 0, 0xFF, 0xFF});  // 1001 bytes
  CHECK(f.answer(192)[2] == 1);
  Bytes big(1001, 0);
  big[0] = 17;
  f.send(big);
  f.send(big);
  const Bytes eoop = f.upload(P().stream());
  CHECK(eoop[1] == PoolError::kOutOfMemory);
  CHECK_FALSE(f.vt->activeSession()->hasPool);
  CHECK(f.vt->activeSession()->memoryUsed() == 0);
  // The next upload that fits goes through.
  CHECK(f.upload(P().stream())[1] == 0);
}

TEST_CASE("stored versions: store and list and restart and load and delete with their error codes") {
  TVtFixture f;
  f.maintain();
  f.send(TVtFixture::label(208, "V1"));
  CHECK(f.answer(208)[5] == 0x08);  // no pool to store
  REQUIRE(f.upload(P().stream())[1] == 0);
  f.send(TVtFixture::label(208, "V1"));
  CHECK(f.answer(208) == Bytes{208, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF});
  f.send(TVtFixture::label(208, "V2 de"));
  CHECK(f.answer(208)[5] == 0);
  Bytes badLabel = TVtFixture::label(208, "V3");
  badLabel[3] = 0x05;
  f.send(badLabel);
  CHECK(f.answer(208)[5] == 0x02);

  f.reset();  // a new process on the same folder: volatile state gone, versions kept
  f.maintain(true);
  f.send({223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const Bytes versions = f.answer(224);
  REQUIRE(versions.size() == 2 + 14);
  CHECK(versions[1] == 2);
  CHECK(std::string(versions.begin() + 2, versions.begin() + 9) == "V1     ");
  CHECK(std::string(versions.begin() + 9, versions.end()) == "V2 de  ");
  CHECK_FALSE(f.vt->activeSession()->hasPool);
  f.send(TVtFixture::label(209, "V9"));
  CHECK(f.answer(209)[5] == 0x02);
  f.send(TVtFixture::label(209, "V1"));
  CHECK(f.answer(209)[5] == 0);
  CHECK(f.vt->shownMask() == P::kMask);
  CHECK(f.upload(vtbuild::join({vtbuild::workingSet(P::kWs, P::kMask2)}))[1] == 0);  // the Working Set alone
  CHECK(f.vt->shownMask() == P::kMask2);
  f.send(TVtFixture::label(210, "V2 de"));
  CHECK(f.answer(210)[5] == 0);
  f.send(TVtFixture::label(210, "V2 de"));
  CHECK(f.answer(210)[5] == 0x02);
  f.send({223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(f.answer(224) == Bytes{224, 1, 'V', '1', ' ', ' ', ' ', ' ', ' '});
  // Another working set sees none of them.
  const TWsIdentity other{0x11, 0x81, 0xA00C820000200002ull};
  f.send({223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, other);
  CHECK(f.answer(224) == Bytes{224, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TEST_CASE("a stored version that no longer checks loads with error 1 and leaves no pool") {
  TVtFixture f;
  f.maintain();
  REQUIRE(f.upload(P().stream())[1] == 0);
  f.send(TVtFixture::label(208, "V1"));
  REQUIRE(f.answer(208)[5] == 0);
  const std::string path = f.vt->versions().pathOf(f.ws.name, "V1     ");
  writeText(path, "\x01\x00\x00");  // cut
  f.reset();
  f.maintain();
  f.send(TVtFixture::label(209, "V1"));
  CHECK(f.answer(209)[5] == 0x01);
  CHECK_FALSE(f.vt->activeSession()->hasPool);
}

TEST_CASE("queries answer from the profile and a command of a later version is refused with a negative acknowledgement") {
  TVtProfile p;
  p.version = 3;
  p.softKeyWidth = 80;
  p.softKeyHeight = 60;
  p.physicalSoftKeys = 10;
  p.graphicType = 0;
  p.maskWidth = 200;
  p.maskHeight = 200;
  p.hardware = 0x01;
  TVtFixture f(p);
  f.maintain();
  f.send({194, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(f.answer(194) == Bytes{194, 0, 0xFF, 0xFF, 80, 60, 64, 10});
  f.send({199, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(f.answer(199) == Bytes{199, 0xFF, 0, 0x01, 200, 0, 200, 0});
  f.send({192, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF});
  CHECK(f.answer(192)[1] == 3);
  f.send({201, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // Get Window Mask Data came with version 4
  const std::vector<Bytes> nack = f.take(0, kPgnAcknowledgement);
  REQUIRE(nack.size() == 1);
  CHECK(nack[0] == Bytes{1, 201, 0xFF, 0xFF, 0x80, 0x00, 0xE7, 0x00});
  CHECK(f.take(201).empty());
}

TEST_CASE("a working set whose maintenance stops for 3 s loses its pool and one that starts anew loses it at once") {
  TVtFixture f;
  f.maintain();
  REQUIRE(f.upload(P().stream())[1] == 0);
  for (int i = 0; i < 3; ++i) {
    f.advance(900);
    f.maintain();
  }
  CHECK(f.vt->activeSession()->hasPool);
  f.maintain(true);  // initiating: a restarted working set
  CHECK_FALSE(f.vt->activeSession()->hasPool);
  REQUIRE(f.upload(P().stream())[1] == 0);
  f.advance(3200);
  CHECK(f.vt->activeSession() == nullptr);
  CHECK(f.vt->sessions().at(f.ws.handle).hasPool == false);
}

TEST_CASE("the message log has one line per received message with its function code and decoded fields") {
  TVtFixture f;
  f.now = 12345;
  f.send({192, 0xFF, 0xD2, 0x04, 0, 0, 0xFF, 0xFF});
  f.send(TVtFixture::label(209, "AB"));
  f.send({168, 0x10, 0x27, 0xFF, 5, 0, 0, 0});
  f.send({168, 0x10});  // short
  const std::vector<std::string> lines = f.log.lines();
  auto has = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  CHECK(has("12.345 rx 80 fc=192 Get Memory memory=1234"));
  CHECK(has("rx 80 fc=209 Load Version label='AB     '"));
  CHECK(has("rx 80 fc=168 Change Numeric Value object=10000 value=5"));
  CHECK(has("fc=168 Change Numeric Value (too short: 2 bytes)"));
  CHECK(has("tx 80 pgn=E600 fc=192 C004"));
}

}  // TEST_SUITE
