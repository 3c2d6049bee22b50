// The droplet-size window: the operator's choice of droplet classes (items 35 and 36) turned into
// the nozzle pressures that give them, sent to Ardmoor as its target pressure range together with
// the nozzle's reference point, and stored beside the nozzle's own limits in items 104..111.
#pragma once

#include <cstdint>

#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/nozzleTypeData.h"

// The catalogue record of the active nozzle; a name the catalogue does not hold gives the default
// nozzle (logged once per name).
const Pulsara::TNozzleCatalogueEntry& applscrActiveNozzleEntry();

// A window of nozzle pressures in bar; fellBack when a walk found no class (or the classes gave an
// inverted window) and the nozzle's limits stood in.
struct TDropletWindow {
  float min = 0;
  float max = 0;
  bool fellBack = false;
};
// The window for the selection first (finest) .. last (coarsest) of the nozzle; never min > max.
TDropletWindow applscrDropletWindow(const Pulsara::TNozzleData& nozzle, uint32_t first, uint32_t last);

// Droplet-size soft key i (0..4) pressed: the selection of items 35 and 36 grows or shrinks by its
// class, staying one unbroken run that is never empty.
void applscrToggleDropletClass(uint32_t key);
// Recomputes the window of the active nozzle, sends requests 1127 and 1114 and stores 104..111.
void applscrDropletLimits();
// The nozzle-type record of the nozzle server for a catalogue record.
void applscrFillNozzleTypeData(TNozzleTypeData& out, const Pulsara::TNozzleCatalogueEntry& entry);
// value x factor truncated into lo..hi, without overflow (a negative or NaN value gives lo).
uint32_t applscrScaledClamp(double value, double factor, uint32_t lo, uint32_t hi);
