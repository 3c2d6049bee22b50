// The screens while the controller service is away: the start screen with a line that says so, in
// place of screens that would go on showing its last values, and the start again once it is back.
// Main thread only.
#pragma once

#include <cstdint>

// The start screen, its line of text, the start's text that line shows and the text it shows
// instead while Ardmoor is away (a text of every language, as the pool's other texts).
constexpr uint16_t kApplscrStartMask = 1001;
constexpr uint16_t kApplscrStartLine = 11016;
constexpr uint16_t kApplscrStartText = 22016;
constexpr uint16_t kApplscrAwayText = 22775;

// The controller service is gone: with screens on the VT, the start screen comes up with a text
// that says the terminal waits for it, and the start completion waits for the ready report of
// the controller that comes next (as at the first start, Home follows it).
void applscrControllerLost();
// Screens set up while the controller service is away (a new pool on the VT) show it too:
// called by the screen set-up; nothing while the controller is there.
void applscrControllerScreenInit();
// The controller service is back: the start screen says "starting" again until the start
// completion, which the controller's ready report starts, has brought every screen up to date.
void applscrControllerBack();
// Whether the screens wait for the controller service.
bool applscrControllerAway();
