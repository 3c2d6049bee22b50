// A nozzle series' picture: the nozzle and the spray it makes, as the catalogue describes the series (its kind and spray angle), in the pool's drawing words.
#pragma once

#include <cstdint>
#include <string>

namespace Pulsara {

// The spray patterns an operator tells nozzles apart by.
enum class TSprayFamily : uint8_t {
  FlatFan,           // a fine flat fan
  LowDrift,          // a flat fan of coarser drops (low drift, pre-orifice)
  AirInduction,      // coarse drops from a body with air inlets
  AirInductionTwin,  // the same in two fans
  TwinFan,           // two flat fans
  EvenFan,           // a flat fan even out to its edges, for bands
  HollowCone,
  FullCone,
  OffCentre,         // a boom-end fan to one side
};

struct TSeriesLook {
  TSprayFamily family = TSprayFamily::FlatFan;
  uint32_t angle = 110;   // the spray angle in degrees, from the series code
  bool longBody = false;  // an air induction nozzle with a long body
};

// The look of series 1..43 from its kind and code; a flat fan of 110 degrees for another number.
TSeriesLook seriesLook(uint32_t series);

// The pens the picture is drawn with, by their names in the drawing words: the nozzle, its spray
// and the air inlets cut into an air induction body.
struct TSeriesPens {
  const char* nozzle = "black";
  const char* spray = "black";
  const char* inlet = "white";
};

// The picture on a size x size square, in the pool's drawing words (whole pixels).
std::string seriesDesign(const TSeriesLook& look, int size, const TSeriesPens& pens = TSeriesPens());

}  // namespace Pulsara
