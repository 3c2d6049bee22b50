// VT command handlers and the two forwarders: routing by function code and object id, signals, clean-up warnings.
#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/base/tests/vtLogCapture.h"

namespace {

using namespace IsoVtCmd;

TIsoCommand keyActivation(uint8_t code, uint16_t objectId, uint8_t activation) {
  TIsoCommand c;
  c.functionCode = code;
  c.keyActivation.objectId = objectId;
  c.keyActivation.activationCode = activation;
  return c;
}

// Records which of a press handler's signals fired.
struct PressLog {
  template <uint8_t F>
  explicit PressLog(VtPressActivationHandler<F>& h) {
    h.released.connect(&released);
    h.pressed.connect(&pressed);
    h.held.connect(&held);
    h.aborted.connect(&aborted);
  }
  std::vector<std::string> seen;
  libbase::Slot<> released{[this] { seen.push_back("released"); }};
  libbase::Slot<> pressed{[this] { seen.push_back("pressed"); }};
  libbase::Slot<> held{[this] { seen.push_back("held"); }};
  libbase::Slot<> aborted{[this] { seen.push_back("aborted"); }};
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a key activation reaches every handler of its code and only the owner of the object emits") {
  CommandForwarder forwarder;
  VtSoftKeyActivationHandler first(0x0100);
  VtSoftKeyActivationHandler second(0x0200);
  VtButtonActivationHandler button(0x0200);
  PressLog firstLog(first), secondLog(second), buttonLog(button);
  forwarder.registerHandler(&first);
  forwarder.registerHandler(&second);
  forwarder.registerHandler(&button);

  const std::pair<uint8_t, const char*> codes[] = {{0, "released"}, {1, "pressed"}, {2, "held"}, {3, "aborted"}};
  for (const auto& [activation, signal] : codes) {
    CHECK(forwarder.forward(keyActivation(0, 0x0200, activation), 3));
    CHECK(secondLog.seen.back() == signal);
  }
  CHECK(firstLog.seen.empty());
  CHECK(buttonLog.seen.empty());  // a button handler does not hear soft keys

  CHECK_FALSE(forwarder.forward(keyActivation(0, 0x0300, 1), 3));  // nobody owns it: the application gets it
  CHECK(forwarder.forward(keyActivation(0, 0x0200, 5), 3));        // an unknown code is taken, silently
  CHECK(secondLog.seen.size() == 4);
  CHECK(forwarder.forward(keyActivation(1, 0x0200, 1), 3));
  CHECK(buttonLog.seen == std::vector<std::string>{"pressed"});

