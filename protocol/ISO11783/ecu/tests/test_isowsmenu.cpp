// The working-set menu on the built-in pool over the stand-in VT: tables, history, the pool set-up, pages and selection, entries, access code, pointing, keys and buttons, touch mode, and the masked code in the receive log.
#include <doctest/doctest.h>

#include <algorithm>
#include <map>
#include <ostream>

#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenuState.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/tests/vtcFixture.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjBaseMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

using namespace vtctest;

namespace {

constexpr uint16_t kMenuMask = 1008;
constexpr uint32_t kCodeItem = 97;

// Keys of the pool.
constexpr uint16_t kDown = 5013, kEnter = 5014, kBack = 5015, kNoAction = 5016, kUp = 5018;

// Commands as text, printed in full when a check fails.
struct Lines : std::vector<std::string> {
  using std::vector<std::string>::vector;
};
std::ostream& operator<<(std::ostream& out, const Lines& lines) {
  out << "{";
  for (size_t i = 0; i < lines.size(); ++i) out << (i > 0 ? " | " : "") << lines[i];
  return out << "}";
}

void forgetMenu() {
  isowsmenustate::menu() = isowsmenustate::TMenu();
  isowsmenuInit();
}

// What the application gives the VT client: the menu in the pool, its mask's notices, and the
// VT input while the menu's mask is shown.
std::vector<uint8_t>& unconsumed() {
  static std::vector<uint8_t> codes;
  return codes;
}

TEcuCtrlApplication menuApplication() {
  TEcuCtrlApplication a = testApplication();
  a.applscrInit = [](bool) {
    commandSetMaskChangeHook([](uint16_t mask, TVtMaskChange& notice) {
      if (mask == kMenuMask) isowsmenuHandleInput(isowsmenuMaskChangeRecord(notice.phase));
    });
    return true;
  };
  a.applscrFinalizePool = [] {
    REQUIRE(isowsmenuSetupPool(op_ctrlGetObjectPool()));
    return true;
  };
  a.applscrVtInputHandler = [](TIsoCommand& r) {
    if (commandGetActiveMask() != kMenuMask || !isowsmenuHandleInput(r)) unconsumed().push_back(r.functionCode);
  };
  return a;
}

// The menu in the built-in pool on a VT of the given version, mask size, maker and language (the
// program's own language files).
struct MenuRig : Client {
  explicit MenuRig(uint8_t vtVersion = 4, uint16_t maskSize = 200, bool ownMakersVt = false, bool numbering = false,
                   const TVtLanguageRecord& language = vtLanguage())
      : Client(false) {
    forgetMenu();
    if (numbering) isowsmenuEnable(1);
    unconsumed().clear();
    op_ctrlSetPoolDescriptors(kCorrimalPoolDescriptors, kCorrimalPoolDescriptorCount);
    ecu_ctrlSetApplication(menuApplication());
    REQUIRE(ecu_ctrlInit(true, kIdentity));
    link = linkSlot();
    REQUIRE(link != nullptr);
    link->registered = true;
    if (ownMakersVt) link->vtName = TIsoName(0xA0001D00u, (uint32_t{isoOwnManufacturerCode()} << 21) | 0x1234u);
    TVtCapabilityRecord caps = vtCaps(vtVersion);
    caps.maskWidth = caps.maskHeight = maskSize;
    if (language.languageCode != kXlateEnglish) xlateSetBasePath(NOZZLE_LANGUAGE_DIR);
    vtArrives(language, caps);
    settle();
    REQUIRE(op_ctrlGetObjectPool() != nullptr);
    REQUIRE(op_ctrlGetObjectPool()->isOnVt());
    datastoreSetUint16(kCodeItem, 0);
  }
  ~MenuRig() { commandSetMaskChangeHook(nullptr); }

  ObjectPool* pool() const { return op_ctrlGetObjectPool(); }
  size_t mark() const { return link->sent.size(); }

  // The menu's objects by role, for reading the commands.
  std::map<uint16_t, std::string> names() const {
    const isowsmenustate::TMenu& m = isowsmenustate::menu();
    const isowsmenustate::TObjects& o = m.ids;
    std::map<uint16_t, std::string> n = {
        {o.titlePointer, "title"},   {o.navigationLayer, "nav"},  {o.selectionBar, "bar"},
        {o.listContainer, "list"},   {o.touchLayer, "touch"},     {o.upPointer, "up"},
        {o.downPointer, "down"},     {o.enterPointer, "enter"},   {o.codePopup, "code"},
        {o.codePopupKeys, "codekeys"}, {o.menuKeys, "menukeys"}, {o.infoPopup, "info"},
        {o.unlockedSymbol, "unlocked"}, {o.lockedSymbol, "locked"},
    };
    for (uint32_t r = 0; r < m.rowCount; ++r) {
      const std::string i = std::to_string(r);
      n[m.rows[r].rowContainer] = "row" + i;
      n[m.rows[r].textPointer] = "text" + i;
      n[m.rows[r].lockPointer] = "lock" + i;
      n[m.rows[r].button] = "button" + i;
      n[m.rows[r].buttonContents] = "contents" + i;
      n[m.rows[r].textContainer] = "plain" + i;
    }
    return n;
  }

