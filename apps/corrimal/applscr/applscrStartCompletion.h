// The start completion after the upload: the screens filled step by step, one step per completed
// transmission, ending with the VT announced as connected and ready.
#pragma once

#include <cstdint>

#include <string>

// A bit field of the VT's properties as UT Data shows it: its eight bits, the highest first
// ("00001111" for touch screen, pointing device, several tones and adjustable volume).
std::string applscrBitFieldText(uint8_t bits);

// The number of the step that runs next (0 after a reset).
uint16_t applscrStartCompletionMode();
// The 100 ms tick's share: a step whose report does not come within a second (or that sent no
// command that could carry the report flag) lets the tick run the next one.
void applscrStartCompletionTick();

// ---- the neighbours' calls that the start completion makes; each does nothing until the
// screens' contents, limits and set-up requests are built ----
uint32_t applscrCountBoomInterfaces();
bool applscrNetworkHasHarness(uint32_t network);  // 0 left, 1 right
bool applscrNetworksHaveIom();
void applscrAboutIpAddress(bool force);
void applscrInputLimits();
void updateDropletClassBar();
void applscrClientBoomSections();
void applscrClientNozzleSpacing();
void applscrSelectEcsModel(uint32_t model);
