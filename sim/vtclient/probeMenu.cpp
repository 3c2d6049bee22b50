// The probe's working-set menu and its graphics commands: the menu in the built-in pool, the keys that open and leave it, and frames, pictures and icons sent as sub pools.
#include "sim/vtclient/probeMenu.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/src/datastore/datastore.h"
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"
#include "protocol/ISO11783/ecu/src/isows/isowsIcons.h"
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace probe {

namespace {

constexpr uint32_t kAccessCodeItem = 97;
constexpr uint16_t kHomeMask = 1002;
constexpr uint16_t kHomeKey = 5007;  // shown through the home pointer on every mask
constexpr uint16_t kMenuKey = 5014;  // on the other masks: opens the menu
constexpr uint16_t kBackKey = 5015;  // on the other masks: back to the mask shown before
constexpr uint8_t kReleased = 0;

void say(const std::string& text) {
  std::printf("vtclient: %s\n", text.c_str());
  std::fflush(stdout);
}

bool released(const TIsoCommand& r, uint16_t key) {
  return r.functionCode == IsoVtCode::kSoftKeyActivation && r.keyActivation.objectId == key &&
         r.keyActivation.activationCode == kReleased;
}

std::string menuStatus() {
  const TIsoWsMenuStatus s = isowsmenuGetStatus();
  std::string rows, buttons;
  for (int32_t r = 0; r <= s.lastRow; ++r) {
    rows += (r > 0 ? "," : "") + std::to_string(isowsmenuGetRowEntry(static_cast<uint32_t>(r)));
    buttons += (r > 0 ? "," : "") + std::to_string(isowsmenuGetRowButton(static_cast<uint32_t>(r)));
  }
  char text[300];
  std::snprintf(text, sizeof text,
                "menu %u entry %u row %d last %d mode %u popup %d rows %s buttons %s code-input %u code-popup %u",
                s.menu, s.entry, s.selectedRow, s.lastRow, s.mode, s.popupShown ? 1 : 0, rows.c_str(), buttons.c_str(),
                isowsmenuGetCodeInputId(), isowsmenuGetCodePopupId());
  return text;
}

// Per-mille ticks ended by 0: "250,500,750", or "-" for none.
bool ticks(const std::string& text, std::vector<uint16_t>& out) {
  out.clear();
  if (text != "-") {
    const char* p = text.c_str();
    while (*p != '\0') {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      if (end == p || v < 1 || v > 65535) return false;
      out.push_back(static_cast<uint16_t>(v));
      p = *end == ',' ? end + 1 : end;
      if (*end != ',' && *end != '\0') return false;
    }
  }
  out.push_back(0);
  return true;
}

bool readNumber(std::istringstream& in, long low, long high, long& out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  out = std::strtol(word.c_str(), &end, 0);
  return end != word.c_str() && *end == '\0' && out >= low && out <= high;
}

// Builds into the pool on the VT; every object it made, and the one it changed, go with the next
// sub pool.
template <typename F>
bool graphics(uint16_t changed, std::string& answer, F build) {
  ObjectPool* pool = op_ctrlGetObjectPool();
  if (pool == nullptr || !pool->isOnVt()) {
    answer = "no pool on the VT";
    return false;
  }
  std::vector<bool> had(0x10000, false);
  for (uint32_t id = 0; id < kIsoNoObject; ++id)
    had[id] = isoobjGetObject(pool, static_cast<uint16_t>(id), kIsoAnyType) != nullptr;
  pool->CreateNewObjectList(100);
  const bool ok = build(pool);
  pool->MergeNewObjects();
  uint32_t made = 0;
  for (uint32_t id = 0; id < kIsoNoObject; ++id) {
    if (had[id] || isoobjGetObject(pool, static_cast<uint16_t>(id), kIsoAnyType) == nullptr) continue;
    pool->AddPendingUploadId(static_cast<uint16_t>(id));
    ++made;
  }
  if (made > 0 && changed != kIsoNoObject) pool->AddPendingUploadId(changed);
  answer = std::string(ok ? "made" : "failed after") + " " + std::to_string(made) + " objects for " +
           std::to_string(changed) + ", sent with the next sub pool";
  return ok;
}

bool frame(std::istringstream& in, std::string& answer) {
  std::string kind, xs = "-", ys = "-";
  long container = 0, fill = kIsoNoObject;
  if (!(in >> kind) || !readNumber(in, 0, 65534, container)) {
    answer = "frame takes KIND CONTAINER [X-TICKS [Y-TICKS [FILL]]]";
    return false;
  }
  in >> xs >> ys;
  std::string fillText;
  if (in >> fillText) fill = std::strtol(fillText.c_str(), nullptr, 0);
  std::vector<uint16_t> x, y;
  if (!ticks(xs, x) || !ticks(ys, y)) {
    answer = "ticks are per-mille values 1 to 1000 separated by commas, or -";
    return false;
  }
  const uint16_t id = static_cast<uint16_t>(container), f = static_cast<uint16_t>(fill);
  return graphics(id, answer, [&](ObjectPool* pool) {
    if (kind == "chart") return isowsBuildChartFrame(pool, id, x.data(), y.data());
    if (kind == "chart-alt") return isowsBuildChartFrameAlt(pool, id, x.data(), y.data());
    if (kind == "a") return isowsBuildPanelFrameA(pool, id, x.data(), y.data(), f);
    if (kind == "b") return isowsBuildPanelFrameB(pool, id, x.data(), y.data(), f);
    if (kind == "c") return isowsBuildPanelFrameC(pool, id, x.data(), y.data(), f);
    if (kind == "d") return isowsBuildPanelFrameD(pool, id, x.data(), y.data(), f);
    return false;
  });
}

bool picture(std::istringstream& in, std::string& answer) {
  std::string file;
  long parent = 0, cx = kIsoNoObject, cy = kIsoNoObject, width = 0;
  if (!(in >> file) || !readNumber(in, 0, 65534, parent)) {
    answer = "picture takes FILE PARENT [CX CY [WIDTH]]";
    return false;
  }
  std::vector<std::string> rest;
  for (std::string word; in >> word;) rest.push_back(word);
  std::istringstream numbers(rest.size() == 2 || rest.size() == 3 ? rest[0] + " " + rest[1] : "");
  if ((!rest.empty() && rest.size() != 2 && rest.size() != 3) ||
      (!rest.empty() && (!readNumber(numbers, 0, 65535, cx) || !readNumber(numbers, 0, 65535, cy)))) {
    answer = "picture takes FILE PARENT [CX CY [WIDTH]]";
    return false;
  }
  if (rest.size() == 3) width = std::strtol(rest[2].c_str(), nullptr, 0);
  const uint16_t p = static_cast<uint16_t>(parent);
  return graphics(p, answer, [&](ObjectPool* pool) {
    return IsoWsObjFunctions::loadPictureGraphic(pool, file, static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), p,
                                                 false, kIsoNoObject, 1, nullptr, static_cast<uint16_t>(width));
  });
}

bool icon(std::istringstream& in, std::string& answer) {
  long target = 0, number = 0;
  if (!readNumber(in, 0, 65534, target) || !readNumber(in, 0, 255, number)) {
    answer = "icon takes TARGET NUMBER";
    return false;
  }
  const uint16_t t = static_cast<uint16_t>(target);
  return graphics(t, answer, [&](ObjectPool* pool) {
    isowsIconBegin(pool, 2);
    const bool placed = isowsIconPlace(t, static_cast<uint32_t>(number));
    return isowsIconEnd() && placed;
  });
}

bool menu(std::istringstream& in, std::string& answer) {
  std::string what;
  in >> what;
  long a = 0, b = 0, c = 0;
  if (what == "open") {
    long code = kIsowsMenuMain;
    std::string word;
    if (in >> word) code = std::strtol(word.c_str(), nullptr, 0);
    if (!isowsmenuOpen(static_cast<uint32_t>(code))) {
      answer = "no such menu";
      return false;
    }
    return true;
  }
  if (what == "status") {
    answer = menuStatus();
    return true;
  }
  if (what == "entry" && readNumber(in, 0, 65535, a) && readNumber(in, 0, 65535, b) && readNumber(in, 0, 65535, c)) {
    if (isowsmenuSetEntryType(static_cast<int32_t>(a), static_cast<uint16_t>(b), static_cast<int32_t>(c))) return true;
    answer = "no such menu, position or entry";
    return false;
  }
  if (what == "code" && readNumber(in, 0, 65535, a)) {
    datastoreSetUint16(kAccessCodeItem, static_cast<uint16_t>(a));
    return true;
  }
  answer = "menu takes open [MENU] | status | entry MENU POSITION ENTRY | code VALUE";
  return false;
}

}  // namespace