  // The commands sent since the mark, as "what object value ...".
  Lines commands(size_t from) const {
    const auto n = names();
    auto name = [&n](uint32_t id) {
      const auto it = n.find(static_cast<uint16_t>(id));
      return it != n.end() ? it->second : std::to_string(id);
    };
    Lines out;
    for (size_t i = from; i < link->sent.size(); ++i) {
      TIsoCommand c;
      const Bytes& b = link->sent[i].data;
      if (b.empty() || isoCommandDecode(c, b.data(), b.size()) == 0) continue;
      switch (c.functionCode) {
        case IsoVtCode::kHideShowObject:
          out.push_back((c.hideShowObject.show ? "show " : "hide ") + name(c.hideShowObject.objectId));
          break;
        case IsoVtCode::kChangeNumericValue:
          out.push_back("number " + name(c.changeNumericValue.objectId) + " " + name(c.changeNumericValue.value));
          break;
        case IsoVtCode::kChangeChildPosition:
          out.push_back("position " + name(c.changeChildPosition.parentId) + " " + name(c.changeChildPosition.objectId) +
                        " " + std::to_string(c.changeChildPosition.x) + " " + std::to_string(c.changeChildPosition.y));
          break;
        case IsoVtCode::kSelectInputObject: out.push_back("select " + name(c.selectInputObject.objectId)); break;
        case IsoVtCode::kChangeActiveMask: out.push_back("mask " + std::to_string(c.changeActiveMask.maskId)); break;
        case IsoVtCode::kChangeSoftKeyMask:
          out.push_back("softkeys " + std::to_string(c.changeSoftKeyMask.maskId) + " " +
                        name(c.changeSoftKeyMask.softKeyMaskId));
          break;
        case IsoVtCode::kControlAudioSignal:
          out.push_back("audio " + std::to_string(c.controlAudioSignal.activations) + " " +
                        std::to_string(c.controlAudioSignal.frequency) + " " + std::to_string(c.controlAudioSignal.onTime) +
                        " " + std::to_string(c.controlAudioSignal.offTime));
          break;
        default: out.push_back("function " + std::to_string(c.functionCode)); break;
      }
      isoCommandRelease(c);
    }
    return out;
  }
  // The commands one step sends.
  template <typename F>
  Lines after(F step) {
    const size_t from = mark();
    step();
    return commands(from);
  }

  // The menu's mask as the application opens it, with the VT's notices.
  void open(uint32_t menu = kIsowsMenuMain) { REQUIRE(isowsmenuOpen(menu)); }
  static bool key(uint16_t id, uint8_t code = 0) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kSoftKeyActivation;
    r.keyActivation.objectId = id;
    r.keyActivation.activationCode = code;
    r.keyActivation.parentObjectId = kMenuMask;
    return isowsmenuHandleInput(r);
  }
  static bool button(uint16_t id, uint8_t code = 0) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kButtonActivation;
    r.keyActivation.objectId = id;
    r.keyActivation.activationCode = code;
    return isowsmenuHandleInput(r);
  }
  static bool point(uint16_t x, uint16_t y, uint8_t touch = 1) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kPointingEvent;
    r.pointingEvent.x = x;
    r.pointingEvent.y = y;
    r.pointingEvent.touchState = touch;
    return isowsmenuHandleInput(r);
  }
  static bool focus(uint16_t id, uint8_t selected = 1) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kVtSelectInputObject;
    r.vtSelectInputObject.objectId = id;
    r.vtSelectInputObject.selection = selected;
    return isowsmenuHandleInput(r);
  }
  static bool typed(uint32_t value) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kVtChangeNumericValue;
    r.vtChangeNumericValue.objectId = isowsmenuGetCodeInputId();
    r.vtChangeNumericValue.value = value;
    return isowsmenuHandleInput(r);
  }
  static bool escape(uint16_t id) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kVtEsc;
    r.vtEsc.objectId = id;
    return isowsmenuHandleInput(r);
  }
  static TIsoWsMenuStatus status() { return isowsmenuGetStatus(); }
  static std::vector<uint32_t> rowEntries() {
    std::vector<uint32_t> out;
    for (int32_t r = 0; r <= status().lastRow; ++r) out.push_back(isowsmenuGetRowEntry(static_cast<uint32_t>(r)));
    return out;
  }
};

}  // namespace

namespace doctest {
template <>
struct StringMaker<std::vector<uint16_t>> {
  static String convert(const std::vector<uint16_t>& v) {
    std::string text;
    for (uint16_t i : v) text += std::to_string(i) + " ";
    return text.c_str();
  }
};
}  // namespace doctest

