// The pool's life on the VT: versions, upload, End of Object Pool, storing, loading, the loss of the VT, the time-outs and the transfer reports, step by step over the state word.
#include <doctest/doctest.h>

#include "platform/linux/base/src/files/persistentObject.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/ecu/tests/vtcFixture.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"

using namespace vtctest;

namespace {

constexpr uint32_t kFirstConnection = OPCTRL_SF_VT_CONNECTED | OPCTRL_SF_GET_VERSIONS_PENDING;

// More macro references than a record can count: the object, and any pool holding it, cannot be packed.
void overfillMacros(isobaseObj* object) {
  REQUIRE(object != nullptr);
  for (int i = 0; i < 256; ++i) REQUIRE(object->AddMacro(1, 7));
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One second of the program's clock: its 1000 ms event.
void tick(Client& c) {
  ecu_ctrlExecuteEvents(kEv1000ms, 0);
  c.settle();
}

// Seconds until the pool control says the pool is on the VT, at most the limit (the limit
// itself when it never does).
int secondsUntilCompleted(Client& c, int limit) {
  int seconds = 0;
  for (; seconds < limit && (c.flags() & OPCTRL_SF_INIT_COMPLETED) == 0; ++seconds) tick(c);
  return seconds;
}

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("a first connection uploads the pool - its language pool - ends it and stores it - phase by phase") {
    Client c;
    c.vtArrives();
    c.vt.answering = false;
    // The notice: versions asked for, the pool made for this VT and offered for finalisation.
    CHECK(c.round());
    CHECK((c.flags() & (kFirstConnection | OPCTRL_SF_DELETE_STORED_VERSIONS | OPCTRL_SF_VERSIONS_CHECKED)) ==
          (kFirstConnection | OPCTRL_SF_DELETE_STORED_VERSIONS));
    CHECK(c.link->codes() == std::vector<uint8_t>{IsoVtCode::kGetVersions});
    CHECK(c.timerRuns(kEvVersionTimeout));
    CHECK(app().poolDeleted == 1);
    REQUIRE(op_ctrlGetObjectPool() != nullptr);
    CHECK(c.posts(kEvPoolReady) == 1);
    // The finalisation ran in the same round: nothing goes before the versions are known.
    CHECK(app().finalize == 1);
    CHECK((c.flags() & OPCTRL_SF_POOL_FINALIZED) != 0);
    CHECK(c.link->codes() == std::vector<uint8_t>{IsoVtCode::kGetVersions});

    // No versions stored: checked, the main pool to go, its memory asked for.
    c.vt.answering = true;
    CHECK(c.round());
    CHECK(!c.timerRuns(kEvVersionTimeout));
    CHECK((c.flags() & OPCTRL_SF_VERSIONS_CHECKED) != 0);
    CHECK((c.flags() & OPCTRL_SF_DELETE_STORED_VERSIONS) == 0);
    CHECK((c.flags() & (OPCTRL_SF_MAIN_POOL_PENDING | OPCTRL_SF_MEMORY_REQUESTED)) ==
          (OPCTRL_SF_MAIN_POOL_PENDING | OPCTRL_SF_MEMORY_REQUESTED));
    CHECK(c.timerRuns(kEvMemoryTimeout));

    // Memory granted: the main pool travels with a report asked for.
    CHECK(c.round());
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    CHECK((c.flags() & (OPCTRL_SF_MEMORY_REQUESTED | OPCTRL_SF_MEMORY_GRANTED | OPCTRL_SF_MAIN_POOL_PENDING)) == 0);
    REQUIRE(!c.link->sent.empty());
    CHECK(c.link->sent.back().data[0] == 17);
    CHECK(c.link->sent.back().report);

    // Its report: the language pool next, memory first.
    CHECK(c.round());
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) == 0);
    CHECK((c.flags() & (OPCTRL_SF_LANGUAGE_POOL_PENDING | OPCTRL_SF_MEMORY_REQUESTED)) ==
          (OPCTRL_SF_LANGUAGE_POOL_PENDING | OPCTRL_SF_MEMORY_REQUESTED));
    CHECK(c.round());
    CHECK((c.flags() & OPCTRL_SF_LANGUAGE_POOL_SENDING) != 0);
    // The language pool's report: End of Object Pool.
    CHECK(c.round());
    CHECK((c.flags() & OPCTRL_SF_SENDING_MASK) == 0);
    CHECK((c.flags() & OPCTRL_SF_EOOP_PENDING) != 0);
    CHECK(c.link->codes().back() == IsoVtCode::kEndOfObjectPool);
    CHECK(op_ctrlGetUploadedLanguageCode() == kXlateEnglish);

