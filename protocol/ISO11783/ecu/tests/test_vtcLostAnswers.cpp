// Version requests whose command or answer is lost: each goes again, without an answer the pool still reaches the VT, and an answer that comes late does no harm.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/ecu/tests/vtcFixture.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"

using namespace vtctest;

namespace {

// The version requests' timer goes off until it runs no more (ten times at most); how often it did.
int fireVersionTimeouts(Client& c) {
  int fired = 0;
  for (; fired < 10 && c.timerRuns(kEvVersionTimeout); ++fired) {
    c.fire(kEvVersionTimeout);
    c.settle();
  }
  return fired;
}

// The held commands reach the VT now and it answers them: the client sends nothing in return,
// uploads and completes nothing again.
void lateAnswersChangeNothing(Client& c) {
  REQUIRE(!c.vt.held.empty());
  c.vt.lose(0, 0);
  const size_t sent = c.link->sent.size();
  const size_t uploaded = c.posts(kEvPoolUploaded);
  const int screens = app().screenInit;
  const uint32_t flags = c.flags();
  c.vt.release(*c.link);
  c.settle();
  CHECK(c.link->sent.size() == sent);
  CHECK(c.posts(kEvPoolUploaded) == uploaded);
  CHECK(app().screenInit == screens);
  CHECK(c.flags() == flags);
  CHECK_FALSE(c.timerRuns(kEvVersionTimeout));
}

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("a lost version request goes again - and when the VT never answers it the pool is uploaded") {
    struct Case {
      const char* what;
      uint8_t code;
      int answeredFirst;  // requests of that code answered before the lost one
      std::vector<std::string> stored;
      bool refusedLoad;  // a later connection, whose Load Version the VT refuses
      size_t sentOnce, sentNever;  // requests of that code the connection sends
    };
    // After a refused load the versions are listed, deleted and listed again.
    const Case cases[] = {
        {"Get Versions of a connection", IsoVtCode::kGetVersions, 0, {}, false, 2, 4},
        {"Delete Version on a first contact", IsoVtCode::kDeleteVersion, 0, {"zzzzzzz"}, false, 2, 4},
        {"Get Versions after the deletions", IsoVtCode::kGetVersions, 1, {"zzzzzzz"}, false, 3, 5},
        {"Get Versions after a refused load", IsoVtCode::kGetVersions, 1, {}, true, 4, 5},
    };
    for (const Case& k : cases) {
      for (const int lost : {1, FakeVt::kEvery}) {
        CAPTURE(std::string(k.what));
        CAPTURE(lost);
        Client c;
        if (k.refusedLoad) {
          c.connect();
          REQUIRE(completed(c));
          c.vtLeaves();
          c.settle();
          c.vt.loadAnswer = FakeVt::TLoadAnswer::Refused;
        } else {
          c.vt.stored = k.stored;
        }
        const size_t from = c.link->sent.size();
        const size_t pools = c.vt.pools.size();
        const size_t uploaded = c.posts(kEvPoolUploaded);
        c.vt.lose(k.code, lost, k.answeredFirst);
        int fired = 0;
        const std::string log = pooltest::logOf("cOpCtrl", LEV_WARNING, [&] {
          c.connect();
          CHECK_FALSE(completed(c));
          fired = fireVersionTimeouts(c);
        });
        // Lost once: sent again and answered. Never answered: sent four times, then the pool goes up.
        const bool once = lost == 1;
        CHECK(fired == (once ? 1 : 4));
        CHECK(c.link->count(k.code, from) == (once ? k.sentOnce : k.sentNever));
        CHECK(completed(c));
        CHECK(c.posts(kEvPoolUploaded) == uploaded + 1);
        CHECK(c.vt.pools.size() == pools + 2);  // the main pool and its language pool
        CHECK(c.vt.loads.size() == (k.refusedLoad ? 1u : 0u));
        const std::string request = k.code == IsoVtCode::kGetVersions ? "Get Versions" : "Delete Version";
        CHECK(pooltest::contains(log, request + " unanswered: the VT's stored versions are not used, the pool is uploaded") ==
              !once);
        lateAnswersChangeNothing(c);
      }
    }
  }