namespace {

// A selection move: the bar to the row and, in mode 0, the VT's focus to the row's button.
Lines moveTo(int row) {
  return {"position nav bar 12 " + std::to_string(16 * row), "select button" + std::to_string(row)};
}

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("menu tables: the built-in ones hold together, each kind of fault is found") {
    TIsoWsMenuInfo info[2];
    uint32_t rows = 0;
    const int32_t layout[14] = {13, 0, 1, 2, 3, 4, 14, 5, 6, 7, 8, 9, 10, 11};
    REQUIRE(isowsmenuCheckTables(isowsmenuMenus(), isowsmenuEntries(), layout, info, rows));
    CHECK(rows == 7);
    CHECK(info[0].first == 1);
    CHECK(info[0].count == 5);
    CHECK(info[1].first == 7);
    CHECK(info[1].count == 7);
    CHECK(isowsmenuIndexOf(13) == 0);
    CHECK(isowsmenuIndexOf(14) == 1);
    CHECK(isowsmenuIndexOf(16) == -1);

    std::vector<TIsoWsMenuEntry> entries(isowsmenuEntries(), isowsmenuEntries() + 12);
    std::vector<TIsoWsMenuDef> menus(isowsmenuMenus(), isowsmenuMenus() + 2);
    struct TCase {
      const char* what;
      std::function<void(std::vector<TIsoWsMenuEntry>&, std::vector<TIsoWsMenuDef>&, std::vector<int32_t>&)> change;
    };
    const TCase faults[] = {
        {"an entry numbered unlike its index", [](auto& e, auto&, auto&) { e[7].number = 8; }},
        {"the menus' records swapped", [](auto&, auto& m, auto&) { std::swap(m[0], m[1]); }},
        {"a layout that starts with an entry", [](auto&, auto&, auto& l) { l[0] = 0; }},
        {"an entry value of 12", [](auto&, auto&, auto& l) { l[3] = 12; }},
        {"a negative entry value", [](auto&, auto&, auto& l) { l[9] = -1; }},
    };
    for (const TCase& f : faults) {
      CAPTURE(f.what);
      auto e = entries;
      auto m = menus;
      std::vector<int32_t> l(layout, layout + 14);
      f.change(e, m, l);
      CHECK_FALSE(isowsmenuCheckTables(m.data(), e.data(), l.data(), info, rows));
    }
    // Empty positions are allowed and still count as rows.
    std::vector<int32_t> gaps(layout, layout + 14);
    gaps[2] = 16;
    gaps[13] = 16;
    CHECK(isowsmenuCheckTables(menus.data(), entries.data(), gaps.data(), info, rows));
    CHECK(rows == 7);
  }

  TEST_CASE("history: a ring of 50 records, the oldest overwritten, the marker below the newest") {
    forgetMenu();
    CHECK_FALSE(isowsmenuPush(15, 0));
    CHECK_FALSE(isowsmenuPush(13, 12));
    CHECK_FALSE(isowsmenuPush(13, -1));
    for (int i = 0; i < 51; ++i) REQUIRE(isowsmenuPush(i % 2 == 0 ? 13 : 14, i % 12));
    CHECK(isowsmenuPeek() == 13);  // the 51st, pushed last
    std::vector<uint32_t> popped;
    for (int i = 0; i < 50; ++i) popped.push_back(isowsmenuPop());
    // Pushes 51 down to 2: the first one was overwritten by the 51st.
    for (int i = 0; i < 50; ++i) CHECK(popped[static_cast<size_t>(i)] == ((50 - i) % 2 == 0 ? 13u : 14u));
    // Every record is dropped now: what is left reads as the marker.
    CHECK(isowsmenuPop() == kIsowsMenuNoEntry);
    forgetMenu();
  }

  TEST_CASE("a pool without the menu's mask or its back key is refused before anything is changed") {
    forgetMenu();
    CHECK_FALSE(isowsmenuSetupPool(nullptr));
    ObjectPool pool(0, 100, true);
    pool.CreateNewObjectList(10);
    CHECK_FALSE(isowsmenuSetupPool(&pool));  // neither
    new isoobjDataMask(&pool, kMenuMask, kIsoNoObject, 1);
    pool.MergeNewObjects();
    CHECK_FALSE(isowsmenuSetupPool(&pool));  // no back key
    CHECK(pool.GetObject(kMenuMask, kIsoAnyType) != nullptr);  // still in the object list
    CHECK(pool.GetNewObjectTotal() == 0);
    forgetMenu();
  }

  TEST_CASE("setting up the pool: the menu's mask, keys, rows and pop-ups, and icons on the menu's keys") {
    MenuRig rig;
    ObjectPool* pool = rig.pool();
    const isowsmenustate::TMenu& m = isowsmenustate::menu();
    const auto* mask = dynamic_cast<isoobjBaseMask*>(pool->GetObject(kMenuMask, kIsoAnyType));
    REQUIRE(mask != nullptr);
    CHECK(mask->GetSoftKeyMask() == m.ids.menuKeys);
    const auto* keys = dynamic_cast<isobaseChild*>(pool->GetObject(m.ids.menuKeys, kIsoAnyType));
    REQUIRE(keys != nullptr);
    std::vector<uint16_t> keyList;
    for (uint32_t i = 0; i < keys->GetChildCount(); ++i) keyList.push_back(keys->GetChildAt(i));
    // The menu's five keys, then blank ones to fill the VT's six.
    CHECK(keyList == std::vector<uint16_t>{27013, kBack, m.ids.enterPointer, m.ids.upPointer, m.ids.downPointer, 5006});
    CHECK(m.rowCount == 7);
    for (uint32_t r = 0; r < 7; ++r) {
      CAPTURE(r);
      CHECK(pool->GetObject(m.rows[r].button, kIsoAnyType) != nullptr);
      CHECK(pool->GetObject(m.rows[r].onShowMacro, kIsoAnyType) != nullptr);
    }
    const auto* popup = dynamic_cast<isoobjContainer*>(pool->GetObject(isowsmenuGetCodePopupId(), kIsoAnyType));
    REQUIRE(popup != nullptr);
    CHECK(popup->IsHidden());
    CHECK(pool->GetObject(isowsmenuGetCodeInputId(), kIsoAnyType) != nullptr);
    // The back, up, down and enter keys and both symbols carry their icons.
    for (uint16_t id : {kBack, kUp, kDown, kEnter, m.ids.unlockedSymbol, m.ids.lockedSymbol}) {
      CAPTURE(id);
      const auto* target = dynamic_cast<isobaseChild*>(pool->GetObject(id, kIsoAnyType));
      REQUIRE(target != nullptr);
      bool picture = false;
      for (uint32_t i = 0; i < target->GetChildCount(); ++i)
        picture = picture || pool->GetObject(target->GetChildAt(i), isoobjPictureGraphic::kType) != nullptr;
      CHECK(picture);
    }
  }

