// Macros, the command codec behind them, Number Variables and Object Pointers with their chains and loops.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {

// Records every command the macros hand on: (pool id, function code, object id of a numeric change).
class Hook {
public:
  Hook() {
    isoobjMacro::SetCommandHook([this](uint16_t poolId, IsoPoolCodec::TIsoCommand* command, uint32_t flags) {
      seen.push_back({poolId, command->functionCode, command->changeNumericValue.objectId, flags});
      if (onCommand) onCommand(*command);
    });
  }
  ~Hook() { isoobjMacro::SetCommandHook(nullptr); }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  struct Seen {
    uint16_t pool;
    uint8_t code;
    uint16_t object;
    uint32_t flags;
    bool operator==(const Seen& o) const { return pool == o.pool && code == o.code && object == o.object && flags == o.flags; }
  };
  std::vector<Seen> seen;
  std::function<void(const IsoPoolCodec::TIsoCommand&)> onCommand;
};

IsoPoolCodec::TIsoCommand numeric(uint16_t objectId) {
  IsoPoolCodec::TIsoCommand command;
  command.functionCode = IsoPoolCodec::kChangeNumericValue;
  command.changeNumericValue.objectId = objectId;
  return command;
}

// A key whose key-press event fires a macro.
isoobjMacro* macroOnKey(ObjectPool& pool, uint16_t keyId, uint16_t macroId, std::vector<uint16_t> targets) {
  auto* key = new isoobjKey(&pool, keyId, 1, 1);
  key->AddMacro(kEvKeyPress, macroId);
  auto* macro = new isoobjMacro(&pool, macroId);
  for (const uint16_t target : targets) macro->AddCommand(numeric(target));
  return macro;
}