  TEST_CASE("an answer to deletions nobody asked for does not skip those of a first contact") {
    Client c;
    char now[8];
    op_ctrlMakeVersionLabel(now);
    std::string otherLanguage(now);
    otherLanguage[6] = 'x';  // kept by the check of the versions: only a first contact deletes it
    c.vt.stored = {otherLanguage};
    c.vt.answering = false;
    c.vtArrives();
    c.round();
    REQUIRE((c.flags() & (OPCTRL_SF_GET_VERSIONS_PENDING | OPCTRL_SF_DELETE_STORED_VERSIONS)) ==
            (OPCTRL_SF_GET_VERSIONS_PENDING | OPCTRL_SF_DELETE_STORED_VERSIONS));
    TIsoCommand stray;
    stray.functionCode = IsoVtCode::kDeleteVersion;
    c.vt.respond(*c.link, stray);
    c.vt.answering = true;
    c.settle();
    CHECK(c.vt.deletes == std::vector<std::string>{otherLanguage});
    CHECK(completed(c));
  }

  TEST_CASE("a lost Store Version goes again - and when the VT never answers it the pool is used unstored") {
    Client c;
    GermanTexts german;

    SUBCASE("lost once: stored on the second try") {
      c.vt.lose(IsoVtCode::kStoreVersion, 1);
      c.connect();
      REQUIRE((c.flags() & OPCTRL_SF_STORE_REQUESTED) != 0);
      CHECK(app().screenInit == 0);
      CHECK(fireVersionTimeouts(c) == 1);
      CHECK(c.link->count(IsoVtCode::kStoreVersion) == 2);
      CHECK(c.vt.stores.size() == 1);
      CHECK(completed(c));
      CHECK(app().screenInit == 1);
      CHECK(digestOf(c.link->vtName).size() == 32);
      lateAnswersChangeNothing(c);
    }

    SUBCASE("never answered: the pool is used - and a language change waiting behind the store goes") {
      c.vt.lose(IsoVtCode::kStoreVersion, FakeVt::kEvery);
      c.connect();
      REQUIRE((c.flags() & OPCTRL_SF_STORE_REQUESTED) != 0);
      c.languageCommand(vtLanguage('d', 'e'));
      c.settle();
      REQUIRE((c.flags() & OPCTRL_SF_LANGUAGE_CHANGE_PENDING) != 0);
      // An answer of another kind is no answer to the store.
      c.vt.endOfPool(*c.link, 0);
      c.settle();
      CHECK((c.flags() & OPCTRL_SF_STORE_REQUESTED) != 0);
      // While the VT says it is saving, the time-out waits on.
      c.vt.status(*c.link, 0x02);
      c.settle();
      const size_t pools = c.vt.pools.size();
      int fired = 0;
      const std::string log =
          pooltest::logOf("cOpCtrl", LEV_WARNING, [&] { fired = fireVersionTimeouts(c); });
      CHECK(fired == 5);
      CHECK(c.link->count(IsoVtCode::kStoreVersion) == 4);
      CHECK(pooltest::contains(log, "unanswered: the pool is used without being stored"));
      CHECK(completed(c));
      CHECK(app().screenInit == 1);
      CHECK(c.posts(kEvPoolUploaded) == 1);
      // The German texts went after the store was given up, with an End of Object Pool of their own.
      CHECK(c.vt.pools.size() == pools + 1);
      CHECK(op_ctrlGetUploadedLanguageCode() == kGerman);
      CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == 2);
      // Whether the VT holds the pool is not known: its digest is not kept.
      CHECK(digestOf(c.link->vtName).empty());
      lateAnswersChangeNothing(c);
    }
  }
}