  TEST_CASE("the access-code pop-up says what to type - in the size of the menu's entries on the VT") {
    for (const uint16_t maskSize : {uint16_t{200}, uint16_t{480}}) {
      CAPTURE(maskSize);
      MenuRig rig(4, maskSize);
      ObjectPool* pool = rig.pool();
      const auto* popup = pool->getObject<isoobjContainer>(isowsmenuGetCodePopupId());
      const auto* input = pool->getObject<isoobjInputNumber>(isowsmenuGetCodeInputId());
      const auto* entry = pool->getObject<isoobjOutputString>(11089);  // "Machine Setup"
      REQUIRE(popup != nullptr);
      REQUIRE(input != nullptr);
      REQUIRE(entry != nullptr);
      const auto* font = pool->getObject<isoobjFontAttrib>(isowsmenustate::menu().ids.menuFont);
      const auto* entryFont = pool->getObject<isoobjFontAttrib>(entry->GetFontAttributes());
      REQUIRE(font != nullptr);
      REQUIRE(entryFont != nullptr);
      CHECK(font->GetCharHeight() == entryFont->GetCharHeight());
      CHECK(input->GetWidth() >= 4 * font->GetCharWidth());
      CHECK(input->GetHeight() == font->GetCharHeight());
      // The prompt, in the same font, left of the input.
      const isoobjOutputString* prompt = nullptr;
      TIsoPos promptAt, inputAt;
      for (uint32_t i = 0; i < popup->GetChildCount(); ++i) {
        TIsoPos at;
        const uint16_t id = popup->GetChildAt(i, &at);
        if (id == isowsmenuGetCodeInputId()) inputAt = at;
        if (const auto* text = pool->getObject<isoobjOutputString>(id)) {
          prompt = text;
          promptAt = at;
        }
      }
      REQUIRE(prompt != nullptr);
      const uint8_t* value = prompt->GetValue();
      REQUIRE(value != nullptr);
      CHECK(std::string(reinterpret_cast<const char*>(value), prompt->GetLength()) == "Access code:");
      CHECK(prompt->GetFontAttributes() == isowsmenustate::menu().ids.menuFont);
      CHECK(promptAt.x + prompt->GetWidth() <= inputAt.x);
      CHECK(inputAt.x + input->GetWidth() < popup->GetWidth());
      forgetMenu();
    }
  }

  TEST_CASE("opening a menu: a fixed few commands, the first entry current, the selection wraps at both ends") {
    MenuRig rig;
    const Lines page = rig.after([&] { rig.open(); });
    Lines expected = {"number title 11075", "hide row0",     "number text0 11089", "number text1 11090",
                      "number text2 11094", "number lock3 locked", "number text3 11092", "number text4 11083",
                      "show row4"};
    for (const std::string& l : moveTo(0)) expected.push_back(l);
    expected.push_back("show bar");
    // Entering the mask (before the mask change goes out): the mode, here 0, and the rows' form.
    for (const char* l : {"position list touch -250 0", "show bar", "number up 5018", "number down 5013",
                          "number enter 5014"})
      expected.push_back(l);
    for (int r = 0; r < 7; ++r) {
      expected.push_back("hide contents" + std::to_string(r));
      expected.push_back("show plain" + std::to_string(r));
    }
    // After the mask change: the focus once more.
    expected.push_back("mask 1008");
    for (const std::string& l : moveTo(0)) expected.push_back(l);
    CHECK(page == expected);
    CHECK(rig.status().menu == kIsowsMenuMain);
    CHECK(rig.status().entry == 0);
    CHECK(rig.status().lastRow == 4);
    CHECK(rig.rowEntries() == std::vector<uint32_t>{0, 1, 2, 3, 4});

    // Down and up move the selection with two commands each, wrapping at both ends.
    struct TMove {
      uint16_t key;
      int row;
    };
    for (const TMove mv : {TMove{kDown, 1}, TMove{kDown, 2}, TMove{kUp, 1}, TMove{kUp, 0}, TMove{kUp, 4},
                           TMove{kDown, 0}}) {
      CAPTURE(mv.row);
      CHECK(rig.after([&] { CHECK(MenuRig::key(mv.key)); }) == moveTo(mv.row));
      CHECK(rig.status().selectedRow == mv.row);
      CHECK(rig.status().entry == isowsmenuGetRowEntry(static_cast<uint32_t>(mv.row)));
    }
    // Rebuilding the page keeps the current entry.
    REQUIRE(MenuRig::key(kDown));
    REQUIRE(MenuRig::key(kDown));
    rig.after([&] { isowsmenustate::buildPage(); });
    CHECK(rig.status().entry == 2);
    CHECK(rig.status().selectedRow == 2);
    CHECK_FALSE(isowsmenuOpen(15));
  }