void press(ObjectPool& pool, uint16_t keyId) {
  TIsoEventBase event(kEvKeyPress, keyId, kIsoAnyType);
  pool.HandleEvent(event);
}

}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("macros that fire each other run once each in order and the cycle is logged") {
    ObjectPool pool(9, 10, true);
    macroOnKey(pool, 101, 1, {11, 12});
    macroOnKey(pool, 102, 2, {21});
    pool.MergeNewObjects();
    Hook hook;
    // Macro 1's first command presses the key of macro 2, whose command presses the key of macro 1.
    hook.onCommand = [&](const IsoPoolCodec::TIsoCommand& command) {
      if (command.changeNumericValue.objectId == 11) press(pool, 102);
      if (command.changeNumericValue.objectId == 21) press(pool, 101);
    };
    const std::string log = logOf("cIsoMacro", LEV_WARNING, [&] { press(pool, 101); });
    const std::vector<Hook::Seen> expected{{9, 168, 11, 0}, {9, 168, 12, 0}, {9, 168, 21, 0}};
    CHECK(hook.seen == expected);
    CHECK(contains(log, "Circular macro reference detected. ObjId 1"));
    CHECK(pool.getExecutingMacro() == nullptr);
    CHECK_FALSE(dynamic_cast<isoobjMacro*>(pool.GetObject(1, 28))->IsExecuting());
  }

  TEST_CASE("a macro fired twice while another runs runs twice after it and without a hook nothing runs") {
    ObjectPool pool(0, 10, true);
    auto* first = macroOnKey(pool, 101, 1, {11});
    macroOnKey(pool, 102, 2, {21});
    pool.MergeNewObjects();
    {
      Hook hook;
      hook.onCommand = [&](const IsoPoolCodec::TIsoCommand& command) {
        if (command.changeNumericValue.objectId != 11) return;
        press(pool, 102);
        press(pool, 102);
      };
      press(pool, 101);
      CHECK(hook.seen.size() == 3);
      CHECK(hook.seen[1].object == 21);
      CHECK(hook.seen[2].object == 21);
    }
    first->ExecuteCommands();
    CHECK_FALSE(first->IsExecuting());
    CHECK(pool.getExecutingMacro() == nullptr);
  }

  TEST_CASE("macros run only for handled events without error bits") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* key = new isoobjKey(&pool, 101, 1, 1);
    key->AddMacro(kEvChangeAttribute, 1);
    key->AddMacro(kEvShow, 1);
    key->AddMacro(kEvChangeAttribute, 77);  // no such macro: skipped
    new isoobjMacro(&pool, 1);
    dynamic_cast<isoobjMacro*>(pool.GetNewObject(1, 28))->AddCommand(numeric(5));
    pool.MergeNewObjects();
    Hook hook;
    TIsoEventAttribVal refused(kEvChangeAttribute, 101, kIsoAnyType, 2, 0u);
    pool.HandleEvent(refused);
    TIsoEventBase unhandled(kEvShow, 101, kIsoAnyType);
    pool.HandleEvent(unhandled);
    CHECK(hook.seen.empty());
    TIsoEventAttribVal accepted(kEvChangeAttribute, 101, kIsoAnyType, 2, 9u);
    pool.HandleEvent(accepted);
    CHECK(hook.seen.size() == 1);
  }

  TEST_CASE("a macro record keeps its commands whatever their lengths and refuses what it cannot read") {
    const Bytes two = Rec(3, 28).u16(16).raw({160, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 168, 2, 0, 0xFF, 1, 0, 0, 0});
    isoobjMacro macro(nullptr, 3);
    REQUIRE(macro.Unpack(two.data(), two.size()) == two.data() + 21);
    CHECK(macro.GetCommandCount() == 2);
    Bytes out(macro.GetPackedSize());
    REQUIRE(macro.Pack(out.data()) == out.data() + out.size());
    CHECK(out == two);

    // A short text, a nine-byte position and a command after them: no padding between commands.
    const Bytes mixed = Rec(4, 28).u16(23).raw({179, 7, 0, 1, 0, 'x', 180, 1, 0, 2, 0, 3, 0, 0xFC, 0xFF,
                                                166, 5, 0, 10, 0, 20, 0, 0xFF});
    isoobjMacro texts(nullptr, 4);
    REQUIRE(texts.Unpack(mixed.data(), mixed.size()) == mixed.data() + mixed.size());
    const IsoItemCommand* item = texts.GetFirstCommand();
    CHECK(std::string(item->command().changeStringValue.text) == "x");
    CHECK(item->GetNextItem()->command().changeChildPosition.y == -4);
    CHECK(item->GetNextItem()->GetNextItem()->command().changeSize.height == 20);
    Bytes mixedOut(texts.GetPackedSize());
    REQUIRE(texts.Pack(mixedOut.data()) != nullptr);
    CHECK(mixedOut == mixed);

    struct Case {
      const char* what;
      Bytes record;
    };
    for (const Case& c : {Case{"unknown command", Rec(5, 28).u16(8).raw({200, 0, 0, 0, 0, 0, 0, 0})},
                          Case{"count past the commands", Rec(5, 28).u16(9).raw({160, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 160})},
                          Case{"text past the count", Rec(5, 28).u16(6).raw({179, 1, 0, 5, 0, 'a'})},
                          Case{"count past the record", Rec(5, 28).u16(20).raw({160, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF})},
                          Case{"another type", Rec(5, 27).u16(0)}}) {
      isoobjMacro bad(nullptr, 5);
      CAPTURE(c.what);
      CHECK(bad.Unpack(c.record.data(), c.record.size()) == nullptr);
    }
  }

  TEST_CASE("number variables and pointers take change-value events of their own class only") {
    ObjectPool pool(0, 10, true);
    auto* variable = new isoobjNumberVariable(&pool, 1, 5);
    auto* pointer = new isoobjObjPointer(&pool, 2, kIsoNoObject);
    pool.MergeNewObjects();
    TIsoEventBase wrong(kEvChangeValue, 1, kIsoAnyType);
    pool.HandleEvent(wrong);
    CHECK(wrong.GetErrorBits() == kErrInvalidObject);
    TIsoEventNumericValue same(kEvChangeValue, 1, kIsoAnyType, 5);
    pool.HandleEvent(same);
    CHECK(pool.GetNotificationCount() == 0);
    TIsoEventNumericValue next(kEvChangeValue, 1, kIsoAnyType, 6);
    pool.HandleEvent(next);
    CHECK(variable->getValue() == 6);
    CHECK(pool.GetNotificationCount() == 1);
    TIsoEventNumericValue far(kEvChangeValue, 2, kIsoAnyType, 70000);
    pool.HandleEvent(far);
    CHECK(far.GetErrorBits() == kErrInvalidAttribute);
    TIsoEventNumericValue near(kEvChangeValue, 2, kIsoAnyType, 1);
    pool.HandleEvent(near);
    CHECK(pointer->GetValue() == 1);
    CHECK(pointer->GetChangeCount() == 1);
    pointer->SetValue(1);
    CHECK(pointer->GetChangeCount() == 2);
    isoobjNumberVariable detached(nullptr, 3, 5);
    TIsoEventNumericValue ignored(kEvChangeValue, 3, kIsoAnyType, 9);
    detached.eventHandler(ignored, 1);
    CHECK(detached.getValue() == 5);
  }

  TEST_CASE("pointer chains resolve to their end while loops and missing targets resolve to nothing") {
    ObjectPool pool(0, 10, true);
    auto* c = new isoobjContainer(&pool, 3, 1, 1, false);
    c->SetBackgroundColour(1);
    auto* a = new isoobjObjPointer(&pool, 1, 2);
    new isoobjObjPointer(&pool, 2, 3);
    auto* self = new isoobjObjPointer(&pool, 4, 4);
    auto* loopA = new isoobjObjPointer(&pool, 5, 6);
    new isoobjObjPointer(&pool, 6, 5);
    auto* lost = new isoobjObjPointer(&pool, 7, 99);
    auto* none = new isoobjObjPointer(&pool, 8, kIsoNoObject);
    // A chain far longer than any stack would take as recursion.
    const uint16_t chainStart = 1000;
    for (uint16_t id = chainStart; id < chainStart + 20000; ++id) new isoobjObjPointer(&pool, id, static_cast<uint16_t>(id + 1));
    new isoobjObjPointer(&pool, chainStart + 20000, chainStart);
    pool.MergeNewObjects();

    CHECK(a->Resolve() == c);
    CHECK(a->CheckReferences(0));
    CHECK(a->ResolveAs(3) == c);
    CHECK(a->ResolveAs(5) == nullptr);
    CHECK(self->Resolve() == nullptr);
    CHECK_FALSE(self->CheckReferences(0));
    CHECK(pool.GetLastError(0).Count == 0);  // a loop records no error
    CHECK(loopA->Resolve() == nullptr);
    CHECK(none->Resolve() == nullptr);
    CHECK(none->CheckReferences(0));
    CHECK(none->GetBackgroundColour() == 1);

    CHECK(lost->Resolve() == nullptr);
    CHECK_FALSE(lost->CheckReferences(1));
    CHECK(pool.GetLastError(1).Error == ObjectPool::kErrorMissingPointerTarget);
    CHECK(pool.GetLastError(1).ObjId == 7);
    CHECK(pool.GetLastError(1).ObjType == 27);
    CHECK_FALSE(lost->Validate(1, kIsoNoObject));

    auto* longChain = dynamic_cast<isoobjObjPointer*>(pool.GetObject(chainStart, 27));
    REQUIRE(longChain != nullptr);
    CHECK(longChain->Resolve() == nullptr);
    TIsoVisitedList visited;
    CHECK(a->Resolve(visited) == c);
    CHECK(visited.size() == 2);
    CHECK(visited[0].first == 1);
  }
}
