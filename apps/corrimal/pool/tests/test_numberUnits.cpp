// Every Input and Output Number of the packed pool shows the value the program writes in the unit
// its screen names: scale, offset, decimals and an input's range, by the Number Variable it shows.
#include <doctest/doctest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "apps/corrimal/pool/corrimalPool.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

namespace {

// How a number shows what is written into its variable: one step of the written value is `scale`
// of the unit on the screen. An input's range is in written steps (-1: not an input's row).
struct TShown {
  double scale;
  int32_t offset;
  int decimals;
  int64_t min = -1, max = -1;
};

constexpr int32_t kSignedOffset = -2147483647;

// By the Number Variable the number shows (or the number itself when it shows its own value).
// Every row names the unit of the value the program writes; ranges are the data store's limits in
// those units. A number absent from the table shows a count, an id, a percentage or a page number
// (written 1-based): whole steps, no offset.
const std::map<uint16_t, TShown>& table() {
  static const std::map<uint16_t, TShown> rows = {
      // Pressures in the display unit of the metric system (the VT switches the scale for psi).
      {21080, {0.1, 0, 1}},               // boom pressure, bar x 10
      {21031, {0.01, 0, 2, 500, 3000}},   // pressure sensor full scale, bar x 100 (5000..30000 mbar)
      {21055, {0.01, 0, 2, 0, 211}},      // jump point, bar x 100 (0..2110 mbar)
      {21064, {0.1, 0, 1, 40, 250}},      // high pressure alarm, bar x 10 (4000..25000 mbar)
      {21036, {1, 0, 0, 1, 2000}},        // nozzle spacing, cm
      // The controller's settings, as the event handler scales them into their items.
      {21033, {0.1, 0, 1, 0, 100}},       // control hold delay, 0.1 s (ms / 100)
      {21058, {0.1, 0, 1, 0, 200}},       // low voltage limit, 0.1 V (mV / 100)
      {21059, {0.1, 0, 1, 0, 200}},       // high voltage limit, 0.1 V
      {21060, {0.1, 0, 1, 0, 200}},       // low current limit, 0.1 A (mA / 100)
      {21061, {0.1, 0, 1, 0, 200}},       // high current limit, 0.1 A
      {21050, {1, 0, 0, 5, 25}},          // PWM frequency, Hz
      {21051, {1, 0, 0, 0, 128}},         // on-pulse duration
      {21052, {1, 0, 0, 5, 20}},          // hold-current frequency adjustment
      {21053, {1, 0, 0, 0, 20}},          // hold-current duty cycle, %
      {21054, {1, 0, 0, 0, 255}},         // phase offset
      {21056, {1, 0, 0, 70, 100}},        // maximum duty cycle, %
      {21057, {1, 0, 0, 0, 100}},         // PWM off time
      {21062, {1, 0, 0, 0, 100}},         // switch point to double, %
      {21063, {1, 0, 0, 0, 100}},         // switch point to single, %
      {21065, {1, 0, 0, 1, 99}},          // droplet-size damping
      {21066, {1, 0, 0, 0, 3}},           // nozzle mode
      {21032, {1, 0, 0, 20, 40}},         // minimum duty cycle, %
      {21030, {1, 0, 0, 1, 60}},          // number of sections
      {21370, {1, 0, 0, 0, 25}},          // gains of the preset being set up
      {21371, {1, 0, 0, 0, 25}},
      {21372, {1, 0, 0, 0, 25}},
      // Diagnostics: the module's voltage and the driver's current in hundredths, the angular
      // rates in 0.1 deg/s lifted by 2147483647 so that negative rates travel unsigned, and the
      // client's speed in 0.1 km/h.
      {21301, {0.01, 0, 2}},
      {21303, {0.01, 0, 2}},
      {21309, {0.01, 0, 2}},
      {21311, {0.01, 0, 2}},
      {21291, {0.1, kSignedOffset, 1}},
      {21292, {0.1, kSignedOffset, 1}},
      {21293, {0.1, kSignedOffset, 1}},
      {21955, {0.1, 0, 1}},
  };
  return rows;
}

// The nozzle counts of the sections' inputs 9101..9160.
TShown sectionCount() { return {1, 0, 0, 0, 255}; }

TShown expected(uint16_t variable) {
  if (variable >= 21101 && variable <= 21160) return sectionCount();
  auto it = table().find(variable);
  return it != table().end() ? it->second : TShown{1, 0, 0};
}

// The text the VT shows for a written value.
std::string shown(uint32_t written, double scale, int32_t offset, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, (static_cast<double>(written) + offset) * scale);
  return text;
}

