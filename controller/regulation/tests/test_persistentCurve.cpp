// Tests of the persistent curve and the nozzle K curve: insertion, smoothing, interpolation,
// widening, the reference data and what survives a restart.
#include <doctest/doctest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/regulation/src/persistentCurve.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "tests/support/testFolder.h"

namespace {

std::string storedFile(const std::string& name) { return clStorageCfgDir() + "/Persistent" + name; }

// Each test starts from no stored files of the curve.
void forget(const std::string& name) {
  std::filesystem::create_directories(clStorageCfgDir());
  for (const char* suffix : {"", "_sampleCount", "_refFlowAndPressure"})
    std::filesystem::remove(storedFile(name + suffix));
}

std::vector<double> values(const PersistentCurve& curve) {
  std::vector<double> out;
  for (size_t i = 0; i < curve.binCount(); ++i) out.push_back(curve.valueAt(i));
  return out;
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("samples fill the curve with the first sample and straight lines and smoothing") {
    forget("TestCurveFill");
    PersistentCurve curve("TestCurveFill", 480.77, 0.5);
    CHECK(curve.valueAt(7) == 480.77);  // no bins: the default

    curve.insert(4, 100.0);  // a first sample sets every bin up to it
    CHECK(values(curve) == std::vector<double>{100, 100, 100, 100, 100});
    CHECK(curve.countAt(4) == 1.0);
    CHECK(curve.countAt(0) == 0.0);

    curve.insert(8, 200.0);  // unsampled bins between: on the line from bin 4
    CHECK(values(curve) == std::vector<double>{100, 100, 100, 100, 100, 125, 150, 175, 200});
    curve.insert(10, 300.0);  // beyond the end: bin 9 on the line from bin 8
    CHECK(curve.valueAt(9) == 250.0);
    CHECK(curve.valueAt(40) == 300.0);  // beyond the bins: the last one

    curve.insert(6, 0.0);  // between two sampled bins: only the bins between change
    CHECK(values(curve) == std::vector<double>{100, 100, 100, 100, 100, 50, 0, 100, 200, 250, 300});
    curve.insert(6, 100.0);  // a second sample moves the bin halfway (weight 0.5)
    CHECK(curve.valueAt(6) == 50.0);
    CHECK(curve.countAt(6) == 2.0);
    CHECK(curve.valuesText() == ",100.00,100.00,100.00,100.00,100.00,75.00,50.00,125.00,200.00,250.00,300.00");
    CHECK(curve.countsText().compare(0, 18, ",0.000000,0.000000") == 0);

    curve.insert(PersistentCurve::kMaxBins, 1.0);  // past the last bin: refused
    curve.insert(3, NAN);
    CHECK(curve.binCount() == 11);
    CHECK(curve.valueAt(3) == 100.0);
  }

  TEST_CASE("a flow past bin 40 doubles the bin width once and merges the bins pairwise") {
    forget("TestCurveWiden");
    PersistentNozzleK curve("TestCurveWiden", 480.77, 0.5);
    CHECK(curve.binWidth() == 300.0);
    curve.insert(0.0, 100.0);
    curve.insert(300.0 * 40, 500.0);  // bin 40
    REQUIRE(curve.binCount() == 41);
    CHECK(curve.insert(300.0 * 41, 600.0));  // bin 41 does not exist: widen
    CHECK(curve.binWidth() == 600.0);
    CHECK(curve.binCount() == 21);  // 41 bins: 20 pairs and the odd last one
    CHECK(curve.binIndex(300.0 * 41) == 20);
    CHECK(curve.countAt(0) == 1.0);
    CHECK(curve.countAt(20) == 2.0);                     // bin 40 kept alone, then sampled again
    CHECK(curve.valueAt(20) == doctest::Approx(550.0));  // and smoothed halfway
    CHECK(curve.referenceK() == 0.0);  // no reference set: the width alone is stored
    CHECK_FALSE(curve.insert(-1.0, 5.0));
    CHECK_FALSE(curve.insert(INFINITY, 5.0));
  }

  TEST_CASE("reducing a curve merges its bins pairwise and keeps an odd last bin") {
    forget("TestCurveReduce");
    PersistentCurve curve("TestCurveReduce", 0.0, 1.0);  // weight 1: no smoothing
    curve.insert(0, 10.0);
    curve.insert(2, 30.0);
    curve.insert(4, 50.0);
    curve.insert(2, 70.0);  // count 2
    REQUIRE(values(curve) == std::vector<double>{10, 40, 70, 60, 50});
    curve.reduce();
    CHECK(values(curve) == std::vector<double>{25, 65, 50});
    CHECK(curve.countAt(0) == 1.0);
    CHECK(curve.countAt(1) == 2.0);
    CHECK(curve.countAt(2) == 1.0);
  }

  TEST_CASE("the nozzle reference sets K0 and the bin width and the same reference changes nothing") {
    struct Case {
      double flow, pressure, k0, width;
    };
    // w = trunc(K0 x sqrt 2); width = max((2 w) / 40, 300)
    const Case cases[] = {{13333.0, 3000.0, 13333.0 / std::sqrt(3000.0), 300.0},
                          {300000.0, 3000.0, 300000.0 / std::sqrt(3000.0), 387.0}};
    for (const Case& c : cases) {
      CAPTURE(c.flow);
      forget("TestCurveRef");
      PersistentNozzleK curve("TestCurveRef", 480.77, 0.5);
      curve.insert(1000.0, 123.0);
      REQUIRE(curve.setReference(c.flow, c.pressure));
      CHECK(curve.referenceK() == doctest::Approx(c.k0));
      CHECK(curve.binWidth() == c.width);
      CHECK(curve.binCount() == 0);  // cleared to K0
      CHECK(curve.lookup(5000.0) == doctest::Approx(c.k0));
      curve.insert(1000.0, 200.0);
      REQUIRE(curve.setReference(c.flow, c.pressure));  // the same: the curve stays
      CHECK(curve.lookup(1000.0) == 200.0);
    }
  }

  TEST_CASE("a nozzle reference without a K0 is refused and nothing infinite is stored") {
    forget("TestCurveRefusal");
    {
      PersistentNozzleK curve("TestCurveRefusal", 480.77, 0.5);
      REQUIRE(curve.setReference(13333.0, 3000.0));
      curve.insert(600.0, 250.0);
      const double nan = std::nan(""), infinity = HUGE_VAL;
      const std::pair<double, double> refused[] = {{13333.0, 0.0}, {13333.0, -5.0}, {-1.0, 3000.0}, {nan, 3000.0},
                                                   {13333.0, infinity}};
      for (const auto& bad : refused) {
        CAPTURE(bad.first);
        CAPTURE(bad.second);
        CHECK_FALSE(curve.setReference(bad.first, bad.second));
        CHECK(curve.referencePressure() == 3000.0);
        CHECK(curve.lookup(600.0) == 250.0);
      }
    }
    for (const char* suffix : {"", "_sampleCount", "_refFlowAndPressure"}) {
      const std::string text = readText(storedFile(std::string("TestCurveRefusal") + suffix));
      CAPTURE(suffix);
      CHECK(text.find("inf") == std::string::npos);
      CHECK(text.find("nan") == std::string::npos);
    }
  }

  TEST_CASE("the K curve comes back after a restart from one value per line in its three files") {
    forget("TestCurveRestart");
    {
      PersistentNozzleK curve("TestCurveRestart", 480.77, 0.5);
      REQUIRE(curve.setReference(13333.0, 3000.0));
      curve.insert(650.0, 250.5);  // bin 2
    }
    CHECK(readText(storedFile("TestCurveRestart")) == "250.5\n250.5\n250.5\n");
    CHECK(readText(storedFile("TestCurveRestart_sampleCount")) == "0\n0\n1\n");
    CHECK(readText(storedFile("TestCurveRestart_refFlowAndPressure")) == "13333\n3000\n243.426\n300\n");
    {
      PersistentNozzleK curve("TestCurveRestart", 480.77, 0.5);
      CHECK(curve.binWidth() == 300.0);
      CHECK(curve.lookup(650.0) == 250.5);
      CHECK(curve.countAt(2) == 1.0);
      CHECK(curve.valuesText() == "18.00,,250.50,250.50,250.50");
    }
    // Value and count files of different lengths: the curve starts over from its initial value.
    writeText(storedFile("TestCurveRestart_sampleCount"), "0\n1\n");
    PersistentNozzleK curve("TestCurveRestart", 480.77, 0.5);
    CHECK(curve.binCount() == 0);
    CHECK(curve.lookup(650.0) == 480.77);
  }
}
