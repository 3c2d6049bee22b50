// The screens while the controller service is away and once it is back.
#include "apps/corrimal/applscr/applscrControllerLink.h"

#include <cstdio>

#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

// Longest first: the start text's object is as long as the pool's text in the VT's language.
const char* const kAwayTexts[] = {"Waiting for the controller service", "Waiting for the controller",
                                  "Waiting for controller", "Controller offline", "No controller"};

isoobjStringVariable* startText() {
  ObjectPool* pool = op_ctrlGetObjectPool();
  return pool != nullptr ? pool->getObject<isoobjStringVariable>(kApplscrStartText) : nullptr;
}

}  // namespace

std::string applscrControllerAwayText(std::size_t length) {
  for (const char* text : kAwayTexts)
    if (std::char_traits<char>::length(text) <= length) return text;
  return std::string();
}

bool applscrControllerAway() { return applscrState().controllerAway; }

void applscrControllerLost() {
  TApplscrState& s = applscrState();
  if (s.controllerAway) return;
  s.controllerAway = true;
  // The start waits for the next controller's ready report, whatever stage it had reached.
  s.finalizePending = true;
  s.startDone = false;
  s.mainScreenShown = false;
  applscrControllerScreenInit();
}

void applscrControllerScreenInit() {
  TApplscrState& s = applscrState();
  if (!s.controllerAway || !s.screensReady) return;
  if (isoobjStringVariable* text = startText()) {
    const uint8_t* value = text->getValue();
    s.startTextBeforeAway.assign(reinterpret_cast<const char*>(value), text->getLength());
    const std::string away = applscrControllerAwayText(text->getLength());
    if (!away.empty()) commandChangeStringValue(kApplscrStartText, away.c_str());
  }
  commandChangeActiveMask(kApplscrStartMask);
  comselectPrintf(0, "applscrControllerScreenInit: the start screen waits for the controller\n\r");
}

void applscrControllerBack() {
  TApplscrState& s = applscrState();
  if (!s.controllerAway) return;
  s.controllerAway = false;
  if (s.screensReady && !s.startTextBeforeAway.empty())
    commandChangeStringValue(kApplscrStartText, s.startTextBeforeAway.c_str(), s.startTextBeforeAway.size());
  s.startTextBeforeAway.clear();
}
