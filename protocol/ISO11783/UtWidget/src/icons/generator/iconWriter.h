// What the icon generator writes: the C++ source of the constant icon table, the header of icon ids, and contact sheets (pools for the test VT's renderer) to look at the set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/icons/generator/iconModel.h"
#include "protocol/ISO11783/UtWidget/src/icons/generator/iconRaster.h"
#include "protocol/ISO11783/UtWidget/src/icons/generator/iconRules.h"

namespace icongen {

// One icon as drawn and stored, in table order.
struct TBuiltIcon {
  const TIcon* icon = nullptr;
  TPicture picture[kVariants];
  TStored stored[kVariants];
};

bool writeTableSource(const std::string& path, const std::string& descriptionName, const std::vector<TBuiltIcon>& set,
                      std::string& error);
bool writeIdHeader(const std::string& path, const std::string& descriptionName, const std::vector<TBuiltIcon>& set,
                   std::string& error);
// Pool files sheet-VARIANT-PAGE.pool in the folder, each a data mask of the given colour with every
// icon of that variant and its id below it, and the profile sheet.profile for their mask size.
// The file names written are appended to written.
bool writeContactSheets(const std::string& folder, uint8_t background, const std::vector<TBuiltIcon>& set,
                        std::vector<std::string>& written, std::string& error);

}  // namespace icongen