  TEST_CASE("a pool destroyed under the live menu is let go with its objects: nothing is sent until the next pool - where the menu works again") {
    MenuRig rig;
    rig.open();
    REQUIRE(MenuRig::key(kDown));
    // The client starts over inside the program: its pools go, the menu stays.
    op_ctrlReset();
    REQUIRE(rig.pool() == nullptr);
    CHECK(isowsmenustate::menu().pool == nullptr);
    CHECK(isowsmenuGetRowButton(0) == kIsoNoObject);
    CHECK(isowsmenuGetCodeInputId() == kIsoNoObject);
    // The program goes on using the menu: nothing reads the freed pool, nothing goes out.
    const Lines meanwhile = rig.after([] {
      CHECK_FALSE(isowsmenuOpen(kIsowsMenuMain));
      CHECK(isowsmenuHandleInput(isowsmenuMaskChangeRecord(kMaskPhaseEnter)));
      CHECK_FALSE(MenuRig::key(kDown));
      CHECK_FALSE(MenuRig::point(100, 60));
      isowsmenuSetMode(0);
      isowsmenuRefreshNumbers();
    });
    CHECK(meanwhile.empty());

    // The next upload sets the menu up in the new pool, and it runs there as before.
    rig.vtLeaves();
    rig.settle();
    TVtCapabilityRecord caps = vtCaps(4);
    caps.maskWidth = caps.maskHeight = 200;
    rig.vtArrives(vtLanguage(), caps);
    rig.settle();
    REQUIRE(rig.pool() != nullptr);
    CHECK(isowsmenustate::menu().pool == rig.pool());
    const Lines page = rig.after([&] { rig.open(); });
    REQUIRE(!page.empty());
    CHECK(page[0] == "number title 11075");
    CHECK(std::find(page.begin(), page.end(), "mask 1008") != page.end());
    CHECK(rig.after([] { CHECK(MenuRig::key(kDown)); }) == moveTo(1));
    CHECK(rig.pool()->GetObject(isowsmenuGetRowButton(1), kIsoAnyType) != nullptr);
  }

  TEST_CASE("numbering: each title and entry in a container of its own with the number in front, the titles' numbers realigned") {
    // In German, whose titles are not as long as the pool's own English ones.
    MenuRig rig(4, 200, false, true, vtLanguage('d', 'e'));
    ObjectPool* pool = rig.pool();
    const isowsmenustate::TObjects& o = isowsmenustate::menu().ids;
    struct TNumbered {
      uint16_t container;
      uint16_t text;  // the title or entry object (or the Output String an entry's pointer shows)
      const char* number;
    };
    auto shownBy = [pool](uint16_t id) {
      const auto* pointer = pool->getObject<isoobjObjPointer>(id);
      return pointer != nullptr ? pointer->GetValue() : id;
    };
    const TNumbered cases[] = {
        {o.numberedTitles[0], 11075, "01"},
        {o.numberedTitles[1], 11068, "02"},
        {o.numberedEntries[0], shownBy(11089), "10"},
        {o.numberedEntries[3], shownBy(11092), "11"},
        {o.numberedEntries[11], shownBy(11093), "26"},
    };
    for (const TNumbered& c : cases) {
      CAPTURE(c.number);
      const auto* box = pool->getObject<isoobjContainer>(c.container);
      REQUIRE(box != nullptr);
      REQUIRE(box->GetChildCount() == 2);
      const auto* field = pool->getObject<isoobjOutputString>(box->GetChildAt(0));
      REQUIRE(field != nullptr);
      const auto* number = pool->getObject<isoobjStringVariable>(field->GetVariableReference());
      REQUIRE(number != nullptr);
      CHECK(std::string(reinterpret_cast<const char*>(number->getValue()), number->getLength()) == c.number);
      CHECK(box->GetChildAt(1) == c.text);
    }
    // A page shows the numbered containers in place of the texts.
    const Lines page = rig.after([&] { rig.open(); });
    REQUIRE(!page.empty());
    CHECK(page[0] == "number title " + std::to_string(o.numberedTitles[0]));
    CHECK(std::find(page.begin(), page.end(), "number text3 " + std::to_string(o.numberedEntries[3])) != page.end());
    // Realigning puts each title's number where the set-up did, centred with the text the title
    // shows (its language text): one command each.
    const Lines moved = rig.after([] { isowsmenuRefreshNumbers(); });
    REQUIRE(moved.size() == 2);
    for (uint32_t k = 0; k < 2; ++k) {
      TIsoPos built;
      const uint16_t number = pool->getObject<isoobjContainer>(o.numberedTitles[k])->GetChildAt(0, &built);
      CHECK(built.x > 0);
      CHECK(moved[k] == "position " + std::to_string(o.numberedTitles[k]) + " " + std::to_string(number) + " " +
                            std::to_string(built.x) + " 0");
    }
    forgetMenu();
  }

