// Module and driver records: driver positions, letters and copies.
#include <doctest/doctest.h>

#include "implment/pulsara/src/records/pulsaraModuleInfo.h"

using namespace Pulsara;

TEST_SUITE("pulsara") {

TEST_CASE("module records: driver positions from 1") {
  TModuleInfo module;
  CHECK(module.getSourceAddress() == -1);
  module.setDriverId(3, 17);
  CHECK(module.getDrivers() == std::vector<uint16_t>{0, 0, 17});
  CHECK(module.getDriverCount() == 3);
  CHECK(module.getDriverId(0) == 65535);
  CHECK(module.getDriverId(4) == 65535);
  CHECK(module.getDriverId(3) == 17);
  module.setDriverId(0, 5);
  CHECK(module.getDriverCount() == 3);
  module.setDriverId(1, 9);
  CHECK(module.getDrivers() == std::vector<uint16_t>{9, 0, 17});

  TModuleInfo copy = module;
  copy.setDriverId(1, 1);
  copy.setSourceAddress(200);
  CHECK(module.getDriverId(1) == 9);
  CHECK(copy.getSourceAddress() == 200);
  CHECK(copy != module);
}

TEST_CASE("driver records: letters as characters") {
  for (const auto& c : {std::make_pair(0, ' '), std::make_pair(1, 'A'), std::make_pair(26, 'Z'), std::make_pair(27, ' ')}) {
    CAPTURE(c.first);
    CHECK(TDriverInfo(1, 1, 1, 1, static_cast<uint8_t>(c.first)).getLetterChar() == c.second);
  }
  CHECK(TDriverInfo().getSourceAddress() == -1);
}
}