    // Accepted: stored under the label of this program, language and texts.
    CHECK(c.round());
    CHECK((c.flags() & (OPCTRL_SF_EOOP_PENDING)) == 0);
    CHECK((c.flags() & OPCTRL_SF_STORE_REQUESTED) != 0);
    CHECK(c.link->count(IsoVtCode::kStoreVersion) == 1);
    CHECK(c.vt.pools.size() == 2);

    // Stored: the pool is on the VT, the application told, the VT marked as done.
    CHECK(c.round());
    char label[8];
    op_ctrlMakeVersionLabel(label);
    REQUIRE(c.vt.stores.size() == 1);
    CHECK(c.vt.stores[0] == label);
    CHECK((c.flags() & (OPCTRL_SF_STORE_REQUESTED | OPCTRL_SF_STORE_AFTER_UPLOAD)) == 0);
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    CHECK(op_ctrlGetObjectPool()->getState() == ObjectPool::kStateOnVt);
    CHECK(op_ctrlGetLanguagePool() == nullptr);
    CHECK(c.posts(kEvPoolUploaded) == 1);
    CHECK(c.posts(kEvLanguageChanged) == 1);
    uint32_t flags = 0;
    REQUIRE(c.link->getPrefVtFlags(0, flags));
    CHECK((flags & kOpCtrlVtCompleted) != 0);
    CHECK(app().screenInit == 1);
    CHECK_FALSE(c.round());
    CHECK(digestOf(c.link->vtName).size() == 32);
  }

  TEST_CASE("a later connection to the same VT loads the stored version and sends only the working set") {
    Client c;
    c.connect();
    const size_t pools = c.vt.pools.size();
    REQUIRE(c.vt.stored.size() == 1);
    c.vtLeaves();
    c.settle();
    CHECK(app().poolDeleted == 2);
    CHECK(c.flags() == (c.flags() & OPCTRL_SF_KEEP_MASK));

    c.connect();
    CHECK(c.vt.loads == std::vector<std::string>{c.vt.stored[0]});
    CHECK(c.vt.deletes.empty());
    REQUIRE(c.vt.pools.size() == pools + 1);
    // The working set alone: its record and nothing else.
    const Bytes& sent = c.vt.pools.back();
    REQUIRE(sent.size() > 3);
    CHECK((sent[1] | sent[2] << 8) == ids::kWorkingSet);
    CHECK(sent[3] == 0);
    CHECK(c.vt.stores.size() == 1);
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    CHECK(c.posts(kEvPoolUploaded) == 2);
    CHECK(app().screenInit == 2);
  }

  TEST_CASE("a changed pool under the same label is uploaded - and its digest is kept only once the VT stored it") {
    Client c;
    c.connect();
    const std::string first = digestOf(c.link->vtName);
    // The application's pool differs from now on (its text); the program and its label do not.
    const size_t at = std::search(c.pool.bytes.begin(), c.pool.bytes.end(), std::begin("hello"), std::end("hello") - 1) -
                      c.pool.bytes.begin();
    REQUIRE(at < c.pool.bytes.size());
    c.pool.bytes[at] = 'j';
    c.vtLeaves();
    c.settle();

    SUBCASE("stored") {
      c.connect();
      CHECK(c.vt.loads.empty());
      CHECK(c.vt.stores.size() == 2);
      CHECK(digestOf(c.link->vtName) != first);
      CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    }
    SUBCASE("not stored: the next connection uploads again") {
      c.vt.storeError = 1;
      c.connect();
      CHECK(c.vt.loads.empty());
      CHECK(digestOf(c.link->vtName) == first);
      CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
      c.vtLeaves();
      c.settle();
      c.vt.storeError = 0;
      const size_t pools = c.vt.pools.size();
      c.connect();
      CHECK(c.vt.loads.empty());
      CHECK(c.vt.pools.size() == pools + 2);
      CHECK(digestOf(c.link->vtName) != first);
    }
  }

  TEST_CASE("an application that forbids loading gets a fresh upload each time and nothing stored") {
    Client c;
    app().allowLoad = false;
    c.connect();
    c.vtLeaves();
    c.settle();
    c.connect();
    CHECK(c.vt.stores.empty());
    CHECK(c.vt.loads.empty());
    CHECK(c.vt.pools.size() == 4);
    CHECK(c.posts(kEvPoolUploaded) == 2);
  }

  TEST_CASE("versions stored by a VT never completed with this working set are deleted first") {
    Client c;
    c.vt.stored = {"AAAAAAA", "BBBBBBB"};
    c.connect();
    CHECK(c.vt.deletes == std::vector<std::string>{"AAAAAAA", "BBBBBBB"});
    CHECK(c.link->count(IsoVtCode::kGetVersions) == 2);
    CHECK(c.vt.stores.size() == 1);
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
  }

  TEST_CASE("stored labels of another program or other texts go - those of another language stay") {
    Client c;
    c.connect();
    char now[8];
    op_ctrlMakeVersionLabel(now);
    auto with = [&](int position, char value) {
      std::string label(now);
      label[position] = value;
      return label;
    };
    const struct {
      const char* name;
      std::string label;
      bool deleted;
      bool match;
    } cases[] = {
        {"the same label", now, false, true},
        {"another program version", with(1, now[1] == 'a' ? 'b' : 'a'), true, false},
        {"another program letter", with(2, now[2] == 'a' ? 'b' : 'a'), true, false},
        {"other texts, same language", with(4, now[4] == 'a' ? 'b' : 'a'), true, false},
        {"other texts and another language", with(5, 'x').replace(4, 1, 1, now[4] == 'a' ? 'b' : 'a'), false, false},
        {"another language", with(6, 'x'), false, false},
    };
    for (const auto& k : cases) {
      CAPTURE(std::string(k.name));
      TIsoVersionLabel label{};
      std::memcpy(label.text, k.label.data(), 7);
      const size_t before = c.link->sent.size();
      CHECK(FindVersionMatch(1, &label) == k.match);
      CHECK(c.link->count(IsoVtCode::kDeleteVersion, before) == (k.deleted ? 1u : 0u));
    }
    // A count without labels matches nothing and deletes nothing.
    const size_t before = c.link->sent.size();
    CHECK_FALSE(FindVersionMatch(3, nullptr));
    CHECK(c.link->sent.size() == before);
  }

  TEST_CASE("a Get Versions response cut short is ignored - one whose labels are missing counts as none") {
    Client c;
    c.vt.stored = {"AAAAAAA"};
    c.vt.nullLabels = true;
    c.vtArrives();
    c.settle();
    // The shortened message claims a label it does not hold: still waiting for the versions.
    CHECK((c.flags() & OPCTRL_SF_GET_VERSIONS_PENDING) != 0);
    CHECK(c.timerRuns(kEvVersionTimeout));
    // A record that counts labels it does not carry (the decoder's copy could not be made).
    TIsoCommand r;
    r.functionCode = IsoVtCode::kGetVersionsResponse;
    r.getVersions.count = 3;
    r.getVersions.labels = nullptr;
    op_ctrlHandleVtResponse(&r);
    CHECK((c.flags() & (OPCTRL_SF_GET_VERSIONS_PENDING | OPCTRL_SF_DELETE_STORED_VERSIONS)) == 0);
    CHECK((c.flags() & OPCTRL_SF_VERSIONS_CHECKED) != 0);
    CHECK(c.link->count(IsoVtCode::kDeleteVersion) == 0);
    c.settle();
    CHECK(c.vt.loads.empty());
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
  }

  TEST_CASE("a load the VT cannot do turns into deleting its versions and an upload") {
    Client c;
    c.connect();
    c.vtLeaves();
    c.settle();
    c.vtArrives();
    c.vt.answering = false;
    c.round();
    c.vt.answering = true;
    c.round();  // the versions list the label: a match, the load asked for
    // The VT has lost the pool behind the label; another version is left over.
    c.vt.stored = {"zzzzzzz"};
    c.settle();
    REQUIRE(c.vt.loads.size() == 1);
    CHECK(std::count(c.vt.deletes.begin(), c.vt.deletes.end(), "zzzzzzz") == 1);
    CHECK(c.vt.stores.size() == 2);
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
  }

  TEST_CASE("requests the VT leaves unanswered are repeated when their timers go off") {
    Client c;
    c.vt.answering = false;
    c.vtArrives();
    c.round();
    REQUIRE(c.timerRuns(kEvVersionTimeout));
    c.fire(kEvVersionTimeout);
    CHECK(c.link->count(IsoVtCode::kGetVersions) == 2);
    CHECK(c.timerRuns(kEvVersionTimeout));
    // A stale time-out after the answer does nothing.
    c.vt.answering = true;
    c.round();
    c.vt.seen = c.link->sent.size();  // the repeated request goes unanswered
    CHECK(!c.timerRuns(kEvVersionTimeout));
    ecu_ctrlExecuteEvents(kEvVersionTimeout, 0);
    CHECK(c.link->count(IsoVtCode::kGetVersions) == 2);

    c.vt.answering = false;
    c.round();
    REQUIRE((c.flags() & OPCTRL_SF_MEMORY_REQUESTED) != 0);
    REQUIRE(c.timerRuns(kEvMemoryTimeout));
    const size_t asked = c.link->count(IsoVtCode::kGetMemory);
    c.fire(kEvMemoryTimeout);
    CHECK(c.link->count(IsoVtCode::kGetMemory) == asked + 1);
    c.vt.answering = true;
    c.settle();
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
  }

  TEST_CASE("at the end of the pool the language's font type goes only to the language fonts the pool holds") {
    Client c;
    // Of the language's fonts this pool has 23005; 23003 is there but no font.
    op_ctrlSetLanguageHook([] {
      ObjectPool* pool = op_ctrlGetObjectPool();
      new isoobjFontAttrib(pool, 23005, 1, 2, 0, 0);
      new isoobjContainer(pool, 23003, 10, 10, false);
    });
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    std::vector<std::pair<uint16_t, uint8_t>> changed;  // object, attribute
    for (const Sent& s : c.link->sent)
      if (s.data.size() >= 4 && s.data[0] == IsoVtCode::kChangeAttribute)
        changed.emplace_back(static_cast<uint16_t>(s.data[1] | s.data[2] << 8), s.data[3]);
    CHECK(changed == std::vector<std::pair<uint16_t, uint8_t>>{{23005, 3}});
  }

  TEST_CASE("a VT without the memory gets no pool") {
    Client c;
    c.vt.enoughMemory = false;
    c.connect();
    CHECK(c.vt.pools.empty());
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) == 0);
    CHECK(c.posts(kEvPoolUploaded) == 0);
  }

  TEST_CASE("a rejected pool or an End of Object Pool that stays unanswered moves on to the next VT") {
    Client c;
    SUBCASE("rejected") {
      c.vt.endOfPoolError = 1;
      c.connect();
      CHECK(c.link->switches == 1);
      CHECK((c.flags() & (OPCTRL_SF_INIT_COMPLETED | OPCTRL_SF_EOOP_PENDING)) == 0);
      CHECK(c.vt.stores.empty());
    }
    SUBCASE("unanswered: two statuses pass, the third sends it again, three times, then gives up") {
      c.vt.answerEndOfPool = false;
      c.connect();
      REQUIRE((c.flags() & OPCTRL_SF_EOOP_PENDING) != 0);
      auto statuses = [&](int n, uint8_t busy = 0) {
        for (int i = 0; i < n; ++i) c.vt.status(*c.link, busy);
        c.settle();
      };
      // While the VT says it parses the pool, nothing counts.
      statuses(5, 0x10);
      CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == 1);
      for (size_t resend = 2; resend <= 4; ++resend) {
        statuses(2);
        CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == resend - 1);
        statuses(1);
        CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == resend);
      }
      CHECK(c.link->switches == 0);
      statuses(3);
      CHECK(c.link->switches == 1);
      CHECK((c.flags() & OPCTRL_SF_EOOP_PENDING) == 0);
      CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == 4);
    }
  }

  TEST_CASE("a transfer that timed out or was aborted is sent again") {
    for (const uint8_t kind : {MuxStatusTimedOut, MuxStatusAborted}) {
      CAPTURE(int(kind));
      Client c;
      c.vt.transferKind = kind;
      c.vtArrives();
      for (int i = 0; i < 6; ++i) c.round();
      CHECK(c.vt.pools.size() >= 2);
      CHECK(c.vt.pools[0] == c.vt.pools[1]);
      CHECK(c.posts(kEvPoolUploaded) == 0);
      c.vt.transferKind = MuxStatusSent;
      c.settle();
      CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    }
  }

  TEST_CASE("a transfer the link refuses ends as a failed one and is tried again") {
    Client c;
    c.vtArrives();
    c.vt.answering = false;
    c.round();
    c.vt.answering = true;
    c.round();  // the versions: memory asked for
    const size_t memory = c.link->count(IsoVtCode::kGetMemory);
    c.link->refuseSends = true;
    c.round();  // the grant: the transfer is refused, and so is the request for memory after it
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_PENDING) != 0);
    CHECK((c.flags() & OPCTRL_SF_SENDING_MASK) == 0);
    CHECK(c.vt.pools.empty());
    c.link->refuseSends = false;
    c.fire(kEvMemoryTimeout);
    c.settle();
    CHECK(c.link->count(IsoVtCode::kGetMemory) > memory);
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
  }

  TEST_CASE("a pool that cannot be packed is tried once - the upload then waits for a new pool") {
    struct Case {
      const char* name;
      uint32_t pending;
    };
    for (const Case& k : {Case{"main pool", OPCTRL_SF_MAIN_POOL_PENDING}, Case{"sub pool", OPCTRL_SF_SUB_POOL_PENDING}}) {
      CAPTURE(k.name);
      Client c;
      size_t memoryBefore = 0;
      size_t poolsBefore = 0;
      bool rested = false;
      const std::string log = pooltest::logOf("cOpCtrl", LEV_WARNING, [&] {
        if (k.pending == OPCTRL_SF_MAIN_POOL_PENDING) {
          op_ctrlSetLanguageHook([] { overfillMacros(isoobjGetObject(op_ctrlGetObjectPool(), ids::kDataMask, 1)); });
          c.vtArrives();
        } else {
          c.connect();
          REQUIRE((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
          ObjectPool* pool = op_ctrlGetObjectPool();
          pool->CreateNewObjectList(4);
          const uint16_t id = pool->GetFreeObjectId();
          overfillMacros(new isoobjContainer(pool, id, 10, 10, false));
          REQUIRE(pool->MergeNewObjects());
          memoryBefore = c.link->count(IsoVtCode::kGetMemory);
          poolsBefore = c.vt.pools.size();
          CHECK(op_ctrlUploadObjects(&id, 1));
        }
        // Comes to rest: no Get Memory and transfer after transfer (doctest reports on standard
        // output, which is captured here: the result is checked afterwards).
        for (int i = 0; i < 200 && !rested; ++i) rested = !c.round();
      });
      REQUIRE(rested);
      CHECK(occurrences(log, "could not be packed for its transfer") == 1);
      CHECK(c.link->count(IsoVtCode::kGetMemory) == memoryBefore + 1);
      CHECK(c.vt.pools.size() == poolsBefore);
      CHECK((c.flags() & k.pending) != 0);
      CHECK((c.flags() & (OPCTRL_SF_SENDING_MASK | OPCTRL_SF_MEMORY_REQUESTED | OPCTRL_SF_EOOP_PENDING)) == 0);
      const size_t endOfPool = c.link->count(IsoVtCode::kEndOfObjectPool);
      // The application's periodic calls and the VT's statuses change nothing.
      CHECK_FALSE(op_ctrlUploadPendingSubpool());
      c.vt.status(*c.link);
      c.settle();
      CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == endOfPool);
      CHECK(c.link->count(IsoVtCode::kGetMemory) == memoryBefore + 1);

      // A new pool for the next connection goes as usual.
      op_ctrlSetLanguageHook(nullptr);
      c.vtLeaves();
      c.settle();
      c.connect();
      CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
      CHECK((c.flags() & k.pending) == 0);
    }
  }

  TEST_CASE("a late report of a transfer to an earlier connection counts for nothing") {
    Client c;
    c.vt.reportTransfers = false;
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    const Bytes first = c.vt.pools.back();
    c.vtLeaves();
    c.settle();
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    // The first transfer's report arrives now, for the same VT: dropped.
    c.link->push(kToVt, kOwnHandle, kVtHandle, first, MuxStatusSent);
    c.settle();
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    // A report for a VT the transfer did not go to is dropped as well.
    c.link->push(kToVt, kOwnHandle, kVtHandle + 1, first, MuxStatusSent);
    c.settle();
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    // The running transfer's report counts.
    c.vt.reportTransfers = true;
    c.link->push(kToVt, kOwnHandle, kVtHandle, c.vt.pools.back(), MuxStatusSent);
    c.settle();
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
  }

  TEST_CASE("a VT too small for every built-in pool gets none - and the client stays quiet") {
    Client c(true, 5);
    c.connect();
    CHECK(op_ctrlGetObjectPool() == nullptr);
    CHECK(c.posts(kEvPoolReady) == 0);
    CHECK(c.vt.pools.empty());
    CHECK(c.link->codes() == std::vector<uint8_t>{IsoVtCode::kGetVersions});
  }

  TEST_CASE("a lost transfer report holds up one connection for its transfer's watchdog at most - no later one") {
    Client c;
    c.vt.reportTransfers = false;  // the first transfer's report never arrives
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    c.vtLeaves();
    c.settle();
    c.vt.reportTransfers = true;

    SUBCASE("reconnected at once") {
      // The given-up transfer's mark takes this connection's report (the same pool to the same
      // VT); its watchdog ends the transfer as failed, and the repetition's report counts.
      c.connect();
      const size_t memory = c.link->count(IsoVtCode::kGetMemory);
      int seconds = 0;
      const std::string log = pooltest::logOf("cOpCtrl", LEV_WARNING, [&] { seconds = secondsUntilCompleted(c, 300); });
      CHECK(seconds < 300);
      CHECK(pooltest::contains(log, "No report of the pool transfer of "));
      CHECK(c.link->count(IsoVtCode::kGetMemory) > memory);
    }
    SUBCASE("reconnected once the given-up transfer would have ended") {
      for (int s = 0; s < 60; ++s) tick(c);
      c.connect();
      CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    }
    // Every further connection completes at once.
    for (int connection = 0; connection < 5; ++connection) {
      CAPTURE(connection);
      c.vtLeaves();
      c.settle();
      c.connect();
      CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    }
  }

  TEST_CASE("a transfer without a report ends as failed after its watchdog - and goes again") {
    Client c;
    c.vt.reportTransfers = false;
    c.connect();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    REQUIRE(c.vt.pools.size() == 1);
    // A transfer of a few hundred bytes has ten seconds.
    for (int s = 0; s < 9; ++s) tick(c);
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    CHECK(c.vt.pools.size() == 1);
    c.vt.reportTransfers = true;
    tick(c);
    REQUIRE(c.vt.pools.size() == 2);
    // The first report after a given-up transfer is taken for its late one, even when it was the
    // repetition's: the repetition is given up in turn and leaves no mark, so the third
    // transfer's report counts.
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    CHECK(secondsUntilCompleted(c, 60) < 60);
    CHECK(c.vt.pools.size() == 4);  // three times the main pool, once the language pool
    // The first transfer's report, late after all, counts for nothing.
    const size_t ends = c.link->count(IsoVtCode::kEndOfObjectPool);
    c.link->push(kToVt, kOwnHandle, kVtHandle, c.vt.pools.front(), MuxStatusSent);
    c.settle();
    CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == ends);
  }

  TEST_CASE("the late report of a transfer its watchdog gave up is not taken for the repetition's") {
    Client c;
    c.vt.reportTransfers = false;
    c.connect();
    REQUIRE(c.vt.pools.size() == 1);
    const Bytes first = c.vt.pools.front();
    std::string log = pooltest::logOf("cOpCtrl", LEV_WARNING, [&] {
      for (int s = 0; s < 60 && c.vt.pools.size() == 1; ++s) tick(c);
    });
    CHECK(pooltest::contains(log, "No report of the pool transfer of "));
    REQUIRE(c.vt.pools.size() == 2);
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    // The repetition is on its way when the first transfer's report comes, late: dropped.
    for (int s = 0; s < 5; ++s) tick(c);
    const size_t memory = c.link->count(IsoVtCode::kGetMemory);
    c.link->push(kToVt, kOwnHandle, kVtHandle, first, MuxStatusSent);
    c.settle();
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    CHECK(c.link->count(IsoVtCode::kGetMemory) == memory);
    CHECK(c.vt.pools.size() == 2);
    // The repetition's own report: the language pool follows, then the end of the pool, once.
    c.vt.reportTransfers = true;
    c.link->push(kToVt, kOwnHandle, kVtHandle, c.vt.pools.back(), MuxStatusSent);
    c.settle();
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    CHECK(c.vt.pools.size() == 3);
    CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == 1);
    CHECK(c.posts(kEvPoolUploaded) == 1);
  }

  TEST_CASE("a Load Version unanswered - or answered with End of Object Pool - ends in an upload") {
    Client c;
    c.connect();
    REQUIRE(c.vt.stored.size() == 1);
    c.vtLeaves();
    c.settle();
    const size_t pools = c.vt.pools.size();
    std::string log;

    SUBCASE("unanswered") {
      c.vt.loadAnswer = FakeVt::TLoadAnswer::Silent;
      c.connect();
      REQUIRE(c.vt.loads.size() == 1);
      REQUIRE((c.flags() & OPCTRL_SF_LOAD_REQUESTED) != 0);
      REQUIRE(c.timerRuns(kEvVersionTimeout));
      // A VT that says it is busy loading gets another time-out.
      c.vt.status(*c.link, 0x10);
      c.settle();
      c.fire(kEvVersionTimeout);
      c.settle();
      CHECK((c.flags() & OPCTRL_SF_LOAD_REQUESTED) != 0);
      REQUIRE(c.timerRuns(kEvVersionTimeout));
      log = pooltest::logOf("cOpCtrl", LEV_WARNING, [&] {
        c.fire(kEvVersionTimeout);
        c.settle();
      });
      CHECK(pooltest::contains(log, "Load Version unanswered: the pool is uploaded instead of loaded"));
    }
    SUBCASE("answered with End of Object Pool") {
      c.vt.loadAnswer = FakeVt::TLoadAnswer::EndOfPool;
      log = pooltest::logOf("cOpCtrl", LEV_WARNING, [&] { c.connect(); });
      CHECK(c.vt.loads.size() == 1);
      CHECK(pooltest::contains(log, "Load Version answered with End of Object Pool: the pool is uploaded instead"));
      CHECK_FALSE(c.timerRuns(kEvVersionTimeout));
    }
    // The main pool and its language pool went, ended and stored as on a first connection.
    REQUIRE(c.vt.pools.size() == pools + 2);
    CHECK(c.vt.pools[pools].size() == c.vt.pools[0].size());
    CHECK(c.vt.stores.size() == 2);
    CHECK((c.flags() & (OPCTRL_SF_INIT_COMPLETED | OPCTRL_SF_LOAD_REQUESTED)) == OPCTRL_SF_INIT_COMPLETED);
  }

  TEST_CASE("the upload pools go with the main pool they hold objects of") {
    Client c;
    c.connect();
    SUBCASE("a sub pool") {
      ObjectPool* pool = op_ctrlGetObjectPool();
      pool->CreateNewObjectList(4);
      const uint16_t id = pool->GetFreeObjectId();
      new isoobjFontAttrib(pool, id, 1, 2, 0, 0);
      REQUIRE(pool->MergeNewObjects());
      c.vt.answering = false;  // its memory is never granted
      REQUIRE(op_ctrlUploadObjects(&id, 1));
      REQUIRE(op_ctrlGetSubPool() != nullptr);
    }
    SUBCASE("a Working Set object pool") {
      c.vtLeaves();
      c.settle();
      c.vt.enoughMemory = false;  // loaded: the Working Set object waits for memory
      c.connect();
      REQUIRE(op_ctrlGetWsObjPool() != nullptr);
    }
    c.vtLeaves();
    c.vt.answering = true;
    c.settle();
    c.vtArrives();
    c.round();
    CHECK(op_ctrlGetSubPool() == nullptr);
    CHECK(op_ctrlGetWsObjPool() == nullptr);
  }

  TEST_CASE("version labels: the program's version - the language file's - and the language") {
    const struct {
      const char* name;
      unsigned version;
      char letter;
      uint8_t patch;
      uint16_t file;
      uint16_t language;
      const char* label;
    } cases[] = {
        {"1.40a without a language file in English", 140, 'a', 0, 11800, 'e' | 'n' << 8, "2Ka0Ien"},
        {"1.40 patch 7 with language file 10305 in German", 140, '#', 7, 10305, 'd' | 'e' << 8, "2K78Nde"},
        {"patch 61 counts as 1", 140, '#', 61, 10305, 'd' | 'e' << 8, "2K18Nde"},
        {"a language code with a zero byte", 140, 'a', 0, 11800, 'e', "2Ka0Ie "},
    };
    for (const auto& k : cases) {
      CAPTURE(std::string(k.name));
      char label[8];
      op_ctrlComposeVersionLabel(label, k.version, k.letter, k.patch, k.file, k.language);
      CHECK(std::string(label) == k.label);
    }
  }

  TEST_CASE("two VTs keep their own pool digests") {
    const TIsoName second(0x00002D00u, 0x12345678u);
    std::error_code ignored;
    std::filesystem::remove(clStorageCfgDir() + "/PersistentStringMD5hash_objpool_UT_" + nameToHex(second), ignored);
    Client c;
    const TIsoName first = c.link->vtName;
    c.connect();
    const std::string firstDigest = digestOf(first);
    REQUIRE(firstDigest.size() == 32);
    c.vtLeaves();
    c.settle();

    // Another VT, and a pool that differs from now on.
    c.link->vtName = second;
    c.vt.stored.clear();
    const size_t at = std::search(c.pool.bytes.begin(), c.pool.bytes.end(), std::begin("hello"), std::end("hello") - 1) -
                      c.pool.bytes.begin();
    REQUIRE(at < c.pool.bytes.size());
    c.pool.bytes[at] = 'j';
    c.connect();
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    const std::string secondDigest = digestOf(second);
    CHECK(secondDigest.size() == 32);
    CHECK(secondDigest != firstDigest);
    CHECK(digestOf(first) == firstDigest);
    std::filesystem::remove(clStorageCfgDir() + "/PersistentStringMD5hash_objpool_UT_" + nameToHex(second), ignored);
  }
}
