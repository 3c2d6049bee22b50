// Refreshers of screen contents that follow a change elsewhere: the unit system and the limits of
// the settings inputs, the Nozzles per Section pages, the section states, the version and
// identity texts, the orientation label and the software-update question.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"

void applscrUnitLabels();
void applscrUnitLimits();
void applscrInputLimits();
void applscrSectionCountLimit();
void applscrAboutIpAddress(bool force);
// The nozzles switched on after the last section update, one bit a nozzle location.
const BitArray& applscrNozzleLocationBits();
// The sections in state 1 (switched on) of the section-status words, 16 sections a word.
BitArray applscrSectionsOn(const std::vector<uint32_t>& words, bool* anyOn);
// The nozzle locations of the sections switched on, for the nozzle counts of the sections.
BitArray applscrLocationsOf(const BitArray& sectionsOn, const std::vector<uint16_t>& counts);
// The first IPv4 address of an interface that is up and not the loopback; empty when none is.
std::string applscrFirstIpv4Address();
// The text without blanks at either end.
std::string applscrTrimBlanks(const std::string& text);
