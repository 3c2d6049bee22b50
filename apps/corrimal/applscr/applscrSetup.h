// Set-up requests to the controller that belong to no single screen value: the boom sections
// and nozzle spacing a proprietary client dictates, the factory and driver-parameter resets, the
// gain-preset items and the configured boom-network devices.
#pragma once

#include <cstdint>

void applscrClientBoomSections();
void applscrClientNozzleSpacing();
void applscrFactoryReset();
void applscrResetDriverParameters();
// Boom interface modules (kinds 2 and 3) in the left and right boom networks.
uint32_t applscrCountBoomInterfaces();
bool applscrNetworkHasHarness(uint32_t network);  // 0 left, 1 right
bool applscrNetworksHaveIom();
// The nozzle spacing (controller units) for the client's boom geometry value: tenths, rounded.
uint32_t applscrNozzleSpacingOf(uint32_t geometry);
