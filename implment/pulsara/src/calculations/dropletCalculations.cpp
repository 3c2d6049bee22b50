// Pressure, flow and droplet-size calculations for a nozzle of the catalogue.
#include "implment/pulsara/src/calculations/dropletCalculations.h"

#include <cmath>
#include <iostream>
#include <sstream>

namespace Pulsara {

namespace {

struct TClassRow {
  const char* name;
  const char* longName;
  TRgb colour;
};
constexpr TClassRow kClasses[] = {
    {"--", "--", {180, 187, 177}},
    {"XF", "Extremely Fine", {163, 134, 175}},
    {"VF", "Very Fine", {239, 65, 49}},
    {"F ", "Fine", {247, 150, 24}},
    {"M ", "Medium", {255, 247, 0}},
    {"C ", "Coarse", {0, 174, 107}},
    {"VC", "Very Coarse", {0, 134, 198}},
    {"XC", "Extremely Coarse", {247, 247, 247}},
    {"UC", "Ultra Coarse", {0, 0, 0}},
};
constexpr int32_t kClassCount = 8;

// The selected tip-pressure method and the parameters of the line model (method 1). Process-wide
// and unlocked: the terminal program sets the method from one thread.
struct TTipPressureModel {
  uint32_t method = 0;
  float P = 2.7579f;
  float A = 3.028f;
  float B = 2.271f;
  float C = 9.842f;
  float D = 2.7579f;
  float E = 0.34f;
  float F = 0.34f;
};

TTipPressureModel& model() {
  static TTipPressureModel tipModel;
  return tipModel;
}

// The boundary of class edge c: 0 is the maximum pressure, 1..8 the nozzle's boundaries.
float boundary(const TNozzleData& nozzle, int32_t c) {
  return c == 0 ? nozzle.getMaxPressure() : nozzle.getDropletBoundary(static_cast<uint32_t>(c));
}

float tipPressureLoss(float ratedFlow, float gauge) {
  TTipPressureModel& m = model();
  if (m.method == 1) {
    m.P = gauge;
    m.A = ratedFlow;
    float t = (m.E * m.C * m.C * m.P) /
              ((m.F * m.B * m.B + m.E * m.C * m.C) - (m.F * m.B * m.B) * (m.D * m.B * m.B) / (m.E * m.A * m.A + m.D * m.B * m.B));
    t = t * m.D * m.B * m.B / (m.E * m.A * m.A + m.D * m.B * m.B);
    return gauge - t;
  }
  const double x = static_cast<double>(ratedFlow) * std::sqrt(static_cast<double>(gauge)) / static_cast<double>(1.6606935f);
  return static_cast<float>(0.0016 * x * x * x + 0.045 * x * x + 0.042 * x + 0.0004);
}

}  // namespace

std::pair<float, float> dropletClassPressureRange(const TNozzleData& nozzle, int32_t dropletClass) {
  if (dropletClass < 1 || dropletClass > kClassCount) return {-1.0f, -1.0f};
  const float lower = boundary(nozzle, dropletClass);
  float upper = boundary(nozzle, dropletClass - 1);
  if (lower > 0 && upper < 0) upper = nozzle.getMaxPressure();
  return {lower, upper};
}

float dropletClassLowerPressure(const TNozzleData& nozzle, int32_t dropletClass) {
  return dropletClassPressureRange(nozzle, dropletClass).first;
}

float dropletClassUpperPressure(const TNozzleData& nozzle, int32_t dropletClass) {
  return dropletClassPressureRange(nozzle, dropletClass).second;
}

bool dropletClassIsValid(const TNozzleData& nozzle, int32_t dropletClass) {
  const std::pair<float, float> range = dropletClassPressureRange(nozzle, dropletClass);
  return range.first > 0 && range.second > 0;
}

std::pair<int32_t, int32_t> dropletClassValidRange(const TNozzleData& nozzle) {
  int32_t lowest = 0;
  int32_t highest = 0;
  for (int32_t c = 1; c <= kClassCount; ++c) {
    if (!dropletClassIsValid(nozzle, c)) continue;
    if (lowest == 0) lowest = c;
    highest = c;
  }
  return {lowest, highest};
}

int32_t dropletClassValidCount(const TNozzleData& nozzle) {
  const std::pair<int32_t, int32_t> range = dropletClassValidRange(nozzle);
  return range.first == 0 || range.second == 0 ? 0 : range.second - range.first + 1;
}

int32_t dropletClassAtPressure(const TNozzleData& nozzle, float pressure) {
  if (pressure < nozzle.getMinPressure() || pressure > nozzle.getMaxPressure()) return 0;
  for (int32_t c = 1; c <= kClassCount; ++c) {
    if (!dropletClassIsValid(nozzle, c)) continue;
    const std::pair<float, float> range = dropletClassPressureRange(nozzle, c);
    if (range.first <= pressure && pressure <= range.second) return c;
  }
  return 0;
}

bool nozzlePressureInRange(const TNozzleData& nozzle, float pressure) {
  return nozzle.getMinPressure() <= pressure && pressure <= nozzle.getMaxPressure();
}

bool nozzleFlowInRange(const TNozzleData& nozzle, float flow) {
  return nozzle.getMinFlow() <= flow && flow <= nozzle.getMaxFlow();
}

std::string dropletClassName(int32_t dropletClass) {
  return dropletClass >= 0 && dropletClass <= kClassCount ? kClasses[dropletClass].name : "--";
}

std::string dropletClassLongName(int32_t dropletClass) {
  return dropletClass >= 0 && dropletClass <= kClassCount ? kClasses[dropletClass].longName : "--";
}

TRgb dropletClassColour(int32_t dropletClass) {
  return dropletClass >= 0 && dropletClass <= kClassCount ? kClasses[dropletClass].colour : TRgb{0, 0, 0};
}

float getECSTipPressure(float ratedFlow, float gaugePressure) {
  return gaugePressure - tipPressureLoss(ratedFlow, gaugePressure);
}

float getECSGaugePressure(float ratedFlow, float tipPressure) {
  float base = tipPressure;
  float step = 0.5f;
  int iterations = 0;
  for (; iterations < 100 && static_cast<double>(step) > 0.005; ++iterations) {
    if (getECSTipPressure(ratedFlow, base + step) > tipPressure) step /= 2;
    else base = base + step;
  }
  if (iterations == 100 && static_cast<double>(step) > 0.005) {
    std::ostringstream line;
    line << " ERROR in getECSGaugePressure i>100  nTip Pressure: " << tipPressure << " GaugePressure: " << base + step
         << " Range:" << step << "\n";
    std::cout << line.str() << std::flush;
  }
  return base + step;
}

bool setTipPressureMethod(uint32_t method) {
  if (method > 1) return false;
  model().method = method;
  model().B = method == 1 ? 3.483f : 2.271f;
  return true;
}

float flowFromRate(float a, float b, float c) { return a * b * c * 60 / 10000; }

float rateFromFlow(float a, float flow, float c) { return a > 0 && c > 0 ? flow / (a * c) * 10000 / 60 : 0; }

float pressureFromFlow(float flow, int32_t count, float k, float refFlow, float refPressure) {
  return refFlow > 0 && count >= 1 ? (flow * flow) / (refFlow * refFlow) * k * refPressure : 0;
}

}  // namespace Pulsara
