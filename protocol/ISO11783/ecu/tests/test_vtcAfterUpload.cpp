// Once the pool is on the VT: language pools when the VT's language changes, its other settings, sub pools of objects made later, and the pages of a soft-key mask.
#include <doctest/doctest.h>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/tests/vtcFixture.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "tests/support/testFolder.h"

using namespace vtctest;

TEST_SUITE("vtclient") {
  TEST_CASE("the VT's language at connection travels as the language pool and names the stored version") {
    Client c;
    GermanTexts german;
    c.vtArrives(vtLanguage('d', 'e'));
    c.settle();
    CHECK(op_ctrlGetUploadedLanguageCode() == kGerman);
    REQUIRE(c.vt.stores.size() == 1);
    CHECK(c.vt.stores[0].substr(5) == "de");
    CHECK(c.vt.pools.size() == 2);
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
  }

  TEST_CASE("a language without a file leaves the built-in English texts") {
    Client c;
    c.vtArrives(vtLanguage('f', 'r'));
    c.settle();
    CHECK(op_ctrlGetUploadedLanguageCode() == kXlateEnglish);
    REQUIRE(c.vt.stores.size() == 1);
    CHECK(c.vt.stores[0].substr(5) == "en");
  }

  TEST_CASE("a new language on the VT brings a language pool - other settings only their events") {
    Client c;
    GermanTexts german;
    c.connect();
    const size_t pools = c.vt.pools.size();
    const size_t ends = c.link->count(IsoVtCode::kEndOfObjectPool);
    const size_t changed = c.posts(kEvLanguageChanged);

    SUBCASE("language") {
      c.languageCommand(vtLanguage('d', 'e'));
      c.settle();
      CHECK(c.vt.pools.size() == pools + 1);
      CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == ends + 1);
      CHECK(op_ctrlGetUploadedLanguageCode() == kGerman);
      CHECK(c.posts(kEvLanguageChanged) == changed + 1);
      CHECK(op_ctrlGetLanguagePool() == nullptr);
      CHECK(c.vt.stores.size() == 1);
      CHECK(c.posts(kEvDecimal) + c.posts(kEvTimeDate) + c.posts(kEvUnits) == 0);
    }
    SUBCASE("settings: one event per kind, no pool") {
      const struct {
        const char* name;
        void (*change)(TVtLanguageRecord&);
        uint32_t event;
      } cases[] = {
          {"decimal point", [](TVtLanguageRecord& r) { r.decimalPoint = 0; }, kEvDecimal},
          {"time format", [](TVtLanguageRecord& r) { r.timeFormat = 1; }, kEvTimeDate},
          {"date format", [](TVtLanguageRecord& r) { r.dateFormat = 2; }, kEvTimeDate},
          {"distance", [](TVtLanguageRecord& r) { r.distance = 1; }, kEvUnits},
          {"pressure", [](TVtLanguageRecord& r) { r.pressure = 1; }, kEvUnits},
          {"unit system", [](TVtLanguageRecord& r) { r.unitSystem = 2; }, kEvUnits},
      };
      for (const auto& k : cases) {
        CAPTURE(std::string(k.name));
        TVtLanguageRecord record = vtLanguage();
        k.change(record);
        const size_t before = c.posts(k.event);
        const size_t all = queue().history.size();
        c.languageCommand(record);
        c.settle();
        CHECK(c.posts(k.event) == before + 1);
        CHECK(queue().history.size() == all + 1);
        CHECK(c.vt.pools.size() == pools);
        c.languageCommand(vtLanguage());  // back, for the next case
        c.settle();
      }
    }
    SUBCASE("from another sender: ignored") {
      c.languageCommand(vtLanguage('d', 'e'), kVtHandle + 1);
      c.settle();
      CHECK(c.vt.pools.size() == pools);
    }
  }

  TEST_CASE("a language change during the upload waits for its end") {
    Client c;
    GermanTexts german;
    c.vtArrives();
    // Up to the main pool's transfer, before its report.
    c.vt.reportTransfers = false;
    c.settle();
    REQUIRE((c.flags() & OPCTRL_SF_MAIN_POOL_SENDING) != 0);
    c.languageCommand(vtLanguage('d', 'e'));
    c.settle();
    CHECK((c.flags() & OPCTRL_SF_LANGUAGE_CHANGE_PENDING) != 0);
    c.vt.reportTransfers = true;
    c.link->push(kToVt, kOwnHandle, kVtHandle, c.vt.pools.back(), MuxStatusSent);
    c.settle();
    CHECK((c.flags() & (OPCTRL_SF_LANGUAGE_CHANGE_PENDING | OPCTRL_SF_LANGUAGE_POOL_PENDING)) == 0);
    CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    CHECK(op_ctrlGetUploadedLanguageCode() == kGerman);
    // Main pool, English language pool, then the German one.
    CHECK(c.vt.pools.size() == 3);
    CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == 2);
  }

  TEST_CASE("a language change while End of Object Pool is unanswered waits for that answer") {
    Client c;
    GermanTexts german;
    c.connect();
    ObjectPool* pool = op_ctrlGetObjectPool();
    REQUIRE(pool != nullptr);
    pool->CreateNewObjectList(4);
    const uint16_t id = pool->GetFreeObjectId();
    new isoobjFontAttrib(pool, id, 1, 2, 0, 0);
    REQUIRE(pool->MergeNewObjects());
    uint32_t accepted = 0;
    libbase::Slot<uint32_t> done([&](uint32_t number) { accepted = number; });
    pool->getValueSignal().connect(&done);
    c.vt.answerEndOfPool = false;
    REQUIRE(op_ctrlUploadObjects(&id, 1));
    c.settle();
    REQUIRE((c.flags() & OPCTRL_SF_EOOP_PENDING) != 0);
    const size_t pools = c.vt.pools.size();
    const size_t ends = c.link->count(IsoVtCode::kEndOfObjectPool);
    const size_t changed = c.posts(kEvLanguageChanged);

    c.languageCommand(vtLanguage('d', 'e'));
    c.settle();
    CHECK(c.vt.pools.size() == pools);
    CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == ends);
    CHECK(c.posts(kEvLanguageChanged) == changed);

    // The VT accepts the sub pool: the German texts go next, with their own End of Object Pool.
    c.vt.answerEndOfPool = true;
    SUBCASE("accepted") {}
    SUBCASE("refused") { c.vt.endOfPoolError = 1; }
    c.vt.endOfPool(*c.link, 0);
    c.settle();
    CHECK(accepted != 0);
    CHECK(c.vt.pools.size() == pools + 1);
    CHECK(c.link->count(IsoVtCode::kEndOfObjectPool) == ends + 1);
    if (c.vt.endOfPoolError == 0) {
      CHECK(c.posts(kEvLanguageChanged) == changed + 1);
      CHECK(op_ctrlGetUploadedLanguageCode() == kGerman);
      CHECK(op_ctrlGetLanguagePool() == nullptr);
      CHECK(c.link->switches == 0);
    } else {
      // The refusal of the language pool is noticed.
      CHECK(c.posts(kEvLanguageChanged) == changed);
      CHECK(c.link->switches == 1);
    }
  }

  TEST_CASE("the pool keeps the VT's language settings") {
    Client c;
    c.connect();
    ObjectPool* pool = op_ctrlGetObjectPool();
    REQUIRE(pool != nullptr);
    CHECK(pool->getLanguageInfo().languageCode == kXlateEnglish);
    CHECK(pool->getLanguageInfo().decimalSymbol == vtLanguage().decimalPoint);
    TVtLanguageRecord record = vtLanguage();
    record.decimalPoint = 0;
    record.pressure = 1;
    c.languageCommand(record);
    c.settle();
    CHECK(pool->getLanguageInfo().decimalSymbol == 0);
    CHECK(pool->getLanguageInfo().pressureUnits == 1);
  }

  TEST_CASE("language forwarders hear every attribute at connection and at the upload - changes after") {
    IsoVtCmd::LangCommandForwarder forwarder;
    IsoVtCmd::LangCommandHandler handler(TIsoLanguageInfo::kLanguageCode | TIsoLanguageInfo::kDecimalSymbol);
    int heard = 0;
    libbase::Slot<> count([&] { ++heard; });
    handler.changed.connect(&count);
    forwarder.registerHandler(&handler);
    Client c;
    ecu_ctrlRegisterLangHandler(forwarder);
    c.connect();
    CHECK(heard == 2);
    c.languageCommand(vtLanguage());  // nothing changed
    c.settle();
    CHECK(heard == 2);
    TVtLanguageRecord record = vtLanguage();
    record.decimalPoint = 0;
    c.languageCommand(record);
    c.settle();
    CHECK(heard == 3);
    record.area = 1;  // an attribute the handler does not follow
    c.languageCommand(record);
    c.settle();
    CHECK(heard == 3);
    ecu_ctrlUnregisterLangHandler(forwarder);
    record.decimalPoint = 1;
    c.languageCommand(record);
    c.settle();
    CHECK(heard == 3);
  }

  TEST_CASE("objects made after the upload travel as one sub pool - ended like the pool") {
    Client c;
    c.connect();
    ObjectPool* pool = op_ctrlGetObjectPool();
    REQUIRE(pool != nullptr);
    CHECK(op_ctrlUploadPendingSubpool());  // nothing waits: true, nothing sent
    const size_t pools = c.vt.pools.size();
    CHECK(c.vt.pools.size() == pools);

    pool->CreateNewObjectList(4);
    const uint16_t id = pool->GetFreeObjectId();
    REQUIRE(id != 0xFFFF);
    new isoobjFontAttrib(pool, id, 1, 2, 0, 0);
    REQUIRE(pool->MergeNewObjects());
    uint32_t signalled = 0;
    libbase::Slot<uint32_t> done([&](uint32_t number) { signalled = number; });
    pool->getValueSignal().connect(&done);
    c.vt.answering = false;
    CHECK(op_ctrlUploadObjects(&id, 1));
    // While it runs, another sub pool waits.
    const uint16_t later = 3000;
    CHECK_FALSE(op_ctrlUploadObjects(&later, 1));
    c.vt.answering = true;
    c.settle();
    REQUIRE(c.vt.pools.size() == pools + 1);
    const Bytes& sub = c.vt.pools.back();
    REQUIRE(sub.size() > 3);
    CHECK((sub[1] | sub[2] << 8) == id);
    CHECK(sub[3] == 23);
    CHECK((c.flags() & (OPCTRL_SF_SUB_POOL_PENDING | OPCTRL_SF_SUB_POOL_SENDING | OPCTRL_SF_EOOP_PENDING)) == 0);
    CHECK(signalled != 0);
    // The id left waiting goes with the next call.
    CHECK(op_ctrlUploadPendingSubpool());
    c.settle();
    REQUIRE(c.vt.pools.size() == pools + 2);
    CHECK((c.vt.pools.back()[1] | c.vt.pools.back()[2] << 8) == later);
  }

  TEST_CASE("the more key turns the pages of the visible soft-key mask") {
    Client c;
    c.connect();
    const auto* keys = op_ctrlGetObjectPool()->getObject<isoobjSoftkeyMask>(ids::kKeys);
    REQUIRE(keys != nullptr);
    const uint16_t next = keys->GetNextPage();
    REQUIRE(next != 0xFFFF);

    const size_t before = c.link->count(IsoVtCode::kChangeSoftKeyMask);
    CHECK(op_ctrlSyncSoftKeyMask(0, ids::kDataMask, 1));
    REQUIRE(c.link->count(IsoVtCode::kChangeSoftKeyMask) == before + 1);
    TIsoCommand sent;
    REQUIRE(isoCommandDecode(sent, c.link->sent.back().data.data(), c.link->sent.back().data.size()) != 0);
    CHECK(sent.changeSoftKeyMask.maskType == 1);
    CHECK(sent.changeSoftKeyMask.maskId == ids::kDataMask);
    CHECK(sent.changeSoftKeyMask.softKeyMaskId == next);

    const struct {
      const char* name;
      uint16_t mask;
      uint8_t activation;
      uint16_t activeWs;
    } refused[] = {
        {"released, not pressed", ids::kDataMask, 0, kOwnHandle},
        {"another mask than the visible one", ids::kSecondMask, 1, kOwnHandle},
        {"another working set's mask is shown", ids::kDataMask, 1, 9},
    };
    for (const auto& k : refused) {
      CAPTURE(std::string(k.name));
      c.link->status.activeWs = k.activeWs;
      CHECK_FALSE(op_ctrlSyncSoftKeyMask(0, k.mask, k.activation));
    }
    CHECK(c.link->count(IsoVtCode::kChangeSoftKeyMask) == before + 1);
  }
}
