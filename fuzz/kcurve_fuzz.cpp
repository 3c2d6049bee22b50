// Fuzz target: the files of the nozzle K curve as the regulation loads them at start (bin values,
// sample counts, reference data), then the curve used as the regulation uses it: looked up,
// taught a sample, given a new reference. Nothing read or learnt may leave the reals.
//
// Input: the values file, optionally followed by "\n%%\n" and the counts file, and again by the
// reference file; a missing part stands for a missing file.
// link: ctrlregulation ctrlhw ctrlbase ipc base linuxbase rtkernel
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/regulation/src/persistentCurve.h"
#include "fuzz/fuzzSupport.h"
#include "platform/linux/base/src/files/storageDirs.h"

namespace {

using fuzzsupport::expect;

std::string gFolder;

bool finiteText(const std::string& text) {
  return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  gFolder = clStorageCfgDir();
  std::filesystem::create_directories(gFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 3);
  const char* const suffixes[] = {"", "_sampleCount", "_refFlowAndPressure"};
  for (size_t i = 0; i < 3; ++i) {
    const std::string path = gFolder + "/PersistentFuzzK" + suffixes[i];
    if (i < parts.size()) fuzzsupport::writeFile(path, parts[i]);
    else fuzzsupport::removeFile(path);
  }
  PersistentNozzleK curve("FuzzK", 480.77, 0.5);
  expect(curve.binWidth() >= PersistentNozzleK::kMinimumBinWidth && std::isfinite(curve.binWidth()),
         "a bin width below the minimum or not finite");
  for (double flow : {0.0, 150.0, 12000.0, 1e9}) expect(std::isfinite(curve.lookup(flow)), "a K that is not finite");
  const size_t loaded = curve.binCount();
  curve.insert(5000.0, 480.0);
  curve.insert(1e7, 300.0);  // far beyond the last bin: widening
  expect(curve.binCount() <= std::max(loaded, PersistentCurve::kMaxBins), "the curve grew past its bins");
  for (size_t bin = 0; bin < curve.binCount(); ++bin)
    expect(std::isfinite(curve.valueAt(bin)) && std::isfinite(curve.countAt(bin)), "a bin that is not finite");
  expect(finiteText(curve.valuesText()) && finiteText(curve.countsText()), "a curve text that is not finite");
  const double k0 = 13333.0 / std::sqrt(3000.0);
  const bool same = curve.referenceFlow() == 13333.0 && curve.referencePressure() == 3000.0 &&
                    std::fabs(curve.referenceK() - k0) <= 0.001;
  expect(curve.setReference(13333.0, 3000.0), "a valid reference was refused");
  if (!same) expect(curve.binCount() == 0 && curve.lookup(100.0) == curve.referenceK(), "a new reference kept old bins");
  expect(!curve.setReference(13333.0, 0.0) && curve.referencePressure() == 3000.0, "a reference without K0 was taken");
  return 0;
}