  TEST_CASE("an empty position hides its entry: Main without entry 1 shows four rows") {
    MenuRig rig;
    CHECK_FALSE(isowsmenuSetEntryType(15, 0, 1));
    CHECK_FALSE(isowsmenuSetEntryType(13, 5, 1));  // Main has five positions
    CHECK_FALSE(isowsmenuSetEntryType(13, 1, 12));
    REQUIRE(isowsmenuSetEntryType(13, 1, 16));
    const Lines page = rig.after([&] { rig.open(); });
    CHECK(rig.rowEntries() == std::vector<uint32_t>{0, 2, 3, 4});
    CHECK(std::find(page.begin(), page.end(), "show row3") != page.end());
    CHECK(std::find(page.begin(), page.end(), "number text1 11094") != page.end());
    REQUIRE(MenuRig::key(kUp));
    CHECK(rig.status().selectedRow == 3);
    // Help lists an entry twice if told to.
    REQUIRE(isowsmenuSetEntryType(14, 6, 0));
    rig.open(kIsowsMenuHelp);
    CHECK(rig.rowEntries() == std::vector<uint32_t>{5, 6, 7, 8, 9, 10, 0});
    REQUIRE(isowsmenuSetEntryType(13, 1, 1));
    REQUIRE(isowsmenuSetEntryType(14, 6, 11));
  }

  TEST_CASE("entries open their mask or the other menu, back returns to the entry and finally leaves the menu") {
    MenuRig rig;
    const uint16_t home = commandGetActiveMask();
    REQUIRE(home != kMenuMask);
    rig.open();
    // Help from Main, and back to Main with Help selected.
    REQUIRE(MenuRig::key(kUp));  // row 4, entry 4
    Lines lines = rig.after([&] { REQUIRE(MenuRig::key(kEnter)); });
    CHECK(lines.front() == "number title 11068");
    CHECK(rig.status().menu == kIsowsMenuHelp);
    CHECK(rig.status().entry == 5);
    CHECK(rig.rowEntries() == std::vector<uint32_t>{5, 6, 7, 8, 9, 10, 11});
    REQUIRE(MenuRig::key(kBack));
    CHECK(rig.status().menu == kIsowsMenuMain);
    CHECK(rig.status().entry == 4);
    CHECK(rig.status().selectedRow == 4);

    // An entry's mask, and the way back to the entry it was opened from.
    REQUIRE(MenuRig::key(kDown));  // wraps to row 0, entry 0
    REQUIRE(MenuRig::key(kDown));  // entry 1
    lines = rig.after([&] { REQUIRE(MenuRig::key(kEnter)); });
    CHECK(std::find(lines.begin(), lines.end(), "mask 1022") != lines.end());
    CHECK(commandGetActiveMask() == 1022);
    lines = rig.after([&] { REQUIRE(commandShowPreviousMask()); });
    CHECK(commandGetActiveMask() == kMenuMask);
    CHECK(rig.status().entry == 1);
    CHECK(rig.status().selectedRow == 1);

    // Back at the start of this visit meets its marker and leaves the menu's mask.
    lines = rig.after([&] { REQUIRE(MenuRig::key(kBack)); });
    CHECK(std::find(lines.begin(), lines.end(), "mask 1008") == lines.end());
    CHECK(commandGetActiveMask() == home);
    CHECK(lines == Lines{"mask " + std::to_string(home)});
  }