void menuStart(long accessCode) {
  isowsmenuInit();
  if (accessCode >= 0) datastoreSetUint16(kAccessCodeItem, static_cast<uint16_t>(accessCode));
}

void menuFinalize(ObjectPool* pool) {
  if (pool == nullptr || isoobjGetObject(pool, kIsowsMenuMask, kIsoAnyType) == nullptr) return;
  say(std::string("menu set up ") + (isowsmenuSetupPool(pool) ? "ok" : "failed"));
}

void menuOpenOnStart() {
  ObjectPool* pool = op_ctrlGetObjectPool();
  if (pool != nullptr && isoobjGetObject(pool, kIsowsMenuMask, kIsoAnyType) != nullptr && isowsmenuOpen(kIsowsMenuMain))
    say("menu opened");
}

void menuMaskNotice(uint16_t mask, const TVtMaskChange& notice) {
  if (mask == kIsowsMenuMask) isowsmenuHandleInput(isowsmenuMaskChangeRecord(notice.phase));
}

bool menuInput(const TIsoCommand& record) {
  if (op_ctrlGetObjectPool() == nullptr || isoobjGetObject(op_ctrlGetObjectPool(), kIsowsMenuMask, kIsoAnyType) == nullptr)
    return false;
  if (commandGetActiveMask() == kIsowsMenuMask && isowsmenuHandleInput(record)) {
    say(menuStatus());
    return true;
  }
  if (released(record, kHomeKey)) {
    commandChangeActiveMask(kHomeMask);
    return true;
  }
  if (released(record, kMenuKey) && commandGetActiveMask() != kIsowsMenuMask) {
    isowsmenuOpen(kIsowsMenuMain);
    return true;
  }
  // A screen the menu opened goes back to the menu, which then shows the entry it came from.
  if (released(record, kBackKey) && commandGetActiveMask() != kIsowsMenuMask) {
    commandShowPreviousMask();
    return true;
  }
  return false;
}

