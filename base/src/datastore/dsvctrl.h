// Data-store version control and display values converted per unit system.
#pragma once

#include <cstdint>

constexpr uint16_t DSVCTRL_STORE_VERSION = 10;
constexpr uint32_t DSVCTRL_OEM_TEXT_SIZE = 25;
constexpr const char* DSVCTRL_OEM_FOLDER = "oem/VL_Tech/Corrimal";

// The application's default values: (previous data-store version) -> true when everything is to
// be initialised (version 0). The application registers its own; the built-in one sets nothing.
using DsvcApplDefaultsHook = bool (*)(uint16_t previousVersion);
void dsvctrlSetApplDefaultsHook(DsvcApplDefaultsHook hook);

bool dsvctrlCheckVersion();
void dsvctrlSetOemDefaults();
bool dsvctrlIsVersionChanged();

bool dsvctrlInitTable(uint16_t entries);
uint16_t dsvctrlTableSize();
bool dsvctrlDefine(uint16_t entry, uint32_t item, uint32_t storedUnit, uint16_t storedScale, uint32_t unit0,
                   uint16_t scale0, uint32_t unit1, uint16_t scale1, uint32_t unit2, uint16_t scale2);
bool dsvctrlDefineSameScale(uint16_t entry, uint32_t item, uint32_t storedUnit, uint16_t storedScale, uint32_t unit0,
                            uint32_t unit1, uint32_t unit2, uint16_t displayScale);
// Unit system in force: 0 metric, 1 imperial, 2 US.
uint32_t dsvctrlGetUnitSystem();
bool dsvctrlSetUnitSystem(uint32_t system);

int32_t dsvctrlGetValue(uint16_t entry);
int32_t dsvctrlToDisplay(uint16_t entry, int32_t storedValue);
int32_t dsvctrlFromDisplay(uint16_t entry, int32_t displayValue);
uint32_t dsvctrlStoreFromDisplay(uint16_t entry, int32_t displayValue);
int32_t dsvctrlFromDisplayExact(uint16_t entry, int32_t displayValue);
const char* dsvctrlGetUnitString(uint16_t entry);
uint16_t dsvctrlGetScale(uint16_t entry);
uint16_t dsvctrlGetDecimals(uint16_t entry);
int32_t dsvctrlGetDisplayMin(uint16_t entry);
int32_t dsvctrlGetDisplayMax(uint16_t entry);