  TEST_CASE("back to the menu from a screen it did not open: the menu as it was left - its own back key still works") {
    MenuRig rig;
    const uint16_t home = commandGetActiveMask();
    REQUIRE(home != kMenuMask);
    rig.open();
    uint32_t menuLeft = kIsowsMenuMain, entryLeft = 1;
    SUBCASE("left from Main") {
      REQUIRE(MenuRig::key(kDown));  // entry 1
    }
    SUBCASE("left from Help") {
      REQUIRE(MenuRig::key(kUp));     // entry 4, Help
      REQUIRE(MenuRig::key(kEnter));  // the Help page, entry 5
      REQUIRE(MenuRig::key(kDown));   // entry 6
      menuLeft = kIsowsMenuHelp;
      entryLeft = 6;
    }
    // The application shows a screen of its own over the menu, and goes back from it.
    REQUIRE(commandChangeActiveMask(1003));
    const Lines lines = rig.after([&] { REQUIRE(commandShowPreviousMask()); });
    CHECK(commandGetActiveMask() == kMenuMask);
    // Only the menu's mask is shown: not the one below it for a moment.
    CHECK(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("mask ", 0) == 0; }) == 1);
    CHECK(std::find(lines.begin(), lines.end(), "mask 1008") != lines.end());
    CHECK(rig.status().menu == menuLeft);
    CHECK(rig.status().entry == entryLeft);
    // The menu's own back key walks its history as before and finally leaves the menu.
    if (menuLeft == kIsowsMenuHelp) {
      REQUIRE(MenuRig::key(kBack));
      CHECK(rig.status().menu == kIsowsMenuMain);
      CHECK(rig.status().entry == 4);
    }
    CHECK(rig.after([&] { REQUIRE(MenuRig::key(kBack)); }) == Lines{"mask " + std::to_string(home)});
    CHECK(commandGetActiveMask() == home);
  }

  TEST_CASE("access code: none set acts at once, otherwise the pop-up, which a wrong code or ESC closes and the right code passes") {
    MenuRig rig;
    rig.open();
    REQUIRE(MenuRig::key(kDown));
    REQUIRE(MenuRig::key(kDown));
    REQUIRE(MenuRig::key(kDown));  // row 3: "OEM Settings"
    const int16_t popupX = isowsmenustate::menu().popupX;
    const int16_t popupY = static_cast<int16_t>(16 * 3 + isowsmenustate::menu().popupYOffset);
    const Lines popup = {"position nav code " + std::to_string(popupX) + " " + std::to_string(popupY),
                         "softkeys 1008 codekeys", "show code"};
    const Lines closed = {"softkeys 1008 menukeys", "hide code"};

    SUBCASE("no code set") {
      const Lines lines = rig.after([&] { REQUIRE(MenuRig::key(kEnter)); });
      CHECK(std::find(lines.begin(), lines.end(), "mask 1009") != lines.end());
    }
    SUBCASE("a wrong code, ESC and the pop-up's key close it; the right one opens the entry") {
      datastoreSetUint16(kCodeItem, 4711);
      CHECK(rig.after([&] { REQUIRE(MenuRig::key(kEnter)); }) == popup);
      CHECK(rig.status().popupShown);
      CHECK(rig.after([&] { REQUIRE(MenuRig::point(100, 30)); }).empty());  // no touches while it is up
      CHECK(rig.after([&] { REQUIRE(MenuRig::typed(4712)); }) == closed);
      CHECK_FALSE(rig.status().popupShown);
      CHECK(commandGetActiveMask() == kMenuMask);
      REQUIRE(MenuRig::key(kEnter));
      CHECK(rig.after([&] { REQUIRE(MenuRig::escape(isowsmenuGetCodeInputId())); }) == closed);
      REQUIRE(MenuRig::key(kEnter));
      CHECK(rig.after([&] { REQUIRE(MenuRig::key(isowsmenustate::menu().ids.codePopupKey)); }) == closed);
      CHECK(rig.after([&] { REQUIRE(MenuRig::escape(1234)); }).empty());  // another input's ESC
      REQUIRE(MenuRig::key(kEnter));
      const Lines lines = rig.after([&] { REQUIRE(MenuRig::typed(4711)); });
      CHECK(Lines(lines.begin(), lines.begin() + 2) == closed);
      CHECK(std::find(lines.begin(), lines.end(), "mask 1009") != lines.end());
      // Unlocked until the next pool: the way back shows the open padlock, enter acts at once.
      const Lines back = rig.after([&] { REQUIRE(commandShowPreviousMask()); });
      CHECK(std::find(back.begin(), back.end(), "number lock3 unlocked") != back.end());
      const Lines again = rig.after([&] { REQUIRE(MenuRig::key(kEnter)); });
      CHECK(std::find(again.begin(), again.end(), "mask 1009") != again.end());
    }
  }

  TEST_CASE("pointing: a press inside a row of the page without a pop-up clicks, selects and acts") {
    // A 200-pixel mask: VT pixels are design units; the list starts 16 right of and 20 below the
    // mask's corner, rows 16 high.
    struct TCase {
      const char* what;
      uint16_t x, y;
      uint8_t touch;
      int row;  // -1: nothing happens
    };
    const TCase cases[] = {
        {"first pixel of the list", 17, 21, 1, 0},
        {"row 2, touch state not sent", 100, 20 + 32 + 5, 0xFF, 2},
        {"the last column", 195, 21, 1, 0},
        {"one column further", 196, 21, 1, -1},
        {"left of the list", 16, 40, 1, -1},
        {"above the list", 100, 20, 1, -1},
        {"below the last row", 100, 20 + 16 * 5 + 1, 1, -1},
        {"released", 100, 40, 0, -1},
        {"held", 100, 40, 2, -1},
    };
    MenuRig rig;
    for (const TCase& c : cases) {
      CAPTURE(c.what);
      rig.open();
      const Lines lines = rig.after([&] { CHECK(MenuRig::point(c.x, c.y, c.touch)); });
      if (c.row < 0) {
        CHECK(lines.empty());
        continue;
      }
      REQUIRE(lines.size() >= 4);
      CHECK(lines[0] == "audio 1 1000 25 0");
      CHECK(Lines(lines.begin() + 1, lines.begin() + 3) == moveTo(c.row));
      const uint16_t mask = isowsmenuEntries()[isowsmenuGetRowEntry(static_cast<uint32_t>(c.row))].dataMask;
      CHECK(lines[3] == "mask " + std::to_string(mask));
    }
  }

  TEST_CASE("pointing on a scaled mask reads the row through the mask's scale") {
    MenuRig rig(4, 480);
    const float f = rig.pool()->GetObjectScale(kMenuMask).factor;
    REQUIRE(f > 2.0f);
    rig.open();
    // The middle of row 3 in design units, in VT pixels.
    const auto at = [f](float design) { return static_cast<uint16_t>(design * f + 0.5f); };
    const Lines lines = rig.after([&] { REQUIRE(MenuRig::point(at(16 + 90), at(20 + 16 * 3 + 8))); });
    REQUIRE(lines.size() >= 3);
    CHECK(lines[0] == "audio 1 1000 25 0");
    CHECK(lines[2] == "select button3");
    CHECK(rig.status().selectedRow == 3);
  }

  TEST_CASE("keys and buttons: released ones only, rows' buttons only, unknown keys and other messages are not consumed") {
    MenuRig rig;
    rig.open();
    for (uint8_t code : {1, 2, 3}) {
      CAPTURE(code);
      CHECK(rig.after([&] { CHECK(MenuRig::key(kDown, code)); }).empty());
      CHECK(rig.after([&] { CHECK(MenuRig::button(isowsmenuGetRowButton(1), code)); }).empty());
    }
    CHECK(rig.after([&] { CHECK(MenuRig::key(kNoAction)); }).empty());
    CHECK(rig.after([&] { CHECK(MenuRig::button(kDown)); }).empty());
    CHECK_FALSE(MenuRig::key(1234));
    TIsoCommand other;
    other.functionCode = IsoVtCode::kVtChangeActiveMask;
    CHECK_FALSE(isowsmenuHandleInput(other));

    // The VT's own focus moves the selection without sending the focus back.
    CHECK(rig.after([&] { CHECK(MenuRig::focus(isowsmenuGetRowButton(2))); }) == Lines{"position nav bar 12 32"});
    CHECK(rig.status().entry == 2);
    CHECK(rig.after([&] { CHECK(MenuRig::focus(isowsmenuGetRowButton(3), 0)); }).empty());  // deselected
    CHECK(rig.after([&] { CHECK(MenuRig::focus(kDown)); }).empty());
    // A row's button acts on the current entry.
    const Lines lines = rig.after([&] { CHECK(MenuRig::button(isowsmenuGetRowButton(2))); });
    CHECK(std::find(lines.begin(), lines.end(), "mask 1014") != lines.end());

    // Over the VT: keys of the menu's mask are taken, others reach the application.
    rig.open();
    TIsoCommand r;
    r.functionCode = IsoVtCode::kSoftKeyActivation;
    r.keyActivation.objectId = 1234;
    r.keyActivation.parentObjectId = kMenuMask;
    rig.vt.respond(*rig.link, r);
    r.keyActivation.objectId = kDown;
    rig.vt.respond(*rig.link, r);
    rig.settle();
    CHECK(unconsumed() == std::vector<uint8_t>{IsoVtCode::kSoftKeyActivation});
    CHECK(rig.status().selectedRow == 1);
  }

  TEST_CASE("the maker's own VT below version 4 puts the menu into touch mode for the run") {
    {
      MenuRig other(3, 200, false);  // another maker's VT of version 3
      other.open();
      CHECK(other.status().mode == 0);
    }
    MenuRig rig(3, 200, true);
    // The first visit's page was built in mode 0; entering the mask switches.
    Lines lines = rig.after([&] { rig.open(); });
    auto mode = std::find(lines.begin(), lines.end(), "position list touch 0 0");
    REQUIRE(lines.end() - mode >= 5);
    CHECK(Lines(mode, mode + 5) ==
          Lines{"position list touch 0 0", "hide bar", "number up 5006", "number down 5006", "number enter 5006"});
    for (int r = 0; r < 7; ++r) {
      const std::string i = std::to_string(r);
      CHECK(std::find(lines.begin(), lines.end(), "show contents" + i) != lines.end());
      CHECK(std::find(lines.begin(), lines.end(), "hide plain" + i) != lines.end());
    }
    // From then on: no selection bar and no focus.
    lines = rig.after([&] { rig.open(); });
    CHECK(std::count(lines.begin(), lines.end(), "show bar") == 0);
    CHECK(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("select ", 0) == 0; }) == 0);
    CHECK(rig.status().mode == 1);
    // Touching a row's button selects it (no focus in this mode) and acts.
    const Lines touched = rig.after([&] { CHECK(MenuRig::button(isowsmenuGetRowButton(2))); });
    REQUIRE(touched.size() >= 2);
    CHECK(touched[0] == "position nav bar 12 32");
    CHECK(touched[1] == "mask 1014");
    // Asked for mode 0 again, the menu keeps mode 1 on this VT.
    isowsmenuSetMode(0);
    CHECK(rig.status().mode == 1);
  }

  TEST_CASE("the typed access code never shows in the receive log, other values do") {
    struct TCapture : CDebugOutput {
      std::vector<std::string> lines;
      void write(const CDebugMsg& msg) override { lines.push_back(msg.message); }
      void flush() override {}
    };
    MenuRig rig;
    rig.open();
    datastoreSetUint16(kCodeItem, 0x2A2B);
    REQUIRE(MenuRig::key(kDown));
    REQUIRE(MenuRig::key(kDown));
    REQUIRE(MenuRig::key(kDown));
    REQUIRE(MenuRig::key(kEnter));
    auto capture = std::make_shared<TCapture>();
    Cdebug& debug = Cdebug::getInstance();
    debug.setOutput(capture);
    debug.setRuleLevel("cEvent", LEV_INFO, true);
    TIsoCommand r;
    r.functionCode = IsoVtCode::kVtChangeNumericValue;
    r.vtChangeNumericValue.objectId = 0x0304;
    r.vtChangeNumericValue.value = 0x0A0B0C0D;
    rig.vt.respond(*rig.link, r);
    r.vtChangeNumericValue.objectId = isowsmenuGetCodeInputId();
    r.vtChangeNumericValue.value = 0x2A2B;
    rig.vt.respond(*rig.link, r);
    rig.settle();
    debug.flush();
    debug.setRuleLevel("cEvent", LEV_INFO, false);
    debug.setOutput(nullptr);
    std::vector<std::string> received;
    for (const std::string& l : capture->lines)
      if (l.rfind("pgn = 58880 d[0..7] = 0x5", 0) == 0) received.push_back(l);
    const uint16_t input = isowsmenuGetCodeInputId();
    char own[96];
    std::snprintf(own, sizeof own, "pgn = 58880 d[0..7] = 0x5 0x%x 0x%x 0xff ** ** ** **", input & 0xFF, input >> 8);
    CHECK(received == std::vector<std::string>{"pgn = 58880 d[0..7] = 0x5 0x4 0x3 0xff 0xd 0xc 0xb 0xa", own});
    CHECK(commandGetActiveMask() == 1009);  // the code went through all the same
  }
}