  forwarder.unregisterHandler(&first);
  forwarder.unregisterHandler(&second);
  forwarder.unregisterHandler(&button);
}

TEST_CASE("a handler registered twice is called twice and unregistered once for all") {
  CommandForwarder forwarder;
  VtSoftKeyActivationHandler key(0x0100);
  PressLog log(key);
  forwarder.registerHandler(&key);
  forwarder.registerHandler(&key);
  CHECK(forwarder.forward(keyActivation(0, 0x0100, 1), 3));
  CHECK(log.seen.size() == 2);

  VtSoftKeyActivationHandler stranger(0x0100);
  forwarder.unregisterHandler(&stranger);  // unknown: changes nothing
  CHECK(forwarder.forward(keyActivation(0, 0x0100, 1), 3));
  CHECK(log.seen.size() == 4);

  forwarder.unregisterHandler(&key);
  CHECK_FALSE(forwarder.forward(keyActivation(0, 0x0100, 1), 3));
  CHECK(log.seen.size() == 4);
}

TEST_CASE("a handler that tears down another during the pass does not get it called") {
  CommandForwarder forwarder;
  auto later = std::make_unique<VtSoftKeyActivationHandler>(0x0100);
  VtSoftKeyActivationHandler first(0x0100);
  // The first press leaves the screen: the other element unregisters and destroys its handler.
  libbase::Slot<> leave([&] {
    forwarder.unregisterHandler(later.get());
    later.reset();
  });
  first.pressed.connect(&leave);
  forwarder.registerHandler(&first);
  forwarder.registerHandler(later.get());
  CHECK(forwarder.forward(keyActivation(0, 0x0100, 1), 3));  // ASan would report a call into the freed one
  CHECK(later == nullptr);
  forwarder.unregisterHandler(&first);
}

TEST_CASE("a handler's object id is given once") {
  VtSoftKeyActivationHandler unset;
  CHECK(unset.getObjectId() == kNoObject);
  CHECK(unset.getFunctionCode() == 0);
  unset.setObjectId(0x0100);
  CHECK(unset.getObjectId() == 0x0100);
  unset.setObjectId(0x0200);
  CHECK(unset.getObjectId() == 0x0100);

  // onMessage screens the function code before the handler looks at the record.
  PressLog log(unset);
  CHECK_FALSE(unset.onMessage(keyActivation(1, 0x0100, 1), 3));
  CHECK(unset.onMessage(keyActivation(0, 0x0100, 1), 3));
  CHECK(log.seen == std::vector<std::string>{"pressed"});
}

TEST_CASE("VT Select Input Object opens the field for input only from a VT of version 4 or later") {
  struct Case {
    uint8_t selection;
    uint8_t mask;
    int32_t vtVersion;
    VtSelectInputObjectHandler::State state;
  };
  const Case cases[] = {
      {1, 1, 4, VtSelectInputObjectHandler::OpenForInput}, {1, 1, 5, VtSelectInputObjectHandler::OpenForInput},
      {1, 1, 3, VtSelectInputObjectHandler::Selected},     {1, 0, 4, VtSelectInputObjectHandler::Selected},
      {1, 2, 6, VtSelectInputObjectHandler::Selected},     {0, 1, 4, VtSelectInputObjectHandler::Deselected},
      {2, 1, 4, VtSelectInputObjectHandler::Deselected},   {1, 1, -1, VtSelectInputObjectHandler::Selected},
  };
  VtSelectInputObjectHandler handler(0x0300);
  std::vector<VtSelectInputObjectHandler::State> seen;
  libbase::Slot<VtSelectInputObjectHandler::State> slot([&](VtSelectInputObjectHandler::State s) { seen.push_back(s); });
  handler.stateChanged.connect(&slot);
  for (const Case& k : cases) {
    CAPTURE(int(k.selection));
    CAPTURE(int(k.mask));
    CAPTURE(k.vtVersion);
    TIsoCommand c;
    c.functionCode = IsoVtCode::kVtSelectInputObject;
    c.vtSelectInputObject = {0x0300, k.selection, k.mask};
    seen.clear();
    CHECK(handler.onMessage(c, k.vtVersion));
    CHECK(seen == std::vector<VtSelectInputObjectHandler::State>{k.state});
  }
  TIsoCommand other;
  other.functionCode = IsoVtCode::kVtSelectInputObject;
  other.vtSelectInputObject = {0x0301, 1, 1};
  seen.clear();
  CHECK_FALSE(handler.onMessage(other, 4));
  CHECK(seen.empty());
}

TEST_CASE("VT Change String Value hands on the decoded text and an empty one when there is none") {
  VtChngStrValueHandler handler(0x0400);
  std::vector<std::string> seen;
  libbase::Slot<std::string> slot([&](std::string text) { seen.push_back(text); });
  handler.valueChanged.connect(&slot);

  const uint8_t message[] = {8, 0x00, 0x04, 5, 'h', 'e', 'l', 'l', 'o'};
  TIsoCommand decoded;
  REQUIRE(isoResponseDecode(decoded, message, sizeof message) == 9);
  CHECK(handler.onMessage(decoded, 4));
  CHECK(decoded.vtChangeStringValue.textOwned);  // the handler leaves the text to its consumer
  isoCommandRelease(decoded);

  // A text the codec could not copy (memory ran out) arrives as none.
  TIsoCommand lost;
  lost.functionCode = IsoVtCode::kVtChangeStringValue;
  lost.vtChangeStringValue = {0x0400, 5, nullptr, false};
  CHECK(handler.onMessage(lost, 4));

  // A wide text keeps its zero bytes: the whole copy is handed on.
  const uint8_t wide[] = {8, 0x00, 0x04, 6, 0xFF, 0xFE, 'A', 0, 'B', 0};
  TIsoCommand w;
  REQUIRE(isoResponseDecode(w, wide, sizeof wide) == 10);
  CHECK(handler.onMessage(w, 4));
  isoCommandRelease(w);

  REQUIRE(seen.size() == 3);
  CHECK(seen[0] == "hello");
  CHECK(seen[1].empty());
  CHECK(seen[2] == std::string("\xFF\xFE" "A\0B\0", 6));
}

TEST_CASE("the language forwarder tells each handler the attributes that changed and that it cares about") {
  LangCommandForwarder forwarder;
  LangCommandHandler language(TIsoLanguageInfo::kLanguageCode);
  LangCommandHandler units(TIsoLanguageInfo::kPressureUnits | TIsoLanguageInfo::kVolumeUnits);
  LangCommandHandler none(0);
  std::vector<std::string> seen;
  auto watch = [&](LangCommandHandler& h, const char* name) {
    auto ref = std::make_unique<libbase::SlotRef<const TIsoLanguageInfo&, TIsoLanguageInfo::AttribFlags>>(
        [&seen, name](const TIsoLanguageInfo& info, TIsoLanguageInfo::AttribFlags changed) {
          seen.push_back(std::string(name) + ":" + std::to_string(changed) + ":" + std::to_string(info.languageCode));
        });
    auto plain = std::make_unique<libbase::Slot<>>([&seen, name] { seen.push_back(std::string(name) + ":then"); });
    h.languageChanged.connect(ref.get());
    h.changed.connect(plain.get());
    return std::make_pair(std::move(ref), std::move(plain));
  };
  auto w1 = watch(language, "lang");
  auto w2 = watch(units, "units");
  auto w3 = watch(none, "none");
  forwarder.registerHandler(&language);
  forwarder.registerHandler(&units);
  forwarder.registerHandler(&none);

  TIsoLanguageInfo german;
  german.languageCode = 'd' | ('e' << 8);
  german.pressureUnits = 1;
  CHECK(TIsoLanguageInfo::Compare(german, TIsoLanguageInfo()) == 513);
  CHECK(forwarder.forward(german, false));
  const std::string de = std::to_string(german.languageCode);
  CHECK(seen == std::vector<std::string>{"lang:513:" + de, "lang:then", "units:513:" + de, "units:then"});

  seen.clear();
  CHECK(forwarder.forward(german, false));  // nothing changed: nobody hears of it
  CHECK(seen.empty());
  CHECK(forwarder.forward(german, true));   // forced: every handler with a mask
  CHECK(seen == std::vector<std::string>{"lang:65535:" + de, "lang:then", "units:65535:" + de, "units:then"});

  // Once the last handler has gone the record is forgotten: the next forward reports every
  // attribute that differs from the default one.
  forwarder.unregisterHandler(&language);
  forwarder.unregisterHandler(&units);
  forwarder.unregisterHandler(&none);
  forwarder.registerHandler(&units);
  seen.clear();
  CHECK(forwarder.forward(german, false));
  CHECK(seen == std::vector<std::string>{"units:513:" + de, "units:then"});
  forwarder.unregisterHandler(&units);
  CHECK_FALSE(forwarder.forward(german, false));
}

TEST_CASE("a forwarder destroyed with handlers still registered says so once and leaves them alone") {
  VtLogCapture capture("cUtWidget", LEV_CRITICAL);
  VtSoftKeyActivationHandler key(0x0100);
  LangCommandHandler lang(0x0FFFu);
  int told = 0;
  libbase::SlotRef<const CommandForwarder&> holder([&](const CommandForwarder&) { ++told; });
  {
    CommandForwarder forwarder;
    forwarder.destroyed.connect(&holder);
    forwarder.registerHandler(&key);
    forwarder.registerHandler(&key);
    LangCommandForwarder languages;
    languages.registerHandler(&lang);
  }
  CHECK(told == 1);
  CHECK(key.getObjectId() == 0x0100);
  CHECK(capture.lines() == std::vector<std::string>{
                               "~LangCommandForwarder: Handler list not empty. Check command handler clean up.",
                               "~CommandForwarder: Handler map not empty. Check command handler clean up."});

  // A clean one says nothing.
  { CommandForwarder clean; }
  CHECK(capture.lines().size() == 2);
}

TEST_CASE("the process-wide forwarders are one object each") {
  CHECK(&CommandForwarder::instance() == &CommandForwarder::instance());
  CHECK(&LangCommandForwarder::instance() == &LangCommandForwarder::instance());
}

}  // TEST_SUITE