bool menuIsSecret(uint16_t objectId) { return objectId != kIsoNoObject && objectId == isowsmenuGetCodeInputId(); }

bool menuCommand(const std::string& word, std::istringstream& in, std::string& answer, bool& handled) {
  handled = true;
  if (word == "menu") return menu(in, answer);
  if (word == "frame") return frame(in, answer);
  if (word == "picture") return picture(in, answer);
  if (word == "icon") return icon(in, answer);
  if (word == "frames-reset") {
    isowsResetChartFrameIds();
    isowsResetPanelFrameIds();
    return true;
  }
  handled = false;
  return false;
}

const char* menuCommandHelp() {
  return "  menu open [MENU] | menu status  open the working-set menu (13 Main, 14 Help) | where it is\n"
         "  menu entry MENU POS ENTRY   an entry (16: none) at a menu's position\n"
         "  menu code VALUE             the access code of the entries that ask for one (0: none)\n"
         "  frame KIND ID [XT [YT [FILL]]]  a frame (chart, chart-alt, a, b, c, d) in container ID;\n"
         "                              ticks per mille, e.g. 250,500,750, or -\n"
         "  picture FILE PARENT [CX CY [W]]  a picture from a BMP file, centred (65535: the middle)\n"
         "  icon TARGET N               built-in icon N (0 to 14) into a key, button or container\n"
         "  frames-reset                the next frames make their shared pictures anew\n";
}

}  // namespace probe