struct Pool {
  Pool() : pool(0, static_cast<uint16_t>(kCorrimalPoolDescriptors[0].objectCount + 100), true) {
    const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
    count = isoobjUnpackObjects(&pool, d.poolData, d.poolSize, d.poolData + d.softKeyAreaStart);
  }
  ObjectPool pool;
  uint16_t count = 0;
};

}  // namespace

TEST_SUITE("app") {
  TEST_CASE("every number of the pool shows its variable in the unit the program writes it in") {
    Pool p;
    REQUIRE(p.count == kCorrimalPoolDescriptors[0].objectCount);
    REQUIRE(p.pool.MergeNewObjects());
    int inputs = 0, outputs = 0;
    p.pool.RewindObjects();
    while (isobaseObj* o = p.pool.GetNextObject()) {
      CAPTURE(o->getObjectId());
      if (auto* in = dynamic_cast<isoobjInputNumber*>(o)) {
        ++inputs;
        const uint16_t variable = in->GetValueObjectId();
        CAPTURE(variable);
        const TShown e = expected(variable);
        CHECK(in->GetScale() == doctest::Approx(e.scale));
        CHECK(in->GetOffset() == e.offset);
        CHECK(static_cast<int>(in->GetDecimals()) == e.decimals);
        REQUIRE_MESSAGE(e.min >= 0, "an input without its range in the table");
        CHECK(static_cast<int64_t>(in->GetMinRaw()) == e.min);
        CHECK(static_cast<int64_t>(in->GetMaxRaw()) == e.max);
      } else if (auto* out = dynamic_cast<isoobjOutputNumber*>(o)) {
        ++outputs;
        const uint16_t variable = out->GetVariableReference() != 0xFFFF ? out->GetVariableReference() : o->getObjectId();
        CAPTURE(variable);
        const TShown e = expected(variable);
        CHECK(out->GetScale() == doctest::Approx(e.scale));
        CHECK(out->GetOffset() == e.offset);
        CHECK(static_cast<int>(out->GetNumberOfDecimals()) == e.decimals);
      }
    }
    CHECK(inputs > 70);
    CHECK(outputs > 100);
  }

  TEST_CASE("the settings an operator reads show the controller's values as the operator knows them") {
    Pool p;
    REQUIRE(p.pool.MergeNewObjects());
    struct Case {
      uint16_t number;
      uint32_t written;
      const char* text;
    };
    // The controller's defaults as the program writes them: a 6000 mbar alarm limit, a 10000 mbar
    // sensor, 50 cm between nozzles, 350 mbar jump point, 0.4 A and 1.2 A current limits, 11 V.
    const Case cases[] = {{9064, 60, "6.0"},   {9031, 1000, "10.00"}, {9036, 50, "50"},  {12036, 50, "50"},
                          {9055, 35, "0.35"},  {9060, 4, "0.4"},      {9061, 12, "1.2"}, {9058, 110, "11.0"},
                          {12070, 30, "3.0"},  {12095, 1, "1"},       {12095, 3, "3"}};
    for (const Case& c : cases) {
      CAPTURE(c.number);
      if (auto* in = p.pool.getObject<isoobjInputNumber>(c.number))
        CHECK(shown(c.written, in->GetScale(), in->GetOffset(), in->GetDecimals()) == std::string(c.text));
      else if (auto* out = p.pool.getObject<isoobjOutputNumber>(c.number))
        CHECK(shown(c.written, out->GetScale(), out->GetOffset(), out->GetNumberOfDecimals()) == std::string(c.text));
      else
        FAIL("no number ", c.number);
    }
  }
}
